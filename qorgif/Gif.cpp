// CGif over giflib: the record loop of the first image, the screen and the
// colour map applied here.
#include "qorgif/Gif.h"

#include "qorcim/FileReplace.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qordib/DibTypes.h"
#include "qordib/QorDib.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageWriters.h"

#include "platform/ImageBytes.h"

#include <gif_lib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0, kCannotCreate = 2, kCannotOpen = 3, kReadError = 4, kWriteError = 5, kNoMemory = 6,
              kInvalidHeader = 7;

// An LZW code of at most 12 bits stands for at most 4096 pixels; a file
// that declares more pixels than its bytes could give that way cannot hold
// its image. The logical screen is held to the same bound.
constexpr std::int64_t kMaxPixelsPerByte = 4096 * 8 / 12 + 1;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

struct GifCloser {
    void operator()(GifFileType* gif) const noexcept {
        int error = 0;
        (void)DGifCloseFile(gif, &error);  // a read that failed has its own code already
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

struct Opened {
    GifPtr gif;
    std::int64_t fileBytes = 0;
    bool gif89 = false;
};

int Open(const fs::path& path, Opened& o) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kCannotOpen;
    struct stat st {};
    char signature[6]{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::read(fd, signature, 6) != 6 ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return kInvalidHeader;
    }
    o.fileBytes = st.st_size;
    // giflib looks at "GIF" alone; the version is part of the signature.
    o.gif89 = std::memcmp(signature, "GIF89a", 6) == 0;
    if (!o.gif89 && std::memcmp(signature, "GIF87a", 6) != 0) {
        ::close(fd);
        return kInvalidHeader;
    }
    int error = 0;
    o.gif.reset(DGifOpenFileHandle(fd, &error));  // closes fd on failure too
    if (!o.gif) return error == D_GIF_ERR_NOT_ENOUGH_MEM ? kNoMemory : kInvalidHeader;
    return kOk;
}

int CheckPixels(std::int64_t width, std::int64_t height, std::int64_t fileBytes) {
    std::int64_t reach = lumivex::kUnknownSourceBytes;
    if (__builtin_mul_overflow(fileBytes, kMaxPixelsPerByte, &reach)) reach = lumivex::kUnknownSourceBytes;
    // Three planes of the screen, bounded by what the data can give one.
    const lumivex::ImageBytes pixels = lumivex::CheckedImageBytes(width, height, 1, 1, reach);
    if (width <= 0 || height <= 0 || pixels.status == lumivex::ImageBytesStatus::kOverflow) return kInvalidHeader;
    return pixels.fits() ? kOk : kReadError;
}

// The first image's descriptor (extensions skipped); `gif->Image` holds it.
int NextImage(GifFileType* gif) {
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return kReadError;
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE: return DGifGetImageDesc(gif) == GIF_ERROR ? kReadError : kOk;
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return kReadError;
                while (block) {
                    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return kReadError;
                }
                break;
            }
            case TERMINATE_RECORD_TYPE: return kReadError;  // no image at all
            default: return kReadError;
        }
    }
}

// The colour map in use: the image's own, the screen's, or a grey ramp.
std::array<Rgb, 256> Palette(const ColorMapObject* map, int& count) {
    std::array<Rgb, 256> p{};
    if (!map || !map->Colors || map->ColorCount <= 0) {
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            p[static_cast<std::size_t>(i)] = {v, v, v};
        }
        count = 256;
        return p;
    }
    count = std::min(map->ColorCount, 256);
    for (int i = 0; i < count; ++i) {
        const GifColorType& c = map->Colors[i];
        p[static_cast<std::size_t>(i)] = {c.Red, c.Green, c.Blue};
    }
    // Indices past the map read as its entry 0.
    for (int i = count; i < 256; ++i) p[static_cast<std::size_t>(i)] = p[0];
    return p;
}

bool AllGrey(const std::array<Rgb, 256>& p, int count) {
    for (int i = 0; i < count; ++i) {
        const Rgb& c = p[static_cast<std::size_t>(i)];
        if (c.r != c.g || c.g != c.b) return false;
    }
    return true;
}

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;  // clipped to the screen
    int fileWidth = 0, fileHeight = 0;
    bool interlaced = false;
    std::array<Rgb, 256> palette{};
    Rgb background;
    int planes = 1;
    std::uint8_t lut[3][256]{};  // each plane's value of each index
};

