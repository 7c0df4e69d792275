// The browser's copied table read back by Python's csv module with every
// kind of separator, quoting on, the full path, the view order; the stored
// separator names.
#include "qorthm/PhotoInfo.h"
#include "qorthm/ThumbCopy.h"

#include "qorreg/Registry.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace lumivex::thumb;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// The column table behind PhotoInfoColumns() is shared by everything in the process, so a test
// that changes it must put it back. The copy is taken on construction and written back on
// destruction, which also covers a test that ends early on a failed ASSERT. Declare the guard
// before the first change, or the changed table is what gets restored.
struct ColumnTableGuard {
    std::array<tagPhotoInfoColumn, kPhotoInfoColumnCount> saved = PhotoInfoColumns();
    ~ColumnTableGuard() { PhotoInfoColumns() = saved; }
};

// Clears nShow on each column before setting it for a listed id, so the result doesn't depend on
// earlier settings. An id that isn't in the table has no effect.
void ShowOnly(std::initializer_list<int> ids) {
    for (auto& c : PhotoInfoColumns()) {
        c.nShow = 0;
        for (int id : ids)
            if (c.nId == id) c.nShow = 1;
    }
}

CPhotoInfoData Entry(const std::string& name, const std::string& ext, std::uint64_t size, const std::string& model) {
    CPhotoInfoData d;
    d.nState = PhotoInfoState::kInfoRead;
    d.strName = name;
    d.strExtension = ext;
    d.nSize = size;
    d.strModel = model;
    return d;
}

// Writes the text in binary mode so its "\r\n" line ends stay as built, then splits what the
// script prints: '\n' between rows, '\x1f' between fields. "a\x1fb\nc" gives {{"a","b"},{"c"}}.
// The stream is a temporary, closed before the child opens the file.
Rows ReadWithCsv(const std::string& text, const std::string& separator) {
    const auto dir = lumivex::test::MakeTempDir("copy");
    const std::string file = (dir / "copy.txt").string();
    std::ofstream(file, std::ios::binary) << text;
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, THM_TEST_DIR "/fixtures/read_copy.py", file, separator});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    Rows rows;
    std::size_t start = 0;
    // Empty output gives no rows. A '\n' at the very end would add a last row with one empty
    // field, since start may equal the size.
    while (start <= r.out.size() && !r.out.empty()) {
        std::size_t end = r.out.find('\n', start);
        if (end == std::string::npos) end = r.out.size();
        std::vector<std::string> fields;
        const std::string line = r.out.substr(start, end - start);
        std::size_t f = 0;
        for (;;) {
            const std::size_t g = line.find('\x1f', f);
            fields.push_back(line.substr(f, g == std::string::npos ? std::string::npos : g - f));
            if (g == std::string::npos) break;
            f = g + 1;
        }
        rows.push_back(fields);
        start = end + 1;
    }
    return rows;
}

}  // namespace

TEST(ThumbCopy, CsvReadsEveryFieldBackWithEachSeparator) {
    ColumnTableGuard guard;
    ShowOnly({1000, 1001, 1002, 2020});
    CPhotoInfo info(nullptr);
    info.m_strFolder = "/data/frames";
    info.m_aData = {Entry("a.fts", "fts", 1234567, "ST-8"), Entry("b,\"x\".fts", "fts", 0, ""),
                    Entry("c d|e.fit", "fit", 10, "CAM, A"), Entry("noext", "", 2048, "Z")};
    // The entries are put in directly, without EnumFiles, so the count has to be set to match.
    info.m_nCount = 4;
    // View position to entry index: 3, 0, 2, 1 puts "noext" first and the name with quotes last,
    // the order of the rows below.
    info.m_aViewOrder = {3, 0, 2, 1};
    for (const std::string sep : {",", "\t", " ", "|"}) {
        SCOPED_TRACE(sep);
        for (const bool full : {false, true}) {
            const std::string p = full ? "/data/frames/" : "";
            // Sizes are expected as plain digits, and an empty model comes back as "-" while an
            // empty extension stays empty.
            const Rows want = {{"名前", "種類", "サイズ", "機種名"},
                               {p + "noext", "", "2048", "Z"},
                               {p + "a.fts", "fts", "1234567", "ST-8"},
                               {p + "c d|e.fit", "fit", "10", "CAM, A"},
                               {p + "b,\"x\".fts", "fts", "0", "-"}};
            EXPECT_EQ(ReadWithCsv(BuildCopyText(info, {sep, true, full}, 0), sep), want);
        }
    }
    // A folder ending with "/" gets no second one.
    info.m_strFolder = "/data/frames/";
    const std::string text = BuildCopyText(info, {",", false, true}, 1);
    // The inner find gives the first line end and the outer one the second, so the header and one
    // row are compared.
    EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("\r\n") + 2)),
              "Name,Extension,Size,Model\r\n/data/frames/noext,,2048,Z");
    // Without quoting nothing is enclosed.
    EXPECT_NE(BuildCopyText(info, {",", false, false}, 0).find("\r\nb,\"x\".fts,fts,0,-\r\n"), std::string::npos);
}

TEST(ThumbCopy, SeparatorAndSettings) {
    EXPECT_EQ(SeparatorOf("Comma"), ",");
    EXPECT_EQ(SeparatorOf("TAB"), "\t");
    EXPECT_EQ(SeparatorOf("space"), " ");
    EXPECT_EQ(SeparatorOf("|"), "|");
    EXPECT_EQ(SeparatorOf(";;"), ";;");
    // Read before anything is stored, so these are the defaults; it has to stay ahead of the
    // writes below.
    const CopySettings none = ReadCopySettings();
    EXPECT_EQ(none.separator, "\t");
    EXPECT_FALSE(none.quote);
    EXPECT_FALSE(none.fullPath);
    ASSERT_TRUE(lumivex::CRegistry::Write("Dialog\\Environment", "ClipCopy_InsertChar", std::string("Comma")));
    ASSERT_TRUE(lumivex::CRegistry::Write("Dialog\\Environment", "ClipCopy_Quote", 1, lumivex::CRegistry::TYPE_BOOL));
    // The separator is stored as a name and comes back as the character. The path setting was
    // never written and keeps its default.
    const CopySettings s = ReadCopySettings();
    EXPECT_EQ(s.separator, ",");
    EXPECT_TRUE(s.quote);
    EXPECT_FALSE(s.fullPath);
}
