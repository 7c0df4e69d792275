/*
 * Formats counts and values as text and stores a usable value as Sigma in the kTargets sections.
 */
#include "qord01/PsfResultModel.h"

#include "qord01/ScriptText.h"

#include "qorreg/Registry.h"

#include <charconv>
#include <cmath>
#include <string>

namespace lumivex::dlg {

std::string PsfResultModel::CountText(int n) { return std::to_string(n); }

std::string PsfResultModel::ValueText(double v) { return FormatReal("%.3f", v); }

bool PsfResultModel::Usable(const std::string& text) {
    if (text.empty()) return false;
    double v = 0.0;
    const char* end = text.data() + text.size();
    // The whole text must be one finite number: "1.5" passes, "1.5px" stops at the p, and "inf"
    // parses but fails isfinite.
    const auto r = std::from_chars(text.data(), end, v);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

std::string PsfResultModel::Apply(const std::string& text) {
    if (!Usable(text)) return {};
    for (const char* section : kTargets)
        if (!CRegistry::Write(section, "Sigma", text)) return {};
    return "PSFの値を " + text + " に設定しました。";
}

}  // namespace lumivex::dlg
