// CPng over libpng.
#include "qorpng/Png.h"

#include "qorcim/FileReplace.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"

#include "platform/ImageBytes.h"

#include <png.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <limits>
#include <cmath>
#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0, kCannotCreate = 2, kCannotOpen = 3, kReadError = 4, kWriteError = 5, kNoMemory = 6,
              kInvalidHeader = 7;

// Deflate expands its stored bytes at most about 1032 times; a file whose
// image needs more than that cannot hold it.
constexpr std::int64_t kMaxExpansion = 1100;

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// libpng ends every error through longjmp to the setjmp of the call; the
// message is kept and nothing is printed.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// The read or write reports whole percentages of its steps through the
// program's progress messages.
lumivex::ScopedProgress StartProgress(CPng::WindowHandle target, const char* caption, std::int64_t steps) {
    return lumivex::ScopedProgress(lumivex::ProgressWin::Create(target, caption, false),
                                   static_cast<int>(std::clamp<std::int64_t>(steps, 0, INT_MAX)));
}

// The read state that outlives setjmp: everything the error path must
// release lives here, never in locals of the jumping frame.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FilePtr file;
    std::vector<std::uint8_t> row;
    std::vector<std::uint8_t> whole;  // interlaced images only
    ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct Header {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    int planes = 1;
    ImageDataType type = DataTypeNone;
    bool transparency = false;  // an alpha channel or a tRNS chunk, which the read drops
};

void Describe(CImage* image, const Header& h) {
    image->SetBitsPixel(h.type);
    image->SetSigned(false);
    image->SetWidth(static_cast<int>(h.width));
    image->SetHeight(static_cast<int>(h.height));
    image->SetPlanes(h.planes);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetOrgWidth(static_cast<int>(h.width));
    image->SetOrgHeight(static_cast<int>(h.height));
    image->SetOrgPlanes(h.planes);
    image->SetSourceType(h.depth == 16 ? SourceTypeInt16 : SourceTypeInt8);
    image->SetOrgFileFormat(CPng::GetFileFormatString(h.depth == 16 ? 16 : 8, h.interlace != PNG_INTERLACE_NONE));
}

std::int64_t FileBytes(std::FILE* f) {
    struct stat st {};
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return lumivex::kUnknownSourceBytes;
    return st.st_size;
}

