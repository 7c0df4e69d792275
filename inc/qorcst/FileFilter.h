// File-dialog filter texts: the framework's "desc|pat;pat|" pairs, parsed
// and turned into the toolkit's "desc (pat pat)" entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumivex {

struct FilterPair {
    std::string name;     // the description
    std::string pattern;  // the pattern list, patterns separated by ";"
    friend bool operator==(const FilterPair&, const FilterPair&) = default;
};

// The pairs of a filter text. Half the number of "|" (rounded down) pairs
// are read, each a name and a pattern list ended by "|"; parsing stops where
// a separator is missing, so a two-pair text needs its fourth "|". Empty for
// an empty text or one without a pair.
std::vector<FilterPair> ParseFilterText(const std::string& filter);

// The toolkit's form of one pair: the description, a blank and the patterns
// in parentheses separated by blanks (the toolkit reads the patterns from the
// last parentheses). "*.*" matches every name on the system the texts were
// written for, so it becomes "*", which does the same here.
std::string QtFilterEntry(const FilterPair& pair);
std::vector<std::string> QtFilterEntries(const std::vector<FilterPair>& pairs);

// The 1-based entry that a dialog selects first: min(pairs, index), and the
// first entry for an index below 1; 0 without pairs.
unsigned FirstFilterEntry(std::size_t pairCount, unsigned filterIndex) noexcept;

}  // namespace lumivex

namespace lumivex {

// The description of a file-open dialog, filled by the caller and completed
// by the dialog.
struct tagFileDialogInfo {
    // In.
    std::string title;          // empty keeps the toolkit's title
    std::string initialFolder;  // empty for none
    std::string filter;         // "desc|pat;pat|" pairs
    unsigned filterIndex = 1;   // 1-based entry to select first
    int multipleSelection = 0;
    std::uint32_t helpContext = 0;
    std::vector<std::string>* resultList = nullptr;  // null: the embedded list
    // Out.
    std::vector<std::string> embeddedList;
    std::string chosenFolder;
    unsigned chosenFilterIndex = 0;  // 1-based; 0 when no file types were set
    std::string chosenFilterName;
    std::string chosenFilterPattern;
};

}  // namespace lumivex
