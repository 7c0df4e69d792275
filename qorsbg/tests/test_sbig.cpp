// CSbig against netpbm's SBIG and ST-4 tools, and the hostile fixtures.
#include "qorsbg/Sbig.h"

#include "qorcim/Header.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/VmImage.h"
#include "qorimg/ZylImage.h"
#include "qorcst/MessageBoxModel.h"
#include "qorios/FileIoUi.h"
#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace fs = std::filesystem;
using Policy = CVmManager::AllocationPolicy;

namespace {

// A manager kept for the whole run: an image holds its manager weakly.
std::shared_ptr<CVmManager> Keep(Policy policy, std::int64_t blockBytes = 4096) {
    // Each call adds a manager and none is taken out, so images made earlier in the run stay
    // usable while later calls ask for other policies or block sizes. A caller can pass the result
    // straight into CSbig::Read without holding it, because this list keeps the owning pointer.
    static std::vector<std::shared_ptr<CVmManager>> managers;
    managers.push_back(lumivex::test::MakeManager(policy, blockBytes));
    return managers.back();
}

// Whether the image's history ends in this library's open step.
bool Recorded(const CImage& image) { return image.HistoryNode() && image.HistoryNode()->name() == "open_sbig"; }

using lumivex::test::ReadBytes;

std::vector<std::string> Cards(const CImage& image) { return image.GetHeader()->Records(); }

// The pixels of a binary PGM (P5), as little-endian 16-bit values or bytes.
std::string PgmPixels(const std::string& pgm, int& width, int& height) {
    // Starts behind the two characters of the P5 mark. The mark itself is tested further down,
    // before number() runs for the first time, so text that is no PGM returns an empty string
    // instead of reaching stoi.
    std::size_t pos = 2;
    auto number = [&] {
        while (pos < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[pos]))) ++pos;
        std::size_t end = pos;
        while (end < pgm.size() && std::isdigit(static_cast<unsigned char>(pgm[end]))) ++end;
        // The header must hold three plain numbers. stoi throws on an empty run of digits, so tool
        // output that stops early ends the test with an exception rather than with wrong sizes.
        const int v = std::stoi(pgm.substr(pos, end - pos));
        pos = end;
        return v;
    };
    if (pgm.rfind("P5", 0) != 0) return {};
    width = number();
    height = number();
    const int maxval = number();
    // Exactly one whitespace byte parts maxval from the pixels. Skipping whitespace in a loop
    // here, as number() does, would eat leading pixels whose bytes happen to be 0x20 or 0x0A and
    // shift the whole frame.
    ++pos;
    std::string pixels = pgm.substr(pos);
    // PGM stores two-byte samples with the high byte first, while the images are compared as
    // little-endian memory. The value 1200 arrives as 04 B0 and becomes B0 04. At a maxval of 255
    // or less a sample is one byte and nothing is swapped.
    if (maxval > 255)
        for (std::size_t i = 0; i + 1 < pixels.size(); i += 2) std::swap(pixels[i], pixels[i + 1]);
    return pixels;
}

// A one-plane image of the given pixels.
std::unique_ptr<CImage> MakeImage(ImageDataType type, int width, int height, const void* pixels) {
    // The buffer must hold width * height pixels of the given type without gaps. Rows are copied
    // one by one to the address the image gives for each, so the image's own row spacing need not
    // match the buffer's.
    auto image = std::make_unique<CImage>(Keep(Policy::WholeImage, 1 << 16), type, width, height, 1, 1.0, 0.0, false);
    const int bytes = CImage::BytesPerPixel(type);
    for (int y = 0; y < height; ++y)
        std::memcpy(image->GetVmImage()->GetImageAdr(0, y, 0, false, false),
                    static_cast<const std::uint8_t*>(pixels) + std::size_t(y) * width * bytes,
                    std::size_t(width) * bytes);
    return image;
}

// Runs make_sbig_files.py once for the suite and hands its folder to the tests through dir_. The
// tests also write their own files there, so a new test needs file names that neither the script
// nor another test uses. The *.expect files hold the pixels a reader should deliver for the frame
// of the same name.
class SbigFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("sbig-files"));
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, std::string(SBIG_TEST_DIR) + "/make_sbig_files.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    // Frees the path object held by the static pointer; the folder on disk is not touched by this
    // line.
    static void TearDownTestSuite() { delete dir_; }
    static fs::path* dir_;
};
fs::path* SbigFiles::dir_ = nullptr;

