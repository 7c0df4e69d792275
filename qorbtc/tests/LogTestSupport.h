// Reading a development log back in the tests.
#pragma once

#include "qorbtc/RawDevLog.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lumivex::test {

// The texts of the log's lines from `from` on.
inline std::vector<std::string> Texts(const CImgRawDevLog& log, std::int64_t from = 0) {
    std::vector<std::string> t;
    for (std::int64_t i = from; i < log.GetCount(); ++i) t.push_back(log.GetLog(i).strText);
    return t;
}

// The texts of the error lines (any kind but 0) from `from` on.
inline std::vector<std::string> Errors(const CImgRawDevLog& log, std::int64_t from = 0) {
    std::vector<std::string> t;
    for (std::int64_t i = from; i < log.GetCount(); ++i)
        if (log.GetLog(i).nKind != 0) t.push_back(log.GetLog(i).strText);
    return t;
}

inline bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace lumivex::test
