// CJpeg over libjpeg-turbo. libjpeg ends its errors through a longjmp to
// the setjmp of the call: every frame that calls setjmp holds nothing with a
// destructor, and everything the error path must release lives in the
// Decoder or Encoder its caller owns.
#include "qorjpg/Jpeg.h"

#include "qorcim/FileReplace.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorexf/Exif.h"
#include "qorios/ImageWriters.h"

#include "platform/ImageBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0, kCannotCreate = 2, kCannotOpen = 3, kReadError = 4, kWriteError = 5, kNoMemory = 6,
              kInvalidHeader = 7;

// A block of 64 samples takes at least two bits (a zero DC difference and
// the end of block), a progressive file's end-of-band runs far fewer: the
// bound is generous for real pictures and still refuses a header that
// declares gigabytes in a few hundred bytes.
constexpr std::int64_t kMaxSamplesPerByte = 4096;

struct ErrorManager {
    jpeg_error_mgr pub;  // first: libjpeg hands back its address
    std::jmp_buf jump;
    // The system's cause of a write libjpeg found short (errno), 0 for none.
    int writeError = 0;
};

// A short write ends here straight from the failed fwrite or fflush, before
// anything else can change errno, which is all that tells why.
[[noreturn]] void OnErrorExit(j_common_ptr c) {
    auto* err = reinterpret_cast<ErrorManager*>(c->err);
    if (c->err->msg_code == JERR_FILE_WRITE) err->writeError = errno != 0 ? errno : ENOSPC;
    std::longjmp(err->jump, 1);
}

// Warnings continue, silently, except the end of the data: libjpeg would
// fill the missing rows with grey and report the image as read.
void OnMessage(j_common_ptr c, int level) {
    if (level >= 0) return;
    if (c->err->msg_code == JWRN_JPEG_EOF) OnErrorExit(c);
    ++c->err->num_warnings;
}

void InstallErrors(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = OnErrorExit;
    err.pub.emit_message = OnMessage;
}

struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    bool created = false;
    std::FILE* file = nullptr;
    std::int64_t sourceBytes = lumivex::kUnknownSourceBytes;
    std::vector<std::uint8_t> rows;
    std::vector<int> columns;  // source column of each output column when thinning
    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
        if (file) std::fclose(file);
    }
};

int CreateDecoder(Decoder& d) {
    d.cinfo.err = &d.err.pub;
    InstallErrors(d.err);
    if (setjmp(d.err.jump)) return kNoMemory;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    return kOk;
}

int OpenFile(Decoder& d, const fs::path& path) {
    d.file = std::fopen(path.c_str(), "rb");
    if (!d.file) return kCannotOpen;
    struct stat st {};
    if (::fstat(::fileno(d.file), &st) == 0 && S_ISREG(st.st_mode)) d.sourceBytes = st.st_size;
    int rc = CreateDecoder(d);
    if (rc != kOk) return rc;
    if (setjmp(d.err.jump)) return kInvalidHeader;
    jpeg_stdio_src(&d.cinfo, d.file);
    return kOk;
}

int OpenMemory(Decoder& d, const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0 || size > ULONG_MAX) return kInvalidHeader;
    d.sourceBytes = static_cast<std::int64_t>(std::min<std::size_t>(size, INT64_MAX));
    const int rc = CreateDecoder(d);
    if (rc != kOk) return rc;
    if (setjmp(d.err.jump)) return kInvalidHeader;
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    return kOk;
}

// The header, the output colours and the output size at 1 / `denominator`.
int ReadJpegHeader(Decoder& d, unsigned denominator) {
    if (setjmp(d.err.jump)) return kInvalidHeader;
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) return kInvalidHeader;
    switch (d.cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE: d.cinfo.out_color_space = JCS_GRAYSCALE; break;
        case JCS_CMYK:
        case JCS_YCCK: d.cinfo.out_color_space = JCS_CMYK; break;
        default: d.cinfo.out_color_space = JCS_RGB; break;
    }
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = denominator;
    jpeg_calc_output_dimensions(&d.cinfo);
    return kOk;
}

int Planes(const Decoder& d) { return d.cinfo.out_color_space == JCS_GRAYSCALE ? 1 : 3; }

