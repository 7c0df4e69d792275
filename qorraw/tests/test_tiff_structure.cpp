// The TIFF structure reader on generated files in both byte orders, against
// tiffdump's directories, offsets, counts and values, and the broken
// headers and chains.
#include "qorraw/TiffStructureReader.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

using lumivex::raw::TiffStructureReader;

// The lambda runs once, on first use, so the generator runs once per process and both tests share
// the files. They must therefore only read them. A failed generator is reported without stopping,
// as a function that returns a value cannot use ASSERT.
const std::filesystem::path& Folder() {
    static const std::filesystem::path dir = [] {
        auto d = lumivex::test::MakeTempDir("tiff");
        const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, TIFF_GENERATOR, d.string()});
        if (made.exit_code != 0) ADD_FAILURE() << "the generator failed on " << d << ":\n" << made.out;
        return d;
    }();
    return dir;
}

// Type 2 entries fill text and leave numbers empty; for the other types it is the other way round.
struct DumpEntry {
    unsigned tag = 0, type = 0, count = 0;
    std::vector<std::uint64_t> numbers;
    std::string text;
};
// The offsets are counted from the start of the file, and a next of 0 ends the chain.
struct DumpIfd {
    std::uint64_t offset = 0, next = 0;
    std::vector<DumpEntry> entries;
};

// Turns tiffdump's printed lines into directories. An entry line belongs to the directory line
// last seen; entry lines before the first directory, and lines that match neither pattern, are
// skipped.
std::vector<DumpIfd> TiffDump(const std::filesystem::path& path) {
    const auto dump = lumivex::test::RunChild({TIFFDUMP, path.string()});
    std::vector<DumpIfd> out;
    const std::regex dir(R"(^Directory \d+: offset (\d+) \(0x[0-9a-f]+\) next (\d+))");
    // "Name (tag) TYPE (type) count<values>", or "tag (0xhex) ..." for tags
    // tiffdump has no name for.
    const std::regex entry(R"(^(?:\S+ \((\d+)\)|(\d+) \(0x[0-9a-f]+\)) \S+ \((\d+)\) (\d+)<(.*)>\s*$)");
    std::istringstream lines(dump.out);
    std::string s;
    while (std::getline(lines, s)) {
        std::smatch m;
        if (std::regex_search(s, m, dir)) {
            out.push_back({std::stoull(m[1]), std::stoull(m[2]), {}});
        } else if (!out.empty() && std::regex_search(s, m, entry)) {
            // Only one of the first two groups matches: the first for a tag printed with a name,
            // the second for a bare number.
            DumpEntry e{unsigned(std::stoul(m[1].matched ? m[1].str() : m[2].str())),
                        unsigned(std::stoul(m[3])),
                        unsigned(std::stoul(m[4])),
                        {},
                        {}};
            const std::string values = m[5];
            if (e.type == 2) {
                e.text = values;
            } else {
                // Numbers are split at blanks and parsed with base 0, so decimal and 0x forms may
                // be mixed: "8 0x10" gives 8 and 16.
                std::istringstream in(values);
                std::string token;
                while (in >> token) e.numbers.push_back(std::strtoull(token.c_str(), nullptr, 0));
            }
            out.back().entries.push_back(e);
        }
    }
    return out;
}

// Bytes per value for the types in the generated files: 2 for SHORT (3), 4 for LONG (4) and 1 for
// BYTE and ASCII. A wider type such as RATIONAL would need its own case here before the generator
// could use it.
unsigned Width(unsigned type) { return type == 3 ? 2 : (type == 4 ? 4 : 1); }

