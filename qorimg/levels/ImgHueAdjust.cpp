// Hue band shift and Lab a*/b* scaling in the program's own Lab (CColor).
#include "ColorToneFrame.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace lv = lumivex::img::levels;

namespace lumivex {

double degmal(double angle) {
    if (!std::isfinite(angle)) return angle;
    double r = std::fmod(angle, 360.0);
    if (r < 0.0) r += 360.0;
    // A tiny negative remainder plus 360 rounds to 360 itself.
    if (r >= 360.0) r = 0.0;
    return r;
}

}  // namespace lumivex

namespace {

constexpr double kPi = 3.141592653589793;

struct Band {
    bool active;
    double S, c, U, V, W;
};

Band MakeBand(double hue, double range, double adjust) {
    Band b{};
    b.active = adjust != 0.0 && range != 0.0;
    if (!b.active) return b;
    const double h = lumivex::degmal(hue);
    b.S = range / 2.0;
    b.c = std::copysign(std::min(std::fabs(adjust), std::fabs(0.4 * range)), adjust);
    b.U = lumivex::degmal(h);
    b.V = lumivex::degmal(h - b.S);
    b.W = lumivex::degmal(h + b.S);
    return b;
}

// Moves (a, b) when its hue lies in the band.
void Shift(const Band& band, double& a, double& b) {
    double theta = lumivex::degmal(std::atan2(b, a) * 180.0 / kPi);
    double U = band.U, V = band.V, W = band.W;
    if (V < W) {
        if (!(V <= theta && theta <= W)) return;
    } else {
        if (!(theta >= V || theta <= W)) return;
        W += 360.0;
        if (theta < V) theta += 360.0;
        if (U < V) U += 360.0;
    }
    const double S = band.S, c = band.c;
    double t = theta > U ? W - (W - theta) * (S - c) / S : V + (theta - V) * (S + c) / S;
    t = lumivex::degmal(t);
    const double C = std::sqrt(a * a + b * b);
    a = C * std::cos(t * kPi / 180.0);
    b = C * std::sin(t * kPi / 180.0);
}

struct Rows3 {
    std::optional<lv::HeldRow> held[3];
    float* row[3];
};

}  // namespace

void CImgHueAdjust::Do(double hue, double range, double adjust, CZylImage* source,
                       lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lv::SourceUsable(*this, source) || source->GetPlanes() < 3) return;
    lumivex::ImageParameters params;
    params.set("hue", hue);
    params.set("range", range);
    params.set("adjust", adjust);
    auto record = lumivex::make_unary_history_committer(this, "hue_adjustment", source, params, context);
    const lv::Rect r = lv::ProcessingRect(*this, context);
    ShowProgressInit(progress, 6118, std::max(r.Height(), 0));
    if (IsColor() && !r.Empty()) {
        const Band band = MakeBand(hue, range, adjust);
        double lo[3], hi[3];
        for (int i = 0; i < 3; ++i) lo[i] = GetLevelMin(i), hi[i] = GetLevelMin(i) + GetLevelRange(i);
        const lv::PlaneRows srows[3] = {lv::PlaneRows(*source, 0), lv::PlaneRows(*source, 1),
                                        lv::PlaneRows(*source, 2)};
        const lv::PlaneRows drows[3] = {lv::PlaneRows(*this, 0, true), lv::PlaneRows(*this, 1, true),
                                        lv::PlaneRows(*this, 2, true)};
        lv::LineErrors errors;
        // Rows in groups handed to the threads as they come free; small
        // rectangles stay on the calling thread, where waking a team would
        // cost more than their work.
#pragma omp parallel for schedule(dynamic, 8) if (double(r.Width()) * r.Height() >= 65536.0)
        for (int y = r.top; y < r.bottom; ++y) {
            errors.Run([&] {
                Rows3 s, d;
                for (int p = 0; p < 3; ++p) {
                    s.row[p] = srows[p].Row(r.left, y, s.held[p]);
                    d.row[p] = drows[p].Row(r.left, y, d.held[p]);
                }
                // A chunk of the row at a time: to Lab, the band's shift, back.
                constexpr int kChunk = 256;
                double in[3][kChunk], lab[3][kChunk], out[3][kChunk];
                for (int x0 = 0; x0 < r.Width(); x0 += kChunk) {
                    const int n = std::min(kChunk, r.Width() - x0);
                    for (int p = 0; p < 3; ++p)
                        for (int i = 0; i < n; ++i) in[p][i] = s.row[p][x0 + i];
                    CColor::RgbToLab(in[0], in[1], in[2], n, lab[0], lab[1], lab[2]);
                    if (band.active)
                        for (int i = 0; i < n; ++i) Shift(band, lab[1][i], lab[2][i]);
                    CColor::LabToRgb(lab[0], lab[1], lab[2], n, out[0], out[1], out[2]);
                    for (int p = 0; p < 3; ++p)
                        for (int i = 0; i < n; ++i) {
                            double o = out[p][i];
                            if (o > hi[p])
                                o = hi[p];
                            else if (o < lo[p])
                                o = lo[p];
                            d.row[p][x0 + i] = float(o);
                        }
                }
                (void)ShowProgress(1);  // the operation always runs to its end
            });
        }
        errors.Rethrow();
    }
    ShowProgressEnd();
    record.commit();
}

