// The Bayer development: minima, widening, margins, gains and curves on a
// float working image, interpolation by the compiled kernels or by the
// row-window path, post gamma and preview levels.
#include "../levels/LevelFrame.h"
#include "BayerRgbRows.h"
#include "qorcim/ImageParameters.h"
#include "qorcim/PlateSolution.h"
#include "qorcim/UnclearedImageScope.h"
#include "qorimg/BayerKernels.h"
#include "qorimg/GeometryKernels.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ToneKernels.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace lv = lumivex::img::levels;

namespace {

constexpr int kCaptionGrey = 6145;
constexpr int kCaptionColour = 6178;

enum Colour { R = 0, G = 1, B = 2 };

// Colour of each site of the 2 x 2 cell, in raster order.
constexpr Colour kSites[5][4] = {{R, G, G, B}, {R, G, G, B}, {G, R, B, G}, {B, G, G, R}, {G, B, R, G}};

bool WholeBlock(const CImage& image) {
    return !image.IsEmpty() && image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
}

bool ValidPair(ImageSourceType bits, ImageSourceType colour) {
    return (colour == SourceTypeInt16 &&
            (bits == SourceTypeInt12 || bits == SourceTypeInt14 || bits == SourceTypeInt16)) ||
           (bits == SourceTypeReal32 && colour == SourceTypeReal32);
}

// Reflection about the edges without repeating the edge pixel: it keeps the
// Bayer phase of every row and column it reaches.
inline int Mirror(int x, int n) {
    if (n == 1) return 0;
    while (x < 0 || x >= n) x = x < 0 ? -x : 2 * (n - 1) - x;
    return x;
}

// The window of one pair of mosaic rows (i, i + 1): eight rows i - 3 to
// i + 4 and three columns beyond each edge, all mirrored into the mosaic,
// so that every result pixel, the edge ones included, sees interpolated
// neighbours. As in the development's own window, values are interpolated
// in window rows 1 to 6 and window columns 1 to w' - 2, w' the window's
// width rounded down to even, and keep the raw value outside: of an odd
// mosaic width the second mirrored column on the right stays raw.
class RowWindow {
public:
    static constexpr int kRows = 8;
    static constexpr int kPad = 3;

    RowWindow(int width, BayerCFA cfa) : w_(width + 2 * kPad), last_((w_ & ~1) - 2), cfa_(int(cfa)) {
        const std::size_t plane = std::size_t(kRows) * std::size_t(w_);
        raw_.assign(plane, 0.f);
        y_.assign(plane, 0.f);
        for (auto& p : colour_) p.assign(plane, 0.f);
        for (auto& p : scratch_) p.assign(plane, 0.f);
    }

    // Mosaic rows from `row` - 3, mirrored; false when a row cannot be read.
    void Load(const CZylImage& work, int plane, int row) {
        const int W = work.GetWidth(), H = work.GetHeight();
        const lv::PlaneRows rows(work, plane);
        for (int r = 0; r < kRows; ++r) {
            std::optional<lv::HeldRow> held;
            const float* s = rows.Row(0, Mirror(row - 3 + r, H), held);
            float* d = &raw_[std::size_t(r) * w_];
            for (int c = 0; c < w_; ++c) d[c] = s[Mirror(c - kPad, W)];
        }
        row_ = row;
    }

    void Develop(bool brightness) {
        MakeY();
        if (!brightness) MakeColours();
    }

    // Result row `t` (3 or 4 of the window) into `out[u]` for destination
    // columns 0 to n - 1 starting at mosaic column `left`.
    void Synth(int t, int left, int n, bool brightness, bool cut, float fMin, float fMax, float* const out[3]) const {
        for (int x = 0; x < n; ++x) {
            const int c = x + left + kPad;
            if (brightness) {
                out[0][x] = Cut(Y(t, c), cut, fMin, fMax);
                continue;
            }
            for (int u = 0; u < 3; ++u) {
                const std::vector<float>& C = colour_[u];
                double sum = 0.0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += double(C[At(t + dy, c + dx)]) - double(y_[At(t + dy, c + dx)]);
                out[u][x] = Cut(float(sum / 9.0 + double(Y(t, c))), cut, fMin, fMax);
            }
        }
    }

private:
    static float Cut(float v, bool cut, float lo, float hi) { return cut ? std::min(hi, std::max(lo, v)) : v; }
    std::size_t At(int r, int c) const { return std::size_t(r) * std::size_t(w_) + std::size_t(c); }
    float Y(int r, int c) const { return y_[At(r, c)]; }
    Colour Site(int r, int c) const { return kSites[cfa_][((row_ - 3 + r) & 1) * 2 + ((c - kPad) & 1)]; }
    // Whether the row of window row r holds red sites.
    bool RedRow(int r) const {
        return kSites[cfa_][((row_ - 3 + r) & 1) * 2] == R || kSites[cfa_][((row_ - 3 + r) & 1) * 2 + 1] == R;
    }

