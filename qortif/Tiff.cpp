// CTiff over libtiff.
#include "qortif/Tiff.h"

#include "qorcim/FileReplace.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"

#include "platform/ImageBytes.h"

#include <tiffio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0, kCannotCreate = 2, kCannotOpen = 3, kReadError = 4, kWriteError = 5, kNoMemory = 6,
              kInvalidHeader = 7, kNotSupported = 17;

// libtiff's errors and warnings stay with the call: nothing is printed and
// nothing aborts.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* t) const noexcept { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const noexcept { TIFFOpenOptionsFree(o); }
};
using OptionsPtr = std::unique_ptr<TIFFOpenOptions, OptionsFree>;

OptionsPtr OpenOptions() {
    OptionsPtr options(TIFFOpenOptionsAlloc());
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), QuietHandler, nullptr);
    // One allocation of libtiff's own (a strip, a tile, a directory table)
    // never takes more than this; our pixel store is apart.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t{1} << 30);
    return options;
}

TiffPtr OpenTiff(const fs::path& path, const char* mode) {
    const OptionsPtr options = OpenOptions();
    return TiffPtr(options ? TIFFOpenExt(path.c_str(), mode, options.get()) : nullptr);
}

// The file under a TIFF being written. libtiff sends a strip at a time, a
// few kilobytes each for the default strips, and seeks before each: those
// writes are gathered here into large ones, and each large one is handed to
// the disk at once, so that the flush before the rename waits for the last
// few only. A seek only moves the position; a write that does not follow the
// gathered bytes, a read and a size query send them out first. The file's
// bytes are those of libtiff's own writes in their order.
class GatheredFile {
public:
    explicit GatheredFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC)) {
        if (fd_ < 0) error_ = errno;
    }
    GatheredFile(const GatheredFile&) = delete;
    GatheredFile& operator=(const GatheredFile&) = delete;
    ~GatheredFile() { (void)Close(); }

    bool IsOpen() const noexcept { return fd_ >= 0; }
    // Whether any write failed (a full disk shows only when the gathered
    // bytes go out, which may be at the close).
    bool Failed() const noexcept { return failed_; }
    // The system's cause (errno) of the open, write or close that failed
    // first, 0 while none has.
    int Error() const noexcept { return error_; }

    // libtiff's file procedures over this object.
    static tmsize_t ReadProc(thandle_t h, void* data, tmsize_t n) { return Self(h).Read(data, n); }
    static tmsize_t WriteProc(thandle_t h, void* data, tmsize_t n) { return Self(h).Write(data, n); }
    static toff_t SeekProc(thandle_t h, toff_t offset, int whence) { return Self(h).Seek(offset, whence); }
    static int CloseProc(thandle_t h) { return Self(h).Close(); }
    static toff_t SizeProc(thandle_t h) { return Self(h).Size(); }
    static int MapProc(thandle_t, void**, toff_t*) { return 0; }
    static void UnmapProc(thandle_t, void*, toff_t) {}

