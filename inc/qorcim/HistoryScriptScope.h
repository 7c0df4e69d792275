// Module prefixes of the function names in history script statements.
//
// A statement calls "<scope><operation>(...)": opened files under "io",
// processing steps (in place, one to three sources, external edits) under
// "processing", stacking under "stacking", generated images and in-memory
// data directly under "lumivex.". "summarize" is read but written by no
// node kind. A reader matches a function name against SCOPE_PREFIXES in
// their order (the bare "lumivex." last, since it begins all the others).
#pragma once

#include "qorcim/Export.h"

#include <array>
#include <string>

namespace lumivex {

struct QORCIM_EXPORT HistoryScriptScope {
    static inline const std::string IO{"lumivex.io."};
    static inline const std::string PROCESSING{"lumivex.processing."};
    static inline const std::string STACKING{"lumivex.stacking."};
    static inline const std::string SUMMARIZE{"lumivex.summarize."};
    static inline const std::string ROOT{"lumivex."};

    static inline const std::array<std::string, 5> SCOPE_PREFIXES{
        "lumivex.io.", "lumivex.processing.", "lumivex.stacking.", "lumivex.summarize.", "lumivex."};
};

}  // namespace lumivex