// Opens the file and reads its header with the transforms that give one or
// three planes of 8 or 16-bit samples in native byte order. `r` must not
// live in the frame that calls setjmp... it is the caller's.
int OpenAndReadHeader(Reader& r, const fs::path& path, Header& h) {
    r.file.reset(std::fopen(path.c_str(), "rb"));
    if (!r.file) return kCannotOpen;
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, r.file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) return kInvalidHeader;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!r.png) return kNoMemory;
    r.info = png_create_info_struct(r.png);
    if (!r.info) return kNoMemory;
    if (setjmp(png_jmpbuf(r.png))) return kInvalidHeader;
    png_init_io(r.png, r.file.get());
    png_set_sig_bytes(r.png, 8);
    // Width and height are ints in the image; libpng refuses larger ones
    // while it reads IHDR.
    png_set_user_limits(r.png, 0x7fffffffu, 0x7fffffffu);
    png_set_chunk_malloc_max(r.png, 64u << 20);
    // libpng reports a chunk longer than that limit only as a benign error,
    // a warning on read, and then zero-fills a buffer of the length the
    // chunk claims before it finds the file too short: 2 GB for a text chunk
    // in a file of a few dozen bytes. As an error, such a chunk ends the
    // read at its header; text chunks up to the limit still read.
    png_set_benign_errors(r.png, 0);
    png_read_info(r.png, r.info);
    png_get_IHDR(r.png, r.info, &h.width, &h.height, &h.depth, &h.colour, &h.interlace, nullptr, nullptr);
    h.transparency = (h.colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    if (h.colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if (h.colour == PNG_COLOR_TYPE_GRAY && h.depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
    // A tRNS chunk is transparency only; the colour values stay as they are.
    // The palette's expansion turns it into an alpha channel, dropped here
    // with the file's own.
    if ((h.colour & PNG_COLOR_MASK_ALPHA) || (h.colour == PNG_COLOR_TYPE_PALETTE && h.transparency))
        png_set_strip_alpha(r.png);
    // 16-bit samples stay big-endian here; PutRow turns them while it
    // spreads the planes, in the same pass.
    h.planes = (h.colour & PNG_COLOR_MASK_COLOR) ? 3 : 1;
    h.type = h.depth == 16 ? DataTypeInt16 : DataTypeInt8;
    if (h.interlace != PNG_INTERLACE_NONE) (void)png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (h.width == 0 || h.height == 0) return kInvalidHeader;
    // The rows libpng writes after its transformations are what the planes
    // are read from: the same samples, or the file is not read.
    if (png_get_channels(r.png, r.info) != h.planes || png_get_bit_depth(r.png, r.info) != (h.depth == 16 ? 16 : 8))
        return kInvalidHeader;
    return kOk;
}

int CheckSize(const Header& h, std::FILE* f) {
    const std::int64_t held = FileBytes(f);
    std::int64_t reach = lumivex::kUnknownSourceBytes;
    if (held != lumivex::kUnknownSourceBytes && __builtin_mul_overflow(held, kMaxExpansion, &reach)) {
        reach = lumivex::kUnknownSourceBytes;
    }
    const lumivex::ImageBytes size =
        lumivex::CheckedImageBytes(h.width, h.height, h.planes, CImage::BytesPerPixel(h.type), reach);
    if (size.status == lumivex::ImageBytesStatus::kOverflow) return kInvalidHeader;
    return size.fits() ? kOk : kReadError;
}

// The smallest and largest value of each plane, gathered while the lines
// are written (they are in the cache then), so that the display levels need
// no second pass over the pixels.
struct LevelScan {
    explicit LevelScan(int planes)
        : lo(static_cast<std::size_t>(planes), std::numeric_limits<double>::infinity()),
          hi(static_cast<std::size_t>(planes), -std::numeric_limits<double>::infinity()) {}
    template <class T>
    void Scan(int plane, const std::uint8_t* line, std::int64_t count) {
        T a = std::numeric_limits<T>::max(), b = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            T v;
            std::memcpy(&v, line + i * sizeof(T), sizeof(T));
            a = v < a ? v : a;
            b = v > b ? v : b;
        }
        const auto p = static_cast<std::size_t>(plane);
        lo[p] = std::min<double>(lo[p], a);
        hi[p] = std::max<double>(hi[p], b);
    }
    std::vector<double> lo, hi;
};

// Row `y` of interleaved samples into the image's plane lines.
void PutRow(CImage* image, std::int64_t y, const std::uint8_t* row, int planes, int bytes, LevelScan& levels) {
    CVmImage* store = image->GetVmImage();
    const std::int64_t width = image->GetWidth();
    for (int p = 0; p < planes; ++p) {
        std::uint8_t* line = store->GetImageAdr(0, y, p, false, false, nullptr);
        if (bytes == 1) {
            if (planes == 1) {
                std::memcpy(line, row, static_cast<std::size_t>(width));
            } else {
                for (std::int64_t x = 0; x < width; ++x) line[x] = row[x * planes + p];
            }
        } else {
            for (std::int64_t x = 0; x < width; ++x) {
                std::uint16_t v;
                std::memcpy(&v, row + (x * planes + p) * 2, 2);
                if constexpr (std::endian::native == std::endian::little)
                    v = __builtin_bswap16(v);  // PNG is big-endian
                std::memcpy(line + 2 * x, &v, 2);
            }
        }
        if (bytes == 1) {
            levels.Scan<std::uint8_t>(p, line, width);
        } else {
            levels.Scan<std::uint16_t>(p, line, width);
        }
    }
}

// The pixel rows; every jump lands in the setjmp here, whose frame holds
// nothing that needs a destructor.
int ReadRows(Reader& r, const Header& h, CImage* image, lumivex::ScopedProgress& progress, LevelScan& levels) {
    const std::size_t rowBytes = png_get_rowbytes(r.png, r.info);
    r.row.resize(rowBytes);
    if (h.interlace != PNG_INTERLACE_NONE) r.whole.resize(rowBytes * h.height);
    if (setjmp(png_jmpbuf(r.png))) return kReadError;
    if (h.interlace == PNG_INTERLACE_NONE) {
        for (png_uint_32 y = 0; y < h.height; ++y) {
            png_read_row(r.png, r.row.data(), nullptr);
            PutRow(image, y, r.row.data(), h.planes, CImage::BytesPerPixel(h.type), levels);
            progress.step(static_cast<int>(y));
        }
    } else {
        const int passes = png_set_interlace_handling(r.png);
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < h.height; ++y) {
                png_read_row(r.png, r.whole.data() + rowBytes * y, nullptr);
            }
            progress.step(static_cast<int>(std::int64_t{h.height} * (pass + 1) / passes - 1));
        }
        for (png_uint_32 y = 0; y < h.height; ++y) {
            PutRow(image, y, r.whole.data() + rowBytes * y, h.planes, CImage::BytesPerPixel(h.type), levels);
        }
    }
    return kOk;
}

