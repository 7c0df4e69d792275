// The filter-coefficient library: entry files both ways through Python's
// configparser, the refused owners, kinds and versions, the sorted list,
// the names refused at saving, the overwrite question and the selection
// after a deletion.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qord01/FilterLibrary.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace {

using lumivex::dlg::Filter3;
using lumivex::dlg::FilterLibrary;
namespace fs = std::filesystem;

// Runs the Python script with these arguments and returns what it printed. The list is taken by
// value, so putting the interpreter and script in front leaves the caller's copy alone. A non-zero
// exit is recorded with EXPECT, not ASSERT, so the test goes on with whatever output came back.
std::string Py(std::vector<std::string> args) {
    args.insert(args.begin(), {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/filter_oracle.py"});
    const auto run = lumivex::test::RunChild(args);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    return run.out;
}

// Answers the boxes in order and keeps their texts.
struct Boxes {
    std::deque<int> answers;
    std::vector<std::string> texts;
    Boxes() {
        // The handler captures this, so the object must stay where it was built while it is
        // installed.
        lumivex::SetMessageHandler([this](const std::string& text, unsigned) {
            texts.push_back(text);
            // With no answers queued a box counts as confirmed, so a test queues only the replies
            // that differ from OK.
            if (answers.empty()) return lumivex::IDOK;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    // Clears the handler, which would otherwise point at a dead object. It clears whichever
    // handler is set, so two of these must not overlap in lifetime.
    ~Boxes() { lumivex::SetMessageHandler({}); }
};

// A library whose data folder lies under a temporary directory named for the test, so entries on
// disk can be checked directly.
struct Library {
    lumivex::ImageDialogCore io;
    FilterLibrary lib;
    fs::path dir;
    explicit Library(const char* name) : dir(lumivex::test::MakeTempDir(name)) {
        lib.SetAppDataPath(FilterLibrary::FolderUnder(dir.string()));
    }
    fs::path Entry(const std::string& name) const { return fs::path(lib.AppDataPath()) / (name + ".txt"); }
};

TEST(FilterLibrary, SavedEntryIsReadByConfigparserAndSelected) {
    Boxes boxes;
    Library l("filter-save");
    // The blanks around the name are dropped: "  night " ends up as night.txt.
    ASSERT_TRUE(l.lib.Save(l.io, "  night ", {1.2, 1.0, 0.85}));
    ASSERT_TRUE(fs::exists(l.Entry("night")));
    // The file holds six decimals, while the shown text below rounds to two.
    EXPECT_EQ(Py({"read", l.Entry("night").string()}), "Lumivex AutoStretchFilter 7.0 1.200000 1.000000 0.850000\n");
    ASSERT_EQ(l.lib.Items(), std::vector<std::string>{"night"});
    EXPECT_EQ(l.lib.ShownName(), "night");
    EXPECT_EQ(l.lib.ShownText(), "R ： 1.20  G ： 1.00  B ： 0.85");
    EXPECT_TRUE(boxes.texts.empty());
    std::vector<double> chosen;
    l.lib.filterValuesChosen = [&](double r, double g, double b) { chosen = {r, g, b}; };
    ASSERT_TRUE(l.lib.Read(l.io));
    EXPECT_EQ(chosen, (std::vector<double>{1.2, 1.0, 0.85}));

    // Overwriting asks; No keeps the file.
    boxes.answers = {lumivex::IDNO};
    // The queued IDNO makes Save return false, and the file still holds 1.2, 1.0 and 0.85
    // afterwards.
    EXPECT_FALSE(l.lib.Save(l.io, "night", {2, 2, 2}));
    EXPECT_EQ(boxes.texts.back(), FilterLibrary::kOverwrite);
    EXPECT_EQ(Py({"read", l.Entry("night").string()}), "Lumivex AutoStretchFilter 7.0 1.200000 1.000000 0.850000\n");
    boxes.answers = {lumivex::IDYES};
    EXPECT_TRUE(l.lib.Save(l.io, "night", {2, 2, 2}));
    EXPECT_EQ(l.lib.ShownText(), "R ： 2.00  G ： 2.00  B ： 2.00");
}

TEST(FilterLibrary, RefusedNames) {
    // Spells the message out once, so a change of its wording fails here; the loop compares with
    // the constant only.
    EXPECT_EQ(std::string(FilterLibrary::kForbidden), "保存名に\\ / : * ? \" < > |の文字は使用できません。");
    const char* names[] = {"a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Boxes boxes;
        Library l("filter-names");
        EXPECT_FALSE(l.lib.Save(l.io, name, {1, 1, 1}));
        EXPECT_EQ(boxes.texts, std::vector<std::string>{FilterLibrary::kForbidden});
        // A refused name must leave nothing behind in the directory, neither a file nor a folder.
        EXPECT_TRUE(fs::is_empty(l.dir));
    }
    Boxes boxes;
    Library l("filter-empty");
    // Three blanks trim to nothing and get the empty-name message instead of the
    // forbidden-character one.
    EXPECT_FALSE(l.lib.Save(l.io, "   ", {1, 1, 1}));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{FilterLibrary::kEmptyName});
}

TEST(FilterLibrary, ListingChecksOwnerKindAndVersionAndSorts) {
    Boxes boxes;
    Library l("filter-list");
    fs::create_directories(l.lib.AppDataPath());
    const struct {
        const char* name;
        const char* owner;
        const char* id;
        const char* version;
        bool listed;
    } files[] = {
        {"b-six", "Lumivex", "AutoStretchFilter", "6.0", true},
        {"B-upper", "Lumivex", "AutoStretchFilter", "7.0", true},
        {"newer", "Lumivex", "AutoStretchFilter", "7.5", false},
        {"owner", "Other", "AutoStretchFilter", "7.0", false},
        {"kind", "Lumivex", "ColorMatrix", "7.0", false},
        {"a-first", "Lumivex", "AutoStretchFilter", "7", true},
    };
    for (const auto& f : files) Py({"write", l.Entry(f.name).string(), f.owner, f.id, f.version, "0.5", "1.5", "abc"});
    // A directory with the right extension must not be listed either.
    fs::create_directories(fs::path(l.lib.AppDataPath()) / "dir.txt");
    ASSERT_TRUE(l.lib.Enumerate(l.io));
    // Byte order of the names: upper case first.
    EXPECT_EQ(l.lib.Items(), (std::vector<std::string>{"B-upper", "a-first", "b-six"}));
    EXPECT_TRUE(boxes.texts.empty());
    l.lib.UpdateReadList(l.io, 0, "");
    EXPECT_EQ(l.lib.ShownName(), "B-upper");
    // Key case and CR LF of another writer; a text that is no number is 0.
    EXPECT_EQ(l.lib.ShownText(), "R ： 0.50  G ： 1.50  B ： 0.00");

    // An entry that changed on disk is refused when read, with the box.
    Py({"write", l.Entry("B-upper").string(), "Lumivex", "AutoStretchFilter", "8.0", "1", "1", "1"});
    bool sent = false;
    l.lib.filterValuesChosen = [&](double, double, double) { sent = true; };
    EXPECT_FALSE(l.lib.Read(l.io));
    EXPECT_FALSE(sent);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{FilterLibrary::kBadFile});
}

TEST(FilterLibrary, DeletionSelectsTheFollowingEntry) {
    Boxes boxes;
    Library l("filter-delete");
    for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(l.lib.Save(l.io, n, {1, 1, 1}));
    // Puts the selection on the middle entry, so that one neighbour follows it.
    l.lib.UpdateReadList(l.io, 1, "b");
    // Only the first deletion is answered with cancel; the later ones run on the default OK.
    boxes.answers = {lumivex::IDCANCEL};
    EXPECT_FALSE(l.lib.Delete(l.io));
    EXPECT_EQ(boxes.texts.back(), "b を削除します。");
    EXPECT_TRUE(fs::exists(l.Entry("b")));
    EXPECT_TRUE(l.lib.Delete(l.io));
    // With b gone the list is a, c, and c has moved up to index 1.
    EXPECT_EQ(l.lib.ShownName(), "c");
    // The last entry deleted: the first is selected.
    EXPECT_TRUE(l.lib.Delete(l.io));
    EXPECT_EQ(l.lib.ShownName(), "a");
    EXPECT_TRUE(l.lib.Delete(l.io));
    EXPECT_TRUE(l.lib.Items().empty());
    EXPECT_EQ(l.lib.Selected(), -1);
    EXPECT_EQ(l.lib.ShownName(), "");
    // With nothing selected, Delete returns false.
    EXPECT_FALSE(l.lib.Delete(l.io));
}

}  // namespace