// The first image's place and colours, after the checks of its size.
int Describe(Opened& o, Frame& f) {
    GifFileType* gif = o.gif.get();
    int rc = CheckPixels(gif->SWidth, gif->SHeight, o.fileBytes);
    if (rc != kOk) return rc;
    if ((rc = NextImage(gif)) != kOk) return rc;
    const GifImageDesc& d = gif->Image;
    if ((rc = CheckPixels(d.Width, d.Height, o.fileBytes)) != kOk) return rc;
    f.fileWidth = d.Width, f.fileHeight = d.Height;
    f.left = std::clamp(d.Left, 0, gif->SWidth);
    f.top = std::clamp(d.Top, 0, gif->SHeight);
    f.width = std::clamp(d.Left + d.Width, 0, gif->SWidth) - f.left;
    f.height = std::clamp(d.Top + d.Height, 0, gif->SHeight) - f.top;
    f.interlaced = d.Interlace;
    int count = 0;
    f.palette = Palette(d.ColorMap ? d.ColorMap : gif->SColorMap, count);
    bool grey = AllGrey(f.palette, count);
    const bool covered = f.left == 0 && f.top == 0 && f.width == gif->SWidth && f.height == gif->SHeight;
    if (!covered) {
        int screenCount = 0;
        const auto screen = Palette(gif->SColorMap, screenCount);
        f.background = screen[static_cast<std::size_t>(std::clamp(gif->SBackGroundColor, 0, 255))];
        grey = grey && f.background.r == f.background.g && f.background.g == f.background.b;
    }
    f.planes = grey ? 1 : 3;
    for (int i = 0; i < 256; ++i) {
        const Rgb& c = f.palette[static_cast<std::size_t>(i)];
        f.lut[0][i] = c.r, f.lut[1][i] = c.g, f.lut[2][i] = c.b;
    }
    return kOk;
}

void SetDescription(CImage* image, const GifFileType* gif, const Frame& f, bool gif89, const fs::path& path) {
    image->SetBitsPixel(DataTypeInt8);
    image->SetSigned(false);
    image->SetWidth(gif->SWidth);
    image->SetHeight(gif->SHeight);
    image->SetPlanes(f.planes);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetOrgWidth(gif->SWidth);
    image->SetOrgHeight(gif->SHeight);
    image->SetOrgPlanes(f.planes);
    image->SetSourceType(SourceTypeInt8);
    image->SetOrgFileName(path);
    const char* text = lumivex::GifFormatText((gif89 ? 2 : 0) + (f.interlaced ? 1 : 0));
    image->SetOrgFileFormat(text);
    image->SetSaveableFormat(true);
    image->SetSaveableFile(::access(path.c_str(), W_OK) == 0);
}

// File row `i` of an interlaced image: passes from rows 0, 4, 2, 1 in steps
// of 8, 8, 4, 2.
int InterlacedRow(int i, int height) {
    static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows = height > start[pass] ? (height - start[pass] + step[pass] - 1) / step[pass] : 0;
        if (i < rows) return start[pass] + i * step[pass];
        i -= rows;
    }
    return 0;
}

void PutScreenRow(CImage* image, int y, const Frame& f, const std::uint8_t* indices) {
    CVmImage* store = image->GetVmImage();
    const int width = image->GetWidth();
    const bool inside = y >= f.top && y < f.top + f.height && f.width > 0 && indices;
    for (int p = 0; p < f.planes; ++p) {
        std::uint8_t* line = store->GetImageAdr(0, y, p, false, false, nullptr);
        const auto pick = [p](const Rgb& c) { return p == 0 ? c.r : p == 1 ? c.g : c.b; };
        const std::uint8_t bg = pick(f.background);
        if (!inside) {
            std::memset(line, bg, static_cast<std::size_t>(width));
            continue;
        }
        std::memset(line, bg, static_cast<std::size_t>(f.left));
        const std::uint8_t* lut = f.lut[p];
        for (int x = 0; x < f.width; ++x) line[f.left + x] = lut[indices[x]];
        std::memset(line + f.left + f.width, bg, static_cast<std::size_t>(width - f.left - f.width));
    }
}

