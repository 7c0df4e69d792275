// Parameter files: what the dialog base writes, Python's configparser
// (interpolation off) reads, and what configparser writes comes back.
#include "ChildProcess.h"
#include "TestSupport.h"
#include "WriteFailures.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/ImageDialogCore.h"
#include "qordcm/ProfileFile.h"
#include "qorios/FileIoUi.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>

#ifndef LUMIVEX_PYTHON
// The fallback interpreter, used only when the build does not define the macro itself.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using lumivex::ImageDialogCore;
namespace profile = lumivex::profile;

// The argument reaches the script as sys.argv[1]. A failing script is reported with its output but
// does not stop the caller, which then compares whatever was printed.
std::string Python(const std::string& code, const std::string& arg) {
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", code, arg});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r.out;
}

TEST(ParamFile, WrittenFileReadsInConfigparser) {
    const auto path = (lumivex::test::MakeTempDir("param") / "blur.ini").string();
    ImageDialogCore dlg;
    dlg.SetParameterFile(path);
    // The last argument of the UpdateParam calls below sets the direction: 1 stores the variable
    // in the file, 0 loads it from there. A result of 1 means success either way.
    ASSERT_EQ(dlg.SetParamFileProperty("QorBlur", "1.2"), 1);
    int radius = 7;
    double sigma = 1.25;
    std::string name = "a b=c";
    int on = 1, off = 0;
    ASSERT_EQ(dlg.UpdateParam("Blur", "Radius", 0, radius, 1), 1);
    ASSERT_EQ(dlg.UpdateParam("Blur", "Sigma", 0.0, sigma, 1), 1);
    ASSERT_EQ(dlg.UpdateParam("Blur", "Name", std::string(), name, 1), 1);
    ASSERT_EQ(dlg.UpdateParamBOOL("Blur", "On", 0, &on, 1), 1);
    ASSERT_EQ(dlg.UpdateParamBOOL("Blur", "Off", 1, &off, 1), 1);
    radius = 9;  // rewriting a key keeps one entry
    // Section and key match without regard to case, and the spelling first written stays: the file
    // must still say Blur and Radius, now with 9. A second entry would also make configparser
    // fail, as it rejects duplicates by default.
    ASSERT_EQ(dlg.UpdateParam("blur", "RADIUS", 0, radius, 1), 1);
    ASSERT_EQ(dlg.UpdateParam("Other", "Gone", 0, radius, 1), 1);
    // The section is removed under another spelling than it was written with. Its heading must go
    // too, or "Other" would still be among the sections Python walks.
    ASSERT_EQ(dlg.RemoveParamSection("OTHER"), 1);

    // Setting optionxform to str keeps the case of the keys, which configparser otherwise lowers,
    // so the listing shows the spelling that is really in the file.
    const std::string code = R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(sys.argv[1], encoding="utf-8")
for s in c.sections():
    for k, v in c.items(s):
        print(f"{s}|{k}|{v}")
)";
    // The listing also fixes the stored forms and the order: a double has six decimals (1.25
    // becomes 1.250000), a flag is yes or no, and sections and keys stand in the order they were
    // first written.
    EXPECT_EQ(Python(code, path),
              "General|FileOwner|Lumivex\nGeneral|FileId|QorBlur\nGeneral|FileVersion|1.2\n"
              "Blur|Radius|9\nBlur|Sigma|1.250000\nBlur|Name|a b=c\nBlur|On|yes\nBlur|Off|no\n");

    int r2 = 0;
    double s2 = 0;
    std::string n2, id, version, owner;
    int b = 0;
    ASSERT_EQ(dlg.UpdateParam("BLUR", "radius", 0, r2, 0), 1);
    ASSERT_EQ(dlg.UpdateParam("Blur", "Sigma", 0.0, s2, 0), 1);
    ASSERT_EQ(dlg.UpdateParam("Blur", "Name", std::string("x"), n2, 0), 1);
    EXPECT_EQ(r2, 9);
    EXPECT_DOUBLE_EQ(s2, 1.25);
    EXPECT_EQ(n2, "a b=c");
    dlg.GetParamFileProperty(id, version, owner);
    EXPECT_EQ(id, "QorBlur");
    EXPECT_EQ(version, "1.2");
    EXPECT_EQ(owner, "Lumivex");
    // A missing key is no error: the call still returns 1 and puts the default into the variable,
    // so the 9 read before is replaced by 42.
    ASSERT_EQ(dlg.UpdateParam("Blur", "Missing", 42, r2, 0), 1);
    EXPECT_EQ(r2, 42);
    ASSERT_EQ(dlg.UpdateParam("Blur", "Missing", 0.5, s2, 0), 1);
    EXPECT_DOUBLE_EQ(s2, 0.5);
    ASSERT_EQ(dlg.UpdateParamBOOL("Blur", "Missing", 1, &b, 0), 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(profile::HasKey(path, "Other", "Gone"), false);
    // A line break cannot be stored as one entry.
    EXPECT_FALSE(profile::WriteString(path, "Blur", "Name", "a\nb"));
    // The refused write must leave the earlier value in place, neither cut at the line break nor
    // removed.
    EXPECT_EQ(profile::ReadString(path, "Blur", "Name", ""), "a b=c");
}