int CheckSize(const Decoder& d) {
    std::int64_t reach = lumivex::kUnknownSourceBytes;
    if (__builtin_mul_overflow(d.sourceBytes, kMaxSamplesPerByte, &reach)) reach = lumivex::kUnknownSourceBytes;
    const lumivex::ImageBytes size =
        lumivex::CheckedImageBytes(d.cinfo.image_width, d.cinfo.image_height, d.cinfo.num_components, 1, reach);
    if (d.cinfo.image_width == 0 || d.cinfo.image_height == 0 || d.cinfo.image_width > INT_MAX ||
        d.cinfo.image_height > INT_MAX || size.status == lumivex::ImageBytesStatus::kOverflow) {
        return kInvalidHeader;
    }
    return size.fits() ? kOk : kReadError;
}

// What every read sets besides the pixels; `path` empty for data in memory.
void Describe(CImage* image, const Decoder& d, int width, int height, const fs::path& path) {
    const int planes = Planes(d);
    image->SetBitsPixel(DataTypeInt8);
    image->SetSigned(false);
    image->SetWidth(width);
    image->SetHeight(height);
    image->SetPlanes(planes);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetOrgWidth(static_cast<int>(d.cinfo.image_width));
    image->SetOrgHeight(static_cast<int>(d.cinfo.image_height));
    image->SetOrgPlanes(planes);
    image->SetSourceType(SourceTypeInt8);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(lumivex::JpegFormatText(d.cinfo.progressive_mode ? 1 : 0));
    image->SetSaveableFormat(true);
    image->SetSaveableFile(!path.empty() && ::access(path.c_str(), W_OK) == 0);
}

// One decoded row into the plane lines; `columns` (empty: every column)
// picks the thinned ones.
void PutRow(CImage* image, int y, const std::uint8_t* row, const Decoder& d) {
    CVmImage* store = image->GetVmImage();
    const int width = image->GetWidth();
    const int components = d.cinfo.output_components;
    const int* pick = d.columns.empty() ? nullptr : d.columns.data();
    const auto at = [pick](int x) { return pick ? pick[x] : x; };
    if (components == 1) {
        std::uint8_t* line = store->GetImageAdr(0, y, 0, false, false, nullptr);
        if (!pick) {
            std::memcpy(line, row, static_cast<std::size_t>(width));
        } else {
            for (int x = 0; x < width; ++x) line[x] = row[pick[x]];
        }
        return;
    }
    std::uint8_t* r = store->GetImageAdr(0, y, 0, false, false, nullptr);
    std::uint8_t* g = store->GetImageAdr(0, y, 1, false, false, nullptr);
    std::uint8_t* b = store->GetImageAdr(0, y, 2, false, false, nullptr);
    if (components == 3) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + 3 * at(x);
            r[x] = p[0];
            g[x] = p[1];
            b[x] = p[2];
        }
        return;
    }
    // CMYK: an Adobe file stores the inks inverted, so that its samples are
    // the complements the screen's colours are products of.
    const bool inverted = d.cinfo.saw_Adobe_marker;
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = row + 4 * at(x);
        unsigned c = p[0], m = p[1], yy = p[2], k = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
        r[x] = static_cast<std::uint8_t>((c * k + 127) / 255);
        g[x] = static_cast<std::uint8_t>((m * k + 127) / 255);
        b[x] = static_cast<std::uint8_t>((yy * k + 127) / 255);
    }
}

// Decodes every row and keeps those of the image: output row y of the image
// is decoded row (y * ratio) / scale.
int DecodeRows(Decoder& d, CImage* image, int ratio, int scale, lumivex::ScopedProgress& progress) {
    if (setjmp(d.err.jump)) return kReadError;
    (void)jpeg_start_decompress(&d.cinfo);
    const std::size_t stride = static_cast<std::size_t>(d.cinfo.output_width) * d.cinfo.output_components;
    const int batch = std::max(1, d.cinfo.rec_outbuf_height);
    JSAMPROW pointers[16];
    const int height = image->GetHeight();
    int next = 0;  // the next image row to fill
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const int first = static_cast<int>(d.cinfo.output_scanline);
        for (int i = 0; i < std::min(batch, 16); ++i) pointers[i] = d.rows.data() + stride * i;
        const int got =
            static_cast<int>(jpeg_read_scanlines(&d.cinfo, pointers, static_cast<JDIMENSION>(std::min(batch, 16))));
        if (got <= 0) return kReadError;
        for (int i = 0; i < got; ++i) {
            const std::int64_t row = first + i;
            while (next < height && std::int64_t{next} * ratio / scale == row) {
                PutRow(image, next, pointers[i], d);
                ++next;
            }
        }
        progress.step(first + got - 1);
    }
    (void)jpeg_finish_decompress(&d.cinfo);
    return next == height ? kOk : kReadError;
}

