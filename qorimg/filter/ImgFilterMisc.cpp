// Defect and noise operations.
#include "qorimg/ImgFilterMisc.h"

#include "FilterFrame.h"
#include "qorimg/FilterBlock.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/FilterProc.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcHistoryCommitters.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/MeasureKernels.h"
#include "qorimg/MinMaxKernels.h"
#include "qorimg/NoiseCutKernels.h"

#include "qorreg/Registry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace lf = lumivex::img::filter;
namespace lv = lumivex::img::levels;
namespace lk = lumivex::kernels;

namespace {

constexpr int kCaptionNoiseCut = 6164;
constexpr int kCaptionMinMax = 6153;
constexpr int kCaptionGuideError = 6192;
constexpr int kCaptionDenoise = 6202;

// Windows beyond this half-size would need more memory than any image the
// program handles can use them for.
constexpr int kMaxHalfSize = 1024;

// max(1, ceil(radius)) truncated to int, for any double.
int CeilRadius(double radius) {
    const double c = std::ceil(radius);
    if (!(c >= 1.0)) return 1;
    return c > double(kMaxHalfSize) ? kMaxHalfSize : int(c);
}

// Same width, height and planes, float pixels on both.
bool SameShape(const CZylImage& dst, const CZylImage* src) {
    return src && lv::FloatPixels(dst) && lv::FloatPixels(*src) && src->GetWidth() == dst.GetWidth() &&
           src->GetHeight() == dst.GetHeight() && src->GetPlanes() == dst.GetPlanes();
}

// |a / p - 1| with the quotient in single precision, the rest in double.
inline double Ratio(float a, float p) { return std::fabs(double(a / p) - 1.0); }

// The colour-filter layouts and their sites (cell origin relative).
struct Site {
    int sx, sy;
    bool green;
};
struct Layout {
    bool bayer = false;
    int step = 0;
    std::vector<Site> sites;
};

bool IsBayer(CFAPattern cfa) { return int(cfa) >= 1 && int(cfa) <= 4; }
bool IsHoneycomb(CFAPattern cfa) { return int(cfa) >= 11 && int(cfa) <= 14; }

// The sites in processing order; none for a pattern without sites.
Layout LayoutOf(CFAPattern cfa) {
    Layout l;
    if (IsBayer(cfa)) {
        const bool greenFirst = cfa == CFAPattern::GRBG || cfa == CFAPattern::GBRG;
        l.bayer = true;
        l.step = 2;
        l.sites = {{0, 0, greenFirst}, {1, 0, !greenFirst}, {0, 1, !greenFirst}, {1, 1, greenFirst}};
    } else if (IsHoneycomb(cfa)) {
        // The sites of the even rows are red or blue in the BGRG and RGBG
        // arrangements, green in the other two.
        const bool rbOnEvenRows = cfa == CFAPattern::HC_BGRG || cfa == CFAPattern::HC_RGBG;
        l.step = 4;
        const int pos[8][2] = {{1, 0}, {0, 1}, {1, 2}, {0, 3}, {3, 0}, {2, 1}, {3, 2}, {2, 3}};
        for (const auto& p : pos) {
            const bool evenRow = p[1] % 2 == 0;
            l.sites.push_back({p[0], p[1], evenRow != rbOnEvenRows});
        }
    }
    return l;
}

// The cell origin of the rectangle's top-left corner.
int CellOriginX(int left) { return left & ~1; }
int CellOriginY(int top, bool bayer) { return bayer ? top & ~1 : top & ~3; }

// The neighbour mask of a site and its half-size.
struct SiteMask {
    CFilterMatrix mask;
    int r = 0;
};
SiteMask MakeSiteMask(const Layout& l, const Site& s) {
    SiteMask m;
    (void)m.mask.MakeCFAMask(s.green ? 1 : 0, l.bayer ? 1 : 0);  // always the four neighbours
    m.r = m.mask.GetR();
    return m;
}

// The rows y0 + sy, y0 + sy + step, ... below bottom of one site in the
// parallel row loop; `row` gets y.
template <class Row>
void SiteRows(int y0, int sy, int step, int bottom, Row&& row) {
    const int first = y0 + sy;
    if (first >= bottom) return;
    const int count = (bottom - first + step - 1) / step;
    lf::ParallelRows(0, count, [&](int i) { row(first + i * step); });
}

// A whole plane copied from the source over the rectangle.
void CopyRect(CZylImage& dst, CZylImage& src, int p, const lv::Rect& r) {
    const lv::PlaneRows drows(dst, p, true), srows(src, p);
    for (int y = r.top; y < r.bottom; ++y) {
        std::optional<lv::HeldRow> dh, sh;
        float* d = drows.Row(r.left, y, dh);
        const float* s = srows.Row(r.left, y, sh);
        std::copy(s, s + r.Width(), d);
    }
}

bool ReadSwitch(const char* name) {
    int on = 1;
    (void)lumivex::CRegistry::Read("Dialog\\NoiseCut", name, 1, &on, lumivex::CRegistry::TYPE_BOOL);
    return on != 0;
}

using BayerKernel = int (*)(halide_buffer_t*, bool, float, bool, float, halide_buffer_t*);

BayerKernel ChooseBayerKernel(CFAPattern cfa, bool slope, bool qo8) {
    const bool rggb = cfa == CFAPattern::RGGB || cfa == CFAPattern::BGGR;
    if (rggb) {
        if (slope)
            return qo8 ? lk::noisecut_bayer_qo8_compatible_RGGB_check_cool_slope_float
                       : lk::noisecut_bayer_RGGB_check_cool_slope_float;
        return qo8 ? lk::noisecut_bayer_qo8_compatible_RGGB_float : lk::noisecut_bayer_RGGB_float;
    }
    if (slope)
        return qo8 ? lk::noisecut_bayer_qo8_compatible_GRBG_check_cool_slope_float
                   : lk::noisecut_bayer_GRBG_check_cool_slope_float;
    return qo8 ? lk::noisecut_bayer_qo8_compatible_GRBG_float : lk::noisecut_bayer_GRBG_float;
}

using MinMaxKernel = int (*)(halide_buffer_t*, halide_buffer_t*);

MinMaxKernel ChooseMinMaxKernel(int n, bool maximum) {
    static constexpr MinMaxKernel kMin[10] = {
        lk::min_filter_3x3_float,   lk::min_filter_5x5_float,   lk::min_filter_7x7_float,   lk::min_filter_9x9_float,
        lk::min_filter_11x11_float, lk::min_filter_13x13_float, lk::min_filter_15x15_float, lk::min_filter_17x17_float,
        lk::min_filter_19x19_float, lk::min_filter_21x21_float};
    static constexpr MinMaxKernel kMax[10] = {
        lk::max_filter_3x3_float,   lk::max_filter_5x5_float,   lk::max_filter_7x7_float,   lk::max_filter_9x9_float,
        lk::max_filter_11x11_float, lk::max_filter_13x13_float, lk::max_filter_15x15_float, lk::max_filter_17x17_float,
        lk::max_filter_19x19_float, lk::max_filter_21x21_float};
    if (n < 1 || n > 10) return nullptr;
    return maximum ? kMax[n - 1] : kMin[n - 1];
}

// The value at `rank` of the masked window at every pixel of the rows of
// plane p (0 for a rank outside the window).
void RankRows(CZylImage& dst, CZylImage& src, int p, const lv::Rect& r, const CFilterMatrix& mask, int n, int rank,
              int count) {
    const lv::PlaneRows drows(dst, p, true);
    const lf::BlockSource blocks(src, p);
    const bool outside = rank < 0 || rank >= count;
    lf::ParallelRows(r.top, r.bottom, [&](int y) {
        std::optional<lv::HeldRow> dh;
        float* d = drows.Row(r.left, y, dh);
        if (outside) {
            std::fill(d, d + r.Width(), 0.0f);
        } else {
            CFilterBlock block;
            (void)blocks.Set(block, n, y);  // the plane was checked with the source
            for (int x = r.left; x < r.right; ++x) d[x - r.left] = block.GetRank(&mask, x, rank);
        }
        (void)dst.ShowProgress(1);  // the operation always runs to its end
    });
}

}  // namespace

