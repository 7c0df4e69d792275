/*
 * Keeps one table of colour filter patterns with their display texts and looks it up in both
 * directions, so that list, text and pattern agree.
 */
#include "qordcm/CfaPatternList.h"

namespace lumivex {

const std::vector<CfaPatternList::Entry>& CfaPatternList::Table() {
    static const std::vector<Entry> table{
        {CFAPattern::RGGB, 8228, "ベイヤー(RGGB)"},    {CFAPattern::GRBG, 8229, "ベイヤー(GRBG)"},
        {CFAPattern::BGGR, 8230, "ベイヤー(BGGR)"},    {CFAPattern::GBRG, 8231, "ベイヤー(GBRG)"},
        {CFAPattern::HC_BGRG, 8232, "ハニカム(BGRG)"}, {CFAPattern::HC_RGBG, 8233, "ハニカム(RGBG)"},
        {CFAPattern::HC_GBGR, 8234, "ハニカム(GBGR)"}, {CFAPattern::HC_GRGB, 8235, "ハニカム(GRGB)"},
    };
    return table;
}

// Bayer wins when both flags are set; with neither, every entry is listed and current stays.
std::vector<std::string> CfaPatternList::MakeList(bool bayer, bool honeycomb, CFAPattern& current) {
    std::vector<std::string> out;
    const int n = static_cast<int>(current);
    for (const Entry& e : Table()) {
        // Values up to 10 count as Bayer, higher ones as honeycomb, so new patterns must keep to
        // this split.
        const bool isBayer = static_cast<int>(e.pattern) <= 10;
        if ((bayer && !isBayer) || (!bayer && honeycomb && isBayer)) continue;
        out.emplace_back(e.text);
    }
    // A current pattern missing from the filtered list is replaced by the first one of that list.
    if (bayer && n > 10)
        current = CFAPattern::RGGB;
    else if (!bayer && honeycomb && n < 11)
        current = CFAPattern::HC_BGRG;
    return out;
}

// An unknown pattern gets the first entry's text.
std::string CfaPatternList::TextOf(CFAPattern pattern) {
    for (const Entry& e : Table())
        if (e.pattern == pattern) return e.text;
    return Table().front().text;
}

// The text must match exactly; on failure the output is untouched.
bool CfaPatternList::PatternOf(const std::string& text, CFAPattern* pattern) {
    for (const Entry& e : Table()) {
        if (text != e.text) continue;
        if (pattern) *pattern = e.pattern;
        return true;
    }
    return false;
}

}  // namespace lumivex
