// The honeycomb development: minima, widening, gains and curves on a float
// working image, then bands of 14 lines advancing by 4 lines, each giving
// four result lines, and the post gamma. One thread runs it all.
#include "../levels/LevelFrame.h"
#include "qorcim/ImageParameters.h"
#include "qorcim/PlateSolution.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgHoneyCombToRgb.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace lv = lumivex::img::levels;

namespace {

constexpr int kCaptionGrey = 6145;
constexpr int kCaptionColour = 6178;
// Fourteen rows let the four delivered rows reach the neighbours they need: Colour spreads samples
// that lie four rows apart, and the 5 by 5 window in Combine reads two rows beyond rows 4 and 7.
// Band row r holds image line N - 4 + r, so rows 4 to 7 are lines N to N + 3.
constexpr int kRows = 14;
// A band delivers its rows 4 to 7: the luminance (rows 1 to 12), the
// colour results (rows 2 to 11) and green (rows 4 to 9) are computed only
// where those rows read them, which changes no delivered value.
constexpr int kFirstOut = 4, kLastOut = 7;

// Empty marks a mosaic position without a sample; the working image holds zero there.
enum Kind { Empty, Red, Green, Blue };

// The colour at band row class a and column class b.
constexpr Kind kClass[4][4] = {{Empty, Blue, Empty, Red},
                               {Green, Empty, Green, Empty},
                               {Empty, Red, Empty, Blue},
                               {Green, Empty, Green, Empty}};

// The C++ remainder of a negative number is not positive, and x - c0_ is negative left of c0_.
// With c0_ = 3, column 0 gives -3 % 4 = -3 and then 1, a valid index into kClass.
inline int Mod4(int v) { return ((v % 4) + 4) % 4; }

// The first and second sample columns of a line within each period of four.
inline int FirstSample(int y) { return (y & 1) ? 0 : 1; }

// The band store of one development, cleared for each band so that no band
// position keeps a value from an earlier band.
class Band {
public:
    Band(int width, int c0, eHONEYCOMB_DIRECT direction, bool brightness, bool cut, double low, double high)
        : w_(width), c0_(c0), dir_(direction), brightness_(brightness), cut_(cut), low_(low), high_(high) {
        // These limits keep look-ahead reads inside the row: x < lim4_ allows x + 4, and x < lim2_
        // allows x + 1. A width of 10 gives lim4_ = 4 and lim2_ = 8.
        lim4_ = 4 * (w_ / 4) - 4;
        lim2_ = 2 * (w_ / 2) - 2;
        // The planes get their full size once, here. Mean depends on it, because it loops over the
        // size of its output and does not resize it.
        for (auto* p : {&s_, &fh_, &yh_, &ph_, &fv_, &yv_, &pv_, &p_, &ch_, &cv_, &c_, &er_, &g_, &eb_})
            p->assign(std::size_t(kRows) * std::size_t(w_), 0.f);
    }

    float* Row(int r) { return &s_[std::size_t(r) * std::size_t(w_)]; }
    // The planes a band writes only in part; the others are copied whole
    // before they are read.
    void Clear() {
        // s_ is cleared as well because Do skips lines above the image and leaves their rows as
        // they are.
        for (auto* p : {&s_, &yh_, &ph_, &yv_, &pv_, &er_, &g_, &eb_}) std::fill(p->begin(), p->end(), 0.f);
    }

    // Turns the rows loaded through Row() into the rows read through Out(). The luminance p_ must
    // come first, since Combine corrects it towards each colour, and green is derived last from
    // luminance, red and blue.
    void Develop() {
        const bool h = dir_ == HONEYCOMB_DIRECT_HORZONTAL || dir_ == HONEYCOMB_DIRECT_BOTH;
        const bool v = dir_ == HONEYCOMB_DIRECT_VERTICAL || dir_ == HONEYCOMB_DIRECT_BOTH;
        if (h) Horizontal();
        if (v) Vertical();
        if (h && v)
            Mean(ph_, pv_, p_);
        else
            p_ = h ? ph_ : pv_;
        // In brightness mode Out() hands out p_ for whichever plane is asked, so the colour planes
        // are not needed.
        if (brightness_) return;
        // Both Colour calls write the shared plane c_, so red has to be combined into er_ before
        // blue overwrites it.
        Colour(Red, h, v);
        Combine(er_);
        Colour(Blue, h, v);
        Combine(eb_);
        for (int r = kFirstOut; r <= kLastOut; ++r)
            for (int x = 4; x <= w_ - 5; ++x) {
                // Solves P = 0.299 R + 0.587 G + 0.114 B for G. With P = 100, R = 120 and B = 80
                // this is (100 - 35.88 - 9.12) / 0.587, about 93.7. Columns outside 4 to w_ - 5
                // keep the zero from Clear.
                const double g =
                    (double(At(p_, r, x)) - 0.299 * double(At(er_, r, x)) - 0.114 * double(At(eb_, r, x))) / 0.587;
                At(g_, r, x) = Cut(float(g));
            }
    }

