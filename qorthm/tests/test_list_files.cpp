// The library list files: parsing as a table, writing read back by
// Python's csv, missing files dropped with one message, refused entries.
#include "qorthm/DarkLibrary.h"
#include "qorthm/PrcLibrary.h"

#include "library/ListFile.h"

#include "ChildProcess.h"
#include "TestSupport.h"
#include "WriteFailures.h"
#include "qorcst/Services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <unistd.h>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Binary mode leaves \n and \r\n as given, so the tests can compare list files byte for byte. A
// string goes out by its length, so NUL bytes are written too. The stream is a temporary that
// closes at the end of the statement, before the next line reads the file.
void WriteBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Copies the stream buffer whole, so blanks, line ends and NUL bytes come back unchanged. A file
// that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One library's list as the write-failure table drives it: an entry to
// write (an empty list would need no room), its path, Write and the box.
struct ListUnderTest {
    // The table test owns the lists through std::unique_ptr<ListUnderTest>, so deleting one
    // through the base must reach the library in the derived struct.
    virtual ~ListUnderTest() = default;
    virtual fs::path Path() const = 0;
    virtual bool Write() = 0;
    virtual std::string FailureText() const = 0;
    // Set by the derived constructors and checked before the write, so a refused entry is not
    // mistaken for a failed write.
    bool added = false;
};

struct DarkListUnderTest : ListUnderTest {
    // The folder must end in a slash, as paths are joined by plain concatenation. The 200-letter
    // name makes the written line far longer than the ten bytes of the old list, so it cannot fit
    // under a file-size cap of ten.
    explicit DarkListUnderTest(const std::string& folder) : library(nullptr) {
        library.SetAppDataPath(folder);
        CDarkItem item;
        item.strFilePath = folder + std::string(200, 'd') + ".fts";
        item.strModel = "ST-8 XME";
        // Add answers the index of the new entry, 0 for the first, and -1 for a refused one.
        added = library.Add(&item) == 0;
    }
    fs::path Path() const override { return library.ListPath(); }
    bool Write() override { return library.Write() != 0; }
    std::string FailureText() const override { return library.WriteFailureText(); }
    CPrcDarkLibrary library;
};

// Serves the flat and the pixel-mapping library, which share CLibraryItem with its comment field.
template <class Library>
struct PrcListUnderTest : ListUnderTest {
    explicit PrcListUnderTest(const std::string& folder) : library(nullptr) {
        library.SetAppDataPath(folder);
        CLibraryItem item;
        item.strFilePath = folder + std::string(200, 'f') + ".fts";
        item.strComment = "a frame";
        added = library.Add(&item) == 0;
    }
    // Folder and name are joined without a separator, which is why the folder carries its own
    // slash.
    fs::path Path() const override { return library.GetAppDataPath() + library.GetListFileName(); }
    bool Write() override { return library.Write() != 0; }
    std::string FailureText() const override { return library.WriteFailureText(); }
    Library library;
};

// Every message box of the test is recorded instead of shown.
struct Messages {
    // Grows over the whole life of the object, so a test that reads several lists checks the
    // running total.
    std::vector<std::string> texts;
    // The handler holds a pointer to this object, so the object must stay where it is for as long
    // as the handler is set.
    Messages() {
        lumivex::SetMessageHandler([this](const std::string& t, unsigned) {
            texts.push_back(t);
            return 1;
        });
    }
    // The destructor body runs before the members are destroyed, so the handler is gone before the
    // vector it writes to.
    ~Messages() { lumivex::SetMessageHandler({}); }
};