private:
    static constexpr std::size_t kGather = std::size_t{4} << 20;

    static GatheredFile& Self(thandle_t h) { return *static_cast<GatheredFile*>(h); }

    tmsize_t Write(const void* data, tmsize_t n) {
        if (fd_ < 0 || failed_ || n < 0) return -1;
        const auto bytes = static_cast<std::size_t>(n);
        if (position_ != start_ + gathered_.size() || gathered_.size() + bytes > kGather) {
            if (!Send()) return -1;
            start_ = position_;
        }
        if (bytes >= kGather) {
            if (!WriteAt(static_cast<const std::uint8_t*>(data), bytes, position_)) return -1;
            start_ = position_ + bytes;
        } else {
            const auto* p = static_cast<const std::uint8_t*>(data);
            gathered_.insert(gathered_.end(), p, p + bytes);
        }
        position_ += bytes;
        return n;
    }

    toff_t Seek(toff_t offset, int whence) {
        std::uint64_t base = 0;
        switch (whence) {
            case SEEK_SET: break;
            case SEEK_CUR: base = position_; break;
            case SEEK_END: base = std::max(size_, start_ + gathered_.size()); break;
            default: return static_cast<toff_t>(-1);
        }
        position_ = base + offset;
        return position_;
    }

    tmsize_t Read(void* data, tmsize_t n) {
        if (fd_ < 0 || n < 0 || !Send()) return -1;
        start_ = position_;
        ssize_t got;
        while ((got = ::pread(fd_, data, static_cast<std::size_t>(n), static_cast<off_t>(position_))) < 0 &&
               errno == EINTR) {
        }
        if (got > 0) position_ += static_cast<std::uint64_t>(got);
        return got;
    }

    toff_t Size() {
        if (!Send()) return 0;
        start_ = position_;
        return size_;
    }

    int Close() {
        if (fd_ < 0) return 0;
        const bool sent = Send();
        const int fd = std::exchange(fd_, -1);
        // Linux releases the descriptor even when close reports an error.
        const bool closed = ::close(fd) == 0;
        if (!closed && error_ == 0) error_ = errno;
        if (!sent || !closed) failed_ = true;
        return failed_ ? -1 : 0;
    }

    // The gathered bytes to the file at their place.
    bool Send() {
        if (gathered_.empty()) return !failed_;
        const bool ok = !failed_ && WriteAt(gathered_.data(), gathered_.size(), start_);
        start_ += gathered_.size();
        gathered_.clear();
        return ok;
    }

    bool WriteAt(const std::uint8_t* p, std::size_t bytes, std::uint64_t at) {
        const std::uint64_t first = at;
        while (bytes > 0) {
            const ssize_t n = ::pwrite(fd_, p, bytes, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // No byte taken and no error: the disk has no room for one.
                if (error_ == 0) error_ = n < 0 ? errno : ENOSPC;
                failed_ = true;
                return false;
            }
            p += n;
            at += static_cast<std::uint64_t>(n);
            bytes -= static_cast<std::size_t>(n);
        }
        size_ = std::max(size_, at);
        // Advice only: the flush before the rename reports any failure.
        (void)::sync_file_range(fd_, static_cast<off_t>(first), static_cast<off_t>(at - first), SYNC_FILE_RANGE_WRITE);
        return true;
    }

    int fd_;
    std::vector<std::uint8_t> gathered_;  // bytes from start_ not yet in the file
    std::uint64_t start_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t size_ = 0;  // the file's length so far
    bool failed_ = false;
    int error_ = 0;
};

// Plane `plane`'s line into its samples of an interleaved row, typed, so that
// the loop needs no call per sample.
template <class T>
void Interleave(std::uint8_t* row, const std::uint8_t* line, std::size_t width, int planes, int plane) {
    for (std::size_t x = 0; x < width; ++x) {
        T v;
        std::memcpy(&v, line + x * sizeof(T), sizeof(T));
        std::memcpy(row + (x * std::size_t(planes) + std::size_t(plane)) * sizeof(T), &v, sizeof(T));
    }
}

// A TIFF written through `file`, which must outlive it.
TiffPtr OpenTiffForWriting(GatheredFile& file, const fs::path& path, const char* mode) {
    const OptionsPtr options = OpenOptions();
    if (!options || !file.IsOpen()) return nullptr;
    return TiffPtr(TIFFClientOpenExt(path.c_str(), mode, &file, &GatheredFile::ReadProc, &GatheredFile::WriteProc,
                                     &GatheredFile::SeekProc, &GatheredFile::CloseProc, &GatheredFile::SizeProc,
                                     &GatheredFile::MapProc, &GatheredFile::UnmapProc, options.get()));
}

// The read or write reports whole percentages of its steps through the
// program's progress messages.
lumivex::ScopedProgress StartProgress(CTiff::WindowHandle target, const char* caption, std::int64_t steps) {
    return lumivex::ScopedProgress(lumivex::ProgressWin::Create(target, caption, false),
                                   static_cast<int>(std::clamp<std::int64_t>(steps, 0, INT_MAX)));
}

// What the first directory declares and how it maps onto an image.
struct Layout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t spp = 1, bps = 1, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    bool tiled = false, bigEndian = false;
    std::uint32_t tileWidth = 0, tileHeight = 0;
    ImageDataType type = DataTypeNone;
    bool isSigned = false;
    int planes = 1;
    std::vector<std::uint16_t> red, green, blue;  // palette
};

// The largest expansion a compression can give its stored bytes; a file
// whose image needs more than its size times this cannot hold that image.
std::int64_t MaxExpansion(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE: return 1;
        case COMPRESSION_PACKBITS: return 128;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: return 1100;
        default: return 8192;  // LZW and the rest
    }
}

