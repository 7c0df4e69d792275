// The colour-filter pattern by header, camera lists and raw-file tags, and
// the tag reader on tiny raw-like files (both byte orders) and hostile ones
// (looping chains, truncation, counts past the end of the file).
#include "ChildProcess.h"
#include "LeadingNames.h"
#include "TestSupport.h"
#include "qorcim/Header.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/TiffTagReader.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file of TIFF structure written in either byte order at fixed offsets.
class TiffBytes {
public:
    TiffBytes(bool bigEndian, std::uint16_t magic) : be_(bigEndian) {
        // The header takes eight bytes: the order mark (MM or II), the magic number at 2 and the
        // first directory's offset at 4. That offset is preset to 8, right behind the header, so
        // builders put their first directory there or overwrite the field.
        bytes_.assign(8, 0);
        bytes_[0] = bytes_[1] = bigEndian ? 'M' : 'I';
        Put16(2, magic);
        Put32(4, 8);
    }
    void Put16(std::size_t at, std::uint16_t v) {
        Grow(at + 2);
        // The shift picks the byte by file order, whatever the host's own order. For 0x4F52 a
        // big-endian file shifts by 8 then 0 and gets 4F 52; a little-endian one shifts by 0 then
        // 8 and gets 52 4F.
        for (int i = 0; i < 2; ++i) bytes_[at + std::size_t(i)] = std::uint8_t(v >> (8 * (be_ ? 1 - i : i)));
    }
    void Put32(std::size_t at, std::uint32_t v) {
        Grow(at + 4);
        for (int i = 0; i < 4; ++i) bytes_[at + std::size_t(i)] = std::uint8_t(v >> (8 * (be_ ? 3 - i : i)));
    }
    void PutBytes(std::size_t at, const std::vector<std::uint8_t>& b) {
        // Growing first keeps the copy inside the buffer. The bytes go in as given, so they come
        // out the same in files of both byte orders.
        Grow(at + b.size());
        std::copy(b.begin(), b.end(), bytes_.begin() + std::ptrdiff_t(at));
    }
    struct E {
        std::uint16_t tag, type;
        std::uint32_t count, value;
        std::vector<std::uint8_t> inlineBytes = {};  // in file order, for short BYTE/UNDEFINED values
    };
    // A directory at `at` with its entries and the next directory's offset.
    void Ifd(std::size_t at, const std::vector<E>& entries, std::uint32_t next) {
        Put16(at, std::uint16_t(entries.size()));
        std::size_t p = at + 2;
        for (const E& e : entries) {
            Put16(p, e.tag), Put16(p + 2, e.type), Put32(p + 4, e.count);
            // Four inline bytes fill the value field exactly, as the callers here pass them. More
            // than four would spill into the next entry, which is then written over them.
            if (e.inlineBytes.empty())
                Put32(p + 8, e.value);
            else
                PutBytes(p + 8, e.inlineBytes);
            // An entry is 12 bytes: tag 2, type 2, count 4, value 4. A directory of n entries
            // therefore takes 2 + 12n + 4 bytes, so one entry at 8 ends at 26. The fixed offsets
            // in the builders below must leave at least that much room.
            p += 12;
        }
        Put32(p, next);
    }
    void Truncate(std::size_t n) { bytes_.resize(n); }
    std::filesystem::path Save(const std::filesystem::path& dir, const std::string& name) const {
        const auto path = dir / name;
        // The stream is a temporary, closed and flushed at the end of this statement, so the file
        // is complete when the path is returned to a reader.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
        return path;
    }

private:
    void Grow(std::size_t n) {
        // The buffer is extended with zeros and not shortened, so pieces may be written in any
        // order and the gaps between them read as zero.
        if (bytes_.size() < n) bytes_.resize(n, 0);
    }
    bool be_;
    std::vector<std::uint8_t> bytes_;
};

