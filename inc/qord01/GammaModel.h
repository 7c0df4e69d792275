// The monitor gamma dialog without a toolkit: the grey-gamma value -100 to
// 100 and, by the mode, three colour values 0 to 255 (black points, colour
// gammas or white points), how they map onto the program's monitor gamma
// set (CGamma) both ways, the spin and slider rules, and OK and Cancel.
//
// Grey gamma = 100 / (value + 100) and colour gamma = 128 / value, each
// divisor at least 1, so that the set never holds an infinite gamma.
#pragma once

#include "qord01_core/Export.h"

#include <array>

class CGamma;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT GammaModel {
public:
    static constexpr const char* kSection = "Dialog\\Gamma";
    // Fields: 0 the grey gamma, 1 to 3 red, green, blue.
    static constexpr int kGrey = 0;
    enum Mode : int { kBlack = 0, kColour = 1, kWhite = 2 };

    int gamma = 128;  // until Init
    std::array<int, 3> colours{128, 128, 128};
    int mode = kColour;
    int on = 0;

    static double GreyGammaOf(int value);
    static double ColourGammaOf(int value);
    // trunc(100 / gamma) - 100 and trunc(128 / gamma), kept in range (a
    // stored gamma of 0 or below gives the range's end).
    static int GreyValueOf(double gamma);
    static int ColourValueOf(double gamma);

    // The on flag, the grey value and the colour values of the mode.
    void Init(const CGamma& set);
    // The colour values of the mode as the set holds them.
    void LoadColours(const CGamma& set);
    // A mode radio: the new mode's values from the set (what was not yet
    // computed into the set for the old mode is dropped).
    void SetMode(int m, const CGamma& set);

    int Value(int field) const;
    // Typed values, kept in range.
    void SetValue(int field, int v);
    // +1 for a delta of 0 or less (the up arrow), else -1, kept in range.
    void OnSpin(int field, int delta);
    // Grey: position - 100; colours: the position.
    void OnSlider(int field, int pos);
    int SliderPos(int field) const;

    // The grey gamma and the mode's three values into the set, then its
    // tables.
    void Calc(CGamma& set) const;
    // OK: the on flag into the set, the set saved (section "Gamma"), reset
    // to neutral when off, then the dialog's values computed into it again.
    void Accept(CGamma& set) const;
    // Cancel: the saved set read back.
    static void Cancel(CGamma& set);
};

}  // namespace lumivex::dlg
