// The processing image: construction, copies, clones, swapping and the
// whole-image transfers.
#include "qorimg/ZylImage.h"

#include "ZylPlaneKernels.h"
#include "qorcim/LumivexException.h"
#include "qorimg/ImgSupport.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

bool IsPlaneWhole(const CImage& image) {
    return image.GetVmImage() && image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
}

// Copies `width` pixels of `lines` lines of every plane from (sx, sy) of one
// store to (dx, dy) of another of the same pixel width. Lines that share a
// block in both stores lie at a fixed stride, so each run of them costs one
// fetch per store; both addresses are pinned while the run is copied.
void CopyLines(CVmImage& from, int sx, int sy, CVmImage& to, int dx, int dy, int width, int lines, int planes) {
    // Bytes go from store to store as they are, hence the demand for equal pixel width: nothing
    // converts a pixel on the way.
    const std::size_t bytes = static_cast<std::size_t>(from.GetBytesPixel()) * static_cast<std::size_t>(width);
    const std::int64_t fromLines = from.GetLinesPerBlock(), toLines = to.GetLinesPerBlock();
    const std::int64_t fromStride = from.GetBytesPerLine(), toStride = to.GetBytesPerLine();
    for (int p = 0; p < planes; ++p)
        for (int i = 0; i < lines;) {
            const std::int64_t fl = p * from.GetHeight() + sy + i;
            const std::int64_t tl = p * to.GetHeight() + dy + i;
            const std::int64_t run =
                std::min({fromLines - fl % fromLines, toLines - tl % toLines, std::int64_t{lines - i}});
            CVmImage::AutoReleaseHandle sp(&from);
            CVmImage::AutoReleaseHandle dp(&to);
            const std::uint8_t* s = from.GetImageAdr(sx, sy + i, p, true, true, sp);
            std::uint8_t* d = to.GetImageAdr(dx, dy + i, p, false, true, dp);
            // Both addresses already point at the first column, so stepping by whole-line strides
            // keeps to it. Each store has its own stride, as the images may differ in width.
            for (std::int64_t k = 0; k < run; ++k) std::memcpy(d + k * toStride, s + k * fromStride, bytes);
            i += static_cast<int>(run);
        }
}

}  // namespace

CZylImage::CZylImage() { ResetMembers(); }

CZylImage::CZylImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type, int width, int height, int planes,
                     double bscale, double bzero, int bSigned, const ProgressPtr& progress)
    : CImage(manager, type, width, height, planes, bscale, bzero, bSigned != 0, progress) {
    ResetMembers();
}

// Creates the progress window and hands it to the constructor above, so both ways of construction
// set the fields alike.
CZylImage::CZylImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type, int width, int height, int planes,
                     double bscale, double bzero, int bSigned, ProgressTarget window, const char* caption)
    : CZylImage(manager, type, width, height, planes, bscale, bzero, bSigned,
                lumivex::ProgressWin::Create(window, caption, false)) {}

CZylImage::CZylImage(const CZylImage& src, const ProgressPtr& progress, CVmImage::Residence residence)
    : CImage(src, progress, residence) {
    // The reset must come before the carried members, or it would wipe them, the progress window
    // included.
    ResetMembers();
    CopyCarriedMembers(src);
    // Of the ways to copy, only this constructor passes on the monitor gamma's flag; assignment
    // and CopyImage do not copy it.
    m_bMonitorGammaOn = src.m_bMonitorGammaOn;
}

CZylImage::CZylImage(const CZylImage& src, ProgressTarget window, const char* caption)
    : CZylImage(src, lumivex::ProgressWin::Create(window, caption, false)) {}

CZylImage::~CZylImage() {
    // The destructor body runs before CImage is torn down, so the row cache and the direct image
    // go while the base still exists.
    ReleaseRowCache();
    DeleteDirectImage();
}

// What a copy takes from its source besides the base: the progress window,
// standard points and centre, statistics (the spread excepted) and all of
// the gamma but the monitor gamma's on-flag.
void CZylImage::CopyCarriedMembers(const CZylImage& src) {
    m_hProgress = src.m_hProgress;
    m_StdPt[0] = src.m_StdPt[0];
    m_StdPt[1] = src.m_StdPt[1];
    m_StdCtr = src.m_StdCtr;
    std::copy(std::begin(src.m_fMinPixel), std::end(src.m_fMinPixel), m_fMinPixel);
    std::copy(std::begin(src.m_fMaxPixel), std::end(src.m_fMaxPixel), m_fMaxPixel);
    std::copy(std::begin(src.m_fAvrPixel), std::end(src.m_fAvrPixel), m_fAvrPixel);
    m_bGammaEnable = src.m_bGammaEnable;
    m_Gamma = src.m_Gamma;
    std::copy(std::begin(src.m_fMonitorGamma), std::end(src.m_fMonitorGamma), m_fMonitorGamma);
}