// A dark line needs seven comma-separated fields. Blanks and tabs around a field are dropped, an
// eighth field is ignored, and a number is read as far as it goes: "1.5s" gives 1.5, "5e1C" gives
// 50, and "x" gives 0 without refusing the line.
TEST(LibraryListFile, DarkLinesParseAsATable) {
    CPrcDarkLibrary lib(nullptr);
    struct Row {
        const char* line;
        int ok;
        const char* path;
        const char* model;
        int planes, w, h;
        double exp, temp;
    } rows[] = {
        {"/d/a.fts, ST-8, 1, 10, 20, 30.000000, -5.000000", 1, "/d/a.fts", "ST-8", 1, 10, 20, 30.0, -5.0},
        {"  /d/b.fts ,\tCam X ,1,2,3, 1.5s ,  -9999.99 ", 1, "/d/b.fts", "Cam X", 1, 2, 3, 1.5, -9999.99},
        {"/d/c.fts, M, 1, 2, 3, 4, 5, extra", 1, "/d/c.fts", "M", 1, 2, 3, 4.0, 5.0},
        {"/d/d.fts, M, x, 2, 3, abc, 5e1C", 1, "/d/d.fts", "M", 0, 2, 3, 0.0, 50.0},
        {"/d/e.fts, M, 1, 2, 3, 4", 0, nullptr, nullptr, 0, 0, 0, 0, 0},
        {"", 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        CDarkItem item;
        // A stale score is planted so that the last check of the loop shows ParseLine clearing it.
        item.fScore = 9;
        ASSERT_EQ(lib.ParseLine(r.line, &item), r.ok) << r.line;
        // The refused rows hold null texts, which must not reach the string comparisons below.
        if (!r.ok) continue;
        EXPECT_EQ(item.strFilePath, r.path) << r.line;
        EXPECT_EQ(item.strModel, r.model) << r.line;
        EXPECT_EQ(item.nPlanes, r.planes) << r.line;
        EXPECT_EQ(item.nWidth, r.w) << r.line;
        EXPECT_EQ(item.nHeight, r.h) << r.line;
        EXPECT_DOUBLE_EQ(item.fExpTime, r.exp) << r.line;
        EXPECT_DOUBLE_EQ(item.fCoolTemp, r.temp) << r.line;
        EXPECT_EQ(item.fScore, 0.0);
    }

    CPrcFlatLibrary flat(nullptr);
    CLibraryItem item;
    // Seven fields would do for a dark line, but a flat line has a comment between path and model
    // and so needs eight.
    EXPECT_EQ(flat.ParseLine("/f/a.fts, comment, model, 1, 2, 3, 4.5", &item), 0);  // seven fields
    ASSERT_EQ(flat.ParseLine("/f/a.fts, my flat, EOS, 1, 2, 3, 4.5, -2.5", &item), 1);
    EXPECT_EQ(item.strComment, "my flat");
    EXPECT_EQ(item.strModel, "EOS");
    EXPECT_EQ(item.fCoolTemp, -2.5);
}

// The fields of every line of a file as Python's csv module reads them.
std::vector<std::vector<std::string>> PythonCsv(const fs::path& file) {
    // The script joins fields with 0x1f and ends rows with 0x1e, so commas and blanks inside a
    // field cannot be taken for separators here. newline='' hands the line ends to csv untouched,
    // and skipinitialspace drops the blank written after each comma.
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c",
                                            "import csv,sys\n"
                                            "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                            "    for row in csv.reader(f, skipinitialspace=True):\n"
                                            "        sys.stdout.write('\\x1f'.join(row) + '\\x1e')\n",
                                            file.string()});
    // An ASSERT would not compile here, since it returns without a value from a function that must
    // give back the rows.
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::vector<std::string>> rows;
    std::stringstream s(r.out);
    std::string row;
    // The script ends each row with the mark, and getline makes no extra row after the last one:
    // two marks give two rows.
    while (std::getline(s, row, '\x1e')) {
        std::vector<std::string> fields;
        std::stringstream rs(row);
        std::string f;
        while (std::getline(rs, f, '\x1f')) fields.push_back(f);
        rows.push_back(fields);
    }
    return rows;
}