    const float* Out(int plane, int r) const {
        const std::vector<float>& p = brightness_ ? p_ : (plane == 0 ? er_ : plane == 1 ? g_ : eb_);
        return &p[std::size_t(r) * std::size_t(w_)];
    }

private:
    float& At(std::vector<float>& p, int r, int x) { return p[std::size_t(r) * std::size_t(w_) + std::size_t(x)]; }
    double S(int r, int x) const { return double(s_[std::size_t(r) * std::size_t(w_) + std::size_t(x)]); }
    // Indexing with the band row alone works because Do starts its bands at N0 and advances by 4,
    // so a given band row falls on the same pattern row in each band.
    Kind K(int r, int x) const { return kClass[r & 3][Mod4(x - c0_)]; }
    float Cut(float v) const { return cut_ ? float(std::min(high_, std::max(low_, double(v)))) : v; }

    static void Mean(const std::vector<float>& a, const std::vector<float>& b, std::vector<float>& out) {
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = float((double(a[i]) + double(b[i])) / 2.0);
    }

    // 0.59 times the green sample, 0.15 each red and 0.055 each blue one of
    // its four diagonal neighbours.
    double GreenY(int r, int x) const {
        // Of the four diagonal neighbours of a green sample two are red and two are blue, so the
        // weights add up to 0.59 + 2 * 0.15 + 2 * 0.055 = 1.
        double red = 0.0, blue = 0.0;
        for (const int dr : {-1, 1})
            for (const int dx : {-1, 1}) (K(r + dr, x + dx) == Red ? red : blue) += S(r + dr, x + dx);
        return 0.59 * S(r, x) + 0.15 * red + 0.055 * blue;
    }
    // 0.3 times the red and 0.11 times the blue of two opposite samples.
    double RedBlue(int ra, int xa, int rb, int xb) const {
        // Tests just the first sample and takes the second to be the other colour. Call it only
        // for two positions that kClass makes one red and one blue.
        return K(ra, xa) == Red ? 0.3 * S(ra, xa) + 0.11 * S(rb, xb) : 0.3 * S(rb, xb) + 0.11 * S(ra, xa);
    }