// Brings the fields of this class to their start state, for the constructors and Init. Unlike
// CopyImageInternal it does not call Empty on the image.
void CZylImage::ResetMembers() {
    ReleaseRowCache();
    m_bGammaEnable = 0;
    m_Gamma = CGamma();
    m_bMonitorGammaOn = 0;
    const double monitor[10] = {1, 1, 1, 1, 255, 255, 255, 0, 0, 0};
    std::copy(std::begin(monitor), std::end(monitor), m_fMonitorGamma);
    for (int p = 0; p < 3; ++p) m_fMinPixel[p] = m_fMaxPixel[p] = m_fAvrPixel[p] = m_fStdPixel[p] = 0.0f;
    m_DarkFlatName.clear();
    m_pDarkCache.reset();
    m_pFlatCache.reset();
    for (auto& group : m_fDarkFlat) std::fill(std::begin(group), std::end(group), 0.0f);
    InitStdPtCtr();
    for (auto& r : m_BkgRect) r = CRect{};
    m_StarPt = m_SkyPt = m_PickupPt = m_CenterPt = CPoint{-100, -100};
    m_nSkyR = 0;
    m_CrossGaugePt.Set(-100, -100);
    m_bShowCrossGauge = 0;
    m_fCrossGaugeCircleR = 100.0;
    m_bShowCrossGaugeCircle = 0;
    m_fColorScrollPA = 0.0;
    for (auto& p : m_ColorScrollPt) p.Set(0, 0);
    m_bShowColorScroll = 0;
    m_hProgress = {};
    m_bProgress = m_bProgressPercent = m_nProgressTotal = m_nProgressStep = 0;
    m_ProgressCount.store(0, std::memory_order_relaxed);
    m_ProgressOwner = {};
    ClearFilterProc();
    m_nFilterProcSel = -1;
    m_RegKey.clear();
    for (auto& plane : m_pDirect) plane.reset();
    // The handle was cleared above, so it stays empty when the thread has no main window.
    if (const auto main = lumivex::img::GetThreadMainWindow()) m_hProgress = main;
}

void CZylImage::Init() { ResetMembers(); }

// Worker of operator= and CopyImage. The target is emptied before the copy, so a failure costs it
// its old pixels and leaves it with the source's points and statistics; the gamma follows only
// once the pixels have arrived.
CZylImage& CZylImage::CopyImageInternal(const CZylImage& src, ProgressTarget window, const char* caption) {
    // Without this test Empty would destroy the very pixels to be copied.
    if (&src == this) return *this;
    ReleaseRowCache();
    Empty();
    m_hProgress = src.m_hProgress;
    m_StdPt[0] = src.m_StdPt[0];
    m_StdPt[1] = src.m_StdPt[1];
    m_StdCtr = src.m_StdCtr;
    std::copy(std::begin(src.m_fMinPixel), std::end(src.m_fMinPixel), m_fMinPixel);
    std::copy(std::begin(src.m_fMaxPixel), std::end(src.m_fMaxPixel), m_fMaxPixel);
    std::copy(std::begin(src.m_fAvrPixel), std::end(src.m_fAvrPixel), m_fAvrPixel);
    const ProgressPtr progress = lumivex::ProgressWin::Create(window, caption, false);
    // A refusal becomes an exception because operator= has no result to report it with; CopyImage
    // turns it back into 0.
    if (!CImage::CopyImage(src, progress)) throw std::bad_alloc();
    for (auto& plane : m_pDirect) plane.reset();
    m_bGammaEnable = src.m_bGammaEnable;
    m_Gamma = src.m_Gamma;
    std::copy(std::begin(src.m_fMonitorGamma), std::end(src.m_fMonitorGamma), m_fMonitorGamma);
    return *this;
}

CZylImage& CZylImage::operator=(const CZylImage& src) { return CopyImageInternal(src, {}, nullptr); }