int ReadLayout(TIFF* tiff, Layout& l) {
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &l.height)) {
        return kInvalidHeader;
    }
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &l.compression);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric)) {
        l.photometric = l.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    l.tiled = TIFFIsTiled(tiff) != 0;
    l.bigEndian = TIFFIsBigEndian(tiff) != 0;
    if (l.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &l.tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &l.tileHeight);
        if (l.tileWidth == 0 || l.tileHeight == 0) return kInvalidHeader;
    }
    if (l.width == 0 || l.height == 0 || l.width > INT_MAX || l.height > INT_MAX || l.spp == 0) {
        return kInvalidHeader;
    }

    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        if (l.bps > 8 || l.spp != 1) return kNotSupported;
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return kInvalidHeader;
        const std::size_t n = std::size_t{1} << l.bps;
        l.red.assign(r, r + n), l.green.assign(g, g + n), l.blue.assign(b, b + n);
        l.type = DataTypeInt8;
        l.planes = 3;
        return kOk;
    }
    if (l.photometric == PHOTOMETRIC_RGB) {
        if (l.spp < 3) return kInvalidHeader;
        l.planes = 3;
    } else if (!grey) {
        return kNotSupported;  // YCbCr, CMYK, CIELab, LogLuv ...
    }
    switch (l.format) {
        case SAMPLEFORMAT_UINT:
            if (l.bps == 1 || l.bps == 2 || l.bps == 4 || l.bps == 8) {
                l.type = DataTypeInt8;
            } else if (l.bps == 16) {
                l.type = DataTypeInt16;
            } else if (l.bps == 32) {
                l.type = DataTypeInt32;
            } else {
                return kNotSupported;
            }
            if (l.bps < 8 && l.planes != 1) return kNotSupported;
            break;
        case SAMPLEFORMAT_INT:
            if (l.bps == 16) {
                l.type = DataTypeInt16;
            } else if (l.bps == 32) {
                l.type = DataTypeInt32;
            } else {
                return kNotSupported;
            }
            l.isSigned = true;
            break;
        case SAMPLEFORMAT_IEEEFP:
            if (l.bps == 32) {
                l.type = DataTypeReal32;
            } else if (l.bps == 64) {
                l.type = DataTypeReal64;
            } else {
                return kNotSupported;
            }
            l.isSigned = true;  // real values carry their own sign
            break;
        default: return kNotSupported;
    }
    return kOk;
}

// The file's size, or an unknown size.
std::int64_t FileBytes(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return lumivex::kUnknownSourceBytes;
    return st.st_size;
}

// Tiles lie on a grid of 16 pixels. Writers tile a small image with their
// default tile all the same (256 or 512 pixels, at most 1024), so a tile
// may reach that size whatever the image's; a larger tile than both holds
// nothing but padding, and only a hostile file declares one.
constexpr std::uint32_t kTileGrid = 16, kLargestDefaultTile = 1024;

bool TileFits(std::uint32_t tile, std::uint32_t image) {
    const std::uint64_t covering = (std::uint64_t{image} + kTileGrid - 1) / kTileGrid * kTileGrid;
    return tile <= std::max<std::uint64_t>(covering, kLargestDefaultTile);
}

// The bytes of one decoded tile, as stored (extra samples included; one
// sample for separate planes): what the tile buffer is allocated from.
lumivex::ImageBytes TileBytes(const Layout& l) {
    if (!TileFits(l.tileWidth, l.width) || !TileFits(l.tileHeight, l.height)) return {};
    const std::int64_t bits = std::int64_t{l.planar == PLANARCONFIG_CONTIG ? l.spp : std::uint16_t{1}} * l.bps;
    return lumivex::CheckedImageBytes((std::int64_t{l.tileWidth} * bits + 7) / 8, l.tileHeight, 1, 1,
                                      lumivex::kUnknownSourceBytes);
}

int CheckSize(const Layout& l, const fs::path& path) {
    const std::int64_t held = FileBytes(path);
    std::int64_t reach = lumivex::kUnknownSourceBytes;
    if (held != lumivex::kUnknownSourceBytes && __builtin_mul_overflow(held, MaxExpansion(l.compression), &reach)) {
        reach = lumivex::kUnknownSourceBytes;
    }
    // The samples as stored, extra samples included.
    const std::int64_t storedBits = std::int64_t{l.spp} * l.bps;
    const lumivex::ImageBytes stored =
        lumivex::CheckedImageBytes((std::int64_t{l.width} * storedBits + 7) / 8, l.height, 1, 1, reach);
    if (stored.status == lumivex::ImageBytesStatus::kOverflow) return kInvalidHeader;
    if (!stored.fits()) return kReadError;
    const lumivex::ImageBytes image = lumivex::CheckedImageBytes(
        l.width, l.height, l.planes, CImage::BytesPerPixel(l.type), lumivex::kUnknownSourceBytes);
    if (!image.fits()) return kInvalidHeader;
    return l.tiled && !TileBytes(l).fits() ? kInvalidHeader : kOk;
}

