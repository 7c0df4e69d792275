// The times a benchmark's peer script prints, one "name milliseconds" line
// each. The script is run directly (no shell) with the given interpreter.
#pragma once

#include "ChildProcess.h"

#include "platform/CLocaleText.h"

#include <map>
#include <sstream>
#include <string>

namespace lumivex::bench {

inline std::map<std::string, double> PeerTimes(const std::string& interpreter, const std::string& script) {
    std::map<std::string, double> peers;
    std::istringstream lines(lumivex::test::RunChild({interpreter, script}).out);
    std::string name, ms;
    while (lines >> name >> ms) peers[name] = lumivex::text::strtod_c(ms.c_str());
    return peers;
}

}  // namespace lumivex::bench