TEST(LibraryListFile, WrittenListsReadBackFieldForField) {
    const fs::path dir = lumivex::test::MakeTempDir("list");
    const std::string folder = dir.string() + "/";
    // One name has Japanese characters and a blank, to show that neither changes on the way
    // through the file. Both files are created because Read drops entries whose file is missing.
    const fs::path a = dir / "暗い a.fts", b = dir / "b.fts";
    WriteBytes(a, "x");
    WriteBytes(b, "x");

    CPrcDarkLibrary dark(nullptr);
    dark.SetAppDataPath(folder);
    CDarkItem d;
    d.strFilePath = a.string();
    d.strModel = "ST-8 XME";
    d.nPlanes = 1, d.nWidth = 1530, d.nHeight = 1020, d.fExpTime = 30.0, d.fCoolTemp = -9999.99;
    ASSERT_EQ(dark.Add(&d), 0);
    // The same item is changed and added again. The first row must still show 30 seconds below, so
    // the list has to hold its own copy.
    d.strFilePath = b.string();
    d.fExpTime = 0.125;
    d.fCoolTemp = -12.5;
    ASSERT_EQ(dark.Add(&d), 1);
    ASSERT_EQ(dark.Write(), 1);
    const std::string bytes = ReadBytes(dir / "darklib.txt");
    // The last line is ended like the others, not left open.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // Fields are parted by a comma and a blank, and both doubles carry six decimals, so -9999.99
    // becomes -9999.990000.
    EXPECT_NE(bytes.find("1530, 1020, 30.000000, -9999.990000\r\n"), std::string::npos) << bytes;
    const auto rows = PythonCsv(dir / "darklib.txt");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{a.string(), "ST-8 XME", "1", "1530", "1020", "30.000000", "-9999.990000"}));
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{b.string(), "ST-8 XME", "1", "1530", "1020", "0.125000", "-12.500000"}));

    CPrcPixelMappingLibrary map(nullptr);
    map.SetAppDataPath(folder);
    CLibraryItem m;
    m.strFilePath = b.string();
    m.strComment = "hot map";
    m.strModel = "EOS 6D";
    m.nPlanes = 1, m.nWidth = 5472, m.nHeight = 3648, m.fExpTime = 60.5, m.fCoolTemp = 3.25;
    ASSERT_EQ(map.Add(&m), 0);
    ASSERT_EQ(map.Write(), 1);
    const auto mrows = PythonCsv(dir / "PixelMappinglib.txt");
    ASSERT_EQ(mrows.size(), 1u);
    EXPECT_EQ(mrows[0], (std::vector<std::string>{b.string(), "hot map", "EOS 6D", "1", "5472", "3648", "60.500000",
                                                  "3.250000"}));

    // And our own reader takes the file back unchanged.
    CPrcDarkLibrary again(nullptr);
    again.SetAppDataPath(folder);
    ASSERT_EQ(again.Read(), 1);
    ASSERT_EQ(again.GetSize(), 2);
    EXPECT_EQ(again.GetAt(0).strFilePath, a.string());
    // The -9999.99 written above comes back as the unknown temperature.
    EXPECT_TRUE(CPrcDarkLibrary::IsUnknown(again.GetAt(0).fCoolTemp));
    // 0.125 is exact in binary and fits in six decimals, so plain equality holds after the round
    // trip.
    EXPECT_EQ(again.GetAt(1).fExpTime, 0.125);
}

TEST(LibraryListFile, ReadTakesLfBomAndCommentsAndDropsMissingFilesOnce) {
    const fs::path dir = lumivex::test::MakeTempDir("read");
    const std::string folder = dir.string() + "/";
    const fs::path here = dir / "here.fts";
    WriteBytes(here, "x");
    // One input mixes a byte order mark, a comment, both kinds of line end, a line with too few
    // fields and two entries whose files do not exist.
    const std::string lines = "\xEF\xBB\xBF# my darks\n" + here.string() + ", Cam, 0, 0, 0, 60, -10\n" +
                              (dir / "gone1.fts").string() + ", Cam, 0, 0, 0, 60, -10\r\n" + "short, line\n" +
                              (dir / "gone2.fts").string() + ", Cam, 0, 0, 0, 60, -10\r\n";
    WriteBytes(dir / "darklib.txt", lines);
    // Must be in place before Read, which reports the missing files through the message handler.
    Messages messages;
    CPrcDarkLibrary lib(nullptr);
    lib.SetAppDataPath(folder);
    ASSERT_EQ(lib.Read(), 1);
    ASSERT_EQ(lib.GetSize(), 1);
    EXPECT_EQ(lib.GetAt(0).strFilePath, here.string());
    // Both missing files share one box, listed by name without their folder. The short line is
    // dropped without a word.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "以下のファイルが存在しないため、ダークライブラリから削除しました。\ngone1.fts\ngone2.fts\n");
    // Rewritten without the missing entries, the comment and the short line.
    EXPECT_EQ(ReadBytes(dir / "darklib.txt"), here.string() + ", Cam, 0, 0, 0, 60.000000, -10.000000\r\n");

    // The pixel-mapping list: one of two files missing.
    WriteBytes(dir / "PixelMappinglib.txt", here.string() + ", c, m, 1, 2, 3, 4, 5\r\n" + (dir / "nomap.fts").string() +
                                                ", c, m, 1, 2, 3, 4, 5\r\n");
    CPrcPixelMappingLibrary map(nullptr);
    map.SetAppDataPath(folder);
    ASSERT_EQ(map.Read(), 1);
    EXPECT_EQ(map.GetSize(), 1);
    // Still the same recorder, so this box is the second in total.
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[1],
              "以下のファイルが存在しないため、ピクセルマッピングライブラリから削除しました。\nnomap.fts\n");
    EXPECT_EQ(PythonCsv(dir / "PixelMappinglib.txt").size(), 1u);

    // A file holding only comments gives an empty list; a missing one FALSE
    // with the list kept.
    WriteBytes(dir / "Flatlib.txt", "# nothing\r\n#\r\n");
    CPrcFlatLibrary flat(nullptr);
    flat.SetAppDataPath(folder);
    CLibraryItem keep;
    // Add does not look for the file on disk, so any text will do as a path.
    keep.strFilePath = "k";
    ASSERT_EQ(flat.Add(&keep), 0);
    ASSERT_EQ(flat.Read(), 1);
    // A successful read replaces the list, so the entry added before it is gone.
    EXPECT_EQ(flat.GetSize(), 0);
    ASSERT_EQ(flat.Add(&keep), 0);
    flat.SetAppDataPath(folder + "nowhere/");
    EXPECT_EQ(flat.Read(), 0);
    EXPECT_EQ(flat.GetSize(), 1);
    // Neither the empty list nor the missing file brought up a box.
    EXPECT_EQ(messages.texts.size(), 2u);
}

