// CPhotoCD: the plain resolutions of an image pack, row pair by row pair,
// PhotoYCC to RGB, then the pack's quarter turns.
#include "qorpcd/PhotoCD.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"

#include "platform/ImageBytes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0, kCannotOpen = 3, kBadInput = 5, kNoMemory = 6, kInvalid = 7, kNotSupported = 17;

// The pack's own signature, at the start of its second sector.
constexpr std::int64_t kSignatureAt = 0x800;
constexpr char kSignature[] = "PCD_IPI";
// Its orientation: quarter turns in the low two bits.
constexpr std::int64_t kOrientationAt = 0xE02;

struct Plain {
    int width, height;
    std::int64_t sector;
};
// Base/16, Base/4 and Base, landscape as stored.
constexpr Plain kPlain[] = {{192, 128, 4}, {384, 256, 23}, {768, 512, 96}};

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

bool ReadAt(int fd, std::int64_t offset, void* out, std::int64_t bytes) {
    auto* p = static_cast<std::uint8_t*>(out);
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, p, static_cast<std::size_t>(bytes), offset);
        if (n <= 0) return false;
        p += n, offset += n, bytes -= n;
    }
    return true;
}

std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// PhotoYCC (luma and the two chroma values as stored, chroma centred on 156
// and 137) to RGB, with luma at the full 8-bit range: Kodak's matrix over
// its luma scale of 1.3584.
void YccToRgb(int y, int c1, int c2, std::uint8_t rgb[3]) {
    const double a = c1 - 156, b = c2 - 137;
    rgb[0] = Clamp(y + 1.340762 * b);
    rgb[1] = Clamp(y - 0.317038 * a - 0.682243 * b);
    rgb[2] = Clamp(y + 1.632639 * a);
}

// A chroma sample between stored ones: the mean of its neighbours, so that
// colour edges stay as smooth as the half-size planes allow.
int ChromaAt(const std::uint8_t* plane, int cw, int ch, int x, int y) {
    const int x0 = x / 2, y0 = y / 2;
    const int x1 = (x & 1) && x0 + 1 < cw ? x0 + 1 : x0;
    const int y1 = (y & 1) && y0 + 1 < ch ? y0 + 1 : y0;
    const int sum = plane[y0 * cw + x0] + plane[y0 * cw + x1] + plane[y1 * cw + x0] + plane[y1 * cw + x1];
    return (sum + 2) / 4;
}

}  // namespace

int CPhotoCD::Read(const ManagerPtr& manager, CImage* image, const fs::path& path, int resolution, WindowHandle target,
                   const char* caption) {
    if (!image || resolution < 1 || resolution > 5) return kBadInput;
    lumivex::ImageParameters params;
    params.set("resolution", resolution);
    auto committer = image->OpenImageScope("open_photocd", path, params);
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return kCannotOpen;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return kCannotOpen;
    const std::int64_t fileBytes = st.st_size;
    char signature[sizeof kSignature - 1];
    std::uint8_t orientation = 0;
    if (fileBytes <= kOrientationAt || !ReadAt(f.fd, kSignatureAt, signature, sizeof signature) ||
        std::memcmp(signature, kSignature, sizeof signature) != 0 || !ReadAt(f.fd, kOrientationAt, &orientation, 1))
        return kInvalid;
    if (resolution > 3) return kNotSupported;

    const Plain& p = kPlain[resolution - 1];
    const std::int64_t start = p.sector * kSectorBytes;
    const lumivex::ImageBytes pack = lumivex::CheckedImageBytes(p.width, p.height * 3 / 2, 1, 1, fileBytes - start);
    if (!pack.fits()) return kInvalid;
    const int turns = orientation & 3;
    const int outWidth = turns & 1 ? p.height : p.width, outHeight = turns & 1 ? p.width : p.height;
    try {
        std::vector<std::uint8_t> data(static_cast<std::size_t>(pack.bytes));
        if (!ReadAt(f.fd, start, data.data(), pack.bytes)) return kInvalid;
        // The pack's planes apart: luma, then each chroma at half size.
        const int cw = p.width / 2, ch = p.height / 2;
        std::vector<std::uint8_t> luma(std::size_t(p.width) * p.height), c1(std::size_t(cw) * ch),
            c2(std::size_t(cw) * ch);
        const std::uint8_t* in = data.data();
        for (int pair = 0; pair < ch; ++pair) {
            std::memcpy(&luma[std::size_t(2 * pair) * p.width], in, std::size_t(2) * p.width);
            in += 2 * p.width;
            std::memcpy(&c1[std::size_t(pair) * cw], in, std::size_t(cw));
            in += cw;
            std::memcpy(&c2[std::size_t(pair) * cw], in, std::size_t(cw));
            in += cw;
        }
        image->SetBitsPixel(DataTypeInt8);
        image->SetSigned(false);
        image->SetWidth(outWidth);
        image->SetHeight(outHeight);
        image->SetPlanes(3);
        if (!image->AllocImage(manager)) {
            image->EmptyImage();
            return kNoMemory;
        }
        lumivex::ScopedProgress progress(lumivex::ProgressWin::Create(target, caption, false), outHeight);
        CVmImage* store = image->GetVmImage();
        for (int oy = 0; oy < outHeight; ++oy) {
            std::uint8_t* planes[3];
            for (int c = 0; c < 3; ++c) planes[c] = store->GetImageAdr(0, oy, c, false, false, nullptr);
            for (int ox = 0; ox < outWidth; ++ox) {
                // The stored pixel that lands here after the turns.
                int x = ox, y = oy;
                switch (turns) {
                    case 1: x = p.width - 1 - oy, y = ox; break;
                    case 2: x = p.width - 1 - ox, y = p.height - 1 - oy; break;
                    case 3: x = oy, y = p.height - 1 - ox; break;
                    default: break;
                }
                std::uint8_t rgb[3];
                YccToRgb(luma[std::size_t(y) * p.width + x], ChromaAt(c1.data(), cw, ch, x, y),
                         ChromaAt(c2.data(), cw, ch, x, y), rgb);
                for (int c = 0; c < 3; ++c) planes[c][ox] = rgb[c];
            }
            progress.step(oy);
        }
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetOrgWidth(outWidth);
    image->SetOrgHeight(outHeight);
    image->SetOrgPlanes(3);
    image->SetSourceType(SourceTypeInt24);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat("Photo CD");
    // Nothing writes Photo CD files: a save or a batch result takes another format.
    image->SetSaveableFormat(false);
    image->SetSaveableFile(false);
    image->AllocLevel();
    for (int c = 0; c < 3; ++c) (void)image->SetLevel(c, 0.0, 255.0, 1.0);
    image->SetOwnLevel(true);
    committer.commit();
    return kOk;
}

std::string CPhotoCD::GetResolutionString(int resolution) {
    // Base/16 to 16Base: 192 x 128 doubled at each step.
    if (resolution < 1 || resolution > 5) return {};
    const int h = 128 << (resolution - 1), w = 192 << (resolution - 1);
    static const char* const names[] = {"Base/16", "Base/4", "Base", "4Base", "16Base"};
    return std::string(names[resolution - 1]) + " (" + std::to_string(w) + " x " + std::to_string(h) + ")";
}
