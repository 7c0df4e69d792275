// Reading the header cards of FITS files: files written by astropy (the
// oracle also says which cards and values a reader must find), hand-made
// records with odd bytes, and files that are not FITS at all.
#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Checks CHeader::Read from two sides: against a manifest that a Python child process writes
// beside its FITS files, and against records assembled byte by byte in the tests. For the first,
// the script has to finish before the manifest is parsed; the parsed entries then drive both the
// card comparison and the typed lookups. The other tests write their own small files, or use a
// folder or a missing path, and look at the cards a read leaves behind as well as at its result.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct TypedValue {
    std::string kind;  // INT, REAL or STR
    std::string keyword;
    std::string text;
};

struct ExpectedFile {
    std::string name;
    bool complete = false;
    std::vector<std::string> cards;
    std::vector<TypedValue> values;
};

// Runs the fixture script into `dir`; returns its exit status.
int RunFixtureScript(const fs::path& dir) {
    // Named strings, because argv needs writable char pointers that stay valid until the spawn
    // returns.
    std::string python = LUMIVEX_PYTHON, script = FITS_HEADER_FIXTURES_SCRIPT, out = dir.string();
    char* argv[] = {python.data(), script.data(), out.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself and searches no PATH, so LUMIVEX_PYTHON must be
    // a usable path.
    if (posix_spawn(&pid, python.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal can interrupt the wait; only then is it tried again, so the child is still
        // reaped.
        if (errno != EINTR) return -1;
    }
    // A child killed by a signal has no exit status and gives -1, which cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A FILE line opens an entry and the lines after it belong to that entry, so the manifest must
// begin with one: back() needs an element. A file that cannot be opened gives an empty list.
std::vector<ExpectedFile> ReadManifest(const fs::path& path) {
    std::vector<ExpectedFile> files;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("FILE ", 0) == 0) {
            std::istringstream fields(line.substr(5));
            ExpectedFile f;
            int complete = 0;
            std::size_t count = 0;
            fields >> f.name >> complete >> count;
            f.complete = complete != 0;
            f.cards.reserve(count);
            files.push_back(std::move(f));
        } else if (line.rfind("CARD ", 0) == 0) {
            files.back().cards.push_back(line.substr(5));
        } else if (!line.empty()) {
            // Splits at the first two blanks only, so text with blanks stays whole. "INT NAXIS 2"
            // has a = 3 and b = 9, giving INT, NAXIS and 2. With no second blank the keyword runs
            // to the end of the line and the text is empty.
            const std::size_t a = line.find(' ');
            const std::size_t b = line.find(' ', a + 1);
            files.back().values.push_back(
                {line.substr(0, a), line.substr(a + 1, b - a - 1), b == std::string::npos ? "" : line.substr(b + 1)});
        }
    }
    return files;
}

std::string RightTrimmed(std::string s) {
    // For an all-blank string npos + 1 wraps to 0, so everything is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

TEST(HeaderRead, FilesWrittenByAstropyGiveTheSameCardsAndValues) {
    const fs::path dir = lumivex::test::MakeTempDir("astropy");
    ASSERT_EQ(RunFixtureScript(dir), 0);
    const auto files = ReadManifest(dir / "manifest.txt");
    // Without this check an empty manifest would skip the loop and pass.
    ASSERT_EQ(files.size(), 8u);

    for (const ExpectedFile& f : files) {
        SCOPED_TRACE(f.name);
        CHeader header;
        EXPECT_EQ(CHeader::Read(dir / f.name, header), f.complete);
        // Compared for incomplete files too: a read that returns false still leaves the cards it
        // found.
        EXPECT_EQ(header.Records(), f.cards);

        for (const TypedValue& v : f.values) {
            SCOPED_TRACE(v.keyword);
            if (v.kind == "INT") {
                int value = 0;
                ASSERT_EQ(header.GetHeaderInt(v.keyword, value), 1);
                EXPECT_EQ(value, std::stoi(v.text));
            } else if (v.kind == "REAL") {
                double value = 0.0;
                ASSERT_EQ(header.GetHeaderDouble(v.keyword, value), 1);
                EXPECT_EQ(value, lumivex::text::strtod_c(v.text.c_str()));  // repr round-trips exactly
            } else {
                std::string value;
                ASSERT_EQ(header.GetHeaderString(v.keyword, value), 1);
                // astropy drops the blanks before the closing quote; the card list keeps them.
                EXPECT_EQ(RightTrimmed(value), v.text);
            }
        }
    }
}

// A record of exactly 80 bytes.
std::string Record(std::string text) {
    text.resize(80, ' ');
    return text;
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(HeaderRead, RecordBytesBecomePrintableCards) {
    const fs::path dir = lumivex::test::MakeTempDir("bytes");
    std::string block;
    block += Record("SIMPLE  =                    T");
    // The explicit length carries the text past the NUL: 13 characters, the NUL and 18 more make
    // 32.
    block += Record(std::string("OBJECT  = 'AB\0junk after the NUL", 32));
    block += Record("OBSERVER= 'Jos\xC3\xA9'");  // UTF-8: one character
    block += Record("SITE    = 'Z\xFCrich'");    // a Latin-1 byte
    block += Record("NOTE    = 'tab\there'");
    block += std::string(80, '\0');  // an empty record
    block += Record("END");
    // Seven records are 560 bytes; blanks fill the rest of one 2880-byte block.
    block.resize(2880, ' ');
    WriteFile(dir / "odd.fits", block);

    CHeader header;
    // Added before the read to show that Read appends to the cards already there.
    header.Add(std::string("KEPT    = 'before'"));
    ASSERT_TRUE(CHeader::Read(dir / "odd.fits", header));
    // The two UTF-8 bytes become one '?', so that 80-byte record gives 79 characters, while the
    // Latin-1 byte and the tab are replaced one for one. The NUL ends its card early, the all-NUL
    // record still counts as an empty card, and END itself is not stored.
    const std::vector<std::string> expected = {
        "KEPT    = 'before'",
        Record("SIMPLE  =                    T"),
        "OBJECT  = 'AB",
        Record("OBSERVER= 'Jos?'").substr(0, 79),
        Record("SITE    = 'Z?rich'"),
        Record("NOTE    = 'tab?here'"),
        "",
    };
    EXPECT_EQ(header.Records(), expected);
}

TEST(HeaderRead, EndCardNeedsSevenBlanksAfterIt) {
    const fs::path dir = lumivex::test::MakeTempDir("end");
    // Neither record ends the header: ENDX has a letter after END, and the last one is followed by
    // NULs instead of blanks.
    std::string bytes = Record("SIMPLE  =                    T") + Record("ENDX") + std::string("END\0", 4);
    bytes.resize(2880, '\0');
    WriteFile(dir / "noend.fits", bytes);
    CHeader header;
    EXPECT_FALSE(CHeader::Read(dir / "noend.fits", header));  // the file ends before a true END card
    // All 2880 / 80 = 36 records became cards, 33 of them empty.
    EXPECT_EQ(header.GetCount(), 36);
    EXPECT_EQ(header.GetAt(2), "END");
}

TEST(HeaderRead, UnreadablePathsFail) {
    const fs::path dir = lumivex::test::MakeTempDir("missing");
    CHeader header;
    EXPECT_FALSE(CHeader::Read(dir / "no such file.fits", header));
    EXPECT_FALSE(CHeader::Read(dir, header));  // a folder
    WriteFile(dir / "empty.fits", "");
    EXPECT_FALSE(CHeader::Read(dir / "empty.fits", header));
    EXPECT_EQ(header.GetCount(), 0);
}

TEST(HeaderRead, HugeFileWithoutEndIsReadOnlyUpToTheBlockLimit) {
    const fs::path path = lumivex::test::MakeTempDir("huge") / "huge.bin";
    {
        // A sparse file of zeros, twice as long as the reader may look at.
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // off_t{2} comes first so that the whole product is computed in off_t.
        ASSERT_EQ(::ftruncate(fd, off_t{2} * CHeader::MAX_HEADER_BLOCKS * 2880), 0);
        ::close(fd);
    }
    CHeader header;
    EXPECT_FALSE(CHeader::Read(path, header));
    // Each block holds 36 records, and the cards read before the limit are kept although the read
    // fails.
    EXPECT_EQ(header.GetCount(), CHeader::MAX_HEADER_BLOCKS * 36);
}

}  // namespace