// Checks a full read of frames made by netpbm: format, size, pixels, header cards, camera and
// history, and then that ReadHeader reports the same size and camera without loading pixels. The
// cards follow the order of the lines in the file, each under the camera's name.
TEST_F(SbigFiles, PgmtosbigFramesReadAsTheirSourcePixels) {
    struct Row {
        const char* name;
        int width, height;
    };
    const Row rows[] = {{"ramp_small", 6, 4}, {"ramp_medium", 765, 510}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = *dir_ / (std::string(row.name) + ".sbig");
        CImage image;
        // The rows take turns with the memory policy: the small frame is read into a whole image,
        // the medium one into 4096-byte blocks. At 765 * 2 = 1530 bytes a row and 780300 in all,
        // the medium frame needs many blocks, which exercises the row by row store.
        ASSERT_EQ(CSbig::Read(Keep(n++ % 2 ? Policy::FixedSize : Policy::WholeImage, 4096), &image, path), 0);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeInt16);
        EXPECT_FALSE(image.IsSigned());
        EXPECT_EQ(image.GetPlanes(), 1);
        EXPECT_EQ(image.GetWidth(), row.width);
        EXPECT_EQ(image.GetHeight(), row.height);
        EXPECT_EQ(image.GetSourceType(), SourceTypeInt16);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both pixel strings on a
        // mismatch, hundreds of kilobytes for the medium frame.
        EXPECT_TRUE(lumivex::test::InterleavedBytes(image) == ReadBytes(*dir_ / (std::string(row.name) + ".expect")));
        // pgmtosbig names the ST-6 and writes three lines besides the camera.
        const auto cards = Cards(image);
        ASSERT_EQ(cards.size(), 4u);
        EXPECT_EQ(cards[0], "COMMENT [ST-6] ST-6 Image");
        EXPECT_EQ(cards[1], "COMMENT [ST-6] Height = " + std::to_string(row.height));
        EXPECT_EQ(cards[2], "COMMENT [ST-6] Width = " + std::to_string(row.width));
        EXPECT_EQ(cards[3], "COMMENT [ST-6] Sat_level = 65535");
        EXPECT_EQ(CSbig::GetSbigType(&image), 8u);
        EXPECT_EQ(image.GetOrgFileFormat(), "SBIG ST-6");
        EXPECT_EQ(image.GetOrgFileName(), path.string());
        EXPECT_TRUE(image.IsSaveableFormat());
        ASSERT_TRUE(image.HistoryNode());
        EXPECT_EQ(image.HistoryNode()->name(), "open_sbig");
        EXPECT_EQ(image.HistoryNode()->params().size(), 0u);

        // A header read sets the size and the camera but leaves the image empty and records no
        // open step, since no pixels were opened. A caller must not take a return of 0 from
        // ReadHeader as proof that the rows can be decoded.
        CImage header;
        ASSERT_EQ(CSbig::ReadHeader(&header, path), 0);
        EXPECT_TRUE(header.IsEmpty());
        EXPECT_FALSE(Recorded(header));
        EXPECT_EQ(header.GetWidth(), row.width);
        EXPECT_EQ(header.GetHeight(), row.height);
        EXPECT_EQ(CSbig::GetSbigType(&header), 8u);
    }
}

// Values that reach every branch of the row code: small steps both ways,
// the steps of +-128 that a byte cannot hold (and -128, the escape byte's
// own value), jumps of 40000, both ends of the range, and a flat run.
std::vector<std::uint16_t> NoiseImage(int width, int height) {
    // The seed is fixed, so every run gets the same pixels and a failure can be repeated.
    std::vector<std::uint16_t> v(std::size_t(width) * height);
    std::mt19937 rng(11);
    for (int y = 0; y < height; ++y) {
        // Starting again at 30000 makes each row independent of the one above, just as the
        // differences are taken within a row.
        std::int32_t value = 30000;
        for (int x = 0; x < width; ++x) {
            static constexpr int kSteps[] = {127, -127, 128, -128, 40000, -40000, 0, 1, -1, 65535, -65535};
            const int step = kSteps[rng() % std::size(kSteps)];
            // The sum needs more than 16 bits: 30000 + 40000 = 70000 is cut to 65535, a real step
            // of 35535. A further upward step at that end then gives a difference of 0, so the cut
            // also yields flat pairs, and 65535 or -65535 lands on an end of the range from any
            // value.
            value = std::clamp(value + step, 0, 65535);
            v[std::size_t(y) * width + x] = static_cast<std::uint16_t>(value);
        }
    }
    return v;
}

std::vector<std::uint16_t> RampImage(int width, int height) {
    // Neighbours in a row differ by 7, which fits a one-byte difference, so this is the image that
    // must shrink. At 301 x 37 the largest value is 300 * 7 + 36 * 3 = 2208 and nothing wraps. Raw
    // pixels take 22274 bytes; the size check allows 13364, against 11137 pixels at a byte each
    // plus what the rows need for themselves.
    std::vector<std::uint16_t> v(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) v[std::size_t(y) * width + x] = static_cast<std::uint16_t>(x * 7 + y * 3);
    return v;
}