    void Luminance(std::vector<float>& f, std::vector<float>& y, std::vector<float>& p) {
        // Rows 2 to 9 are the rows that Combine reads around rows 4 to 7.
        for (int r = kFirstOut - 2; r <= kLastOut + 2; ++r)
            for (int x = c0_ + 1; x <= w_ - 2; ++x) {
                double a = 0.0, d = 0.0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dx = -1; dx <= 1; ++dx) a += double(At(f, r + dr, x + dx));
                const float first = float(a / 9.0);
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dx = -1; dx <= 1; ++dx) d += double(At(y, r + dr, x + dx)) - double(At(f, r + dr, x + dx));
                // The two sums of f cancel algebraically, so the result is the 3 by 3 mean of y
                // apart from rounding. The rounding of `first` to float is part of the delivered
                // value; folding the steps together can change the last digits.
                At(p, r, x) = float(double(first) + d / 9.0);
            }
    }

    // Builds the luminance from neighbours above and below in the same column. fh_ is a smoothed
    // copy of the samples, yh_ a weighted luminance at each position, and Luminance joins them
    // into ph_.
    void Horizontal() {
        fh_ = s_;
        // The three passes that fill fh_ read s_ and not fh_, so none of them filters a value that
        // another has already changed. The samples two rows away have the opposite colour, red
        // against blue.
        for (int r = 2; r <= 10; ++r)
            for (int x = c0_ + 1; x < lim4_; ++x)
                if (K(r, x) == Red || K(r, x) == Blue)
                    At(fh_, r, x) = float(0.25 * S(r - 2, x) + 0.5 * S(r, x) + 0.25 * S(r + 2, x));
        for (int r = 1; r <= 11; r += 2)
            for (int x = c0_ + 1; x < lim4_; ++x)
                if (K(r, x) == Empty) At(fh_, r, x) = float(0.5 * (S(r - 1, x) + S(r + 1, x)));
        for (int r = 2; r <= 10; r += 2)
            for (int x = c0_; x < lim2_; x += 2) At(fh_, r, x) = float(0.5 * (S(r - 1, x) + S(r + 1, x)));
        for (int r = 1; r <= 11; ++r)
            for (int x = c0_ + 1; x < lim4_; ++x) {
                // In each case the weights add up to 0.3 red, 0.59 green and 0.11 blue, so a flat
                // area of 100 stays 100. For a red sample that is 0.3 + 2 * 0.295 + 2 * 0.055 = 1.
                double v = 0.0;
                switch (K(r, x)) {
                    case Empty:
                        v = (r & 1) ? RedBlue(r - 1, x, r + 1, x) + 0.59 * S(r, x + 1)
                                    : 0.295 * (S(r - 1, x) + S(r + 1, x)) + RedBlue(r, x - 1, r, x + 1);
                        break;
                    case Red:
                        v = 0.3 * S(r, x) + 0.295 * (S(r - 1, x + 1) + S(r + 1, x + 1)) +
                            0.055 * (S(r - 2, x) + S(r + 2, x));
                        break;
                    case Blue:
                        v = 0.11 * S(r, x) + 0.295 * (S(r - 1, x + 1) + S(r + 1, x + 1)) +
                            0.15 * (S(r - 2, x) + S(r + 2, x));
                        break;
                    case Green: v = GreenY(r, x); break;
                }
                At(yh_, r, x) = float(v);
            }
        Luminance(fh_, yh_, ph_);
    }

    // The counterpart of Horizontal: its smoothing and its red and blue neighbours lie left and
    // right in the same row, two columns apart. The result goes to pv_.
    void Vertical() {
        fv_ = s_;
        // Starting at c0_ + 3 keeps x - 2 at or right of c0_ + 1, the first red or blue column.
        for (int r = 0; r <= 10; ++r)
            for (int x = c0_ + 3; x < lim4_; ++x)
                if (K(r, x) == Red || K(r, x) == Blue)
                    At(fv_, r, x) = float(0.25 * S(r, x - 2) + 0.5 * S(r, x) + 0.25 * S(r, x + 2));
        for (int r = 0; r <= 10; r += 2)
            for (int x = c0_ + 1; x < lim4_; ++x)
                if (K(r, x) == Empty) At(fv_, r, x) = float(0.5 * (S(r, x - 1) + S(r, x + 1)));
        for (int r = 1; r <= 11; r += 2)
            for (int x = c0_ + 1; x < lim2_; x += 2) At(fv_, r, x) = float(0.5 * (S(r, x - 1) + S(r, x + 1)));
        for (int r = 1; r <= 11; ++r)
            for (int x = c0_ + 1; x < lim4_; ++x) {
                double v = 0.0;
                switch (K(r, x)) {
                    case Empty:
                        v = (r & 1) ? 0.295 * (S(r, x - 1) + S(r, x + 1)) + RedBlue(r - 1, x, r + 1, x)
                                    : 0.59 * S(r - 1, x) + RedBlue(r, x - 1, r, x + 1);
                        break;
                    case Red:
                        // With x = c0_ + 1 the read at x - 2 would fall on c0_ - 1, which lies
                        // before the row when c0_ is 0. The continue also skips the store below,
                        // so yv_ keeps its zero there.
                        if (x < c0_ + 3) continue;
                        v = 0.3 * S(r, x) + 0.295 * (S(r - 1, x - 1) + S(r - 1, x + 1)) +
                            0.055 * (S(r, x - 2) + S(r, x + 2));
                        break;
                    case Blue:
                        if (x < c0_ + 3) continue;
                        v = 0.11 * S(r, x) + 0.295 * (S(r - 1, x - 1) + S(r - 1, x + 1)) +
                            0.15 * (S(r, x - 2) + S(r, x + 2));
                        break;
                    case Green: v = GreenY(r, x); break;
                }
                At(yv_, r, x) = float(v);
            }
        Luminance(fv_, yv_, pv_);
    }

    // Fills c_ with one colour at the positions that Combine reads, by linear interpolation
    // between samples of that colour. With both directions in use, c_ is the mean of the two
    // interpolations.
    void Colour(Kind colour, bool h, bool v) {
        if (h) {
            ch_ = s_;
            for (int x = c0_ + 1; x < lim4_; x += 2)
                for (int r = 0; r + 4 < kRows; ++r) {
                    if (K(r, x) != colour || K(r + 4, x) != colour) continue;
                    const double u = S(r, x), l = S(r + 4, x);
                    // The three rows between two samples get weights 3:1, 2:2 and 1:3. With u =
                    // 100 and l = 200 they become 125, 150 and 175. This also replaces the sample
                    // of the other colour that lies halfway between them.
                    At(ch_, r + 1, x) = float((3.0 * u + l) / 4.0);
                    At(ch_, r + 2, x) = float((2.0 * u + 2.0 * l) / 4.0);
                    At(ch_, r + 3, x) = float((u + 3.0 * l) / 4.0);
                }
            // The columns between, which hold green or nothing, take the mean of their neighbours.
            // This reads ch_, so it must follow the pass down the columns.
            for (int x = c0_ + 2; x < lim2_; x += 2)
                for (int r = 0; r < kRows; ++r)
                    At(ch_, r, x) = float((double(At(ch_, r, x - 1)) + double(At(ch_, r, x + 1))) / 2.0);
        }
        if (v) {
            cv_ = s_;
            // On even rows a colour returns every four columns, so the same 3:1, 2:2, 1:3 steps
            // run along the row. The odd rows below are means of the finished even rows and must
            // come second.
            for (int r = 0; r <= 10; r += 2)
                for (int x = c0_ + 1; x < lim4_; ++x) {
                    if (K(r, x) != colour) continue;
                    const double a = S(r, x), b = S(r, x + 4);
                    At(cv_, r, x + 1) = float((3.0 * a + b) / 4.0);
                    At(cv_, r, x + 2) = float((2.0 * a + 2.0 * b) / 4.0);
                    At(cv_, r, x + 3) = float((a + 3.0 * b) / 4.0);
                }
            for (int r = 1; r <= 11; r += 2)
                for (int x = c0_; x < w_; ++x)
                    At(cv_, r, x) = float((double(At(cv_, r - 1, x)) + double(At(cv_, r + 1, x))) / 2.0);
        }
        if (h && v)
            Mean(ch_, cv_, c_);
        else
            c_ = h ? ch_ : cv_;
    }

    // E = P + (sum of w (C - P) over 5 x 5, w 2 inside and 1 on the ring)/34.
    void Combine(std::vector<float>& e) {
        for (int r = kFirstOut; r <= kLastOut; ++r)
            for (int x = c0_ + 2; x <= w_ - 3; ++x) {
                // The 9 inner weights of 2 and the 16 ring weights of 1 add up to 34. If the
                // colour lies 10 above the luminance across the window, sum is 340 and the result
                // is P + 10.
                double sum = 0.0;
                for (int dr = -2; dr <= 2; ++dr)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const double w = (std::abs(dr) <= 1 && std::abs(dx) <= 1) ? 2.0 : 1.0;
                        sum += w * (double(At(c_, r + dr, x + dx)) - double(At(p_, r + dr, x + dx)));
                    }
                At(e, r, x) = Cut(float(double(At(p_, r, x)) + sum / 34.0));
            }
    }

    int w_, c0_;
    eHONEYCOMB_DIRECT dir_;
    bool brightness_, cut_;
    double low_, high_;
    int lim4_ = 0, lim2_ = 0;
    std::vector<float> s_, fh_, yh_, ph_, fv_, yv_, pv_, p_, ch_, cv_, c_, er_, g_, eb_;
};