void Describe(CImage* image, const Layout& l) {
    image->SetBitsPixel(l.type);
    image->SetSigned(l.isSigned);
    image->SetWidth(static_cast<int>(l.width));
    image->SetHeight(static_cast<int>(l.height));
    image->SetPlanes(l.planes);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetOrgWidth(static_cast<int>(l.width));
    image->SetOrgHeight(static_cast<int>(l.height));
    image->SetOrgPlanes(l.planes);
    image->SetOrgFileFormat(CTiff::GetFileFormatString(l.compression, l.bigEndian ? 0x4D4D : 0x4949));
    switch (l.bps) {
        case 8: image->SetSourceType(SourceTypeInt8); break;
        case 16: image->SetSourceType(SourceTypeInt16); break;
        case 32: image->SetSourceType(l.format == SAMPLEFORMAT_IEEEFP ? SourceTypeReal32 : SourceTypeInt32); break;
        case 64: image->SetSourceType(SourceTypeReal64); break;
        default: image->SetSourceType(SourceTypeInt8); break;
    }
}

bool FileWritable(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

// The smallest and largest stored value of each plane of an integer image,
// gathered while the lines are written (they are in the cache then), so
// that the display levels need no second pass over the pixels.
class LevelScan {
public:
    LevelScan(const Layout& l)
        : bytes_(CImage::BytesPerPixel(l.type)),
          signed_(l.isSigned),
          integer_(l.type == DataTypeInt8 || l.type == DataTypeInt16 || l.type == DataTypeInt32),
          lo_(static_cast<std::size_t>(l.planes), std::numeric_limits<double>::infinity()),
          hi_(static_cast<std::size_t>(l.planes), -std::numeric_limits<double>::infinity()) {}

    bool Integer() const noexcept { return integer_; }
    void Update(int plane, const std::uint8_t* line, std::int64_t count) {
        if (!integer_ || count <= 0) return;
        switch (bytes_) {
            case 1: Scan<std::uint8_t>(plane, line, count); break;
            case 2: signed_ ? Scan<std::int16_t>(plane, line, count) : Scan<std::uint16_t>(plane, line, count); break;
            default: signed_ ? Scan<std::int32_t>(plane, line, count) : Scan<std::uint32_t>(plane, line, count); break;
        }
    }
    // The levels SetDefaultLevel would give (scale 1, offset 0).
    void Apply(CImage* image) const {
        image->AllocLevel();
        for (int p = 0; p < image->GetPlanes(); ++p) {
            const auto i = static_cast<std::size_t>(p);
            image->SetLevel(p, lo_[i], hi_[i], 1.0);
        }
    }

private:
    template <class T>
    void Scan(int plane, const std::uint8_t* line, std::int64_t count) {
        T lo = std::numeric_limits<T>::max(), hi = std::numeric_limits<T>::lowest();
        for (std::int64_t i = 0; i < count; ++i) {
            T v;
            std::memcpy(&v, line + i * sizeof(T), sizeof(T));
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        const auto p = static_cast<std::size_t>(plane);
        lo_[p] = std::min<double>(lo_[p], lo);
        hi_[p] = std::max<double>(hi_[p], hi);
    }

    int bytes_;
    bool signed_;
    bool integer_;
    std::vector<double> lo_, hi_;
};

// Turns decoded rows (samples of the file in native order) into the image's
// plane lines. For separate planes a row holds one sample; `sample` names it.
class RowScatter {
public:
    RowScatter(const Layout& l, LevelScan& levels) : l_(l), bytes_(CImage::BytesPerPixel(l.type)), levels_(levels) {}

    // Writes `count` pixels starting at column `x0` of line `y` from `row`
    // (which starts at column x0), every `step`-th pixel of it.
    void Put(CImage* image, std::int64_t y, const std::uint8_t* row, std::int64_t x0, std::int64_t count, int sample,
             std::int64_t step = 1) const {
        CVmImage* store = image->GetVmImage();
        if (l_.photometric == PHOTOMETRIC_PALETTE) {
            // Three lines at once: each stays pinned while the others are
            // fetched.
            CVmImage::AutoReleaseHandle pins[3] = {CVmImage::AutoReleaseHandle(store),
                                                   CVmImage::AutoReleaseHandle(store),
                                                   CVmImage::AutoReleaseHandle(store)};
            std::uint8_t* line[3];
            for (int p = 0; p < 3; ++p) line[p] = store->GetImageAdr(x0, y, p, false, true, pins[p]);
            for (std::int64_t i = 0; i < count; ++i) {
                const unsigned index = SubByteSample(row, i * step);
                line[0][i] = static_cast<std::uint8_t>(l_.red[index] >> 8);
                line[1][i] = static_cast<std::uint8_t>(l_.green[index] >> 8);
                line[2][i] = static_cast<std::uint8_t>(l_.blue[index] >> 8);
            }
            for (int p = 0; p < 3; ++p) levels_.Update(p, line[p], count);
            return;
        }
        if (l_.bps < 8) {
            std::uint8_t* line = store->GetImageAdr(x0, y, 0, false, false, nullptr);
            const unsigned top = (1u << l_.bps) - 1;
            for (std::int64_t i = 0; i < count; ++i) {
                unsigned v = SubByteSample(row, i * step);
                if (l_.photometric == PHOTOMETRIC_MINISWHITE) v = top - v;
                line[i] = static_cast<std::uint8_t>(v * 255 / top);
            }
            levels_.Update(0, line, count);
            return;
        }
        const int stride = l_.planar == PLANARCONFIG_CONTIG ? l_.spp : 1;
        const int first = l_.planar == PLANARCONFIG_CONTIG ? 0 : sample;
        const int last = l_.planar == PLANARCONFIG_CONTIG ? l_.planes - 1 : sample;
        for (int p = first; p <= last && p < l_.planes; ++p) {
            std::uint8_t* line = store->GetImageAdr(x0, y, p, false, false, nullptr);
            const int offset = l_.planar == PLANARCONFIG_CONTIG ? p : 0;
            if (stride == 1 && step == 1) {
                std::memcpy(line, row, static_cast<std::size_t>(count * bytes_));
            } else {
                switch (bytes_) {
                    case 1: Gather<std::uint8_t>(line, row, count, step * stride, offset); break;
                    case 2: Gather<std::uint16_t>(line, row, count, step * stride, offset); break;
                    case 4: Gather<std::uint32_t>(line, row, count, step * stride, offset); break;
                    default: Gather<std::uint64_t>(line, row, count, step * stride, offset); break;
                }
            }
            if (l_.photometric == PHOTOMETRIC_MINISWHITE) Invert(line, count);
            levels_.Update(p, line, count);
        }
    }

private:
    // line[i] = the sample at (i x step + offset) of the row, for samples of
    // type T (typed, so that the loop needs no call per sample).
    template <class T>
    static void Gather(std::uint8_t* line, const std::uint8_t* row, std::int64_t count, std::int64_t step,
                       std::int64_t offset) {
        for (std::int64_t i = 0; i < count; ++i) {
            T v;
            std::memcpy(&v, row + (i * step + offset) * sizeof(T), sizeof(T));
            std::memcpy(line + i * sizeof(T), &v, sizeof(T));
        }
    }
    unsigned SubByteSample(const std::uint8_t* row, std::int64_t i) const {
        if (l_.bps == 8) return row[i];
        const std::int64_t bit = i * l_.bps;
        const unsigned byte = row[bit / 8];
        return (byte >> (8 - l_.bps - bit % 8)) & ((1u << l_.bps) - 1);
    }
    // Min-is-white integers: the largest value is black.
    void Invert(std::uint8_t* line, std::int64_t count) const {
        if (l_.format != SAMPLEFORMAT_UINT) return;
        for (std::int64_t i = 0; i < count; ++i) {
            if (bytes_ == 1) {
                line[i] = static_cast<std::uint8_t>(255 - line[i]);
            } else if (bytes_ == 2) {
                std::uint16_t v;
                std::memcpy(&v, line + 2 * i, 2);
                v = static_cast<std::uint16_t>(65535 - v);
                std::memcpy(line + 2 * i, &v, 2);
            } else if (bytes_ == 4) {
                std::uint32_t v;
                std::memcpy(&v, line + 4 * i, 4);
                v = 0xFFFFFFFFu - v;
                std::memcpy(line + 4 * i, &v, 4);
            }
        }
    }

    const Layout& l_;
    int bytes_;
    LevelScan& levels_;
};

// Every `ratio`-th row and column of the file's image into `image`, whose
// size is already the reduced one.
int ReadPixels(TIFF* tiff, const Layout& l, CImage* image, int ratio, lumivex::ScopedProgress& progress,
               LevelScan& levels) {
    const RowScatter scatter(l, levels);
    const int samples = l.planar == PLANARCONFIG_SEPARATE ? l.spp : 1;
    const std::int64_t outWidth = image->GetWidth();
    const std::int64_t outHeight = image->GetHeight();
    const int usedSamples = l.planar == PLANARCONFIG_SEPARATE ? std::min<int>(samples, l.planes) : 1;
    if (l.tiled) {
        // Tiles of packed sub-byte samples do not start their rows on a
        // pixel boundary we could address; such files are rare.
        if (l.bps < 8) return kNotSupported;
        // The buffer comes from the bounded tile size; libtiff's own count
        // of the same bytes must agree with it.
        const lumivex::ImageBytes tileBytes = TileBytes(l);
        if (!tileBytes.fits() || tileBytes.bytes == 0 || TIFFTileSize64(tiff) != std::uint64_t(tileBytes.bytes)) {
            return kInvalidHeader;
        }
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileBytes.bytes));
        const tmsize_t rowBytes = TIFFTileRowSize(tiff);
        std::int64_t done = 0;
        for (int s = 0; s < usedSamples; ++s) {
            for (std::uint32_t ty = 0; ty < l.height; ty += l.tileHeight) {
                for (std::uint32_t tx = 0; tx < l.width; tx += l.tileWidth) {
                    if (TIFFReadTile(tiff, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(s)) < 0) {
                        return kReadError;
                    }
                    const std::uint32_t rows = std::min(l.tileHeight, l.height - ty);
                    const std::uint32_t cols = std::min(l.tileWidth, l.width - tx);
                    for (std::uint32_t r = 0; r < rows; ++r) {
                        const std::int64_t y = ty + r;
                        if (y % ratio != 0 || y / ratio >= outHeight) continue;
                        // The first kept column of this tile.
                        const std::int64_t firstX = (tx + ratio - 1) / ratio * ratio;
                        if (firstX >= tx + cols) continue;
                        const std::int64_t count =
                            std::min<std::int64_t>((tx + cols - firstX + ratio - 1) / ratio, outWidth - firstX / ratio);
                        if (count <= 0) continue;
                        const std::uint8_t* row = tile.data() + r * rowBytes;
                        const std::int64_t pixelOffset = firstX - tx;
                        const std::int64_t stride = l.planar == PLANARCONFIG_CONTIG ? l.spp : 1;
                        scatter.Put(image, y / ratio, row + pixelOffset * stride * (l.bps / 8), firstX / ratio, count,
                                    s, ratio);
                    }
                    progress.step(static_cast<int>(done++));
                }
            }
        }
        return kOk;
    }
    const tmsize_t scanBytes = TIFFScanlineSize(tiff);
    if (scanBytes <= 0) return kInvalidHeader;
    std::int64_t done = 0;
    // Whole strips at a time: one decoder call per strip instead of one per
    // row. A strip too large to hold twice goes row by row instead.
    std::uint32_t rowsPerStrip = l.height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, l.height);
    const tmsize_t stripBytes = TIFFStripSize(tiff);
    const std::uint32_t stripsPerSample = (l.height + rowsPerStrip - 1) / rowsPerStrip;
    if (stripBytes > 0 && stripBytes <= (tmsize_t{64} << 20) &&
        std::int64_t{stripsPerSample} * (l.planar == PLANARCONFIG_SEPARATE ? l.spp : 1) ==
            std::int64_t{TIFFNumberOfStrips(tiff)}) {
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(stripBytes));
        for (int s = 0; s < usedSamples; ++s) {
            for (std::uint32_t k = 0; k < stripsPerSample; ++k) {
                const std::uint32_t first = k * rowsPerStrip;
                const std::uint32_t rows = std::min(rowsPerStrip, l.height - first);
                const tmsize_t got = TIFFReadEncodedStrip(tiff, s * stripsPerSample + k, strip.data(), -1);
                if (got < static_cast<tmsize_t>(rows) * scanBytes) return kReadError;
                for (std::uint32_t r = 0; r < rows; ++r) {
                    const std::uint32_t y = first + r;
                    if (y % ratio == 0 && y / ratio < outHeight) {
                        scatter.Put(image, y / ratio, strip.data() + r * scanBytes, 0, outWidth, s, ratio);
                    }
                    progress.step(static_cast<int>(done++));
                }
            }
        }
        return kOk;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(scanBytes));
    for (int s = 0; s < usedSamples; ++s) {
        for (std::uint32_t y = 0; y < l.height; ++y) {
            if (TIFFReadScanline(tiff, row.data(), y, static_cast<std::uint16_t>(s)) < 0) return kReadError;
            if (y % ratio == 0 && y / ratio < outHeight)
                scatter.Put(image, y / ratio, row.data(), 0, outWidth, s, ratio);
            progress.step(static_cast<int>(done++));
        }
    }
    return kOk;
}