// Saves smooth and noisy frames raw and packed under several cameras, then reads each file twice:
// with sbigtopgm as an independent judge and with CSbig::Read for the exact round trip. For packed
// files sbigtopgm still has to accept the file and report the right size, even though its pixels
// are not compared.
TEST_F(SbigFiles, WritesReadBackBySbigtopgmAndOurReader) {
    struct Row {
        const char* name;
        bool noise, compressed;
        unsigned long subtype;
        const char* camera;
    };
    const Row rows[] = {
        {"ramp", false, false, 16, "ST-7"},           {"ramp_packed", false, true, 16, "ST-7"},
        {"noise", true, false, 32, "ST-8"},           {"noise_packed", true, true, 32, "ST-8"},
        {"noise_generic", true, true, 16384, "SBIG"}, {"ramp_stv", false, true, 1024, "STV"},
    };
    const int width = 301, height = 37;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto pixels = row.noise ? NoiseImage(width, height) : RampImage(width, height);
        const auto image = MakeImage(DataTypeInt16, width, height, pixels.data());
        const fs::path path = *dir_ / (std::string(row.name) + ".sbig");
        // Compression travels as an extra bit in the subtype given to Write. After reading,
        // GetSbigType returns the camera flag without that bit, and the packed state shows up in
        // the format text instead, which is where GetSbigCompression finds it.
        const unsigned long subtype = row.subtype | (row.compressed ? CSbig::kCompressionBit : 0);
        ASSERT_EQ(CSbig::Write(image.get(), path, subtype), 0);
        const std::string source(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 2);

        const auto r = lumivex::test::RunChild({"/usr/bin/sbigtopgm", path.string()});
        ASSERT_EQ(r.exit_code, 0);
        int w = 0, h = 0;
        const std::string decoded = PgmPixels(r.out, w, h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        // sbigtopgm adds each byte difference to the row's last 16-bit value
        // rather than to the pixel before, so it reads compressed rows
        // wrongly wherever two differences follow each other; the round
        // trip through our reader checks those, sbigtopgm the raw ones.
        if (!row.compressed) {
            EXPECT_TRUE(decoded == source);
        }

        CImage back;
        ASSERT_EQ(CSbig::Read(Keep(Policy::FixedSize, 4096), &back, path), 0);
        EXPECT_TRUE(lumivex::test::InterleavedBytes(back) == source);
        EXPECT_EQ(CSbig::GetSbigType(&back), row.subtype);
        EXPECT_EQ(back.GetOrgFileFormat(), std::string("SBIG ") + row.camera + (row.compressed ? " (圧縮)" : ""));
        EXPECT_EQ(CSbig::GetSbigCompression(back.GetOrgFileFormat()), row.compressed ? 1 : 0);
    }
    // Smooth rows take a byte a pixel, noise nearly the raw size.
    EXPECT_LT(fs::file_size(*dir_ / "ramp_packed.sbig") - 2048, (fs::file_size(*dir_ / "ramp.sbig") - 2048) * 6 / 10);
}

// Lines that came in with a frame go out again unchanged and in the same order when it is saved
// under its own camera, 8 for the ST-6. The size lines must agree with the frame, as a reader
// depends on them.
TEST_F(SbigFiles, SavingAReadFrameKeepsItsHeaderLines) {
    CImage image;
    const fs::path source = *dir_ / "ramp_small.sbig";
    ASSERT_EQ(CSbig::Read(Keep(Policy::WholeImage), &image, source), 0);
    const fs::path copy = *dir_ / "ramp_small_copy.sbig";
    ASSERT_EQ(CSbig::Write(&image, copy, 8), 0);
    const std::string bytes = ReadBytes(copy);
    // Header lines end in line feed then carriage return, in that order, and a 0x1A byte follows
    // the End line. This text is 60 bytes long, so 1988 zero bytes must fill the header up to
    // 2048, where the pixels begin.
    const std::string lines = "ST-6 Image\n\rHeight = 4\n\rWidth = 6\n\rSat_level = 65535\n\rEnd\n\r\x1a";
    EXPECT_EQ(bytes.substr(0, lines.size()), lines);
    EXPECT_EQ(bytes.substr(lines.size(), 2048 - lines.size()), std::string(2048 - lines.size(), '\0'));
    EXPECT_EQ(bytes.size(), 2048u + 6 * 4 * 2);
    EXPECT_EQ(bytes.substr(2048), ReadBytes(source).substr(2048));
}