// ARW/NEF: IFD0 with SubIFDs, a preview sub-directory and the main raw one
// with its four colour codes; `direct` puts the single offset in the entry.
TiffBytes RawWithSubIfds(bool be, std::vector<std::uint8_t> colours, bool direct) {
    TiffBytes t(be, 42);
    if (direct) {
        // One four-byte offset fits in the value field, so 100 is the sub-directory's own offset.
        t.Ifd(8, {{330, 4, 1, 100}}, 0);
    } else {
        // Two offsets need eight bytes and don't fit in the entry, so the value 40 points to an
        // array holding 60 and 100. A reader has to handle both this form and the direct one.
        t.Ifd(8, {{330, 4, 2, 40}}, 0);
        t.Put32(40, 60), t.Put32(44, 100);
        // The preview directory comes first and has no colour tag, so a reader that stops at the
        // first sub-directory finds no pattern.
        t.Ifd(60, {{254, 4, 1, 1}}, 0);
    }
    t.Ifd(100, {{254, 4, 1, 0}, {33422, 1, 4, 0, colours}}, 0);
    return t;
}

TiffBytes Cr2(bool be, std::uint32_t code) {
    // Three directories are chained at 8, 40 and 80, and just the last holds tag 50656, so the
    // code is found by following the next-directory offsets to the end. The file is 98 bytes long.
    TiffBytes t(be, 42);
    t.Ifd(8, {{256, 4, 1, 10}}, 40);
    t.Ifd(40, {{256, 4, 1, 20}}, 80);
    t.Ifd(80, {{50656, 4, 1, code}}, 0);
    return t;
}

TiffBytes Orf(bool be, std::uint16_t magic, std::vector<std::uint8_t> colours) {
    TiffBytes t(be, magic);
    // Tag 34665 leads to a second directory at 40. The pattern entry there counts eight bytes, too
    // many for the value field, so its value 80 is an offset.
    t.Ifd(8, {{34665, 4, 1, 40}}, 0);
    t.Ifd(40, {{41730, 7, 8, 80}}, 0);
    // The two leading dimensions are put as raw bytes, high byte first, in both kinds of file.
    // They don't follow the file's byte order, so a reader must not swap them as it does the
    // directory fields.
    std::vector<std::uint8_t> b = {0, 2, 0, 2};
    b.insert(b.end(), colours.begin(), colours.end());
    t.PutBytes(80, b);
    return t;
}

CImgInformation ImageOf(const std::string& maker, const std::string& model, int width = 16,
                        const std::string& file = "") {
    CImgInformation info;
    // Assigning through the base reference replaces just the CZylImage part of the object. The
    // header fields and the file name are set afterwards, on the image that was assigned.
    static_cast<CZylImage&>(info) = CZylImage(CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration()),
                                              DataTypeReal32, width, 4, 1, 1.0, 0.0, 1);
    info.GetHeader()->SetCameraMaker(maker);
    info.GetHeader()->SetCameraModel(model);
    info.SetOrgFileName(file);
    return info;
}

}  // namespace

