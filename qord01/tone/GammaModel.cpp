/*
 * Converts between the tone dialog's integer fields and the gamma and level values held by a
 * CGamma set. Init and SetMode read the set into the fields, SetValue keeps edits in range, and
 * Calc writes the grey gamma and the current mode's triple back. LoadColours and Calc both depend
 * on mode, so the same three colours entries hold levels for black and white but gamma positions
 * for colour.
 */
#include "qord01/GammaModel.h"

#include "qorimg/ZylColor.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

// Clamping comes before the cast, since converting an out-of-range double to int is undefined; NaN
// gives lo.
int TruncIn(double v, int lo, int hi) {
    if (std::isnan(v)) return lo;
    return static_cast<int>(std::clamp(std::trunc(v), double(lo), double(hi)));
}

}  // namespace

// 0 gives gamma 1.0 and 100 gives 0.5; the floor of 1 keeps -100 from dividing by zero.
double GammaModel::GreyGammaOf(int value) { return 100.0 / std::max(value + 100, 1); }

double GammaModel::ColourGammaOf(int value) { return 128.0 / std::max(value, 1); }

int GammaModel::GreyValueOf(double g) {
    if (!(g > 0.0)) return 100;
    return TruncIn(100.0 / g, 0, 200) - 100;
}

// Zero, negative and NaN gammas take the top value 255, while 2.0 gives 64.
int GammaModel::ColourValueOf(double g) {
    if (!(g > 0.0)) return 255;
    return TruncIn(128.0 / g, 0, 255);
}

void GammaModel::Init(const CGamma& set) {
    on = set.GetState() ? 1 : 0;
    gamma = GreyValueOf(set.GetGamma());
    LoadColours(set);
}

void GammaModel::LoadColours(const CGamma& set) {
    double c[3] = {};
    switch (mode) {
        case kBlack: set.GetBlack(c[0], c[1], c[2]); break;
        case kColour:
            set.GetColor(c[0], c[1], c[2]);
            for (int i = 0; i < 3; ++i) colours[std::size_t(i)] = ColourValueOf(c[i]);
            return;
        default: set.GetWhite(c[0], c[1], c[2]); break;
    }
    for (int i = 0; i < 3; ++i) colours[std::size_t(i)] = TruncIn(c[i], 0, 255);
}

void GammaModel::SetMode(int m, const CGamma& set) {
    mode = std::clamp(m, 0, 2);
    LoadColours(set);
}

int GammaModel::Value(int field) const {
    return field == kGrey ? gamma : colours[std::size_t(std::clamp(field, 1, 3) - 1)];
}

void GammaModel::SetValue(int field, int v) {
    if (field == kGrey)
        gamma = std::clamp(v, -100, 100);
    else
        colours[std::size_t(std::clamp(field, 1, 3) - 1)] = std::clamp(v, 0, 255);
}

// A delta of zero or below raises the value by one, whatever its size.
void GammaModel::OnSpin(int field, int delta) { SetValue(field, Value(field) + (delta <= 0 ? 1 : -1)); }

void GammaModel::OnSlider(int field, int pos) { SetValue(field, field == kGrey ? pos - 100 : pos); }

int GammaModel::SliderPos(int field) const { return field == kGrey ? gamma + 100 : Value(field); }

void GammaModel::Calc(CGamma& set) const {
    set.SetGamma(GreyGammaOf(gamma));
    const double r = colours[0], g = colours[1], b = colours[2];
    switch (mode) {
        case kBlack: set.SetBlack(r, g, b); break;
        case kColour:
            set.SetColor(ColourGammaOf(colours[0]), ColourGammaOf(colours[1]), ColourGammaOf(colours[2]));
            break;
        default: set.SetWhite(r, g, b); break;
    }
    set.Calc();
}

void GammaModel::Accept(CGamma& set) const {
    set.SetState(on);
    set.Save();
    if (!on) set.Init();
    Calc(set);
}

void GammaModel::Cancel(CGamma& set) { set.Load(); }

}  // namespace lumivex::dlg