    static float Mean4(const std::vector<float>& p, std::size_t a, std::size_t b, std::size_t c, std::size_t d) {
        return float((double(p[a]) + double(p[b]) + double(p[c]) + double(p[d])) * 0.25);
    }
    static float Mean2(const std::vector<float>& p, std::size_t a, std::size_t b) {
        return float((double(p[a]) + double(p[b])) / 2.0);
    }
    float Diag(const std::vector<float>& p, int r, int c) const {
        return Mean4(p, At(r - 1, c - 1), At(r - 1, c + 1), At(r + 1, c - 1), At(r + 1, c + 1));
    }
    float Orth(const std::vector<float>& p, int r, int c) const {
        return Mean4(p, At(r - 1, c), At(r, c - 1), At(r, c + 1), At(r + 1, c));
    }

    // The brightness: red and blue filled in two stages (diagonals at the
    // other colour's sites, then the four edge neighbours at green sites),
    // green from the edge neighbours; Y = (R + G + B) / 3.
    void MakeY() {
        for (auto& p : scratch_) p = raw_;
        auto& sr = scratch_[R];
        auto& sg = scratch_[G];
        auto& sb = scratch_[B];
        for (int r = 1; r < kRows - 1; ++r)
            for (int c = 1; c <= last_; ++c) {
                const Colour s = Site(r, c);
                if (s == R) sb[At(r, c)] = Diag(raw_, r, c);
                if (s == B) sr[At(r, c)] = Diag(raw_, r, c);
            }
        // The second stage reads the first stage's values: separate arrays
        // for the results keep the reads independent of the pass order.
        std::vector<float> nr = sr, nb = sb;
        for (int r = 1; r < kRows - 1; ++r)
            for (int c = 1; c <= last_; ++c)
                if (Site(r, c) == G) {
                    nr[At(r, c)] = Orth(sr, r, c);
                    nb[At(r, c)] = Orth(sb, r, c);
                } else {
                    sg[At(r, c)] = Orth(raw_, r, c);
                }
        sr.swap(nr);
        sb.swap(nb);
        for (std::size_t k = 0; k < y_.size(); ++k) y_[k] = float(double(sr[k] + sg[k] + sb[k]) / 3.0);
    }

    // The colour planes, each estimate from raw neighbours only.
    void MakeColours() {
        for (auto& p : colour_) p = raw_;
        for (int r = 1; r < kRows - 1; ++r) {
            const bool redRow = RedRow(r);
            for (int c = 1; c <= last_; ++c) {
                const std::size_t k = At(r, c);
                const float lr = Mean2(raw_, At(r, c - 1), At(r, c + 1));
                const float ud = Mean2(raw_, At(r - 1, c), At(r + 1, c));
                switch (Site(r, c)) {
                    case G:
                        colour_[R][k] = redRow ? lr : ud;
                        colour_[B][k] = redRow ? ud : lr;
                        break;
                    case R:
                        colour_[B][k] = Diag(raw_, r, c);
                        colour_[G][k] = Orth(raw_, r, c);
                        break;
                    case B:
                        colour_[R][k] = Diag(raw_, r, c);
                        colour_[G][k] = Orth(raw_, r, c);
                        break;
                }
            }
        }
    }