int ReadCommon(const CTiff::ManagerPtr& manager, CImage* image, const fs::path& path, int ratio, bool history,
               CTiff::WindowHandle target, const char* caption) {
    if (!image) return kWriteError;
    std::optional<lumivex::ImageHistoryCommitter> committer;
    if (history) committer.emplace(image->OpenImageScope("open_tiff", path, lumivex::ImageParameters{}));
    TiffPtr tiff = OpenTiff(path, "r");
    if (!tiff) return ::access(path.c_str(), R_OK) == 0 ? kInvalidHeader : kCannotOpen;
    Layout l;
    int rc = ReadLayout(tiff.get(), l);
    if (rc != kOk) return rc;
    if ((rc = CheckSize(l, path)) != kOk) return rc;
    Describe(image, l);
    if (ratio > 1) {
        image->SetWidth(static_cast<int>((std::int64_t{l.width} + ratio - 1) / ratio));
        image->SetHeight(static_cast<int>((std::int64_t{l.height} + ratio - 1) / ratio));
    }
    try {
        if (!image->AllocImage(manager)) return kNoMemory;
        const std::int64_t steps = l.tiled ? std::int64_t{(l.width + l.tileWidth - 1) / l.tileWidth} *
                                                 ((l.height + l.tileHeight - 1) / l.tileHeight)
                                           : std::int64_t{l.height};
        lumivex::ScopedProgress progress =
            StartProgress(target, caption, steps * (l.planar == PLANARCONFIG_SEPARATE ? l.planes : 1));
        LevelScan levels(l);
        rc = ReadPixels(tiff.get(), l, image, ratio, progress, levels);
        if (rc != kOk) {
            image->EmptyImage();
            return rc;
        }
        if (levels.Integer()) {
            levels.Apply(image);
        } else {
            image->SetDefaultLevel();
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
    if (committer) committer->commit();
    return kOk;
}

}  // namespace

int CTiff::Read(const ManagerPtr& manager, CImage* image, const fs::path& path, WindowHandle target,
                const char* caption) {
    return ReadCommon(manager, image, path, 1, true, target, caption);
}

int CTiff::ReadHeader(CImage* image, const fs::path& path, WindowHandle target, const char* caption) {
    (void)target, (void)caption;
    if (!image) return kWriteError;
    TiffPtr tiff = OpenTiff(path, "r");
    if (!tiff) return ::access(path.c_str(), R_OK) == 0 ? kInvalidHeader : kCannotOpen;
    Layout l;
    const int rc = ReadLayout(tiff.get(), l);
    if (rc != kOk) return rc;
    Describe(image, l);
    image->SetOrgFileName(path);
    return kOk;
}

int CTiff::ReadExtras(const fs::path& path, Extras& extras) {
    TiffPtr tiff = OpenTiff(path, "r");
    if (!tiff) return ::access(path.c_str(), R_OK) == 0 ? kInvalidHeader : kCannotOpen;
    Layout l;
    const int rc = ReadLayout(tiff.get(), l);
    if (rc != kOk) return rc;
    // A palette image's one index sample gives its three planes.
    const int colour = l.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    extras.extraSamples = l.spp > colour;
    // libtiff walks the directory chain with its own loop and count checks.
    extras.images = static_cast<int>(std::min<tdir_t>(TIFFNumberOfDirectories(tiff.get()), INT_MAX));
    return kOk;
}

int CTiff::ReadViewImage(const ManagerPtr& manager, CImage* image, const fs::path& path, int cullRatio,
                         double cullStdWidth, WindowHandle target, const char* caption) {
    if (!image) return kWriteError;
    int ratio = 1;
    if (cullStdWidth > 0.0) {
        TiffPtr tiff = OpenTiff(path, "r");
        if (!tiff) return ::access(path.c_str(), R_OK) == 0 ? kInvalidHeader : kCannotOpen;
        std::uint32_t width = 0;
        if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width)) return kInvalidHeader;
        const double r = cullRatio == 0 ? width / cullStdWidth : 1.0 / cullStdWidth;
        if (std::isfinite(r) && r >= 2.0) ratio = r > INT_MAX ? INT_MAX : static_cast<int>(r);
    }
    return ReadCommon(manager, image, path, ratio, false, target, caption);
}

