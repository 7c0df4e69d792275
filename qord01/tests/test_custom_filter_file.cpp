// The custom filter files: a saved file as Python's configparser reads it
// and read back, the old single-kernel layout, the versions and kinds that
// are refused or ignored, stored sides that do not fit the kernel, old
// sections kept on saving and the default names of the save dialog.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "qorcst/Services.h"
#include "qord01/CustomFilterFile.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <locale>
#include <sstream>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using lumivex::dlg::CustomFilterFile;
using lumivex::dlg::CustomFilterRecords;
using lumivex::dlg::CustomFilterSet;
using Outcome = CustomFilterFile::Outcome;
namespace fs = std::filesystem;

// Runs the oracle script with the given arguments and returns what it printed. A nonzero exit is
// recorded with the child's output but does not stop the test, so the caller still goes on with
// whatever text came back.
std::string Py(std::vector<std::string> args) {
    args.insert(args.begin(), {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/custom_filter_oracle.py"});
    const auto run = lumivex::test::RunChild(args);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    return run.out;
}

// Collects message texts while it lives, answering 1 to each. The handler captures this, so the
// destructor has to clear it before the object goes. Clearing does not bring back an earlier
// handler, so two Boxes must not be alive at once.
struct Boxes {
    std::vector<std::string> texts;
    Boxes() {
        lumivex::SetMessageHandler([this](const std::string& text, unsigned) {
            texts.push_back(text);
            return 1;
        });
    }
    ~Boxes() { lumivex::SetMessageHandler({}); }
};

// "%f" in the C locale, as the files hold it.
std::string F(double v) {
    // The stream gets the classic locale explicitly, so a global locale with a decimal comma
    // cannot change the text: 3.5 gives "3.500000".
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << std::fixed << std::setprecision(6) << v;
    return s.str();
}

// Four different sets whose values survive "%f" exactly.
CustomFilterRecords Distinct() {
    CustomFilterRecords recs;
    for (int i = 0; i < 4; ++i) {
        CustomFilterSet& s = recs.records[std::size_t(i)];
        // The step 0.015625 is 1/64, which has exactly six decimals, so "%f" drops nothing. Set 0
        // starts at -0.625 and cell 40 of set i holds i, which makes the four kernels differ.
        for (int k = 0; k < CustomFilterSet::kCells; ++k) s.kernel[std::size_t(k)] = (k - 40) * 0.015625 + i;
        // This value has no exact binary form. It comes back equal only if the reader turns the
        // six printed decimals into the nearest double, as the compiler did here.
        s.At(0, 8) = -0.123456;
        s.divisor = 3.5 + i;
        s.normalise = i % 2;
        // The first and fourth values are opposite flags, 0 and 1 for even i and 1 and 0 for odd
        // i, so mixing up two flags or two sets shows in the comparison.
        s.protection = {i % 2, 10.0 + i, 2.25, 1 - i % 2, 200.5 - i, 4.0, 1, 37.5 + i};
    }
    recs.channel = 2;
    // The current set is a copy of the record the channel points to, so the two agree at the start
    // of each test.
    recs.current = recs.records[2];
    return recs;
}

// Holds what a test needs for calling Update: a dialog core and a temporary directory made from
// the test's own name, in which Path places the files.
struct FileCase {
    lumivex::ImageDialogCore io;
    fs::path dir;
    explicit FileCase(const char* name) : dir(lumivex::test::MakeTempDir(name)) {}
    std::string Path(const char* name) const { return (dir / name).string(); }
};

TEST(CustomFilterFile, SavedFileIsReadByConfigparserAndReadBackExactly) {
    Boxes boxes;
    FileCase t("cff-save");
    CustomFilterRecords saved = Distinct();
    const std::string path = t.Path("filter1.txt");
    // The last argument of Update chooses the direction: 1 writes the records to the path, 0 reads
    // them from it.
    ASSERT_EQ(CustomFilterFile::Update(t.io, path, saved, 1), Outcome::Written);
    EXPECT_EQ(saved.records, Distinct().records);  // writing changes nothing

    // The oracle checks the key order and text forms and prints the values.
    std::istringstream out(Py({"check", path}));
    // The oracle answers with the section names on one line, the owner, id and version on the
    // next, and then one line for each of the four sets.
    std::string line;
    std::getline(out, line);
    EXPECT_EQ(line, "General RGB R G B");
    std::getline(out, line);
    EXPECT_EQ(line, "Lumivex CustomFilter 5.0");
    for (std::size_t i = 0; i < 4; ++i) {
        const CustomFilterSet& s = saved.records[i];
        std::string expect = std::string(CustomFilterFile::kSections[i]) + " 92";
        for (double w : s.kernel) expect += " " + F(w);
        const auto& p = s.protection;
        expect += " " + F(s.divisor) + (s.normalise ? " yes" : " no") + (p.useDark ? " yes " : " no ") + F(p.dark) +
                  " " + F(p.darkBuf) + (p.useHigh ? " yes " : " no ") + F(p.high) + " " + F(p.highBuf) +
                  (p.useBrighter ? " yes " : " no ") + F(p.brighter);
        std::getline(out, line);
        EXPECT_EQ(line, expect);
    }

    // The saved records had channel 2. Reading into records with channel 1 shows that the file's
    // sets are taken over while the choice of channel stays with the caller.
    CustomFilterRecords read;
    read.channel = 1;
    ASSERT_EQ(CustomFilterFile::Update(t.io, path, read, 0), Outcome::ReadV5);
    EXPECT_EQ(read.records, saved.records);
    EXPECT_EQ(read.channel, 1);
    EXPECT_TRUE(boxes.texts.empty());
    // The path handed to Update must not stay behind as the core's parameter file.
    EXPECT_TRUE(t.io.GetParameterFile().empty());
}

TEST(CustomFilterFile, MissingSectionReadsTheFileDefaults) {
    FileCase t("cff-missing");
    const std::string path = t.Path("f.txt");
    Py({"head", path, "Lumivex", "CustomFilter", "5.0", "9"});
    // Starting from the distinct sets makes a record that was merely left alone look different
    // from one that was filled with defaults.
    CustomFilterRecords recs = Distinct();
    ASSERT_EQ(CustomFilterFile::Update(t.io, path, recs, 0), Outcome::ReadV5);
    CustomFilterSet rgb;  // every weight of the RGB block 2, settings defaulted
    rgb.kernel.fill(2.0);
    EXPECT_EQ(recs.records[0], rgb);
    // The R set: zero kernel, divisor 1, protections off, rate 100.
    const CustomFilterSet fileDefault{};
    EXPECT_EQ(fileDefault.protection.brighter, 100.0);
    EXPECT_EQ(fileDefault.protection.high, 255.0);
    // A section that is absent resets its set to the file defaults; the values held before the
    // read do not survive.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(recs.records[i], fileDefault);

    // Values that read as NaN or infinity take their defaults.
    {
        // The inner block closes the stream, so the text is on disk before Update opens the file.
        // With side 1 the single weight belongs to the centre cell, which is why the NaN is looked
        // for at (4, 4).
        std::ofstream out(path);
        out << "[General]\nFileOwner=Lumivex\nFileId=CustomFilter\nFileVersion=5.0\n"
               "[G]\nR=1\nA000000=nan\nScale=inf\nThresholdMax=-inf\nBrighter=NaN\n";
    }
    ASSERT_EQ(CustomFilterFile::Update(t.io, path, recs, 0), Outcome::ReadV5);
    EXPECT_EQ(recs.records[2].At(4, 4), 0.0);
    EXPECT_EQ(recs.records[2].divisor, 1.0);
    EXPECT_EQ(recs.records[2].protection.high, 255.0);
    EXPECT_EQ(recs.records[2].protection.brighter, 100.0);
}

TEST(CustomFilterFile, OldLayoutFillsTheCentredBlockOfAllFourSets) {
    Boxes boxes;
    FileCase t("cff-v4");
    // For sides 3, 5 and 9 the first cell is (9 - side) / 2, giving 3, 2 and 0. Sides 1 and 2
    // begin at cell 3 as side 3 does, so a lone weight lands at (3, 3), unlike in the 5.0 layout.
    struct Case {
        int side;
        int first;
    } cases[] = {{3, 3}, {5, 2}, {9, 0}, {1, 3}, {2, 3}};
    for (const Case& c : cases) {
        const std::string path = t.Path("old.txt");
        Py({"v4", path, std::to_string(c.side), "7.5", "yes"});
        CustomFilterRecords recs = Distinct();
        // The old layout supplies kernel, divisor and normalising but no protection settings, so
        // those shown before the read have to stay.
        const auto shown = recs.current.protection;
        ASSERT_EQ(CustomFilterFile::Update(t.io, path, recs, 0), Outcome::ReadV4) << c.side;
        for (int r = 0; r < 9; ++r)
            for (int col = 0; col < 9; ++col) {
                const bool in = r >= c.first && r < c.first + c.side && col >= c.first && col < c.first + c.side;
                // The weights count 10 * row + column + 1 inside the block: side 3 gives 1 2 3, 11
                // 12 13 and 21 22 23. Swapped rows and columns would show, and cells outside the
                // block must be cleared to 0.
                const double expect = in ? 10.0 * (r - c.first) + (col - c.first) + 1 : 0.0;
                EXPECT_EQ(recs.current.At(r, col), expect) << c.side << " " << r << " " << col;
            }
        EXPECT_EQ(recs.current.divisor, 7.5);
        EXPECT_EQ(recs.current.normalise, 1);
        EXPECT_EQ(recs.current.protection, shown);
        for (const auto& s : recs.records) EXPECT_EQ(s, recs.current);
        EXPECT_EQ(recs.channel, 2);
    }
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(CustomFilterFile, RefusedAndIgnoredFilesLeaveEverySet) {
    FileCase t("cff-refuse");
    // Versions above 5.0 are refused, while 4.5, 3.0 and an empty version are ignored. The owner
    // is compared with case. The side 2147483647 would overflow a 32-bit int when squared, so it
    // has to be checked before any arithmetic.
    struct Case {
        const char* owner;
        const char* id;
        const char* version;
        const char* side;
        Outcome outcome;
    } cases[] = {
        {"Lumivex", "CustomFilter", "5.5", "9", Outcome::Refused},
        {"Lumivex", "CustomFilter", "6", "9", Outcome::Refused},
        {"Lumivex", "CustomFilter", "4.5", "9", Outcome::Ignored},
        {"Lumivex", "CustomFilter", "3.0", "9", Outcome::Ignored},
        {"Lumivex", "CustomFilter", "", "9", Outcome::Ignored},
        {"Other", "CustomFilter", "5.0", "9", Outcome::Refused},
        {"lumivex", "CustomFilter", "5.0", "9", Outcome::Refused},
        {"Lumivex", "ToneCurve", "5.0", "9", Outcome::Refused},
        // Sides that do not fit the kernel.
        {"Lumivex", "CustomFilter", "5.0", "10", Outcome::Refused},
        {"Lumivex", "CustomFilter", "5.0", "0", Outcome::Refused},
        {"Lumivex", "CustomFilter", "5.0", "-3", Outcome::Refused},
        {"Lumivex", "CustomFilter", "5.0", "2147483647", Outcome::Refused},
        {"Lumivex", "CustomFilter", "5.0", "x", Outcome::Refused},
        {"Lumivex", "CustomFilter", "5.0", "1", Outcome::ReadV5},
    };
    for (const Case& c : cases) {
        // A new collector for each row keeps the message count to that row's own call.
        Boxes boxes;
        const std::string path = t.Path("h.txt");
        Py({"head", path, c.owner, c.id, c.version, c.side});
        CustomFilterRecords recs = Distinct();
        EXPECT_EQ(CustomFilterFile::Update(t.io, path, recs, 0), c.outcome) << c.owner << c.id << c.version << c.side;
        // Only a refusal tells the user, with one message; an ignored file is passed over
        // silently, just like a successful read.
        EXPECT_EQ(boxes.texts.size(), c.outcome == Outcome::Refused ? 1u : 0u) << c.version << c.side;
        if (c.outcome == Outcome::ReadV5) {
            // Side 1 places its one weight at the centre and leaves the rest.
            EXPECT_EQ(recs.records[0].At(4, 4), 2.0);
            EXPECT_EQ(recs.records[0].At(0, 0), Distinct().records[0].At(0, 0));
        } else {
            EXPECT_EQ(recs.records, Distinct().records);
            EXPECT_EQ(recs.current, Distinct().current);
        }
    }
    // Old files with a side that does not fit, and a file that is not there.
    for (const char* side : {"10", "0", "-1"}) {
        Boxes boxes;
        const std::string path = t.Path("o.txt");
        Py({"v4", path, side, "1", "no"});
        CustomFilterRecords recs = Distinct();
        EXPECT_EQ(CustomFilterFile::Update(t.io, path, recs, 0), Outcome::Refused) << side;
        EXPECT_EQ(recs.records, Distinct().records);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{CustomFilterFile::kRefused});
    }
    // Declared after the loop, because the destructor of a collector inside the loop would have
    // cleared this one's handler.
    Boxes boxes;
    CustomFilterRecords recs = Distinct();
    EXPECT_EQ(CustomFilterFile::Update(t.io, t.Path("absent.txt"), recs, 0), Outcome::Refused);
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST(CustomFilterFile, SavingOverAnOldFileKeepsItsSections) {
    FileCase t("cff-over");
    const std::string path = t.Path("old.txt");
    Py({"v4", path, "3", "2", "no"});
    CustomFilterRecords recs = Distinct();
    ASSERT_EQ(CustomFilterFile::Update(t.io, path, recs, 1), Outcome::Written);
    std::istringstream out(Py({"check", path}));
    std::string line;
    std::getline(out, line);
    // The old sections stay where they were and the new ones follow them. Since the header now
    // says 5.0, the read below takes the new sections and not the leftover kernel.
    EXPECT_EQ(line, "General ARRAY Scale RGB R G B");
    std::getline(out, line);
    EXPECT_EQ(line, "Lumivex CustomFilter 5.0");
    CustomFilterRecords read;
    ASSERT_EQ(CustomFilterFile::Update(t.io, path, read, 0), Outcome::ReadV5);
    EXPECT_EQ(read.records, recs.records);
}

// The save counter belongs to the class and not to an object, so its value on entry is not
// assumed: the test reads the number out of the first name and expects one more after a confirmed
// save.
TEST(CustomFilterFile, SaveNamesCountConfirmedSaves) {
    const std::string first = CustomFilterFile::DefaultSaveName();
    int n = 0;
    ASSERT_EQ(std::sscanf(first.c_str(), "filter%d.txt", &n), 1);
    EXPECT_EQ(CustomFilterFile::DefaultSaveName(), first);  // offering does not count
    CustomFilterFile::SaveConfirmed();
    EXPECT_EQ(CustomFilterFile::DefaultSaveName(), "filter" + std::to_string(n + 1) + ".txt");
    // The dialog's default set differs from the file default: the centre weight is 1 instead of 0,
    // and the brighter rate is 0 instead of 100.
    EXPECT_EQ(CustomFilterSet::Default().At(4, 4), 1.0);
    EXPECT_EQ(CustomFilterSet::Default().protection.brighter, 0.0);
}

}  // namespace