TEST(CfaDetection, CameraListsFirstRuleWins) {
    struct Case {
        const char* maker;
        const char* model;
        int width;
        int code;  // 0: no answer
    };
    // Several models begin with another model's name but need a different answer: EOS 5D Mark II
    // and EOS 5D, Rebel T3i and T3, D3000 and D3. The rules' order or exactness decides these
    // rows. The two E-M5MarkII rows differ in width alone, so the image's size takes part too.
    const Case cases[] = {
        {"Canon", "Canon EOS 5D", 16, 1},
        {"Canon", "Canon EOS 5D Mark II", 16, 4},
        {"Canon", "Canon EOS 7D Mark II", 16, 1},
        {"Canon", "Canon EOS 7D", 16, 4},
        {"Canon", "Canon EOS-1D", 16, 2},
        {"Canon", "Canon EOS Rebel T3", 16, 1},
        {"Canon", "Canon EOS Rebel T3i", 16, 4},
        {"NIKON CORPORATION", "NIKON D3000", 16, 4},
        {"NIKON CORPORATION", "NIKON D3", 16, 1},
        {"NIKON CORPORATION", "NIKON D70s", 16, 3},
        {"NIKON CORPORATION", "NIKON D200", 16, 2},
        {"NIKON", "E5700", 16, 5},
        {"OLYMPUS IMAGING CORP.", "E-M5MarkII", 9274, 2},
        {"OLYMPUS IMAGING CORP.", "E-M5MarkII", 4608, 1},
        {"OLYMPUS CORPORATION", "E-1", 16, 2},
        {"OLYMPUS CORPORATION", "E-M1", 16, 3},
        {"FUJIFILM", "FinePixS2Pro", 16, 11},
        {"FUJIFILM", "X-T3", 16, 0},
        {"PENTAX", "PENTAX K-5", 16, 3},
        {"PENTAX", "PENTAX K-3", 16, 0},
        {"RICOH IMAGING COMPANY, LTD.", "PENTAX K-1 Mark II", 16, 1},
        {"SONY", "ILCE-7RM3", 16, 1},
        {"SONY", "ILCE-1", 16, 1},
        {"Konica Minolta", "Dynax 7D", 16, 1},
        {"OM Digital Solutions", "OM-1", 16, 1},
        {"Canon", "", 16, 0},
        {"", "EOS 5D", 16, 0},
        {"Leica", "M10", 16, 0},
    };
    for (const Case& c : cases) {
        const auto info = ImageOf(c.maker, c.model, c.width);
        CFAPattern p = CFAPattern::NONE;
        EXPECT_EQ(info.GetAutoCFA(&p), c.code ? 1 : 0) << c.maker << " " << c.model;
        // When there is no answer the pattern is still expected to be NONE, which this comparison
        // with code 0 also requires to have the value 0.
        EXPECT_EQ(int(p), c.code) << c.maker << " " << c.model;
        BayerCFA b = BayerCFA::NONE;
        // The Bayer form can answer for codes 1 to 5 alone. The FinePixS2Pro row, code 11, has a
        // pattern but must fail here.
        EXPECT_EQ(info.GetAutoCFA(&b), c.code >= 1 && c.code <= 5 ? 1 : 0) << c.model;
        // The static form gets no width, so the rows that depend on one are left out, as is code
        // 11. It returns the code itself instead of filling a pointer.
        if (c.width == 16 && c.code != 11) {
            EXPECT_EQ(CImgInformation::GetAutoCFA(std::string(c.maker), std::string(c.model)), c.code) << c.model;
        }
    }
    // A stored pattern wins; a stored honeycomb code fails the Bayer form.
    auto info = ImageOf("Canon", "Canon EOS 5D");
    info.GetHeader()->SetCFAPattern(CFAPattern::BGGR);
    CFAPattern p = CFAPattern::NONE;
    ASSERT_EQ(info.GetAutoCFA(&p), 1);
    EXPECT_EQ(p, CFAPattern::BGGR);
    info.GetHeader()->SetCFAPattern(CFAPattern::HC_RGBG);
    BayerCFA b = BayerCFA::NONE;
    EXPECT_EQ(info.GetAutoCFA(&b), 0);
    // The cast selects the overload, since a bare nullptr would convert to either pattern pointer.
    EXPECT_EQ(info.GetAutoCFA(static_cast<BayerCFA*>(nullptr)), 0);
}

