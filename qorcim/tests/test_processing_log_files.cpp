// The FITS and JPEG files of the log, read back by independent readers:
// fitsverify and astropy (Debian's Python) for FITS, libjpeg's decoder for
// the pictures, whose quantisation tables must be those of quality 90.
#include "LogTestSupport.h"

#include "platform/CLocaleText.h"
#include "ChildProcess.h"
#include "qorcim/ImageLogging.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using lumivex::image::logging::Logger;

namespace {

class ProcessingLogFiles : public imagetest::ImageMemory {
protected:
    fs::path folder = lumivex::test::MakeTempDir("logfiles");
    fs::path page = folder / "log.html";
};

// The card must not exceed 80 characters: the subtraction is unsigned, so a longer one would wrap
// to a huge count and make std::string throw.
std::string Padded(const std::string& card) { return card + std::string(80 - card.size(), ' '); }

// Shifting the bits out from the top byte down gives the same bytes on any host. For 1.0f, whose
// bits are 0x3F800000, the result is 3F 80 00 00.
std::string BigEndianFloat(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((u >> shift) & 0xFF);
    return s;
}

TEST_F(ProcessingLogFiles, FloatDumpIsOneHeaderBlockAndBottomUpBigEndianRows) {
    const float values[6] = {1.0f, -2.5f, 3.0f, 4.0f, 1e-7f, 6.0f};
    {
        Logger log;
        ASSERT_TRUE(log.open(page));
        log.dump(values, 3, 2);
    }
    const std::string file = logtest::ReadFile(folder / "img_0.fts");
    // FITS files are made of 2880-byte blocks. The nine cards take 720 bytes of the first and the
    // six floats 24 bytes of the second, so the file is exactly two blocks long.
    ASSERT_EQ(file.size(), 5760u);
    const std::string cards = Padded("SIMPLE  =                    T") +
                              Padded("BITPIX  =                  -32 / # of bits storing pixel values") +
                              Padded("NAXIS   =                    2 / # of axes in frame") +
                              Padded("NAXIS1  =                    3 / # of pixels/row") +
                              Padded("NAXIS2  =                    2 / # of rows in frame") +
                              Padded("EXTEND  =                    T / Presence of FITS Extention") +
                              Padded("BZERO   =              0.0E+00 / Real = VAL x BSCALE + BZERO") +
                              Padded("BSCALE  =              1.0E+00 / Real = VAL x BSCALE + BZERO") + Padded("END");
    EXPECT_EQ(file.substr(0, cards.size()), cards);
    // The two kinds of block are filled differently: the header with spaces, the data with zero
    // bytes.
    EXPECT_EQ(file.substr(cards.size(), 2880 - cards.size()), std::string(2880 - cards.size(), ' '));
    std::string data;
    // The dump's last row comes first in the file: indices 3 to 5 are the second row of the 3 by 2
    // array, 0 to 2 the first.
    for (int i : {3, 4, 5, 0, 1, 2}) data += BigEndianFloat(values[i]);
    EXPECT_EQ(file.substr(2880, 24), data);
    EXPECT_EQ(file.substr(2904), std::string(5760 - 2904, '\0'));
}

// Every pixel type, colour images, scales that "%f" would lose, and images
// larger than the memory limit, against astropy and fitsverify.
TEST_F(ProcessingLogFiles, FitsFilesAreValidAndReadBackWithEveryValue) {
    if (!fs::exists(LUMIVEX_FITSVERIFY)) GTEST_SKIP() << "fitsverify is not installed";
    const struct {
        ImageDataType type;
        bool is_signed;
        int width, height, planes;
        double bscale, bzero;
    } cases[] = {
        {DataTypeInt8, false, 5, 3, 1, 1.0, 0.0},
        {DataTypeInt8, true, 4, 4, 3, 0.5, -3.0},
        {DataTypeInt16, true, 7, 5, 1, 1.0 / 3.0, -2.5},
        {DataTypeInt16, false, 6, 4, 1, 1.0, 0.0},
        {DataTypeInt16, false, 9, 2, 3, 1e-7, 100.0},
        {DataTypeInt16, false, 700, 500, 3, 1.0, 0.0},  // three times the memory limit
        {DataTypeInt32, true, 5, 5, 1, 2.0, 1e10},
        {DataTypeInt32, false, 8, 3, 1, 1.0, 0.0},
        {DataTypeInt32, false, 3, 3, 3, 0.125, 7.0},
        {DataTypeReal32, true, 11, 4, 1, 1.0, 0.0},
        {DataTypeReal32, true, 6, 6, 3, 2.0, 1.0},
        {DataTypeReal64, true, 5, 7, 1, 0.1, -7.0},
        {DataTypeReal64, true, 4, 3, 3, 1.0, 0.0},
    };
    std::string manifest;
    // Adds one manifest line and one .expect file of raw doubles in the host's byte order for each
    // FITS file. The Python script gets both through the folder, so the field order and the 8-byte
    // layout have to agree with what it reads.
    auto record = [&](const std::string& name, int bitpix, int w, int h, int planes, double bscale, double bzero,
                      const std::vector<double>& expected) {
        // "%a" writes the doubles in hexadecimal, so values such as 1/3 or 1e-7 pass through the
        // text without rounding. A single-plane image is recorded with 0 planes, meaning no third
        // axis.
        manifest += lumivex::text::format_c("%s %d %d %d %d %a %a\n", name.c_str(), bitpix, w, h,
                                            planes > 1 ? planes : 0, bscale, bzero);
        logtest::WriteFile(folder / (name + ".expect"),
                           std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 8));
    };
    std::vector<float> floats(4 * 3);
    std::vector<double> doubles(2 * 5);
    for (std::size_t i = 0; i < floats.size(); ++i) floats[i] = float(i) * 1.25f - 3.0f;
    // Every second value is near 1e300, far beyond the range of a float, so a dump that narrowed
    // doubles on the way would be noticed.
    for (std::size_t i = 0; i < doubles.size(); ++i) doubles[i] = double(i) / 7.0 + 1e300 * double(i % 2);
    {
        Logger log;
        ASSERT_TRUE(log.open(page));
        int n = 0;
        for (const auto& c : cases) {
            auto image =
                logtest::MakeImage(manager, c.type, c.width, c.height, c.planes, c.bscale, c.bzero, c.is_signed);
            imagetest::FillPattern(*image, 1000 + n);
            std::vector<double> expected;
            // Expected values run with x fastest, then y, then plane, starting at y = 0. They are
            // taken from the image before it is logged.
            for (int p = 0; p < c.planes; ++p)
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) expected.push_back(image->GetPixel(x, y, p));
            // FITS integers of 16 and 32 bits are signed, so unsigned samples are stored less 2^15
            // or 2^31 and BZERO makes up for it. With a scale of 1e-7 and a zero of 100, the
            // unsigned 16-bit case must show 100 + 32768 * 1e-7 = 100.0032768. Other types keep
            // their own zero.
            const bool offset = !c.is_signed && (c.type == DataTypeInt16 || c.type == DataTypeInt32);
            const double shift = !offset ? 0.0 : c.type == DataTypeInt16 ? 32768.0 : 2147483648.0;
            log.info("case", image.get());
            // The image type is passed as BITPIX itself, which relies on the ImageDataType values
            // being the FITS codes, like the -32 and -64 given for the dumps below.
            record("img_" + std::to_string(n++) + ".jpg.fts", c.type, c.width, c.height, c.planes, c.bscale,
                   c.bzero + shift * c.bscale, expected);
        }
        log.dump(floats.data(), 4, 3);
        record("img_" + std::to_string(n++) + ".fts", -32, 4, 3, 1, 1.0, 0.0,
               std::vector<double>(floats.begin(), floats.end()));
        log.dump(doubles.data(), 2, 5);
        record("img_" + std::to_string(n++) + ".fts", -64, 2, 5, 1, 1.0, 0.0, doubles);
    }
    logtest::WriteFile(folder / "cases.txt", manifest);
    // The logger is closed and the manifest written by now. The script's exit code decides the
    // test, and its output is shown on failure.
    const auto result = lumivex::test::RunChild({LUMIVEX_PYTHON, LOG_FITS_ORACLE, folder.string(), LUMIVEX_FITSVERIFY});
    EXPECT_EQ(result.exit_code, 0) << result.out;
}

