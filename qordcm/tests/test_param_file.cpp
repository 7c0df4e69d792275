// Parameter files: what the dialog base writes, Python's configparser
// (interpolation off) reads, and what configparser writes comes back.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "qordcm/ImageDialogCore.h"
#include "qordcm/ProfileFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef LUMIVEX_PYTHON
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using lumivex::ImageDialogCore;
namespace profile = lumivex::profile;

std::string Python(const std::string& code, const std::string& arg) {
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", code, arg});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r.out;
}

TEST(ParamFile, WrittenFileReadsInConfigparser) {
    const auto path = (lumivex::test::MakeTempDir("param") / "blur.ini").string();
    ImageDialogCore dlg;
    dlg.SetParameterFile(path);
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
    ASSERT_EQ(dlg.UpdateParam("blur", "RADIUS", 0, radius, 1), 1);
    ASSERT_EQ(dlg.UpdateParam("Other", "Gone", 0, radius, 1), 1);
    ASSERT_EQ(dlg.RemoveParamSection("OTHER"), 1);

    const std::string code = R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(sys.argv[1], encoding="utf-8")
for s in c.sections():
    for k, v in c.items(s):
        print(f"{s}|{k}|{v}")
)";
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
    ASSERT_EQ(dlg.UpdateParam("Blur", "Missing", 42, r2, 0), 1);
    EXPECT_EQ(r2, 42);
    ASSERT_EQ(dlg.UpdateParam("Blur", "Missing", 0.5, s2, 0), 1);
    EXPECT_DOUBLE_EQ(s2, 0.5);
    ASSERT_EQ(dlg.UpdateParamBOOL("Blur", "Missing", 1, &b, 0), 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(profile::HasKey(path, "Other", "Gone"), false);
    // A line break cannot be stored as one entry.
    EXPECT_FALSE(profile::WriteString(path, "Blur", "Name", "a\nb"));
    EXPECT_EQ(profile::ReadString(path, "Blur", "Name", ""), "a b=c");
}

// A parameter file of any name a file may have is written, new and over
// itself, and leaves nothing beside it.
TEST(ParamFile, NamesUpToTheLimitAreWritten) {
    for (const std::size_t bytes : {249u, 250u, 254u, 255u}) {
        const auto dir = lumivex::test::MakeTempDir("param-long");
        const std::string name = std::string(bytes - 4, 'p') + ".ini";
        const auto path = (dir / name).string();
        for (const char* value : {"7", "9"}) {
            ASSERT_TRUE(profile::WriteString(path, "Blur", "Radius", value)) << bytes << " bytes";
            EXPECT_EQ(profile::ReadString(path, "Blur", "Radius", ""), value);
        }
        std::size_t files = 0;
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
    EXPECT_EQ(longValue, std::string(1023, 'x'));
    EXPECT_EQ(percent, "50%");

    // Our change keeps the comment and configparser still reads the file.
    count = 13;
    ASSERT_EQ(dlg.UpdateParam("Level", "Count", 0, count, 1), 1);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str().rfind("; written by configparser\n", 0), 0u);
    EXPECT_EQ(Python("import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\nc.read(sys.argv[1])\n"
                     "print(c['Level']['count'])",
                     path),
              "13\n");
}

}  // namespace

namespace {

TEST(ParamFile, OddFilesNeverBreakReading) {
    const auto dir = lumivex::test::MakeTempDir("param-odd");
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
        EXPECT_EQ(profile::ReadString(path, "s", "k", "dflt"), r.value) << r.name;
    }
    EXPECT_EQ(profile::ReadString((dir / "missing.ini").string(), "S", "K", "dflt"), "dflt");
    EXPECT_FALSE(profile::WriteString((dir / "no-folder" / "x.ini").string(), "S", "K", "v"));
}

}  // namespace