namespace {

int WriteReplacing(CImage* image, const fs::path& path, int compression, int byteOrder, CTiff::WindowHandle target,
                   const char* caption, int& cause) {
    if (!image || image->IsEmpty() || compression < 0 || compression > 2 || byteOrder < 0 || byteOrder > 1) {
        return kWriteError;
    }
    const int planes = image->GetPlanes();
    const ImageDataType type = image->GetBitsPixel();
    const int bytes = image->GetBytesPixel();
    if ((planes != 1 && planes != 3) || bytes == 0) return kWriteError;
    lumivex::FileReplace replace(path);
    if (replace.status() != kOk) {
        cause = replace.error();
        return replace.status();
    }
    int rc = kOk;
    GatheredFile file(replace.temporary());
    {
        TiffPtr tiff = OpenTiffForWriting(file, replace.temporary(), byteOrder ? "wb" : "wl");
        if (!tiff) {
            cause = file.Error();
            return kCannotCreate;
        }
        TIFF* t = tiff.get();
        static constexpr std::uint16_t kTags[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_PACKBITS};
        std::uint16_t format = SAMPLEFORMAT_UINT;
        if (type == DataTypeReal32 || type == DataTypeReal64) {
            format = SAMPLEFORMAT_IEEEFP;
        } else if (type != DataTypeInt8 && image->IsSigned()) {
            format = SAMPLEFORMAT_INT;
        }
        const std::uint32_t width = static_cast<std::uint32_t>(image->GetWidth());
        const std::uint32_t height = static_cast<std::uint32_t>(image->GetHeight());
        bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(t, TIFFTAG_IMAGELENGTH, height) &&
                  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(planes)) &&
                  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bytes * 8)) &&
                  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, format) &&
                  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, planes == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) &&
                  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                  TIFFSetField(t, TIFFTAG_COMPRESSION, kTags[compression]) &&
                  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
                  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        // LZW finds few repeats in the noisy low bits of camera data; the
        // differences of neighbouring samples repeat far more, so integer
        // samples are stored with the horizontal predictor (a 16-bit frame
        // shrinks to about half instead of growing past its raw size, and
        // is written in half the time).
        if (ok && compression == 1 && format != SAMPLEFORMAT_IEEEFP)
            ok = TIFFSetField(t, TIFFTAG_PREDICTOR, static_cast<std::uint16_t>(PREDICTOR_HORIZONTAL));
        if (!ok) rc = kWriteError;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * planes * bytes);
        try {
            lumivex::ScopedProgress progress = StartProgress(target, caption, height);
            CVmImage* store = image->GetVmImage();
            for (std::uint32_t y = 0; rc == kOk && y < height; ++y) {
                for (int p = 0; p < planes; ++p) {
                    const std::uint8_t* line = store->GetImageAdr(0, y, p, true, false, nullptr);
                    if (planes == 1) {
                        std::memcpy(row.data(), line, row.size());
                    } else {
                        switch (bytes) {
                            case 1: Interleave<std::uint8_t>(row.data(), line, width, planes, p); break;
                            case 2: Interleave<std::uint16_t>(row.data(), line, width, planes, p); break;
                            case 4: Interleave<std::uint32_t>(row.data(), line, width, planes, p); break;
                            default: Interleave<std::uint64_t>(row.data(), line, width, planes, p); break;
                        }
                    }
                }
                if (TIFFWriteScanline(t, row.data(), y, 0) < 0) rc = kWriteError;
                progress.step(static_cast<int>(y));
            }
        } catch (const std::bad_alloc&) {
            rc = kNoMemory;
        }
        if (rc == kOk && !TIFFFlush(t)) rc = kWriteError;
    }
    // TIFFClose gives no result; the file tells whether its last bytes went
    // out.
    if (rc == kOk && file.Failed()) rc = kWriteError;
    if (rc != kOk) {
        // A scanline or flush libtiff could not write failed in the file.
        cause = file.Error();
        return rc;
    }
    rc = replace.Commit();
    if (rc != kOk) cause = replace.error();
    return rc;
}

}  // namespace

