// The colour-filter rows the pattern choosers share: the eight patterns of
// the pattern list (Bayer first, then honeycomb) with their script names
// and the readable texts of a line.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/CFAPattern.h"

#include <string>
#include <vector>

namespace lumivex::dlg {

struct QORD01_CORE_EXPORT CfaRow {
    CFAPattern pattern;
    const char* scriptName;
    const char* text;
};

class QORD01_CORE_EXPORT CfaRows {
public:
    static const std::vector<CfaRow>& All();
    // The rows a combo lists for an image of the kind (Bayer rows, honeycomb
    // rows, or all eight), with the current pattern brought into them.
    static std::vector<CfaRow> Listed(bool bayer, bool honeycomb, CFAPattern& current);
    // The position of the pattern among the rows (0 when absent).
    static int IndexOf(const std::vector<CfaRow>& rows, CFAPattern pattern);
    // The script name ("RGGB" for a pattern without a row).
    static std::string ScriptName(CFAPattern pattern);
    // The pattern of a script name compared without case; RGGB when none.
    static CFAPattern FromScriptName(const std::string& name);
    // The row's text; empty for a pattern without a row.
    static std::string Text(CFAPattern pattern);
    // Replacement pairs of the readable form: honeycomb names first (their
    // names contain the Bayer ones), then the Bayer names.
    static std::vector<std::pair<std::string, std::string>> ReadablePairs();
};

}  // namespace lumivex::dlg