void CImgLabColorEnhance::Do(CZylImage* source, double ap, double am, double bp, double bm,
                             lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lv::SourceUsable(*this, source) || GetPlanes() < 3 || source->GetPlanes() < 3) return;
    lumivex::ImageParameters params;
    params.set("ap", ap);
    params.set("am", am);
    params.set("bp", bp);
    params.set("bm", bm);
    auto record = lumivex::make_unary_history_committer(this, "lab_color_adjustment", source, params, context);
    const lv::Rect r = lv::ProcessingRect(*this, context);
    ShowProgressInit(progress, 6134, GetHeight());
    if (!r.Empty()) {
        double mins[3], ranges[3];
        for (int i = 0; i < 3; ++i) mins[i] = GetLevelMin(i), ranges[i] = GetLevelRange(i);
        const lv::PlaneRows srows[3] = {lv::PlaneRows(*source, 0), lv::PlaneRows(*source, 1),
                                        lv::PlaneRows(*source, 2)};
        const lv::PlaneRows drows[3] = {lv::PlaneRows(*this, 0, true), lv::PlaneRows(*this, 1, true),
                                        lv::PlaneRows(*this, 2, true)};
        lv::LineErrors errors;
        // Rows in groups handed to the threads as they come free; small
        // rectangles stay on the calling thread, where waking a team would
        // cost more than their work.
#pragma omp parallel for schedule(dynamic, 8) if (double(r.Width()) * r.Height() >= 65536.0)
        for (int y = r.top; y < r.bottom; ++y) {
            errors.Run([&] {
                Rows3 s, d;
                for (int p = 0; p < 3; ++p) {
                    s.row[p] = srows[p].Row(r.left, y, s.held[p]);
                    d.row[p] = drows[p].Row(r.left, y, d.held[p]);
                }
                constexpr int kChunk = 256;
                float in[2][kChunk], out[3][kChunk];
                for (int x0 = 0; x0 < r.Width(); x0 += kChunk) {
                    const int n = std::min(kChunk, r.Width() - x0);
                    const float *sa = s.row[1] + x0, *sb = s.row[2] + x0;
                    const double aUp = ap, aDown = am, bUp = bp, bDown = bm;
                    // The factor chosen by the sign, then one product: no
                    // branch on the colour.
                    for (int i = 0; i < n; ++i) {
                        const double a = sa[i], b = sb[i];
                        const double fa = a >= 0.0 ? aUp : aDown, fb = b >= 0.0 ? bUp : bDown;
                        in[0][i] = float(a * fa);
                        in[1][i] = float(b * fb);
                    }
                    CColor::LabToRgb(s.row[0] + x0, in[0], in[1], n, out[0], out[1], out[2]);
                    // The colour rounded to float on the 0..255 scale, then
                    // put on the destination's levels; the factor and offset
                    // are held here so that the loop runs in vectors.
                    for (int p = 0; p < 3; ++p) {
                        const double factor = ranges[p] / 255.0, offset = mins[p];
                        const float* o = out[p];
                        float* row = d.row[p] + x0;
                        for (int i = 0; i < n; ++i) row[i] = float(double(o[i] * 255.0f) * factor + offset);
                    }
                }
                (void)ShowProgress(1);  // the operation always runs to its end
            });
        }
        errors.Rethrow();
    }
    ShowProgressEnd();
    record.commit();
}