    int w_;
    int last_;  // the last interpolated window column
    int cfa_;
    int row_ = 0;
    std::vector<float> raw_, y_;
    std::vector<float> colour_[3];
    std::vector<float> scratch_[3];
};

// The row-window development of `data` (a plane of `work`) into the
// destination, whose size is the mosaic's less the margins. False when a
// row could not be had.
bool RowWindowDevelop(CZylImage& dst, const CZylImage& work, int data, const tagBayerStruct& a, float fMin,
                      float fMax) {
    const int W = work.GetWidth(), H = work.GetHeight();
    const int left = a.cut_exterior[0], top = a.cut_exterior[1];
    const int bottom = a.cut_exterior[3];
    const int Wd = dst.GetWidth(), Hd = dst.GetHeight();
    const bool brightness = a.brightness != 0;
    // Pairs start on odd mosaic rows; the first holds the top result row.
    const int first = (top & 1) ? top : top - 1;
    const int last = H - bottom - 1;
    const int pairs = last >= first ? (last - first) / 2 + 1 : 0;

    const int threads = std::max(1, omp_get_max_threads());
    std::vector<std::unique_ptr<RowWindow>> windows(static_cast<std::size_t>(threads));
    for (auto& w : windows) w = std::make_unique<RowWindow>(W, a.cfa);

    std::atomic<bool> failed{false};
    lv::LineErrors errors;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int p = 0; p < pairs; ++p) {
        errors.Run([&] {
            const int i = first + 2 * p;
            RowWindow& win = *windows[std::size_t(omp_get_thread_num())];
            win.Load(work, data, i);
            win.Develop(brightness);
            for (int t = 3; t <= 4; ++t) {
                const int j = i - 3 + t - top;
                if (j < 0 || j >= Hd) continue;
                const int planes = brightness ? 1 : 3;
                std::optional<lv::HeldRow> held[3];
                float* out[3] = {nullptr, nullptr, nullptr};
                for (int u = 0; u < planes; ++u) {
                    held[u].emplace(dst, 0, j, u, true);
                    out[u] = held[u]->get();
                    if (!out[u]) failed.store(true);
                }
                if (failed.load()) return;
                win.Synth(t, left, Wd, brightness, a.level_cut != 0, fMin, fMax, out);
            }
            (void)dst.ShowProgress(2);  // the development always runs to its end
        });
    }
    try {
        errors.Rethrow();
    } catch (...) {
        return false;
    }
    return !failed.load();
}

using GrayKernel = int (*)(halide_buffer_t*, halide_buffer_t*);
using GrayCutKernel = int (*)(halide_buffer_t*, float, float, halide_buffer_t*);

// The compiled development; false when a call failed (the row-window path
// then develops the whole result again).
bool KernelDevelop(CZylImage& dst, const CZylImage& work, int data, const tagBayerStruct& a, float fMin, float fMax) {
    namespace k = lumivex::kernels;
    const int c = int(a.cfa) - 1;
    static const GrayKernel gray[4] = {k::bayer_to_gray_RGGB_float, k::bayer_to_gray_GRBG_float,
                                       k::bayer_to_gray_BGGR_float, k::bayer_to_gray_GBRG_float};
    static const GrayCutKernel grayCut[4] = {
        k::bayer_to_gray_level_cut_RGGB_float, k::bayer_to_gray_level_cut_GRBG_float,
        k::bayer_to_gray_level_cut_BGGR_float, k::bayer_to_gray_level_cut_GBRG_float};
    const lv::HeldRow in(work, 0, 0, data);
    if (!in.get()) return false;
    lv::FloatPlane input(in.get(), work.GetWidth(), work.GetHeight());
    const int Wd = dst.GetWidth(), Hd = dst.GetHeight();
    const int left = a.cut_exterior[0], top = a.cut_exterior[1];
    if (a.brightness) {
        const lv::HeldRow o(dst, 0, 0, 0, true);
        if (!o.get()) return false;
        lv::FloatPlane out(o.get(), Wd, Hd, left, top);
        return (a.level_cut ? grayCut[c](input.get(), fMin, fMax, out.get()) : gray[c](input.get(), out.get())) == 0;
    }
    const lv::HeldRow r(dst, 0, 0, 0, true), g(dst, 0, 0, 1, true), b(dst, 0, 0, 2, true);
    if (!r.get() || !g.get() || !b.get()) return false;
    lumivex::img::BayerRgbPlanes p;
    p.mosaic = in.get();
    p.stride = work.GetWidth();
    p.width = work.GetWidth();
    p.height = work.GetHeight();
    p.cfa = int(a.cfa);
    p.out[0] = r.get(), p.out[1] = g.get(), p.out[2] = b.get();
    p.outWidth = Wd, p.outHeight = Hd;
    p.outLeft = left, p.outTop = top;
    p.levelCut = a.level_cut != 0;
    p.fMin = fMin, p.fMax = fMax;
    return lumivex::img::DevelopBayerRgb(p) == 0;
}

// Every row of plane `plane` through `f(x, y, v)`; false when a row cannot
// be had.
template <class F>
bool EachRow(CZylImage& image, int plane, F f) {
    const lv::PlaneRows rows(image, plane, true);
    for (int y = 0; y < image.GetHeight(); ++y) {
        std::optional<lv::HeldRow> held;
        float* row = rows.Row(0, y, held);
        if (!row) return false;
        f(y, row, image.GetWidth());
    }
    return true;
}

