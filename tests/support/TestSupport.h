// Helpers shared by the test programs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace lumivex::test {

// The private folder that the test main made for this run (removed at exit).
// Settings hives, swap files and caches of the run live below it.
inline std::filesystem::path TempRoot() {
    const char* p = std::getenv("LUMIVEX_TEST_RUN_DIR");
    return p ? std::filesystem::path(p) : std::filesystem::temp_directory_path();
}

// A new empty folder below TempRoot().
std::filesystem::path MakeTempDir(const std::string& stem = "t");

// The header of a FITS file written by hand: each card padded to 80
// characters, END after them, the whole padded with spaces to 2880-byte
// records.
inline std::string FitsHeader(std::initializer_list<std::string> cards) {
    std::string header;
    for (const std::string& card : cards) {
        std::string c = card;
        c.resize(80, ' ');
        header += c;
    }
    header += std::string("END").append(77, ' ');
    header.resize((header.size() + 2879) / 2880 * 2880, ' ');
    return header;
}

// An integer card: the value right-aligned in columns 11 to 30.
inline std::string FitsIntCard(const std::string& keyword, long long value) {
    std::string card = keyword;
    card.resize(8, ' ');
    const std::string text = std::to_string(value);
    return card + "= " + std::string(text.size() < 20 ? 20 - text.size() : 0, ' ') + text;
}

// Path of a fixture file of the source tree (tests' data folders).
inline std::filesystem::path SourceRoot() {
#ifdef LUMIVEX_SOURCE_DIR
    return std::filesystem::path(LUMIVEX_SOURCE_DIR);
#else
    return std::filesystem::current_path();
#endif
}

}  // namespace lumivex::test
