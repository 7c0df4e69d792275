// The orbital-element file on files written by make_element_files.py.
#include "AstroDate.h"
#include "ChildProcess.h"
#include "TestSupport.h"
#include "qordcm/SmallBody.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The Python script writes the element files once for the whole suite, and the tests share the
// directory. A test that changes a file therefore works on a copy of its own, as "work.eld" does;
// editing "comets.eld" in place would make the other tests depend on their order.
class SmallBodyFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("eld"));
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordcm/tests/make_element_files.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0);
    }
    static void TearDownTestSuite() {
        // This frees the path object only; the files on disk are not touched here.
        delete dir_;
        dir_ = nullptr;
    }
    static std::string Path(const char* name) { return (*dir_ / name).string(); }
    static inline fs::path* dir_ = nullptr;
};

// Removes trailing blanks only. For a text of nothing but blanks find_last_not_of gives npos, and
// npos + 1 wraps to 0, so the whole text is erased.
std::string Trim(const char* s) {
    std::string out(s);
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

double Jd(int y, int m, double d) { return lumivex::astro::CalcJd(y, m, d); }

TEST_F(SmallBodyFiles, OpensObjectsWithTheirRecordsAndFields) {
    CSmallBody body;
    ASSERT_EQ(body.OpenElementFile(Path("comets.eld")), 1);
    EXPECT_EQ(body.GetFileName(), Path("comets.eld"));
    // Four records make three objects: records 0 and 1 belong to object 0, record 2 to object 1
    // and record 3 to object 2. The index array holds each object's first record, hence 2 for
    // object 1. An object number past the end counts zero sets instead of failing.
    ASSERT_EQ(body.GetElmListNum(), 4);
    ASSERT_EQ(body.GetObjectCount(), 3);
    EXPECT_EQ(body.GetElmIndexPtr()[1], 2);
    EXPECT_EQ(body.GetElementCount(0), 2);
    EXPECT_EQ(body.GetElementCount(2), 1);
    EXPECT_EQ(body.GetElementCount(3), 0);

    const tagCOMETELM& first = body.GetElmListPtr()[0];
    EXPECT_EQ(first.type, 'C');
    EXPECT_STREQ(first.designation, "C/2020 F3");                          // leading blanks removed
    // The name keeps its full width of 30 characters, 7 letters and 23 blanks, and lookups by name
    // depend on that.
    EXPECT_EQ(std::string(first.name), "NEOWISE" + std::string(23, ' '));  // as in the file
    EXPECT_STREQ(first.identifier, "C/2020 F3");
    EXPECT_DOUBLE_EQ(first.reference_jd, Jd(2020, 7, 3.6788));
    const double elements[5] = {0.29, 0.999, 37.3, 61.0, 128.9};
    for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(first.element[k], elements[k]) << k;
    const double values[6] = {2000, 6.5, 8, 0.1, 0.2, 3};
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(first.value[k], values[k]) << k;
    EXPECT_DOUBLE_EQ(first.epoch_jd, first.reference_jd);  // blank: the reference date
    EXPECT_DOUBLE_EQ(first.valid_from, Jd(2020, 1, 1.0));
    EXPECT_DOUBLE_EQ(body.GetElmListPtr()[1].epoch_jd, Jd(2020, 8, 1.5));
    EXPECT_EQ(body.GetElmListPtr()[1].type, 'C');  // a "+" takes its object's type

    // Blank value columns take their defaults, blank validity all time.
    const tagCOMETELM& blank = body.GetElmListPtr()[2];
    const double defaults[6] = {2000, 6, 10, 0.01, 0.01, 1};
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(blank.value[k], defaults[k]) << k;
    EXPECT_EQ(blank.valid_from, -1e30);
    EXPECT_EQ(blank.valid_until, 1e30);
    // Blank validity is stored as -1e30 to 1e30, so -5e29 falls inside it and the ordinary
    // interval test finds the set.
    EXPECT_EQ(body.GetElement(1, -5e29), &blank);

    // Room for seven characters and the terminating null, which is the longest class GetMpClass
    // writes here.
    char cls[8];
    ASSERT_EQ(body.GetMpClass(0, cls), 1);
    EXPECT_STREQ(cls, "LPC");
    ASSERT_EQ(body.GetMpClass(1, cls), 1);
    EXPECT_STREQ(cls, "JFC");  // after another item
    ASSERT_EQ(body.GetMpClass(2, cls), 1);
    EXPECT_STREQ(cls, "ABCDEFG");  // seven characters kept
    EXPECT_EQ(body.GetMpClass(3, cls), 0);
}

TEST_F(SmallBodyFiles, ElementSetsByTimeAndNames) {
    CSmallBody body;
    ASSERT_EQ(body.OpenElementFile(Path("comets.eld")), 1);
    const tagCOMETELM* list = body.GetElmListPtr();
    struct {
        double jd;
        const tagCOMETELM* want;
    } cases[] = {
        {Jd(2020, 3, 1.0), &list[0]}, {Jd(2020, 9, 1.0), &list[1]},
        {Jd(2020, 7, 1.2), nullptr},                     // between the two
        {Jd(2021, 6, 1.0), nullptr},  {2e30, &list[0]},  // beyond 1e30: the first set whatever its interval
    };
    for (const auto& c : cases) EXPECT_EQ(body.GetElement(0, c.jd), c.want) << c.jd;
    // The object number is checked before the time, so even a time beyond 1e30 gives null for an
    // object that does not exist.
    EXPECT_EQ(body.GetElement(-1, 2e30), nullptr);
    EXPECT_EQ(body.GetElement(3, 2e30), nullptr);

    // Names ignoring case; name and display name compared with their blanks.
    EXPECT_EQ(body.GetElement("c/2020 f3", 2e30), &list[0]);
    EXPECT_EQ(body.GetElement("neowise" + std::string(23, ' '), 2e30), &list[0]);
    EXPECT_EQ(body.GetElement("neowise", 2e30), nullptr);
    // The identifier is 15 characters wide and this one stands at its left, so the 13 blanks after
    // "2P" are part of what is compared.
    EXPECT_EQ(body.GetElement("2p" + std::string(13, ' '), 2e30), &list[2]);
    EXPECT_EQ(body.GetElement("2P", 2e30), nullptr);  // the identifier is trimmed in front only
    // The result is an object number, not a record number: 1P is object 2, while its only record
    // is list[3].
    EXPECT_EQ(body.FindObject("1P" + std::string(13, ' ')), 2);

    // The first field with more than blanks, whole.
    EXPECT_EQ(CSmallBody::GetObjectName(&list[2], 1), "2P" + std::string(13, ' '));
    EXPECT_EQ(CSmallBody::GetObjectName(&list[3], 0), "Halley" + std::string(24, ' '));
    // The name comes back in the file's own bytes, not as UTF-8. The first six are those that
    // UTF16toMBCS gives for ハレー in a later test.
    EXPECT_EQ(CSmallBody::GetObjectName(&list[3], 1).substr(0, 10), "\x83\x6e\x83\x8c\x81\x5b\x9c\x61\x90\xaf");
    EXPECT_EQ(CSmallBody::GetObjectName(nullptr, 1), "");
    tagCOMETELM empty;
    EXPECT_EQ(CSmallBody::GetObjectName(&empty, 1), "");
}

TEST_F(SmallBodyFiles, RefusedFilesLeaveTheInstanceEmpty) {
    CSmallBody body;
    ASSERT_EQ(body.OpenElementFile(Path("comets.eld")), 1);
    // The instance still holds the comets at this point. A refused file must clear them and the
    // file name, so that a failed open is not mistaken for the earlier one.
    EXPECT_EQ(body.OpenElementFile(Path("badtype.eld")), 0);
    EXPECT_EQ(body.GetElmListNum(), 0);
    EXPECT_EQ(body.GetObjectCount(), 0);
    EXPECT_EQ(body.GetFileName(), "");
    EXPECT_EQ(body.OpenElementFile(Path("missing.eld")), 0);

    // A "+" before any object keeps a blank type and belongs to none.
    ASSERT_EQ(body.OpenElementFile(Path("orphan.eld")), 1);
    // Two records but one object: the number of records cannot be used as the number of objects,
    // nor can object 0 be taken to start at record 0.
    EXPECT_EQ(body.GetElmListNum(), 2);
    EXPECT_EQ(body.GetObjectCount(), 1);
    EXPECT_EQ(body.GetElmListPtr()[0].type, ' ');
    EXPECT_EQ(body.GetElmListPtr()[1].type, 'M');

    // A file shorter than one record opens with no objects.
    const std::string tiny = (*dir_ / "tiny.eld").string();
    // The temporary stream is destroyed at the end of the statement, which writes out and closes
    // the file before it is opened below.
    std::ofstream(tiny, std::ios::binary) << "C   short";
    ASSERT_EQ(body.OpenElementFile(tiny), 1);
    EXPECT_EQ(body.GetObjectCount(), 0);
}

TEST_F(SmallBodyFiles, AddModifyAndDeleteObjects) {
    const std::string path = (*dir_ / "work.eld").string();
    fs::copy_file(Path("comets.eld"), path, fs::copy_options::overwrite_existing);
    CSmallBody body;
    ASSERT_EQ(body.OpenElementFile(path), 1);
    // AddObject has three results: 1 when it took in a new object, -1 when the file holds nothing
    // new, and 0 when no file is open, as after FreeAll at the end of this test.
    EXPECT_EQ(body.AddObject(), -1);  // nothing appended

    {  // another program appends one comet of three sets
        std::ifstream in(Path("append.eld"), std::ios::binary);
        std::ofstream(path, std::ios::binary | std::ios::app) << in.rdbuf();
    }
    // The new comet goes after the others: 3 + 1 objects and 4 + 3 records, its sets being records
    // 4 to 6.
    ASSERT_EQ(body.AddObject(), 1);
    EXPECT_EQ(body.GetObjectCount(), 4);
    EXPECT_EQ(body.GetElmListNum(), 7);
    EXPECT_EQ(body.GetElementCount(3), 3);
    EXPECT_EQ(Trim(body.GetElmListPtr()[6].identifier), "C/2023 A3");
    EXPECT_EQ(body.GetElmListPtr()[6].type, 'C');

    // The second object reread with one set more moves the later ones.
    fs::copy_file(Path("modified.eld"), path, fs::copy_options::overwrite_existing);
    // Object 1 had only record 2 and now has records 2 and 3. The total goes from 7 to 8, and
    // object 2 starts at record 4 instead of 3.
    ASSERT_EQ(body.ModifyObject(1), 1);
    EXPECT_EQ(body.GetElmListNum(), 8);
    EXPECT_EQ(body.GetElementCount(1), 2);
    EXPECT_EQ(body.GetElmIndexPtr()[2], 4);
    EXPECT_EQ(std::string(body.GetElmListPtr()[2].name).substr(0, 5), "Encke");
    EXPECT_EQ(Trim(body.GetElmListPtr()[4].identifier), "1P");
    EXPECT_EQ(body.ModifyObject(4), 0);
    EXPECT_EQ(body.ModifyObject(-1), 0);

    // Both records of object 1 go, 8 - 2 = 6, and the later objects move down by one. 1P becomes
    // object 1 and its class must move with it, so object numbers kept from before a deletion are
    // no longer valid.
    ASSERT_EQ(body.DeleteObject(1), 1);
    EXPECT_EQ(body.GetObjectCount(), 3);
    EXPECT_EQ(body.GetElmListNum(), 6);
    EXPECT_EQ(Trim(body.GetElmListPtr()[body.GetElmIndexPtr()[1]].identifier), "1P");
    char cls[8];
    ASSERT_EQ(body.GetMpClass(1, cls), 1);
    EXPECT_STREQ(cls, "ABCDEFG");
    EXPECT_EQ(body.DeleteObject(3), 0);

    body.FreeAll();
    EXPECT_EQ(body.GetObjectCount(), 0);
    EXPECT_EQ(body.AddObject(), 0);
}

TEST_F(SmallBodyFiles, OneRecordOfEachLength) {
    std::FILE* f = std::fopen(Path("lengths.eld").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[CSmallBody::kRecordBytes + 1];
    // Bytes taken from the file for each record, its line end included. An offset of -1 reads on
    // from the current position, so the four calls walk through the file in this order.
    const long consumed[] = {189, 205, 256, 417};
    for (long want : consumed) {
        // Filling with 'x' shows that the reader itself pads a short record: a column it left
        // alone would still hold 'x' instead of a blank.
        std::memset(buffer, 'x', sizeof buffer);
        ASSERT_EQ(CSmallBody::ReadOneElementRecord(f, -1, buffer), want);
        EXPECT_EQ(buffer[0], 'C');
        EXPECT_EQ(buffer[186], ' ');
        EXPECT_EQ(buffer[414], ' ');
        // Whatever its length in the file, a record comes out as 415 columns, then the line end at
        // 415 and 416 and a null at 417, which this comparison needs.
        EXPECT_EQ(std::string(buffer + 415), "\r\n");
    }
    EXPECT_EQ(CSmallBody::ReadOneElementRecord(f, -1, buffer), -1);  // cut short
    // An offset past the end of the file gives 0, unlike the -1 for a record cut short. Offset 0
    // goes back to the start and finds the first record again.
    EXPECT_EQ(CSmallBody::ReadOneElementRecord(f, 1 << 30, buffer), 0);
    EXPECT_EQ(CSmallBody::ReadOneElementRecord(f, 0, buffer), 189);
    std::fclose(f);
}

TEST(SmallBodyText, NumbersAndRecordText) {
    // Only the first n characters count, so "12345" with 3 is 123. Reading stops at the first
    // character that does not fit: the real form takes "-3e2" as -300, the integer form stops at
    // the "e" with -3, and a comma ends both. Text without a number gives 0.
    struct {
        const char* text;
        int n;
        double real;
        int integer;
    } cases[] = {
        {"  12.5xyz", 9, 12.5, 12}, {"   -3e2  ", 9, -300.0, -3}, {"+7.25", 5, 7.25, 7}, {"12345", 3, 123.0, 123},
        {"      ", 6, 0.0, 0},      {"abc", 3, 0.0, 0},           {" .5", 3, 0.5, 0},    {"1,5", 3, 1.0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(CSmallBody::natof(c.text, c.n), c.real) << c.text;
        EXPECT_EQ(CSmallBody::natoi(c.text, c.n), c.integer) << c.text;
    }
    // The default stands in for blanks only; any number in the field wins over it.
    EXPECT_EQ(CSmallBody::DefaultValue("    ", 4, 0.01), 0.01);
    EXPECT_EQ(CSmallBody::DefaultValue("  3 ", 4, 0.01), 3.0);
    EXPECT_EQ(CSmallBody::NonSpaceFirstChar("   x"), 'x');
    EXPECT_EQ(CSmallBody::UTF16toMBCS(u"ハレー"), "\x83\x6e\x83\x8c\x81\x5b");
}

TEST_F(SmallBodyFiles, RecordsSetFromText) {
    CSmallBody body;
    ASSERT_EQ(body.OpenElementFile(Path("comets.eld")), 1);
    // A record's 415 columns without the line end, all blank until the fields are put in.
    std::u16string text(415, u' ');
    text[0] = u'+';
    const std::u16string id = u"99P";
    // The identifier is set to the right of its 15 columns: 188 + 15 - 3 puts "99P" at column 200.
    // The blanks in front are removed on reading, which is why the plain text compares equal
    // below.
    text.replace(188 + 15 - id.size(), id.size(), id);
    const std::u16string date = u"20241231.25000";
    text.replace(51, date.size(), date);
    ASSERT_EQ(body.SetElement(1, text), 1);
    EXPECT_STREQ(body.GetElmListPtr()[1].identifier, "99P");
    // The text begins with "+", so the type is taken from the object the record belongs to.
    EXPECT_EQ(body.GetElmListPtr()[1].type, 'C');
    EXPECT_DOUBLE_EQ(body.GetElmListPtr()[1].reference_jd, Jd(2024, 12, 31.25));
    // Records run from 0 to 3, so 4 is refused, and so is a null text.
    EXPECT_EQ(body.SetElement(4, text), 0);
    EXPECT_EQ(body.SetElementMBCS(0, nullptr), 0);
}

}  // namespace