int ReadPixels(GifFileType* gif, const Frame& f, CImage* image, lumivex::ScopedProgress& progress) {
    const int h = f.fileHeight;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(f.fileWidth));
    // Interlaced rows come in pass order; the frame is kept whole to put
    // them back. Plain rows go straight to the screen.
    std::vector<std::uint8_t> whole;
    if (f.interlaced) whole.resize(static_cast<std::size_t>(f.fileWidth) * static_cast<std::size_t>(h));
    for (int y = 0; y < f.top; ++y) PutScreenRow(image, y, f, nullptr);
    for (int i = 0; i < h; ++i) {
        if (DGifGetLine(gif, row.data(), f.fileWidth) == GIF_ERROR) return kReadError;
        if (f.interlaced) {
            std::memcpy(whole.data() + static_cast<std::size_t>(InterlacedRow(i, h)) * f.fileWidth, row.data(),
                        row.size());
        } else {
            const int y = gif->Image.Top + i;
            if (y >= f.top && y < f.top + f.height)
                PutScreenRow(image, y, f, row.data() + std::max(0, f.left - gif->Image.Left));
        }
        progress.step(i);
    }
    if (f.interlaced) {
        for (int y = f.top; y < f.top + f.height; ++y) {
            const std::size_t fileRow = static_cast<std::size_t>(y - gif->Image.Top);
            PutScreenRow(image, y, f, whole.data() + fileRow * f.fileWidth + std::max(0, f.left - gif->Image.Left));
        }
    }
    for (int y = f.top + f.height; y < gif->SHeight; ++y) PutScreenRow(image, y, f, nullptr);
    return kOk;
}

// The file under a GIF being written. giflib's own file reports a failed
// write by a code alone: its bytes come here instead, gathered into large
// writes (giflib hands over a block of at most 256 bytes at a time), and the
// first failure keeps the system's cause.
class GifOutput {
public:
    explicit GifOutput(int fd) : fd_(fd) {}
    GifOutput(const GifOutput&) = delete;
    GifOutput& operator=(const GifOutput&) = delete;
    // Linux releases the descriptor even when close reports an error.
    ~GifOutput() { (void)Close(); }

    bool IsOpen() const noexcept { return fd_ >= 0; }
    // errno of the first write or close that failed, 0 while none has.
    int Error() const noexcept { return error_; }

    static int Write(GifFileType* gif, const GifByteType* data, int length) {
        auto& out = *static_cast<GifOutput*>(gif->UserData);
        if (out.error_ != 0 || length < 0) return 0;
        if (out.gathered_.size() + static_cast<std::size_t>(length) > kGather && !out.Send()) return 0;
        out.gathered_.insert(out.gathered_.end(), data, data + length);
        return length;
    }

    // The gathered bytes out and the file closed; false when either failed.
    bool Close() {
        if (fd_ < 0) return error_ == 0;
        const bool sent = Send();
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && error_ == 0) error_ = errno;
        return sent && error_ == 0;
    }

private:
    static constexpr std::size_t kGather = std::size_t{1} << 16;

    bool Send() {
        const std::uint8_t* p = gathered_.data();
        std::size_t left = gathered_.size();
        while (error_ == 0 && left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // No byte taken and no error: the disk has no room for one.
                error_ = n < 0 ? errno : ENOSPC;
                break;
            }
            p += n, left -= static_cast<std::size_t>(n);
        }
        gathered_.clear();
        return error_ == 0;
    }

    int fd_;
    int error_ = 0;
    std::vector<std::uint8_t> gathered_;
};

// Writes a whole file through giflib onto `out`.
int WriteFile(GifOutput& out, const std::uint8_t* dib, const lumivex::dib::DibLayout& l, int kind,
              lumivex::ScopedProgress& progress) {
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &GifOutput::Write, &error);
    if (!gif) return kWriteError;
    GifColorType colours[256]{};
    const std::size_t entries = std::min<std::uint64_t>(l.colours, 256);
    for (std::size_t i = 0; i < entries; ++i) {
        const auto q = lumivex::dib::ReadStruct<RGBQUAD>(dib + l.tableOffset + i * sizeof(RGBQUAD));
        colours[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    const int width = static_cast<int>(l.width), height = static_cast<int>(l.height);
    const bool interlaced = kind == 1 || kind == 3;
    EGifSetGifVersion(gif, kind >= 2);
    int rc = kOk;
    if (!map || EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr) == GIF_ERROR) {
        rc = kWriteError;
    }
    for (int i = 0; rc == kOk && i < height; ++i) {
        const int y = interlaced ? InterlacedRow(i, height) : i;
        // Image line y is stored row height - 1 - y of a bottom-up bitmap.
        const std::int64_t stored = l.bottomUp ? l.height - 1 - y : y;
        auto* line = const_cast<GifPixelType*>(dib + l.RowOffset(stored));
        if (EGifPutLine(gif, line, width) == GIF_ERROR) rc = kWriteError;
        progress.step(i);
    }
    if (EGifCloseFile(gif, &error) == GIF_ERROR) rc = kWriteError;
    GifFreeMapObject(map);
    return rc == kOk && out.Error() != 0 ? kWriteError : rc;
}

}  // namespace

