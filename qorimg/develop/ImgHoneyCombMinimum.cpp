// The minimum decision and the automatic white balance of honeycomb mosaics.
#include "../levels/LevelFrame.h"
#include "platform/CLocaleText.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgHoneyCombToRgb.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace {

namespace lv = lumivex::img::levels;
using lumivex::text::format_c;

struct Floor {
    double v, min, t;
};

// The lowest value `mn` present, unless a background peak's lower tail
// (ratio one-sided deviations below the mode of `plane`) ends above it.
Floor FloorValue(CImgAutoLevel& plane, double mn, double ratio) {
    float mode = 0.f;
    plane.GetMode(mode, nullptr, nullptr, 0, 0, nullptr);
    double sigma = 0.0;
    plane.GetLevelDoubleRangeStd(0.f, mode, sigma, 0, 0, nullptr);
    double t = double(mode) - ratio * sigma;
    if (t < 0.0) t = 0.0;
    return {mn < t ? t : mn, mn, t};
}

std::string FloorLine(const char* what, const Floor& f, double ratio) {
    return format_c("最小値(%s)：%f(画像／最小値：%f, 最頻値以下%.1fσ：%f)", what, f.v, f.min, ratio, f.t);
}

std::unique_ptr<CImgAutoLevel> Gathering(const CZylImage& like, int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    try {
        auto s = std::make_unique<CImgAutoLevel>();
        static_cast<CZylImage&>(*s) = CZylImage(like.VmManager(), DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
        (void)s->SetLevel(0, like.GetLevelMin(0), like.GetLevelMax(0));  // the plane exists
        return s;
    } catch (...) {
        return nullptr;
    }
}

// A processing image visits a statistics object for `f` and comes back
// however the call ends.
template <class F>
void Visit(CZylImage* image, F f) {
    CImgAutoLevel stats;
    stats.Swap(image);
    struct Back {
        CImgAutoLevel& stats;
        CZylImage* image;
        ~Back() { stats.Swap(image); }
    } back{stats, image};
    f(stats);
}

}  // namespace

int CImgHoneyCombToRgb::GetSubMinCount(const tagImgRawToRgb_InterfaceDevParam* settings, tagHoneyCombStruct* args,
                                       std::vector<std::string>* log) {
    if (!settings || !args) return 0;
    return GetSubMinCount(settings->SubMinCountMethod, args->cfa,
                          settings->WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT, settings->SubMinCountStdRatio,
                          args->cfa_min, log);
}

int CImgHoneyCombToRgb::GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD method, HoneycombCFA cfa, int asShot,
                                       double ratio, float cfaMin[8], std::vector<std::string>* log) {
    for (int i = 0; i < 8; ++i) cfaMin[i] = 0.f;
    if (!IsHoneyCombImage() || IsEmpty() || GetBitsPixel() != DataTypeReal32) return 0;
    auto write = [&](std::string line) {
        if (log) log->push_back(std::move(line));
    };
    using M = eIMGRAWTORGB_SUBMINCOUNT_METHOD;
    const M effective = ChooseSubMinMethod(method, asShot, int(cfa), 11, 14, log);
    if (effective == M::NONE) return 0;
    const int W = GetWidth(), H = GetHeight();
    if (effective == M::COMMON) {
        double mn = 0.0, mx = 0.0;
        GetMinMax(this, 0, &mn, &mx);
        Floor f{};
        Visit(this, [&](CImgAutoLevel& stats) { f = FloorValue(stats, mn, ratio); });
        for (int i = 0; i < 8; ++i) cfaMin[i] = float(f.v);
        write(format_c("最小値：%f(画像／最小値：%f, 最頻値以下%.1fσ：%f)", f.v, f.min, ratio, f.t));
        return 1;
    }
    auto fail = [&] {
        write("最小値を計算できなかったため最小値減算処理をオフにします。");
        return 0;
    };
    const bool greenEven = cfa == HoneycombCFA::GBGR || cfa == HoneycombCFA::GRGB;
    const lv::PlaneRows mosaic(*this, 0);
    auto minimum = [](CImgAutoLevel& image) {
        const auto [lo, hi] = image.GetMinMax(0);
        (void)hi;
        return lo;
    };
    {
        // Green: the even columns of odd lines, or the odd columns of even
        // lines, each line of the gathering one raw line.
        auto green = Gathering(*this, W / 2, H / 2);
        if (!green) return fail();
        const lv::PlaneRows to(*green, 0, true);
        for (int i = 0; i < H / 2; ++i) {
            std::optional<lv::HeldRow> hs, hd;
            const float* s = mosaic.Row(0, 2 * i + (greenEven ? 0 : 1), hs);
            float* d = to.Row(0, i, hd);
            for (int j = 0; j < W / 2; ++j) d[j] = s[2 * j + (greenEven ? 1 : 0)];
        }
        const Floor g = FloorValue(*green, minimum(*green), ratio);
        for (int i = greenEven ? 0 : 1; i < 8; i += 2) cfaMin[i] = float(g.v);
        write(FloorLine("G", g, ratio));
    }
    auto other = Gathering(*this, W / 2, H / 4);
    if (!other) return fail();
    // Each line takes four raw lines: the samples of two places, four
    // columns apart each, in turn (lines `a` and `b` of the group; the
    // column of sample j is 2j, or 2j + 1 on the lines with odd samples).
    struct Group {
        int a, b, ka, kb;
    };
    const Group groups[2] = {greenEven ? Group{1, 3, 1, 7} : Group{0, 2, 0, 6},
                             greenEven ? Group{3, 1, 3, 5} : Group{2, 0, 2, 4}};
    const bool blueFirst = cfa == HoneycombCFA::BGRG || cfa == HoneycombCFA::GBGR;
    for (int pass = 0; pass < 2; ++pass) {
        const Group& g = groups[pass];
        {
            const lv::PlaneRows to(*other, 0, true);
            for (int i = 0; i < H / 4; ++i) {
                std::optional<lv::HeldRow> ha, hb, hd;
                const float* la = mosaic.Row(0, 4 * i + g.a, ha);
                const float* lb = mosaic.Row(0, 4 * i + g.b, hb);
                float* d = to.Row(0, i, hd);
                const int odd = greenEven ? 0 : 1;
                for (int j = 0; j < W / 2; ++j) d[j] = (j % 2 == 0 ? la : lb)[2 * j + odd];
            }
        }
        const Floor f = FloorValue(*other, minimum(*other), ratio);
        cfaMin[g.ka] = cfaMin[g.kb] = float(f.v);
        write(FloorLine((pass == 0) == blueFirst ? "B" : "R", f, ratio));
    }
    return 1;
}

int CImgHoneyCombToRgb::GetWBGainAuto(HoneycombCFA, const float* cfaMin, double gains[8]) {
    if (!gains) return 0;
    double m[8] = {};
    if (!IsEmpty()) Visit(this, [&](CImgAutoLevel& stats) { stats.GetMedianHoneyComb(m, 1); });
    if (cfaMin)
        for (int i = 0; i < 8; ++i) m[i] -= double(cfaMin[i]);
    const double top = *std::max_element(m, m + 8);
    // A position whose median is below 1 after the minimum has no level to
    // scale: its gain stays 1, as in the Bayer form.
    for (int i = 0; i < 8; ++i) gains[i] = m[i] < 1.0 ? 1.0 : top / m[i];
    return 1;
}