// EachRow with the rows spread over the threads, for per-pixel work whose
// rows do not depend on one another; f runs on several threads at once.
template <class F>
bool EachRowParallel(CZylImage& image, int plane, F f) {
    const lv::PlaneRows rows(image, plane, true);
    const int H = image.GetHeight(), W = image.GetWidth();
    std::atomic<bool> failed{false};
    lv::LineErrors errors;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < H; ++y) {
        errors.Run([&] {
            std::optional<lv::HeldRow> held;
            float* row = rows.Row(0, y, held);
            if (!row) {
                failed.store(true);
                return;
            }
            f(y, row, W);
        });
    }
    errors.Rethrow();
    return !failed.load();
}

CZylImage& AsZyl(CImage* image) { return static_cast<CZylImage&>(*image); }

}  // namespace

bool CImgBayerToRgb::CanHalide(const tagBayerStruct& args, const CImage* work, const CImage* dest) {
    const int c = int(args.cfa);
    return work && dest && WholeBlock(*work) && WholeBlock(*dest) && c >= 1 && c <= 4;
}

int CImgBayerToRgb::ArgCheck(const tagBayerStruct* a) const {
    if (!a || IsEmpty() || GetBitsPixel() != DataTypeReal32) return 0;
    const int c = int(a->cfa);
    if (c < 1 || c > 4) return 0;
    if (GetWidth() <= 5 || GetHeight() <= 5) return 0;
    if (!ValidPair(a->bits, a->color_bits)) return 0;
    for (int m : a->cut_exterior)
        if (m < 0) return 0;
    const std::int64_t l = a->cut_exterior[0], t = a->cut_exterior[1], r = a->cut_exterior[2], b = a->cut_exterior[3];
    if (l + r >= GetWidth() || t + b >= GetHeight()) return 0;
    // Gains are applied per site: four of them or none at all.
    if (a->gain_correction && !a->cfa_gain) return 0;
    return 1;
}

int CImgBayerToRgb::ChangeBitImage(CImage* work, ImageSourceType from, ImageSourceType to, int dynamic) {
    if ((from == SourceTypeInt16 && to == SourceTypeInt16) || (from == SourceTypeReal32 && to == SourceTypeReal32))
        return 1;
    if (!work || to != SourceTypeInt16 || (from != SourceTypeInt12 && from != SourceTypeInt14)) return 0;
    double lo = 0.0, hi = double((1 << int(from)) - 1);
    if (dynamic) std::tie(lo, hi) = work->GetMinMax(0);
    // A constant plane has no range to widen: its values stay.
    if (!(hi > lo)) return 1;
    for (int p = 0; p < work->GetPlanes(); ++p)
        if (!EachRow(AsZyl(work), p, [&](int, float* row, int n) {
                for (int x = 0; x < n; ++x)
                    row[x] = std::clamp(float((double(row[x]) - lo) * 65535.0 / (hi - lo)), 0.0f, 65535.0f);
            }))
            return 0;
    return 1;
}

int CImgBayerToRgb::ToneCurveCorrect(CImage* work, int plane, const tagBayerStruct* a, float fMin, float fMax) {
    if (!work || !a || !a->cfa_gain) return 0;
    const double D = double(fMax - fMin);
    // A window without width has no curve: the plain factors still apply.
    const bool curves = D > 0.0;
    struct Knee {
        double G, r, m, w;
    } k[4];
    for (int s = 0; s < 4; ++s) {
        const double g = a->cfa_gain[s];
        k[s].G = g;
        k[s].r = D / (g + 1.0);
        k[s].m = g * D / (g + 1.0);
        k[s].w = (D - k[s].m) / (D - k[s].r);
    }
    const bool cut = a->level_cut != 0, curve = a->manufacturer_curve != 0 && curves;
    auto gain = [&](float v, const Knee& q) -> float {
        if (!curve) {
            const float out = float(double(v) * q.G);
            return cut ? std::min(fMax, std::max(fMin, out)) : out;
        }
        if (cut) {
            if (v < fMin) return fMin;
            if (v > fMax) return fMax;
        } else if (!(v > fMin && v < fMax)) {
            return v;
        }
        const double x = double(v) - double(fMin);
        const double y = x < q.r ? x * q.G : (x - q.r) * q.w + q.m;
        return float(y) + fMin;
    };
    // The correction curve reads each pixel's gained value only: both run
    // in one pass over the plane.
    const bool correction = a->correction_curve && curves;
    const double p = a->pre_gamma;
    const double Dp = correction ? std::pow(D, p) : 0.0;
    auto correct = [&](float v) -> float {
        if (!(v > fMin && v < fMax)) return v;
        const float y = float(D) - (v - fMin);
        return float(std::pow(Dp - std::pow(double(y), p), 1.0 / p)) + fMin;
    };
    if (!EachRowParallel(AsZyl(work), plane, [&](int y, float* row, int n) {
            const Knee& even = k[(y & 1) * 2];
            const Knee& odd = k[(y & 1) * 2 + 1];
            if (correction)
                for (int x = 0; x < n; ++x) row[x] = correct(gain(row[x], (x & 1) ? odd : even));
            else
                for (int x = 0; x < n; ++x) row[x] = gain(row[x], (x & 1) ? odd : even);
        }))
        return 0;
    return 1;
}

