// The two-image composite dialog's values without a window: the method
// table with its script names, the recorded "Composite" line, its display
// text and the values a line gives back, and the size rules the processing
// call takes.
#pragma once

#include "qord01_core/Export.h"

#include <string>

namespace lumivex::dlg {

class QORD01_CORE_EXPORT CompositeModel {
public:
    static constexpr const char* kCommand = "Composite";
    static constexpr int kMethodCount = 12;
    // Method values are CImgComposit::Method; the table's rows are in the
    // order of the dialog's method list.
    static constexpr int kMethodWeightedAvr = 2;
    static constexpr int kMethodSub = 3;
    static constexpr int kMethodScreen = 9;
    static constexpr int kMethodUnscreen = 10;
    static constexpr int kMethodNbr = 11;

    // The row of a method value; -1 for none.
    static int MethodType2Index(int method) noexcept;
    // The method of a row; the index is clamped into the table.
    static int Index2MethodType(int index) noexcept;
    // Case-insensitive; the last matching row, "Avr" without a match.
    static int ScriptValueString2MethodType(const std::string& text);
    static std::string ScriptValueString2Description(const std::string& text);
    // "" for a method outside the table.
    static std::string ScriptName(int method);
    static std::string DisplayName(int method);

    int method = 0;
    double rate = 50.0;
    double shiftX = 0.0;
    double shiftY = 0.0;
    double rotation = 0.0;
    double size = 1.0;
    int useLevel = 0;
    int keepPositive = 1;
    double saturationLevel = 95.0;
    int darkBandWidth = 0;
    int interpolation = 1;  // CInterp::Method
    int alignment = 0;      // CAlignment::Method
    // Script points 1 and 2 and the script centre; (-1, -1) is unset.
    double points[4] = {-1.0, -1.0, -1.0, -1.0};
    double center[2] = {-1.0, -1.0};

    // The turn is about the target's centre except for the automatic
    // alignment, whose correlation reports the turn about the middle.
    bool UseCenter() const noexcept { return alignment != 1; }
    // Target pixels per document pixel; 1 for a size that is not positive.
    double Scale() const noexcept { return size <= 0.0 ? 1.0 : 1.0 / size; }
    // Exactly 1 takes the composite without magnification.
    bool Magnifies() const noexcept { return size != 1.0; }
    bool RateUsed() const noexcept { return method == kMethodWeightedAvr || method == kMethodNbr; }
    bool LevelUsed() const noexcept { return method != kMethodScreen && method != kMethodUnscreen; }

    // False for a path the line cannot carry: one holding a double quote or
    // a control character, or one whose text the script reader would read
    // back as something else (another key's value, a changed path).
    static bool PathCarriable(const std::string& path);
    // The line without its trailing blank; the points and centre as held.
    std::string ScriptLine(const std::string& path) const;
    static std::string ScriptToCmd(const std::string& line);
    // The "File" value of a line with its surrounding quotes trimmed.
    static std::string ScriptFile(const std::string& params);
    // Every value but the target: method, rate, shift, rotation, size, the
    // switches, the NBR values, interpolation, alignment, points and centre.
    void SetScriptParam(const std::string& params);
};

}  // namespace lumivex::dlg
