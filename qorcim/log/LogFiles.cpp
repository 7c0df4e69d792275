#include "LogFiles.h"

#include "qorcim/Kernels.h"
#include "qorcim/Image.h"
#include "qorcim/KernelRuntime.h"
#include "qorcim/LumivexException.h"

#include <jpeglib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace lumivex::image::logging::files {
namespace {

constexpr std::size_t kCard = 80;
constexpr std::size_t kBlock = 2880;

// The dumps run the byte-order kernels; a kernel that refuses a row is
// covered by the plain fallback loop, so its message is noise here. The
// previous handler comes back when the dump ends, however it ends.
class QuietKernelErrors {
public:
    QuietKernelErrors() noexcept : previous_(SetKernelErrorHandler(&IgnoreKernelError)) {}
    ~QuietKernelErrors() { SetKernelErrorHandler(previous_); }
    QuietKernelErrors(const QuietKernelErrors&) = delete;
    QuietKernelErrors& operator=(const QuietKernelErrors&) = delete;

private:
    KernelErrorHandler previous_;
};

std::string Card(const char* key, const std::string& value, const char* comment) {
    std::string card = key;
    card.resize(8, ' ');
    card += "= ";
    if (value.size() < 20) card.append(20 - value.size(), ' ');
    card += value;
    if (comment) {
        card += " / ";
        card += comment;
    }
    card.resize(kCard, ' ');
    return card;
}

std::string IntText(std::int64_t v) {
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

// An open file of the folder that is removed again unless it was completed.
class NewFile {
public:
    NewFile(int folder, std::string name, const char* mode) : folder_(folder), name_(std::move(name)) {
        const int fd = CreateFreshFile(folder_, name_);
        if (fd < 0) return;
        file_ = fdopen(fd, mode);
        if (!file_) {
            close(fd);
            unlinkat(folder_, name_.c_str(), 0);
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (file_) {
            std::fclose(file_);
            unlinkat(folder_, name_.c_str(), 0);
        }
    }

    std::FILE* get() const noexcept { return file_; }
    explicit operator bool() const noexcept { return file_ != nullptr; }

    bool write(const void* data, std::size_t bytes) {
        return bytes == 0 || std::fwrite(data, 1, bytes, file_) == bytes;
    }
    // Closes the file; keeps it when everything reached it.
    bool commit() {
        std::FILE* f = file_;
        file_ = nullptr;
        const bool ok = std::ferror(f) == 0 && std::fclose(f) == 0;
        if (!ok) unlinkat(folder_, name_.c_str(), 0);
        return ok;
    }

private:
    int folder_;
    std::string name_;
    std::FILE* file_ = nullptr;
};

// Reverses the byte order of rows through the byte-order pipelines (the
// helper keeps their loads inside the row, which may start or end at the edge
// of a mapped block).
class RowReverser {
public:
    explicit RowReverser(std::size_t) {}
    void operator()(const void* src, std::uint8_t* dst, std::size_t bytes, int groupBytes) {
        kernels::ReverseByteOrder(src, dst, static_cast<std::int64_t>(bytes), groupBytes);
    }
};

bool WritePadding(NewFile& file, std::uint64_t written) {
    static const char zeros[kBlock] = {};
    const std::size_t rest = static_cast<std::size_t>((kBlock - written % kBlock) % kBlock);
    return file.write(zeros, rest);
}

template <class T>
void WriteArray(int folder, const std::string& name, const T* values, int width, int height, int bitpix) {
    if (folder < 0 || width < 0 || height < 0) return;
    const std::int64_t count = std::int64_t{width} * height;
    if (count > 0 && !values) return;
    QuietKernelErrors quiet;
    NewFile file(folder, name, "wb");
    if (!file) return;
    const std::string header = FitsHeader(bitpix, width, height, 1, 1.0, 0.0);
    bool ok = file.write(header.data(), header.size());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * sizeof(T));
    RowReverser reverse(row.size());
    for (std::int64_t y = height - 1; ok && y >= 0; --y) {
        reverse(values + y * width, row.data(), row.size(), sizeof(T));
        ok = file.write(row.data(), row.size());
    }
    ok = ok && WritePadding(file, static_cast<std::uint64_t>(count) * sizeof(T));
    if (ok) file.commit();
}

// One line of 8-bit samples: the plane's line, or planes 0 to 2 interleaved.
// The source lines stay pinned only while they are copied.
void FillJpegRow(CVmImage& vm, std::int64_t y, int components, JSAMPLE* out) {
    const std::int64_t width = vm.GetWidth();
    if (components == 1) {
        CVmImage::AutoReleaseHandle pin(&vm);
        std::memcpy(out, vm.GetImageAdr(0, y, 0, true, true, pin), static_cast<std::size_t>(width));
        return;
    }
    CVmImage::AutoReleaseHandle pin0(&vm), pin1(&vm), pin2(&vm);
    const std::uint8_t* r = vm.GetImageAdr(0, y, 0, true, true, pin0);
    const std::uint8_t* g = vm.GetImageAdr(0, y, 1, true, true, pin1);
    const std::uint8_t* b = vm.GetImageAdr(0, y, 2, true, true, pin2);
    for (std::int64_t x = 0; x < width; ++x) {
        out[3 * x] = r[x];
        out[3 * x + 1] = g[x];
        out[3 * x + 2] = b[x];
    }
}

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void JumpOnJpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

void DropJpegMessage(j_common_ptr) {}

// Compresses the 8-bit store into `out`. The library reports errors by a long
// jump back here, so no object with a destructor may be created between the
// jump target and a library call: the rows are filled by a separate function
// whose pins are gone before the library sees the row.
bool CompressJpeg(std::FILE* out, CVmImage& vm, int components) {
    const std::int64_t width = vm.GetWidth();
    const std::int64_t height = vm.GetHeight();
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return false;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));