// Follows an 8-bit ST-4 frame through our reader, our writer and st4topgm, and then reads it under
// names and with pixels that suggest another kind. Such a frame has no header in front: its pixels
// start at the first byte.
TEST_F(SbigFiles, St4FramesReadAndWriteExactly) {
    const fs::path path = *dir_ / "frame.st4";
    CImage image;
    ASSERT_EQ(CSbig::Read(Keep(Policy::FixedSize, 4096), &image, path), 0);
    EXPECT_EQ(image.GetBitsPixel(), DataTypeInt8);
    EXPECT_EQ(image.GetWidth(), 192);
    EXPECT_EQ(image.GetHeight(), 165);
    EXPECT_EQ(image.GetSourceType(), SourceTypeInt8);
    const std::string expect = ReadBytes(*dir_ / "frame.expect");
    EXPECT_TRUE(lumivex::test::InterleavedBytes(image) == expect);
    EXPECT_EQ(CSbig::GetSbigType(&image), 1u);
    EXPECT_EQ(image.GetOrgFileFormat(), "SBIG ST-4");
    ASSERT_FALSE(Cards(image).empty());
    EXPECT_EQ(Cards(image)[0], "COMMENT [ST-4] Note = This was created by Pgmtost4");

    const fs::path out = *dir_ / "written.st4";
    ASSERT_EQ(CSbig::Write(&image, out, 1), 0);
    // An ST-4 file has one fixed size: 192 * 165 = 31680 bytes of pixels and 192 more behind them,
    // 31872 in all.
    EXPECT_EQ(fs::file_size(out), 31872u);
    const auto r = lumivex::test::RunChild({"/usr/bin/st4topgm", out.string()});
    ASSERT_EQ(r.exit_code, 0);
    int w = 0, h = 0;
    // PgmPixels fills w and h during this call, so the size checks have to come after it.
    EXPECT_TRUE(PgmPixels(r.out, w, h) == expect);
    EXPECT_EQ(w, 192);
    EXPECT_EQ(h, 165);
    // The same frame under the front's default name is still an ST-4 file.
    const fs::path named = *dir_ / "frame_as.sbig";
    fs::copy_file(out, named, fs::copy_options::overwrite_existing);
    CImage again;
    ASSERT_EQ(CSbig::Read(Keep(Policy::WholeImage), &again, named), 0);
    EXPECT_TRUE(lumivex::test::InterleavedBytes(again) == expect);
    // Pixels that begin like a header's first line do not make one.
    CImage lookalike;
    const fs::path fixture = fs::path(SBIG_TEST_DIR) / "fixtures" / "st4_pixels_like_a_header.sbig";
    ASSERT_EQ(CSbig::Read(Keep(Policy::WholeImage), &lookalike, fixture), 0);
    EXPECT_EQ(lumivex::test::InterleavedBytes(lookalike), ReadBytes(fixture).substr(0, 192 * 165));
    EXPECT_EQ(CSbig::GetSbigType(&lookalike), 1u);
}

// A frame that ends early is refused, whatever part is missing: netpbm's
// raw frame and ST-4 frame, and one of our compressed ones, each cut to
// half, nine tenths and one byte short.
TEST_F(SbigFiles, FramesCutShortAreRefused) {
    const int width = 301, height = 37;
    const auto pixels = RampImage(width, height);
    const auto image = MakeImage(DataTypeInt16, width, height, pixels.data());
    const fs::path packed = *dir_ / "cut_packed.sbig";
    ASSERT_EQ(CSbig::Write(image.get(), packed, 16 | CSbig::kCompressionBit), 0);
    for (const fs::path& whole : {*dir_ / "ramp_medium.sbig", *dir_ / "frame.st4", packed}) {
        const std::string bytes = ReadBytes(whole);
        CImage complete;
        // The uncut file must read first. Otherwise a file that was bad from the start would make
        // every cut below look properly refused.
        ASSERT_EQ(CSbig::Read(Keep(Policy::WholeImage), &complete, whole), 0) << whole;
        for (const std::size_t keep : {bytes.size() / 2, bytes.size() * 9 / 10, bytes.size() - 1}) {
            // The cut file keeps the extension of its source, so it is offered to the reader under
            // the same kind of name. For the ST-4 frame of 31872 bytes the three lengths are
            // 15936, 28684 and 31871.
            const fs::path cut = *dir_ / ("cut_" + std::to_string(keep) + whole.extension().string());
            // The stream is a temporary that closes at the end of this statement, so the bytes are
            // on file before Read opens it.
            std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(keep));
            CImage image;
            EXPECT_NE(CSbig::Read(Keep(Policy::WholeImage), &image, cut), 0)
                << whole.filename() << " cut to " << keep << " of " << bytes.size() << " bytes";
        }
    }
}

// The kind of a file follows its layout under every SBIG name: pixels that
// spell a whole header leave an ST-4 frame one, and a 16-bit frame that
// fills a file of the ST-4 size stays 16-bit.
TEST(SbigKinds, AFileOfTheSt4SizeIsReadByItsLayout) {
    // The last row is the reason size alone cannot decide the kind: 64 * 233 * 2 = 29824 bytes of
    // pixels after a 2048-byte header make 31872, exactly the size of an ST-4 file. The pixels are
    // therefore compared from byte 0 for the ST-4 rows and from byte 2048 for this one.
    struct Row {
        const char* name;
        int width, height;
        unsigned long subtype;
    };
    const Row rows[] = {
        {"st4_pixels_like_a_whole_header.sbig", 192, 165, 1},
        {"st4_pixels_like_a_whole_header.st7", 192, 165, 1},
        {"st4_pixels_like_a_compressed_header.st7", 192, 165, 1},
        {"frame_of_the_st4_size.sbig", 64, 233, 16},
    };
    const fs::path dir = fs::path(SBIG_TEST_DIR) / "fixtures";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = ReadBytes(dir / row.name);
        CImage image;
        ASSERT_EQ(CSbig::Read(Keep(Policy::WholeImage), &image, dir / row.name), 0);
        EXPECT_EQ(image.GetWidth(), row.width);
        EXPECT_EQ(image.GetHeight(), row.height);
        EXPECT_EQ(CSbig::GetSbigType(&image), row.subtype);
        const bool st4 = row.subtype == 1;
        EXPECT_EQ(image.GetBitsPixel(), st4 ? DataTypeInt8 : DataTypeInt16);
        EXPECT_TRUE(lumivex::test::InterleavedBytes(image) == (st4 ? bytes.substr(0, 192 * 165) : bytes.substr(2048)));
        CImage header;
        ASSERT_EQ(CSbig::ReadHeader(&header, dir / row.name), 0);
        EXPECT_EQ(header.GetWidth(), row.width);
    }
}

