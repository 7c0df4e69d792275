/*
 * Blends one dark frame into another by where a wanted score lies between the scores of the two,
 * writing the result over the first image. The second image is only read.
 */
#include "qorthm/ImgDark.h"

#include "qorimg/ImgLevels.h"

#include <algorithm>

int CImgDark::DoInterpolateByScore(CZylImage* under, CZylImage* over, double score, double underScore, double overScore,
                                   int /*progress*/) {
    if (!under || !over || under->IsEmpty() || over->IsEmpty()) return 0;
    if (under->GetWidth() != over->GetWidth() || under->GetHeight() != over->GetHeight() ||
        under->GetPlanes() != over->GetPlanes())
        return 0;
    // Equal scores would make the divisor of the ratio zero.
    if (!(overScore != underScore)) return 0;
    lumivex::ImageParameters params;
    params.set("score", score);
    params.set("under_score", underScore);
    params.set("over_score", overScore);
    auto record = lumivex::make_unary_history_committer(under, "exposure_interpolation", under, params, nullptr);
    // Scores 10 and 30 with a wanted 15 give 0.25, so pixels 100 and 200 become 125. A wanted 50
    // gives 2.0 and would reach 300; the clamp below holds it at 200.
    const double ratio = (score - underScore) / (overScore - underScore);
    const int W = under->GetWidth(), H = under->GetHeight(), P = under->GetPlanes();
    for (int p = 0; p < P; ++p) {
        for (int y = 0; y < H; ++y) {
            float* u = under->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            const float* o = over->GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr);
            for (int x = 0; x < W; ++x) {
                const double lo = std::min(u[x], o[x]), hi = std::max(u[x], o[x]);
                const double v = u[x] + ratio * (double(o[x]) - u[x]);
                u[x] = float(std::clamp(v, lo, hi));
            }
        }
    }
    record.commit();
    return 1;
}
