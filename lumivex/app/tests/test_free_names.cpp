// The search for a name nothing has yet, and what is built on it: the look
// at one name, the bounded search over numbered names that ends where no
// name can be made, the numbered titles of new windows and the duplicate's
// proposal beside a source whose name leaves no room for "-1".
#include "lumivex/FrameCommands.h"
#include "lumivex/FrameRules.h"
#include "platform/FreeName.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lumivex::platform::FirstFreeName;
using lumivex::platform::LookAtName;
using lumivex::platform::NameLook;
using lumivex::platform::NumberedFreeTitle;

// A file name of exactly `bytes` bytes (the longest a file can have is 255).
std::string NameOfLength(std::size_t bytes, const std::string& extension, char fill = 'n') {
    return std::string(bytes - extension.size(), fill) + extension;
}

const char* Spelled(NameLook look) {
    switch (look) {
        case NameLook::Free: return "free";
        case NameLook::Taken: return "taken";
        case NameLook::Unusable: return "unusable";
    }
    return "?";
}

class FreeNames : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& name : {std::string("taken.fits"), NameOfLength(255, ".fits")})
            std::ofstream(dir / name) << "x";
        fs::create_directory(dir / "sub");
        fs::create_symlink(dir / "nowhere", dir / "dangling.fits");
        fs::create_directory_symlink(dir / "loop", dir / "loop");
        fs::create_directory(dir / "locked");
        std::ofstream(dir / "locked/a.fits") << "x";
        ASSERT_EQ(::chmod((dir / "locked").c_str(), 0600), 0);
    }
    void TearDown() override { fs::permissions(dir / "locked", fs::perms::owner_all, fs::perm_options::add); }
    std::string P(const std::string& name) const { return (dir / name).string(); }
    const fs::path dir = lumivex::test::MakeTempDir("free-names");
    // Root searches any folder: the rows that need permissions to refuse
    // are left out there (the simulated look below stands for them).
    const bool root = ::geteuid() == 0;
};

TEST_F(FreeNames, OneLookTellsFreeTakenAndWhatCannotBeMade) {
    struct Row {
        std::string name;
        NameLook look;
        bool needsPermissions = false;
    };
    const Row rows[] = {
        {P("free.fits"), NameLook::Free},
        {P("taken.fits"), NameLook::Taken},
        {P(NameOfLength(255, ".fits")), NameLook::Taken},
        {P(NameOfLength(255, ".fits", 'o')), NameLook::Free},
        {P(NameOfLength(256, ".fits")), NameLook::Unusable},
        {P("sub"), NameLook::Taken},
        {P("dangling.fits"), NameLook::Taken},
        {P("loop/a.fits"), NameLook::Unusable},
        {P("taken.fits/a.fits"), NameLook::Unusable},
        {P("locked/a.fits"), NameLook::Unusable, true},
        {P("locked/b.fits"), NameLook::Unusable, true},
        // A folder not there yet: the name is free, as before any search.
        {P("new/a.fits"), NameLook::Free},
        {"", NameLook::Unusable},
        {"/" + std::string(PATH_MAX, 'p'), NameLook::Unusable},
    };
    for (const Row& r : rows) {
        if (r.needsPermissions && root) continue;
        EXPECT_STREQ(Spelled(LookAtName(r.name)), Spelled(r.look)) << r.name.size() << " bytes: " << r.name;
    }
}

// The search over numbered names, with a look that answers as told and
// keeps what it was asked: the first free name, none after the tries, and
// none at once from the first candidate that cannot be made (the look of a
// folder with an I/O error, a stale mount or no search permission).
TEST_F(FreeNames, TheSearchIsBoundedAndEndsAtANameThatCannotBeMade) {
    struct Row {
        const char* what;
        std::map<unsigned, NameLook> looks;  // the rest are taken
        unsigned first;
        unsigned tries;
        std::string found;
        unsigned asked;
    };
    using L = NameLook;
    const Row rows[] = {
        {"the first free", {{4, L::Free}, {5, L::Free}}, 1, 100, "c4", 4},
        {"free at the first", {{0, L::Free}}, 0, 100, "c0", 1},
        {"every name taken", {}, 1, 100, "", 100},
        {"every name taken, the program's bound",
         {},
         1,
         lumivex::platform::kFreeNameTries,
         "",
         lumivex::platform::kFreeNameTries},
        {"a free name beyond the bound", {{101, L::Free}}, 1, 100, "", 100},
        {"the folder cannot be looked at", {{3, L::Unusable}, {4, L::Free}}, 1, 100, "", 3},
        {"a name too long from the start", {{0, L::Unusable}, {1, L::Free}}, 0, 100, "", 1},
    };
    for (const Row& r : rows) {
        std::vector<std::string> asked;
        const std::string found = FirstFreeName([](unsigned n) { return "c" + std::to_string(n); }, r.first,
                                                [&](const std::string& name) {
                                                    asked.push_back(name);
                                                    const auto it =
                                                        r.looks.find(static_cast<unsigned>(std::stoul(name.substr(1))));
                                                    return it == r.looks.end() ? L::Taken : it->second;
                                                },
                                                r.tries);
        EXPECT_EQ(found, r.found) << r.what;
        EXPECT_EQ(asked.size(), r.asked) << r.what;
        if (!asked.empty()) EXPECT_EQ(asked.front(), "c" + std::to_string(r.first)) << r.what;
    }
}