int CImgBayerToRgb::GammaCorrect(CImage* image, const tagBayerStruct* a) {
    if (!image || !a || image->IsEmpty()) return 0;
    const double e = 1.0 / a->post_gamma;
    const int planes = std::min(image->GetPlanes(), 3);
    for (int p = 0; p < planes; ++p) {
        double lo = 0.0, hi = 65535.0;
        if (a->color_bits == SourceTypeReal32) {
            lo = image->GetLevelMin(p);
            hi = image->GetLevelMax(p);
        } else {
            hi = std::ldexp(1.0, int(a->color_bits)) - 1.0;
        }
        const double range = hi - lo;
        // A plane without range keeps its values.
        if (!(range > 0.0) || !std::isfinite(e)) continue;
        bool done = false;
        if (WholeBlock(*image)) {
            const lv::HeldRow plane(AsZyl(image), 0, 0, p, true);
            if (plane.get()) {
                lv::FloatPlane buf(plane.get(), image->GetWidth(), image->GetHeight());
                done = lumivex::kernels::gamma_correct_float(float(lo), float(range), float(e), buf.get()) == 0;
            }
        }
        if (!done && !EachRow(AsZyl(image), p, [&](int, float* row, int n) {
                for (int x = 0; x < n; ++x) {
                    const double d = double(row[x]) - lo;
                    if (d > 0.0) row[x] = float(std::pow(d / range, e) * range + lo);
                }
                (void)ShowProgress(1);  // the development always runs to its end
            }))
            return 0;
    }
    return 1;
}

namespace {

// The plate solution of the mosaic onto the developed pixels: a developed
// pixel (x, y) shows the mosaic at cell (x, y) + (left, top).
void FollowMosaic(CZylImage& image, int mosaicHeight, int cell, double left, double top) {
    lumivex::wcs::PixelMap map;
    map.m[0][0] = map.m[1][1] = cell;
    map.t[0] = left, map.t[1] = top;
    if (CHeader* header = image.GetHeader())
        (void)lumivex::wcs::FollowPixels(*header, map, mosaicHeight, image.GetWidth(), image.GetHeight(),
                                         "bayer_to_rgb");
}

}  // namespace