// --- JPEG ---

struct Decoded {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    std::vector<unsigned char> pixels;
    std::vector<std::vector<int>> tables;  // natural order
};

struct DecodeErrors {
    // Must stay the first member: libjpeg hands back a pointer to pub, and JumpOnError casts it to
    // the whole struct to reach jump.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default handler ends the process.
// Jumping back into DecodeJpeg lets a bad file fail one test instead.
[[noreturn]] void JumpOnError(j_common_ptr c) { std::longjmp(reinterpret_cast<DecodeErrors*>(c->err)->jump, 1); }

Decoded DecodeJpeg(const fs::path& path) {
    Decoded d;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return d;
    DecodeErrors err;
    jpeg_decompress_struct cinfo;
    // Cleared before anything can fail, because the error path destroys the struct even when
    // creating it was what failed.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = &JumpOnError;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        d.ok = false;
        return d;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // The tables are known once the header is read. Empty slots are skipped, so the size of
    // d.tables is the number of tables the file defines.
    for (int t = 0; t < NUM_QUANT_TBLS; ++t)
        if (cinfo.quant_tbl_ptrs[t])
            d.tables.emplace_back(cinfo.quant_tbl_ptrs[t]->quantval, cinfo.quant_tbl_ptrs[t]->quantval + 64);
    jpeg_start_decompress(&cinfo);
    d.width = static_cast<int>(cinfo.output_width);
    d.height = static_cast<int>(cinfo.output_height);
    d.components = cinfo.output_components;
    d.pixels.resize(static_cast<std::size_t>(d.width) * d.height * d.components);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Samples are interleaved without row padding. The row address is worked out anew each
        // time because jpeg_read_scanlines advances output_scanline.
        JSAMPROW row = d.pixels.data() + std::size_t(cinfo.output_scanline) * d.width * d.components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    d.ok = true;
    return d;
}

// The example tables of the JPEG standard (ITU-T T.81 Annex K.1, natural
// order) and the IJG quality scaling: quality 90 scales them by 20 %,
// rounded, at least 1.
const int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
                              99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

std::vector<int> Quality90(const int* base) {
    std::vector<int> t(64);
    // Integer arithmetic with 50 added rounds to the nearest: a base of 16 gives 370 / 100 = 3,
    // and 99 gives 2030 / 100 = 20. The upper limit of 255 is the largest entry an 8-bit table can
    // hold.
    for (int i = 0; i < 64; ++i) t[i] = std::clamp((base[i] * 20 + 50) / 100, 1, 255);
    return t;
}

TEST_F(ProcessingLogFiles, JpegShowsTheImageTopRowFirstAtQuality90) {
    // The values are chosen to fit their types, as the casts below do not clamp: the grey ramp
    // peaks at 40 + 4 * 36 + 3 * 22 = 250. Its slope in y also makes a flipped picture miss by up
    // to 66.
    const struct {
        const char* what;
        ImageDataType type;
        bool is_signed;
        int width, height, planes;
        std::function<double(int, int, int)> value;  // stored value
        std::function<double(int, int, int)> shown;  // expected 8-bit sample of component c
        int components;
    } cases[] = {
        {"grey 8-bit", DataTypeInt8, false, 37, 23, 1, [](int x, int y, int) { return 40 + 4 * x + 3 * y; },
         [](int x, int y, int) { return 40 + 4 * x + 3 * y; }, 1},
        {"colour 8-bit", DataTypeInt8, false, 40, 30, 3,
         [](int x, int y, int p) { return p == 0   ? 100 + 3 * x
                                          : p == 1 ? 50 + 4 * y
                                                   : 200; },
         [](int x, int y, int c) { return c == 0   ? 100 + 3 * x
                                          : c == 1 ? 50 + 4 * y
                                                   : 200; }, 3},
        {"unsigned 16-bit through its levels", DataTypeInt16, false, 50, 20, 1,
         [](int x, int, int) { return 1000 + 80 * x; }, [](int x, int, int) { return 255.0 * (80 * x) / 4000.0; }, 1},
        {"two float planes: grey from the first", DataTypeReal32, true, 16, 26, 2,
         [](int, int y, int p) { return p == 0 ? 10.0 * y : 0.0; }, [](int, int y, int) { return 255.0 * y / 25.0; },
         1},
    };
    {
        Logger log;
        ASSERT_TRUE(log.open(page));
        for (const auto& c : cases) {
            auto image = logtest::MakeImage(manager, c.type, c.width, c.height, c.planes, 1.0, 0.0, c.is_signed);
            CVmImage& vm = *image->GetVmImage();
            for (int p = 0; p < c.planes; ++p)
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) {
                        std::uint8_t* at = vm.GetImageAdr(x, y, p, false, false);
                        const double v = c.value(x, y, p);
                        // Writes the stored samples directly. Whatever is neither 8-bit nor 16-bit
                        // is written as a float, so a case of another type needs its own branch
                        // here.
                        switch (c.type) {
                            case DataTypeInt8: *at = static_cast<std::uint8_t>(v); break;
                            case DataTypeInt16: {
                                const auto s = static_cast<std::uint16_t>(v);
                                std::memcpy(at, &s, 2);
                                break;
                            }
                            default: {
                                const auto s = static_cast<float>(v);
                                std::memcpy(at, &s, 4);
                            }
                        }
                    }
            image->SetDefaultLevel();
            // Set after the default levels so that these limits stand. They map 1000 to black and
            // 5000 to white: at x = 25 the stored 3000 should show as 127.5. The float case keeps
            // its default levels, where 0 to 250 spans the whole range and 50 shows as 51.
            if (c.type == DataTypeInt16) image->SetLevel(0, 1000.0, 5000.0);
            log.info(c.what, image.get());
        }
    }
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case logged exactly one image to a fresh page, so the file number is the index of
        // the case.
        const Decoded d = DecodeJpeg(folder / ("img_" + std::to_string(n++) + ".jpg"));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        ASSERT_EQ(d.components, c.components);
        // Grey needs only the luminance table; colour adds a second one for chrominance.
        ASSERT_EQ(d.tables.size(), c.components == 1 ? 1u : 2u);
        EXPECT_EQ(d.tables[0], Quality90(kLuminance));
        if (c.components == 3) {
            EXPECT_EQ(d.tables[1], Quality90(kChrominance));
        }
        double worst = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < c.components; ++k) {
                    const double got = d.pixels[(std::size_t(y) * c.width + x) * c.components + k];
                    worst = std::max(worst, std::abs(got - c.shown(x, y, k)));
                }
        // JPEG is lossy, so the samples are held to a largest error of 6 steps out of 255 rather
        // than to equality. The smooth ramps keep the loss that small.
        EXPECT_LE(worst, 6.0);
    }
}