// Every row of plane `plane` through `f(y, row, width)`; false when a row
// cannot be had.
template <class F>
bool EachRow(const CZylImage& image, int plane, F f) {
    // The code passes true here and in Do where it writes rows, and leaves it out where it just
    // reads them. If a row fails, the rows before it keep what f wrote.
    const lv::PlaneRows rows(image, plane, true);
    for (int y = 0; y < image.GetHeight(); ++y) {
        std::optional<lv::HeldRow> held;
        float* row = rows.Row(0, y, held);
        if (!row) return false;
        f(y, row, image.GetWidth());
    }
    return true;
}

// The cast is unchecked: the caller must pass a non-null image that really is a CZylImage, as Do
// does with its working image and with the object itself.
const CZylImage& AsZyl(const CImage* image) { return static_cast<const CZylImage&>(*image); }

}  // namespace

// Gives the column shift c0 and the line shift r0 that align kClass with the mosaic. For RGBG, c0
// = 2 puts column 1 at class (1 - 2) mod 4 = 3, red, and column 3 at class 1, blue. An unknown
// code returns 0 and leaves both outputs untouched.
int CImgHoneyCombToRgb::GetCFAParam(HoneycombCFA cfa, int* column, int* line) {
    int c = 0, r = 0;
    switch (cfa) {
        case HoneycombCFA::BGRG: c = 0, r = 0; break;
        case HoneycombCFA::RGBG: c = 2, r = 0; break;
        // The two codes that begin with green read their letters as the
        // manual gains do: blue first for GBGR, red first for GRGB.
        case HoneycombCFA::GBGR: c = 3, r = 1; break;
        case HoneycombCFA::GRGB: c = 1, r = 1; break;
        default: return 0;
    }
    if (column) *column = c;
    if (line) *line = r;
    return 1;
}

