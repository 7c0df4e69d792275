// The unsharp masks on threads against a serial model of the row-ring
// convolution's rule (rows mirrored, columns clamped, the normalised taps
// added one after the other in float, the horizontal pass first) and of
// each form's combine, bit for bit: odd sizes, a kernel wider than the
// image, sigma 1 (an unrolled tap count) and sigma 3, both layouts, and
// planes large enough for the runs of several threads.
#include "LevelsTestSupport.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/FilterProc.h"
#include "qorimg/ImgFilterSharp.h"
#include "qorimg/ThresholdBand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace levelstest;
using zyltest::RandomPlane;
using zyltest::Read;

namespace {

// The blur of one plane (w x h, row-major) with the given normalised taps.
std::vector<float> ModelBlur(const float* plane, int w, int h, const std::vector<float>& k) {
    const int n = int(k.size()) / 2;
    auto mirror = [h](int r) {
        int m = int((long long)r % (2LL * h));
        if (m < 0) m = -m;
        if (m >= h) m = 2 * h - m - 1;
        return m;
    };
    auto horizontal = [&](int r, int x) {
        const float* line = plane + std::size_t(mirror(r)) * w;
        float s = 0.0f;
        for (int i = 0; i < int(k.size()); ++i) s += k[std::size_t(i)] * line[std::clamp(x - n + i, 0, w - 1)];
        return s;
    };
    std::vector<float> out(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0.0f + k[0] * horizontal(y - n, x);
            for (int i = 1; i < int(k.size()); ++i) s += k[std::size_t(i)] * horizontal(y - n + i, x);
            out[std::size_t(y) * w + x] = s;
        }
    return out;
}

std::vector<float> Taps(double sigma) {
    CFilterMatrix g;
    (void)g.MakeGaussian(sigma);
    const int n = g.GetR();
    std::vector<float> k(g.GetMtxPtr(-n, 0), g.GetMtxPtr(-n, 0) + 2 * n + 1);
    float sum = 0.0f;
    for (float v : k) sum += v;
    for (float& v : k) v /= sum;
    return k;
}

template <class T>
std::string FirstDifference(const std::vector<T>& got, const std::vector<T>& want) {
    if (got.size() != want.size()) return "sizes differ";
    for (std::size_t i = 0; i < got.size(); ++i)
        if (std::memcmp(&got[i], &want[i], sizeof(T)) != 0 && !(std::isnan(got[i]) && std::isnan(want[i])))
            return "at " + std::to_string(i) + ": " + Num(got[i]) + " / " + Num(want[i]);
    return "";
}

struct Shape {
    int w, h;
};

TEST(UnsharpRows, BothFormsKeepTheSerialConvolutionsBits) {
    const Shape shapes[] = {{1, 1}, {7, 5}, {64, 40}, {3, 90}, {301, 257}};
    for (const Policy policy : {Policy::FixedSize, Policy::PerPlane})
        for (const Shape s : shapes)
            for (const double sigma : {1.0, 3.0}) {
                const std::size_t n = std::size_t(s.w) * s.h;
                const std::string what = std::string(PolicyName(policy)) + " " + std::to_string(s.w) + "x" +
                                         std::to_string(s.h) + " sigma " + Num(sigma);
                auto pixels = RandomPlane(3 * n, 31, 0.f, 1000.f);
                for (std::size_t i = 0; i < pixels.size(); i += 11) pixels[i] = i % 2 ? 0.0f : 999.5f;
                auto src = MakeImage(policy, s.w, s.h, 3, pixels);
                const auto k = Taps(sigma);
                std::vector<float> blur[3];
                for (int p = 0; p < 3; ++p) blur[p] = ModelBlur(&pixels[p * n], s.w, s.h, k);

                // The band form with a dark zone: kept, ramped and full weights.
                auto banded = MakeImage<CImgFilterSharp>(policy, s.w, s.h, 3, RandomPlane(3 * n, 32));
                const double weight = 0.8;
                banded->UnSharpMask(sigma, weight, 1, 60.0, 40.0, 0, 255, 0, 0, 0, src.get(), nullptr, 0);
                std::vector<float> want(3 * n);
                for (int p = 0; p < 3; ++p) {
                    const tagThresholdBand band = lumivex::filter::MakeThresholdBand(*src, p, 1, 60.0, 40.0, 0, 255, 0);
                    for (std::size_t i = 0; i < n; ++i) {
                        const float m = pixels[p * n + i];
                        if (!lumivex::filter::InBand(band, m)) {
                            want[p * n + i] = m;
                            continue;
                        }
                        const float w = float(weight);
                        const float ww = (band.fDarkThreshold <= m && m <= band.fHighlightThreshold)
                                             ? w
                                             : w * lumivex::filter::BandWeight(band, m);
                        want[p * n + i] = m + ww * (m - blur[p][i]);
                    }
                }
                EXPECT_EQ(FirstDifference(Read(*banded), want), "") << what << " band form";

                // The threshold form: the ratio of blur to source decides.
                auto plain = MakeImage<CImgFilterSharp>(policy, s.w, s.h, 3, RandomPlane(3 * n, 33));
                plain->UnSharpMask(sigma, 1.5, 0.004, src.get(), nullptr, 0);
                for (int p = 0; p < 3; ++p)
                    for (std::size_t i = 0; i < n; ++i) {
                        const float m = pixels[p * n + i], b = blur[p][i];
                        const float q = b / m;
                        want[p * n + i] =
                            std::fabs(double(q) - 1.0) >= 0.004 ? float(double(m) + (double(m) - double(b)) * 1.5) : m;
                    }
                EXPECT_EQ(FirstDifference(Read(*plain), want), "") << what << " threshold form";
            }
}

}  // namespace
