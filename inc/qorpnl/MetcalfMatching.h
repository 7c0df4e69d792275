// The moving-object (Metcalf) alignment's preparation without a toolkit:
// the shooting times of the checked lights with their fallbacks, the
// reference frame at the middle time, and the plate solver's stored
// options with their limits.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qorpnl_core/Export.h"

namespace lumivex::pnl {

// Julian dates below this are unknown.
constexpr double kUnknownJd = 2400000.5;

struct MetcalfLight {
    bool checked = false;
    std::string source;
    double listTime = 0.0;  // the list's record's mid-exposure time
};

struct MetcalfTimes {
    std::vector<double> times;  // per light, 0 for unchecked ones
    double earliest = 0.0, latest = 0.0, mid = 0.0;
    int fileTimeCount = 0;   // lights timed by their file's date
    int reference = -1;      // the first checked light at or after mid
    std::string failedPath;  // a light with no time at all
};

// The times: the list's, else the developed frame's header (found by the
// light's own source path), else the file's modification time.
QORPNL_CORE_EXPORT MetcalfTimes CollectMetcalfTimes(
    const std::vector<MetcalfLight>& lights, const std::function<double(const std::string& source)>& developedTime,
    const std::function<std::optional<double>(const std::string& source)>& fileTime);

// The texts of the preparation.
QORPNL_CORE_EXPORT std::string UnknownTimeText(const std::string& path);
QORPNL_CORE_EXPORT std::string FileTimeQuestion(int count);
QORPNL_CORE_EXPORT extern const char* const kNoFileText;

// The plate solver's stored options ("Trabek2Lib").
struct QORPNL_CORE_EXPORT MatcherSettings {
    int maxResolution = 4096;
    int retryPolicy = 2;
    double retrySearch = 1.0;
    bool outputStarData = false;
    // The stored values over the options' own: the resolution only when
    // the options give 0.
    static MatcherSettings Read(int optionsMaxResolution);
};

// The Julian date of a time in seconds since the Unix epoch (UTC).
inline double JulianDateOfUnix(double seconds) { return seconds / 86400.0 + 2440587.5; }

}  // namespace lumivex::pnl
