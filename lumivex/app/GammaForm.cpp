#include "lumivex/GammaForm.h"

#include "qorimg/ZylColor.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

// Truncated toward zero; a value the int cannot hold (an infinite gamma from
// a slider at its end) is kept at the end of the range.
int Trunc(double v, int lo, int hi) {
    if (std::isnan(v)) return lo;
    return static_cast<int>(std::clamp(std::trunc(v), static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

void LoadGammaMode(GammaForm& form, const CGamma& set, int mode) {
    form.mode = std::clamp(mode, 0, 2);
    double c[3] = {};
    switch (form.mode) {
        case 0: set.GetBlack(c[0], c[1], c[2]); break;
        case 1:
            set.GetColor(c[0], c[1], c[2]);
            for (double& v : c) v = 128.0 / v;
            break;
        default: set.GetWhite(c[0], c[1], c[2]); break;
    }
    for (int i = 0; i < 3; ++i) form.values[static_cast<std::size_t>(i)] = Trunc(c[i], 0, 255);
}

GammaForm GammaFormOf(const CGamma& set, int mode) {
    GammaForm form;
    form.on = set.GetState() != 0;
    form.gamma = Trunc(100.0 / set.GetGamma(), 0, 200) - 100;
    LoadGammaMode(form, set, mode);
    return form;
}

void ApplyGammaForm(const GammaForm& form, CGamma& set) {
    set.SetState(form.on ? 1 : 0);
    set.SetGamma(100.0 / (form.gamma + 100.0));
    const double r = form.values[0], g = form.values[1], b = form.values[2];
    switch (form.mode) {
        case 0: set.SetBlack(r, g, b); break;
        case 1: set.SetColor(128.0 / r, 128.0 / g, 128.0 / b); break;
        default: set.SetWhite(r, g, b); break;
    }
    set.Calc();
}

void AcceptGammaForm(const GammaForm& form, CGamma& set) {
    // The values go in before the save, so that what is stored is what the
    // dialog shows, also for a field that was never applied.
    ApplyGammaForm(form, set);
    set.Save();
}

void CancelGammaForm(CGamma& set) { set.Load(); }

}  // namespace lumivex