// Do depends on these checks and does not repeat them, so a new parameter with a limited range
// needs its test here. Nothing is changed by a refusal.
int CImgHoneyCombToRgb::ArgCheck(const tagHoneyCombStruct* a) const {
    if (!a || IsEmpty() || GetBitsPixel() != DataTypeReal32) return 0;
    int c0 = 0, r0 = 0;
    if (!GetCFAParam(a->cfa, &c0, &r0)) return 0;
    const int W = GetWidth(), H = GetHeight();
    if (W <= 9 || H <= 9) return 0;
    if (a->direction < HONEYCOMB_DIRECT_VERTICAL || a->direction > HONEYCOMB_DIRECT_BOTH) return 0;
    const bool pair = (a->bits == SourceTypeInt12 && a->color_bits == SourceTypeInt16) ||
                      (a->bits == SourceTypeReal32 && a->color_bits == SourceTypeReal32);
    if (!pair) return 0;
    for (int m : a->cut_exterior)
        if (m < 0) return 0;
    // cut_exterior is left, top, right, bottom. The sums are formed in 64 bits because two large
    // 32-bit margins could overflow.
    const std::int64_t l = a->cut_exterior[0], t = a->cut_exterior[1], r = a->cut_exterior[2], b = a->cut_exterior[3];
    if (l + r >= W || t + b >= H) return 0;
    // At least one band: its first line N0 lies four lines above the bottom.
    const std::int64_t n0 = 4 * (t / 4) + r0;
    // Matches the loop condition N < H - 4 in Do. With H = 10 and a top cut of 8, n0 is at least 8
    // and no band would run.
    if (n0 + 4 >= H) return 0;
    if (a->gain_correction && !a->cfa_gain) return 0;
    return 1;
}

// Widens 12-bit data to 0 to 65535 in place; for float data it succeeds without touching anything.
// With the fixed range 0 to 4095, a sample of 2048 becomes about 32775.5. The clamp catches
// samples that subtracting the minima has pushed below lo.
int CImgHoneyCombToRgb::ChangeBitImage(CImage* work, const tagHoneyCombStruct* a) {
    if (!work || !a) return 0;
    if (a->bits != SourceTypeInt12 || a->color_bits != SourceTypeInt16) return 1;
    for (int p = 0; p < work->GetPlanes(); ++p) {
        double lo = 0.0, hi = 4095.0;
        if (a->dynamic_range) std::tie(lo, hi) = work->GetMinMax(p);
        // A constant plane has no range to widen: its values stay.
        if (!(hi > lo)) continue;
        if (!EachRow(AsZyl(work), p, [&](int, float* row, int n) {
                for (int x = 0; x < n; ++x)
                    row[x] = std::clamp(float(65535.0 * (double(row[x]) - lo) / (hi - lo)), 0.0f, 65535.0f);
            }))
            return 0;
    }
    return 1;
}