// The pixels of an opened decoder whose header is read; `ratio` is the
// thinning of the whole, `scale` the part of it libjpeg does.
int ReadPixels(const CJpeg::ManagerPtr& manager, CImage* image, Decoder& d, int ratio, int scale, const fs::path& path,
               CJpeg::WindowHandle target, const char* caption) {
    int rc = CheckSize(d);
    if (rc != kOk) return rc;
    const auto width = static_cast<int>((std::int64_t{d.cinfo.image_width} + ratio - 1) / ratio);
    const auto height = static_cast<int>((std::int64_t{d.cinfo.image_height} + ratio - 1) / ratio);
    Describe(image, d, width, height, path);
    try {
        const int batch = std::clamp(d.cinfo.rec_outbuf_height, 1, 16);
        d.rows.resize(static_cast<std::size_t>(d.cinfo.output_width) * d.cinfo.output_components * batch);
        if (ratio != scale) {
            d.columns.resize(static_cast<std::size_t>(width));
            for (int x = 0; x < width; ++x)
                d.columns[static_cast<std::size_t>(x)] = static_cast<int>(std::int64_t{x} * ratio / scale);
        }
        if (!image->AllocImage(manager)) return kNoMemory;
        lumivex::ScopedProgress progress(lumivex::ProgressWin::Create(target, caption, false),
                                         static_cast<int>(d.cinfo.output_height));
        rc = DecodeRows(d, image, ratio, scale, progress);
        if (rc != kOk) {
            image->EmptyImage();
            return rc;
        }
        image->AllocLevel();
        for (int p = 0; p < image->GetPlanes(); ++p) (void)image->SetLevel(p, 0.0, 255.0, 1.0);  // cannot fail
        image->SetOwnLevel(true);
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    return kOk;
}

void ReadExif(CImage* image, const fs::path& path) {
    // The camera's cards are extras: a file without Exif, or with Exif we
    // cannot read, is still a picture.
    (void)CExif::ExifRead(image, path, 0);
}

struct Encoder {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    bool created = false;
    std::FILE* file = nullptr;
    std::vector<std::uint8_t> row;
    Encoder() = default;
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder() {
        if (created) jpeg_destroy_compress(&cinfo);
        if (file) std::fclose(file);
    }
};

// Whether a step since the image was opened turned or mirrored it: the
// user has then oriented the picture, and the file's tag no longer applies.
bool Reoriented(const CImage& image) {
    std::vector<std::shared_ptr<lumivex::ImageHistoryNode>> pending{image.HistoryNode()};
    std::set<const lumivex::ImageHistoryNode*> seen;
    while (!pending.empty()) {
        const auto node = std::move(pending.back());
        pending.pop_back();
        if (!node || !seen.insert(node.get()).second || node->isOpenImageNode()) continue;
        const std::string name = node->name();
        if (name == "rotate" || name == "rotate90" || name == "rotate180" || name == "flip") return true;
        for (const auto& source : node->depends()) pending.push_back(source);
    }
    return false;
}

// The orientation tag of the JPEG file the pixels came from, 0 for none.
// The reader keeps the rows as the file stores them and the program shows
// them so; the tag tells every other viewer how to turn them, as it did for
// the file the user opened.
int SourceOrientation(const CImage& image) {
    const std::string& format = image.GetOrgFileFormat();
    if (image.GetOrgFileName().empty() ||
        (format != lumivex::JpegFormatText(0) && format != lumivex::JpegFormatText(1)) || Reoriented(image))
        return 0;
    return CExif::ExifOrientation(image.GetOrgFilePath());
}

// An Exif segment whose first image directory holds the orientation tag
// alone: the identifier "Exif" and two zeros, a big-endian TIFF header with
// the directory at offset 8, one entry (tag 0x0112, SHORT, one value, the
// value in the entry's first two bytes), no next directory.
std::array<JOCTET, 32> OrientationSegment(int orientation) {
    std::array<JOCTET, 32> segment{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                                   0,   0,   0,   0,   0, 0, 0,   0,   0, 0,  0, 0, 0, 0, 0, 0};
    const JOCTET entry[] = {0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<JOCTET>(orientation), 0, 0};
    std::copy(std::begin(entry), std::end(entry), segment.begin() + 16);
    return segment;
}

int Encode(Encoder& e, CImage* image, int quality, int progressive, int orientation,
           lumivex::ScopedProgress& progress) {
    e.cinfo.err = &e.err.pub;
    InstallErrors(e.err);
    if (setjmp(e.err.jump)) return kWriteError;
    jpeg_create_compress(&e.cinfo);
    e.created = true;
    jpeg_stdio_dest(&e.cinfo, e.file);
    const int planes = image->GetPlanes();
    e.cinfo.image_width = static_cast<JDIMENSION>(image->GetWidth());
    e.cinfo.image_height = static_cast<JDIMENSION>(image->GetHeight());
    e.cinfo.input_components = planes;
    e.cinfo.in_color_space = planes == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&e.cinfo);
    jpeg_set_quality(&e.cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&e.cinfo);
    jpeg_start_compress(&e.cinfo, TRUE);
    if (orientation != 0) {
        const auto segment = OrientationSegment(orientation);
        jpeg_write_marker(&e.cinfo, JPEG_APP0 + 1, segment.data(), static_cast<unsigned>(segment.size()));
    }
    CVmImage* store = image->GetVmImage();
    const int width = image->GetWidth();
    for (int y = 0; y < image->GetHeight(); ++y) {
        JSAMPROW pointer = e.row.data();
        if (planes == 1) {
            pointer = store->GetImageAdr(0, y, 0, true, false, nullptr);
        } else {
            const std::uint8_t* r = store->GetImageAdr(0, y, 0, true, false, nullptr);
            const std::uint8_t* g = store->GetImageAdr(0, y, 1, true, false, nullptr);
            const std::uint8_t* b = store->GetImageAdr(0, y, 2, true, false, nullptr);
            std::uint8_t* out = e.row.data();
            for (int x = 0; x < width; ++x) {
                out[3 * x] = r[x];
                out[3 * x + 1] = g[x];
                out[3 * x + 2] = b[x];
            }
        }
        (void)jpeg_write_scanlines(&e.cinfo, &pointer, 1);
        progress.step(y);
    }
    jpeg_finish_compress(&e.cinfo);
    return kOk;
}