TEST(SbigRules, SubtypeExtensionWritableAndCompressionTables) {
    struct Ext {
        unsigned long subtype;
        const char* extension;
        int expect;
    };
    // The rules these rows fix: case does not matter, the SBIG name goes with an ST-4 as well as
    // with other cameras, a camera's own extension goes with that camera alone, and the
    // compression bit has no influence. The match is on the whole extension, so an empty one or a
    // trailing space fails.
    const Ext exts[] = {
        {1, "ST4", 1},      {1, "st4", 1},     {16, "st7", 1},
        {16, "ST8", 0},     {128, "237", 1},   {16, "SBIG", 1},
        {1, "sbig", 1},     {65536, "STI", 1}, {65536, "sti", 1},
        {32768, "STT", 1},  {2, "ST4X", 1},    {2, "ST4", 0},
        {64, "ST5C", 1},    {1024, "STV", 1},  {8192, "ST4K", 1},
        {16384, "SBIG", 1}, {16384, "ST7", 0}, {16 | CSbig::kCompressionBit, "ST7", 1},
        {16, "", 0},        {16, "ST7 ", 0},
    };
    for (const Ext& e : exts) EXPECT_EQ(CSbig::IsSbigType(e.subtype, e.extension), e.expect) << e.extension;

    struct Size {
        int width, height;
        unsigned long subtype;
        int expect;
    };
    // An ST-4 save needs exactly 192 x 165, while the other subtypes here take 190 x 165 and even
    // 1 x 1. The images are 16-bit in the ST-4 rows too, so it is the size that this answer turns
    // on.
    const Size sizes[] = {{192, 165, 1, 1}, {190, 165, 1, 0}, {192, 164, 1, 0}, {190, 165, 16, 1}, {1, 1, 8, 1}};
    for (const Size& s : sizes) {
        const std::vector<std::uint8_t> zero(std::size_t(s.width) * s.height * 2);
        const auto image = MakeImage(DataTypeInt16, s.width, s.height, zero.data());
        EXPECT_EQ(CSbig::IsWritable(image.get(), s.subtype), s.expect) << s.width << "x" << s.height;
    }

    struct Text {
        const char* format;
        int expect;
    };
    // The third text contains the word for compressed inside the word for uncompressed and must
    // give 0. A search for the bare word would be wrong; the opening bracket directly before it
    // counts, wherever in the text it stands.
    const Text texts[] = {{"SBIG ST-7 (圧縮)", 1}, {"SBIG ST-7", 0}, {"BMP (無圧縮)", 0}, {"(圧縮) SBIG", 1}, {"", 0}};
    for (const Text& t : texts) EXPECT_EQ(CSbig::GetSbigCompression(t.format), t.expect) << t.format;

    EXPECT_EQ(lumivex::sbig::SubtypeText(16), lumivex::SbigSubtypeText(16));
    // Walks the sixteen single-bit flags from 2 to 65536. Besides matching the program's own
    // names, each text must lead back to its flag, so no two of these flags may share a text.
    for (unsigned long flag = 2; flag <= 65536; flag <<= 1) {
        EXPECT_EQ(lumivex::sbig::SubtypeText(flag), lumivex::SbigSubtypeText(static_cast<int>(flag))) << flag;
        EXPECT_EQ(lumivex::sbig::SubtypeOfText(lumivex::sbig::SubtypeText(flag)), flag) << flag;
    }
}

