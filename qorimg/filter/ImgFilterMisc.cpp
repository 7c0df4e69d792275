// Defect and noise operations.
#include "qorimg/ImgFilterMisc.h"

#include "FilterFrame.h"
#include "NlMeansEngines.h"
#include "../image/ZylCvMat.h"
#include "qorimg/FilterBlock.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/FilterProc.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcHistoryCommitters.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/MeasureKernels.h"
#include "qorimg/MinMaxKernels.h"
#include "qorimg/NoiseCutKernels.h"

#include "qorimg/ZylColor.h"

#include "qorreg/Registry.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace lf = lumivex::img::filter;
namespace lv = lumivex::img::levels;
namespace lk = lumivex::kernels;

namespace {

// These ids go to ShowProgressInit and are not unique to one operation: both PixelMapping
// overloads and CFANoiseCut reuse kCaptionNoiseCut, and ColorNoiseCut reuses kCaptionGuideError.
// Changing one id changes the progress display of each operation that shares it.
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
    // The negated comparison also catches NaN, whose conversion to int would be undefined. So -5,
    // 0 and NaN give 1, 1.5 gives 2, and 5000 or infinity stops at kMaxHalfSize before the
    // conversion can overflow.
    if (!(c >= 1.0)) return 1;
    return c > double(kMaxHalfSize) ? kMaxHalfSize : int(c);
}

// Same width, height and planes, float pixels on both.
bool SameShape(const CZylImage& dst, const CZylImage* src) {
    // The null test comes first because the rest dereferences src. Callers rely on this check
    // twice over: they read source rows with the destination's coordinates, and they ignore the
    // result of blocks.Set.
    return src && lv::FloatPixels(dst) && lv::FloatPixels(*src) && src->GetWidth() == dst.GetWidth() &&
           src->GetHeight() == dst.GetHeight() && src->GetPlanes() == dst.GetPlanes();
}

// |a / p - 1| with the quotient in single precision, the rest in double.
inline double Ratio(float a, float p) { return std::fabs(double(a / p) - 1.0); }

// The colour-filter layouts and their sites (cell origin relative).
struct Site {
    int sx, sy;
    // Selects the neighbour mask in MakeSiteMask; red and blue sites are not told apart.
    bool green;
};
// The step is the distance between two pixels of the same site, along rows as well as columns. An
// empty site list marks a pattern that cannot be processed, and the callers return on it before
// they create a history record.
struct Layout {
    bool bayer = false;
    int step = 0;
    std::vector<Site> sites;
};

// The tests use the numeric enum values, so renumbering CFAPattern would break them. CompareArea
// relies on the same numbering when it splits the two families at 10.
bool IsBayer(CFAPattern cfa) { return int(cfa) >= 1 && int(cfa) <= 4; }
bool IsHoneycomb(CFAPattern cfa) { return int(cfa) >= 11 && int(cfa) <= 14; }

// The sites in processing order; none for a pattern without sites.
Layout LayoutOf(CFAPattern cfa) {
    Layout l;
    if (IsBayer(cfa)) {
        // The green sites lie on one diagonal of the 2 x 2 cell: (0,0) and (1,1) when the first
        // pixel is green, otherwise (1,0) and (0,1).
        const bool greenFirst = cfa == CFAPattern::GRBG || cfa == CFAPattern::GBRG;
        l.bayer = true;
        l.step = 2;
        l.sites = {{0, 0, greenFirst}, {1, 0, !greenFirst}, {0, 1, !greenFirst}, {1, 1, greenFirst}};
    } else if (IsHoneycomb(cfa)) {
        // The sites of the even rows are red or blue in the BGRG and RGBG
        // arrangements, green in the other two.
        const bool rbOnEvenRows = cfa == CFAPattern::HC_BGRG || cfa == CFAPattern::HC_RGBG;
        l.step = 4;
        // The eight sites form a checkerboard in the 4 x 4 cell: odd columns on even rows, even
        // columns on odd rows. The other eight positions belong to no site, so the site loops do
        // not write them.
        const int pos[8][2] = {{1, 0}, {0, 1}, {1, 2}, {0, 3}, {3, 0}, {2, 1}, {3, 2}, {2, 3}};
        for (const auto& p : pos) {
            const bool evenRow = p[1] % 2 == 0;
            // The colour class depends on the row alone. With HC_BGRG an even row gives true !=
            // true, so not green, and an odd row gives false != true, so green.
            l.sites.push_back({p[0], p[1], evenRow != rbOnEvenRows});
        }
    }
    return l;
}

// The cell origin of the rectangle's top-left corner.
int CellOriginX(int left) { return left & ~1; }
// A top of 7 becomes 6 for Bayer and 4 for honeycomb. The origin may therefore lie above and to
// the left of the rectangle, and the site loops start from it, working in whole cells at those two
// edges.
int CellOriginY(int top, bool bayer) { return bayer ? top & ~1 : top & ~3; }

// The neighbour mask of a site and its half-size.
struct SiteMask {
    CFilterMatrix mask;
    int r = 0;
};
// One mask serves a whole site, because its pixels all have their same-colour neighbours at the
// same offsets. The callers index the sorted neighbours up to 3, so they depend on the mask
// holding four entries.
SiteMask MakeSiteMask(const Layout& l, const Site& s) {
    SiteMask m;
    (void)m.mask.MakeCFAMask(s.green ? 1 : 0, l.bayer ? 1 : 0);  // always the four neighbours
    // The half-size is asked from the mask and not computed here. It must reach blocks.Set, so
    // that the block covers the rows the mask touches.
    m.r = m.mask.GetR();
    return m;
}

// The rows y0 + sy, y0 + sy + step, ... below bottom of one site in the
// parallel row loop; `row` gets y.
template <class Row>
void SiteRows(int y0, int sy, int step, int bottom, Row&& row) {
    const int first = y0 + sy;
    if (first >= bottom) return;
    // Rounds up so that a last, incomplete cell still gets its row. With first = 5, step = 4 and
    // bottom = 14 the count is (9 + 3) / 4 = 3, which gives the rows 5, 9 and 13. Each y comes up
    // once, so parallel calls never write the same row.
    const int count = (bottom - first + step - 1) / step;
    lf::ParallelRows(0, count, [&](int i) { row(first + i * step); });
}

// A whole plane copied from the source over the rectangle.
void CopyRect(CZylImage& dst, CZylImage& src, int p, const lv::Rect& r) {
    const lv::PlaneRows drows(dst, p, true), srows(src, p);
    for (int y = r.top; y < r.bottom; ++y) {
        // The holders belong to one pass of the loop, so the row pointers are valid only until its
        // end. Keeping d or s for a later row would break this.
        std::optional<lv::HeldRow> dh, sh;
        float* d = drows.Row(r.left, y, dh);
        const float* s = srows.Row(r.left, y, sh);
        std::copy(s, s + r.Width(), d);
    }
}

bool ReadSwitch(const char* name) {
    // The value is preset to 1 and the result of the read is ignored, so a read that leaves it
    // untouched counts as switched on.
    int on = 1;
    (void)lumivex::CRegistry::Read("Dialog\\NoiseCut", name, 1, &on, lumivex::CRegistry::TYPE_BOOL);
    return on != 0;
}

using BayerKernel = int (*)(halide_buffer_t*, bool, float, bool, float, halide_buffer_t*);

// The patterns are paired by where green sits, since RGGB and BGGR share their green sites, as do
// GRBG and GBRG. The second pair is the fall-through case, so the caller must have made sure that
// the pattern is a Bayer one.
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

// Maps half-size n to a window of 2n + 1 pixels a side: n = 1 picks 3x3 and n = 10 picks 21x21. A
// larger or smaller n gets a null pointer, and MinMaxFilter then sends the plane through RankRows.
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
    // The rank comes from the caller's index and the count from the mask, so the two need not fit
    // together. The decision is the same for the whole plane and is made once, which keeps GetRank
    // from being called with a rank the window lacks.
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

bool CImgFilterMisc::NoiseCut(double radius, int bCool, double coolThreshold, int bHot, double hotThreshold,
                              CZylImage* source, lumivex::ImageProcExecuteContext* context, int showProgress) {
    // A pixel is compared with the median of its disc and replaced by it when it deviates beyond
    // the threshold in an enabled direction. A failed check returns before any record is created
    // or any pixel is written.
    if (!SameShape(*this, source)) return false;
    lumivex::ImageParameters params;
    // Only settings that differ from the default or are switched on are recorded, so a missing
    // cool_threshold means that direction was off. Thresholds are stored in percent: 0.25 becomes
    // 25.
    if (radius != 1.0) params.set("radius", radius);
    if (bCool) params.set("cool_threshold", coolThreshold * 100.0);
    if (bHot) params.set("hot_threshold", hotThreshold * 100.0);
    auto record = lumivex::make_unary_history_committer(this, "defective_pixel_correction", source, params, context);
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const int planes = GetPlanes();

    // Planes still to be done by the loop below. A plane lands here when its kernel call fails, so
    // a partial failure costs only that plane a second run.
    std::vector<int> general;
    // The kernel takes both thresholds but neither switches nor a radius, so it can stand in for
    // the loop only when both directions are on and the radius is exactly 1.
    if (lv::WholePlanes(*this, *src) && radius == 1.0 && bCool && bHot) {
        for (int p = 0; p < planes; ++p) {
            const bool ok = lv::RunPlaneKernel(*src, *this, p, r, [&](halide_buffer_t* in, halide_buffer_t* out) {
                return lk::noisecut_3x3_hotcool_float(in, hotThreshold, coolThreshold, out);
            });
            if (!ok) general.push_back(p);
        }
        if (general.empty()) {
            record.commit();
            return true;
        }
    } else {
        for (int p = 0; p < planes; ++p) general.push_back(p);
    }

    const int n = CeilRadius(radius);
    CFilterMatrix mask;
    const int c = mask.MakeMask(n, radius);
    // The middle rank. A mask of radius 1 holds five pixels, so k = 2 is the third smallest.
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
                // With an empty mask the pixel is its own median. Then m equals v, neither
                // direction applies, and the value is copied.
                const float m = c > 0 ? block.GetRank(&mask, x, k) : v;
                const double ratio = Ratio(m, v);
                // A pixel of 0.5 with a median of 1.0 has a ratio of 1.0, and one of 1.0 with a
                // median of 0.5 has a ratio of 0.5. For non-negative values the hot ratio cannot
                // exceed 1, while the cool one has no upper limit, so equal thresholds are not
                // equally strict.
                const bool cool = bCool && m > v && ratio > coolThreshold;
                const bool hot = bHot && m < v && ratio > hotThreshold;
                d[x - r.left] = cool || hot ? m : v;
            }
            (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    ShowProgressEnd();
    record.commit();
    return true;
}