TEST(CfaDetection, RawFileTagsInBothByteOrders) {
    const auto dir = lumivex::test::MakeTempDir("cfa");
    const CImgInformation info;
    struct Case {
        std::string name;
        TiffBytes file;
        std::optional<BayerCFA> want;
    };
    // Each layout is written in both byte orders, and the mm or ii prefix keeps the two files
    // apart in one folder. Extensions appear in upper and lower case.
    std::vector<Case> cases;
    for (bool be : {false, true}) {
        const std::string o = be ? "mm" : "ii";
        // The colour bytes read 0 as red, 1 as green and 2 as blue, row by row, so {1, 2, 0, 1}
        // gives GBRG.
        cases.push_back({o + "_two_subifds.arw", RawWithSubIfds(be, {1, 2, 0, 1}, false), BayerCFA::GBRG});
        cases.push_back({o + "_one_subifd.NEF", RawWithSubIfds(be, {2, 1, 1, 0}, true), BayerCFA::BGGR});
        cases.push_back({o + "_gmyc.nef", RawWithSubIfds(be, {5, 3, 1, 4}, true), BayerCFA::GMYC});
        cases.push_back({o + "_unknown_colours.arw", RawWithSubIfds(be, {0, 0, 0, 0}, true), std::nullopt});
        cases.push_back({o + "_code4.cr2", Cr2(be, 4), BayerCFA::GRBG});
        cases.push_back({o + "_code9.CR2", Cr2(be, 9), std::nullopt});
        cases.push_back({o + "_ro.orf", Orf(be, 0x4F52, {1, 0, 2, 1}), BayerCFA::GRBG});
        cases.push_back({o + "_rs.orf", Orf(be, 0x5352, {0, 1, 1, 2}), BayerCFA::RGGB});
        // These are the four colour bytes that give GMYC in a .nef; in an .orf they must give no
        // answer.
        cases.push_back({o + "_gmyc.orf", Orf(be, 0x4F52, {5, 3, 1, 4}), std::nullopt});
        // The directories are laid out as in the .cr2 rows, but under this extension the tag must
        // not be used.
        cases.push_back({o + "_tiff_magic.dng", Cr2(be, 1), std::nullopt});
    }
    for (const Case& c : cases) {
        const auto path = c.file.Save(dir, c.name);
        EXPECT_EQ(info.GetAutoCFA(path), c.want) << c.name;
    }
    // An independent reader sees the same directories.
    const auto dump = lumivex::test::RunChild({"/usr/bin/tiffdump", (dir / "mm_code4.cr2").string()});
    EXPECT_NE(dump.out.find("50656"), std::string::npos) << dump.out;

    // The image forms read the image's own file when the lists leave it.
    const auto nef = RawWithSubIfds(false, {0, 1, 1, 2}, true).Save(dir, "unknown.NEF");
    CFAPattern p = CFAPattern::NONE;
    // This model gives no answer from the lists, so the RGGB must come from the file.
    EXPECT_EQ(ImageOf("NIKON CORPORATION", "NIKON Z 9", 16, nef.string()).GetAutoCFA(&p), 1);
    EXPECT_EQ(p, CFAPattern::RGGB);
    // The same file with a PENTAX maker gives no answer, so the image's maker also decides whether
    // the file is used.
    EXPECT_EQ(ImageOf("PENTAX", "PENTAX K-3", 16, nef.string()).GetAutoCFA(&p), 0);
}

// The image forms read the file the image's name led to when it was read,
// not the name again: after the working folder changes (to one holding
// another file of that name) and after a link on the name's way is renamed.
TEST(CfaDetection, TheImageFormsReadTheFileTheNameLedTo) {
    const auto dir = lumivex::test::MakeTempDir("cfa-names");
    // The folder must exist before Save, because an output stream does not create directories. The
    // two files share a name and differ in their colours, so the pattern shows which one was
    // opened: RGGB for the deep one, BGGR for the other.
    std::filesystem::create_directories(dir / "deep");
    (void)RawWithSubIfds(false, {0, 1, 1, 2}, true).Save(dir / "deep", "own.NEF");  // RGGB
    (void)RawWithSubIfds(false, {2, 1, 1, 0}, true).Save(dir, "own.NEF");           // BGGR
    // Made in place: the image does not move.
    std::unique_ptr<CImgInformation> info;
    // The image is held outside both callbacks, so the check asks the same object that was given
    // the name earlier. Building a new image in the check would look the name up again.
    const auto read = [&](const std::string& name) {
        info.reset(new CImgInformation(ImageOf("NIKON CORPORATION", "NIKON Z 9", 16, name)));
    };
    lumivex::test::ForEachNameThatLeadsElsewhere(dir, ".NEF", read, [&] {
        CFAPattern p = CFAPattern::NONE;
        EXPECT_EQ(info->GetAutoCFA(&p), 1);
        EXPECT_EQ(p, CFAPattern::RGGB);
    });
}