// A parameter file of any name a file may have is written, new and over
// itself, and leaves nothing beside it.
TEST(ParamFile, NamesUpToTheLimitAreWritten) {
    // The sizes run up to 255 bytes, the usual limit for one name on Linux. Close to it, a
    // temporary file cannot be named by simply adding a suffix to the target's name.
    for (const std::size_t bytes : {249u, 250u, 254u, 255u}) {
        const auto dir = lumivex::test::MakeTempDir("param-long");
        const std::string name = std::string(bytes - 4, 'p') + ".ini";
        const auto path = (dir / name).string();
        // The first value creates the file and the second replaces it, so both ways of writing are
        // tried at each length.
        for (const char* value : {"7", "9"}) {
            ASSERT_TRUE(profile::WriteString(path, "Blur", "Radius", value)) << bytes << " bytes";
            EXPECT_EQ(profile::ReadString(path, "Blur", "Radius", ""), value);
        }
        std::size_t files = 0;
        // Another entry adds 100 instead of 1, so the sum is 1 only when the file is there alone.
        // One leftover temporary would give 101.
        for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.path().filename() == name ? 1 : 100;
        EXPECT_EQ(files, 1u) << bytes << " bytes: nothing but the file";
    }
}

TEST(ParamFile, ConfigparserFileReadsBack) {
    const auto path = (lumivex::test::MakeTempDir("param") / "py.ini").string();
    const std::string code = R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c["General"] = {"FileOwner": "Lumivex", "FileId": "QorLevel", "FileVersion": "2"}
c["Level"] = {"Min": "-1.500000", "Count": "12", "Flag1": "True", "Flag2": "1", "Flag3": "YES",
              "Long": "x" * 1500, "Percent": "50%"}
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("; written by configparser\n")
    c.write(f)
)";
    (void)Python(code, path);
    ImageDialogCore dlg;
    dlg.SetParameterFile(path);
    std::string id, version;
    dlg.GetParamFileProperty(id, version);
    EXPECT_EQ(id, "QorLevel");
    EXPECT_EQ(version, "2");
    double mn = 0;
    // f2 starts at 1 although its default is 0: the 0 expected later shows that the variable was
    // really written. f1 and f3 start at 0 for the same reason, as they must become 1.
    int count = 0, f1 = 0, f2 = 1, f3 = 0;
    std::string longValue, percent;
    ASSERT_EQ(dlg.UpdateParam("level", "min", 0.0, mn, 0), 1);
    ASSERT_EQ(dlg.UpdateParam("Level", "Count", 0, count, 0), 1);
    ASSERT_EQ(dlg.UpdateParamBOOL("Level", "Flag1", 0, &f1, 0), 1);
    ASSERT_EQ(dlg.UpdateParamBOOL("Level", "Flag2", 0, &f2, 0), 1);
    ASSERT_EQ(dlg.UpdateParamBOOL("Level", "Flag3", 0, &f3, 0), 1);
    ASSERT_EQ(dlg.UpdateParam("Level", "Long", std::string(), longValue, 0), 1);
    ASSERT_EQ(dlg.UpdateParam("Level", "Percent", std::string(), percent, 0), 1);
    EXPECT_DOUBLE_EQ(mn, -1.5);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(f1, 1) << "True reads as TRUE";
    EXPECT_EQ(f2, 0) << "1 reads as FALSE";
    EXPECT_EQ(f3, 1);
    // The file holds 1500 characters, and reading a string keeps the first 1023 of them.
    EXPECT_EQ(longValue, std::string(1023, 'x'));
    EXPECT_EQ(percent, "50%");

    // Our change keeps the comment and configparser still reads the file.
    count = 13;
    ASSERT_EQ(dlg.UpdateParam("Level", "Count", 0, count, 1), 1);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    // rfind with position 0 can match only at the very start, so this checks that the comment is
    // still the first line.
    EXPECT_EQ(all.str().rfind("; written by configparser\n", 0), 0u);
    // This script leaves optionxform alone, so configparser lowers the keys and "Count" is found
    // as 'count'.
    EXPECT_EQ(Python("import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\nc.read(sys.argv[1])\n"
                     "print(c['Level']['count'])",
                     path),
              "13\n");
}

}  // namespace