// Tries a folder that does not exist, then one that may be read but not written.
TEST(LibraryListFile, AFailedWriteKeepsTheOldList) {
    const fs::path dir = lumivex::test::MakeTempDir("atomic");
    WriteBytes(dir / "darklib.txt", "old\r\n");
    CPrcDarkLibrary lib(nullptr);
    lib.SetAppDataPath((dir / "missing-folder").string() + "/");
    EXPECT_EQ(lib.Write(), 0);
    // A folder that cannot take the temporary file: the list file stays.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    lib.SetAppDataPath(dir.string() + "/");
    // The result is kept for later so that the permissions are restored before any check.
    const int written = lib.Write();
    fs::permissions(dir, fs::perms::owner_all);
    // Root is not held back by permission bits, so only another user must see the write fail.
    if (::geteuid() != 0) {
        EXPECT_EQ(written, 0);
    }
    if (!written) {
        EXPECT_EQ(ReadBytes(dir / "darklib.txt"), "old\r\n");
    }
    // Whether or not the write went through, no temporary file may be left beside the list.
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "darklib.txt");
}

// A list that cannot be written, whatever the cause, for each of the three
// libraries: Write fails, the box's text names the list file and the
// system's cause as every failed save does, then the library's line; the
// old list is there byte for byte. Each row makes its condition in a child
// process of its own (a private full disk, a cap on file sizes, the
// permissions of a user other than root).
TEST(LibraryListFile, AListThatCannotBeWrittenIsNamedWithItsCause) {
    // Holds a function rather than a library, because the list is built inside the child with that
    // row's own folder.
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<ListUnderTest>(const std::string& folder)> make;
    };
    const Kind kinds[] = {
        {"dark", [](const std::string& folder) { return std::make_unique<DarkListUnderTest>(folder); }},
        {"flat", [](const std::string& folder) { return std::make_unique<PrcListUnderTest<CPrcFlatLibrary>>(folder); }},
        {"pixel mapping",
         [](const std::string& folder) { return std::make_unique<PrcListUnderTest<CPrcPixelMappingLibrary>>(folder); }},
    };
    struct Row {
        const char* name;
        // The cause as it appears in brackets in the box's text.
        const char* why;
        // Makes the condition in the child for the list at `list` (an old
        // list there unless the row says otherwise); false when this
        // machine cannot make it.
        std::function<bool(const fs::path& folder, const fs::path& list)> make;
    };
    const std::string old = "old list\r\n";
    const Row rows[] = {
        {"a full disk", "ディスクの空き容量が足りません",
         [&](const fs::path& folder, const fs::path& list) {
             // The disk is mounted first so that the old list lies on it, and filled last because
             // writing the old list needs room itself.
             if (!lumivex::test::MountSmallDisk(folder, 64 * 1024)) return false;
             WriteBytes(list, old);
             return lumivex::test::FillDisk(folder);
         }},
        {"files capped at the old list's size", "ファイルが大きすぎます",
         [&](const fs::path&, const fs::path& list) {
             // The cap equals the old list's ten bytes, while the new entry's path alone has more
             // than 200.
             WriteBytes(list, old);
             return lumivex::test::CapFileSize(old.size());
         }},
        {"a read-only list", "書き込みの権限がありません",
         [&](const fs::path&, const fs::path& list) {
             // The user changes last, since the new user may be unable to write the list or set
             // its permissions. The folder stays open to all, so the system would allow the file
             // to be replaced by another; the refusal has to come from the list's own permission.
             WriteBytes(list, old);
             fs::permissions(list, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return lumivex::test::BecomeOtherUser();
         }},
        {"a folder the user may not write", "書き込みの権限がありません",
         [&](const fs::path& folder, const fs::path& list) {
             // The reverse case: the list's own permissions are left alone, but nothing new can be
             // created beside it.
             WriteBytes(list, old);
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
             return lumivex::test::BecomeOtherUser();
         }},
        {"a folder by the list's name", "通常のファイルではありません",
         [](const fs::path&, const fs::path& list) { return fs::create_directory(list); }},
    };
    lumivex::test::SharedFolder shared;
    ASSERT_FALSE(shared.path.empty());
    // A row can appear once for each library, so one condition may be printed three times.
    std::vector<std::string> notMade;
    for (const Kind& kind : kinds) {
        for (const Row& row : rows) {
            // Each pair of library and row gets its own folder, so permissions or mounts left by
            // one cannot disturb another.
            const fs::path folder = shared.path / (std::string(kind.name) + " - " + row.name);
            fs::create_directory(folder);
            // Set explicitly because the umask may have narrowed the new folder, and the child
            // that changes user must still be able to write there.
            fs::permissions(folder, fs::perms::all);
            // A failed gtest check inside the child would not reach this process, so the child
            // prints to stderr and answers with its return value: 0 for passed, 1 for failed, or
            // kConditionUnavailable.
            const auto outcome = lumivex::test::RunInChild([&] {
                const std::unique_ptr<ListUnderTest> list = kind.make(folder.string() + "/");
                const fs::path path = list->Path();
                if (!list->added) {
                    std::fprintf(stderr, "%s: the entry was refused\n", kind.name);
                    return 1;
                }
                if (!row.make(folder, path)) return lumivex::test::kConditionUnavailable;
                // False for the row that puts a folder in the list's place, where there are no old
                // bytes to compare.
                const bool hadOld = fs::is_regular_file(path);
                int failures = 0;
                const auto check = [&](bool holds, const std::string& what) {
                    // The comma operator keeps both the print and the count under the if. Counting
                    // instead of returning lets one run report every check that fails.
                    if (!holds) std::fprintf(stderr, "%s, %s: %s\n", kind.name, row.name, what.c_str()), ++failures;
                };
                // Write comes first, as the text checked next describes its failure.
                check(!list->Write(), "reported as written");
                const std::string expected =
                    path.string() + "\n(" + row.why + ")\n\nライブラリを保存できませんでした。";
                check(list->FailureText() == expected, "the box would say: " + list->FailureText());
                check(!hadOld || ReadBytes(path) == old, "the old list now holds: " + ReadBytes(path));
                return failures ? 1 : 0;
            });
            // A condition that could not be made is noted but does not fail the test; the check
            // below rejects only Failed.
            if (outcome == lumivex::test::ChildOutcome::Unavailable) notMade.push_back(row.name);
            EXPECT_NE(outcome, lumivex::test::ChildOutcome::Failed) << kind.name << ", " << row.name;
        }
    }
    // A machine without mount namespaces for its user cannot make a full disk.
    for (const std::string& name : notMade) std::cout << "not made on this machine: " << name << "\n";
}