TEST(CfaDetection, HostileFilesEndWithoutAPattern) {
    const auto dir = lumivex::test::MakeTempDir("cfa-hostile");
    const CImgInformation info;
    std::vector<std::pair<std::string, TiffBytes>> files;
    {
        TiffBytes t(false, 42);  // IFD0 names itself as the next directory
        // The looping directory itself holds a code, so this case covers both a walk that does not
        // end and an answer taken from such a chain.
        t.Ifd(8, {{50656, 4, 1, 1}}, 8);
        files.push_back({"self_loop.cr2", t});
    }
    {
        TiffBytes t(true, 42);  // a two-directory cycle
        t.Ifd(8, {{50656, 4, 1, 1}}, 40);
        t.Ifd(40, {{50656, 4, 1, 1}}, 8);
        files.push_back({"cycle.cr2", t});
    }
    {
        TiffBytes t = Cr2(false, 1);
        // The second directory starts at 40 and its entry at 42, so cutting at 50 leaves the tag,
        // type and count but removes the value.
        t.Truncate(50);
        files.push_back({"truncated.cr2", t});
    }
    {
        TiffBytes t(false, 42);  // a sub-directory count whose values pass the end
        // The count times four bytes is exactly 2^32, which is 0 in 32-bit arithmetic. A size
        // check done in 32 bits would let it through, although the file ends at byte 26.
        t.Ifd(8, {{330, 4, 0x40000000u, 40}}, 0);
        files.push_back({"huge_subifd_count.arw", t});
    }
    {
        TiffBytes t(false, 42);  // a CFA byte count far past the end
        t.Ifd(8, {{330, 4, 1, 40}}, 0);
        // Adding offset 100 to this count gives 0x100000054, or 84 once cut to 32 bits, so the sum
        // has to be formed in a wider type. The file itself ends at byte 70.
        t.Ifd(40, {{254, 4, 1, 0}, {33422, 1, 0xFFFFFFF0u, 100}}, 0);
        files.push_back({"huge_cfa_count.nef", t});
    }
    {
        TiffBytes t(false, 0x4F52);  // an offset that wraps in 32 bits
        // The end of the two-byte entry count would be 0xFFFFFFFF + 2, which wraps to 1 and looks
        // as if it lay inside the file.
        t.Ifd(8, {{34665, 4, 1, 0xFFFFFFFFu}}, 0);
        files.push_back({"wrapping_offset.orf", t});
    }
    {
        TiffBytes t(false, 42);
        // Read as a directory, bytes 3 and 4 hold 0 and 3, an entry count of 0x0300 = 768 in a
        // file of eight bytes.
        t.Put32(4, 3);  // first directory inside the header
        files.push_back({"first_ifd_3.cr2", t});
    }
    {
        TiffBytes t(false, 42);  // entry count past the file
        // The file is ten bytes long, while 65535 entries of 12 bytes would need 786420.
        t.Put16(8, 0xFFFF);
        files.push_back({"entries_past_end.cr2", t});
    }
    for (const auto& [name, file] : files) EXPECT_EQ(info.GetAutoCFA(file.Save(dir, name)), std::nullopt) << name;
    EXPECT_EQ(info.GetAutoCFA(dir / "missing.cr2"), std::nullopt);

    // The reader itself: same entries in both orders; bytes kept in file
    // order inside the entry.
    for (bool be : {false, true}) {
        const auto path = RawWithSubIfds(be, {1, 0, 2, 1}, true).Save(dir, be ? "r_mm.nef" : "r_ii.nef");
        auto r = TiffTagReader::Open(path, 42);
        ASSERT_TRUE(r.has_value());
        // Tying the swap to big-endian files presumes that the test runs on a little-endian host.
        EXPECT_EQ(r->swapBytes, be);
        // The list holds the main chain alone. The sub-directory at 100 is not part of it and is
        // read on request with ReadIfdChain.
        ASSERT_EQ(r->ifds.size(), 1u);
        EXPECT_EQ(r->ifds[0][0].tag, 330);
        EXPECT_EQ(r->ifds[0][0].value, 100u);
        auto sub = r->ReadIfdChain(100);
        ASSERT_TRUE(sub.has_value());
        // For bytes held in the entry, the value has to lead ReadBytes to the field itself. Here
        // the second entry starts at 100 + 2 + 12 = 114, so its value field lies at 122.
        const auto bytes = r->ReadBytes((*sub)[0][1].value, 4);
        EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 0, 2, 1}));
        // Reading zero bytes succeeds with an empty vector, whereas a read past the end gives no
        // value at all.
        EXPECT_EQ(r->ReadBytes(0, 0), std::vector<std::uint8_t>{});
        EXPECT_EQ(r->ReadUInt32(1u << 30), std::nullopt);
        EXPECT_FALSE(TiffTagReader::Open(path, 43).has_value());
    }
}