// Second opinion for CFANoiseCut: compares the mean of the ring next to the pixel with the mean of
// the ring at distance 2, leaving the pixel itself out. Returns 1 to allow the replacement, and 0
// also for a missing image or one without float pixels.
int CImgFilterMisc::CompareArea(CZylImage* image, int x, int y, CFAPattern cfa, int hot, double threshold) {
    if (!image || !lv::FloatPixels(*image)) return 0;
    const int w = image->GetWidth(), h = image->GetHeight();
    // Mirrors around the edge pixel without repeating it: for size 100, -1 becomes 1 and 101
    // becomes 198 - 101 = 97. The final clamp is for images narrower than the reach, where one
    // reflection can still end outside: size 1 and v = 2 give -2, then 0.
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
    // Takes offsets from -2 to 2. The row was already reflected when its pointer was fetched, so
    // only the column is reflected here.
    auto at = [&](int dx, int dy) { return row[std::size_t(dy + 2)][reflect(x + dx, w)]; };
    static constexpr int kBayerInner[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    static constexpr int kBayerOuter[16][2] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1},
                                               {2, -1},  {-2, 0},  {2, 0},  {-2, 1}, {2, 1},  {-2, 2},
                                               {-1, 2},  {0, 2},   {1, 2},  {2, 2}};
    // Only offsets with an even dx + dy appear, because the honeycomb sites form a checkerboard
    // and the odd offsets fall on positions without a site. That leaves 4 pixels in the inner ring
    // and 8 in the outer one.
    static constexpr int kHcInner[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    static constexpr int kHcOuter[8][2] = {{-2, -2}, {0, -2}, {2, -2}, {-2, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}};
    float inner = 0.0f, outer = 0.0f;
    if (int(cfa) <= 10) {
        for (const auto& o : kBayerInner) inner += at(o[0], o[1]);
        for (const auto& o : kBayerOuter) outer += at(o[0], o[1]);
        // The factors are one over the ring's pixel count, 1/8 and 1/16 here and 1/4 and 1/8 for
        // the honeycomb. They must change together with the offset tables.
        inner = inner * 0.125f;
        outer = outer * 0.0625f;
    } else {
        for (const auto& o : kHcInner) inner += at(o[0], o[1]);
        for (const auto& o : kHcOuter) outer += at(o[0], o[1]);
        inner = inner * 0.25f;
        outer = outer * 0.125f;
    }
    // An outer mean of 0 gives infinity, or NaN when the inner mean is 0 as well. The hot test
    // accepts NaN explicitly; the cool test rejects it, since the comparison is false.
    const float r = std::fabs(inner / outer - 1.0f);
    // The two directions ask opposite questions. Hot wants the rings to agree: with a threshold of
    // 0.4, means of 1.2 and 1.0 give r = 0.2, which is within 0.6, so 1. Cool wants them to differ
    // by more than the threshold.
    if (hot) return std::isnan(r) || double(r) <= 1.0 - threshold ? 1 : 0;
    return double(r) > threshold ? 1 : 0;
}