// --- Hot and cool pixels ---

void CImgFilterMisc::NoiseCut(double radius, int bCool, double coolThreshold, int bHot, double hotThreshold,
                              CZylImage* source, lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (!SameShape(*this, source)) return;
    lumivex::ImageParameters params;
    if (radius != 1.0) params.set("radius", radius);
    if (bCool) params.set("cool_threshold", coolThreshold * 100.0);
    if (bHot) params.set("hot_threshold", hotThreshold * 100.0);
    auto record = lumivex::make_unary_history_committer(this, "defective_pixel_correction", source, params, context);
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const int planes = GetPlanes();

    std::vector<int> general;
    if (lv::WholePlanes(*this, *src) && radius == 1.0 && bCool && bHot) {
        for (int p = 0; p < planes; ++p) {
            const bool ok = lv::RunPlaneKernel(*src, *this, p, r, [&](halide_buffer_t* in, halide_buffer_t* out) {
                return lk::noisecut_3x3_hotcool_float(in, hotThreshold, coolThreshold, out);
            });
            if (!ok) general.push_back(p);
        }
        if (general.empty()) {
            record.commit();
            return;
        }
    } else {
        for (int p = 0; p < planes; ++p) general.push_back(p);
    }

    const int n = CeilRadius(radius);
    CFilterMatrix mask;
    const int c = mask.MakeMask(n, radius);
    const int k = c / 2;
    ShowProgressInit(showProgress, kCaptionNoiseCut, std::max(r.Height(), 0) * int(general.size()));
    for (int p : general) {
        if (r.Empty()) break;
        const lv::PlaneRows drows(*this, p, true), srows(*src, p);
        const lf::BlockSource blocks(*src, p);
        lf::ParallelRows(r.top, r.bottom, [&](int y) {
            std::optional<lv::HeldRow> dh, sh;
            float* d = drows.Row(r.left, y, dh);
            const float* s = srows.Row(r.left, y, sh);
            CFilterBlock block;
            (void)blocks.Set(block, n, y);  // the plane was checked with the source
            for (int x = r.left; x < r.right; ++x) {
                const float v = s[x - r.left];
                const float m = c > 0 ? block.GetRank(&mask, x, k) : v;
                const double ratio = Ratio(m, v);
                const bool cool = bCool && m > v && ratio > coolThreshold;
                const bool hot = bHot && m < v && ratio > hotThreshold;
                d[x - r.left] = cool || hot ? m : v;
            }
            (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    ShowProgressEnd();
    record.commit();
}

int CImgFilterMisc::CompareArea(CZylImage* image, int x, int y, CFAPattern cfa, int hot, double threshold) {
    if (!image || !lv::FloatPixels(*image)) return 0;
    const int w = image->GetWidth(), h = image->GetHeight();
    auto reflect = [](int v, int size) {
        if (v < 0) v = -v;
        if (v > size - 1) v = 2 * (size - 1) - v;
        return std::clamp(v, 0, size - 1);
    };
    // The five rows y - 2 .. y + 2, each held while it is read.
    std::array<std::optional<lv::HeldRow>, 5> rows;
    std::array<const float*, 5> row{};
    for (int i = 0; i < 5; ++i) {
        rows[std::size_t(i)].emplace(*image, 0, reflect(y + i - 2, h), 0);
        row[std::size_t(i)] = rows[std::size_t(i)]->get();
    }
    auto at = [&](int dx, int dy) { return row[std::size_t(dy + 2)][reflect(x + dx, w)]; };
    static constexpr int kBayerInner[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    static constexpr int kBayerOuter[16][2] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1},
                                               {2, -1},  {-2, 0},  {2, 0},  {-2, 1}, {2, 1},  {-2, 2},
                                               {-1, 2},  {0, 2},   {1, 2},  {2, 2}};
    static constexpr int kHcInner[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    static constexpr int kHcOuter[8][2] = {{-2, -2}, {0, -2}, {2, -2}, {-2, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}};
    float inner = 0.0f, outer = 0.0f;
    if (int(cfa) <= 10) {
        for (const auto& o : kBayerInner) inner += at(o[0], o[1]);
        for (const auto& o : kBayerOuter) outer += at(o[0], o[1]);
        inner = inner * 0.125f;
        outer = outer * 0.0625f;
    } else {
        for (const auto& o : kHcInner) inner += at(o[0], o[1]);
        for (const auto& o : kHcOuter) outer += at(o[0], o[1]);
        inner = inner * 0.25f;
        outer = outer * 0.125f;
    }
    const float r = std::fabs(inner / outer - 1.0f);
    if (hot) return std::isnan(r) || double(r) <= 1.0 - threshold ? 1 : 0;
    return double(r) > threshold ? 1 : 0;
}

void CImgFilterMisc::CFANoiseCut(CFAPattern cfa, int bCool, double coolThreshold, int bHot, double hotThreshold,
                                 CZylImage* source, lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (!SameShape(*this, source) || GetPlanes() != 1) return;
    const Layout layout = LayoutOf(cfa);
    if (layout.sites.empty()) return;
    lumivex::ImageParameters params;
    params.set("cfa", cfa);
    if (bCool) params.set("cool_threshold", coolThreshold * 100.0);
    if (bHot) params.set("hot_threshold", hotThreshold * 100.0);
    auto record = lumivex::make_unary_history_committer(this, "defective_pixel_correction", source, params, context);
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const bool slope = ReadSwitch("CheckCoolSlope");
    const bool qo8 = ReadSwitch("QO8Compatible");
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();

    if (lv::WholePlanes(*this, *src) && layout.bayer) {
        const BayerKernel kernel = ChooseBayerKernel(cfa, slope, qo8);
        const bool ok = lv::RunPlaneKernel(*src, *this, 0, r, [&](halide_buffer_t* in, halide_buffer_t* out) {
            return kernel(in, bHot != 0, float(hotThreshold), bCool != 0, float(coolThreshold), out);
        });
        if (ok) {
            record.commit();
            return;
        }
    }

    const int x0 = CellOriginX(r.left), y0 = CellOriginY(r.top, layout.bayer);
    const int step = layout.step;
    ShowProgressInit(showProgress, kCaptionNoiseCut,
                     r.Empty() ? 0 : int(layout.sites.size()) * ((r.bottom - y0) / step));
    const lv::PlaneRows drows(*this, 0, true), srows(*src, 0);
    const lf::BlockSource blocks(*src, 0);
    for (const Site& site : layout.sites) {
        if (r.Empty()) break;
        const SiteMask sm = MakeSiteMask(layout, site);
        SiteRows(y0, site.sy, step, r.bottom, [&](int y) {
            std::optional<lv::HeldRow> dh, sh;
            float* d = drows.Row(0, y, dh);
            const float* s = srows.Row(0, y, sh);
            CFilterBlock block;
            (void)blocks.Set(block, sm.r, y);  // the plane was checked with the source
            for (int x = x0 + site.sx; x < r.right; x += step) {
                const float p = s[x];
                const float* sorted = block.GetSortedBlock(&sm.mask, x);
                const float lo = sorted[0], hi = sorted[3];
                float v = p;
                if (bCool && lo > p && Ratio(lo, p) > coolThreshold) {
                    if (CompareArea(src, x, y, cfa, 0, coolThreshold)) v = lo;
                } else if (bHot && p > hi && Ratio(hi, p) > hotThreshold) {
                    if (CompareArea(src, x, y, cfa, 1, hotThreshold)) v = hi;
                }
                d[x] = v;
            }
            (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    ShowProgressEnd();
    record.commit();
}

// --- Rank filter ---

int CImgFilterMisc::GetMinMaxFilterNmax(double radius) {
    CFilterMatrix mask;
    return mask.MakeMask(CeilRadius(radius), radius);
}

void CImgFilterMisc::MinMaxFilter(const double radius[3], const int index[3], CZylImage* source,
                                  lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (!SameShape(*this, source) || GetPlanes() > 3) return;
    lumivex::ImageParameters params;
    const bool scalar =
        radius[0] == radius[1] && radius[1] == radius[2] && index[0] == index[1] && index[1] == index[2];
    if (scalar) {
        params.set("radius", radius[0]);
        params.set("index", std::int32_t(index[0] + 1));
    } else {
        params.set("radius", std::vector<double>{radius[0], radius[1], radius[2]});
        params.set("index", std::vector<std::int32_t>{index[0] + 1, index[1] + 1, index[2] + 1});
    }
    auto record = lumivex::make_unary_history_committer(this, "rank_filter", source, params, context);
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const int planes = GetPlanes();

    std::array<CFilterMatrix, 3> masks;
    std::array<int, 3> n{}, c{};
    for (int p = 0; p < planes; ++p) {
        n[std::size_t(p)] = CeilRadius(radius[p]);
        c[std::size_t(p)] = masks[std::size_t(p)].MakeMask(n[std::size_t(p)], radius[p]);
    }
    bool minimum = planes > 0, maximum = planes > 0;
    for (int p = 0; p < planes; ++p) {
        minimum = minimum && index[p] == 0;
        maximum = maximum && index[p] == c[std::size_t(p)] - 1;
    }
    std::vector<int> general;
    if ((minimum || maximum) && lv::WholePlanes(*this, *src)) {
        for (int p = 0; p < planes; ++p) {
            const MinMaxKernel kernel = ChooseMinMaxKernel(n[std::size_t(p)], !minimum);
            if (!kernel || !lv::RunPlaneKernel(*src, *this, p, r, [&](halide_buffer_t* in, halide_buffer_t* out) {
                    return kernel(in, out);
                }))
                general.push_back(p);
        }
    } else {
        for (int p = 0; p < planes; ++p) general.push_back(p);
    }
    if (!general.empty()) {
        ShowProgressInit(showProgress, kCaptionMinMax, std::max(r.Height(), 0) * int(general.size()));
        for (int p : general)
            if (!r.Empty())
                RankRows(*this, *src, p, r, masks[std::size_t(p)], n[std::size_t(p)], index[p], c[std::size_t(p)]);
        ShowProgressEnd();
    }
    record.commit();
}

// --- Pixel mapping ---

void CImgFilterMisc::PixelMapping(CZylImage* map, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                                  int showProgress) {
    if (!SameShape(*this, source) || !map || !lv::FloatPixels(*map) || map->GetWidth() != GetWidth() ||
        map->GetHeight() != GetHeight())
        return;
    auto record =
        lumivex::make_binary_history_committer(this, "pixel_mapping", source, map, lumivex::ImageParameters{}, context);
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const int planes = GetPlanes();
    CFilterMatrix mask;
    (void)mask.MakeMask(1, 1.0);  // the pixel and its four edge neighbours
    ShowProgressInit(showProgress, kCaptionNoiseCut, std::max(r.Height(), 0) * planes);
    for (int p = 0; p < planes && !r.Empty(); ++p) {
        const int mp = p < map->GetPlanes() ? p : 0;
        const lv::PlaneRows drows(*this, p, true), srows(*src, p), mrows(*map, mp);
        const lf::BlockSource blocks(*src, p);
        lf::ParallelRows(r.top, r.bottom, [&](int y) {
            std::optional<lv::HeldRow> dh, sh, mh;
            float* d = drows.Row(r.left, y, dh);
            const float* s = srows.Row(r.left, y, sh);
            const float* m = mrows.Row(r.left, y, mh);
            CFilterBlock block;
            (void)blocks.Set(block, 1, y);  // the plane was checked with the source
            for (int x = r.left; x < r.right; ++x)
                d[x - r.left] = m[x - r.left] > 0.0f ? block.GetRank(&mask, x, 2) : s[x - r.left];
            (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    ShowProgressEnd();
    record.commit();
}

void CImgFilterMisc::PixelMapping(CZylImage* map, CFAPattern cfa, CZylImage* source,
                                  lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (cfa == CFAPattern::NONE) {
        PixelMapping(map, source, context, showProgress);
        return;
    }
    if (!SameShape(*this, source) || GetPlanes() != 1 || !map || !lv::FloatPixels(*map) ||
        map->GetWidth() != GetWidth() || map->GetHeight() != GetHeight())
        return;
    const Layout layout = LayoutOf(cfa);
    if (layout.sites.empty()) return;
    lumivex::ImageParameters params;
    params.set("cfa", cfa);
    auto record = lumivex::make_binary_history_committer(this, "pixel_mapping", source, map, params, context);
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const int x0 = CellOriginX(r.left), y0 = CellOriginY(r.top, layout.bayer);
    const int step = layout.step;
    ShowProgressInit(showProgress, kCaptionNoiseCut,
                     r.Empty() ? 0 : int(layout.sites.size()) * ((r.bottom - y0) / step));
    const lv::PlaneRows drows(*this, 0, true), srows(*src, 0), mrows(*map, 0);
    const lf::BlockSource blocks(*src, 0);
    for (const Site& site : layout.sites) {
        if (r.Empty()) break;
        const SiteMask sm = MakeSiteMask(layout, site);
        SiteRows(y0, site.sy, step, r.bottom, [&](int y) {
            std::optional<lv::HeldRow> dh, sh, mh;
            float* d = drows.Row(0, y, dh);
            const float* s = srows.Row(0, y, sh);
            const float* m = mrows.Row(0, y, mh);
            CFilterBlock block;
            (void)blocks.Set(block, sm.r, y);  // the plane was checked with the source
            for (int x = x0 + site.sx; x < r.right; x += step)
                d[x] = m[x] > 0.0f ? block.GetSortedBlock(&sm.mask, x)[3] : s[x];
            (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    ShowProgressEnd();
    record.commit();
}

// --- Guide-error canceller ---

void CImgFilterMisc::GuideErrorCanceller(double radius, double angle, double brighter, double strength,
                                         CZylImage* source, lumivex::ImageProcExecuteContext* context,
                                         int showProgress) {
    if (!SameShape(*this, source)) return;
    lumivex::ImageParameters params;
    params.set("radius", radius);
    params.set("angle", angle);
    params.set("brighter", brighter - 1.0);
    params.set("strength", strength);
    auto record = lumivex::make_unary_history_committer(this, "guide_error_correction", source, params, context);
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const int planes = GetPlanes();
    const int nR = CeilRadius(radius);
    CFilterMatrix kernel;
    (void)kernel.MakeGuideErrorCanceller(nR, radius, angle, brighter);  // always 1
    const float s = float(strength);
    // Block-held images run on the calling thread: their lines are fetched
    // one by one anyway.
    const int threads = lv::WholePlanes(*this, *src) ? CParallel::GetMaxThreads() : 1;
    ShowProgressInit(showProgress, kCaptionGuideError, std::max(r.Height(), 0) * planes);
    for (int p = 0; p < planes && !r.Empty(); ++p) {
        const lv::PlaneRows drows(*this, p, true), srows(*src, p);
        const lf::BlockSource blocks(*src, p);
        lf::ParallelRows(r.top, r.bottom, threads, [&](int y) {
            std::optional<lv::HeldRow> dh, sh;
            float* d = drows.Row(r.left, y, dh);
            const float* v = srows.Row(r.left, y, sh);
            CFilterBlock block;
            (void)blocks.Set(block, nR, y);  // the plane was checked with the source
            std::vector<float> conv(std::size_t(r.Width()));
            block.CalcFilterRow(&kernel, r.left, r.right, conv.data());
            for (int i = 0; i < r.Width(); ++i)
                d[i] = float((1.0 - double(s)) * double(v[i]) + double(conv[std::size_t(i)] * s));
            (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    ShowProgressEnd();
    record.commit();
}

// --- Noise cuts ---

int CImgFilterMisc::GetNoiseCutWithBrightness_nR(double radius, int laplacian_radius, int* nBlur, int* nLap) {
    const double t = std::trunc(radius);
    const int blur = t >= 1.0 ? int(std::min(2.0 * t, double(kMaxHalfSize))) : 1;
    const double c = std::ceil(radius);
    const int lap = c >= 1.0 ? int(std::min(c, double(kMaxHalfSize))) : 0;
    if (nBlur) *nBlur = blur;
    if (nLap) *nLap = lap;
    return std::max({blur, lap, laplacian_radius});
}

namespace {

// Level of a value on the 0..255 display scale, single precision, clamped.
inline float Level255(double v, double min, double range) {
    const float l = float((v - min) / range * 255.0);
    return std::clamp(l, 0.0f, 255.0f);
}

}  // namespace

void CImgFilterMisc::NoiseCutWithBrightness(double threshold, double radius, double weight, int laplacian_radius,
                                            CZylImage* source, lumivex::ImageProcExecuteContext* context,
                                            int showProgress) {
    if (!SameShape(*this, source) || GetPlanes() > 3) return;
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const int planes = GetPlanes();
    int nBlur = 1, nLap = 0;
    (void)GetNoiseCutWithBrightness_nR(radius, laplacian_radius, &nBlur, &nLap);

    std::array<std::vector<float>, 3> weights;
    for (int p = 0; p < planes; ++p) {
        CFilterMatrix mean;
        (void)mean.MakeMean(nBlur, radius, weight);       // always 1
        (void)MakeFilterProc(src, &mean, p, 1);           // the source was checked above
        std::vector<float>& w = weights[std::size_t(p)];  // the disc's centre row, normalised
        float sum = 0.0f;
        for (int x = -nBlur; x <= nBlur; ++x) sum += mean.GetPrm(x, 0);
        for (int x = -nBlur; x <= nBlur; ++x) w.push_back(mean.GetPrm(x, 0) / sum);
    }
    if (r.Empty()) return;

    // A plane without display range has no brightness to weigh.
    std::vector<int> general;
    const bool whole = lv::WholePlanes(*this, *src);
    for (int p = 0; p < planes; ++p) {
        const double min = GetLevelMin(p), range = GetLevelRange(p);
        if (!(range != 0.0) || !std::isfinite(range)) {
            CopyRect(*this, *src, p, r);
            continue;
        }
        if (!whole) {
            general.push_back(p);
            continue;
        }
        lv::FloatTable table(weights[std::size_t(p)].data(), int(weights[std::size_t(p)].size()));
        const bool ok = lv::RunPlaneKernel(*src, *this, p, r, [&](halide_buffer_t* in, halide_buffer_t* out) {
            return lk::noisecut_with_brightness_float(in, table.get(), nBlur, nLap, threshold, min, range, out);
        });
        if (!ok) general.push_back(p);
    }
    if (general.empty()) return;

    const int lr = std::clamp(laplacian_radius, 0, kMaxHalfSize);
    const double D = 255.0 - threshold < 255.0 ? 255.0 - threshold : 255.0;
    const bool full = !(threshold < 255.0);  // D of 0 or below: the blur everywhere
    ShowProgressInit(showProgress, kCaptionDenoise, r.Height() * int(general.size()));
    for (int p : general) {
        SetFilterProcPln(p);
        CFilterProc& proc = GetFilterProc(p);
        CFilterMatrix lap;
        (void)lap.MakeLaplacian(std::max(nLap, 1), radius);  // always 1
        const double min = GetLevelMin(p), range = GetLevelRange(p);
        const lv::PlaneRows drows(*this, p, true), srows(*src, p);
        const lf::BlockSource blocks(*src, p);
        std::vector<float> blur(std::size_t(r.Width()));
        for (int y = r.top; y < r.bottom; ++y) {
            std::optional<lv::HeldRow> dh, sh;
            float* d = drows.Row(r.left, y, dh);
            const float* s = srows.Row(r.left, y, sh);
            CFilterBlock block;
            (void)blocks.Set(block, lr, y);  // the plane was checked with the source
            proc.CalcRow(y, r.left, r.right, blur.data());
            for (int x = r.left; x < r.right; ++x) {
                const float v = s[x - r.left], b = blur[std::size_t(x - r.left)];
                float C = 1.0f;
                if (!full) {
                    const float B = Level255(b, min, range);
                    const float L = Level255(nLap > 0 ? block.CalcFilter(&lap, x) : 0.0f, min, range);
                    const float wB = float(1.0 - std::max(double(B) - threshold, 0.0) / D);
                    const float wL = float(1.0 - std::max(double(L) - threshold, 0.0) / D);
                    C = wL * wB;
                }
                d[x - r.left] = (1.0f - C) * v + C * b;
            }
            (void)ShowProgress(1);  // the operation always runs to its end
        }
    }
    ShowProgressEnd();
}

void CImgFilterMisc::ColorNoiseCut(double threshold, double margin, double strength, CZylImage* source, CRect* rect,
                                   int showProgress) {
    if (!SameShape(*this, source) || GetPlanes() < 3) return;
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    lv::Rect r;
    NormalizeRect(rect, r.left, r.top, r.right, r.bottom);
    if (r.Empty()) return;
    const float T = float((threshold + margin) / 255.0);
    double min[3], range[3];
    bool ranged = true;
    for (int c = 0; c < 3; ++c) {
        min[c] = GetLevelMin(c), range[c] = GetLevelRange(c);
        ranged = ranged && range[c] != 0.0 && std::isfinite(range[c]);
    }
    ShowProgressInit(showProgress, kCaptionGuideError, r.Height() * 3);
    const lv::PlaneRows d0(*this, 0, true), d1(*this, 1, true), d2(*this, 2, true);
    const lv::PlaneRows s0(*src, 0), s1(*src, 1), s2(*src, 2);
    for (int y = r.top; y < r.bottom; ++y) {
        std::optional<lv::HeldRow> h[6];
        float* d[3] = {d0.Row(r.left, y, h[0]), d1.Row(r.left, y, h[1]), d2.Row(r.left, y, h[2])};
        const float* s[3] = {s0.Row(r.left, y, h[3]), s1.Row(r.left, y, h[4]), s2.Row(r.left, y, h[5])};
        for (int i = 0; i < r.Width(); ++i) {
            if (!ranged) {
                for (int c = 0; c < 3; ++c) d[c][i] = s[c][i];
                continue;
            }
            float v[3];
            for (int c = 0; c < 3; ++c) v[c] = float((double(s[c][i]) - min[c]) / range[c] * 255.0);
            const float n0 = v[0] / 255.0f, n1 = v[1] / 255.0f, n2 = v[2] / 255.0f;
            if ((T > n0 || T > n1 || T > n2) && std::max({n0, n1, n2}) > std::min({n0, n1, n2})) {
                const double Y = 0.2989 * v[0] + 0.5866 * v[1] + 0.1145 * v[2];
                for (float& c : v) c = float((Y - c) * strength + c);
            }
            for (int c = 0; c < 3; ++c) d[c][i] = float(double(v[c]) / 255.0 * range[c] + min[c]);
        }
        (void)ShowProgress(3);  // the operation always runs to its end
    }
    ShowProgressEnd();
}