// libtiff writes the same directory in both byte orders: SHORT, BYTE and
// ASCII values held in the entry, a LONG one, and values at an offset.
std::filesystem::path LibtiffFile(const std::filesystem::path& dir, bool bigEndian) {
    const auto path = dir / (bigEndian ? "libtiff_mm.tif" : "libtiff_ii.tif");
    // The second letter of the mode makes libtiff write big-endian (b) or little-endian (l)
    // whatever the host's order. An empty path tells the caller that the file could not be made.
    TIFF* t = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
    if (!t) return {};
    const std::uint8_t cfa[4] = {1, 0, 2, 1};
    const std::uint16_t repeat[2] = {2, 2};
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 640);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, 3, 7);
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, cfa);
    // The packet is two bytes without a terminator. The software text below takes three with its
    // NUL, so both fit in the four-byte field, while the description does not.
    TIFFSetField(t, TIFFTAG_XMLPACKET, 2, "<x");
    TIFFSetField(t, TIFFTAG_SOFTWARE, "ab");
    TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "a description past the entry");
    std::vector<std::uint16_t> row(640, 0);
    const bool written = TIFFWriteScanline(t, row.data(), 0, 0) == 1 && TIFFWriteScanline(t, row.data(), 1, 0) == 1;
    // Closing writes the directory, so it has to happen before a reader opens the path.
    TIFFClose(t);
    return written ? path : std::filesystem::path{};
}

// tiffdump's single numeric values by tag ("ImageWidth (256) SHORT (3) 1<640>").
std::map<int, std::uint32_t> DumpedSingleValues(const std::string& dump) {
    std::map<int, std::uint32_t> values;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        // The first pair of brackets on a line holds the tag number, and " 1<" marks a count of
        // one. The sample line above thus gives 256 -> 640; lines lacking any of these parts are
        // skipped.
        const auto open = line.find('('), close = line.find(')');
        const auto single = line.find(" 1<");
        if (open == std::string::npos || close == std::string::npos || single == std::string::npos) continue;
        if (line.find("SHORT") == std::string::npos && line.find("LONG") == std::string::npos) continue;
        // Skipping the three characters of " 1<" lands on the first digit, and stoul stops at the
        // closing bracket.
        values[std::stoi(line.substr(open + 1, close - open - 1))] = std::uint32_t(std::stoul(line.substr(single + 3)));
    }
    return values;
}