TEST_F(ProcessingLogFiles, PictureTooTallForJpegLeavesOnlyTheTagAndTheFitsCopy) {
    // JPEG stores its dimensions in 16 bits, so a height of 70000 cannot be encoded, while FITS
    // has no such limit. The failure does not throw: info returns and the FITS copy is still
    // written.
    auto image = logtest::MakeImage(manager, DataTypeInt8, 1, 70000, 1);
    imagetest::FillPattern(*image, 7);
    {
        Logger log;
        ASSERT_TRUE(log.open(page));
        log.info("tall", image.get());
    }
    EXPECT_EQ(logtest::Entries(folder), (std::set<std::string>{"log.html", "img_0.jpg.fts"}));
    EXPECT_NE(logtest::ReadFile(page).find("<img src=\"img_0.jpg\"/>"), std::string::npos);
    const std::string fits = logtest::ReadFile(folder / "img_0.jpg.fts");
    // One header block, then 70000 one-byte samples rounded up to whole blocks: 72879 / 2880 = 25,
    // so 72000 bytes of data and 74880 in all.
    EXPECT_EQ(fits.size(), 2880u + (70000 + 2879) / 2880 * 2880);
    // NAXIS2 is the fifth card, so it starts at 4 * 80 = 320; its number is right-aligned to end
    // at column 30.
    EXPECT_EQ(fits.substr(320, 30), "NAXIS2  =                70000");
}

}  // namespace