int CImgHoneyCombToRgb::ToneCurveCorrect(CImage* work, int plane, const tagHoneyCombStruct* a, double low,
                                         double high) {
    if (!work || !a || !a->cfa_gain) return 0;
    const double D = high - low;
    // A window without width has no curve: the plain factors still apply.
    const bool curves = D > 0.0;
    struct Knee {
        double g, x, y, s;
    } k[8];
    // The knee curve has two straight parts that meet at (x, y) and end at (D, D). With D = 300
    // and g = 2, x = 100, y = 200 and s = 100 / 200 = 0.5, so 100 becomes 200, 200 becomes 250 and
    // 300 stays 300. These values are read only when D is positive.
    for (int i = 0; i < 8; ++i) {
        const double g = a->cfa_gain[i];
        k[i].g = g;
        k[i].x = D / (g + 1.0);
        k[i].y = g * D / (g + 1.0);
        k[i].s = (D - k[i].y) / (D - k[i].x);
    }
    const bool cut = a->level_cut != 0, knee = a->manufacturer_curve != 0 && curves;
    const bool correction = a->correction_curve != 0 && curves;
    const double p = a->pre_gamma;
    const double Dp = correction ? std::pow(D, p) : 0.0;
    // The plain factor scales the value itself, while the knee curve scales its distance from low.
    // Outside the window the knee curve returns the nearer bound with level_cut set, and the value
    // unchanged without it.
    auto gain = [&](float v, const Knee& q) -> float {
        if (!knee) {
            const float out = float(double(v) * q.g);
            return cut ? float(std::min(high, std::max(low, double(out)))) : out;
        }
        if (cut) {
            if (double(v) < low) return float(low);
            if (double(v) > high) return float(high);
        } else if (!(double(v) > low && double(v) < high)) {
            return v;
        }
        const double d = double(v) - low;
        return float(d < q.x ? low + d * q.g : low + (d - q.x) * q.s + q.y);
    };
    // Works inside the window and keeps its two ends fixed. With low = 0, D = 100 and p = 2, an
    // input of 20 becomes the square root of 10000 - 6400, which is 60. With p = 1 the value does
    // not change.
    auto correct = [&](float v) -> float {
        if (!(double(v) > low && double(v) < high)) return v;
        return float(low + std::pow(Dp - std::pow(D - (double(v) - low), p), 1.0 / p));
    };
    return EachRow(AsZyl(work), plane,
                   [&](int y, float* row, int n) {
                       const int first = FirstSample(y);
                       for (int x = first; x < n; x += 2) {
                           const Knee& q = k[(x - first) % 4 == 0 ? y % 4 : 4 + y % 4];
                           float v = gain(row[x], q);
                           if (correction) v = correct(v);
                           row[x] = v;
                       }
                   })
               ? 1
               : 0;
}

// Applies the post gamma in place between the level limits for float results, or between 0 and the
// full integer range otherwise. A post_gamma of 0 makes e infinite, and the values are then kept.
int CImgHoneyCombToRgb::GammaCorrect(CImage* image, const tagHoneyCombStruct* a) {
    if (!image || !a || image->IsEmpty()) return 0;
    const double e = 1.0 / a->post_gamma;
    for (int p = 0; p < image->GetPlanes(); ++p) {
        double lo = 0.0, hi = 0.0;
        if (a->color_bits == SourceTypeReal32) {
            lo = image->GetLevelMin(p);
            hi = image->GetLevelMax(p);
        } else {
            hi = std::ldexp(1.0, int(a->color_bits)) - 1.0;
        }
        const double range = hi - lo;
        // A plane without range keeps its values.
        const bool apply = range > 0.0 && std::isfinite(e);
        if (!EachRow(AsZyl(image), p, [&](int, float* row, int n) {
                if (apply)
                    for (int x = 0; x < n; ++x) {
                        const double d = double(row[x]) - lo;
                        // Values at or below lo stay, since a fractional power of a negative
                        // number is not a number. With lo = 0, range 65535 and gamma 2, 16383.75
                        // is a quarter of the range and becomes half of it, 32767.5.
                        if (d > 0.0) row[x] = float(lo + range * std::pow(d / range, e));
                    }
                (void)ShowProgress(1);  // the development always runs to its end
            }))
            return 0;
    }
    return 1;
}

// Records the parameters, copies the source into this object unless it is this object, then
// develops in place. Several settings are recorded just when they differ from their neutral value,
// so a missing entry means the neutral one.
int CImgHoneyCombToRgb::Do(tagHoneyCombStruct a, CZylImage* source, int progress) {
    if (!source || source->IsEmpty()) return 0;
    lumivex::ImageParameters params;
    params.set("cfa", CFAPattern(int(a.cfa)));
    if (a.bits != SourceTypeReal32) params.set("bits", a.bits);
    if (a.color_bits != SourceTypeReal32) params.set("color_bits", a.color_bits);
    if (std::any_of(a.cut_exterior, a.cut_exterior + 4, [](std::int32_t m) { return m > 0; }))
        params.set("cut_exterior", std::vector<std::int32_t>(a.cut_exterior, a.cut_exterior + 4));
    if (a.brightness) params.set("brightness", true);
    params.set("dynamic_range", a.dynamic_range != 0);
    params.set("gain_correction", a.gain_correction != 0);
    params.set("manufacturer_curve", a.manufacturer_curve != 0);
    params.set("correction_curve", a.correction_curve != 0);
    if (a.pre_gamma != 1.0) params.set("pre_gamma", a.pre_gamma);
    if (a.cfa_gain) params.set("cfa_gain", std::vector<double>(a.cfa_gain, a.cfa_gain + 8));
    if (a.use_post_gamma && a.post_gamma != 1.0) params.set("post_gamma", a.post_gamma);
    if (a.level_cut) params.set("level_cut", true);
    if (a.subtract_min) {
        params.set("subtract_min", true);
        params.set("cfa_min", std::vector<double>(a.cfa_min, a.cfa_min + 8));
    }
    params.set("direction", a.direction);
    // This has to come before the copy and the development: when source is this object, Do
    // overwrites its pixels.
    auto record = lumivex::make_unary_history_committer(this, "honeycomb_to_rgb", source, params, nullptr);
    if (source != this && !CopyImage(*source, ProgressTarget{}, nullptr)) return 0;
    const int result = Do(a, progress);
    record.commit();
    return result;
}

