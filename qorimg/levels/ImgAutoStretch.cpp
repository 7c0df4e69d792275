// Automatic stretch against the sky background and the automatic colour of
// a whole image.
#include "ColorToneFrame.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgPixelInfo.h"
#include "qorimg/ImgSkySelect.h"
#include "qorimg/ToneKernels.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lv = lumivex::img::levels;

namespace {

// The factors for one stretch: k scales a pixel's distance from the measured background, and
// background is the level added back afterwards.
struct Gains {
    double k[3];
    double background[3];
};

// A deviation of 0 (or one that is not a finite positive number) in any
// colour gives gain 1 everywhere: the quotient would not be finite.
Gains StretchGains(int neutral_gray, const double filter[3], const double bg_mean[3], const double sigma[3]) {
    Gains g{};
    // The colour with the largest deviation is the reference and the others are raised to it:
    // deviations 10, 20 and 5 with filters of 1 give gains 2, 1 and 4.
    const double S = std::max({sigma[0], sigma[1], sigma[2]});
    bool usable = std::isfinite(S);
    // Each entry is tested by itself, because a NaN can drop out of the comparisons inside
    // std::max.
    for (int i = 0; i < 3; ++i) usable = usable && sigma[i] > 0.0 && std::isfinite(sigma[i]);
    for (int i = 0; i < 3; ++i) {
        g.k[i] = usable ? S / sigma[i] * filter[i] : 1.0;
        // With neutral_gray all three colours return to colour 0's background, which removes a
        // tint of the sky; otherwise each keeps its own.
        g.background[i] = neutral_gray ? bg_mean[0] : bg_mean[i];
    }
    return g;
}

}  // namespace

// Measures the inputs for a stretch and returns 1 on success. The returns before the fail helper
// leave the output arrays untouched, while fail sets neutral background and deviation values but
// does not write gains.
int CImgAutoStretch::CalcAutoStretchParam(CZylImage* image, int margin, int autoSelect, CRect sky,
                                          const double filter[3], double gains[3], double bg_mean[3], double sigma[3],
                                          int progress) {
    if (!image || !filter || !gains || !bg_mean || !sigma) return 0;
    if (!autoSelect && (sky.Width() <= 0 || sky.Height() <= 0)) return 0;
    const int w = image->GetWidth(), h = image->GetHeight();
    const CRect inner{margin, margin, w - margin, h - margin};
    if (autoSelect && !CImgSkySelect::AutoSelect(*image, &sky, progress)) return 0;
    auto fail = [&] {
        std::fill(bg_mean, bg_mean + 3, 0.0);
        std::fill(sigma, sigma + 3, 1.0);
        return 0;
    };
    // A rectangle of four zeros counts as no sky at all, whether it was passed in or selected.
    if (sky.left == 0 && sky.top == 0 && sky.right == 0 && sky.bottom == 0) return fail();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With width 100 and margin 60 both bounds are 60, the rectangle collapses and the
    // test below fails it.
    sky.left = std::clamp(sky.left, margin, std::max(margin, w - margin));
    sky.right = std::clamp(sky.right, margin, std::max(margin, w - margin));
    sky.top = std::clamp(sky.top, margin, std::max(margin, h - margin));
    sky.bottom = std::clamp(sky.bottom, margin, std::max(margin, h - margin));
    if (sky.left >= sky.right || sky.top >= sky.bottom ||
        (sky.left == 0 && sky.top == 0 && sky.right == 0 && sky.bottom == 0))
        return fail();
    double mx[3], mn[3], mean[3];
    std::fill(sigma, sigma + 3, 0.0);
    std::fill(bg_mean, bg_mean + 3, 0.0);
    // The deviations come from the whole image inside the margin, the background means from the
    // sky alone. mx and mn are scratch that the second call reuses, and sd is dropped.
    CImgPixelInfo::Calc(*image, inner, mx, mn, mean, sigma, nullptr);
    double sd[3];
    CImgPixelInfo::CalcSky(*image, sky, 0.0, 1.0, mx, mn, bg_mean, sd, nullptr);
    // The gains returned are the plain filter factors; StretchGains later combines them with the
    // deviations.
    std::copy(filter, filter + 3, gains);
    if (sigma[0] == 0.0 || sigma[1] == 0.0 || sigma[2] == 0.0) {
        std::fill(sigma, sigma + 3, 1.0);
        std::fill(gains, gains + 3, 1.0);
    }
    return 1;
}

