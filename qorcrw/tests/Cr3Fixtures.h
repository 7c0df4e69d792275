// The generator's CR3 files, written once per test program into its run
// folder, with the box layout the generator recorded for each.
#pragma once

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cr3test {

// Folder runs the generator on first use, File names a file inside its output, and Layout reads
// the recorded boxes back as BoxRow values that tests can compare and print.
struct BoxRow {
    std::uint64_t start = 0, size = 0;
    int depth = 0;
    std::string type;
    friend bool operator==(const BoxRow&, const BoxRow&) = default;
};

inline std::ostream& operator<<(std::ostream& o, const BoxRow& r) {
    return o << r.type << "@" << r.start << "+" << r.size << " d" << r.depth;
}

inline const std::filesystem::path& Folder() {
    // A function-local static is initialised once, so later calls reuse the folder, also after a
    // failed run.
    static const std::filesystem::path folder = [] {
        auto dir = lumivex::test::MakeTempDir("cr3");
        const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, CR3_GENERATOR, dir.string()});
        // ADD_FAILURE lets the lambda go on to return its path; a fatal assertion needs a void
        // function.
        if (made.exit_code != 0) ADD_FAILURE() << "the generator failed on " << dir << ":\n" << made.out;
        return dir;
    }();
    return folder;
}

inline std::filesystem::path File(const std::string& name) { return Folder() / name; }

inline std::vector<BoxRow> Layout(const std::string& name) {
    // A missing list opens as a failed stream and gives no rows.
    std::ifstream in(File(name + ".boxes"));
    std::vector<BoxRow> rows;
    BoxRow r;
    while (in >> r.start >> r.size >> r.depth >> r.type) rows.push_back(r);
    return rows;
}

}  // namespace cr3test