int CImgBayerToRgb::DoRoundUp(tagBayerStruct a, int progress) {
    if (a.dispose_method != eBAYER_DISPOSEMETHOD::ROUNDUP) return 0;
    if (IsEmpty() || GetBitsPixel() != DataTypeReal32 || GetWidth() < 2 || GetHeight() < 2) return 0;
    const int W = GetWidth(), w = GetWidth() / 2, h = GetHeight() / 2;
    // A mosaic plane held in one block is read from the mosaic's own store,
    // set aside while the object takes its new shape (the shape change only
    // needs a store to take the manager from): the mosaic is not copied.
    // Block-wise mosaics are read from a copy.
    std::unique_ptr<CVmImage> kept;
    CZylImage mosaic;
    // The new stores: every pixel of the three planes is written below.
    std::optional<lumivex::UnclearedImageScope> uncleared;
    if (WholeBlock(*this)) {
        const std::shared_ptr<CVmManager> manager = VmManager();
        if (!manager) return 0;
        std::unique_ptr<CVmImage> stand;
        try {
            stand = std::make_unique<CVmImage>(manager, 32, 1, 1, 1, nullptr);
        } catch (...) {
            return 0;  // nothing changed yet
        }
        kept = std::move(m_pVmImage);
        m_pVmImage = std::move(stand);
        uncleared.emplace();
        if (!ChangeSize(w, h)) {
            // The size stays as it was: the mosaic goes back in place.
            m_pVmImage = std::move(kept);
            return 0;
        }
    } else {
        if (!mosaic.CopyImage(*this, ProgressTarget{}, nullptr)) return 0;
        uncleared.emplace();
        if (!ChangeSize(w, h)) return 0;
    }
    if (!ChangePlanes(3)) return 0;
    uncleared.reset();
    SetOrgPlanes(3);
    CVmImage::AutoReleaseHandle pin(kept.get());
    const float* whole = nullptr;
    if (kept) {
        try {
            whole = reinterpret_cast<const float*>(kept->GetImageAdr(0, 0, 0, true, true, pin));
        } catch (...) {
            return 0;  // the block could not be had, as a failed copy
        }
    }
    struct Pos {
        int r, c;
    };
    Pos red{0, 0}, blue{1, 1}, g1{0, 1}, g2{1, 0};
    switch (a.cfa) {
        case BayerCFA::GRBG: red = {0, 1}, blue = {1, 0}, g1 = {0, 0}, g2 = {1, 1}; break;
        case BayerCFA::BGGR: red = {1, 1}, blue = {0, 0}, g1 = {0, 1}, g2 = {1, 0}; break;
        case BayerCFA::GBRG: red = {1, 0}, blue = {0, 1}, g1 = {0, 0}, g2 = {1, 1}; break;
        default: break;
    }
    if (progress) ShowProgressInit(progress, kCaptionColour, h);
    std::optional<lv::PlaneRows> src;
    if (!whole) src.emplace(mosaic, 0);
    const lv::PlaneRows pr(*this, 0, true), pg(*this, 1, true), pb(*this, 2, true);
    auto mosaicRow = [&](int y, std::optional<lv::HeldRow>& held) -> const float* {
        return whole ? whole + std::size_t(y) * std::size_t(W) : src->Row(0, y, held);
    };
    // Each result row reads its own two mosaic rows: the rows are spread
    // over the threads, and the green rule is chosen once per row.
    const eBAYER_ROUNDUPGMETHOD method = a.roundup_g_method;
    std::atomic<bool> failed{false};
    lv::LineErrors errors;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        errors.Run([&] {
            if (failed.load(std::memory_order_relaxed)) return;
            std::optional<lv::HeldRow> h0, h1, hr, hg, hb;
            const float* rows[2] = {mosaicRow(2 * y, h0), mosaicRow(2 * y + 1, h1)};
            float* r = pr.Row(0, y, hr);
            float* g = pg.Row(0, y, hg);
            float* b = pb.Row(0, y, hb);
            if (!rows[0] || !rows[1] || !r || !g || !b) {
                failed.store(true);
                return;
            }
            const float* rs = rows[red.r] + red.c;
            const float* bs = rows[blue.r] + blue.c;
            const float* s1 = rows[g1.r] + g1.c;
            const float* s2 = rows[g2.r] + g2.c;
            for (int x = 0; x < w; ++x) {
                r[x] = rs[2 * x];
                b[x] = bs[2 * x];
            }
            switch (method) {
                case eBAYER_ROUNDUPGMETHOD::G1:
                    for (int x = 0; x < w; ++x) g[x] = s1[2 * x];
                    break;
                case eBAYER_ROUNDUPGMETHOD::G2:
                    for (int x = 0; x < w; ++x) g[x] = s2[2 * x];
                    break;
                case eBAYER_ROUNDUPGMETHOD::MIN:
                    for (int x = 0; x < w; ++x) g[x] = std::min(s1[2 * x], s2[2 * x]);
                    break;
                case eBAYER_ROUNDUPGMETHOD::MAX:
                    for (int x = 0; x < w; ++x) g[x] = std::max(s1[2 * x], s2[2 * x]);
                    break;
                default:
                    for (int x = 0; x < w; ++x) g[x] = float(double(s1[2 * x] + s2[2 * x]) / 2.0);
                    break;
            }
            if (progress) (void)ShowProgress(1);  // the development always runs to its end
        });
    }
    errors.Rethrow();
    const bool ok = !failed.load();
    if (IsBayerImage()) SetBayerImage(false);
    if (progress) ShowProgressEnd();
    return ok ? 1 : 0;
}