TEST(TiffStructure, DirectoriesAndValuesAgreeWithTiffdump) {
    for (const char* name : {"ii_two.tif", "mm_two.tif"}) {
        SCOPED_TRACE(name);
        const auto path = Folder() / name;
        auto r = TiffStructureReader::Open(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->IsBigEndian(), name[0] == 'm');
        const auto dump = TiffDump(path);
        // The sizes are asserted before the loops, because both lists are then walked with the
        // same index.
        ASSERT_EQ(dump.size(), 2u);
        ASSERT_EQ(r->directories.size(), dump.size());
        for (std::size_t i = 0; i < dump.size(); ++i) {
            const auto& ours = r->directories[i];
            ASSERT_EQ(ours.size(), dump[i].entries.size());
            // The chain read again from tiffdump's offset of each directory
            // gives the rest of the chain.
            auto again = r->ReadDirectoryChain(std::uint32_t(dump[i].offset));
            ASSERT_TRUE(again);
            EXPECT_EQ(*again, std::vector<TiffStructureReader::Directory>(r->directories.begin() + long(i),
                                                                          r->directories.end()));
            // The next-directory offset tiffdump shows stands after the entries.
            EXPECT_EQ(r->ReadUInt32(dump[i].offset + 2 + 12 * ours.size()), std::optional<std::uint32_t>(dump[i].next));
            for (std::size_t k = 0; k < ours.size(); ++k) {
                const auto& e = ours[k];
                const auto& d = dump[i].entries[k];
                SCOPED_TRACE(d.tag);
                EXPECT_EQ(e.tag, d.tag);
                EXPECT_EQ(e.type, d.type);
                EXPECT_EQ(e.count, d.count);
                const std::uint32_t bytes = e.count * Width(e.type);
                // TIFF keeps a value of up to four bytes inside the entry and a longer one
                // elsewhere in the file. The reader gets the value field and the byte count, so
                // one call serves both cases.
                const auto raw = r->ReadValueBytes(e.value, bytes);
                ASSERT_TRUE(raw);
                ASSERT_EQ(raw->size(), bytes);
                if (e.type == 2) {
                    std::string shown;
                    // tiffdump prints a zero byte as a backslash and a 0, so the raw bytes are
                    // spelled the same way before comparing. ReadValueText, checked next, has to
                    // keep the zero bytes themselves.
                    for (auto c : *raw) shown += c ? std::string(1, char(c)) : std::string("\\0");
                    EXPECT_EQ(shown, d.text);
                    EXPECT_EQ(*r->ReadValueText(e.value, bytes), std::string(raw->begin(), raw->end()));
                    continue;
                }
                std::vector<std::uint64_t> numbers;
                const unsigned w = Width(e.type);
                for (std::uint32_t j = 0; j < e.count; ++j) {
                    std::uint64_t v = 0;
                    for (unsigned b = 0; b < w; ++b) {
                        // Picks the bytes from most to least significant. For the second SHORT (j
                        // 1, w 2) that is bytes 2, 3 in a big-endian file and 3, 2 in a
                        // little-endian one, so 34 12 in the latter gives 0x1234.
                        const unsigned at = j * w + (r->IsBigEndian() ? b : w - 1 - b);
                        v = v << 8 | (*raw)[at];
                    }
                    numbers.push_back(v);
                }
                EXPECT_EQ(numbers, d.numbers);
            }
        }
        // A 4-byte BYTE value comes back in the order it stands in the file.
        const auto& cfa = r->directories[0][6];
        EXPECT_EQ(*r->ReadValueBytes(cfa.value, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
        // Bytes 4 to 7 of the header hold the offset of the first directory, which in these files
        // follows directly at 8.
        EXPECT_EQ(r->ReadUInt32(4), std::optional<std::uint32_t>(8));
    }
}

TEST(TiffStructure, BrokenHeadersAndChains) {
    // valid tells whether Open gives a reader at all. A bad header gives none, while a bad chain
    // behind a good header gives a reader with no directories.
    struct Row {
        const char* file;
        bool valid;
        std::size_t directories;
    } rows[] = {
        {"magic43", false, 0},
        {"first0", false, 0},
        {"first1", false, 0},
        {"first2", false, 0},
        {"first3", false, 0},
        // All or nothing: the first directory is not kept alone.
        {"second_beyond", true, 0},
        // A chain that comes back to its first directory ends at once.
        {"loop", true, 0},
        {"too_many", true, 0},
    };
    for (const char* order : {"ii", "mm"}) {
        for (const Row& r : rows) {
            const std::string name = std::string(order) + "_" + r.file + ".tif";
            SCOPED_TRACE(name);
            auto reader = TiffStructureReader::Open(Folder() / name);
            ASSERT_EQ(bool(reader), r.valid);
            if (reader) {
                EXPECT_EQ(reader->directories.size(), r.directories);
                // Asked for directly from offset 8, the chain must fail as a whole too, and not
                // return the part read before the break.
                EXPECT_FALSE(reader->ReadDirectoryChain(8));
            }
        }
    }
    // A file that does not exist gives an empty result, just as a bad header does.
    EXPECT_FALSE(TiffStructureReader::Open(Folder() / "no-such.tif"));
}

}  // namespace