// Fixes the return codes callers depend on: 5 for an image that cannot be stored or is null, 2 for
// a target that cannot be written, 3 for a missing source. A refused save must not leave a file
// behind, nor change one that was there.
TEST(SbigRules, BadImagesAndTargetsGiveTheirCodes) {
    const auto dir = lumivex::test::MakeTempDir("sbig-bad");
    const std::vector<std::uint8_t> pixels(190 * 165 * 2, 7);
    const auto wrongSize = MakeImage(DataTypeInt8, 190, 165, pixels.data());
    EXPECT_EQ(CSbig::Write(wrongSize.get(), dir / "a.st4", 1), 5);
    const auto eightBits = MakeImage(DataTypeInt8, 10, 10, pixels.data());
    EXPECT_EQ(CSbig::Write(eightBits.get(), dir / "a.sbig", 16), 5);
    const auto real = MakeImage(DataTypeReal32, 10, 10, pixels.data());
    EXPECT_EQ(CSbig::Write(real.get(), dir / "a.sbig", 16), 5);
    EXPECT_FALSE(fs::exists(dir / "a.sbig"));
    EXPECT_FALSE(fs::exists(dir / "a.st4"));
    // A target that may not be written stays as it was.
    const auto good = MakeImage(DataTypeInt16, 10, 10, pixels.data());
    const fs::path locked = dir / "locked.sbig";
    std::ofstream(locked) << "old";
    fs::permissions(locked, fs::perms::owner_read);
    // Root may write to a read-only file, so the check is skipped there. For other users the
    // folder stays writable, and a rename needs no more than that; a Write that replaces the file
    // by renaming has to look at the target's own permissions to return 2.
    if (::geteuid() != 0) {
        EXPECT_EQ(CSbig::Write(good.get(), locked, 16), 2);
        EXPECT_EQ(ReadBytes(locked), "old");
    }
    EXPECT_EQ(CSbig::Write(good.get(), dir / "no_folder" / "x.sbig", 16), 2);
    EXPECT_EQ(CSbig::Read(Keep(Policy::WholeImage), nullptr, locked), 5);
    CImage image;
    EXPECT_EQ(CSbig::Read(Keep(Policy::WholeImage), &image, dir / "missing.sbig"), 3);
}

// A compressed row's length has two bytes, and a row of noise is stored raw
// at two bytes a pixel: 32767 pixels still read back, a wider compressed
// save is refused and leaves the target as it was.
TEST(SbigRules, CompressedRowsBeyondTheirLengthFieldAreRefused) {
    const auto dir = lumivex::test::MakeTempDir("sbig-wide");
    constexpr unsigned long kPacked = 16 | CSbig::kCompressionBit;
    // At 32767 pixels a raw row is 65534 bytes and fits a two-byte length, whose largest value is
    // 65535. One pixel more gives 65536, which does not fit.
    for (const int width : {32767, 32768}) {
        std::vector<std::uint16_t> noise(static_cast<std::size_t>(width));
        // Alternating 3 and 60000 makes each difference 59997 in size, far beyond one byte, so
        // packing gains nothing and the row has its full raw length.
        for (int x = 0; x < width; ++x) noise[std::size_t(x)] = static_cast<std::uint16_t>(x % 2 ? 60000 : 3);
        const auto image = MakeImage(DataTypeInt16, width, 1, noise.data());
        const fs::path path = dir / ("w" + std::to_string(width) + ".sbig");
        std::ofstream(path) << "old";
        if (width <= 32767) {
            ASSERT_EQ(CSbig::Write(image.get(), path, kPacked), 0);
            CImage back;
            ASSERT_EQ(CSbig::Read(Keep(Policy::WholeImage, 1 << 16), &back, path), 0);
            EXPECT_TRUE(lumivex::test::InterleavedBytes(back) == lumivex::test::InterleavedBytes(*image));
        } else {
            EXPECT_EQ(CSbig::Write(image.get(), path, kPacked), 5);
            EXPECT_EQ(ReadBytes(path), "old");
            // Raw rows carry no length, so the width refused above is accepted here and the old
            // text is replaced.
            EXPECT_EQ(CSbig::Write(image.get(), path, 16), 0);
        }
    }
}

TEST(SbigRules, HostileFilesEndInTheirCodes) {
    struct Row {
        const char* name;
        int code;
        bool header;  // the fault lies in the header, so ReadHeader sees it too
    };
    // Each broken file must give 7. The rows marked false have a sound header and break inside the
    // packed rows, so ReadHeader still returns 0 for them. A packed file whose rows run past the
    // end counts as a header fault: ReadHeader has to refuse it too.
    const Row rows[] = {
        {"empty.sbig", 7, true},
        {"missing_height.sbig", 7, true},
        {"missing_width.sbig", 7, true},
        {"zero_width.sbig", 7, true},
        {"oversized_width.sbig", 7, true},
        {"negative_height.sbig", 7, true},
        {"width_not_a_number.sbig", 7, true},
        {"width_with_decimal_comma.sbig", 7, true},
        {"no_end.sbig", 7, true},
        {"end_past_header.sbig", 7, true},
        {"line_without_terminator.sbig", 7, true},
        {"header_only.sbig", 7, true},
        {"rows_past_end.sbig", 7, true},
        {"sizes_beyond_file.sbig", 7, true},
        {"compressed_sizes_beyond_file.sbig", 7, true},
        {"compressed_length_above_row.sbig", 7, false},
        {"compressed_delta_past_row.sbig", 7, false},
        {"compressed_escape_past_row.sbig", 7, false},
        {"compressed_value_below_zero.sbig", 7, false},
        {"compressed_value_above_16_bits.sbig", 7, false},
        {"compressed_bytes_left_in_row.sbig", 7, false},
        {"compressed_rows_past_file.sbig", 7, true},
        {"st4_wrong_size.st4", 7, true},
        {"st4_without_trailer_mark.st4", 7, true},
    };
    const fs::path dir = fs::path(SBIG_TEST_DIR) / "fixtures";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CImage image;
        EXPECT_EQ(CSbig::Read(Keep(Policy::FixedSize, 4096), &image, dir / row.name), row.code);
        // Some of these faults come to light after decoding has begun. Even then the caller's
        // image must end up empty and without an open step, never holding part of a frame.
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_FALSE(Recorded(image));
        CImage header;
        EXPECT_EQ(CSbig::ReadHeader(&header, dir / row.name), row.header ? row.code : 0);
    }
}

