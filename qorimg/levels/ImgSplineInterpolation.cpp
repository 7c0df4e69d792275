// The spline curve stage of the batch development. Every plane goes
// through the line loop: the whole-plane spline kernel evaluates its third
// segment as a straight line and clamps above the range, so it would make
// the result depend on the memory layout.
#include "LevelFrame.h"
#include "qorimg/ImgLevels.h"

#include <algorithm>
#include <optional>

namespace lv = lumivex::img::levels;

// Values from 1 upwards pass unchanged, so highlights above the range are not cut off, while
// values from 0 down become 0. In between, status 1 gives the clamped spline value, status -1 the
// input itself, and the rest 0.
double CImgSplineInterpolation::GetSplineValue(double v, const SplinePoints& curve) {
    if (v >= 1.0) return v;
    if (v <= 0.0) return 0.0;
    int status = 0;
    const double value = CSpline::GetValue(v, &curve, &status);
    if (status == 1) return std::clamp(value, 0.0, 1.0);
    if (status == -1) return v;
    return 0.0;
}

// Updates the curves in place, at most four for a colour image and one otherwise. Do takes its
// curves as const and does not call this, so what CalcSpline stores has to be there beforehand.
int CImgSplineInterpolation::CalcSplineParam(std::span<SplinePoints> curves) {
    int result = 1;
    const std::size_t count = IsColor() ? 4 : 1;
    for (std::size_t i = 0; i < std::min(count, curves.size()); ++i) result |= CSpline::CalcSpline(&curves[i]);
    return result;
}

int CImgSplineInterpolation::Do(std::span<const SplinePoints> curves, CZylImage* source,
                                lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lv::SourceUsable(*this, source)) return 0;
    const bool colour = IsColor();
    if (curves.size() < (colour ? 4u : 1u)) return 0;
    lumivex::ImageParameters params;
    auto record = lumivex::make_unary_history_committer(this, "spline_interpolation", source, params, context);
    const lv::Rect r = lv::ProcessingRect(*this, context);
    // Four curves are checked for above, a master and three for planes, so a fourth plane would
    // have no curve of its own.
    const int planes = colour ? std::min(GetPlanes(), 3) : 1;
    ShowProgressInit(progress, 6201, GetHeight() * planes);
    for (int p = 0; p < planes; ++p) {
        const float m = float(GetLevelMin(p));
        const float inv = 1.0f / float(GetLevelRange(p));
        const SplinePoints& master = curves[0];
        const SplinePoints* own = colour ? &curves[std::size_t(p) + 1] : nullptr;
        const lv::PlaneRows drows(*this, p, true), srows(*source, p);
        lv::LineErrors errors;
#pragma omp parallel for schedule(static)
        for (int y = r.top; y < r.bottom; ++y) {
            errors.Run([&] {
                std::optional<lv::HeldRow> dh, sh;
                float* d = drows.Row(r.left, y, dh);
                const float* s = srows.Row(r.left, y, sh);
                for (int i = 0; i < r.Width(); ++i) {
                    const float u = (s[i] - m) * inv;
                    double w = double(u);
                    // The plane's own curve comes first and its result is the input of the master
                    // curve; swapping them would change the picture.
                    if (own) w = GetSplineValue(w, *own);
                    w = GetSplineValue(w, master);
                    // Undoes the scaling of u: with minimum 100 and range 1000, a pixel of 350
                    // enters as 0.25, and a curve result of 0.5 is written as 600.
                    d[i] = float(w / double(inv) + double(m));
                }
                (void)ShowProgress(1);  // the mapping always runs to its end
            });
        }
        errors.Rethrow();
    }
    ShowProgressEnd();
    record.commit();
    return 0;
}
