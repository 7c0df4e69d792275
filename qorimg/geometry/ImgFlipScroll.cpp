// Flip and cyclic roll, with the cancelling and merging of successive steps
// in the history.
#include "qorimg/ImgGeometry.h"

#include "GeometrySupport.h"
#include "qorcim/EnumManager.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ImgSupport.h"

#include <cstdint>
#include <cstring>

namespace geo = lumivex::img::geometry;

namespace {

// The flip and the resize record their method and anchor by name:
// registered while the library loads, so that every saved history can name
// them.
__attribute__((constructor(200))) void QorImgRegisterGeometryEnums() {
    using lumivex::EnumManager;
    EnumManager::define<CImgResize::Align>("ResizeAlign")
        ->add("LEFT_TOP", CImgResize::LEFT_TOP)
        .add("CENTER_TOP", CImgResize::CENTER_TOP)
        .add("RIGHT_TOP", CImgResize::RIGHT_TOP)
        .add("LEFT_CENTER", CImgResize::LEFT_CENTER)
        .add("CENTER_CENTER", CImgResize::CENTER_CENTER)
        .add("RIGHT_CENTER", CImgResize::RIGHT_CENTER)
        .add("LEFT_BOTTOM", CImgResize::LEFT_BOTTOM)
        .add("CENTER_BOTTOM", CImgResize::CENTER_BOTTOM)
        .add("RIGHT_BOTTOM", CImgResize::RIGHT_BOTTOM);
    EnumManager::define<CImgFlip::Method>("FlipMethod")
        ->add("UPDOWN", CImgFlip::UPDOWN)
        .add("MIRROR", CImgFlip::MIRROR);
}

}  // namespace

void CImgFlip::Do(Method method, CZylImage* src, int progress) {
    if (!src || src->IsEmpty()) return;
    lumivex::ImageParameters params;
    params.set("method", method);
    auto record = UnaryProcessingScope("flip", src, params);

    const int w = GetWidth(), h = GetHeight(), planes = GetPlanes();
    ShowProgressInit(progress, method == UPDOWN ? 6127 : 6128, h * planes);
    if (method == UPDOWN || method == MIRROR) {
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < h; ++y) {
                CVmImage::AutoReleaseHandle sp = src->ScopedHandle(), dp = ScopedHandle();
                float* d = GetImageAdr(0, y, p, ModeLock, dp);
                if (method == UPDOWN) {
                    const float* s = src->GetImageAdr(0, h - 1 - y, p, ModeReadLock, sp);
                    std::memcpy(d, s, std::size_t(w) * sizeof(float));
                } else {
                    const float* s = src->GetImageAdr(0, y, p, ModeReadLock, sp);
                    for (int k = 0; k < w; ++k) d[k] = s[w - 1 - k];
                }
                ShowProgress(1);
            }
    }
    ShowProgressEnd();
    if (method == UPDOWN || method == MIRROR) {
        const auto map = method == UPDOWN ? geo::Map(1, 0, 0, -1, 0, h - 1) : geo::Map(-1, 0, 0, 1, w - 1, 0);
        geo::FollowPixels(*this, *src, map, "flip");
        geo::FollowMosaic(*this, *src, map, "flip");
    }

    const auto head = src->HistoryNode();
    const auto n = head ? head->clone() : nullptr;
    if (geo::ReadSimplify() && n && record.is_allow() && n->name() == "flip") {
        const auto before = n->params().get("method").get_enum<Method>();
        if (before && *before == method && n->depends().size() == 1) {
            geo::ResetHead(*this, n->depends().front());  // the two flips cancel
            return;
        }
    }
    record.commit();
}