int CImgBayerToRgb::Do(tagBayerStruct a, CZylImage* source, int progress) {
    if (!source || source->IsEmpty()) return 0;
    lumivex::ImageParameters params;
    params.set("cfa", CFAPattern(int(a.cfa)));
    params.set("bits", a.bits);
    params.set("cut_exterior", std::vector<std::int32_t>(a.cut_exterior, a.cut_exterior + 4));
    params.set("color_bits", a.color_bits);
    params.set("brightness", a.brightness != 0);
    params.set("dynamic_range", a.dynamic_range != 0);
    params.set("gain_correction", a.gain_correction != 0);
    params.set("manufacturer_curve", a.manufacturer_curve != 0);
    params.set("correction_curve", a.correction_curve != 0);
    if (a.pre_gamma != 1.0) params.set("pre_gamma", a.pre_gamma);
    if (a.cfa_gain) params.set("cfa_gain", std::vector<double>(a.cfa_gain, a.cfa_gain + 4));
    if (a.use_post_gamma && a.post_gamma != 1.0) params.set("post_gamma", a.post_gamma);
    params.set("level_cut", a.level_cut != 0);
    params.set("subtract_min", a.subtract_min != 0);
    params.set("cfa_min", std::vector<double>(a.cfa_min, a.cfa_min + 4));
    params.set("dispose_method", a.dispose_method);
    params.set("roundup_g_method", a.roundup_g_method);
    if (a.thumbnail_adjust && a.thumbnail_image) params.set("thumbnail_adjust", true);
    auto record = lumivex::make_unary_history_committer(this, "bayer_to_rgb", source, params, nullptr);
    if (source != this && !CopyImage(*source, ProgressTarget{}, nullptr)) return 0;
    const int result = Do(a, progress);
    record.commit();
    return result;
}