namespace {

TEST(ParamFile, OddFilesNeverBreakReading) {
    const auto dir = lumivex::test::MakeTempDir("param-odd");
    // What each row shows: a byte order mark, a carriage return and blanks around the value are
    // dropped; a key above the first section belongs to none, so y wins over x; a line without an
    // equals sign is passed over. The binary row needs its explicit length, as the leading zero
    // byte would otherwise end the string at once.
    struct Row {
        const char* name;
        std::string bytes;
        const char* value;
    } rows[] = {
        {"bom and CR LF", "\xEF\xBB\xBF[S]\r\nK = v \r\n", "v"},
        {"keys before any section", "K=x\n[S]\nK=y\n", "y"},
        {"no equals sign", "[S]\nK\nK=z\n", "z"},
        {"binary", std::string("\0\xFF[S\n=\n\x01", 9), "dflt"},
        {"empty", "", "dflt"},
    };
    for (const auto& r : rows) {
        const auto path = (dir / (std::string(r.name) + ".ini")).string();
        std::ofstream(path, std::ios::binary) << r.bytes;
        // The lookup uses lower case where the files have S and K, so each found value also
        // depends on matching without regard to case.
        EXPECT_EQ(profile::ReadString(path, "s", "k", "dflt"), r.value) << r.name;
    }
    EXPECT_EQ(profile::ReadString((dir / "missing.ini").string(), "S", "K", "dflt"), "dflt");
    // Writing does not create missing folders; it reports failure.
    EXPECT_FALSE(profile::WriteString((dir / "no-folder" / "x.ini").string(), "S", "K", "v"));
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// Read in binary so that line ends count in the comparison. A file that cannot be opened gives an
// empty string.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A folder below `base` whose path is `length` bytes long.
fs::path DeepFolder(const fs::path& base, std::size_t length) {
    // A part of 200 bytes is added only while at least 50 more would remain for the last one,
    // which therefore never gets too long for a single name: at most 250 bytes. From a base of 40
    // bytes and a length of 1000, four parts lead to 844, and the last takes 1000 - 844 - 1 = 155.
    fs::path deep = base;
    while (deep.native().size() + 1 + 200 + 1 + 50 <= length) deep /= std::string(200, 'd');
    // The 1 is for the separator. The base must be at least two bytes shorter than the wanted
    // length, or this unsigned subtraction leaves nothing or wraps.
    deep /= std::string(length - deep.native().size() - 1, 'e');
    fs::create_directories(deep);
    return deep;
}

// The error code forms keep a missing or overlong folder from throwing. Such a folder gives an
// empty set, which lets the caller compare before and after even where the folder does not exist.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

// A parameter file that cannot be written, whatever the cause: the save
// reports failure in one box that names the file, the cause where the
// system gave one, and the file front's message of the image saves; the
// file there before is there byte for byte, and nothing is left beside it.
// Each row makes its condition in a child process of its own (a private
// full disk, a cap on file sizes, the permissions of a user other than
// root).
TEST(ParamFile, AFileThatCannotBeWrittenIsNamedWithItsCauseAndKeptWhole) {
    // The old content has a comment and a section R that the save removes and fills anew, so a
    // partly done save would show in the bytes.
    const std::string old = "[General]\nFileOwner=Lumivex\nFileId=Curve\n; kept as it is\n[R]\nNum=2\n";
    struct Row {
        const char* name;
        int code, error;
        const char* why;  // what the box gives as the cause; null: no cause
        // Makes the condition in the child; the target, or empty when this
        // machine cannot make it.
        std::function<fs::path(const fs::path& folder, const std::string& old)> make;
        const char* badValue = nullptr;  // a value among the others that no line can hold
    };
    // The stream is a temporary, closed at the end of its statement. The bytes are thus on the
    // disk before the caller fills it, caps sizes or changes the user.
    const auto withOld = [](const fs::path& target, const std::string& bytes) {
        std::ofstream(target, std::ios::binary) << bytes;
        return target;
    };
    // In this table code 5 goes with failures over the content (no room, too large, a value that
    // does not fit a line) and 2 with a target that cannot be opened or created. The overlong name
    // is NAME_MAX - 3 + 4 bytes, one more than a name may have.
    const Row rows[] = {
        {"a full disk", 5, ENOSPC, "ディスクの空き容量が足りません",
         [&](const fs::path& folder, const std::string& bytes) {
             const fs::path disk = folder / "disk";
             fs::create_directory(disk);
             // Only a refused mount counts as unavailable. If filling the disk fails afterwards,
             // the path returned lies in a folder that does not exist, so the box names another
             // cause and the row fails instead of being passed over.
             if (!lumivex::test::MountSmallDisk(disk, 64 * 1024)) return fs::path();
             const fs::path target = withOld(disk / "curve1.txt", bytes);
             return lumivex::test::FillDisk(disk) ? target : fs::path("/no/filled/disk");
         }},
        {"files capped at the old file's size", 5, EFBIG, "ファイルが大きすぎます",
         [&](const fs::path& folder, const std::string& bytes) {
             const fs::path target = withOld(folder / "curve1.txt", bytes);
             // The cap equals the old file's size, so the old file is allowed but the 300 new
             // values are not.
             return lumivex::test::CapFileSize(bytes.size()) ? target : fs::path("/no/cap");
         }},
        {"a name longer than the folder takes", 2, ENAMETOOLONG, "ファイル名が長すぎます",
         [](const fs::path& folder, const std::string&) { return folder / (std::string(NAME_MAX - 3, 'n') + ".txt"); }},
        {"a path longer than the system takes", 2, ENAMETOOLONG, "ファイル名が長すぎます",
         [](const fs::path& folder, const std::string&) {
             // Each part has a permitted length; it is the total that passes PATH_MAX. Nothing is
             // created here.
             fs::path deep = folder;
             while (deep.native().size() < PATH_MAX) deep /= std::string(200, 'd');
             return deep / "curve1.txt";
         }},
        // The path is one a file may have, but in a folder this deep no
        // temporary fits beside it.
        {"a short name a few bytes short of the system's limit", 2, ENAMETOOLONG, "ファイル名が長すぎます",
         [](const fs::path& folder, const std::string&) {
             // PATH_MAX counts the closing zero byte, 4 bytes are left spare, 1 is the separator
             // and 10 are "curve1.txt". With a PATH_MAX of 4096 the folder has 4080 bytes and the
             // whole path 4091.
             const fs::path deep = DeepFolder(folder, PATH_MAX - 1 - 4 - 1 - 10);
             return deep / "curve1.txt";
         }},
        {"a read-only file", 2, EACCES, "書き込みの権限がありません",
         [&](const fs::path& folder, const std::string& bytes) {
             const fs::path target = withOld(folder / "curve1.txt", bytes);
             // The permissions are set before the change of user, since the new user does not own
             // the file, and the change is needed because root is not held back by them. The
             // folder stays writable, so it is the file's own read-only state that must stop the
             // save.
             fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return lumivex::test::BecomeOtherUser() ? target : fs::path("/no/other/user");
         }},
        {"a folder the user may not write", 2, EACCES, "書き込みの権限がありません",
         [](const fs::path& folder, const std::string&) {
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
             return lumivex::test::BecomeOtherUser() ? folder / "curve1.txt" : fs::path("/no/other/user");
         }},
        {"a folder that is not there", 2, ENOENT, "保存先のフォルダがありません",
         [](const fs::path& folder, const std::string&) { return folder / "gone" / "curve1.txt"; }},
        {"a folder by the file's name", 2, EISDIR, "通常のファイルではありません",
         [](const fs::path& folder, const std::string&) {
             // A folder in the target's place is not a regular file, so hadOld stays false and
             // only the names in the folder are compared.
             fs::create_directory(folder / "curve1.txt");
             return folder / "curve1.txt";
         }},
        {"a value no line can hold", 5, EINVAL, nullptr,
         [&](const fs::path& folder, const std::string& bytes) { return withOld(folder / "curve1.txt", bytes); },
         "two\nlines"},
    };
    lumivex::test::SharedFolder shared;
    ASSERT_FALSE(shared.path.empty());
    std::vector<std::string> notMade;
    for (const Row& row : rows) {
        const fs::path folder = shared.path / row.name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all);
        // A size cap or a change of user must not reach the other rows, hence the child. Its
        // outcome travels back only as the returned status, which is why the checks inside print
        // to stderr and count instead of using the test macros.
        const auto outcome = lumivex::test::RunInChild([&] {
            const fs::path target = row.make(folder, old);
            if (target.empty()) return lumivex::test::kConditionUnavailable;
            const fs::path where = target.parent_path();
            std::error_code ec;
            // The error code form is required: for the overlong paths the plain one would throw.
            const bool hadOld = fs::is_regular_file(target, ec);
            const std::set<std::string> before = Names(where);
            std::vector<std::string> boxes;
            lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
                boxes.push_back(text);
                return lumivex::IDOK;
            });
            lumivex::ImageDialogCore dlg;
            // Many values, written together, as every dialog's save does.
            const bool written = dlg.WriteParamFile(target.string(), [&] {
                bool ok = dlg.SetParamFileProperty("ToneCurve", "4.0") && dlg.RemoveParamSection("R");
                for (int k = 0; k < 300 && ok; ++k) {
                    std::string value = k == 150 && row.badValue ? row.badValue : std::to_string(k) + ".500000";
                    ok = dlg.UpdateParam("R", "Pos" + std::to_string(k), std::string(), value, 1) == 1;
                }
                return ok;
            });
            // The handler refers to the local list of boxes, so it is taken out before that list
            // goes away.
            lumivex::SetMessageHandler({});
            // The box is built in order: the path, the cause in brackets on its own line where
            // there is one, a blank line, then the message for the code.
            std::string expected = target.string();
            if (row.why) expected += std::string("\n(") + row.why + ")";
            expected += "\n\n" + lumivex::FileioMessageText(row.code);
            int failures = 0;
            const auto check = [&](bool holds, const std::string& what) {
                if (!holds) std::fprintf(stderr, "%s: %s\n", row.name, what.c_str()), ++failures;
            };
            check(!written, "reported as written");
            check(boxes.size() == 1, std::to_string(boxes.size()) + " boxes");
            check(!boxes.empty() && boxes[0] == expected, "the box said: " + (boxes.empty() ? "" : boxes[0]));
            check(!hadOld || Bytes(target) == old, "the old file now holds: " + Bytes(target).substr(0, 200));
            check(Names(where) == before, "the folder's names changed");
            return failures ? 1 : 0;
        });
        // An unavailable condition is noted and does not fail the test; only a child that reported
        // a failure does.
        if (outcome == lumivex::test::ChildOutcome::Unavailable) notMade.push_back(row.name);
        EXPECT_NE(outcome, lumivex::test::ChildOutcome::Failed) << row.name;
    }
    // A machine without mount namespaces for its user cannot make a full disk.
    for (const std::string& name : notMade) std::cout << "not made on this machine: " << name << "\n";
}