bool FileWritable(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FilePtr file;
    // The system's cause of the write that failed (errno), 0 for none.
    int error = 0;
    std::vector<std::uint8_t> row;
    std::vector<std::uint16_t> samples;
    ~Writer() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Physical values of one stored line, rounded and clamped to 0 ... top
// (NaN gives 0).
template <class T>
void ToSamples(const std::uint8_t* line, std::int64_t width, double scale, double zero, double top,
               std::uint16_t* out) {
    for (std::int64_t x = 0; x < width; ++x) {
        T v;
        std::memcpy(&v, line + x * static_cast<std::int64_t>(sizeof(T)), sizeof(T));
        const double d = static_cast<double>(v) * scale + zero;
        out[x] = std::isnan(d) ? 0 : static_cast<std::uint16_t>(std::clamp(std::floor(d + 0.5), 0.0, top));
    }
}

void LineSamples(const CImage* image, const std::uint8_t* line, std::int64_t width, double top, std::uint16_t* out) {
    const double scale = image->GetBscale(), zero = image->GetBzero();
    const bool sign = image->IsSigned();
    switch (image->GetBitsPixel()) {
        case DataTypeInt8: ToSamples<std::uint8_t>(line, width, scale, zero, top, out); break;
        case DataTypeInt16:
            if (sign) {
                ToSamples<std::int16_t>(line, width, scale, zero, top, out);
            } else {
                ToSamples<std::uint16_t>(line, width, scale, zero, top, out);
            }
            break;
        case DataTypeInt32:
            if (sign) {
                ToSamples<std::int32_t>(line, width, scale, zero, top, out);
            } else {
                ToSamples<std::uint32_t>(line, width, scale, zero, top, out);
            }
            break;
        case DataTypeReal32: ToSamples<float>(line, width, scale, zero, top, out); break;
        case DataTypeReal64: ToSamples<double>(line, width, scale, zero, top, out); break;
        default: {
            // No pixel type: every sample is BZERO.
            const double d = std::isnan(zero) ? 0.0 : std::clamp(std::floor(zero + 0.5), 0.0, top);
            std::fill(out, out + width, static_cast<std::uint16_t>(d));
        }
    }
}

// One output row of `image` line y: physical values rounded and clamped
// to the depth, interleaved, big-endian for 16 bits. Each plane's line is
// handled whole, one loop per case: stored samples that are already the
// output's (unsigned, BSCALE 1, BZERO 0, same depth) are copied or
// byte-swapped, the others converted into `samples` (one line long) first.
void GetRow(const CImage* image, std::int64_t y, int bits, std::uint8_t* row, std::vector<std::uint16_t>& samples) {
    const int planes = image->GetPlanes();
    const std::int64_t width = image->GetWidth();
    const bool direct = image->GetBscale() == 1.0 && image->GetBzero() == 0.0 && !image->IsSigned() &&
                        ((bits == 8 && image->GetBitsPixel() == DataTypeInt8) ||
                         (bits == 16 && image->GetBitsPixel() == DataTypeInt16));
    CVmImage* store = image->GetVmImage();
    for (int p = 0; p < planes; ++p) {
        const std::uint8_t* line = store->GetImageAdr(0, y, p, true, false, nullptr);
        if (direct && bits == 8) {
            if (planes == 1) {
                std::memcpy(row, line, static_cast<std::size_t>(width));
            } else {
                for (std::int64_t x = 0; x < width; ++x) row[x * planes + p] = line[x];
            }
            continue;
        }
        if (direct) {
            std::memcpy(samples.data(), line, static_cast<std::size_t>(width) * 2);
        } else {
            LineSamples(image, line, width, bits == 16 ? 65535.0 : 255.0, samples.data());
        }
        const std::uint16_t* in = samples.data();
        if (bits == 8) {
            for (std::int64_t x = 0; x < width; ++x) row[x * planes + p] = static_cast<std::uint8_t>(in[x]);
        } else if (planes == 1) {
            for (std::int64_t x = 0; x < width; ++x) {
                const std::uint16_t v = std::endian::native == std::endian::little ? __builtin_bswap16(in[x]) : in[x];
                std::memcpy(row + 2 * x, &v, 2);
            }
        } else {
            for (std::int64_t x = 0; x < width; ++x) {
                row[(x * planes + p) * 2] = static_cast<std::uint8_t>(in[x] >> 8);
                row[(x * planes + p) * 2 + 1] = static_cast<std::uint8_t>(in[x]);
            }
        }
    }
}

// libpng's writes go to the file here rather than through its own
// procedure, which reports a short write with text alone: the system's
// cause is kept before libpng ends the write.
void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto& w = *static_cast<Writer*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, w.file.get()) == length) return;
    w.error = errno != 0 ? errno : ENOSPC;
    png_error(png, "Write Error");
}