TEST(LibraryListFile, EditsRefusalsAndCopies) {
    CPrcFlatLibrary lib(nullptr);
    CLibraryItem a, b, bad;
    a.strFilePath = "/x/a.fts";
    a.strComment = "/some/folder/comment";
    a.strModel = "A very long camera model name";
    b.strFilePath = "/x/b.fts";
    ASSERT_EQ(lib.Add(&a), 0);
    ASSERT_EQ(lib.Add(&b), 1);
    // Commas and line breaks are what part fields and entries in the file: "a,b" as a comment
    // would read back as two fields and shift the rest. Each of the three texts is refused for
    // them.
    for (const char* text : {"a,b", "a\nb", "a\rb"}) {
        bad = a;
        bad.strComment = text;
        EXPECT_EQ(lib.Add(&bad), -1) << text;
        // UpdateAt with a refused entry leaves the old one in place.
        lib.UpdateAt(0, &bad);
        EXPECT_EQ(lib.GetAt(0).strComment, a.strComment) << text;
        bad = a;
        bad.strModel = text;
        EXPECT_EQ(lib.Add(&bad), -1) << text;
        bad = a;
        bad.strFilePath = text;
        EXPECT_EQ(lib.Add(&bad), -1) << text;
    }
    // A negative index throws, while an index past the end, as in the next call, changes nothing.
    EXPECT_THROW(lib.UpdateAt(-1, &b), std::invalid_argument);
    lib.UpdateAt(2, &b);
    EXPECT_EQ(lib.GetSize(), 2);
    // Forward moves an entry towards the front, Backward towards the end. The results are not new
    // positions: Forward(0) answers 1 with the order unchanged, and Forward(1) below also answers
    // 1 although the entry goes to 0.
    EXPECT_EQ(lib.Forward(0), 1);
    EXPECT_EQ(lib.GetFilePath(0), "/x/a.fts");
    EXPECT_EQ(lib.Backward(1), 0);
    EXPECT_EQ(lib.Backward(0), 1);
    EXPECT_EQ(lib.GetFilePath(0), "/x/b.fts");
    EXPECT_EQ(lib.Forward(1), 1);
    EXPECT_EQ(lib.GetFilePath(0), "/x/a.fts");
    // Reading past the end gives an empty string or a null pointer instead of throwing.
    EXPECT_EQ(lib.GetFilePath(5), "");
    EXPECT_EQ(lib.GetPtr(2), nullptr);
    // Name and comment are padded to 32 characters (5 + 27 and 7 + 25), and the model is cut to
    // 16. Of the comment only the part after the last slash is shown.
    EXPECT_EQ(lib.GetLineString(0),
              std::string("a.fts") + std::string(27, ' ') + " comment" + std::string(25, ' ') + " A very long came ");

    // The cast picks the constructor that takes the base class. It copies the entries but no list
    // name, so the copy can neither read nor write a file.
    CPrcFlatLibrary copy(static_cast<const CPrcLibrary&>(lib));
    EXPECT_EQ(copy.GetSize(), 2);
    EXPECT_EQ(copy.GetListFileName(), "");
    EXPECT_EQ(copy.Read(), 0);
    EXPECT_EQ(copy.Write(), 0);
    EXPECT_EQ(lib.RemoveAt(2), 0);
    EXPECT_EQ(lib.RemoveAt(0), 1);
    // The removal from lib does not show here, so the copy has entries of its own.
    EXPECT_EQ(copy.GetSize(), 2);

    CPrcDarkLibrary dark(nullptr);
    CDarkItem d;
    d.strFilePath = "/d/dark frame.fts";
    d.strModel = "ST";
    d.fExpTime = CPrcDarkLibrary::kUnknown;
    d.fCoolTemp = -5.0;
    ASSERT_EQ(dark.Add(&d), 0);
    d.strModel = "x,y";
    EXPECT_EQ(dark.Add(&d), -1);
    EXPECT_THROW(dark.UpdateAt(-1, &d), std::invalid_argument);
    // Name and model have the same widths as in the flat line, 14 + 18 = 32 and 2 + 14 = 16. The
    // unknown exposure is shown as dashes instead of its number.
    EXPECT_EQ(dark.GetLineString(0), "dark frame.fts" + std::string(18, ' ') + " ST" + std::string(14, ' ') + " " +
                                         "   -.- " + "       " + " -5.0");
    // An index past the end gives an empty item.
    EXPECT_EQ(dark.GetAt(3).strFilePath, "");
}

}  // namespace