// A file whose path is a few bytes short of the system's limit is written
// like any other: the temporary beside it takes a shorter name.
TEST(ParamFile, APathAFewBytesShortOfTheSystemLimitIsWritten) {
    // The full path is as long as in the refused row above, 4091 bytes with a PATH_MAX of 4096,
    // but here the name takes 120 of them: 3970 + 1 + 120. That leaves room for a temporary with a
    // shorter name, where "curve1.txt" left too little.
    const fs::path deep = DeepFolder(lumivex::test::MakeTempDir("param-deep"), PATH_MAX - 1 - 4 - 1 - 120);
    const fs::path target = deep / (std::string(116, 'c') + ".txt");
    // Checks the arithmetic first: with a shorter path the test would pass without coming near the
    // limit.
    ASSERT_EQ(target.native().size(), std::size_t(PATH_MAX - 1 - 4));
    std::vector<std::string> boxes;
    lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
        boxes.push_back(text);
        return lumivex::IDOK;
    });
    lumivex::ImageDialogCore dlg;
    const bool written = dlg.WriteParamFile(target.string(), [&] { return dlg.SetParamFileProperty("Flat", "6.0"); });
    lumivex::SetMessageHandler({});
    EXPECT_TRUE(written) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(profile::ReadString(target.string(), "General", "FileId", ""), "Flat");
    EXPECT_EQ(Names(deep), std::set<std::string>{target.filename().string()}) << "nothing beside it";
}

}  // namespace
