// Colour balance by percentages of the level range, and the colour levels
// set from factors.
#include "ColorToneFrame.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/Kernels.h"

#include <algorithm>
#include <cmath>

namespace lv = lumivex::img::levels;

void CImgColorBalance::Do(double red, double green, double blue, CZylImage* source,
                          lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lv::SourceUsable(*this, source)) return;
    lumivex::ImageParameters params;
    params.set("red", red);
    params.set("green", green);
    params.set("blue", blue);
    auto record = lumivex::make_unary_history_committer(this, "color_balance", source, params, context);
    const lv::Rect r = lv::ProcessingRect(*this, context);
    // One percent of plane 0's range, narrowed as the dialog's values always
    // were: to float, divided by 100 in double, to float again.
    const float unit = float(double(float(GetLevelRange(0))) / 100.0);
    const float offsets[3] = {float(red) * unit, float(green) * unit, float(blue) * unit};
    ShowProgressInit(progress, 6118, std::max(r.Height(), 0) * GetPlanes());
    const bool kernel = lv::WholePlanes(*this, *source) && r.Width() >= 64 && r.Height() >= 32;
    for (int p = 0; p < GetPlanes(); ++p) {
        const float o = offsets[IsColor() ? std::min(p, 2) : 0];
        auto rows = [o](float* d, const float* s, int n) {
#pragma omp simd
            for (int i = 0; i < n; ++i) d[i] = s[i] + o;
        };
        if (kernel)
            lv::KernelOrLines(
                *this, *source, p, r,
                [o](halide_buffer_t* in, halide_buffer_t* out) {
                    return lumivex::kernels::add_scalar_float(in, o, out);
                },
                rows);
        else
            lv::PlaneLines(*this, *source, p, r, false, rows);
    }
    ShowProgressEnd();
    record.commit();
}

void CImgColorLevelBalance::Do(double red, double green, double blue, CZylImage* source, int /*progress*/) {
    if (!source || !IsColor() || !source->IsColor()) return;
    const double factors[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        const float f = float(factors[i]);
        // 0 and NaN keep the colour's levels: a NaN factor would give NaN
        // levels.
        if (f == 0.0f || std::isnan(f)) continue;
        (void)SetLevel(i, float(source->GetLevelMin(i)) / f,
                       float(source->GetLevelMax(i)) / f);  // the setter keeps max above min itself
    }
    ShowProgressEnd();
}

void CImgColorLevelBalance::MatchMinLevel(CZylImage* image, int /*progress*/) {
    if (!image || !image->IsColor()) return;
    const float min0 = float(image->GetLevelMin(0)), max0 = float(image->GetLevelMax(0));
    for (int i = 1; i < 3; ++i) {
        const float maxi = float(image->GetLevelMax(i));
        (void)image->SetLevel(i, maxi / max0 * min0, maxi);  // the setter keeps max above min itself
    }
}