namespace {

// A list whose text fields hold NUL bytes (a fixture of
// tests/fixtures/make_fixtures.py) reads with each field whole and is
// written back byte for byte; an entry added with one round-trips too.
TEST(LibraryListFile, FieldsWithNulBytesRoundTripUnchanged) {
    const fs::path dir = lumivex::test::MakeTempDir("nul");
    const std::string folder = dir.string() + "/";
    // Every frame must exist, or Read would drop its entry and rewrite the list.
    for (const char* frame : {"dark.fts", "dark2.fts", "flat.fts", "added.fts"}) WriteBytes(dir / frame, "x");
    auto fixture = [&](const char* name) {
        std::string bytes = ReadBytes(fs::path(THM_TEST_DIR) / "fixtures" / name);
        // Replaces each placeholder, eight characters long, with the test's folder. The search
        // restarts at the front every time and ends because the inserted path does not hold the
        // placeholder.
        for (std::size_t at; (at = bytes.find("@FOLDER@")) != std::string::npos;) bytes.replace(at, 8, dir.string());
        return bytes;
    };
    using namespace std::string_literals;

    const std::string darkList = fixture("nul_in_text_fields.darklib.txt");
    WriteBytes(dir / "darklib.txt", darkList);
    CPrcDarkLibrary dark(nullptr);
    dark.SetAppDataPath(folder);
    ASSERT_EQ(dark.Read(), 1);
    ASSERT_EQ(dark.GetSize(), 2);
    // The s suffix keeps the full length, where a plain literal would stop at the first NUL. The
    // system also ends a path at the NUL and so finds dark.fts, yet the entry must keep the tail
    // behind it.
    EXPECT_EQ(dark.GetAt(0).strFilePath, (dir / "dark.fts").string() + "\0.old"s);
    EXPECT_EQ(dark.GetAt(0).strModel, "ST-8\0XME"s);
    // A model of a single NUL is one character long, not an empty field.
    EXPECT_EQ(dark.GetAt(1).strModel, "\0"s);
    ASSERT_EQ(dark.Write(), 1);
    // Equal bytes require the fixture to be in the form Write produces, with its line ends and six
    // decimals.
    EXPECT_EQ(ReadBytes(dir / "darklib.txt"), darkList);

    const std::string flatList = fixture("nul_in_text_fields.flatlib.txt");
    WriteBytes(dir / "Flatlib.txt", flatList);
    CPrcFlatLibrary flat(nullptr);
    flat.SetAppDataPath(folder);
    ASSERT_EQ(flat.Read(), 1);
    ASSERT_EQ(flat.GetSize(), 1);
    EXPECT_EQ(flat.GetAt(0).strComment, "dusk\0sky"s);
    // The blank after the NUL lies inside the field and is kept; only blanks at the field's ends
    // are trimmed.
    EXPECT_EQ(flat.GetAt(0).strModel, "EOS\0 6D"s);
    // A private list stays private.
    fs::permissions(dir / "Flatlib.txt", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(flat.Write(), 1);
    EXPECT_EQ(ReadBytes(dir / "Flatlib.txt"), flatList);
    // The rewritten list must take over the old file's permissions, not the wider ones a new file
    // usually gets.
    EXPECT_EQ(fs::status(dir / "Flatlib.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // An added entry: accepted as it is, and read back as it was added.
    CLibraryItem added;
    added.strFilePath = (dir / "added.fts").string();
    added.strComment = "a\0b"s;
    added.strModel = "\0\0"s;
    added.nPlanes = 1, added.nWidth = 2, added.nHeight = 3, added.fExpTime = 4.0, added.fCoolTemp = 5.0;
    // NUL is not among the refused characters, unlike commas and line breaks.
    ASSERT_EQ(flat.Add(&added), 1);
    ASSERT_EQ(flat.Write(), 1);
    CPrcFlatLibrary again(nullptr);
    again.SetAppDataPath(folder);
    ASSERT_EQ(again.Read(), 1);
    ASSERT_EQ(again.GetSize(), 2);
    EXPECT_EQ(again.GetAt(1).strComment, added.strComment);
    EXPECT_EQ(again.GetAt(1).strModel, added.strModel);
    // The first entry has now been through two writes and must still be whole.
    EXPECT_EQ(again.GetAt(0).strComment, "dusk\0sky"s);
}

}  // namespace