// Goes through the program's registries instead of calling CSbig directly: the library registers
// its functions, the test fetches reader and writers back and makes a round trip with them. Both
// registries are global, so the writers are saved first and put back at the end, where the readers
// are reset as well.
TEST_F(SbigFiles, TheFrontReadsAndSavesThroughTheRegisteredLibrary) {
    lumivex::ImageReaders::Reset();
    const auto saved = lumivex::GetFormatWriters();
    lumivex::sbig::RegisterSbigLibrary();
    const auto w = lumivex::GetFormatWriters();
    ASSERT_TRUE(w.writeSbig && w.sbigType && w.sbigIsType && w.sbigIsWritable && w.sbigCompression);
    EXPECT_EQ(w.sbigIsType(16, "sbig"), 1);
    EXPECT_EQ(w.sbigCompression("SBIG ST-7 (圧縮)"), 1);

    const auto reader = lumivex::ImageReaders::Get(ImageFileType::kSbig);
    ASSERT_TRUE(reader.read && reader.readHeader);
    CImage image;
    lumivex::ImageReadRequest request;
    request.manager = Keep(Policy::WholeImage);
    request.image = &image;
    request.path = *dir_ / "ramp_small.sbig";
    request.type = ImageFileType::kSbig;
    ASSERT_EQ(reader.read(request), 0);
    EXPECT_EQ(w.sbigType(&image), 8);
    const fs::path out = *dir_ / "front.sbig";
    ASSERT_EQ(w.writeSbig(&image, out.string(), 8 | CSbig::kCompressionBit, {}, nullptr, nullptr), 0);
    CImage back;
    ASSERT_EQ(CSbig::Read(Keep(Policy::WholeImage), &back, out), 0);
    EXPECT_EQ(lumivex::test::InterleavedBytes(back), lumivex::test::InterleavedBytes(image));

    // The front's own save of a frame it read: the default name and the
    // subtype's own pass its checks, another camera's name is refused.
    CZylImage frame;
    ASSERT_EQ(CSbig::Read(Keep(Policy::WholeImage), &frame, *dir_ / "ramp_small.sbig"), 0);
    struct Save {
        const char* name;
        int saved;
    };
    // The frame is an ST-6, so .ST6 and the general .sbig pass and .st7 does not. WriteSbigFile
    // returns 1 for success, unlike CSbig::Write, where success is 0. Only the bytes from 2048 on
    // are compared, which leaves the header text out of it.
    for (const Save save : {Save{"default.sbig", 1}, Save{"own.ST6", 1}, Save{"other.st7", 0}}) {
        const fs::path target = *dir_ / save.name;
        EXPECT_EQ(CZylImageIO::WriteSbigFile(&frame, target.string(), 0), save.saved) << save.name;
        EXPECT_EQ(fs::exists(target), save.saved == 1) << save.name;
        if (save.saved) {
            EXPECT_EQ(ReadBytes(target).substr(2048), ReadBytes(*dir_ / "ramp_small.sbig").substr(2048));
        }
    }
    lumivex::SetFormatWriters(saved);
    lumivex::ImageReaders::Reset();
}