TEST(CfaDetection, LibtiffFilesReadTheSameInBothByteOrders) {
    const auto dir = lumivex::test::MakeTempDir("cfa-libtiff");
    std::vector<TiffTagReader::Ifd> seen[2];
    for (bool be : {false, true}) {
        const auto path = LibtiffFile(dir, be);
        ASSERT_FALSE(path.empty());
        auto r = TiffTagReader::Open(path, 42);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->bigEndian, be);
        ASSERT_EQ(r->ifds.size(), 1u);
        const TiffTagReader::Ifd& ifd = r->ifds[0];
        auto entry = [&](std::uint16_t tag) -> const TiffTagReader::Entry& {
            // The fallback is static because the lambda returns a reference. ADD_FAILURE does not
            // end the test, so later checks still need a valid entry to look at.
            static const TiffTagReader::Entry none{};
            for (const auto& e : ifd)
                if (e.tag == tag) return e;
            ADD_FAILURE() << "no tag " << tag;
            return none;
        };
        // The independent reader's single SHORT and LONG values.
        const auto dump = lumivex::test::RunChild({"/usr/bin/tiffdump", path.string()});
        const auto dumped = DumpedSingleValues(dump.out);
        // The lower limit keeps an empty or unparsed dump from passing the loop below with nothing
        // compared.
        EXPECT_GE(dumped.size(), 10u) << dump.out;
        for (const auto& [tag, value] : dumped)
            EXPECT_EQ(entry(std::uint16_t(tag)).value, value) << tag << (be ? " MM" : " II");
        EXPECT_EQ(entry(256).type, 3);
        EXPECT_EQ(entry(256).value, 640u);
        // The first SHORT belongs in the low half for both file orders: 3 + 7 * 65536 = 458755.
        // Swapping the field as one 32-bit number would exchange the halves in a big-endian file.
        EXPECT_EQ(entry(297).value, 3u | 7u << 16);  // two SHORTs in the entry
        EXPECT_EQ(entry(33421).value, 2u | 2u << 16);
        EXPECT_EQ(r->ReadBytes(entry(33422).value, entry(33422).count), (std::vector<std::uint8_t>{1, 0, 2, 1}));
        EXPECT_EQ(r->ReadBytes(entry(700).value, entry(700).count), (std::vector<std::uint8_t>{'<', 'x'}));
        EXPECT_EQ(r->ReadBytes(entry(305).value, entry(305).count), (std::vector<std::uint8_t>{'a', 'b', 0}));
        const auto& text = entry(270);
        const auto described = r->ReadBytes(text.value, text.count);
        ASSERT_TRUE(described.has_value());
        EXPECT_EQ(std::string(described->begin(), described->end()),
                  std::string("a description past the entry") + '\0');
        // The directories are copied because the reader ends with this pass of the loop. Index 0
        // is the little-endian file and 1 the big-endian one.
        seen[be ? 1 : 0] = r->ifds;
    }
    ASSERT_EQ(seen[0].size(), seen[1].size());
    ASSERT_EQ(seen[0][0].size(), seen[1][0].size());
    for (std::size_t i = 0; i < seen[0][0].size(); ++i) {
        const auto &a = seen[0][0][i], &b = seen[1][0][i];
        EXPECT_EQ(a.tag, b.tag);
        EXPECT_EQ(a.type, b.type) << a.tag;
        // Whether a value fits depends on the type's size: up to two for the two-byte types, four
        // for the one-byte types and one for the rest. That last case suits four-byte types;
        // LibtiffFile sets no eight-byte ones.
        EXPECT_EQ(a.count, b.count) << a.tag;
        // Values held in the entry agree; offsets may differ between the files.
        const bool small = a.type == 3 || a.type == 8                  ? a.count <= 2
                           : a.type <= 2 || a.type == 6 || a.type == 7 ? a.count <= 4
                                                                       : a.count <= 1;
        if (small) EXPECT_EQ(a.value, b.value) << a.tag;
    }
}