// Sends the source's level limits through colour 0's stretch, without the offset, so the display
// window follows the pixels. Background 200, gain 2 and levels 100 to 1000 give 0 to 1800 for each
// destination plane.
int CImgAutoStretch::AutoStretchAdjustLevel(CZylImage* destination, CZylImage* source, const double gains[3],
                                            const double bg_mean[3], const double sigma[3]) {
    if (!destination || !source || !gains || !bg_mean || !sigma) return 0;
    const double a = bg_mean[0];
    // The gain of colour 0, 1 where a deviation would make it infinite.
    const double k = StretchGains(0, gains, bg_mean, sigma).k[0];
    const double lo = a + (source->GetLevelMin(0) - a) * k, hi = a + (source->GetLevelMax(0) - a) * k;
    for (int i = 0; i < destination->GetPlanes(); ++i) (void)destination->SetLevel(i, lo, hi);
    return 1;
}

namespace {

void Stretch(CZylImage& dst, CZylImage* source, int neutral_gray, const double filter[3], const double bg_mean[3],
             const double sigma[3], const double offset[3], lumivex::ImageProcExecuteContext* context) {
    if (!filter || !bg_mean || !sigma || !offset || !lv::SourceUsable(dst, source)) return;
    const Gains g = StretchGains(neutral_gray, filter, bg_mean, sigma);
    const lv::Rect r = lv::ProcessingRect(dst, context);
    // The parameter arrays hold three entries, so further planes are left alone.
    const int planes = std::min({dst.GetPlanes(), source->GetPlanes(), 3});
    // The kernel is used only between two different images; a stretch in place goes through the
    // rows, where each pixel depends on itself alone.
    const bool kernel = source != &dst && lv::WholePlanes(dst, *source);
    for (int i = 0; i < planes; ++i) {
        const double bg = bg_mean[i], k = g.k[i], B = g.background[i];
        // Rounded to float first, so that the row form uses the same offset as the kernel, which
        // receives a float.
        const double off = double(float(offset[i]));
        auto rows = [&](float* d, const float* s, int n) {
            // With pixel 300, background 200, gain 2, offset 10 and target background 150 the
            // result is 100 * 2 + 10 + 150 = 360.
            for (int x = 0; x < n; ++x) d[x] = float((double(s[x]) - bg) * k + off + B);
        };
        if (kernel)
            lv::KernelOrLines(
                dst, *source, i, r,
                [&](halide_buffer_t* in, halide_buffer_t* out) {
                    return lumivex::kernels::stretch_float(in, float(bg), float(k), float(offset[i]), float(B), out);
                },
                rows);
        else
            lv::PlaneLines(dst, *source, i, r, false, rows);
    }
}

}  // namespace

void CImgAutoStretch::DoStretch(CZylImage* source, int neutral_gray, const double filter[3], const double bg_mean[3],
                                const double sigma[3], const double offset[3],
                                lumivex::ImageProcExecuteContext* context) {
    Stretch(*this, source, neutral_gray, filter, bg_mean, sigma, offset, context);
}

int CImgAutoColor::Do(int progress) {
    const lumivex::ImageParameters params;
    // Created before the checks but committed only after the stretch, so the early returns leave
    // it uncommitted.
    auto record = lumivex::make_unary_history_committer(this, "auto_color", this, params, nullptr);
    if (!IsColor() || !lv::FloatPixels(*this)) return 0;
    CRect sky{};
    if (!CImgSkySelect::AutoSelect(*this, &sky, progress)) return 0;
    double mx[3], mn[3], mean[3], sigma[3], bg_mean[3], sd[3];
    CImgPixelInfo::Calc(*this, CRect{0, 0, GetWidth(), GetHeight()}, mx, mn, mean, sigma, nullptr);
    CImgPixelInfo::CalcSky(*this, sky, 0.0, 1.0, mx, mn, bg_mean, sd, nullptr);
    double filter[3], P = 0.0;
    const char* names[3] = {"FilterR", "FilterG", "FilterB"};
    for (int i = 0; i < 3; ++i)
        (void)lumivex::CRegistry::Read("Dialog\\AutoStretch", names[i], 1.0, &filter[i]);  // default kept on failure
    (void)lumivex::CRegistry::Read("Dialog\\AutoStretch", "Offset", 0.0, &P);              // default kept on failure
    // The offset is P percent of twice plane 0's deviation, the same for all colours so that it
    // adds no tint: deviation 50 and P = 10 give 10.
    const double o = sigma[0] * 2.0 * P / 100.0;
    const double offset[3] = {o, o, o};
    const CRect whole{0, 0, GetWidth(), GetHeight()};
    auto context = lumivex::ImageProcExecuteContext::make_partial_context(&whole);
    // The image is its own source, so this takes the row path. The argument 1 brings the three
    // backgrounds to colour 0's level.
    Stretch(*this, this, 1, filter, bg_mean, sigma, offset, &context);
    record.commit();
    return 1;
}