int CGif::Read(const ManagerPtr& manager, CImage* image, const fs::path& path, WindowHandle target,
               const char* caption) {
    if (!image) return kWriteError;
    auto committer = image->OpenImageScope("open_gif", path, lumivex::ImageParameters{});
    Opened o;
    int rc = Open(path, o);
    if (rc != kOk) return rc;
    Frame f;
    if ((rc = Describe(o, f)) != kOk) return rc;
    SetDescription(image, o.gif.get(), f, o.gif89, path);
    try {
        if (!image->AllocImage(manager)) return kNoMemory;
        lumivex::ScopedProgress progress(lumivex::ProgressWin::Create(target, caption, false), f.fileHeight);
        rc = ReadPixels(o.gif.get(), f, image, progress);
        if (rc != kOk) {
            image->EmptyImage();
            return rc;
        }
        image->AllocLevel();
        for (int p = 0; p < f.planes; ++p) (void)image->SetLevel(p, 0.0, 255.0, 1.0);  // planes exist: cannot fail
        image->SetOwnLevel(true);
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    committer.commit();
    return kOk;
}

int CGif::ReadHeader(CImage* image, const fs::path& path, WindowHandle target, const char* caption) {
    (void)target, (void)caption;
    if (!image) return kWriteError;
    Opened o;
    int rc = Open(path, o);
    if (rc != kOk) return rc;
    Frame f;
    if ((rc = Describe(o, f)) != kOk) return rc;
    SetDescription(image, o.gif.get(), f, o.gif89, path);
    return kOk;
}

namespace {

int WriteReplacing(CZylImage* image, const fs::path& path, int kind, CGif::WindowHandle target, const char* caption,
                   int& cause) {
    if (!image || kind < 0 || kind > 3) return kWriteError;
    if (image->GetWidth() > 65535 || image->GetHeight() > 65535) return kWriteError;
    lumivex::GlobalBlock dib;
    try {
        dib = image->GetDib(8);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        return kNoMemory;
    }
    if (!dib) return kNoMemory;
    const lumivex::ConstBlockLock lock(dib);
    const auto layout = lumivex::dib::InspectDib(lock.data(), lock.size());
    if (!layout || layout->bitCount != 8 || !layout->rowsInBlock) return kNoMemory;

    lumivex::FileReplace replace(path);
    if (replace.status() != kOk) {
        cause = replace.error();
        return replace.status();
    }
    GifOutput out(::open(replace.temporary().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!out.IsOpen()) {
        cause = errno;
        return kCannotCreate;
    }
    int rc = kOk;
    {
        lumivex::ScopedProgress progress(lumivex::ProgressWin::Create(target, caption, false), image->GetHeight());
        rc = WriteFile(out, lock.data(), *layout, kind, progress);
    }
    if (!out.Close() && rc == kOk) rc = kWriteError;
    cause = out.Error();
    if (rc != kOk) return rc;
    rc = replace.Commit();
    if (rc != kOk) cause = replace.error();
    return rc;
}

}  // namespace

int CGif::Write(CZylImage* image, const fs::path& path, int kind, WindowHandle target, const char* caption,
                int* error) {
    int cause = 0;
    const int rc = WriteReplacing(image, path, kind, target, caption, cause);
    if (error) *error = rc == kOk ? 0 : cause;
    return rc;
}

int CGif::GetType(const std::string& format) {
    // "GIF87a" is a part of "GIF87aインターレース": the longer texts first.
    for (const int kind : {1, 3, 0, 2}) {
        if (format.find(lumivex::GifFormatText(kind)) != std::string::npos) return kind;
    }
    return 2;
}