int ViewRatio(const Decoder& d, int cullRatio, double cullStdWidth) {
    if (!(cullStdWidth > 0.0)) return 1;
    const double r = cullRatio == 0 ? d.cinfo.image_width / cullStdWidth : 1.0 / cullStdWidth;
    if (!std::isfinite(r) || r < 2.0) return 1;
    return r > INT_MAX ? INT_MAX : static_cast<int>(r);
}

}  // namespace

int CJpeg::Read(const ManagerPtr& manager, CImage* image, const fs::path& path, WindowHandle target,
                const char* caption) {
    if (!image) return kWriteError;
    auto committer = image->OpenImageScope("open_jpeg", path, lumivex::ImageParameters{});
    int rc = kOk;
    {
        Decoder d;
        if ((rc = OpenFile(d, path)) != kOk) return rc;
        if ((rc = ReadJpegHeader(d, 1)) != kOk) return rc;
        if ((rc = ReadPixels(manager, image, d, 1, 1, path, target, caption)) != kOk) return rc;
    }
    ReadExif(image, path);
    committer.commit();
    return kOk;
}

int CJpeg::ReadHeader(CImage* image, const fs::path& path, int* progressive, WindowHandle target, const char* caption) {
    (void)target, (void)caption;
    if (!image) return kWriteError;
    {
        Decoder d;
        int rc = OpenFile(d, path);
        if (rc != kOk) return rc;
        if ((rc = ReadJpegHeader(d, 1)) != kOk) return rc;
        Describe(image, d, static_cast<int>(std::min<JDIMENSION>(d.cinfo.image_width, INT_MAX)),
                 static_cast<int>(std::min<JDIMENSION>(d.cinfo.image_height, INT_MAX)), path);
        if (progressive) *progressive = d.cinfo.progressive_mode ? 1 : 0;
    }
    ReadExif(image, path);
    return kOk;
}