int CTiff::Write(CImage* image, const fs::path& path, int compression, int byteOrder, WindowHandle target,
                 const char* caption, int* error) {
    int cause = 0;
    const int rc = WriteReplacing(image, path, compression, byteOrder, target, caption, cause);
    if (error) *error = rc == kOk ? 0 : cause;
    return rc;
}

std::string CTiff::GetFileFormatString(int compressionTag, int byteOrderMark) {
    std::string compression;
    switch (compressionTag) {
        case COMPRESSION_NONE: compression = "None"; break;
        case COMPRESSION_LZW: compression = "LZW"; break;
        case COMPRESSION_PACKBITS: compression = "PackBits"; break;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: compression = "Deflate"; break;
        case COMPRESSION_JPEG: compression = "JPEG"; break;
        case COMPRESSION_CCITTFAX3: compression = "CCITT-G3"; break;
        case COMPRESSION_CCITTFAX4: compression = "CCITT-G4"; break;
        default: compression = "Compression-" + std::to_string(compressionTag); break;
    }
    return "TIFF " + compression + (byteOrderMark == 0x4D4D ? " Motorola" : " Intel");
}

int CTiff::GetCompressionType(const std::string& format) {
    if (format.rfind("TIFF ", 0) != 0) return 0;
    const std::string rest = format.substr(5);
    if (rest.rfind("LZW ", 0) == 0) return 1;
    if (rest.rfind("PackBits ", 0) == 0) return 2;
    return 0;
}

int CTiff::GetByteOrderType(const std::string& format) {
    const std::string tail = " Motorola";
    return format.rfind("TIFF ", 0) == 0 && format.size() > tail.size() &&
                   format.compare(format.size() - tail.size(), tail.size(), tail) == 0
               ? 1
               : 0;
}