// Works on a mosaic in a single plane, where each pixel is judged against its four neighbours from
// the site mask. Bayer patterns on whole planes try a kernel first; honeycomb patterns, block-held
// images and failed kernels go through the site loop.
bool CImgFilterMisc::CFANoiseCut(CFAPattern cfa, int bCool, double coolThreshold, int bHot, double hotThreshold,
                                 CZylImage* source, lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (!SameShape(*this, source) || GetPlanes() != 1) return false;
    const Layout layout = LayoutOf(cfa);
    if (layout.sites.empty()) return false;
    lumivex::ImageParameters params;
    params.set("cfa", cfa);
    if (bCool) params.set("cool_threshold", coolThreshold * 100.0);
    if (bHot) params.set("hot_threshold", hotThreshold * 100.0);
    auto record = lumivex::make_unary_history_committer(this, "defective_pixel_correction", source, params, context);
    const lv::Rect r = lv::ProcessingRect(*this, context);
    // Both switches only select a kernel. The site loop does not consult them and asks CompareArea
    // in either case.
    const bool slope = ReadSwitch("CheckCoolSlope");
    const bool qo8 = ReadSwitch("QO8Compatible");
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();

    if (lv::WholePlanes(*this, *src) && layout.bayer) {
        const BayerKernel kernel = ChooseBayerKernel(cfa, slope, qo8);
        const bool ok = lv::RunPlaneKernel(*src, *this, 0, r, [&](halide_buffer_t* in, halide_buffer_t* out) {
            return kernel(in, bHot != 0, float(hotThreshold), bCool != 0, float(coolThreshold), out);
        });
        // A failed kernel falls through to the loop, which writes each site again, so nothing has
        // to be undone here.
        if (ok) {
            record.commit();
            return true;
        }
    }

    const int x0 = CellOriginX(r.left), y0 = CellOriginY(r.top, layout.bayer);
    const int step = layout.step;
    ShowProgressInit(showProgress, kCaptionNoiseCut,
                     r.Empty() ? 0 : int(layout.sites.size()) * ((r.bottom - y0) / step));
    const lv::PlaneRows drows(*this, 0, true), srows(*src, 0);
    const lf::BlockSource blocks(*src, 0);
    // One site per pass, so a single mask is valid for all the pixels visited and x can advance by
    // the cell size.
    for (const Site& site : layout.sites) {
        if (r.Empty()) break;
        const SiteMask sm = MakeSiteMask(layout, site);
        SiteRows(y0, site.sy, step, r.bottom, [&](int y) {
            std::optional<lv::HeldRow> dh, sh;
            // Rows are fetched from column 0 because x is an absolute column here and may start
            // left of the rectangle, at the cell origin.
            float* d = drows.Row(0, y, dh);
            const float* s = srows.Row(0, y, sh);
            CFilterBlock block;
            (void)blocks.Set(block, sm.r, y);  // the plane was checked with the source
            for (int x = x0 + site.sx; x < r.right; x += step) {
                const float p = s[x];
                const float* sorted = block.GetSortedBlock(&sm.mask, x);
                // The neighbours are used in ascending order, so these are the smallest and the
                // largest of the four. The centre pixel is not among them; otherwise neither test
                // below could succeed.
                const float lo = sorted[0], hi = sorted[3];
                float v = p;
                // Cheap tests come first, because CompareArea fetches five rows on each call. The
                // replacement is the nearest neighbour value and not a median: with neighbours
                // 0.4, 0.5, 0.5, 0.6, a pixel of 0.9 and a hot threshold of 0.2, Ratio is about
                // 0.333 and the pixel may become 0.6.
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
    return true;
}

// --- Rank filter ---

int CImgFilterMisc::GetMinMaxFilterNmax(double radius) {
    // Returns the number of pixels in the window. It is built from the same CeilRadius and
    // MakeMask calls as in MinMaxFilter, so the valid indexes there run from 0 to this number
    // minus 1; keep the two in step.
    CFilterMatrix mask;
    return mask.MakeMask(CeilRadius(radius), radius);
}

// Picks the value of a given rank from each pixel's window, with a radius and a rank per plane.
// The arrays have three entries, hence the limit of three planes.
void CImgFilterMisc::MinMaxFilter(const double radius[3], const int index[3], CZylImage* source,
                                  lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (!SameShape(*this, source) || GetPlanes() > 3) return;
    lumivex::ImageParameters params;
    // Compares all three entries even when the image has fewer planes. A one-plane image whose
    // unused entries differ is therefore recorded with vectors.
    const bool scalar =
        radius[0] == radius[1] && radius[1] == radius[2] && index[0] == index[1] && index[1] == index[2];
    if (scalar) {
        params.set("radius", radius[0]);
        // The history counts ranks from 1, the arguments from 0, so the minimum is recorded as
        // index 1.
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
    // The kernels are tried only if all planes ask for the minimum or all ask for the maximum. One
    // plane with index 0 and another with the last index makes both flags false, and RankRows does
    // the work.
    bool minimum = planes > 0, maximum = planes > 0;
    for (int p = 0; p < planes; ++p) {
        minimum = minimum && index[p] == 0;
        maximum = maximum && index[p] == c[std::size_t(p)] - 1;
    }
    std::vector<int> general;
    if ((minimum || maximum) && lv::WholePlanes(*this, *src)) {
        for (int p = 0; p < planes; ++p) {
            // When the window has a single pixel, index 0 is both first and last and both flags
            // are true; the minimum is then chosen.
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
    // Replaces the pixels marked by a positive map value with a local median and copies the rest.
    // The map must match in width and height but may have fewer planes.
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
        // Planes the map does not have are driven by its first plane, so a one-plane map marks the
        // same pixels in each colour.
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
            // Rank 2 of the five pixels is the median, and the marked pixel takes part in it. A
            // defect of 0.9 among 0.4, 0.5, 0.5 and 0.6 yields 0.5. Map values of 0, below 0 or
            // NaN leave the pixel as it is.
            for (int x = r.left; x < r.right; ++x)
                d[x - r.left] = m[x - r.left] > 0.0f ? block.GetRank(&mask, x, 2) : s[x - r.left];
            (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    ShowProgressEnd();
    record.commit();
}

// The mosaic variant takes neighbours of the same colour class only. It handles a single plane,
// reads only the first plane of the map and hands over to the plain variant when there is no
// pattern.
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
            // The loop walks one site, so map, source and destination share the absolute column x.
            // A marked pixel takes the last of its four sorted neighbours, the element CFANoiseCut
            // calls hi; its own value has no influence.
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
    // Convolves each plane with a kernel built from radius, angle and brighter, then mixes the
    // result with the source by strength.
    if (!SameShape(*this, source)) return;
    lumivex::ImageParameters params;
    params.set("radius", radius);
    params.set("angle", angle);
    // The history stores the excess over 1, so a brighter of 1.2 is recorded as about 0.2. The
    // kernel is still built from the full value.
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
            // The buffer is created for each row because several rows may run at once.
            // CalcFilterRow fills it from r.left on, so its index is the offset in the rectangle.
            std::vector<float> conv(std::size_t(r.Width()));
            block.CalcFilterRow(&kernel, r.left, r.right, conv.data());
            // A strength of 0 returns the source and 1 the convolution. The strength is not
            // clamped, so a value outside that range extrapolates beyond the two.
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
    // The blur half-size doubles the truncated radius while the Laplacian one rounds up: 2.7 gives
    // blur = 4 and lap = 3. A radius of 0 gives 1 and 0, and NaN does the same because both
    // comparisons fail. Capping happens before the conversion to int.
    const double t = std::trunc(radius);
    const int blur = t >= 1.0 ? int(std::min(2.0 * t, double(kMaxHalfSize))) : 1;
    const double c = std::ceil(radius);
    const int lap = c >= 1.0 ? int(std::min(c, double(kMaxHalfSize))) : 0;
    if (nBlur) *nBlur = blur;
    if (nLap) *nLap = lap;
    // The largest of the three is the reach a caller has to provide for around the area. Both
    // output pointers may be null.
    return std::max({blur, lap, laplacian_radius});
}

namespace {

// Level of a value on the 0..255 display scale, single precision, clamped.
inline float Level255(double v, double min, double range) {
    // Clamping keeps the levels inside the scale the threshold is given in. The caller must
    // already have excluded a range of 0.
    const float l = float((v - min) / range * 255.0);
    return std::clamp(l, 0.0f, 255.0f);
}

}  // namespace

// Blurs dark, flat parts fully and fades the blur out where the blurred brightness or the
// Laplacian rises above the threshold. Planes take one of three routes: a plain copy without a
// usable range, a kernel, or the loop at the end.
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

    // This loop does two jobs. It prepares the filter object of each plane, which the general loop
    // later gets through GetFilterProc, and it collects the weights the kernel needs. It therefore
    // has to run before either route.
    std::array<std::vector<float>, 3> weights;
    for (int p = 0; p < planes; ++p) {
        CFilterMatrix mean;
        (void)mean.MakeMean(nBlur, radius, weight);       // always 1
        (void)MakeFilterProc(src, &mean, p, 1);           // the source was checked above
        std::vector<float>& w = weights[std::size_t(p)];  // the disc's centre row, normalised
        float sum = 0.0f;
        // Two passes are needed, since the divisor is known only after the first. A centre row of
        // 1, 2, 1 becomes 0.25, 0.5, 0.25, so the weights add up to 1 and the blur keeps the
        // brightness.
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
        // Block-held images cannot be given to the kernel as one array, so their planes go to the
        // general loop, as do those whose kernel call fails.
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
    // The distance over which the weights fall from 1 to 0, at most 255. A threshold of 55 gives
    // 200; a negative threshold stops at 255.
    const double D = 255.0 - threshold < 255.0 ? 255.0 - threshold : 255.0;
    const bool full = !(threshold < 255.0);  // D of 0 or below: the blur everywhere
    ShowProgressInit(showProgress, kCaptionDenoise, r.Height() * int(general.size()));
    for (int p : general) {
        // The plane is selected before its filter object is used. The object was made for this
        // plane number by the weights loop above.
        SetFilterProcPln(p);
        CFilterProc& proc = GetFilterProc(p);
        CFilterMatrix lap;
        (void)lap.MakeLaplacian(std::max(nLap, 1), radius);  // always 1
        const double min = GetLevelMin(p), range = GetLevelRange(p);
        const lv::PlaneRows drows(*this, p, true), srows(*src, p);
        const lf::BlockSource blocks(*src, p);
        // One buffer serves all the rows of the plane, which works only because the row loop runs
        // on one thread.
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
                    // With a threshold of 55, D is 200. A blurred level of 155 gives wB = 1 - 100
                    // / 200 = 0.5, and a Laplacian level of 20 gives wL = 1, so C is 0.5 and the
                    // pixel ends halfway between source and blur.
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

// Takes colour out of dark pixels by pulling the first three planes towards their common
// luminance. The area comes from rect through NormalizeRect and not from a context, and no history
// record is made.
void CImgFilterMisc::ColorNoiseCut(double threshold, double margin, double strength, CZylImage* source, CRect* rect,
                                   int showProgress) {
    if (!SameShape(*this, source) || GetPlanes() < 3) return;
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    lv::Rect r;
    NormalizeRect(rect, r.left, r.top, r.right, r.bottom);
    if (r.Empty()) return;
    // Threshold and margin are added on the 0..255 scale and brought to 0..1, where the channels
    // are compared: 40 and 11 give 0.2.
    const float T = float((threshold + margin) / 255.0);
    double min[3], range[3];
    bool ranged = true;
    for (int c = 0; c < 3; ++c) {
        min[c] = GetLevelMin(c), range[c] = GetLevelRange(c);
        // One unusable range disables the correction for all three planes, because the luminance
        // mixes them. The rows are then copied unchanged instead of being divided by 0.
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
            // It is enough for one channel to be below T. The second test skips neutral pixels,
            // whose channels are equal and have no colour to remove.
            if ((T > n0 || T > n1 || T > n2) && std::max({n0, n1, n2}) > std::min({n0, n1, n2})) {
                // The luminance is taken before any channel changes. For 10, 20, 60 it is about
                // 21.59, and a strength of 0.5 gives about 15.8, 20.8 and 40.8. The weights add up
                // to 1, so a strength of 1 makes the pixel neutral and 0 leaves it alone.
                const double Y = 0.2989 * v[0] + 0.5866 * v[1] + 0.1145 * v[2];
                for (float& c : v) c = float((Y - c) * strength + c);
            }
            for (int c = 0; c < 3; ++c) d[c][i] = float(double(v[c]) / 255.0 * range[c] + min[c]);
        }
        (void)ShowProgress(3);  // the operation always runs to its end
    }
    ShowProgressEnd();
}

// --- Background smoothing ---

namespace {

constexpr int kCaptionBkgSmooth = 6123;
constexpr int kCaptionContour = 6171;
constexpr int kCaptionCustom = 6175;
constexpr int kCaptionFalseColor = 6193;
constexpr int kCaptionLabDenoise = 6206;

// The planes the convolution objects and the per-colour arrays serve.
bool ConvShape(const CZylImage& dst, const CZylImage* src) { return SameShape(dst, src) && dst.GetPlanes() <= 3; }

}  // namespace

// Smooths values up to max and leaves brighter ones untouched, with a ramp of width buffer below
// max that hides the transition. Kernel type 0 is a Gaussian and 1 a weighted mean; other types
// are refused.
void CImgFilterMisc::BkgSmooth(const double max[3], const double buffer[3], int kernelType, const double strength[3],
                               double weight, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                               int showProgress) {
    if (!ConvShape(*this, source) || (kernelType != 0 && kernelType != 1)) return;
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const int planes = GetPlanes();
    for (int p = 0; p < planes; ++p) {
        CFilterMatrix kernel;
        if (kernelType == 0) {
            (void)kernel.MakeGaussian(strength[p]);  // always 1
        } else {
            const double t = std::trunc(strength[p]);
            // Works from the truncated strength and caps the half-size at 16384. A strength below
            // 1, or NaN, takes the smallest half-size of 1.
            const int n = t >= 1.0 ? std::min(2 * lf::IntRadius(t), 16384) : 1;
            (void)kernel.MakeMean(n, strength[p], weight);  // always 1
        }
        // All filter objects are made before the first pixel is written, so a failure here leaves
        // the destination's pixels untouched.
        if (!MakeFilterProc(src, &kernel, p, 1)) return;
    }
    ShowProgressInit(showProgress, kCaptionBkgSmooth, std::max(r.Height(), 0) * planes);
    for (int p = 0; p < planes && !r.Empty(); ++p) {
        const float T = float(max[p]);
        const double lmin = GetLevelMin(p);
        // Converts the buffer from the 0..255 scale to pixel units, plus the tiny error made when
        // the level minimum is rounded to float. With a range of 1, a minimum of 0, a buffer of 51
        // and a max of 0.5, B is 0.2 and L is 0.3.
        const float B = float(buffer[p] / 255.0 * GetLevelRange(p) + lmin - double(float(lmin)));
        const float L = float(max[p] - double(B));
        CFilterProc& proc = GetFilterProc(p);
        const lv::PlaneRows drows(*this, p, true), srows(*src, p);
        lf::ParallelRows(r.top, r.bottom, proc.GetThreadCount(), [&](int y) {
            std::vector<float> w(std::size_t(r.Width()));
            // The smoothed row is complete before the source and destination rows are held. The
            // buffer is local to the row because rows may run in parallel.
            proc.CalcRow(y, r.left, r.right, w.data());
            {
                std::optional<lv::HeldRow> dh, sh;
                float* d = drows.Row(r.left, y, dh);
                const float* s = srows.Row(r.left, y, sh);
                for (int i = 0; i < r.Width(); ++i) {
                    const float v = s[i];
                    if (v > T) {
                        d[i] = v;
                        continue;
                    }
                    // Capping at T keeps bright neighbours, which the blur spreads outwards, from
                    // lifting the background above the threshold.
                    const float sm = std::min(T, w[std::size_t(i)]);
                    if (v <= L) {
                        d[i] = sm;
                    } else {
                        // Runs from 0 at L to 1 at T, so the result meets the untouched values
                        // without a step. With L = 0.3 and B = 0.2, a value of 0.4 is half
                        // smoothed. When B is 0, L equals T and the branch above has already taken
                        // the value, so there is no division by 0.
                        const float a = (v - L) / B;
                        d[i] = (1.0f - a) * sm + a * v;
                    }
                }
            }
            (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    ShowProgressEnd();
}

// --- Custom kernels ---

std::tuple<int, std::vector<double>> CImgFilterMisc::ReductionCustomFilter(int radius, const double* kernel) {
    // Strips outer rings that are entirely 0 and returns the smaller radius with its coefficients.
    // The kernel must hold (2 * radius + 1) squared values in row order. Bad input gives radius 0
    // and an empty list.
    if (radius < 0 || !kernel) return {0, {}};
    const std::size_t side0 = std::size_t(2 * radius + 1);
    std::vector<double> k(kernel, kernel + side0 * side0);
    int n = radius;
    // A 5 x 5 kernel with zeros all round its edge becomes 3 x 3 with n = 1, and the new edge is
    // tested again. A kernel of nothing but zeros ends as a single 0 with n = 0.
    while (n > 0) {
        const std::size_t side = std::size_t(2 * n + 1);
        auto at = [&](std::size_t row, std::size_t col) { return k[row * side + col]; };
        bool zero = true;  // NaN compares unequal to 0: it keeps its ring
        for (std::size_t i = 0; i < side && zero; ++i)
            zero = at(0, i) == 0.0 && at(side - 1, i) == 0.0 && at(i, 0) == 0.0 && at(i, side - 1) == 0.0;
        if (!zero) break;
        std::vector<double> inner;
        inner.reserve((side - 2) * (side - 2));
        for (std::size_t row = 1; row + 1 < side; ++row)
            for (std::size_t col = 1; col + 1 < side; ++col) inner.push_back(at(row, col));
        // The copy is replaced only after the inner values have been collected, since the lambda
        // reads from it. The caller's array is never changed.
        k = std::move(inner);
        --n;
    }
    return {n, std::move(k)};
}

namespace {

// The user's kernel as a matrix; false for a radius or size it cannot have.
bool CustomMatrix(CFilterMatrix& m, int radius, const double* kernel) {
    // Turns running out of memory for a huge radius into the same false as bad input, so the
    // Custom overloads can check all kernels before they touch a pixel or the history.
    if (radius < 0 || !kernel) return false;
    try {
        return m.SetMtx(radius, kernel, 0) != 0;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

// Convolves each plane with its own kernel and blends the result in only where the value lies
// inside the threshold band. The other two overloads take one kernel for all planes; the first of
// them ends up here.
void CImgFilterMisc::Custom(const int radius[3], double* const kernel[3], const int use_dark_threshold[3],
                            const double dark_threshold[3], const double dark_buffer[3],
                            const int use_highlight_threshold[3], const double highlight_threshold[3],
                            const double highlight_buffer[3], const int use_brighter[3], const double brighter[3],
                            CZylImage* source, lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (!ConvShape(*this, source)) return;
    std::array<CFilterMatrix, 3> m;
    // All three kernels are checked, even for an image with fewer planes, so the caller has to
    // fill all three entries.
    for (int k = 0; k < 3; ++k)
        if (!CustomMatrix(m[std::size_t(k)], radius[k], kernel[k])) return;
    lumivex::ImageParameters params;
    static constexpr const char* kRadius[3] = {"radius_r", "radius_g", "radius_b"};
    static constexpr const char* kFilter[3] = {"filter_r", "filter_g", "filter_b"};
    for (int k = 0; k < 3; ++k) {
        // The reduced kernel is used for the history only. The filter runs with the radius and
        // coefficients as given; the dropped rings are zeros.
        auto [n, values] = ReductionCustomFilter(radius[k], kernel[k]);
        params.set(kRadius[k], std::int32_t(n));
        params.set(kFilter[k], values);
    }
    const lf::ThresholdArgs t{use_dark_threshold,      dark_threshold,      dark_buffer,
                              use_highlight_threshold, highlight_threshold, highlight_buffer};
    t.Record(params, "dark_buffer", "highlight_buffer");
    params.set("use_brighter", lf::Flags(use_brighter));
    params.set("brighter", lf::Doubles(brighter));
    auto record = lumivex::make_unary_history_committer(this, "custom_filter", source, params, context);
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const int planes = GetPlanes();
    ShowProgressInit(showProgress, kCaptionCustom, std::max(r.Height(), 0) * planes);
    for (int p = 0; p < planes && !r.Empty(); ++p) {
        const tagThresholdBand band = t.Band(*src, p);
        const float b = lf::SafeBrighterFraction(brighter[p]);
        const bool useBrighter = use_brighter[p] != 0;
        const CFilterMatrix& kernelP = m[std::size_t(p)];
        const int n = radius[p];
        const lv::PlaneRows drows(*this, p, true), srows(*src, p);
        const lf::BlockSource blocks(*src, p);
        lf::ParallelRows(r.top, r.bottom, [&](int y) {
            // The inner scope ends the block's life as soon as the row is filtered, before the
            // source and destination rows are held.
            std::vector<float> w(std::size_t(r.Width()));
            {
                CFilterBlock block;
                (void)blocks.Set(block, n, y);  // the plane was checked with the source
                block.CalcFilterRow(&kernelP, r.left, r.right, w.data());
            }
            std::optional<lv::HeldRow> dh, sh;
            float* d = drows.Row(r.left, y, dh);
            const float* s = srows.Row(r.left, y, sh);
            for (int i = 0; i < r.Width(); ++i) {
                const float v = s[i];
                // Values outside the band are copied, so the filtered value counts only between
                // the dark and highlight limits.
                if (!lumivex::filter::InBand(band, v)) {
                    d[i] = v;
                    continue;
                }
                float D = lumivex::filter::BlendThreshold(band, v, w[std::size_t(i)]);
                // Limits darkening only: a result below the source moves back by the fraction b.
                // With v = 0.6, D = 0.2 and b = 0.25 the pixel becomes 0.3. A result above the
                // source stays as it is.
                if (useBrighter && D < v) D = D + (v - D) * b;
                d[i] = D;
            }
            (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    ShowProgressEnd();
    record.commit();
}

void CImgFilterMisc::Custom(int radius, double* kernel, int use_dark_threshold, double dark_threshold,
                            double dark_buffer, int use_highlight_threshold, double highlight_threshold,
                            double highlight_buffer, int use_brighter, double brighter, CZylImage* source,
                            lumivex::ImageProcExecuteContext* context, int showProgress) {
    // The probe exists only to test the kernel; the called overload builds its own matrices.
    // Testing here avoids a history record for a call that would do nothing.
    CFilterMatrix probe;
    if (!ConvShape(*this, source) || !CustomMatrix(probe, radius, kernel)) return;
    const lf::SingleThreshold t(use_dark_threshold, dark_threshold, dark_buffer, use_highlight_threshold,
                                highlight_threshold, highlight_buffer);
    lumivex::ImageParameters params;
    auto [n, values] = ReductionCustomFilter(radius, kernel);
    params.set("radius", std::int32_t(n));
    params.set("filter", values);
    t.Record(params, "dark_buffer", "highlight_buffer");
    if (use_brighter) params.set("brighter", brighter);
    // This committer is created before the nested call, which creates one of its own, and commits
    // after it. The record made here holds the single values, not the tripled ones.
    auto record = lumivex::make_unary_history_committer(this, "custom_filter", source, params, context);
    const int radii[3] = {radius, radius, radius};
    double* const kernels[3] = {kernel, kernel, kernel};
    const lf::IntTriple ub(use_brighter);
    const lf::Triple br(brighter);
    Custom(radii, kernels, t.useDark, t.dark, t.darkBuffer, t.useHighlight, t.highlight, t.highlightBuffer, ub.v, br.v,
           source, context, showProgress);
    record.commit();
}

// The plain variant writes the convolution as it is, without thresholds, blending or history, and
// takes its area from rect through NormalizeRect.
void CImgFilterMisc::Custom(int radius, double* kernel, CZylImage* source, CRect* rect, int showProgress) {
    CFilterMatrix m;
    if (!ConvShape(*this, source) || !CustomMatrix(m, radius, kernel)) return;
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    lv::Rect r;
    NormalizeRect(rect, r.left, r.top, r.right, r.bottom);
    const int planes = GetPlanes();
    ShowProgressInit(showProgress, kCaptionCustom, std::max(r.Height(), 0) * planes);
    for (int p = 0; p < planes && !r.Empty(); ++p) {
        const lv::PlaneRows drows(*this, p, true);
        const lf::BlockSource blocks(*src, p);
        // Shared by all rows of the plane, so the row loop has to stay on one thread.
        std::vector<float> w(std::size_t(r.Width()));
        for (int y = r.top; y < r.bottom; ++y) {
            {
                CFilterBlock block;
                (void)blocks.Set(block, radius, y);  // the plane was checked with the source
                block.CalcFilterRow(&m, r.left, r.right, w.data());
            }
            std::optional<lv::HeldRow> dh;
            std::copy(w.begin(), w.end(), drows.Row(r.left, y, dh));
            (void)ShowProgress(1);  // the operation always runs to its end
        }
    }
    ShowProgressEnd();
}

// --- Contours ---

namespace {

// The four sample positions of coordinate v: v - 0.666666 advanced by
// 0.333333 three times in double, each truncated. The rounding of the
// additions puts the third sample on either side of v.
std::array<int, 4> SamplePositions(int v) {
    // Truncation is towards zero, so for v = 0 the samples -0.67 and -0.33 become 0 and not -1.
    // For larger v the positions are v - 1 or v. No sample can therefore leave the image, and
    // ContourFilter needs no bounds check.
    std::array<int, 4> s{};
    double c = double(v) - 0.666666;
    for (int i = 0; i < 4; ++i) {
        s[std::size_t(i)] = int(std::trunc(c));
        c += 0.333333;
    }
    return s;
}

}  // namespace

// Cuts the brightness into steps and draws the lines where neighbouring samples fall on different
// steps. Each pixel looks at a 4 x 4 grid of samples from its own row and column and the ones
// before them; the result goes to all output planes alike.
void CImgFilterMisc::ContourFilter(int step, int procOutsideOfLevel, CZylImage* source,
                                   lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (!SameShape(*this, source)) return;
    lumivex::ImageParameters params;
    params.set("step", std::int32_t(step));
    params.set("proc_outside_of_level", procOutsideOfLevel != 0);
    auto record = lumivex::make_unary_history_committer(this, "contour", source, params, context);
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    // Fewer than two steps would leave no boundary to draw, so smaller values are raised to 2. The
    // history keeps the value as passed.
    const float N = float(std::max(2, step));
    const float Q = N / 255.0f;
    const bool clampLevels = procOutsideOfLevel == 0;
    const int outPlanes = IsColor() ? std::min(GetPlanes(), 3) : 1;
    float base[3] = {}, unit[3] = {};
    // Prepared for the last step, which maps a result on the 0..255 scale into the display range
    // of each destination plane.
    for (int k = 0; k < outPlanes; ++k) base[k] = float(GetLevelMin(k)), unit[k] = float(GetLevelRange(k) / 255.0);
    const bool colour = src->IsColor() && src->GetPlanes() >= 3;
    const int inPlanes = colour ? 3 : 1;
    double smin[3] = {}, srange[3] = {};
    for (int k = 0; k < inPlanes; ++k) smin[k] = src->GetLevelMin(k), srange[k] = src->GetLevelRange(k);
    // A plane without a display range has no brightness.
    auto scaled = [&](float v, int k) {
        return srange[k] != 0.0 ? float((double(v) - smin[k]) / srange[k] * 255.0) : 0.0f;
    };
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const int W = GetWidth();
    // The positions depend only on the column, so they are worked out once, and the parallel rows
    // then only read them.
    std::vector<std::array<int, 4>> cols(std::size_t(std::max(W, 0)));
    for (int x = 0; x < W; ++x) cols[std::size_t(x)] = SamplePositions(x);
    const bool whole = lv::WholePlanes(*this, *src);
    ShowProgressInit(showProgress, kCaptionContour, std::max(r.Height(), 0));
    if (!r.Empty()) {
        std::array<std::optional<lv::PlaneRows>, 3> srows, drows;
        for (int k = 0; k < inPlanes; ++k) srows[std::size_t(k)].emplace(*src, k);
        for (int k = 0; k < outPlanes; ++k) drows[std::size_t(k)].emplace(*this, k, true);
        // A sample lies at most one column to the left of its pixel, so one extra column is
        // enough, except at the image edge.
        const int x0 = std::max(r.left - 1, 0);
        lf::ParallelRows(r.top, r.bottom, whole ? CParallel::GetMaxThreads() : 1, [&](int y) {
            const std::array<int, 4> rows = SamplePositions(y);
            // The levels of each sample row over the columns the row reads.
            std::array<std::vector<float>, 4> level;
            for (int i = 0; i < 4; ++i) {
                // The four positions cover at most two different rows, the previous one and the
                // current one. Equal neighbours in the list share their levels, which saves
                // reading and scaling the row again.
                if (i > 0 && rows[std::size_t(i)] == rows[std::size_t(i - 1)]) {
                    level[std::size_t(i)] = level[std::size_t(i - 1)];
                    continue;
                }
                std::vector<float>& lv_ = level[std::size_t(i)];
                // Sized for the full width because the column positions are absolute. Entries left
                // of x0 and from r.right on keep their 0 and are never read.
                lv_.assign(std::size_t(W), 0.0f);
                std::optional<lv::HeldRow> h[3];
                const float* s[3] = {};
                for (int k = 0; k < inPlanes; ++k) s[k] = srows[std::size_t(k)]->Row(0, rows[std::size_t(i)], h[k]);
                for (int x = x0; x < r.right; ++x) {
                    float bright;
                    if (colour) {
                        const float R = scaled(s[0][x], 0), G = scaled(s[1][x], 1), B = scaled(s[2][x], 2);
                        bright = float(0.587 * double(G) + 0.299 * double(R) + 0.114 * double(B));
                    } else {
                        bright = scaled(s[0][x], 0);
                    }
                    // Brings 0..255 to 0..N, and the truncation below turns it into a step number.
                    // With N = 10 a brightness of 127 gives 4.98, step 4, and 128 gives 5.02, step
                    // 5, so a contour runs between them.
                    float v = bright * Q;
                    // Without the clamp, brightness outside the display range goes on producing
                    // further steps, and so contours of its own.
                    if (clampLevels) v = std::clamp(v, 0.0f, N);
                    lv_[std::size_t(x)] = std::trunc(v);
                }
            }
            std::vector<std::optional<lv::HeldRow>> dh(static_cast<std::size_t>(outPlanes));
            std::vector<float*> d(static_cast<std::size_t>(outPlanes));
            for (int k = 0; k < outPlanes; ++k)
                d[std::size_t(k)] = drows[std::size_t(k)]->Row(r.left, y, dh[std::size_t(k)]);
            for (int x = r.left; x < r.right; ++x) {
                const std::array<int, 4>& c = cols[std::size_t(x)];
                float g[4][4];
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j) g[i][j] = level[std::size_t(i)][std::size_t(c[std::size_t(j)])];
                float S = 0.0f;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) {
                        const float tl = g[i][j], tr = g[i][j + 1], bl = g[i + 1][j], br = g[i + 1][j + 1];
                        // Counts differences along the top, the bottom and both diagonals. A
                        // change between columns raises all four, one between rows only the two
                        // diagonals.
                        const int e = (tl != tr) + (bl != br) + (tr != bl) + (tl != br);
                        S += float(255 * e);
                    }
                // The mean over the nine cells. A plain column edge crosses three cells with e =
                // 4, so 12 * 255 / 9 is about 340; a row edge gives about 170. The value is not
                // clamped, and a flat area gives 0, which is written as the plane's level minimum.
                S = S * 0.11111111f;
                for (int k = 0; k < outPlanes; ++k) d[std::size_t(k)][x - r.left] = S * unit[k] + base[k];
            }
            if (!whole) (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    ShowProgressEnd();
    record.commit();
}

// --- False colour ---

void CImgFilterMisc::FalseColorCut(int r, int g, int b, double threshold, double weight, CZylImage* source,
                                   lumivex::ImageProcExecuteContext* context, int showProgress) {
    // Finds pixels whose green-to-red and blue-to-red ratios are close to those of the given
    // colour and evens out the channel that dominates it. Brightness plays no part, since only
    // ratios are compared.
    if (!SameShape(*this, source) || GetPlanes() < 3) return;
    lumivex::ImageParameters params;
    params.set("r", std::int32_t(r));
    params.set("g", std::int32_t(g));
    params.set("b", std::int32_t(b));
    params.set("threshold", threshold * 100.0);
    params.set("weight", weight);
    auto record = lumivex::make_unary_history_committer(this, "false_color_correction", source, params, context);
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const lv::Rect rect = lv::ProcessingRect(*this, context);
    ShowProgressInit(showProgress, kCaptionFalseColor, std::max(rect.Height(), 0));
    // The division is in double, so an r of 0 gives infinity or NaN instead of failing. The limits
    // derived from it then admit no pixel, and the image comes out unchanged.
    const double tg = double(g) / double(r), tb = double(b) / double(r);
    // The tolerance is relative to the target ratio. With r = 200, g = 100 and a threshold of 0.1
    // the target is 0.5, and ratios between 0.45 and 0.55 match.
    const double gLo = tg - tg * threshold, gHi = tg + tg * threshold;
    const double bLo = tb - tb * threshold, bHi = tb + tb * threshold;
    // Decided once from the reference colour and not for each pixel. On a tie red wins over the
    // others and green wins over blue.
    const int dominant = r >= g && r >= b ? 0 : g > r && g >= b ? 1 : 2;
    if (!rect.Empty()) {
        const lv::PlaneRows d0(*this, 0, true), d1(*this, 1, true), d2(*this, 2, true);
        const lv::PlaneRows s0(*src, 0), s1(*src, 1), s2(*src, 2);
        lf::ParallelRows(rect.top, rect.bottom, [&](int y) {
            {
                std::optional<lv::HeldRow> h[6];
                float* d[3] = {d0.Row(rect.left, y, h[0]), d1.Row(rect.left, y, h[1]), d2.Row(rect.left, y, h[2])};
                const float* s[3] = {s0.Row(rect.left, y, h[3]), s1.Row(rect.left, y, h[4]),
                                     s2.Row(rect.left, y, h[5])};
                for (int i = 0; i < rect.Width(); ++i) {
                    const double v[3] = {double(s[0][i]), double(s[1][i]), double(s[2][i])};
                    double n[3] = {v[0], v[1], v[2]};
                    // A red value of 0 gives infinity or NaN, which lies inside no finite
                    // interval, so such a pixel does not match.
                    const double gr = v[1] / v[0], br = v[2] / v[0];
                    if (gr > gLo && gr < gHi && br > bLo && br < bHi)
                        n[dominant] = dominant == 0   ? (v[1] + v[2]) * 0.5
                                      : dominant == 1 ? (v[0] + v[2]) * 0.5
                                                      : (v[0] + v[1]) * 0.5;
                    // Non-matching pixels take the same path with n equal to v, which returns v up
                    // to rounding. For a red-dominant match of 0.8, 0.4, 0.4 and a weight of 0.5,
                    // red goes to 0.6.
                    for (int c = 0; c < 3; ++c) d[c][i] = float((1.0 - weight) * v[c] + weight * n[c]);
                }
            }
            (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    ShowProgressEnd();
    record.commit();
}

// --- Non-local means ---

namespace {

// Pixels computed side by side: every pixel keeps its own sums in the
// order of the scalar loop, so the lanes change no value.
constexpr int kLanes = 8;

// The padded copy of the area: reflected by rS + rT on every side, with
// kLanes spare zero columns on the right for the last group of pixels.
cv::Mat PaddedArea(const cv::Mat& src, int border) {
    cv::Mat p;
    // Isolated: an area that is a view into a larger matrix is padded from
    // itself, never from the pixels around it.
    cv::copyMakeBorder(src, p, border, border, border, border, cv::BORDER_REFLECT | cv::BORDER_ISOLATED,
                       cv::Scalar::all(0));
    // The last group may start at the last column. With W = 9 it starts at 8, and its eight lanes
    // reach up to seven columns past the padded area. The engines drop the results of lanes beyond
    // W, so the zeros never show.
    cv::Mat wide = cv::Mat::zeros(p.rows, p.cols + kLanes, p.type());
    p.copyTo(wide(cv::Rect(0, 0, p.cols, p.rows)));
    return wide;
}

// exp(max(-(d2 / TT) k, -50)) in single precision.
inline float PatchWeight(float d2, int TT, float k) { return std::exp(std::max(-(d2 / float(TT)) * k, -50.0f)); }

// On unless the registry turns it off. It decides between the Halide and the plain engine for
// one-plane images in NlMeansDenoise and for the lightness in LabDenoise.
bool ReadHalideSwitch() {
    int on = 1;
    (void)lumivex::CRegistry::Read("Dialog\\NlMeansDenoise", "Halide", 1, &on, lumivex::CRegistry::TYPE_BOOL);
    return on != 0;
}

// Half-size of the Gaussian of a mask or colour blur.
int BlurHalfSize(double sigma) {
    // A sigma of 2 gives 5.6 + 1, truncated to 6, and so a kernel of 13 values. The negated test
    // sends NaN and negative values to 1, and the cap is applied before the conversion to int.
    const double t = std::trunc(sigma * 2.8 + 1.0);
    if (!(t >= 1.0)) return 1;
    return t > double(kMaxHalfSize) ? kMaxHalfSize : int(t);
}

}  // namespace

// Replaces each pixel by a mean of the pixels in its search window, weighted by how alike the
// patches around them are. The progress image serves only for unlocking and reporting. A wrong
// matrix type raises an OpenCV error and an empty one returns empty.
cv::Mat lf::fastNlMeansDenoising32F(CZylImage& progress, const cv::Mat& src, float h, int searchWindowSize,
                                    int templateWindowSize) {
    if (src.type() != CV_32F)
        cv::error(cv::Error::StsAssert, "src.type() == CV_32F", "CImgFilterMisc::fastNlMeansDenoising32F",
                  "ImgFilterMisc", __LINE__);
    cv::Mat dst = cv::Mat::zeros(src.size(), src.type());
    if (src.empty()) return dst;
    const int rS = std::max(searchWindowSize / 2, 0), rT = std::max(templateWindowSize / 2, 0);
    // The lower limit keeps the division below finite when h is 0 or negative.
    const float hh = std::max(h, 1e-5f);
    const float k = 1.0f / (hh * hh);
    // For an odd size this is the number of terms in a patch distance, 49 for 7, so the weight
    // depends on the mean squared difference and not on the patch size.
    const int TT = templateWindowSize * templateWindowSize;
    const int border = rS + rT;
    const cv::Mat P = PaddedArea(src, border);
    const int W = src.cols;
    lf::ParallelRows(0, src.rows, [&](int y) {
        float* out = dst.ptr<float>(y);
        const int cy = y + border;
        for (int x0 = 0; x0 < W; x0 += kLanes) {
            const int cx = x0 + border;
            float acc[kLanes] = {}, sum[kLanes] = {};
            for (int dy = -rS; dy <= rS; ++dy)
                for (int dx = -rS; dx <= rS; ++dx) {
                    // The pixel itself is left out: its distance is 0, so its weight of 1 would
                    // outdo the others. It comes back only as the fallback when no other pixel
                    // counts.
                    if (dx == 0 && dy == 0) continue;
                    float d2[kLanes] = {};
                    for (int ty = -rT; ty <= rT; ++ty) {
                        const float* a = P.ptr<float>(cy + dy + ty) + cx + dx;
                        const float* b = P.ptr<float>(cy + ty) + cx;
                        for (int tx = -rT; tx <= rT; ++tx)
                            for (int l = 0; l < kLanes; ++l) {
                                const float diff = a[tx + l] - b[tx + l];
                                d2[l] += diff * diff;
                            }
                    }
                    const float* c = P.ptr<float>(cy + dy) + cx + dx;
                    for (int l = 0; l < kLanes; ++l) {
                        const float w = PatchWeight(d2[l], TT, k);
                        // Weights of 1e-5 or less are dropped, which happens once the scaled
                        // distance passes about 11.5. The floor of -50 in PatchWeight is far
                        // beyond that, so it never lets a pixel in.
                        if (w > 1e-5f) {
                            acc[l] += w * c[l];
                            sum[l] += w;
                        }
                    }
                }
            const float* own = P.ptr<float>(cy) + cx;
            // The second condition discards lanes that lie past the image's last column. If no
            // neighbour was similar enough, the sum is 0 and the pixel keeps its own value instead
            // of being divided by 0.
            for (int l = 0; l < kLanes && x0 + l < W; ++l) out[x0 + l] = sum[l] > 1e-5f ? acc[l] / sum[l] : own[l];
        }
        progress.UnlockAll();
        (void)progress.ShowProgress(1);
    });
    return dst;
}

// The three-channel version gives all channels of a neighbour one common weight, so they are
// averaged from the same pixels. The first channel is judged with h, the other two together with
// hColor.
cv::Mat lf::fastNlMeansDenoisingColored32F(CZylImage& progress, const cv::Mat& src, float h, float hColor,
                                           int searchWindowSize, int templateWindowSize) {
    if (src.type() != CV_32FC3)
        cv::error(cv::Error::StsAssert, "src.type() == CV_32FC3", "CImgFilterMisc::fastNlMeansDenoisingColored32F",
                  "ImgFilterMisc", __LINE__);
    cv::Mat dst = cv::Mat::zeros(src.size(), src.type());
    if (src.empty()) return dst;
    const int rS = std::max(searchWindowSize / 2, 0), rT = std::max(templateWindowSize / 2, 0);
    const float h0 = std::max(h, 1e-5f), h1 = std::max(hColor, 1e-5f);
    const float h0sq = h0 * h0, h1sq = h1 * h1;
    const int TT = templateWindowSize * templateWindowSize;
    const int border = rS + rT;
    const cv::Mat P = PaddedArea(src, border);
    const int W = src.cols;
    lf::ParallelRows(0, src.rows, [&](int y) {
        float* out = dst.ptr<float>(y);
        const int cy = y + border;
        for (int x0 = 0; x0 < W; x0 += kLanes) {
            const int cx = x0 + border;
            float acc[3][kLanes] = {}, sum[kLanes] = {};
            for (int dy = -rS; dy <= rS; ++dy)
                for (int dx = -rS; dx <= rS; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    float d0[kLanes] = {}, d12[kLanes] = {};
                    for (int ty = -rT; ty <= rT; ++ty) {
                        // Channels are interleaved, so each column offset is multiplied by 3, here
                        // and in the lane index below.
                        const float* a = P.ptr<float>(cy + dy + ty) + 3 * (cx + dx);
                        const float* b = P.ptr<float>(cy + ty) + 3 * cx;
                        for (int tx = -rT; tx <= rT; ++tx)
                            for (int l = 0; l < kLanes; ++l) {
                                const int i = 3 * (tx + l);
                                const float e0 = a[i] - b[i], e1 = a[i + 1] - b[i + 1], e2 = a[i + 2] - b[i + 2];
                                d0[l] += e0 * e0;
                                d12[l] += e1 * e1;
                                d12[l] += e2 * e2;
                            }
                    }
                    const float* c = P.ptr<float>(cy + dy) + 3 * (cx + dx);
                    for (int l = 0; l < kLanes; ++l) {
                        // The product of both factors means that a neighbour must be similar in
                        // the first channel and in the other two; failing either one pushes the
                        // weight under the cutoff.
                        const float w = std::exp(std::max(-(d12[l] / float(TT)) / h1sq, -50.0f)) *
                                        std::exp(std::max(-(d0[l] / float(TT)) / h0sq, -50.0f));
                        if (w > 1e-5f) {
                            for (int ch = 0; ch < 3; ++ch) acc[ch][l] += w * c[3 * l + ch];
                            sum[l] += w;
                        }
                    }
                }
            const float* own = P.ptr<float>(cy) + 3 * cx;
            for (int l = 0; l < kLanes && x0 + l < W; ++l) {
                float* o = out + 3 * (x0 + l);
                if (sum[l] > 1e-5f) {
                    const float inv = 1.0f / sum[l];
                    for (int ch = 0; ch < 3; ++ch) o[ch] = acc[ch][l] * inv;
                } else {
                    for (int ch = 0; ch < 3; ++ch) o[ch] = own[3 * l + ch];
                }
            }
        }
        progress.UnlockAll();
        (void)progress.ShowProgress(1);
    });
    return dst;
}

// Takes the whole plane plus an area in it, so the kernel gets the pixels around the area as well.
// An area that does not fit, or a wrong matrix type, returns zeros of the requested size and not
// the source.
cv::Mat lf::fastNlMeansDenoising32FHalide(CZylImage& progress, const cv::Mat& plane, int x, int y, int width,
                                          int height, float h, int searchWindowSize, int templateWindowSize) {
    cv::Mat dst = cv::Mat::zeros(std::max(height, 0), std::max(width, 0), CV_32F);
    if (dst.empty() || plane.type() != CV_32F || x < 0 || y < 0 || x + width > plane.cols || y + height > plane.rows)
        return dst;
    // Only a pointer, a width and a height are passed on, so the rows must follow each other
    // without gaps. The matrix also keeps the pixels alive while the kernel reads them.
    const cv::Mat whole = plane.isContinuous() ? plane : plane.clone();
    lv::FloatPlane in(whole.ptr<float>(), whole.cols, whole.rows);
    lv::FloatPlane out(dst.ptr<float>(), width, height, x, y);
    // A non-zero result means the kernel failed. The plain engine then gets only the area, whose
    // edges PaddedArea mirrors, so values near the border may differ from the kernel's.
    if (lk::nl_means_denoising_float(in.get(), searchWindowSize / 2, templateWindowSize / 2, h, out.get()) != 0)
        dst = fastNlMeansDenoising32F(progress, whole(cv::Rect(x, y, width, height)), h, searchWindowSize,
                                      templateWindowSize);
    return dst;
}

// Works on the first plane of an image and normalises by fMin and fRange inside the pipeline, so h
// applies to normalised values. The fallback divides by fRange, so the caller must pass one that
// is not 0; LabDenoise checks this.
cv::Mat lf::fastNlMeansDenoising32FHalideWithNormalize(CZylImage& progress, CZylImage* image, int x, int y, int width,
                                                       int height, float fMin, float fRange, float h,
                                                       int searchWindowSize, int templateWindowSize) {
    cv::Mat dst = cv::Mat::zeros(std::max(height, 0), std::max(width, 0), CV_32F);
    if (dst.empty() || !image || !lv::FloatPixels(*image) || x < 0 || y < 0 || x + width > image->GetWidth() ||
        y + height > image->GetHeight())
        return dst;
    const int W = image->GetWidth(), H = image->GetHeight();
    // The pipeline reads the plane as one array: a plane kept in line
    // blocks is copied out first.
    std::vector<float> copy;
    std::optional<lv::HeldRow> held;
    const float* first = nullptr;
    // A whole plane is read in place and held while in use. Otherwise the copy owns the pixels and
    // has to live as long as first is used.
    if (lv::WholePlanes(*image, *image)) {
        held.emplace(*image, 0, 0, 0);
        first = held->get();
    } else {
        copy = image->CopyPlaneToVector(0);
        if (copy.size() != std::size_t(W) * std::size_t(H)) return dst;
        first = copy.data();
    }
    lv::FloatPlane in(first, W, H);
    lv::FloatPlane out(dst.ptr<float>(), width, height, x, y);
    if (lk::nl_means_denoising_with_normalize_float(in.get(), fMin, fRange, searchWindowSize / 2,
                                                    templateWindowSize / 2, h, out.get()) == 0)
        return dst;
    // The own engine over the same area and the same normalisation.
    cv::Mat area(height, width, CV_32F);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            area.at<float>(r, c) = (first[std::size_t(y + r) * std::size_t(W) + std::size_t(x + c)] - fMin) / fRange;
    // The hold on the image ends before the engine starts, as the area now has its own copy of the
    // pixels.
    held.reset();
    const cv::Mat e = fastNlMeansDenoising32F(progress, area, h, searchWindowSize, templateWindowSize);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) dst.at<float>(r, c) = e.at<float>(r, c) * fRange + fMin;
    return dst;
}

// Denoises dark parts only. A mask of pixels below the threshold is softened by a Gaussian and
// steers the mix of denoised and original values; showMask outputs the mask itself instead. Images
// other than one-plane grey or three-plane colour are refused.
void CImgFilterMisc::NlMeansDenoise(double strength, double threshold, double radius, int showMask, int blendMask,
                                    CZylImage* source, CRect* rect, int /*unused*/) {
    if (!SameShape(*this, source)) return;
    const bool colour = source->IsColor();
    if (source->GetPlanes() != (colour ? 3 : 1)) return;
    cv::Mat t = lumivex::img::ToCvMat32F(*source);
    if (t.empty()) return;
    cv::Rect area(0, 0, t.cols, t.rows);
    // The intersection cuts the rectangle to the image. If nothing remains, the block below is
    // skipped and the source is copied through.
    if (rect) area = cv::Rect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top) & area;
    // The pixels the run leaves as they were (non-zero): outside the area,
    // and inside it wherever the softened mask is 0, since f x M + 0 x e
    // is M. They keep the source's own values, which the trip through the
    // display scale and back would round.
    cv::Mat kept(t.size(), CV_8U, cv::Scalar(255));
    if (area.width > 0 && area.height > 0) {
        // A view into t, not a copy. Results must be written with copyTo, as below; assigning to M
        // would only redirect the view and leave t unchanged.
        cv::Mat M = t(area);
        cv::Mat Y;
        if (colour) {
            Y.create(M.size(), CV_32F);
            for (int r = 0; r < M.rows; ++r) {
                const cv::Vec3f* m = M.ptr<cv::Vec3f>(r);
                float* o = Y.ptr<float>(r);
                for (int c = 0; c < M.cols; ++c) o[c] = 0.114f * m[c][0] + 0.587f * m[c][1] + 0.299f * m[c][2];
            }
        } else {
            Y = M;
        }
        // The threshold is given in percent and the matrix values are compared on a 0..1 scale: 10
        // becomes 0.1.
        const double limit = threshold / 100.0;
        cv::Mat mask(M.size(), CV_32F);
        for (int r = 0; r < M.rows; ++r) {
            const float* yv = Y.ptr<float>(r);
            float* o = mask.ptr<float>(r);
            for (int c = 0; c < M.cols; ++c) o[c] = double(yv[c]) < limit ? 1.0f : 0.0f;
        }
        const int n = BlurHalfSize(radius);
        const cv::Mat k = cv::getGaussianKernel(2 * n + 1, radius, CV_64F);
        cv::Mat K;
        // A column vector times its transpose gives the square two-dimensional kernel. It is
        // multiplied in double and only then turned into float for filter2D.
        cv::Mat(k * k.t()).convertTo(K, CV_32F);
        cv::Mat g, f;
        cv::filter2D(mask, g, -1, K, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::subtract(cv::Scalar::all(1.0), g, f);
        // When the mask is shown, no pixel of the area may be restored at the end, or the source
        // would cover the picture of the mask. Otherwise compare writes 255 where the softened
        // mask is 0.
        if (showMask)
            kept(area).setTo(0);
        else
            cv::compare(g, 0.0, kept(area), cv::CMP_EQ);
        if (showMask) {
            cv::Mat D;
            if (colour)
                cv::merge(std::vector<cv::Mat>{g, g, g}, D);
            else
                D = g.clone();
            if (blendMask) cv::addWeighted(M, 0.6, D, 0.4, 0, D);
            D.copyTo(M);
        } else {
            const float h = float(strength);
            cv::Mat e;
            if (colour)
                e = lf::fastNlMeansDenoisingColored32F(*this, M, h, h, 7, 21);
            else if (ReadHalideSwitch())
                e = lf::fastNlMeansDenoising32FHalide(*this, t, area.x, area.y, area.width, area.height, h, 7, 21);
            else
                e = lf::fastNlMeansDenoising32F(*this, M, h, 7, 21);
            std::vector<cv::Mat> mc, ec;
            cv::split(M, mc);
            cv::split(e, ec);
            // Mixes f * original + g * denoised for each channel. Where g is 0.25 the pixel takes
            // a quarter of the denoised value, so the edges of the mask show no seam.
            for (std::size_t c = 0; c < mc.size(); ++c) {
                cv::Mat a, b;
                cv::multiply(f, mc[c], a);
                cv::multiply(g, ec[c], b);
                cv::add(a, b, mc[c]);
            }
            cv::Mat out;
            cv::merge(mc, out);
            out.copyTo(M);
        }
    }
    // Writes the whole matrix to the destination. The loop after it must stay after it, since it
    // puts the source's own values back over the pixels marked in kept.
    lumivex::img::FromCvMat32F(*source, t, this);
    for (int y = 0; y < t.rows; ++y) {
        const std::uint8_t* k = kept.ptr<std::uint8_t>(y);
        for (int p = 0; p < GetPlanes(); ++p) {
            CVmImage::AutoReleaseHandle sp = source->ScopedHandle(), dp = ScopedHandle();
            const float* s = source->GetImageAdr(0, y, p, ModeReadLock, sp);
            float* d = GetImageAdr(0, y, p, ModeLock, dp);
            for (int x = 0; x < t.cols; ++x)
                if (k[x]) d[x] = s[x];
        }
    }
    source->UnlockAll();
    ShowProgressEnd();
}

// Denoises lightness with non-local means and the two colour channels with a Gaussian, then
// converts back to RGB. A Lab image may be supplied to save the conversion; it must match in size
// and have enough planes. A strength of 0 skips its stage.
void CImgFilterMisc::LabDenoise(double l_blur_radius, double ab_blur_radius, double l_min_trimmed, double l_max_trimmed,
                                CZylImage* source, CZylImage* lab, lumivex::ImageProcExecuteContext* context,
                                int showProgress) {
    if (!SameShape(*this, source)) return;
    const bool colour = IsColor();
    if (colour && GetPlanes() < 3) return;
    if (lab && (!lv::FloatPixels(*lab) || lab->GetWidth() != GetWidth() || lab->GetHeight() != GetHeight() ||
                lab->GetPlanes() < (colour ? 3 : 1)))
        return;
    const double hL = l_blur_radius / 100.0 * 0.0392156862745098;
    const double sigma = ab_blur_radius / 10.0;
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const int W = std::max(r.Width(), 0), H = std::max(r.Height(), 0);
    ShowProgressInit(showProgress, kCaptionLabDenoise, H);
    if (W == 0 || H == 0) {
        ShowProgressEnd();
        return;
    }
    cv::Mat L(H, W, CV_32F), A, B;
    if (colour) A.create(H, W, CV_32F), B.create(H, W, CV_32F);
    if (lab) {
        // For a grey image the second and third objects just point at the first plane so that they
        // can be constructed; their rows are never read.
        const lv::PlaneRows l0(*lab, 0), l1(*lab, colour ? 1 : 0), l2(*lab, colour ? 2 : 0);
        for (int y = 0; y < H; ++y) {
            std::optional<lv::HeldRow> h[3];
            const float* s = l0.Row(r.left, r.top + y, h[0]);
            std::copy(s, s + W, L.ptr<float>(y));
            if (colour) {
                const float* a = l1.Row(r.left, r.top + y, h[1]);
                const float* b = l2.Row(r.left, r.top + y, h[2]);
                std::copy(a, a + W, A.ptr<float>(y));
                std::copy(b, b + W, B.ptr<float>(y));
            }
        }
    } else {
        const int planes = colour ? 3 : 1;
        std::array<std::optional<lv::PlaneRows>, 3> rows;
        for (int k = 0; k < planes; ++k) rows[std::size_t(k)].emplace(*source, k);
        std::vector<double> rgb[3], out[3];
        for (auto& v : rgb) v.resize(std::size_t(W));
        for (auto& v : out) v.resize(std::size_t(W));
        for (int y = 0; y < H; ++y) {
            std::optional<lv::HeldRow> h[3];
            for (int k = 0; k < planes; ++k) {
                const float* s = rows[std::size_t(k)]->Row(r.left, r.top + y, h[k]);
                // Negative values are raised to 0 before the colour conversion.
                for (int x = 0; x < W; ++x) rgb[k][std::size_t(x)] = std::max(double(s[x]), 0.0);
            }
            // A grey value becomes an RGB triple of equal parts. Only the lightness of the result
            // is kept.
            if (!colour) rgb[1] = rgb[0], rgb[2] = rgb[0];
            CColor::RgbToLab(rgb[0].data(), rgb[1].data(), rgb[2].data(), W, out[0].data(), out[1].data(),
                             out[2].data());
            for (int x = 0; x < W; ++x) {
                L.at<float>(y, x) = float(out[0][std::size_t(x)]);
                if (colour) {
                    A.at<float>(y, x) = float(out[1][std::size_t(x)]);
                    B.at<float>(y, x) = float(out[2][std::size_t(x)]);
                }
            }
        }
    }
    // The matrices now hold their own copies of the pixels, so the source rows need not stay
    // locked.
    source->UnlockAll();

    const double range = l_max_trimmed - l_min_trimmed;
    // The range is a divisor in both engines, so an empty, inverted or infinite one skips the
    // stage and the lightness stays unfiltered.
    if (hL > 0.0 && range > 0.0 && std::isfinite(range)) {
        bool done = false;
        if (ReadHalideSwitch()) {
            std::unique_ptr<CZylImage> made;
            CZylImage* planeImage = lab;
            // The Halide engine wants the lightness as an image plane. Without a supplied Lab
            // image one is made from the source and owned by made for the length of the call. If
            // that fails, planeImage is null and the plain engine uses the matrix.
            if (!planeImage) {
                made = source->MakeLabPlane2();
                planeImage = made && !made->IsEmpty() ? made.get() : nullptr;
            }
            if (planeImage) {
                L = lf::fastNlMeansDenoising32FHalideWithNormalize(
                    *this, planeImage, r.left, r.top, W, H, float(l_min_trimmed), float(range), float(hL), 21, 7);
                done = true;
            }
        }
        if (!done) {
            cv::Mat n(H, W, CV_32F);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    n.at<float>(y, x) = float((double(L.at<float>(y, x)) - l_min_trimmed) / range);
            const cv::Mat e = lf::fastNlMeansDenoising32F(*this, n, float(hL), 21, 7);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    L.at<float>(y, x) = float(double(e.at<float>(y, x)) * range + l_min_trimmed);
        }
    }
    if (colour && sigma > 0.0) {
        const int n = BlurHalfSize(sigma);
        // The kernel is symmetric and sums to 1, so flat areas keep their colour. The replicated
        // border repeats edge pixels, so nothing outside the rectangle is taken in.
        const cv::Mat k = cv::getGaussianKernel(2 * n + 1, sigma, CV_32F);
        const cv::Mat K = k * k.t();
        cv::filter2D(A, A, -1, K, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::filter2D(B, B, -1, K, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    }

    const lv::PlaneRows d0(*this, 0, true);
    std::optional<lv::PlaneRows> d1, d2;
    if (colour) d1.emplace(*this, 1, true), d2.emplace(*this, 2, true);
    // The zeros matter for grey images: they are never overwritten there, so the conversion back
    // sees a neutral colour and the first output channel alone carries the result.
    std::vector<double> l(static_cast<std::size_t>(W)), a(static_cast<std::size_t>(W), 0.0),
        b(static_cast<std::size_t>(W), 0.0);
    std::vector<double> R(static_cast<std::size_t>(W)), G(static_cast<std::size_t>(W)), Bv(static_cast<std::size_t>(W));
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            l[std::size_t(x)] = L.at<float>(y, x);
            if (colour) a[std::size_t(x)] = A.at<float>(y, x), b[std::size_t(x)] = B.at<float>(y, x);
        }
        CColor::LabToRgb(l.data(), a.data(), b.data(), W, R.data(), G.data(), Bv.data());
        std::optional<lv::HeldRow> h[3];
        float* o0 = d0.Row(r.left, r.top + y, h[0]);
        for (int x = 0; x < W; ++x) o0[x] = float(R[std::size_t(x)]);
        if (colour) {
            float* o1 = d1->Row(r.left, r.top + y, h[1]);
            float* o2 = d2->Row(r.left, r.top + y, h[2]);
            for (int x = 0; x < W; ++x) o1[x] = float(G[std::size_t(x)]), o2[x] = float(Bv[std::size_t(x)]);
        }
    }
    UnlockAll();
    ShowProgressEnd();
}