int CJpeg::ReadViewImage(const ManagerPtr& manager, CImage* image, const fs::path& path, int cullRatio,
                         double cullStdWidth, WindowHandle target, const char* caption) {
    if (!image) return kWriteError;
    int ratio = 1;
    {
        Decoder d;
        int rc = OpenFile(d, path);
        if (rc != kOk) return rc;
        if ((rc = ReadJpegHeader(d, 1)) != kOk) return rc;
        ratio = ViewRatio(d, cullRatio, cullStdWidth);
    }
    const int scale = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
    Decoder d;
    int rc = OpenFile(d, path);
    if (rc != kOk) return rc;
    if ((rc = ReadJpegHeader(d, static_cast<unsigned>(scale))) != kOk) return rc;
    return ReadPixels(manager, image, d, ratio, scale, path, target, caption);
}

int CJpeg::ReadMemory(const ManagerPtr& manager, CImage* image, const std::uint8_t* data, std::size_t size,
                      WindowHandle target, const char* caption) {
    if (!image) return kWriteError;
    Decoder d;
    int rc = OpenMemory(d, data, size);
    if (rc != kOk) return rc;
    if ((rc = ReadJpegHeader(d, 1)) != kOk) return rc;
    return ReadPixels(manager, image, d, 1, 1, fs::path(), target, caption);
}

namespace {

int WriteReplacing(CImage* image, const fs::path& path, int quality, int progressive, CJpeg::WindowHandle target,
                   const char* caption, int& cause) {
    if (!image || image->IsEmpty() || image->GetBitsPixel() != DataTypeInt8 ||
        (image->GetPlanes() != 1 && image->GetPlanes() != 3) || quality < 0 || quality > 100) {
        return kWriteError;
    }
    // Read before the target is replaced: a save back names its own file.
    const int orientation = SourceOrientation(*image);
    lumivex::FileReplace replace(path);
    if (replace.status() != kOk) {
        cause = replace.error();
        return replace.status();
    }
    int rc = kOk;
    {
        Encoder e;
        e.file = std::fopen(replace.temporary().c_str(), "wb");
        if (!e.file) {
            cause = errno;
            return kCannotCreate;
        }
        try {
            e.row.resize(static_cast<std::size_t>(image->GetWidth()) * 3);
            lumivex::ScopedProgress progress(lumivex::ProgressWin::Create(target, caption, false), image->GetHeight());
            rc = Encode(e, image, quality, progressive, orientation, progress);
            if (rc != kOk) cause = e.err.writeError;
        } catch (const std::bad_alloc&) {
            rc = kNoMemory;
        } catch (const lumivex::CVmManagerException&) {
            rc = kNoMemory;
        }
        if (rc == kOk && std::fflush(e.file) != 0) rc = kWriteError, cause = errno;
        std::FILE* file = e.file;
        e.file = nullptr;
        if (std::fclose(file) != 0 && rc == kOk) rc = kWriteError, cause = errno;
    }
    if (rc != kOk) return rc;
    rc = replace.Commit();
    if (rc != kOk) cause = replace.error();
    return rc;
}

}  // namespace

int CJpeg::Write(CImage* image, const fs::path& path, int quality, int progressive, WindowHandle target,
                 const char* caption, int* error) {
    int cause = 0;
    const int rc = WriteReplacing(image, path, quality, progressive, target, caption, cause);
    if (error) *error = rc == kOk ? 0 : cause;
    return rc;
}

int CJpeg::GetProgressiveMode(const std::string& format) {
    return format.find(lumivex::JpegFormatText(1)) != std::string::npos ? 1 : 0;
}
