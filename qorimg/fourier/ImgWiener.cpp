// The Wiener deconvolution over CFft and the radial window.
#include "qorimg/ImgWiener.h"

#include "../filter/UndefinedPixels.h"

#include "qorimg/Fft.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLevels.h"

#include "qorcim/ImageParameters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// Sharpens an image blurred by a Gaussian through a Wiener filter in the frequency domain, and
// fades an image out around its centre with a radial window. The Gaussian is transformed once;
// each plane is then loaded with mirrored padding, transformed, filtered, transformed back and
// written out. A partial area is worked on in a separate image and copied back only after its last
// plane.
constexpr const char* kCaptionWiener = "ウィーナーフィルタ処理中...";
constexpr const char* kCaptionPrepare = "準備中...";
constexpr const char* kCaptionWindow = "窓関数処理中...";

// Mirrors about the last index: n + k takes n - 1 - k (folded again for a
// padding wider than the area).
int Mirror(int i, int n) {
    // The pattern repeats every 2n: with n = 4, indices 4, 5 and 7 give 3, 2 and 0, and 8 gives 0
    // again. The index must not be negative.
    const int period = 2 * n;
    i %= period;
    return i < n ? i : period - 1 - i;
}

}  // namespace

int CImgWiener::Do(double radius, double gamma, lumivex::ImageProcExecuteContext* context, int progress) {
    // NaN would pass both comparisons, hence the finite tests. A gamma of 0 is allowed, a radius
    // of 0 is not.
    if (!std::isfinite(radius) || !std::isfinite(gamma) || radius <= 0.0 || gamma < 0.0) return 0;
    // An undefined pixel would spread through the transforms to the whole
    // image: each is filled from its surroundings for the restoration and
    // undefined again afterwards, whatever the outcome.
    lumivex::img::UndefinedPixelsHeld undefined(*this);
    lumivex::ImageParameters params;
    params.set("radius", radius);
    params.set("gamma", gamma);
    // Committed only at the very end, so each earlier return leaves the step uncommitted.
    auto record = lumivex::make_unary_history_committer(this, "deconvolution_wiener", this, params, context);
    const auto manager = VmManager();
    if (!manager || GetWidth() <= 0 || GetHeight() <= 0) return 0;

    int left = 0, top = 0, right = 0, bottom = 0;
    NormalizeRect(context, left, top, right, bottom);
    if (right <= left || bottom <= top) return 0;
    const int aw = right - left, ah = bottom - top;
    std::unique_ptr<CZylImage> work;
    // When the area is the whole image, no copy is made and the planes are restored in place.
    if (aw != GetWidth() || ah != GetHeight()) {
        try {
            work = progress ? std::make_unique<CZylImage>(manager, DataTypeReal32, aw, ah, GetPlanes(), 1.0, 0.0, 1,
                                                          GetProgressHandle(), kCaptionPrepare)
                            : std::make_unique<CZylImage>(manager, DataTypeReal32, aw, ah, GetPlanes(), 1.0, 0.0, 1);
        } catch (const std::exception&) {
            return 0;
        }
        if (!work || !work->GetImageAdr(0, 0, 0, ModeRead, nullptr)) return 0;
        for (int p = 0; p < GetPlanes(); ++p) (void)work->SetLevel(p, GetLevelMin(p), GetLevelMax(p));
        work->PixelBlt(0, 0, aw, ah, this, left, top, 0);
    }
    CZylImage* area = work ? work.get() : this;

    CFft image, psf;
    if (!image.Create(aw, ah) || !psf.Create(aw, ah)) {
        ShowProgressEnd();
        return 0;
    }
    ShowProgressInit(progress, kCaptionWiener, 100 * GetPlanes());
    psf.SetGauss(radius / 1.414213562);
    (void)ShowProgress(5);  // progress only: these steps never cancel
    if (psf.Do(0, 0) != 0) {
        ShowProgressEnd();
        return 0;
    }
    (void)ShowProgress(10);
    double hMin = 0.0, hMax = 0.0;
    psf.GetMinMax(&hMin, &hMax);
    (void)ShowProgress(10);
    // The constant is relative to the peak of the transformed Gaussian, so gamma does not depend
    // on how that is scaled.
    const double K = gamma * hMax;

    const int W = image.GetWidth(), H = image.GetHeight();
    for (int p = 0; p < area->GetPlanes(); ++p) {
        const double black = GetLevelMin(p);
        const double range = GetLevelMax(p) - black;
        // A plane whose levels coincide would divide by zero below, so it keeps its pixels. The 90
        // reported equals the sum of the steps of a processed plane.
        if (!(range != 0.0) || !std::isfinite(range)) {
            (void)ShowProgress(90);
            continue;
        }
        complex* a = image.GetImageAdrA();
        for (int y = 0; y < H; ++y) {
            const float* src = area->GetImageAdr(0, Mirror(y, ah), p, ModeRead, nullptr);
            complex* row = a + std::size_t(y) * std::size_t(W);
            // Levels are mapped to 0 to 255, and the same mapping is undone on the way out. With
            // an area 100 wide and W = 128, columns 100 to 127 repeat columns 99 down to 72.
            for (int x = 0; x < W; ++x) row[x] = complex{float((src[Mirror(x, aw)] - black) / range * 255.0), 0.0f};
        }
        (void)ShowProgress(5);
        // A failure here drops the separate image, if there is one, with this image's area not
        // overwritten; when working in place, earlier planes are already restored.
        if (image.Do(0, 0) != 0) {
            ShowProgressEnd();
            return 0;
        }
        (void)ShowProgress(25);
        image.Convolution(&psf, K);
        (void)ShowProgress(25);
        if (image.Do(1, 0) != 0) {
            ShowProgressEnd();
            return 0;
        }
        (void)ShowProgress(25);
        for (int y = 0; y < ah; ++y) {
            float* dst = area->GetImageAdr(0, y, p, ModeWrite, nullptr);
            const complex* row = a + std::size_t(y) * std::size_t(W);
            for (int x = 0; x < aw; ++x) dst[x] = float(double(row[x].re) / 255.0 * range + black);
        }
        (void)ShowProgress(10);
    }
    if (work) PixelBlt(left, top, aw, ah, work.get(), 0, 0, 0);
    ShowProgressEnd();
    record.commit();
    return 1;
}

int CImgWindowing::Do(int plain, double radius, CZylImage* source, int progress) {
    if (!source || GetWidth() < source->GetWidth() || GetHeight() < source->GetHeight() ||
        GetPlanes() > source->GetPlanes())
        return 0;
    const int W = source->GetWidth(), H = source->GetHeight();
    ShowProgressInit(progress, kCaptionWindow, H * GetPlanes());
    for (int p = 0; p < GetPlanes(); ++p)
        for (int y = 0; y < H; ++y) {
            const float* s = source->GetImageAdr(0, y, p, ModeRead, nullptr);
            float* d = GetImageAdr(0, y, p, ModeWrite, nullptr);
            for (int x = 0; x < W; ++x) {
                const double dx = x - W / 2, dy = y - H / 2;
                const double r = std::sqrt(dx * dx + dy * dy);
                // The weight falls from 1 at the centre through 0.5 at half the radius to 0 at the
                // radius and beyond. A radius of 0 or less fails r < radius everywhere, so the
                // division is not reached and the result is 0.
                const double w = plain ? 1.0 : (r < radius ? 0.5 + 0.5 * std::cos(M_PI * r / radius) : 0.0);
                d[x] = float(s[x] * w);
            }
            (void)ShowProgress(1);
        }
    ShowProgressEnd();
    return 1;
}
