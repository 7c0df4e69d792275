#include "qorcst/FileFilter.h"

#include <algorithm>

namespace lumivex {

std::vector<FilterPair> ParseFilterText(const std::string& filter) {
    std::vector<FilterPair> pairs;
    const std::size_t count = static_cast<std::size_t>(std::count(filter.begin(), filter.end(), '|')) / 2;
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bar1 = filter.find('|', at);
        if (bar1 == std::string::npos) break;
        const std::size_t bar2 = filter.find('|', bar1 + 1);
        if (bar2 == std::string::npos) break;
        pairs.push_back({filter.substr(at, bar1 - at), filter.substr(bar1 + 1, bar2 - bar1 - 1)});
        at = bar2 + 1;
    }
    return pairs;
}

std::string QtFilterEntry(const FilterPair& pair) {
    std::string patterns;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = pair.pattern.find(';', start);
        std::string p = pair.pattern.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        if (p == "*.*") p = "*";
        if (!p.empty()) {
            if (!patterns.empty()) patterns += ' ';
            patterns += p;
        }
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return pair.name + " (" + patterns + ")";
}

std::vector<std::string> QtFilterEntries(const std::vector<FilterPair>& pairs) {
    std::vector<std::string> out;
    out.reserve(pairs.size());
    for (const FilterPair& p : pairs) out.push_back(QtFilterEntry(p));
    return out;
}

unsigned FirstFilterEntry(std::size_t pairCount, unsigned filterIndex) noexcept {
    if (pairCount == 0) return 0;
    return static_cast<unsigned>(std::clamp<std::size_t>(filterIndex, 1, pairCount));
}

}  // namespace lumivex