void FlushData(png_structp png) {
    auto& w = *static_cast<Writer*>(png_get_io_ptr(png));
    if (std::fflush(w.file.get()) == 0) return;
    w.error = errno;
    png_error(png, "Write Error");
}

int WriteRows(Writer& w, CImage* image, int level, int interlace, int bits, lumivex::ScopedProgress& progress) {
    const auto width = static_cast<png_uint_32>(image->GetWidth());
    const auto height = static_cast<png_uint_32>(image->GetHeight());
    const int planes = image->GetPlanes();
    w.row.resize(static_cast<std::size_t>(width) * planes * (bits / 8));
    w.samples.resize(width);
    if (setjmp(png_jmpbuf(w.png))) return kWriteError;
    png_set_write_fn(w.png, &w, WriteData, FlushData);
    png_set_compression_level(w.png, level);
    // libpng's own choice for filtered rows, Z_FILTERED, drops the short
    // matches that noisy 16-bit rows are made of and then searches again at
    // almost every byte: a 6000 x 4000 frame takes twice as long for a file
    // about 1 % smaller.
    png_set_compression_strategy(w.png, Z_DEFAULT_STRATEGY);
    png_set_IHDR(w.png, w.info, width, height, bits, planes == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    const int passes = interlace ? png_set_interlace_handling(w.png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            GetRow(image, y, bits, w.row.data(), w.samples);
            png_write_row(w.png, w.row.data());
            progress.step(static_cast<int>(std::int64_t{pass} * height + y));
        }
    }
    png_write_end(w.png, nullptr);
    return kOk;
}

}  // namespace

