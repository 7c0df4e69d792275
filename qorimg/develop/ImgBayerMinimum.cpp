// The minimum decision and the automatic white balance of Bayer mosaics.
#include "../levels/LevelFrame.h"
#include "platform/CLocaleText.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgBayerToRgb.h"

#include <cmath>
#include <memory>
#include <optional>

namespace {

namespace lv = lumivex::img::levels;

// f(i) for i in 0..n-1 over the threads (rows that do not depend on one
// another); the first exception a row throws comes out after the loop.
template <class F>
void EachIndexParallel(int n, F f) {
    lv::LineErrors errors;
#pragma omp parallel for schedule(static)
    // An exception that leaves an OpenMP loop body ends the program, so each row runs inside
    // errors.Run and a throw is passed on only after the threads have joined.
    for (int i = 0; i < n; ++i) errors.Run([&] { f(i); });
    errors.Rethrow();
}

using lumivex::text::format_c;

// The chosen minimum `v` with its two candidates: `min`, the lowest pixel value, and `t`, the tail
// bound after its clamp at zero. The log lines print all three.
struct Floor {
    double v, min, t;
};

// The lowest value present, unless a background peak's lower tail (ratio
// one-sided deviations below the mode) ends above it.
Floor FloorValue(CImgAutoLevel& plane, double ratio) {
    const auto [lo, hi] = plane.GetMinMax(0);
    (void)hi;
    float mode = 0.f;
    plane.GetMode(mode, nullptr, nullptr, 0, 0, nullptr);
    double sigma = 0.0;
    plane.GetLevelDoubleRangeStd(0.f, mode, sigma, 0, 0, nullptr);
    // With mode 500, sigma 20 and ratio 3 the bound is 440: a lowest value of 410 gives 440, so a
    // few dead pixels cannot pull the minimum down, while a lowest value of 450 stays 450.
    double t = double(mode) - ratio * sigma;
    // The clamp also keeps the result from going negative: a lowest value of -5 with a bound of 0
    // gives 0.
    if (t < 0.0) t = 0.0;
    return {lo < t ? t : lo, lo, t};
}

std::string FloorLine(const char* what, const Floor& f, double ratio) {
    return format_c("最小値(%s)：%f(画像／最小値：%f, 最頻値以下%.1fσ：%f)", what, f.v, f.min, ratio, f.t);
}

// A one-plane float image for the statistics, with the memory manager and plane 0 levels of
// `like`. An empty size or a failed allocation gives null, which the callers turn into "no
// subtraction" instead of an exception.
std::unique_ptr<CImgAutoLevel> Sample(const CZylImage& like, int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    try {
        auto s = std::make_unique<CImgAutoLevel>();
        // The assignment goes through the base class because the sized image is built as a
        // CZylImage; only that part of the statistics object is replaced.
        static_cast<CZylImage&>(*s) = CZylImage(like.VmManager(), DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
        (void)s->SetLevel(0, like.GetLevelMin(0), like.GetLevelMax(0));  // the plane exists
        return s;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

// Settles the method in steps: the white balance choice becomes COMMON for as-shot gains and
// PER_COLOR otherwise, a pattern code outside firstCode to lastCode turns PER_COLOR into COMMON,
// and an unknown value becomes NONE. `log` may be null.
eIMGRAWTORGB_SUBMINCOUNT_METHOD CImgRawToRgbBase::ChooseSubMinMethod(eIMGRAWTORGB_SUBMINCOUNT_METHOD method, int asShot,
                                                                     int code, int firstCode, int lastCode,
                                                                     std::vector<std::string>* log) {
    auto write = [&](std::string line) {
        if (log) log->push_back(std::move(line));
    };
    using M = eIMGRAWTORGB_SUBMINCOUNT_METHOD;
    M effective = method;
    if (method == M::BY_WHITE_BALANCE) {
        effective = asShot ? M::COMMON : M::PER_COLOR;
        write(format_c("最小値減算方法は\"%s\"が選択されたので、\"%s\"に決定しました。",
                       GetStringSubMinCountMethod(method).c_str(), GetStringSubMinCountMethod(effective).c_str()));
    } else {
        write(format_c("最小値減算方法は\"%s\"が選択されました。", GetStringSubMinCountMethod(effective).c_str()));
    }
    // Tested after the white balance choice is resolved, so a PER_COLOR that came from it is
    // checked too.
    if (effective == M::PER_COLOR && (code < firstCode || code > lastCode)) {
        write(format_c("CFAパターン(%d)が正しくないため最小値減算方法を\"色別\"から\"共通\"に変更しました。", code));
        effective = M::COMMON;
    }
    if (effective != M::NONE && effective != M::COMMON && effective != M::PER_COLOR) {
        write("最小値の計算方法が不正のため最小値減算処理をオフにします。");
        return M::NONE;
    }
    return effective;
}

int CImgBayerToRgb::GetSubMinCount(const tagImgRawToRgb_InterfaceDevParam* settings, tagBayerStruct* args,
                                   std::vector<std::string>* log) {
    if (!settings || !args) return 0;
    return GetSubMinCount(settings->SubMinCountMethod, args->cfa,
                          settings->WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT, settings->SubMinCountStdRatio,
                          args->cfa_min, log);
}

int CImgBayerToRgb::GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD method, BayerCFA cfa, int asShot, double ratio,
                                   float cfaMin[4], std::vector<std::string>* log) {
    // Cleared before the checks, so a call that stops at them or resolves to NONE leaves minima
    // that subtract nothing.
    for (int i = 0; i < 4; ++i) cfaMin[i] = 0.f;
    if (!IsBayerImage() || IsEmpty()) return 0;
    auto write = [&](std::string line) {
        if (log) log->push_back(std::move(line));
    };
    using M = eIMGRAWTORGB_SUBMINCOUNT_METHOD;
    // Codes 1 to 4 are the four RGB Bayer patterns; any other pattern gets one common minimum.
    const M effective = ChooseSubMinMethod(method, asShot, int(cfa), 1, 4, log);
    if (effective == M::NONE) return 0;
    const int W = GetWidth(), H = GetHeight();
    auto fail = [&] {
        write("最小値を計算できなかったため最小値減算処理をオフにします。");
        return 0;
    };
    if (effective == M::COMMON) {
        auto plane = Sample(*this, W, H);
        if (!plane) return fail();
        const lv::PlaneRows from(*this, 0), to(*plane, 0, true);
        EachIndexParallel(H, [&](int y) {
            std::optional<lv::HeldRow> hs, hd;
            const float* s = from.Row(0, y, hs);
            float* d = to.Row(0, y, hd);
            std::copy(s, s + W, d);
        });
        const Floor f = FloorValue(*plane, ratio);
        for (int i = 0; i < 4; ++i) cfaMin[i] = float(f.v);
        write(format_c("最小値(共通)：%f(画像／最小値：%f, 最頻値以下%.1fσ：%f)", f.v, f.min, ratio, f.t));
        return 1;
    }
    // Whole 2 x 2 cells only: an odd last column or row has no cell.
    const int cells = W / 2, rows = H / 2;
    const bool greenFirst = cfa == BayerCFA::GRBG || cfa == BayerCFA::GBRG;
    // Column of the green site within a cell, in the even row (`ge`) and the odd row (`go`): 1 and
    // 0 for RGGB, 0 and 1 for GRBG.
    const int ge = greenFirst ? 0 : 1, go = greenFirst ? 1 : 0;
    // Both greens of a cell go side by side into one sample: a 6 x 4 mosaic gives 6 x 2 pixels,
    // all 12 of its greens.
    auto green = Sample(*this, 2 * cells, rows);
    if (!green) return fail();
    const lv::PlaneRows mosaic(*this, 0);
    {
        const lv::PlaneRows to(*green, 0, true);
        EachIndexParallel(rows, [&](int i) {
            std::optional<lv::HeldRow> he, ho, hd;
            const float* even = mosaic.Row(0, 2 * i, he);
            const float* odd = mosaic.Row(0, 2 * i + 1, ho);
            float* d = to.Row(0, i, hd);
            for (int c = 0; c < cells; ++c) {
                d[2 * c] = even[2 * c + ge];
                d[2 * c + 1] = odd[2 * c + go];
            }
        });
    }
    const Floor g = FloorValue(*green, ratio);
    // The two green sites share one minimum. In raster order they are sites 0 and 3 when green
    // comes first, otherwise 1 and 2.
    cfaMin[greenFirst ? 0 : 1] = cfaMin[greenFirst ? 3 : 2] = float(g.v);
    write(FloorLine("G", g, ratio));
    // Released before the next sample is allocated, so the two are not held at once.
    green.reset();
    auto other = Sample(*this, cells, rows);
    if (!other) return fail();
    // Column of the red or blue site in the even and the odd row, the one green leaves free. Pass
    // 0 takes the even rows and pass 1 the odd rows, both into the same sample.
    const int starts[2] = {greenFirst ? 1 : 0, greenFirst ? 0 : 1};
    const bool redFirst = cfa == BayerCFA::RGGB || cfa == BayerCFA::GRBG;
    for (int pass = 0; pass < 2; ++pass) {
        {
            const lv::PlaneRows to(*other, 0, true);
            EachIndexParallel(rows, [&](int i) {
                std::optional<lv::HeldRow> hs, hd;
                const float* s = mosaic.Row(0, 2 * i + pass, hs);
                float* d = to.Row(0, i, hd);
                for (int c = 0; c < cells; ++c) d[c] = s[2 * c + starts[pass]];
            });
        }
        const Floor f = FloorValue(*other, ratio);
        // The raster index 2 * pass + starts[pass]: for GRBG, pass 0 gives site 1 (red) and pass 1
        // site 2 (blue).
        const int site = pass == 0 ? (greenFirst ? 1 : 0) : (greenFirst ? 2 : 3);
        cfaMin[site] = float(f.v);
        // The even rows hold red for RGGB and GRBG; for BGGR pass 0 is therefore logged as B and
        // pass 1 as R.
        write(FloorLine((pass == 0) == redFirst ? "R" : "B", f, ratio));
    }
    return 1;
}

int CImgBayerToRgb::GetWBGainAuto(BayerCFA cfa, const float* cfaMin, double gains[4]) {
    return GetWBGainAuto(this, cfa, cfaMin, gains);
}

int CImgBayerToRgb::GetWBGainAuto(CImage* image, BayerCFA cfa, const float* cfaMin, double gains[4]) {
    if (!image || !gains || image->IsEmpty()) return 0;
    const int code = int(cfa);
    if (code < 1 || code > 4) return 0;
    CImgAutoLevel stats;
    float m[4] = {1.f, 1.f, 1.f, 1.f};
    // The medians only read the pixels: a processing image visits the
    // statistics object and comes back, however the call ends, instead of
    // being copied.
    if (auto* own = dynamic_cast<CZylImage*>(image)) {
        // Until `back` is destroyed the caller's image does not hold its own pixels, so nothing
        // else may use it during the call.
        stats.Swap(own);
        struct Back {
            CImgAutoLevel& stats;
            CZylImage* own;
            ~Back() { stats.Swap(own); }
        } back{stats, own};
        stats.GetMedianBayer(m[0], m[1], m[2], m[3], 1);
    } else {
        if (!static_cast<CImage&>(stats).CopyImage(*image)) return 0;
        stats.GetMedianBayer(m[0], m[1], m[2], m[3], 1);
    }
    // The gains must fit the mosaic after its minima are removed, so the medians are lowered by
    // the same amounts, site by site.
    if (cfaMin)
        for (int i = 0; i < 4; ++i) m[i] -= cfaMin[i];
    // A median below 1, zero and negative ones included, gets gain 1 instead of a division that
    // would blow up.
    auto gain = [](float g, float median) { return median < 1.0f ? 1.0 : double(float(g / median)); };
    if (cfa == BayerCFA::RGGB || cfa == BayerCFA::BGGR) {
        // Green is the reference and keeps gain 1. RGGB medians 400, 820, 780, 500 give a green of
        // 800 and gains of 2, 1, 1 and about 1.6.
        const float g = float(0.5 * double(m[1] + m[2]));
        gains[0] = gain(g, m[0]), gains[1] = 1.0, gains[2] = 1.0, gains[3] = gain(g, m[3]);
    } else {
        const float g = float(0.5 * double(m[0] + m[3]));
        gains[0] = 1.0, gains[1] = gain(g, m[1]), gains[2] = gain(g, m[2]), gains[3] = 1.0;
    }
    return 1;
}