// An ST-7 frame with values below zero (a dark subtracted past them), the
// frame times 8 (beyond 16 bits) and the frame with undefined pixels (a
// division by zero), and an ST-4 frame with undefined pixels, as the
// program holds them (floats), saved by the front's plain save: its one
// question names the loss, No writing nothing; after Yes the file holds
// every value of 0 ... 65535 (ST-4: 255) as it is, the others at the
// range's ends and the undefined pixels at its top, as our reader and
// netpbm's sbigtopgm and st4topgm read it (an SBIG file has no offset to
// move the values by, nor a value for an undefined pixel).
TEST_F(SbigFiles, TheFrontWritesEveryValueTheRangeHoldsAsItIs) {
    const auto saved = lumivex::GetFormatWriters();
    lumivex::sbig::RegisterSbigLibrary();
    std::vector<std::string> asked;
    int answer = lumivex::IDYES;
    lumivex::FileIoUi boxes;
    // The box captures asked and answer by reference, so changing answer later changes the reply.
    // It also means the box must be taken down before the test returns, as the empty FileIoUi at
    // the end does.
    boxes.messageBox = [&](const std::string& text, const std::string&, unsigned type) {
        asked.push_back(text);
        // The mask keeps the button set and the default button and drops the icon bits between
        // them, so the test does not depend on the icon. The second button, No, has to be the
        // default.
        EXPECT_EQ(type & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
        return answer;
    };
    lumivex::SetFileIoUi(boxes);
    const int width = 40, height = 30;
    std::vector<std::uint16_t> pixels;
    // Values run from 0 to 39 * 211 + 29 * 1009 = 37490. With the offset of -100 the first pixel
    // alone falls below zero, to -100. Times 8 the largest becomes 299920, so all pixels above
    // 8191 pass the 16-bit limit and are expected as 65535.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(static_cast<std::uint16_t>((x * 211 + y * 1009) % 59000));
    const fs::path frame = *dir_ / "frame.ST7";
    ASSERT_EQ(CSbig::Write(MakeImage(DataTypeInt16, width, height, pixels.data()).get(), frame, 16), 0);
    const char* outside = "16 ビット整数に収まらない値 (範囲の端の値で保存されます)";
    struct Row {
        const char* name;
        fs::path source;
        const char* extension;
        double scale, offset;
        bool undefined;  // pixels 5, 77 and 400
        const char* loss;
    };
    const Row rows[] = {
        {"below", frame, ".ST7", 1.0, -100.0, false, outside},
        {"times8", frame, ".ST7", 8.0, 0.0, false, outside},
        {"undefined", frame, ".ST7", 1.0, 0.0, true, "未定義のピクセル 3 個 (65535 で保存されます)"},
        {"undefined4", *dir_ / "frame.st4", ".st4", 1.0, 0.0, true, "未定義のピクセル 3 個 (255 で保存されます)"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CZylImage image;
        ASSERT_EQ(CSbig::Read(Keep(Policy::WholeImage, 1 << 16), &image, row.source), 0);
        const bool st4 = image.GetBitsPixel() == DataTypeInt8;
        // The stored bytes must be taken before ChangeBits, since afterwards the image holds
        // floats. They are the source of the expected values for the ST-4 frame.
        const std::string stored = lumivex::test::InterleavedBytes(image);
        ASSERT_TRUE(image.ChangeBits(DataTypeReal32, true, ImageChangeBitsLevel::Raw));
        const double top = st4 ? 255.0 : 65535.0;
        std::string kept;
        for (int y = 0, i = 0; y < image.GetHeight(); ++y) {
            auto* line = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, y, 0, false, false));
            for (int x = 0; x < image.GetWidth(); ++x, ++i) {
                // The cast to an unsigned byte matters where char is signed: a pixel of 200 would
                // otherwise count as -56.
                const double held =
                    st4 ? static_cast<std::uint8_t>(stored[std::size_t(i)]) : pixels[std::size_t(i)] * 1.0;
                const bool undefined = row.undefined && (i == 5 || i == 77 || i == 400);
                const double v = held * row.scale + row.offset;
                // The values stay far below 2^24, so a float holds them exactly and the comparison
                // needs no tolerance.
                line[x] = undefined ? NAN : static_cast<float>(v);
                // An undefined pixel is expected at the top of the range, 65535 or 255, whatever
                // value stood there before; the others are clamped to the range.
                const double k = undefined ? top : std::clamp(v, 0.0, top);
                if (st4) {
                    kept.push_back(static_cast<char>(static_cast<std::uint8_t>(k)));
                } else {
                    const auto k16 = static_cast<std::uint16_t>(k);
                    kept.append(reinterpret_cast<const char*>(&k16), 2);
                }
            }
        }
        const fs::path path = *dir_ / (std::string(row.name) + row.extension);
        // No has to come first: after Yes the file exists, and the check that a refusal writes
        // nothing could not pass. The same image is then saved again, so a refused save must leave
        // it fit for use.
        for (const int given : {lumivex::IDNO, lumivex::IDYES}) {
            asked.clear();
            answer = given;
            ASSERT_EQ(CZylImageIO::WriteSbigFile(&image, path.string(), 0), given == lumivex::IDYES ? 1 : 0);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_NE(asked[0].find(std::string("・") + row.loss), std::string::npos) << asked[0];
            EXPECT_EQ(fs::exists(path), given == lumivex::IDYES) << "No writes nothing";
        }
        CImage back;
        ASSERT_EQ(CSbig::Read(Keep(Policy::WholeImage), &back, path), 0);
        EXPECT_TRUE(lumivex::test::InterleavedBytes(back) == kept);
        const auto r = lumivex::test::RunChild({st4 ? "/usr/bin/st4topgm" : "/usr/bin/sbigtopgm", path.string()});
        ASSERT_EQ(r.exit_code, 0);
        int w = 0, h = 0;
        EXPECT_TRUE(PgmPixels(r.out, w, h) == kept);
    }
    lumivex::SetFileIoUi({});
    lumivex::SetFormatWriters(saved);
}

}  // namespace