TEST(CfaDetection, RawTypeBySizeAndInformationTexts) {
    struct Case {
        const char* maker;
        const char* model;
        int w, h;
        CImgInformation::RAWTYPE kind;
        const char* text;
    };
    using I = CImgInformation;
    // Some neighbouring rows differ in one input to show what decides. The D850 rows share a width
    // and differ in height, D4S and D7500 share a size and differ in model, and the Z 7 changes
    // kind between heights 5152 and 5153. EOS 7D with and without the leading "Canon" gives
    // different kinds.
    const Case cases[] = {
        {"Canon", "", 3267, 4, I::RAWTYPE_UNKNOWN, ""},
        {"Canon", "EOS 50D", 3267, 4, I::RAWTYPE_CANON_SRAW1, "sRAW)"},
        {"Canon", "EOS 50D", 2376, 4, I::RAWTYPE_CANON_SRAW2, "sRAW2"},
        {"Canon", "EOS 50D", 4752, 4, I::RAWTYPE_NORMAL, ""},
        {"Canon", "EOS 40D", 1936, 4, I::RAWTYPE_CANON_SRAW, "sRAW"},
        {"Canon", "Canon EOS 7D", 3888, 4, I::RAWTYPE_NORMAL, ""},
        {"Canon", "EOS 7D", 3888, 4, I::RAWTYPE_CANON_MRAW, "M-RAW"},
        {"Canon", "EOS 7D", 2592, 4, I::RAWTYPE_CANON_SRAW_SMALL, "S-RAW"},
        {"NIKON CORPORATION", "NIKON D850", 4128, 4128, I::RAWTYPE_NIKON_RAW_M, "RAW M"},
        {"NIKON CORPORATION", "NIKON D850", 4128, 2752, I::RAWTYPE_NIKON_RAW_S, "RAW S"},
        {"NIKON CORPORATION", "NIKON Z 7", 4128, 7, I::RAWTYPE_NIKON_RAW_M, "RAW M"},
        {"NIKON CORPORATION", "NIKON Z 7", 8, 5153, I::RAWTYPE_NIKON_RAW_M, "RAW M"},
        {"NIKON CORPORATION", "NIKON Z 7", 8, 5152, I::RAWTYPE_NORMAL, ""},
        {"NIKON CORPORATION", "NIKON D780", 4528, 3016, I::RAWTYPE_NIKON_RAW_M, "RAW M"},
        {"NIKON CORPORATION", "NIKON D780", 1696, 3024, I::RAWTYPE_NIKON_RAW_S, "RAW S"},
        {"NIKON CORPORATION", "NIKON D4S", 2048, 9, I::RAWTYPE_NIKON_RAW_S, "RAW S"},
        {"NIKON CORPORATION", "NIKON D7500", 2048, 9, I::RAWTYPE_NORMAL, ""},
        {"SONY", "ILCE-7M3", 3000, 2000, I::RAWTYPE_NORMAL, ""},
    };
    for (const Case& c : cases) {
        CImgInformation info;
        // The image is made here and not by ImageOf, which fixes the height at 4, because some of
        // these kinds depend on the height.
        static_cast<CZylImage&>(info) = CZylImage(CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration()),
                                                  DataTypeReal32, c.w, c.h, 1, 1.0, 0.0, 1);
        info.GetHeader()->SetCameraMaker(c.maker);
        info.GetHeader()->SetCameraModel(c.model);
        // Starting from a non-empty text proves that the call clears it for kinds without a
        // description.
        std::string text = "stale";
        EXPECT_EQ(info.GetRawType(text), c.kind) << c.model << " " << c.w << "x" << c.h;
        EXPECT_EQ(text, c.text) << c.model;
    }

    // An astronomical camera: detector, exposure and temperature cards.
    auto ccd = ImageOf("ZWO", "ASI2600MC");
    ccd.GetHeader()->Add("INSTRUME= 'ZWO ASI2600MC Pro'");
    ccd.GetHeader()->Add("EXPTIME =                120.0");
    // The card is taken as kelvin: 253.15 - 273.15 gives the -20.0 expected below.
    ccd.GetHeader()->Add("DET-TMP =               253.15");
    std::string camera = "c", exposure = "e", temperature = "t";
    ccd.GetInfoString(camera, exposure, temperature);
    EXPECT_EQ(camera, "ZWO ASI2600MC Pro");
    EXPECT_EQ(exposure, "120.00秒");
    EXPECT_EQ(temperature, "-20.0度");
    auto unknown = ImageOf("ZWO", "ASI2600MC");
    // This exposure counts as not known. With no detector or temperature card either, all three
    // strings must keep what the caller put in them.
    unknown.GetHeader()->Add("EXPTIME =             -9999.99");
    camera = "c", exposure = "e", temperature = "t";
    unknown.GetInfoString(camera, exposure, temperature);
    EXPECT_EQ(camera, "c");
    EXPECT_EQ(exposure, "e");
    EXPECT_EQ(temperature, "t");
    // A consumer camera: model, shutter speed, no temperature.
    auto dslr = ImageOf("Canon", "Canon EOS 6D");
    dslr.GetHeader()->SetExposureShutterSpeed({1.0, 250.0});
    // The strings still hold "c", "e" and "t" from the case above, so the empty temperature shows
    // that it is cleared here and not left alone.
    dslr.GetInfoString(camera, exposure, temperature);
    EXPECT_EQ(camera, "Canon EOS 6D");
    EXPECT_EQ(exposure, "1/250 sec.");
    EXPECT_EQ(temperature, "");
}