void CImgScroll::Do(int shift, int horizontal, CZylImage* src, int progress) {
    // An image without pixels has nothing to roll and no length to reduce by.
    if (!src || src->IsEmpty() || IsEmpty() || GetWidth() < 1 || GetHeight() < 1) return;
    lumivex::ImageParameters params;
    params.set("shift", std::int32_t(shift));
    params.set("horizontal", bool(horizontal != 0));
    params.set("fits_coord", true);
    auto record = UnaryProcessingScope("roll", src, params);

    InitStdPtCtr();
    const int w = GetWidth(), h = GetHeight(), planes = GetPlanes();
    const std::int64_t L = horizontal ? w : h;
    // Truncating remainder in 64 bits: -L < s < L, also for a shift of -2^31.
    const std::int64_t s = std::int64_t(shift) % L;
    ShowProgressInit(progress, 6146, planes * h);
    for (int p = 0; p < planes; ++p) {
        lumivex::img::ParallelExceptions errors;
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h; ++y) {
            errors.Run([&] {
                CVmImage::AutoReleaseHandle sp = src->ScopedHandle(), dp = ScopedHandle();
                const float* line = src->GetImageAdr(0, y, p, ModeReadLock, sp);
                if (horizontal) {
                    float* d = GetImageAdr(0, y, p, ModeLock, dp);
                    // Column x takes column (w + x - s) mod w: two runs.
                    const std::size_t k = std::size_t((s % w + w) % w);
                    std::memcpy(d + k, line, (std::size_t(w) - k) * sizeof(float));
                    std::memcpy(d, line + (std::size_t(w) - k), k * sizeof(float));
                } else {
                    float* d = GetImageAdr(0, int((h + y - s) % h), p, ModeLock, dp);
                    std::memcpy(d, line, std::size_t(w) * sizeof(float));
                }
                ShowProgress(1);
            });
        }
        errors.Rethrow();  // the record stays uncommitted
    }
    ShowProgressEnd();
    // The columns or lines rolled past the edge come back on the other side,
    // where no one solution can place them together with the rest.
    if (s != 0) geo::DropSolution(*this, *src, "roll", "pixels rolled round the edge have no one solution");
    // Two runs: the pixels before the edge and those rolled round it. A
    // mosaic keeps one pattern only when the length is a whole number of
    // its cells.
    if (const std::int64_t k = (s % L + L) % L; k != 0) {
        const double before = double(k), after = double(k - L);
        if (horizontal)
            geo::FollowMosaic(*this, *src, {geo::Map(1, 0, 0, 1, -before, 0), geo::Map(1, 0, 0, 1, -after, 0)}, "roll");
        else
            geo::FollowMosaic(*this, *src, {geo::Map(1, 0, 0, 1, 0, before), geo::Map(1, 0, 0, 1, 0, after)}, "roll");
    }

    const bool simplify = geo::ReadSimplify() && record.is_allow();
    const auto head = src->HistoryNode();
    const auto n = head ? head->clone() : nullptr;
    if (simplify && n && n->name() == "roll") {
        n->refresh_uuid();
        const lumivex::ImageParameters prev = n->params();
        if (prev.contains("shift") && prev.contains("horizontal")) {
            const std::int64_t g = prev.get("shift").get_int32();
            const bool wasHorizontal = prev.get("horizontal").get_bool();
            bool merge = false;
            std::int64_t t = 0, len = 0;
            if (horizontal && wasHorizontal) {
                t = g + s, len = w, merge = true;
            } else if (!horizontal && !wasHorizontal) {
                const bool fits = prev.contains("fits_coord") ? prev.get("fits_coord").get_bool() : true;
                t = fits ? g + s : g - s, len = h, merge = true;
            }
            if (merge) {
                const std::int64_t r = t < 0 ? -((-t) % len) : t % len;
                if (r != 0) {
                    n->params().set("shift", std::int32_t(r));
                    geo::ResetHead(*this, n);  // the two rolls are one step
                    return;
                }
                if (n->depends().size() == 1) {
                    geo::ResetHead(*this, n->depends().front());  // the two rolls cancel
                    return;
                }
            }
        }
    }
    if (simplify && n) {
        if (s % L == 0) {
            geo::ResetHead(*this, n);  // nothing moved
            return;
        }
    }
    record.commit();
}