// Develops the object in place. Up to the ChangeSize call a failure leaves the object's pixels as
// they were; after it, a return of 0 can leave the image resized, cleared or partly filled.
int CImgHoneyCombToRgb::Do(tagHoneyCombStruct a, int progress) {
    if (!ArgCheck(&a)) return 0;
    int c0 = 0, r0 = 0;
    (void)GetCFAParam(a.cfa, &c0, &r0);  // checked above
    const int W = GetWidth(), H = GetHeight();
    const int left = a.cut_exterior[0], top = a.cut_exterior[1], right = a.cut_exterior[2], bottom = a.cut_exterior[3];
    const int Wd = W - left - right, Hd = H - top - bottom;
    const int N0 = 4 * (top / 4) + r0;

    // The working image first: every allocation comes before the object's
    // pixels change. It holds the samples (less the minima) and zero
    // between them.
    const int planes = a.gain_correction ? 2 : 1;
    std::unique_ptr<CZylImage> work;
    try {
        // The working image keeps the full size W by H, because bands read lines and columns
        // inside the cut margins as neighbours.
        work = std::make_unique<CZylImage>(VmManager(), DataTypeReal32, W, H, planes, 1.0, 0.0, 1);
        work->SetSourceType(SourceTypeReal32);
        work->SetOrgPlanes(planes);
        for (int p = 0; p < std::min(planes, GetPlanes()); ++p)
            (void)work->SetLevel(p, GetLevelMin(p), GetLevelMax(p));  // the plane exists
        const lv::PlaneRows from(*this, 0);
        for (int p = 0; p < planes; ++p)
            if (!EachRow(*work, p, [&](int y, float* d, int n) {
                    std::optional<lv::HeldRow> held;
                    const float* s = from.Row(0, y, held);
                    std::fill(d, d + n, 0.f);
                    // Thrown out of the row callback so that the catch below turns a missing
                    // source row into a return of 0.
                    if (!s) throw std::bad_alloc();
                    const int first = FirstSample(y);
                    for (int x = first; x < n; x += 2) {
                        const float m = a.subtract_min ? a.cfa_min[(x - first) % 4 == 0 ? y % 4 : 4 + y % 4] : 0.f;
                        d[x] = s[x] - m;
                    }
                }))
                return 0;
    } catch (...) {
        return 0;
    }

    // The level range, from the data before the widening; widened 12-bit
    // data span the full 16-bit range whichever way they were widened.
    double low = 0.0, high = 0.0;
    if (a.bits == SourceTypeInt12) {
        high = std::ldexp(1.0, int(a.color_bits)) - 1.0;
    } else if (a.dynamic_range) {
        std::tie(low, high) = work->GetMinMax(0);
    } else {
        low = work->GetLevelMin(0), high = work->GetLevelMax(0);
    }
    // Widening must precede the gains, since low and high already describe the widened scale. The
    // gains go to plane 1, and `data` then selects that plane for the bands.
    if (!ChangeBitImage(work.get(), &a)) return 0;
    if (a.gain_correction && !ToneCurveCorrect(work.get(), 1, &a, low, high)) return 0;
    const int data = a.gain_correction ? 1 : 0;

    std::unique_ptr<Band> band;
    try {
        band = std::make_unique<Band>(W, c0, a.direction, a.brightness != 0, a.level_cut != 0, low, high);
    } catch (...) {
        return 0;
    }

    const double level0 = GetLevelMin(0), level1 = GetLevelMax(0);
    if ((Wd != W || Hd != H) && !ChangeSize(Wd, Hd)) return 0;
    if (!a.brightness) {
        if (!ChangePlanes(3)) return 0;
        for (int p = 0; p < 3; ++p) (void)SetLevel(p, level0, level1);  // the three planes exist now
        SetOrgPlanes(3);
    }
    // Result lines no band reaches (a bottom cut under three lines) are 0.
    for (int p = 0; p < GetPlanes(); ++p)
        if (!EachRow(*this, p, [](int, float* row, int n) { std::fill(row, row + n, 0.f); })) return 0;

    ShowProgressInit(progress, a.brightness ? kCaptionGrey : kCaptionColour, H - N0 - 4 + (a.use_post_gamma ? Hd : 0));
    bool failed = false;
    {
        // The rows of the work image and of the result stay locked only
        // while the bands read and write them.
        const lv::PlaneRows rows(*work, data);
        std::optional<lv::PlaneRows> out[3];
        for (int p = 0; p < std::min(GetPlanes(), 3); ++p) out[p].emplace(*this, p, true);
        int next = 0;  // the next result line
        for (int N = N0; N < H - 4 && !failed; N += 4) {
            (void)ShowProgress(4);  // the development always runs to its end
            band->Clear();
            // Lines above the image stay 0; lines past the bottom repeat the
            // last four with the shift of the development.
            for (int r = 0; r < kRows; ++r) {
                int L = N - 4 + r;
                if (L < 0) continue;
                if (L >= H) L = H - 4 + (L - H + 1) % 4;
                std::optional<lv::HeldRow> held;
                const float* s = rows.Row(0, L, held);
                if (!s) {
                    failed = true;
                    break;
                }
                std::copy(s, s + W, band->Row(r));
            }
            if (failed) break;
            band->Develop();
            const int F = N < top ? top - N : 0;
            for (int r = 4 + F; r <= 7 && next < Hd; ++r, ++next)
                for (int p = 0; p < GetPlanes() && p < 3; ++p) {
                    std::optional<lv::HeldRow> held;
                    float* d = out[p]->Row(0, next, held);
                    if (!d) {
                        failed = true;
                        break;
                    }
                    // The band spans the uncut width; the left and right margins are dropped here
                    // by the offset and by copying Wd values.
                    const float* s = band->Out(p, r) + left;
                    std::copy(s, s + Wd, d);
                }
        }
    }
    band.reset();
    // The block above must have ended by now, because its row access refers to the working image.
    work.reset();
    if (!failed && a.use_post_gamma && !GammaCorrect(this, &a)) failed = true;
    ShowProgressEnd();
    if (failed) return 0;
    // Result line k shows mosaic line max(top, N0) + k: the cut margins, and
    // a first band that starts one line lower for the patterns that begin
    // with green, move the pixels and their plate solution.
    const int first = std::max(top, N0);
    if (CHeader* header = GetHeader(); header && (left > 0 || first > 0)) {
        lumivex::wcs::PixelMap map;
        map.t[0] = left, map.t[1] = first;
        (void)lumivex::wcs::FollowPixels(*header, map, H, GetWidth(), GetHeight(), "honeycomb_to_rgb");
    }
    if (IsHoneyCombImage()) SetHoneyCombImage(false);
    return 1;
}

