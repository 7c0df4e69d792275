/*
 * Keeps one list of colour filter patterns, each with its script name and display text, and
 * answers lookups between the three. The list is built on first use from CfaPatternList's table,
 * and the other methods search or filter it. Failed lookups give a default instead of an error.
 */
#include "qord01/CfaRows.h"

#include "qordcm/CfaPatternList.h"
#include "qordcm/Script.h"

namespace lumivex::dlg {

const std::vector<CfaRow>& CfaRows::All() {
    static const std::vector<CfaRow> rows = [] {
        static const char* const names[8] = {"RGGB", "GRBG", "BGGR", "GBRG", "hBGRG", "hRGBG", "hGBGR", "hGRGB"};
        std::vector<CfaRow> made;
        const auto& table = CfaPatternList::Table();
        // Names are paired with table rows by position, so their order must follow the table's.
        // Rows past the eighth are left out.
        for (std::size_t i = 0; i < table.size() && i < 8; ++i)
            made.push_back({table[i].pattern, names[i], table[i].text});
        return made;
    }();
    return rows;
}

// Pattern values from 11 up count as honeycomb. bayer wins if both flags are set, and with neither
// flag all rows are listed. A current pattern of the hidden kind is replaced, so the caller's
// variable can change.
std::vector<CfaRow> CfaRows::Listed(bool bayer, bool honeycomb, CFAPattern& current) {
    std::vector<CfaRow> out;
    for (const CfaRow& r : All()) {
        const bool isHoneycomb = int(r.pattern) >= 11;
        if ((bayer && isHoneycomb) || (!bayer && honeycomb && !isHoneycomb)) continue;
        out.push_back(r);
    }
    if (bayer && int(current) >= 11) current = CFAPattern::RGGB;
    if (!bayer && honeycomb && int(current) < 11) current = CFAPattern::HC_BGRG;
    return out;
}

int CfaRows::IndexOf(const std::vector<CfaRow>& rows, CFAPattern pattern) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].pattern == pattern) return int(i);
    // An absent pattern also gives 0, so the result does not prove a match, and for an empty list
    // it is not a valid index.
    return 0;
}

std::string CfaRows::ScriptName(CFAPattern pattern) {
    for (const CfaRow& r : All())
        if (r.pattern == pattern) return r.scriptName;
    return "RGGB";
}

CFAPattern CfaRows::FromScriptName(const std::string& name) {
    for (const CfaRow& r : All())
        if (CScript::Same(name, r.scriptName)) return r.pattern;
    return CFAPattern::RGGB;
}

std::string CfaRows::Text(CFAPattern pattern) {
    for (const CfaRow& r : All())
        if (r.pattern == pattern) return r.text;
    return {};
}

std::vector<std::pair<std::string, std::string>> CfaRows::ReadablePairs() {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Rows 4 to 7 come first, then 0 to 3: hBGRG leads and GBRG ends a full list.
    for (std::size_t i = 4; i < All().size(); ++i) pairs.emplace_back(All()[i].scriptName, All()[i].text);
    for (std::size_t i = 0; i < 4 && i < All().size(); ++i) pairs.emplace_back(All()[i].scriptName, All()[i].text);
    return pairs;
}

}  // namespace lumivex::dlg
