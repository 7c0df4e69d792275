// The text rules every dialog of the library shares: the script line it
// records, the display text shown for that line, and the value a control's
// text gives back.
//
// Recorded numbers keep their value: a number written with "%g" whose text
// reads back as another double is written with "%.17g" instead, so a
// replayed step does exactly what the recorded one did. All texts use the
// "C" locale whatever the process's locale is.
#pragma once

#include "qord01_core/Export.h"

#include <string>
#include <utility>
#include <vector>

namespace lumivex::dlg {

// "%g" when its text reads back as the same double, else "%.17g".
QORD01_CORE_EXPORT std::string RealText(double value);
// printf of one double with the format in the "C" locale ("%.2f", "%g").
QORD01_CORE_EXPORT std::string FormatReal(const char* format, double value);

// A script line: the command word, then items key=value, each followed by
// one blank. Whether the line keeps its last blank is the line's own rule.
class QORD01_CORE_EXPORT ScriptLineBuilder {
public:
    explicit ScriptLineBuilder(std::string command);
    // key=RealText(value)
    ScriptLineBuilder& Real(const std::string& key, double value);
    // key=a,b,c with RealText
    ScriptLineBuilder& Reals(const std::string& key, const std::vector<double>& values);
    ScriptLineBuilder& Int(const std::string& key, int value);
    ScriptLineBuilder& Text(const std::string& key, const std::string& value);
    // The line; with keepTrailingBlank false the last blank is dropped.
    std::string Line(bool keepTrailingBlank) const;

private:
    std::string line_;
};

// Replaces, in order, every occurrence of each pair's first text by its
// second in the evolving text (case-sensitive, left to right, the replaced
// text never scanned again by the same pair).
QORD01_CORE_EXPORT std::string ReplaceInOrder(std::string text,
                                              const std::vector<std::pair<std::string, std::string>>& pairs);

// The value a control shows and gives back: the format, then read back.
// "%f" drops its trailing zeros (and a trailing point).
QORD01_CORE_EXPORT std::string EditText(const char* format, double value);
QORD01_CORE_EXPORT double EditRoundTrip(const char* format, double value);

}  // namespace lumivex::dlg
