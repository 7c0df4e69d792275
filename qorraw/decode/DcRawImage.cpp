// The Bayer mosaic and the raw size through LibRaw.
#include "qorraw/RawDecoder.h"

#include "LibRawSession.h"

#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorcim/LumivexException.h"
#include "qorcim/VmImage.h"

#include "platform/ImageBytes.h"

#include <climits>
#include <cstring>
#include <new>

namespace lumivex::raw {

namespace {

// The header facts the readers and the pattern lookup need: the pattern of
// the delivered area, the camera (unless a reader already named it) and the
// as-shot gains (a reader that finds its own overwrites them).
void StoreFacts(CImage* image, const RawFacts& f) {
    // An image without a header keeps its pixels and merely goes without these facts.
    CHeader* h = image->GetHeader();
    if (!h) return;
    h->SetCFAPattern(f.pattern);
    if (h->GetCameraMaker().empty()) h->SetCameraMaker(f.maker);
    if (h->GetCameraModel().empty()) h->SetCameraModel(f.model);
    if (f.hasGains) {
        // The gains are per cell position and relative to the first green. Camera multipliers
        // 2048, 1024, 1536 and no second green give an RGGB cell 2, 1, 1, 1.5.
        h->SetWBShootingGainBayer(f.gains);
        h->SetWBShootingGain(1);
    }
}

// Copies the visible rows by LibRaw's pitch.
int CopyMosaic(LibRawSession& s, CImage* image, const RawFacts& f) {
    const auto& d = s.raw().imgdata;
    const unsigned short* raw = d.rawdata.raw_image;
    if (!raw) return kWrongFormat;
    const std::size_t pitch = d.sizes.raw_pitch / sizeof(unsigned short);
    // raw_pitch was turned from bytes into samples; a row step shorter than the raw width cannot
    // describe the buffer.
    if (pitch < std::size_t(f.rawWidth)) return kDecodeFailed;
    CVmImage* store = image->GetVmImage();
    for (int y = 0; y < f.height; ++y) {
        const unsigned short* in = raw + std::size_t(y + f.topMargin) * pitch + std::size_t(f.leftMargin);
        auto* out = reinterpret_cast<float*>(store->GetImageAdr(0, y, 0, false, false, nullptr));
        for (int x = 0; x < f.width; ++x) out[x] = float(in[x]);
        // Unpacking reports up to 90 percent and the copy the rest. Of 4000 rows, row 0 reports 90
        // and row 3968 reports 90 + 39680 / 4000 = 99. Asking every 64 rows keeps the cost low and
        // still lets the user cancel, which returns 22.
        if ((y & 63) == 0 && !s.Report(90 + int(std::int64_t{y} * 10 / f.height))) return 22;
    }
    return s.Report(100) ? kSuccess : 22;
}

}  // namespace

// The copy loops rely on this to stay inside the raw buffer. The sums are 64-bit, so large header
// values cannot wrap: a top margin of 24 with 4000 rows fits a raw height of 4024, but not 4023.
bool MarginsFit(const RawFacts& f) {
    return f.width > 0 && f.height > 0 && f.topMargin >= 0 && f.leftMargin >= 0 &&
           std::int64_t{f.topMargin} + f.height <= f.rawHeight && std::int64_t{f.leftMargin} + f.width <= f.rawWidth;
}

}  // namespace lumivex::raw

int CDcRawImage::Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                      WindowHandle progress, const char* caption, int sizeOnly, int* width, int* height) {
    using namespace lumivex::raw;
    // Answers from the header alone, and before the null check, so image may be null here. The
    // outputs are zeroed first and stay 0 on failure. The size includes the margins, unlike that
    // of a full read.
    if (sizeOnly) {
        if (width) *width = 0;
        if (height) *height = 0;
        RawFacts f;
        const int rc = ProbeRawFile(path, &f);
        if (rc != kSuccess) return rc;
        if (width) *width = f.rawWidth;
        if (height) *height = f.rawHeight;
        return kSuccess;
    }
    if (!image) return kCannotOpen;
    LibRawSession s(progress ? lumivex::ProgressWin::Create(progress, caption, false) : nullptr);
    int rc = s.OpenFile(path);
    if (rc != kSuccess) return rc;
    RawFacts f;
    s.Facts(&f);
    // Also refuses X-Trans and other patterns without a 2 x 2 RGB cell. ReadCameraRaw depends on
    // this very code to try a DNG as a demosaiced one.
    if (!f.mosaic) return kWrongFormat;
    if (!MarginsFit(f)) return kDecodeFailed;
    const lumivex::ImageBytes bytes = lumivex::CheckedImageBytes(f.width, f.height, 1, 4, lumivex::kUnknownSourceBytes);
    // Tested before Unpack, so an oversized header is turned away without decoding.
    if (!bytes.fits() || f.width > INT_MAX || bytes.elements > (std::int64_t{1} << 31)) return kNoMemory;
    if ((rc = s.Unpack()) != kSuccess) return rc;
    if (!s.raw().imgdata.rawdata.raw_image) return kWrongFormat;
    try {
        image->SetBitsPixel(DataTypeReal32);
        image->SetSigned(true);
        image->SetWidth(f.width);
        image->SetHeight(f.height);
        image->SetPlanes(1);
        image->SetBscale(1.0);
        image->SetBzero(0.0);
        if (!image->AllocImage(manager)) return kNoMemory;
        // A cancelled or failed copy empties the image, so rows already written are not left
        // behind.
        if ((rc = CopyMosaic(s, image, f)) != kSuccess) {
            image->EmptyImage();
            return rc;
        }
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    image->SetOrgWidth(f.width);
    image->SetOrgHeight(f.height);
    image->SetOrgPlanes(1);
    image->SetSourceType(ImageSourceType(f.bits));
    image->SetOrgFileName(path);
    // A camera-raw mosaic: no writer makes its format again.
    image->SetSaveableFormat(false);
    image->SetSaveableFile(false);
    image->AllocLevel();
    // Full scale of the bit depth: 12 bits give 4095.
    const double top = double((std::uint64_t{1} << f.bits) - 1);
    (void)image->SetLevel(0, 0.0, top);
    StoreFacts(image, f);
    return kSuccess;
}
