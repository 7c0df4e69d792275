// The colour-filter patterns that the Bayer pattern combo box offers, and
// its list rules without a toolkit: the four Bayer arrangements (numbers up
// to 10) and the four honeycomb ones (above 10), in list order with the
// texts of strings 8228 to 8235. Entries are matched by their texts.
#pragma once

#include "qordcm_core/Export.h"

#include "qorcim/CFAPattern.h"

#include <string>
#include <vector>

namespace lumivex {

class QORDCM_CORE_EXPORT CfaPatternList {
public:
    struct Entry {
        CFAPattern pattern;
        int stringId;
        const char* text;
    };
    static const std::vector<Entry>& Table();
    // The texts to list for an image of the kind, in table order, and the
    // current pattern brought to one of them: a Bayer image lists the Bayer
    // entries (a honeycomb current pattern becomes RGGB), a honeycomb image
    // the honeycomb ones (a Bayer current pattern becomes BGRG), any other
    // image all eight (the current pattern kept).
    static std::vector<std::string> MakeList(bool bayer, bool honeycomb, CFAPattern& current);
    // The table text of the pattern; RGGB's for a pattern not in it.
    static std::string TextOf(CFAPattern pattern);
    // The pattern of a table text; false when no entry has it.
    static bool PatternOf(const std::string& text, CFAPattern* pattern);
};

}  // namespace lumivex