    JpegErrorManager err;
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = &JumpOnJpegError;
    err.pub.output_message = &DropJpegMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (std::int64_t y = 0; y < height; ++y) {
        try {
            FillJpegRow(vm, y, components, row.data());
        } catch (...) {
            jpeg_destroy_compress(&cinfo);
            throw;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

int CreateFreshFile(int folder, const std::string& name) {
    if (folder < 0 || name.empty() || name.find('/') != std::string::npos) return -1;
    if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) return -1;
    return openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

std::string FitsRealText(double value) {
    char text[40];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    std::string s(text, r.ptr);
    const std::size_t e = s.find('e');
    if (e == std::string::npos) return s;  // not finite: no FITS form exists
    s[e] = 'E';
    if (s.find('.') == std::string::npos) s.insert(e, ".0");
    return s;
}

std::string FitsHeader(int bitpix, std::int64_t width, std::int64_t height, std::int64_t planes, double bscale,
                       double bzero) {
    std::string h;
    h += Card("SIMPLE", "T", nullptr);
    h += Card("BITPIX", IntText(bitpix), "# of bits storing pixel values");
    h += Card("NAXIS", planes > 1 ? "3" : "2", "# of axes in frame");
    h += Card("NAXIS1", IntText(width), "# of pixels/row");
    h += Card("NAXIS2", IntText(height), "# of rows in frame");
    if (planes > 1) h += Card("NAXIS3", IntText(planes), "# of planes in frame");
    h += Card("EXTEND", "T", "Presence of FITS Extention");
    h += Card("BZERO", FitsRealText(bzero), "Real = VAL x BSCALE + BZERO");
    h += Card("BSCALE", FitsRealText(bscale), "Real = VAL x BSCALE + BZERO");
    std::string end = "END";
    end.resize(kCard, ' ');
    h += end;
    h.resize((h.size() + kBlock - 1) / kBlock * kBlock, ' ');
    return h;
}

bool HasWritablePixels(const CImage& image) {
    const int bytes = CImage::BytesPerPixel(image.GetBitsPixel());
    const CVmImage* vm = image.GetVmImage();
    return bytes != 0 && vm && vm->GetBytesPixel() == bytes && vm->GetWidth() == image.GetWidth() &&
           vm->GetHeight() == image.GetHeight() && vm->GetPlanes() == image.GetPlanes() && vm->GetPlanes() >= 1;
}

void WriteImageFits(int folder, const std::string& name, const CImage& image) {
    if (!HasWritablePixels(image)) throw CUnsupportedDataTypeError();
    if (folder < 0) return;
    CVmImage& vm = *image.GetVmImage();
    const int bytes = image.GetBytesPixel();
    const std::int64_t width = vm.GetWidth(), height = vm.GetHeight(), planes = vm.GetPlanes();

    // Unsigned integers are stored signed, offset by half their range, which
    // BZERO adds back (FITS has no unsigned 16- or 32-bit type).
    const ImageDataType type = image.GetBitsPixel();
    const bool offset = !image.IsSigned() && (type == DataTypeInt16 || type == DataTypeInt32);
    double bzero = image.GetBzero();
    if (offset) bzero += (type == DataTypeInt16 ? 32768.0 : 2147483648.0) * image.GetBscale();

    QuietKernelErrors quiet;
    NewFile file(folder, name, "wb");
    if (!file) return;
    const std::string header = FitsHeader(type, width, height, planes, image.GetBscale(), bzero);
    bool ok = file.write(header.data(), header.size());
    const std::size_t lineBytes = static_cast<std::size_t>(vm.GetBytesPerLine());
    std::vector<std::uint8_t> row(lineBytes);
    RowReverser reverse(lineBytes);
    for (std::int64_t p = 0; ok && p < planes; ++p) {
        for (std::int64_t y = height - 1; ok && y >= 0; --y) {
            {
                CVmImage::AutoReleaseHandle pin(&vm);
                const std::uint8_t* line = vm.GetImageAdr(0, y, p, true, true, pin);
                if (bytes == 1)
                    std::memcpy(row.data(), line, lineBytes);
                else
                    reverse(line, row.data(), lineBytes, bytes);
            }
            if (offset)  // big-endian now: the sign bit is in each value's first byte
                for (std::size_t i = 0; i < lineBytes; i += static_cast<std::size_t>(bytes)) row[i] ^= 0x80;
            ok = file.write(row.data(), lineBytes);
        }
    }
    ok = ok && WritePadding(file, static_cast<std::uint64_t>(lineBytes) * static_cast<std::uint64_t>(height) *
                                      static_cast<std::uint64_t>(planes));
    if (ok) file.commit();
}

void WriteArrayFits(int folder, const std::string& name, const float* values, int width, int height) {
    WriteArray(folder, name, values, width, height, -32);
}

void WriteArrayFits(int folder, const std::string& name, const double* values, int width, int height) {
    WriteArray(folder, name, values, width, height, -64);
}

bool WriteImageJpeg(int folder, const std::string& name, const CImage& image) {
    if (folder < 0) return false;
    std::unique_ptr<CImage> copy;
    try {
        copy = image.Clone();
        if (!copy || copy->IsEmpty()) return false;
        if (copy->GetBitsPixel() != DataTypeInt8 &&
            !copy->ChangeBits(DataTypeInt8, false, ImageChangeBitsLevel::Cooked))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    CVmImage* vm = copy->GetVmImage();
    if (!vm || vm->GetBytesPixel() != 1 || vm->GetPlanes() < 1) return false;
    const int components = vm->GetPlanes() >= 3 ? 3 : 1;

    NewFile file(folder, name, "wb");
    if (!file) return false;
    bool ok = false;
    try {
        ok = CompressJpeg(file.get(), *vm, components);
    } catch (const std::bad_alloc&) {
        ok = false;  // a block that could not be brought back: no picture
    }
    return ok && file.commit();
}

}  // namespace lumivex::image::logging::files
