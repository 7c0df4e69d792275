// CZylFile on files that iconv makes: UTF-16LE/BE, UTF-8 and CP932.
#include "QoriosTestSupport.h"

#include "qorios/ZylFile.h"

using namespace qoriostest;

namespace {

// `text` (UTF-8) in `encoding` through iconv, with `mark` in front.
std::string Iconv(const std::string& text, const char* encoding, const std::string& mark = "") {
    // The text goes in through a file because iconv gets it as a path; the converted bytes come
    // back on its standard output.
    const auto dir = lumivex::test::MakeTempDir("iconv");
    WriteBytes(dir / "in", text);
    const auto r = lumivex::test::RunChild({"/usr/bin/iconv", "-f", "UTF-8", "-t", encoding, (dir / "in").string()});
    // EXPECT rather than ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_EQ(r.exit_code, 0) << encoding;
    // With the byte order spelled out in the encoding name, iconv writes no mark, so it is added
    // here.
    return mark + r.out;
}

// Returns the lines as UTF-8 without their line ends. The flags are taken after Open and before
// the first ReadString, so opening alone must settle them.
std::vector<std::string> ReadAll(const fs::path& path, int* unicode = nullptr, int* little = nullptr) {
    CZylFile file;
    EXPECT_EQ(file.Open(path.string(), CZylFile::modeRead | CZylFile::typeText), 1);
    file.GetUnicode(unicode, little);
    std::vector<std::string> lines;
    std::string line;
    while (file.ReadString(line)) lines.push_back(line);
    EXPECT_EQ(file.ReadString(line), 0);  // stays at the end
    return lines;
}

// Kept as separate strings because a hex escape takes in every hex digit after it: "\xbf" with an
// "a" behind it in one literal would be a single escape.
const std::string kBomLe = "\xff\xfe", kBomBe = "\xfe\xff", kBomUtf8 = "\xef\xbb\xbf";

TEST(ZylFile, ReadsEveryEncodingAlike) {
    const auto dir = lumivex::test::MakeTempDir("zylfile");
    const std::string text = "a\r\nb\r\nオリオン座 M42\r\nlast";
    const std::vector<std::string> lines{"a", "b", "オリオン座 M42", "last"};
    struct Row {
        const char* name;
        std::string bytes;
        int unicode, little;
        std::vector<std::string> expected;
    };
    // Without a UTF-16 mark both flags are 0, for UTF-8 and CP932 alike, yet both must give the
    // same UTF-8 lines. A final LF adds no empty line: "x\ny\rz\n" gives two.
    const Row rows[] = {
        {"le.txt", Iconv(text, "UTF-16LE", kBomLe), 1, 1, lines},
        {"be.txt", Iconv(text, "UTF-16BE", kBomBe), 1, 0, lines},
        {"plain.txt", text, 0, 0, lines},
        {"sjis.txt", Iconv(text, "CP932"), 0, 0, lines},
        // The UTF-8 mark stays at the start of the first line.
        {"utf8.txt", kBomUtf8 + text, 0, 0, {kBomUtf8 + "a", "b", "オリオン座 M42", "last"}},
        // Bare LF ends lines too; a CR alone does not.
        {"lf.txt", Iconv("x\ny\rz\n", "UTF-16LE", kBomLe), 1, 1, {"x", "y\rz"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteBytes(dir / row.name, row.bytes);
        // Starting at -1 shows up a call that leaves the flags unset, which a start at 0 would
        // hide.
        int unicode = -1, little = -1;
        EXPECT_EQ(ReadAll(dir / row.name, &unicode, &little), row.expected);
        EXPECT_EQ(unicode, row.unicode);
        EXPECT_EQ(little, row.little);
    }
    CZylFile file;
    // The same missing file is reported in two ways: Open returns 0, the constructor throws.
    EXPECT_EQ(file.Open((dir / "missing.txt").string(), CZylFile::modeRead), 0);
    EXPECT_THROW(CZylFile((dir / "missing.txt").string(), CZylFile::modeRead, 0, 0), CZylFileException);
    EXPECT_THROW(file.SetFilePath(nullptr), std::invalid_argument);
}

TEST(ZylFile, LinesOfAnyLengthAndLastLinesOnChunkBoundaries) {
    const auto dir = lumivex::test::MakeTempDir("zylfile-long");
    // With length 127 the UTF-8 file has 127 + 2 + 127 = 256 bytes, twice 128; in UTF-16 it has
    // 512 after the mark.
    for (const std::size_t length : {127u, 128u, 129u, 255u, 256u, 1000u, 70000u}) {
        for (const char* encoding : {"UTF-8", "UTF-16LE", "UTF-16BE"}) {
            SCOPED_TRACE(std::to_string(length) + " " + encoding);
            std::string long_line;
            // 128 is not a multiple of 26, so a lost or repeated block of 128 shifts the letters
            // and shows.
            for (std::size_t i = 0; i < length; ++i) long_line.push_back(static_cast<char>('a' + i % 26));
            // UTF-8 must be ruled out first: its name has no index 6, where the UTF-16 names hold
            // L or B.
            const std::string mark = std::string(encoding) == "UTF-8" ? "" : encoding[6] == 'L' ? kBomLe : kBomBe;
            // A long first line, then a last line without LF whose bytes end
            // exactly on a chunk boundary for some of the lengths.
            const std::string bytes = Iconv(long_line + "\r\n" + long_line, encoding, mark);
            WriteBytes(dir / "f.txt", bytes);
            EXPECT_EQ(ReadAll(dir / "f.txt"), (std::vector<std::string>{long_line, long_line}));
        }
    }
    // The whole file is one 128-byte line without a line end.
    WriteBytes(dir / "exact.txt", std::string(128, 'q'));
    EXPECT_EQ(ReadAll(dir / "exact.txt"), (std::vector<std::string>{std::string(128, 'q')}));
    WriteBytes(dir / "empty.txt", "");
    // An empty file opens normally and gives no line at all, not one empty line.
    EXPECT_TRUE(ReadAll(dir / "empty.txt").empty());
}

TEST(ZylFile, WritesMarksAndCrBeforeEveryLf) {
    const auto dir = lumivex::test::MakeTempDir("zylfile-write");
    struct Row {
        int unicode, little;
        std::string text;
        std::string bytes;
    };
    // The UTF-16 rows need an explicit length because they hold zero bytes: "x\ny" is a 2-byte
    // mark plus four 2-byte units, 10 in all. A CR already before the LF is not doubled.
    const Row rows[] = {
        {1, 1, "x\ny", std::string("\xff\xfex\0\r\0\n\0y\0", 10)},
        {1, 1, "x\r\ny", std::string("\xff\xfex\0\r\0\n\0y\0", 10)},
        {1, 0, "x\ny", std::string("\xfe\xff\0x\0\r\0\n\0y", 10)},
        {1, 1, "\nA", std::string("\xff\xfe\r\0\n\0A\0", 8)},
        {0, 0, "x\ny\r\nz\n", "x\r\ny\r\nz\r\n"},
        {0, 0, "星\n", "星\r\n"},
    };
    int n = 0;
    for (const auto& row : rows) {
        const fs::path path = dir / ("w" + std::to_string(n++) + ".txt");
        {
            // The inner block destroys the file object before Slurp reads the path.
            CZylFile file(path.string(), CZylFile::modeCreate | CZylFile::modeWrite | CZylFile::typeText, row.unicode,
                          row.little);
            file.WriteString(row.text);
        }
        // n has already moved on, so a failure that prints 1 belongs to w0.txt.
        EXPECT_EQ(Slurp(path), row.bytes) << n;
    }
    // What we write in UTF-16 iconv reads as the text with CR LF.
    const fs::path path = dir / "round.txt";
    {
        CZylFile file(path.string(), CZylFile::modeCreate | CZylFile::modeWrite, 1, 0);
        file.WriteString("ダーク\nフラット\n");
    }
    // Plain "UTF-16" makes iconv take the byte order from the mark, so this also checks the
    // big-endian mark.
    const auto r = lumivex::test::RunChild({"/usr/bin/iconv", "-f", "UTF-16", "-t", "UTF-8", path.string()});
    EXPECT_EQ(r.out, "ダーク\r\nフラット\r\n");
    EXPECT_EQ(ReadAll(path), (std::vector<std::string>{"ダーク", "フラット"}));

    // A failed write throws.
    CZylFile full;
    if (fs::exists("/dev/full")) {
        ASSERT_EQ(full.Open("/dev/full", CZylFile::modeWrite), 1);
        // Writes to this device fail for lack of space; the text is long so that a small buffer
        // cannot hold it all back.
        EXPECT_THROW(full.WriteString(std::string(100000, 'x')), CZylFileException);
    }
}

}  // namespace