int CZylImage::CopyImage(const CZylImage& src, ProgressTarget window, const char* caption) {
    try {
        CopyImageInternal(src, window, caption);
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void CZylImage::CopyGamma(const CZylImage& src) {
    m_bGammaEnable = src.m_bGammaEnable;
    m_Gamma = src.m_Gamma;
}

int CZylImage::Create(const CZylImage& shape, ProgressTarget window, const char* caption) {
    return Create(shape, lumivex::ProgressWin::Create(window, caption, false)) ? 1 : 0;
}

// Builds a blank image on the pattern of shape: the base sets up the store, then Fill writes 0 to
// each plane. The members are taken over before the base is asked, so a failure there leaves them
// changed. An image cannot be its own pattern.
bool CZylImage::Create(const CZylImage& shape, const ProgressPtr& progress) {
    if (&shape == this) return false;
    ReleaseRowCache();
    m_hProgress = shape.m_hProgress;
    m_StdPt[0] = shape.m_StdPt[0];
    m_StdPt[1] = shape.m_StdPt[1];
    m_StdCtr = shape.m_StdCtr;
    std::copy(std::begin(shape.m_fMinPixel), std::end(shape.m_fMinPixel), m_fMinPixel);
    std::copy(std::begin(shape.m_fMaxPixel), std::end(shape.m_fMaxPixel), m_fMaxPixel);
    std::copy(std::begin(shape.m_fAvrPixel), std::end(shape.m_fAvrPixel), m_fAvrPixel);
    m_bGammaEnable = shape.m_bGammaEnable;
    m_Gamma = shape.m_Gamma;
    if (!CImage::Create(shape, progress)) return false;
    for (int p = 0; p < GetPlanes(); ++p)
        if (!Fill(p, 0.0)) return false;
    for (auto& plane : m_pDirect) plane.reset();
    return true;
}

// Runs the copy constructor and turns both out-of-memory exceptions into a null pointer; others
// reach the caller.
std::unique_ptr<CZylImage> CZylImage::Clone(const ProgressPtr& progress, CVmImage::Residence residence) const {
    try {
        return std::make_unique<CZylImage>(*this, progress, residence);
    } catch (const lumivex::CVmMemoryAllocationError&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<CZylImage> CZylImage::CloneWithoutImage(const ProgressPtr& progress) const {
    try {
        auto image = std::make_unique<CZylImage>();
        if (!image->Create(*this, progress)) return nullptr;
        // The blank image went through none of the steps recorded for its pattern, so a history it
        // holds after Create is emptied.
        if (image->History()) image->History()->clear();
        return image;
    } catch (const lumivex::CVmMemoryAllocationError&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Exchanges what CopyImageInternal carries, except the monitor gamma, and then the base. Both row
// caches are released first because the pixels change owners.
void CZylImage::Swap(CZylImage* other) {
    if (!other || other == this) return;
    ReleaseRowCache();
    other->ReleaseRowCache();
    std::swap(m_hProgress, other->m_hProgress);
    std::swap(m_StdPt[0], other->m_StdPt[0]);
    std::swap(m_StdPt[1], other->m_StdPt[1]);
    std::swap(m_StdCtr, other->m_StdCtr);
    for (int p = 0; p < 3; ++p) {
        std::swap(m_fMinPixel[p], other->m_fMinPixel[p]);
        std::swap(m_fMaxPixel[p], other->m_fMaxPixel[p]);
        std::swap(m_fAvrPixel[p], other->m_fAvrPixel[p]);
    }
    std::swap(m_bGammaEnable, other->m_bGammaEnable);
    std::swap(m_Gamma, other->m_Gamma);
    CImage::Swap(*other);
}

// Yields edges inside the image, right and bottom exclusive. A rectangle beyond the border
// collapses: at width 100, 120 to 150 becomes 100 to 100. An inverted one is not put right, so
// callers test for right <= left and bottom <= top.
void CZylImage::NormalizeRect(const CRect* rect, int& left, int& top, int& right, int& bottom) const {
    const int w = GetWidth();
    const int h = GetHeight();
    if (!rect) {
        left = 0, top = 0, right = w, bottom = h;
        return;
    }
    // std::clamp requires a lower bound no greater than the upper one, hence the max of the size
    // with 0.
    left = std::clamp(rect->left, 0, std::max(w, 0));
    right = std::clamp(rect->right, 0, std::max(w, 0));
    top = std::clamp(rect->top, 0, std::max(h, 0));
    bottom = std::clamp(rect->bottom, 0, std::max(h, 0));
}

void CZylImage::Paste(CZylImage* src, const CRect* rect) {
    if (!src || src == this || IsEmpty() || src->IsEmpty()) return;
    if (src->GetPlanes() < GetPlanes()) return;
    int left = 0, top = 0, right = 0, bottom = 0;
    NormalizeRect(rect, left, top, right, bottom);
    if (right <= left || bottom <= top) return;
    // The source is read at the same coordinates, so it must reach the
    // clipped rectangle's far edges; float pixels on both sides.
    if (src->GetWidth() < right || src->GetHeight() < bottom) return;
    // Neither the kernel nor CopyLines converts pixels, so the types must agree.
    if (src->GetBitsPixel() != GetBitsPixel()) return;
    ReleaseRowCache();

    if (GetBitsPixel() == DataTypeReal32 && IsPlaneWhole(*this) && IsPlaneWhole(*src)) {
        bool done = true;
        for (int p = 0; p < GetPlanes() && done; ++p) {
            CVmImage::AutoReleaseHandle sp = src->ScopedHandle();
            CVmImage::AutoReleaseHandle dp = ScopedHandle();
            const float* s = src->GetImageAdr(0, 0, p, ModeReadLock, sp);
            float* d = GetImageAdr(0, 0, p, ModeLock, dp);
            // A refusal ends the loop, and CopyLines then starts again at plane 0; planes already
            // pasted just receive the same pixels once more.
            done = lumivex::img::PastePlane(s, src->GetWidth(), src->GetHeight(), d, GetWidth(), GetHeight(), left, top,
                                            right, bottom);
        }
        if (done) return;
    }
    CopyLines(*src->GetVmImage(), left, top, *GetVmImage(), left, top, right - left, bottom - top, GetPlanes());
}

// Unlike Paste this clips nothing: a rectangle that leaves the image gives null. From (10, 20) to
// (110, 70) the result is 100 by 50, and its pixel (0, 0) is the old (10, 20).
std::unique_ptr<CZylImage> CZylImage::Crop(const CRect& rect, const ProgressPtr& progress) {
    if (IsEmpty()) return nullptr;
    const int left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    if (left < 0 || top < 0 || right > GetWidth() || bottom > GetHeight() || right <= left || bottom <= top)
        return nullptr;
    const int w = right - left;
    const int h = bottom - top;
    std::unique_ptr<CZylImage> out;
    try {
        out = std::make_unique<CZylImage>(VmManager(), GetBitsPixel(), w, h, GetPlanes(), GetBscale(), GetBzero(),
                                          IsSigned() ? 1 : 0, progress);
    } catch (const lumivex::CVmMemoryAllocationError&) {
        // This error goes on to the caller, whereas Clone answers it with null.
        throw;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The constructor received no levels, so each plane's window is carried over by hand.
    for (int p = 0; p < GetPlanes(); ++p) out->SetLevel(p, GetLevelMin(p), GetLevelMax(p));
    ReleaseRowCache();

    if (GetBitsPixel() == DataTypeReal32 && IsPlaneWhole(*this) && IsPlaneWhole(*out)) {
        bool done = true;
        for (int p = 0; p < GetPlanes() && done; ++p) {
            CVmImage::AutoReleaseHandle sp = ScopedHandle();
            CVmImage::AutoReleaseHandle dp = out->ScopedHandle();
            const float* s = GetImageAdr(0, 0, p, ModeReadLock, sp);
            float* d = out->GetImageAdr(0, 0, p, ModeLock, dp);
            done = lumivex::img::CropPlane(s, GetWidth(), GetHeight(), d, w, h, left, top);
        }
        if (done) return out;
    }
    // Reached for other pixel types, for planes split over blocks and after a kernel refusal.
    CopyLines(*GetVmImage(), left, top, *out->GetVmImage(), 0, 0, w, h, GetPlanes());
    return out;
}

// Returns 1 only when the block was attached and its pixels were then changed to float, the type
// the whole-plane paths of Paste and Crop require.
int CZylImage::AttachDIB(const std::shared_ptr<CVmManager>& manager, const lumivex::GlobalBlock& dib) {
    ReleaseRowCache();
    try {
        if (!CImage::AttachDIB(manager, dib)) return 0;
        return ChangeBits(DataTypeReal32, IsSigned(), ImageChangeBitsLevel::Auto) ? 1 : 0;
    } catch (const lumivex::CVmMemoryAllocationError&) {
        return 0;
    }
}