int CImgBayerToRgb::Do(tagBayerStruct a, int progress) {
    auto record =
        lumivex::make_unary_history_committer(this, "bayer_to_rgb", this, lumivex::ImageParameters{}, nullptr);
    if (a.dispose_method == eBAYER_DISPOSEMETHOD::ROUNDUP) {
        const int mosaicHeight = GetHeight();
        if (!DoRoundUp(a, progress)) return 0;
        // One colour pixel for each 2 x 2 cell, standing at the cell's middle.
        FollowMosaic(*this, mosaicHeight, 2, 0.5, 0.5);
        record.commit();
        return 1;
    }
    if (!ArgCheck(&a)) return 0;

    const int W = GetWidth(), H = GetHeight();
    const int left = a.cut_exterior[0], top = a.cut_exterior[1], right = a.cut_exterior[2], bottom = a.cut_exterior[3];
    const int s = int(H / 100.0);
    const int total = H - 7 + 10 * s + (a.use_post_gamma ? 3 * (H - top - bottom) : 0);
    ShowProgressInit(progress, a.brightness ? kCaptionGrey : kCaptionColour, total);
    auto fail = [&] {
        ShowProgressEnd();
        return 0;
    };

    // The working image first: every allocation and check comes before the
    // object's pixels change.
    const int planes = a.gain_correction ? 2 : 1;
    // With the gains the development reads plane 1; plane 0's pixels are
    // read only for the dynamic range or a change of bits.
    const bool plainCopyRead = planes == 1 || a.dynamic_range || a.bits != a.color_bits;
    // Where the copy would be the mosaic as it stands and the colour
    // development gives the object new planes of its size anyway, the
    // working image takes the mosaic's store and the object the working
    // image's new one, in place of a copy: a pass over the whole mosaic less.
    // The store goes back to the object if the new planes cannot be had. A
    // mosaic of more planes keeps the copy (SwapPixels refuses it).
    const bool takeMosaic = !a.brightness && planes == 1 && !a.subtract_min && a.bits == a.color_bits &&
                            left + right == 0 && top + bottom == 0;
    std::unique_ptr<CZylImage> work;
    try {
        // Where the copy below writes every plane, the memory need not be
        // cleared before it.
        std::optional<lumivex::UnclearedImageScope> uncleared;
        if (plainCopyRead) uncleared.emplace();
        work = std::make_unique<CZylImage>(VmManager(), DataTypeReal32, W, H, planes, 1.0, 0.0, 1);
    } catch (...) {
        return fail();
    }
    work->SetSourceType(SourceTypeReal32);
    work->SetOrgPlanes(planes);
    for (int p = 0; p < std::min(planes, GetPlanes()); ++p)
        (void)work->SetLevel(p, GetLevelMin(p), GetLevelMax(p));  // plane exists: cannot fail
    (void)ShowProgress(s);                                        // the development always runs to its end

    // Minima, subtracted while copying: the mosaic itself is read only.
    const float mins[4] = {a.subtract_min ? a.cfa_min[0] : 0.f, a.subtract_min ? a.cfa_min[1] : 0.f,
                           a.subtract_min ? a.cfa_min[2] : 0.f, a.subtract_min ? a.cfa_min[3] : 0.f};
    const bool taken = takeMosaic && SwapPixels(*work);
    if (!taken) {
        const lv::PlaneRows from(*this, 0);
        bool copied = true;
        std::atomic<bool> unread{false};
        for (int p = plainCopyRead ? 0 : 1; p < planes && copied; ++p)
            copied = EachRowParallel(*work, p, [&](int y, float* dr, int n) {
                std::optional<lv::HeldRow> hs;
                const float* sr = from.Row(0, y, hs);
                if (!sr) {
                    unread.store(true);
                    return;
                }
                const float even = mins[(y & 1) * 2], odd = mins[(y & 1) * 2 + 1];
                for (int x = 0; x < n; ++x) dr[x] = a.subtract_min ? sr[x] - ((x & 1) ? odd : even) : sr[x];
            });
        if (!copied || unread.load()) return fail();
    }
    (void)ShowProgress(3 * s);  // the development always runs to its end
    if (a.bits != a.color_bits && !ChangeBitImage(work.get(), a.bits, a.color_bits, a.dynamic_range)) return fail();
    (void)ShowProgress(s);  // the development always runs to its end

    // Level window, from the mosaic before the gains.
    float fMin = 0.f, fMax = 0.f;
    if (a.dynamic_range) {
        const auto [lo, hi] = work->GetMinMax(0);
        fMin = float(lo), fMax = float(hi);
    } else if (a.bits == SourceTypeReal32) {
        fMin = float(work->GetLevelMin(0)), fMax = float(work->GetLevelMax(0));
    } else {
        fMin = 0.f, fMax = float(std::ldexp(1.0, int(a.color_bits)) - 1.0);
    }

    const double level0 = GetLevelMin(0), level1 = GetLevelMax(0);
    // The development writes every pixel of the result, so its new store
    // need not be cleared first.
    std::optional<lumivex::UnclearedImageScope> uncleared(std::in_place);
    if ((left + right > 0 || top + bottom > 0) && !ChangeSize(W - left - right, H - top - bottom)) return fail();
    (void)ShowProgress(s);  // the development always runs to its end
    if (!a.brightness) {
        if (!ChangePlanes(3)) {
            if (taken) (void)SwapPixels(*work);  // the same shapes as they were swapped
            return fail();
        }
        for (int p = 0; p < 3; ++p) (void)SetLevel(p, level0, level1);  // the three planes exist now
        SetOrgPlanes(3);
    }
    uncleared.reset();
    (void)ShowProgress(2 * s);  // the development always runs to its end

    bool failed = false;
    if (a.gain_correction && !ToneCurveCorrect(work.get(), 1, &a, fMin, fMax)) failed = true;
    const int data = a.gain_correction ? 1 : 0;
    const bool developed = CanHalide(a, work.get(), this) && KernelDevelop(*this, *work, data, a, fMin, fMax);
    if (!developed) {
        (void)ShowProgress(2 * s);  // the development always runs to its end
        if (!RowWindowDevelop(*this, *work, data, a, fMin, fMax)) failed = true;
    }
    if (!failed && a.use_post_gamma && !GammaCorrect(this, &a)) failed = true;
    if (a.thumbnail_adjust && a.thumbnail_image && !a.thumbnail_image->IsEmpty()) {
        for (int p = 0; p < GetPlanes() && p < a.thumbnail_image->GetPlanes(); ++p) {
            const auto [tmin, tmax, mt] = a.thumbnail_image->GetMinMaxAvrRaw(p);
            const double st = a.thumbnail_image->GetStdDevRaw(p, mt);
            const auto [dmin, dmax, m] = GetMinMaxAvrRaw(p);
            const double sd = GetStdDevRaw(p, m);
            (void)tmin, (void)tmax, (void)dmin, (void)dmax;
            // Without spread on either side there is nothing to match.
            if (!(st > 0.0) || !(sd > 0.0) || !std::isfinite(st) || !std::isfinite(sd)) continue;
            const double k = sd / (st / 255.0);
            (void)SetLevel(p, m - (mt / 255.0) * k, m + (1.0 - mt / 255.0) * k);  // the plane exists
        }
    }
    if (!failed && IsBayerImage()) SetBayerImage(false);
    if (!failed && (left > 0 || top > 0)) FollowMosaic(*this, H, 1, left, top);  // the cut margins
    work.reset();
    ShowProgressEnd();
    record.commit();
    return failed ? 0 : 1;
}
