// The free names of the RAW-development run's log and result beside files
// already there: a name that cannot be looked at (its folder a loop of
// links, or too long for a file) is never given as free, and a link that
// leads nowhere counts as a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "qorpnl/RawDevRun.h"

namespace fs = std::filesystem;
using namespace lumivex::pnl;

TEST(RawDevRun, FreeNamesAreOnlyNamesThatCanBeLookedAt) {
    const fs::path dir = lumivex::test::MakeTempDir("pnl-free-names");
    fs::create_directory_symlink(dir / "loop", dir / "loop");
    fs::create_symlink(dir / "nowhere", dir / "Cmp-S.fts");
    const auto numbered = [](int l) { return CompositName("S", l); };
    struct Row {
        std::string folder;
        std::string first;
        std::string found;
    };
    const std::string longName(252, 'c');  // 256 bytes with ".fts"
    const Row rows[] = {
        {dir.string() + "/", "Cmp-S", "Cmp-S-001"},
        {(dir / "loop").string() + "/", "Cmp-S", ""},
        {dir.string() + "/", longName, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FreeBaseName(r.folder, r.first, numbered, ".fts", 99999), r.found) << r.folder << r.first;
}