int CPng::Read(const ManagerPtr& manager, CImage* image, const fs::path& path, WindowHandle target,
               const char* caption) {
    if (!image) return kWriteError;
    auto committer = image->OpenImageScope("open_png", path, lumivex::ImageParameters{});
    Reader r;
    Header h;
    int rc = OpenAndReadHeader(r, path, h);
    if (rc != kOk) return rc;
    if ((rc = CheckSize(h, r.file.get())) != kOk) return rc;
    Describe(image, h);
    try {
        if (!image->AllocImage(manager)) return kNoMemory;
        lumivex::ScopedProgress progress = StartProgress(target, caption, h.height);
        LevelScan levels(h.planes);
        rc = ReadRows(r, h, image, progress, levels);
        if (rc != kOk) {
            image->EmptyImage();
            return rc;
        }
        // The data's extremes, as SetDefaultLevel would give them.
        image->AllocLevel();
        for (int p = 0; p < h.planes; ++p) {
            const auto i = static_cast<std::size_t>(p);
            image->SetLevel(p, levels.lo[i], levels.hi[i], 1.0);
        }
        image->SetOwnLevel(false);
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    image->SetSaveableFormat(true);
    image->SetSaveableFile(FileWritable(path));
    image->SetOrgFileName(path);
    committer.commit();
    return kOk;
}

int CPng::ReadHeader(CImage* image, const fs::path& path, WindowHandle target, const char* caption) {
    (void)target, (void)caption;
    if (!image) return kWriteError;
    Reader r;
    Header h;
    const int rc = OpenAndReadHeader(r, path, h);
    if (rc != kOk) return rc;
    Describe(image, h);
    image->SetOrgFileName(path);
    return kOk;
}

int CPng::ReadExtras(const fs::path& path, Extras& extras) {
    Reader r;
    Header h;
    const int rc = OpenAndReadHeader(r, path, h);
    if (rc != kOk) return rc;
    extras.transparency = h.transparency;
    return kOk;
}

namespace {

int WriteReplacing(CImage* image, const fs::path& path, int compressionLevel, int interlace, int bitsPerSample,
                   CPng::WindowHandle target, const char* caption, int& cause) {
    if (!image || image->IsEmpty() || compressionLevel < 0 || compressionLevel > 9 ||
        (bitsPerSample != 8 && bitsPerSample != 16) || (image->GetPlanes() != 1 && image->GetPlanes() != 3) ||
        image->GetBytesPixel() == 0) {
        return kWriteError;
    }
    lumivex::FileReplace replace(path);
    if (replace.status() != kOk) {
        cause = replace.error();
        return replace.status();
    }
    int rc = kOk;
    {
        Writer w;
        w.file.reset(std::fopen(replace.temporary().c_str(), "wb"));
        if (!w.file) {
            cause = errno;
            return kCannotCreate;
        }
        w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
        w.info = w.png ? png_create_info_struct(w.png) : nullptr;
        if (!w.png || !w.info) {
            rc = kNoMemory;
        } else {
            try {
                lumivex::ScopedProgress progress =
                    StartProgress(target, caption, std::int64_t{image->GetHeight()} * (interlace ? 7 : 1));
                rc = WriteRows(w, image, compressionLevel, interlace ? 1 : 0, bitsPerSample, progress);
                if (rc != kOk) cause = w.error;
            } catch (const std::bad_alloc&) {
                rc = kNoMemory;
            } catch (const lumivex::CVmManagerException&) {
                rc = kNoMemory;
            }
        }
        if (rc == kOk && (std::fflush(w.file.get()) != 0 || ::fsync(::fileno(w.file.get())) != 0))
            rc = kWriteError, cause = errno;
        if (rc == kOk && std::fclose(w.file.release()) != 0) rc = kWriteError, cause = errno;
    }
    if (rc != kOk) return rc;
    rc = replace.Commit();
    if (rc != kOk) cause = replace.error();
    return rc;
}

}  // namespace

int CPng::Write(CImage* image, const fs::path& path, int compressionLevel, int interlace, int bitsPerSample,
                WindowHandle target, const char* caption, int* error) {
    int cause = 0;
    const int rc = WriteReplacing(image, path, compressionLevel, interlace, bitsPerSample, target, caption, cause);
    if (error) *error = rc == kOk ? 0 : cause;
    return rc;
}

std::string CPng::GetFileFormatString(int bitsPerSample, int interlace) {
    return "PNG " + std::to_string(bitsPerSample) + "-bit" + (interlace ? " Adam7" : "");
}

int CPng::GetInterlaceMode(const std::string& format) {
    return format.rfind("PNG ", 0) == 0 && format.find(" Adam7") != std::string::npos ? 1 : 0;
}