// Finds the extremes of the sample positions alone, so the empty positions between them do not
// count. If no sample is visited, the minimum comes back as the largest double and the maximum as
// the lowest, so minimum > maximum marks an empty result.
void CImgHoneyCombToRgb::GetMinMax(const CImage* image, int plane, double* minimum, double* maximum) {
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    if (image && !image->IsEmpty() && plane >= 0 && plane < image->GetPlanes()) {
        const int W = image->GetWidth(), H = image->GetHeight();
        int y0 = 0, y1 = H, x0 = 0, x1 = W;
        const CHeader* header = image->GetHeader();
        // For this model a border of 30 lines and 48 columns is left out of the search.
        if (header && header->GetCameraModel().find("finepixs2pro") != std::string::npos)
            y0 = 30, y1 = H - 30, x0 = 48, x1 = W - 48;
        const auto* z = dynamic_cast<const CZylImage*>(image);
        const bool rowsOk = z && image->GetBitsPixel() == DataTypeReal32;
        std::optional<lv::PlaneRows> rows;
        if (rowsOk) rows.emplace(*z, plane);
        for (int y = std::max(0, y0); y < std::min(H, y1); ++y) {
            std::optional<lv::HeldRow> held;
            const float* row = rowsOk ? rows->Row(0, y, held) : nullptr;
            int x = std::max(0, x0);
            // Samples lie where x + y is odd, the same rule as FirstSample: even lines start at
            // column 1, odd lines at column 0.
            if (((x + y) & 1) == 0) ++x;
            for (; x < std::min(W, x1); x += 2) {
                const double v = row ? double(row[x]) : image->GetPixel(x, y, plane);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
    if (minimum) *minimum = lo;
    if (maximum) *maximum = hi;
}
