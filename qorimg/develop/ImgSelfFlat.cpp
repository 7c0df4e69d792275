// The self flat.
#include "qorimg/ImgSelfFlat.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgMapping.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// `image` visits an operation object of type T for `f` and comes back
// however the call ends.
template <class T, class F>
auto Visit(CZylImage& image, F f) {
    // During the visit the pixels live in op and image holds what the new op contained, so f must
    // work on its argument and not on image. Back is declared after op and is therefore destroyed
    // first, swapping the contents back while op still exists, even when f throws.
    T op;
    op.Swap(&image);
    struct Back {
        T& op;
        CZylImage& image;
        ~Back() { op.Swap(&image); }
    } back{op, image};
    return f(op);
}

}  // namespace

// Builds the flat from the source itself: bin it, filter the small copy, limit its levels, then
// enlarge it to the source size. On a 0 return, flat may already have been changed and should not
// be used.
int CImgSelfFlat::MakeFlatImage(double radius, double level, CZylImage* source, std::shared_ptr<CZylImage> flat) {
    if (!source || source->IsEmpty() || !flat) return 0;
    try {
        if (!flat->Create(*source)) return 0;
        if (!Visit<CImgSoftBinning>(*flat,
                                    [&](CImgSoftBinning& b) { return b.Do(kBinning, kBinning, 0, 1, source, 0); }))
            return 0;
        auto work = std::make_shared<CZylImage>();
        if (!work->Create(*flat)) return 0;
        // The radius is scaled by ten and held to 1 to 10: 0.05 becomes 1, 0.5 becomes 5 and 2.0
        // becomes 10.
        const double r = std::clamp(radius * 10.0, 1.0, 10.0);
        const double radii[3] = {r, r, r};
        const int ranks[3] = {0, 0, 0};
        Visit<CImgFilterMisc>(*work, [&](CImgFilterMisc& m) { m.MinMaxFilter(radii, ranks, flat.get(), nullptr, 0); });
        double hi = work->GetLevelMax(0), lo = work->GetLevelMin(0);
        for (int p = 1; p < work->GetPlanes(); ++p) {
            hi = std::max(hi, work->GetLevelMax(p));
            lo = std::min(lo, work->GetLevelMin(p));
        }
        // The limit lies at the fraction level between the lowest and highest level over all
        // planes, so every plane shares it. With lo 100, hi 1100 and level 0.5 it is 600. The
        // levels must be set before CutOutOfLevel, which takes no arguments and works from them.
        const double cut = std::fabs(hi - lo) * level + lo;
        for (int p = 0; p < work->GetPlanes(); ++p) (void)work->SetLevel(p, 0.0, cut);  // the planes exist
        work->CutOutOfLevel();
        const int W = source->GetWidth(), H = source->GetHeight();
        if (!Visit<CImgResolution>(*flat, [&](CImgResolution& s) { return s.Do(work.get(), W, H, 0); })) return 0;
        for (int p = 0; p < flat->GetPlanes(); ++p) (void)flat->SetLevel(p, 0.0, cut);  // the planes exist
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CImgSelfFlat::Do(double radius, double level, CZylImage* source, lumivex::ImageProcExecuteContext* context) {
    if (!source || source->IsEmpty()) return 0;
    auto record = lumivex::make_unary_history_committer(this, "self_flat", source, lumivex::ImageParameters{}, context);
    auto flat = std::make_shared<CZylImage>();
    // The flat is made before this image is overwritten, so a failure here returns with the copy
    // not yet begun. When source is this image, the copy below is skipped.
    if (!MakeFlatImage(radius, level, source, flat)) return 0;
    if (source != this && (!Create(*source) || !CopyImage(*source, ProgressTarget{}, nullptr))) return 0;
    FlatClbrtn(flat.get(), nullptr, nullptr, 0);
    // Reached only after the calibration, so the early returns leave the history record
    // uncommitted.
    record.commit();
    return 1;
}

// Applies a ready-made flat. This image must already have been created, since an empty one returns
// at once.
void CImgSelfFlat::Do(CZylImage* source, std::shared_ptr<CZylImage> flat, const float* flatLevels,
                      lumivex::ImageProcExecuteContext* context) {
    if (IsEmpty() || !source || source->IsEmpty()) return;
    int left = 0, top = 0, right = 0, bottom = 0;
    source->NormalizeRect(context, left, top, right, bottom);
    // Without a context the whole image is processed. For a 100 by 80 source, a rectangle from
    // 10,10 to 50,60 counts as a part, while 0,0 to 100,80 does not.
    const bool part =
        context && (left != 0 || top != 0 || right != source->GetWidth() || bottom != source->GetHeight());
    if (part) {
        // Only the rectangle is copied, right and bottom excluded, so pixels outside it keep their
        // values. Planes and far edges are limited to what both images have.
        const int planes = std::min(GetPlanes(), source->GetPlanes());
        right = std::min(right, GetWidth()), bottom = std::min(bottom, GetHeight());
        for (int p = 0; p < planes; ++p)
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) SetPixelGrayRaw(x, y, source->GetPixelGrayRaw(x, y, p), p);
    } else if (source != this && !CopyImage(*source, ProgressTarget{}, nullptr)) {
        return;
    }
    // A flat of another size than the source calibrates nothing.
    if (!flat || flat->IsEmpty() || flat->GetWidth() != source->GetWidth() || flat->GetHeight() != source->GetHeight())
        return;
    // At most three levels are read, one per flat plane, so flatLevels needs that many entries;
    // the rest stay 0.
    float levels[3] = {0, 0, 0};
    if (flatLevels)
        for (int p = 0; p < std::min(3, flat->GetPlanes()); ++p) levels[p] = flatLevels[p];
    CRect rect{left, top, right, bottom};
    FlatClbrtn(flat.get(), flatLevels ? levels : nullptr, part ? &rect : nullptr, 0);
}
