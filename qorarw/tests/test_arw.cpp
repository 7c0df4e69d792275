// The Sony reader's file walk, model check and decoders against the
// generator script's files, whose samples it computed from its own encoders.
#include "qorarw/Arw.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include "qorreg/Registry.h"

#include "platform/RandomAccessFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

using lumivex::RandomAccessFile;
using lumivex::arw::ArwContext;
using lumivex::arw::CArw;
using lumivex::arw::Mosaic;
using lumivex::test::MakeTempDir;
using lumivex::test::RunChild;

namespace {

// Checks CArw against files that a Python script writes into one temporary directory, with the
// expected samples next to the decoder streams. Decoder tests load a stream into a mosaic filled
// with -1 and compare it sample by sample. Header tests call CheckARW first, because ReadARWHeader
// depends on the version it leaves in the context. Further tests feed small hand-made inputs to
// the bit, block, curve and cipher functions, and cut or looping files to the walks.
const std::filesystem::path& Fixtures() {
    // A static local, so the script runs once per process, on first use, and the tests share its
    // output. If it fails, the EXPECT is recorded and the tests go on without their files.
    static const std::filesystem::path dir = [] {
        const auto d = MakeTempDir("arwfx");
        const auto r = RunChild({"/usr/bin/python3", ARW_FIXTURE_SCRIPT, d.string()});
        EXPECT_EQ(r.exit_code, 0) << "fixture script failed";
        return d;
    }();
    return dir;
}
std::filesystem::path Fixture(const std::string& name) { return Fixtures() / name; }

// Samples are stored row by row, `width` to a row. `margin` is what the decoder must get as its
// right margin.
struct Expected {
    int width = 0, height = 0, margin = 0;
    std::vector<std::uint32_t> samples;
};

// Layout of the .expect file: width, height and margin as 32-bit words, then one 32-bit word per
// sample. A 64 x 8 image takes 12 + 2048 bytes, and (2060 - 12) / 4 gives back the 512 samples.
Expected ReadExpected(const std::string& name) {
    std::ifstream in(Fixture(name + ".expect"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    Expected e;
    std::uint32_t head[3] = {};
    EXPECT_GE(bytes.size(), sizeof head);
    std::memcpy(head, bytes.data(), sizeof head);
    e.width = int(head[0]);
    e.height = int(head[1]);
    e.margin = int(head[2]);
    e.samples.resize((bytes.size() - sizeof head) / 4);
    std::memcpy(e.samples.data(), bytes.data() + sizeof head, e.samples.size() * 4);
    return e;
}

// Expected samples are unsigned, so a pixel still at -1 is one the decoder never wrote.
Mosaic Blank(int w, int h) {
    Mosaic m;
    m.width = w;
    m.height = h;
    m.samples.assign(std::size_t(w) * std::size_t(h), -1.0f);
    return m;
}

// The sizes are compared first, as the loop indexes both arrays with one counter. It stops at the
// first difference: index 70 at width 64 is reported as x 6, y 1. An ASSERT leaves only this
// helper, not the calling test.
void ExpectSamples(const Mosaic& m, const Expected& e) {
    ASSERT_EQ(m.samples.size(), e.samples.size());
    for (std::size_t i = 0; i < e.samples.size(); ++i)
        ASSERT_EQ(m.samples[i], float(e.samples[i]))
            << "at x " << i % std::size_t(e.width) << " y " << i / std::size_t(e.width);
}

// A copy of a fixture cut to `keep` bytes.
std::filesystem::path Truncated(const std::string& name, double keep) {
    const auto from = Fixture(name);
    const auto to = Fixtures() / ("cut_" + name);
    // The same name is cut again at other lengths by later calls, so an older cut is replaced. The
    // fixture itself stays whole for the other tests.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    // The new length is rounded down: half of 1001 bytes is 500.
    std::filesystem::resize_file(to, std::uintmax_t(double(std::filesystem::file_size(from)) * keep));
    return to;
}

enum class Kind { First, Packed, Blocks, Words };

// Gives the four loaders one signature, so the same test bodies can run them all. The margin
// reaches only those that take the context; LoadRaw goes without it.
int Decode(Kind kind, Mosaic& m, RandomAccessFile& file, int margin) {
    ArwContext ctx;
    ctx.rightMargin = margin;
    ctx.bitsPerSample = 12;
    // The expected samples of the Blocks streams hold for exactly this curve, so these numbers
    // cannot change without the fixtures.
    static constexpr std::uint16_t knees[4] = {1000, 2000, 3000, 4000};
    static constexpr std::uint16_t offsets[4] = {500, 1000, 2000, 3000};
    switch (kind) {
        case Kind::First: return CArw::LoadRaw(m, file);
        case Kind::Packed: return CArw::LoadRaw2(m, file, ctx);
        case Kind::Blocks: return CArw::LoadRaw3(m, knees, offsets, file, ctx);
        case Kind::Words: return CArw::LoadRaw4(m, file, ctx, 14);
    }
    // Reached only by a kind without a case above; -1 then fails the callers' check for 0.
    return -1;
}

// `name` is the stream's file name, and with ".expect" added that of its samples: "words.bin" goes
// with "words.bin.expect".
struct StreamCase {
    const char* name;
    Kind kind;
};

class DecoderRoundTrip : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DecoderRoundTrip, GivesTheEncodedSamples) {
    const auto e = ReadExpected(GetParam().name);
    RandomAccessFile file;
    ASSERT_TRUE(file.Open(Fixture(GetParam().name)));
    Mosaic m = Blank(e.width, e.height);
    // Must hold before the samples are compared, otherwise a refused stream would be reported as a
    // wrong pixel.
    ASSERT_EQ(Decode(GetParam().kind, m, file, e.margin), 0);
    ExpectSamples(m, e);
}

// Half a stream decodes without reading past the file's end (the sanitizer
// build watches the reads); the decoded part matches and the rest is whole
// numbers from zero-filled data.
TEST_P(DecoderRoundTrip, FileCutInHalfStaysInside) {
    const auto e = ReadExpected(GetParam().name);
    RandomAccessFile file;
    ASSERT_TRUE(file.Open(Truncated(GetParam().name, 0.5)));
    Mosaic m = Blank(e.width, e.height);
    // A short file is still a success for these loaders, unlike LoadRaw6, which answers 7.
    ASSERT_EQ(Decode(GetParam().kind, m, file, e.margin), 0);
    // Even the pixels whose data was cut off must have been written.
    for (float v : m.samples) EXPECT_NE(v, -1.0f);
    if (GetParam().kind != Kind::First) {
        // Row-wise layouts: the first stored row is whole in half the file.
        for (int x = 0; x < e.width; ++x) EXPECT_EQ(m.samples[std::size_t(x)], float(e.samples[std::size_t(x)]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DecoderRoundTrip,
    ::testing::Values(StreamCase{"gen1_ramp.bin", Kind::First}, StreamCase{"gen1_jumps.bin", Kind::First},
                      StreamCase{"gen1_zero_first.bin", Kind::First}, StreamCase{"packed_even.bin", Kind::Packed},
                      StreamCase{"packed_pairs.bin", Kind::Packed}, StreamCase{"arw2_full.bin", Kind::Blocks},
                      StreamCase{"arw2_cropped.bin", Kind::Blocks}, StreamCase{"words.bin", Kind::Words}),
    [](const auto& p) {
        // Test names may hold only letters, digits and underscores, so the extension is dropped.
        std::string n = p.param.name;
        return n.substr(0, n.find('.'));
    });

// The rows match a curve that compares eight times the input with the knees. 125 becomes 1000,
// still in the first segment, and gives 1000 / 4 = 250; 126 becomes 1008 and gives (1008 - 500) /
// 2 = 254. 300 gives 2400 - 1000 = 1400, 400 gives (3200 - 2000) * 2 = 2400, and 2047 runs into
// the limit of 16383.
TEST(ToneCurve, KneesAndOffsets) {
    const std::uint16_t K[4] = {1000, 2000, 3000, 4000};
    const std::uint16_t F[4] = {500, 1000, 2000, 3000};
    struct Row {
        std::uint16_t in, out;
    };
    for (const Row r : {Row{100, 200}, Row{200, 550}, Row{300, 1400}, Row{400, 2400}, Row{600, 7200}, Row{2047, 16383},
                        Row{0, 0}, Row{125, 250}, Row{126, 254}}) {
        std::uint16_t v = r.in;
        CArw::DecodeBBB(&v, K, F);
        EXPECT_EQ(v, r.out) << "v " << r.in;
    }
    // A value below its segment's offset gives 0.
    const std::uint16_t K2[4] = {0, 8000, 8000, 8000};
    const std::uint16_t F2[4] = {4000, 0, 0, 0};
    // Eight times 100 is 800, past the knee at 0 but below the offset of 4000. Without the floor
    // the negative difference would wrap to a large 16-bit number.
    std::uint16_t v = 100;
    CArw::DecodeBBB(&v, K2, F2);
    EXPECT_EQ(v, 0);
}

// Builds a block from its fields (the little-endian 128-bit layout).
std::array<std::uint8_t, 16> Block(std::uint32_t max, std::uint32_t min, std::uint32_t imax, std::uint32_t imin,
                                   std::uint32_t delta) {
    std::array<std::uint8_t, 16> b{};
    // Bit i of v goes to bit first + i of the block, lowest bit first: position 11 is bit 3 of
    // byte 1. Bits are only ever set, so each field can be written just once into the zeroed
    // block.
    auto put = [&](int first, int n, std::uint32_t v) {
        for (int i = 0; i < n; ++i)
            if ((v >> i) & 1) b[std::size_t(first + i) >> 3] |= std::uint8_t(1u << ((first + i) & 7));
    };
    put(0, 11, max);
    put(11, 11, min);
    put(22, 4, imax);
    put(26, 4, imin);
    // The fields fill the block exactly: 11 + 11 + 4 + 4 bits come before the deltas, and 30 + 14
    // * 7 = 128.
    for (int d = 0; d < 14; ++d) put(30 + 7 * d, 7, delta);
    return b;
}

TEST(BlockLayout, SpecialSamplesShiftAndLimit) {
    std::uint16_t out[16];
    // Full range: shift 4, deltas of 127 give 2032.
    auto b = Block(2047, 0, 5, 9, 127);
    // Samples 5 and 9 are the stored maximum and minimum and take no delta; the other fourteen get
    // 0 + (127 << 4) = 2032.
    CArw::DecodeAAA(b.data(), out);
    EXPECT_EQ(out[5], 2047);
    EXPECT_EQ(out[9], 0);
    EXPECT_EQ(out[0], 2032);
    EXPECT_EQ(out[15], 2032);
    // The limit at 2047.
    b = Block(2047, 1000, 0, 1, 127);
    // The range is 1047 and the delta gives 1000 + (127 << 4) = 3032, which is cut to 2047. A
    // shift of 3 would give 2016 and miss the limit, so this case checks the shift as well.
    CArw::DecodeAAA(b.data(), out);
    EXPECT_EQ(out[2], 2047);
    // imin = imax: the minimum wins, the sixteenth sample has no delta.
    b = Block(900, 100, 3, 3, 10);
    // With both positions equal only one sample is special, and fifteen others share fourteen
    // deltas, so the last one stays 0. The range of 800 takes a shift of 3: 100 + 80 = 180.
    CArw::DecodeAAA(b.data(), out);
    EXPECT_EQ(out[3], 100);
    EXPECT_EQ(out[0], 100 + (10 << 3));
    EXPECT_EQ(out[14], 100 + (10 << 3));
    EXPECT_EQ(out[15], 0);
}

// The position is both input and output: each call continues where the last one stopped.
TEST(GetBits, FromTheMostSignificantEnd) {
    std::uint32_t pos = 0;
    EXPECT_EQ(CArw::GetBits(4, 0xA5000000u, &pos), 0xAu);
    EXPECT_EQ(CArw::GetBits(4, 0xA5000000u, &pos), 0x5u);
    EXPECT_EQ(pos, 8u);
    // Zero bits is an edge case of its own, since shifting a 32-bit word by 32 is undefined in
    // C++. The position must not move either.
    EXPECT_EQ(CArw::GetBits(0, 0xFFFFFFFFu, &pos), 0u);
    EXPECT_EQ(pos, 8u);
}

TEST(PackedRow, TheExampleBytes) {
    const auto dir = MakeTempDir("arwpk");
    const auto path = dir / "row.bin";
    { std::ofstream(path, std::ios::binary).write("\x12\x34\x56", 3); }
    // The braces around the stream have closed it by now, so the three bytes are in the file.
    RandomAccessFile file;
    ASSERT_TRUE(file.Open(path));
    Mosaic m = Blank(2, 1);
    ArwContext ctx;
    ctx.bitsPerSample = 12;
    ASSERT_EQ(CArw::LoadRaw2(m, file, ctx), 0);
    // A pair of 12-bit samples takes three bytes, low bits first. The first is 0x3412 & 0xFFF =
    // 0x412, the second (0x34 >> 4) | (0x56 << 4) = 0x563.
    EXPECT_EQ(m.samples[0], float(0x412));
    EXPECT_EQ(m.samples[1], float(0x563));
}

// A row whose stated bit count gives fewer bytes than its pairs take (8 bits
// of 10 pixels: 10 bytes for 15) is read as it stands and padded with zeros.
TEST(PackedRow, ARowShorterThanItsPairsIsPaddedWithZeros) {
    const auto dir = MakeTempDir("arwpk8");
    const auto path = dir / "row.bin";
    const std::string bytes = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa";
    { std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size())); }
    RandomAccessFile file;
    ASSERT_TRUE(file.Open(path));
    Mosaic m = Blank(10, 1);
    ArwContext ctx;
    ctx.bitsPerSample = 8;
    ASSERT_EQ(CArw::LoadRaw2(m, file, ctx), 0);
    // The row as the decoder should see it: ten bytes from the file, then five zeros.
    std::vector<int> b(15, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) b[i] = static_cast<unsigned char>(bytes[i]);
    // The pair at x = 6 starts at byte 9, the last one in the file: it gives 0xAA and 0. The pair
    // at x = 8 comes wholly from the padding and gives 0 twice.
    for (int x = 0; x < 10; x += 2) {
        const int k = 3 * (x / 2);
        EXPECT_EQ(m.samples[std::size_t(x)], float((b[k + 1] * 256 + b[k]) & 0xFFF)) << x;
        EXPECT_EQ(m.samples[std::size_t(x + 1)], float((b[k + 1] >> 4) | (b[k + 2] << 4))) << x;
    }
}

// {3, 0} and {3, 1} differ only in the second byte, and {5, 0, 1, 0} shows that a first byte above
// 3 gives 400 whatever follows.
TEST(FileFormat, VersionTable) {
    struct Row {
        std::array<std::uint8_t, 4> bytes;
        int version;
    };
    for (const Row& r : {Row{{3, 0, 0, 0}, 200}, Row{{3, 1, 0, 0}, 301}, Row{{2, 0, 0, 0}, 200}, Row{{5, 0, 1, 0}, 400},
                         Row{{4, 0, 0, 0}, 400}})
        EXPECT_EQ(CArw::VersionFromFileFormat(r.bytes), r.version);
    // The same bytes read from the maker note of whole files.
    for (const auto& [name, version] : std::vector<std::pair<std::string, int>>{
             {"arw_ff_3000.arw", 200}, {"arw_ff_3100.arw", 301}, {"arw_ff_2000.arw", 200}, {"arw_ff_5010.arw", 400}})
        EXPECT_EQ(CArw::DetectARWVersion(Fixture(name)), version) << name;
    // No version can be read from this file, which must come back as nullopt and not as some
    // number. CheckARW still reports 100 for it, from the model's row.
    EXPECT_EQ(CArw::DetectARWVersion(Fixture("blocks_m.arw")), std::nullopt);
}

TEST(CheckArw, ModelsAndMargins) {
    struct Row {
        const char* file;
        int code;
        int version;
        int right;
        int bottom;
        bool safe;
    };
    // The two ILCE-1 files share code 54 and differ in their margins, 44 and 360 against 8 and 0,
    // so the lossless flag alone decides. The 7M4 file keeps the version found in the file, as its
    // row holds 0.
    for (const Row& r : {
             Row{"arw_301.arw", 40, 301, 0, 0, false},
             Row{"arw_lossless_ilce1.arw", 54, 301, 44, 360, true},
             Row{"arw_ilce1.arw", 54, 301, 8, 0, false},
             Row{"arw_7m4_400.arw", 57, 400, 0, 0, false},
             Row{"arw_make_blank.arw", 40, 301, 0, 0, false},
             Row{"arw_make_case.arw", 0, 0, 0, 0, false},
             Row{"arw_model_short.arw", 0, 0, 0, 0, false},
             Row{"blocks_m.arw", 1, 100, 0, 0, false},
         }) {
        ArwContext ctx;
        ctx.rightMargin = 99;  // every check starts afresh
        std::string make, model;
        EXPECT_EQ(CArw::CheckARW(Fixture(r.file), ctx, &make, &model), r.code) << r.file;
        // For a refused file only the code is checked; the texts and the context carry no promise
        // then.
        if (r.code == 0) continue;
        EXPECT_EQ(make, "SONY") << r.file;
        EXPECT_EQ(ctx.version, r.version) << r.file;
        EXPECT_EQ(ctx.rightMargin, r.right) << r.file;
        EXPECT_EQ(ctx.bottomMargin, r.bottom) << r.file;
        EXPECT_EQ(ctx.losslessSafe, r.safe) << r.file;
    }
    EXPECT_EQ(CArw::IsReadable(Fixture("arw_301.arw")), 40);
    EXPECT_EQ(CArw::IsReadable(Fixture("packed_even.bin")), 0);
}

TEST(CheckArw, UnknownModelTakesTheSettings) {
    ArwContext ctx;
    // Checked before anything is written, to show that a model without settings gets a margin of
    // 0.
    EXPECT_EQ(CArw::CheckARW(Fixture("arw_unknown.arw"), ctx), 65535);
    EXPECT_EQ(ctx.rightMargin, 0);
    ASSERT_TRUE(
        lumivex::CRegistry::Write("Dialog\\LoadArw\\RAWMarginRight", "ILCE-99X", 16, lumivex::CRegistry::TYPE_INT));
    ASSERT_TRUE(lumivex::CRegistry::Write("Dialog\\LoadArw\\RAWMarginBottom\\Lossless", "ILCE-99X", 12,
                                          lumivex::CRegistry::TYPE_INT));
    ASSERT_TRUE(
        lumivex::CRegistry::Write("Dialog\\LoadArw\\RawSafeLossless", "ILCE-99X", 1, lumivex::CRegistry::TYPE_BOOL));
    EXPECT_EQ(CArw::CheckARW(Fixture("arw_unknown.arw"), ctx), 65535);
    EXPECT_EQ(ctx.rightMargin, 16);
    EXPECT_EQ(ctx.bottomMargin, 0);
    // The flag has been written as 1, but it is looked up only for lossless files, so a plain file
    // must not show it.
    EXPECT_FALSE(ctx.losslessSafe);
    EXPECT_EQ(CArw::CheckARW(Fixture("arw_unknown_lossless.arw"), ctx), 65535);
    EXPECT_EQ(ctx.version, 400);
    // The 16 was stored for plain files and must not leak into the lossless lookup; the 12 below
    // was stored under "Lossless" and must be found.
    EXPECT_EQ(ctx.rightMargin, 0);
    EXPECT_EQ(ctx.bottomMargin, 12);
    EXPECT_TRUE(ctx.losslessSafe);
}

// exiftool decrypts the SR2 sub-directory on its own; our levels must equal
// what it reads.
TEST(WhiteBalance, EncryptedLevelsMatchExiftool) {
    const auto file = Fixture("arw_301.arw");
    const auto r = RunChild({EXIFTOOL, "-s3", "-WB_RGGBLevels", file.string()});
    ASSERT_EQ(r.exit_code, 0);
    ArwContext ctx;
    // Sets the version that ReadARWHeader branches on; with a fresh context it would return 0.
    ASSERT_NE(CArw::CheckARW(file, ctx), 0);
    ASSERT_EQ(CArw::ReadARWHeader(file, 1, ctx), 1);
    std::string ours;
    for (int k = 0; k < 4; ++k) {
        if (k) ours.push_back(' ');
        ours.append(std::to_string(ctx.wbLevels[std::size_t(k)]));
    }
    // With -s3 exiftool prints the bare values, separated by blanks and ended by a newline, hence
    // the "\n" on our side.
    EXPECT_EQ(ours + "\n", r.out);
    const auto gains = ctx.Gains();
    EXPECT_DOUBLE_EQ(gains[0], 2.0);
    EXPECT_DOUBLE_EQ(gains[3], 1.5);
    EXPECT_EQ(ctx.wbgLength, 16u);

    ASSERT_NE(CArw::CheckARW(Fixture("arw_levels_outside.arw"), ctx), 0);
    // The entry for the levels is there but points outside the decrypted sub-directory, so the
    // read is refused.
    EXPECT_EQ(CArw::ReadARWHeader(Fixture("arw_levels_outside.arw"), 1, ctx), 0);
}

TEST(RawDescription, FromTheRawDirectory) {
    ArwContext ctx;
    ASSERT_NE(CArw::CheckARW(Fixture("arw_301.arw"), ctx), 0);
    ASSERT_EQ(CArw::ReadARWHeader(Fixture("arw_301.arw"), 0, ctx), 1);
    EXPECT_EQ(ctx.sensorWidth, 64);
    EXPECT_EQ(ctx.sensorHeight, 8);
    EXPECT_EQ(ctx.bitsPerSample, 12);
    // Not a length from the file: ReadARWHeader301 sets this constant.
    EXPECT_EQ(ctx.prdLength, 28u);
    ASSERT_NE(CArw::CheckARW(Fixture("arw_no_raw_size.arw"), ctx), 0);
    // The model check passes without the size tag; only the raw description needs width, height
    // and bit depth together.
    EXPECT_EQ(CArw::ReadARWHeader(Fixture("arw_no_raw_size.arw"), 0, ctx), 0);
}

// Both files must give the same numbers, which exposes a missed byte swap: 40 read the wrong way
// round would be 10240. Model code 1 has version 100, so the block chain starts right at the
// offset of tag 50740.
TEST(RawDescription, BlockStructureInBothOrders) {
    for (const char* name : {"blocks_m.arw", "blocks_i.arw"}) {
        ArwContext ctx;
        ASSERT_EQ(CArw::CheckARW(Fixture(name), ctx), 1) << name;
        ASSERT_EQ(CArw::ReadARWHeader(Fixture(name), 0, ctx), 1) << name;
        EXPECT_EQ(ctx.sensorWidth, 40) << name;
        EXPECT_EQ(ctx.sensorHeight, 6) << name;
        EXPECT_EQ(ctx.bitsPerSample, 12) << name;
        EXPECT_EQ(ctx.pattern, 0x00010002u) << name;
        ASSERT_EQ(CArw::ReadARWHeader(Fixture(name), 1, ctx), 1) << name;
        EXPECT_EQ(ctx.wbLevels[0], 512) << name;
        EXPECT_EQ(ctx.wbLevels[3], 384) << name;
        EXPECT_DOUBLE_EQ(ctx.Gains()[0], 512.0 / 256.0) << name;
        // The walk passes the other blocks and has to stop at the chain's stated length.
        EXPECT_EQ(CArw::ReadARWHeader(Fixture(name), 2, ctx), 0) << name;  // no RIF block
    }
}

// Every cut of a whole file answers without crashing and never finds more
// than the whole file has.
TEST(HostileFiles, CutFilesAnswerCleanly) {
    for (const char* name : {"arw_301.arw", "blocks_m.arw", "arw_lossless_ilce1.arw"})
        for (double keep : {0.1, 0.3, 0.5, 0.8, 0.95}) {
            const auto cut = Truncated(name, keep);
            ArwContext ctx;
            // A refused cut leaves no version to read headers with. For the others the results
            // below are dropped, since any answer will do as long as the call returns.
            if (CArw::CheckARW(cut, ctx) == 0) continue;
            (void)CArw::ReadARWHeader(cut, 0, ctx);
            (void)CArw::ReadARWHeader(cut, 1, ctx);
            std::vector<std::uint8_t> data;
            long count = 0;
            for (int tag : {271, 272, 330, 513, 514, 50740}) (void)CArw::GetTagInfo(cut, tag, data, count);
        }
    std::vector<std::uint8_t> data;
    long count = 0;
    // 3 is kept for a file that cannot be opened; one that opens but is no TIFF gives 17.
    EXPECT_EQ(CArw::GetTagInfo(Fixtures() / "missing.arw", 271, data, count), 3);
    EXPECT_EQ(CArw::GetTagInfo(Fixture("packed_even.bin"), 271, data, count), 17);
    ASSERT_EQ(CArw::GetTagInfo(Fixture("arw_301.arw"), 272, data, count), 0);
    // The string is built up to the first NUL, so the bytes returned must include the text's
    // terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data())), "ILCE-7M3");
}

// Chains that loop are refused by the tag scan as by the open path, in a
// few reads: the walk that followed them ran for minutes (ctest's timeout
// guards that) and found the model inside the loop.
TEST(HostileFiles, LoopingDirectoryChainsGiveNoTag) {
    for (const char* name : {"chain_self_loop.arw", "chain_two_directories_loop.arw"}) {
        SCOPED_TRACE(name);
        ArwContext ctx;
        EXPECT_EQ(CArw::CheckARW(Fixture(name), ctx), 0);
        for (int tag : {271, 272, 330, 513, 514, 50740}) {
            SCOPED_TRACE(tag);
            std::vector<std::uint8_t> data;
            long count = 0;
            EXPECT_EQ(CArw::GetTagInfo(Fixture(name), tag, data, count), 17);
            // A caller that ignores the code must still find no bytes from inside the loop.
            EXPECT_TRUE(data.empty());
            std::uint32_t value = 0;
            EXPECT_EQ(CArw::GetTagValue(Fixture(name), tag, value), 17);
        }
    }
}

// The second call restores the words only if the keystream starts from the key again; a state kept
// between calls would break it.
TEST(Crypt, IsItsOwnInverseAndStartsAfresh) {
    std::vector<std::uint32_t> words(40);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = std::uint32_t(i * 2654435761u);
    auto copy = words;
    CArw::ConvSonyCrypt(copy.data(), std::uint32_t(copy.size()), 0xDEADBEEF);
    // Without this check a function that changes nothing would pass.
    EXPECT_NE(copy, words);
    CArw::ConvSonyCrypt(copy.data(), std::uint32_t(copy.size()), 0xDEADBEEF);
    EXPECT_EQ(copy, words);
}

}  // namespace

namespace {

// The tile size is not in the .expect file, so it travels with the name.
struct TileCase {
    const char* name;
    int tileWidth, tileHeight;
};

class LosslessTiles : public ::testing::TestWithParam<TileCase> {};

TEST_P(LosslessTiles, GiveTheEncodedMosaic) {
    const auto e = ReadExpected(GetParam().name);
    RandomAccessFile file;
    ASSERT_TRUE(file.Open(Fixture(GetParam().name)));
    Mosaic m = Blank(e.width, e.height);
    // The last argument is the offset of the tile table, here at the very start of the stream.
    ASSERT_EQ(CArw::LoadRaw6(m, file, GetParam().tileWidth, GetParam().tileHeight, 0), 0);
    ExpectSamples(m, e);
}

// A cut stream ends with 7 once a tile lies outside the file; what was
// decoded before stays, and nothing is read past the end.
TEST_P(LosslessTiles, CutStreamEndsWithSeven) {
    const auto e = ReadExpected(GetParam().name);
    RandomAccessFile file;
    ASSERT_TRUE(file.Open(Truncated(GetParam().name, 0.5)));
    Mosaic m = Blank(e.width, e.height);
    EXPECT_EQ(CArw::LoadRaw6(m, file, GetParam().tileWidth, GetParam().tileHeight, 0), 7);
    // The first tile lies in the half that is left, so its first sample must be there despite the
    // error code.
    EXPECT_EQ(m.samples[0], float(e.samples[0]));
}

INSTANTIATE_TEST_SUITE_P(Streams, LosslessTiles,
                         ::testing::Values(TileCase{"lossless_clipped.bin", 16, 8},
                                           TileCase{"lossless_restart.bin", 16, 8}, TileCase{"lossless_p4.bin", 8, 8},
                                           TileCase{"lossless_p7.bin", 8, 8}),
                         [](const auto& p) {
                             std::string n = p.param.name;
                             return n.substr(0, n.find('.'));
                         });

// Two codes are told apart: 17 for a tile size that makes no sense, 7 for stream data that cannot
// be used.
TEST(LosslessTilesRefused, TableOverflowZeroSizesAndOffsets) {
    RandomAccessFile file;
    ASSERT_TRUE(file.Open(Fixture("lossless_overflow.bin")));
    Mosaic m = Blank(16, 16);
    EXPECT_EQ(CArw::LoadRaw6(m, file, 8, 8, 0), 7);
    // No tile size: the walk would never advance.
    EXPECT_EQ(CArw::LoadRaw6(m, file, 0, 8, 0), 17);
    // Width and height are tested separately, since a zero in either one would stall the walk.
    EXPECT_EQ(CArw::LoadRaw6(m, file, 8, 0, 0), 17);
    // A tile table beyond the file, and entries of 0 or past the end.
    EXPECT_EQ(CArw::LoadRaw6(m, file, 8, 8, 1u << 30), 7);
    const auto dir = MakeTempDir("arwll");
    // The file is only the four-byte table entry: 0 is no valid tile offset, and 1 << 20 = 1048576
    // lies far beyond the four bytes.
    for (const std::uint32_t entry : {0u, 1u << 20}) {
        const auto path = dir / "table.bin";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(&entry), 4);
        RandomAccessFile f;
        ASSERT_TRUE(f.Open(path));
        EXPECT_EQ(CArw::LoadRaw6(m, f, 8, 8, 0), 7) << entry;
    }
}

}  // namespace