// The numbered titles of new windows ("New3.fts"): past the open ones, the
// counter left after the number given, and a title given even where every
// one is open, where the search once went on for ever.
TEST_F(FreeNames, NumberedTitlesNeverSearchOn) {
    const auto open = [](std::set<std::string> titles) {
        return [titles](const std::string& t) { return !titles.count(t); };
    };
    struct Row {
        const char* what;
        int counter;
        std::function<bool(const std::string&)> isUnique;
        std::string title;
        int after;
    };
    const Row rows[] = {
        {"free", 3, open({}), "New3.fts", 4},
        {"past the open ones", 3, open({"New3.fts", "New4.fts"}), "New5.fts", 6},
        {"no check", 7, nullptr, "New7.fts", 8},
        {"every title open", 7, [](const std::string&) { return false; }, "New7.fts", 8},
    };
    for (const Row& r : rows) {
        int counter = r.counter;
        EXPECT_EQ(lumivex::NewDocumentTitle(counter, r.isUnique), r.title) << r.what;
        EXPECT_EQ(counter, r.after) << r.what;
    }
    int counter = 1;
    EXPECT_EQ(NumberedFreeTitle(
                  counter, [](int n) { return "m-" + std::to_string(n) + ".fts"; },
                  [](const std::string& t) { return t == "m-9.fts"; }, 5),
              "m-1.fts");
    EXPECT_EQ(counter, 2);
}

// The duplicate's proposal beside sources whose names leave no room for a
// number, or in a folder that cannot be looked into: none, at once (the
// dialog then starts from the source's title); where the name leaves room,
// the number as before.
TEST_F(FreeNames, DuplicateProposalsOfLongNames) {
    const std::string stem(255 - 2 - 5, 'd');  // "-1" to "-9" fit, "-10" not
    for (int n = 1; n <= 9; ++n) std::ofstream(dir / (stem + "-" + std::to_string(n) + ".fits")) << "x";
    const std::string seven = NameOfLength(255, "-7.fits", 's');
    const auto none = [](const std::string&) { return false; };
    struct Row {
        std::string path;
        std::string proposal;
        bool needsPermissions = false;
    };
    const Row rows[] = {
        {P(NameOfLength(254, ".fits")), ""},
        {P(NameOfLength(255, ".fits")), ""},
        {P(stem + ".fits"), ""},
        {P("loop/a.fits"), ""},
        {P("locked/a.fits"), "", true},
        {P(NameOfLength(253, ".fits")), P(NameOfLength(255, "-1.fits"))},
        {P(NameOfLength(250, ".fits")), P(NameOfLength(252, "-1.fits"))},
        // The number replaced: as long as the source.
        {P(seven), P(seven.substr(0, seven.size() - 7) + "-1.fits")},
        {P("taken.fits"), P("taken-1.fits")},
    };
    for (const Row& r : rows) {
        if (r.needsPermissions && root) continue;
        EXPECT_EQ(lumivex::DuplicateProposal(r.path, none), r.proposal) << r.path.size() << " bytes: " << r.path;
    }
}

// A typed title is asked about only where a file is there: of a name that
// cannot be looked at nothing can be said (the duplicate's save asks for a
// name there), so no question tells the user that a file exists.
TEST_F(FreeNames, TheDuplicateAsksOnlyAboutAFileThere) {
    const std::string question =
        P("taken.fits") +
        " は既に存在しています。\n複製を保存するとこのファイルは置き換えられます。この名前で複製しますか?";
    EXPECT_EQ(lumivex::DuplicateReplaceQuestion("taken.fits", dir.string()), question);
    for (const std::string& folder : {P("loop"), dir.string()})
        for (const std::string& title : {std::string("a.fits"), NameOfLength(256, ".fits")})
            EXPECT_EQ(lumivex::DuplicateReplaceQuestion(title, folder), "") << folder << " " << title.size();
    if (!root) EXPECT_EQ(lumivex::DuplicateReplaceQuestion("a.fits", P("locked")), "");
}

}  // namespace
