// The opens and the FITS save against independent readers and checkers
// (astropy, tifffile, Pillow, fitsverify), and what each open hands its
// reader, shown by recording readers registered for every type code.
#include "SpiTestSupport.h"

#include "open/OpenExecutors.h"

#include "qorspi/Catalogue.h"

#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorreg/Registry.h"
#include "platform/CLocaleText.h"
#include "qorimg/ZylImage.h"
#include "qorcim/VmImage.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace spitest {
namespace {

using lumivex::ImageParameters;
using R = lumivex::ImageProcExecResult;

// Filled by ReadOracle. Each entry of values holds one plane, so pixel (x, y) of plane p is
// values[p][y * width + x]. The sizes stay 0 when the reader's output cannot be parsed, which
// ExpectPixels then reports as a size mismatch.
struct Oracle {
    int width = 0, height = 0, planes = 0;
    std::vector<std::vector<float>> values;  // per plane, row by row
};

// Python's float.hex text ("-0x1.8p+3"), read without the process locale.
float HexFloat(const std::string& text) {
    // std::from_chars takes no "0x" in front of hex digits, and the sign stands before that
    // prefix, so the sign comes off first, then the prefix. "-0x1.8p+3" becomes "1.8p+3", is read
    // as 1.5 * 8 = 12 and is negated at the end to -12.
    const bool negative = !text.empty() && text[0] == '-';
    std::string digits = text.substr(negative ? 1 : 0);
    if (digits.rfind("0x", 0) == 0) digits = digits.substr(2);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::hex);
    // Parsing has to use up the whole text. A number followed by stray characters would otherwise
    // pass as the value of its readable beginning.
    EXPECT_TRUE(ec == std::errc() && end == digits.data() + digits.size()) << text;
    return static_cast<float>(negative ? -v : v);
}

// Runs read_oracle.py in a child process, which shares no reading code with the opens under test.
// Its first output line gives width, height and planes, and each following line gives one plane as
// hex floats, which carry the values without decimal rounding.
Oracle ReadOracle(const std::string& kind, const fs::path& path) {
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, (fs::path(SPI_TEST_DIR) / "read_oracle.py").string(), kind, path.string()});
    // Not fatal: the function has to return a value, which rules out ASSERT here. After a failure
    // the caller receives whatever could be parsed.
    EXPECT_EQ(r.exit_code, 0) << r.out;
    Oracle o;
    std::istringstream in(r.out);
    in >> o.width >> o.height >> o.planes;
    std::string line;
    // The extraction above stops in front of the line end. Without this call the first getline in
    // the loop would return the empty rest of the size line, and each plane would be taken from
    // the line before its own.
    std::getline(in, line);
    for (int p = 0; p < o.planes; ++p) {
        std::getline(in, line);
        std::istringstream values(line);
        std::vector<float> plane;
        std::string hex;
        while (values >> hex) plane.push_back(HexFloat(hex));
        o.values.push_back(std::move(plane));
    }
    return o;
}

// Our image against the oracle's rows, the oracle's first row at our row
// `flip ? height - 1 : 0`.
void ExpectPixels(const CZylImage& image, const Oracle& o, bool flip, const std::string& what) {
    // The sizes are fatal because the loops below index the oracle's rows by them. ASSERT leaves
    // only this function, so the calling test goes on with its next case.
    ASSERT_EQ(image.GetWidth(), o.width) << what;
    ASSERT_EQ(image.GetHeight(), o.height) << what;
    ASSERT_EQ(image.GetPlanes(), o.planes) << what;
    int differ = 0;
    for (int p = 0; p < o.planes; ++p)
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x) {
                // With a height of 4 and flip set, image row 0 is held against oracle row 3 and
                // image row 3 against oracle row 0.
                const int row = flip ? o.height - 1 - y : y;
                const float want = o.values[p][std::size_t(row) * o.width + x];
                // Exact comparison without a tolerance. The counter goes up at every differing
                // pixel, but only the first three print a message, so a wholly wrong image does
                // not flood the log. The check after the loops reports the total.
                if (image.GetPixelGrayRaw(x, y, p) != want && differ++ < 3)
                    ADD_FAILURE() << what << " at (" << x << ", " << y << ", " << p
                                  << "): " << image.GetPixelGrayRaw(x, y, p) << " vs " << want;
            }
    EXPECT_EQ(differ, 0) << what;
}

// One open and its expectation: the operation gets the fixture and the parameters, kind tells
// read_oracle.py which format to read, and flip says that the image's rows must run against the
// oracle's.
struct OpenCase {
    std::string what;
    std::string operation;
    std::string fixture;
    std::string kind;
    std::function<ImageParameters()> params;
    bool flip;
};

TEST(Opens, AgainstIndependentReaders) {
    EnsureCatalogue();
    const auto none = [] { return ImageParameters{}; };
    const std::vector<OpenCase> cases = {
        {"a float FITS image", "open_fits", "gray.fits", "fits", none, false},
        {"a colour FITS image", "open_fits", "color.fits", "fits", none, false},
        {"values on both sides of 0", "open_fits", "signed.fits", "fits", none, false},
        {"BSCALE and BZERO folded in", "open_fits", "scaled.fits", "fits", none, false},
        {"rows the other way", "open_fits", "gray.fits", "fits",
         [] {
             ImageParameters p;
             // The same fixture as the first case, so the row order is the only thing that differs
             // between the two expectations.
             p.set("bottom_up", true);
             return p;
         },
         true},
        {"through the file front", "open", "color.fits", "fits", none, false},
        {"16-bit TIFF", "open_tiff", "gray16.tif", "tiff", none, false},
        {"8-bit PNG", "open_png", "color.png", "png", none, false},
    };
    for (const auto& c : cases) {
        CZylImage image;
        // Fatal, since a failed open leaves no pixels worth comparing. This ends the whole test,
        // not just the case.
        ASSERT_EQ(lumivex::execute_open_image(c.operation, &image, Fixture(c.fixture), c.params(), nullptr), R::Success)
            << c.what;
        // Whatever type the file stores, the opened image is 32-bit float with scale 1 and zero 0.
        // The raw pixel values are therefore the physical ones, which lets ExpectPixels compare
        // them directly with the oracle's.
        EXPECT_EQ(image.GetBitsPixel(), DataTypeReal32) << c.what;
        EXPECT_EQ(image.GetBscale(), 1.0) << c.what;
        EXPECT_EQ(image.GetBzero(), 0.0) << c.what;
        ExpectPixels(image, ReadOracle(c.kind, Fixture(c.fixture)), c.flip, c.what);
    }
}

// Each operation gets the same FITS fixture, even open_gif and open_raw. The expected code tells
// the stages apart: InvalidParameters stands for a refused argument, while a read that fails gives
// MemoryError in the tests below.
TEST(Opens, RefusalsBeforeReading) {
    EnsureCatalogue();
    struct Refusal {
        std::string what, operation;
        std::function<ImageParameters()> params;
        R expected;
    };
    const auto with = [](auto f) { return std::function<ImageParameters()>(f); };
    const std::vector<Refusal> cases = {
        {"a parameter to open_gif", "open_gif", with([] {
             ImageParameters p;
             p.set("x", 1);
             return p;
         }),
         R::InvalidParameters},
        {"an unregistered plane method", "open_fits", with([] {
             ImageParameters p;
             // A well-formed enum name, but of a type that is no plane method. Here it refuses the
             // open, whereas raw_type in WhatEachOpenHandsItsReader accepts the same value and
             // falls back to raw data.
             p.set("plane_method", lumivex::ImageParameterValue::from_enum_name("lumivex.FlipMethod.MIRROR"));
             return p;
         }),
         R::InvalidParameters},
        {"open_raw without type", "open_raw", with([] {
             ImageParameters p;
             // All three sizes are valid, which leaves the absent type as the only ground for the
             // refusal.
             p.set("width", 2).set("height", 2).set("planes", 1);
             return p;
         }),
         R::InvalidParameters},
    };
    for (const auto& c : cases) {
        CZylImage image;
        EXPECT_EQ(lumivex::execute_open_image(c.operation, &image, Fixture("gray.fits"), c.params(), nullptr),
                  c.expected)
            << c.what;
        EXPECT_TRUE(image.IsEmpty()) << c.what;
    }
}

// open_raw: the layout is checked, then must lie inside the file.
TEST(Opens, RawLayouts) {
    EnsureCatalogue();
    const auto dir = lumivex::test::MakeTempDir("raw");
    const auto file = dir / "frame.raw";
    {
        // The inner block closes the stream, so all 100 bytes are on disk before an open measures
        // the file.
        std::ofstream out(file, std::ios::binary);
        const std::string bytes(100, '\x01');
        out << bytes;
    }
    struct Layout {
        int width, height, planes, skip;
        ImageDataType type;
        R expected;
    };
    // The first four layouts are wrong in themselves; two planes are refused although 5 * 5 * 2 =
    // 50 bytes would fit. The others are measured against the 100 bytes: 5 * 5 * 3 * 2 = 150 is
    // too long, 10 * 10 + 1 skipped byte = 101 is too long by one, and 5 * 5 * 4 = 100 fits
    // exactly.
    const std::vector<Layout> layouts = {
        {0, 5, 1, 0, DataTypeInt8, R::InvalidParameters},
        {5, -1, 1, 0, DataTypeInt8, R::InvalidParameters},
        {5, 5, 2, 0, DataTypeInt8, R::InvalidParameters},
        {5, 5, 1, -1, DataTypeInt8, R::InvalidParameters},
        {5, 5, 3, 0, DataTypeInt16, R::MemoryError},
        {10, 10, 1, 1, DataTypeInt8, R::MemoryError},
        {5, 5, 1, 0, DataTypeReal32, R::MemoryError /* 100 bytes fit: the reader is missing */},
    };
    for (const auto& l : layouts) {
        ImageParameters p;
        p.set("width", l.width).set("height", l.height).set("planes", l.planes).set("skip", l.skip);
        p.set("type", l.type);
        CZylImage image;
        EXPECT_EQ(lumivex::execute_open_image("open_raw", &image, file, p, nullptr), l.expected)
            << l.width << "x" << l.height << "x" << l.planes << " skip " << l.skip;
        // Both kinds of error must leave the image empty, the refused arguments as well as the
        // layouts that run past the file's end.
        EXPECT_TRUE(image.IsEmpty());
    }
}

// What the executors hand the readers of the front's registry.
struct Recorded {
    int calls = 0;
    lumivex::ImageReadRequest request;
    // A copy of what request.param pointed to during the read. The checks use this copy and not
    // the pointer kept in request, which need not be valid once the open has returned.
    CReadParam options;
};

// The returned reader holds a reference to r, so r must live until the reader is unregistered. The
// loops below therefore call ImageReaders::Reset before their Recorded goes out of scope.
lumivex::ImageFormatReader Recorder(Recorded& r) {
    lumivex::ImageFormatReader reader;
    reader.read = [&r](const lumivex::ImageReadRequest& request) {
        ++r.calls;
        r.request = request;
        r.options = *request.param;
        // A 2 x 2 16-bit image with a scale, so that the conversion shows.
        auto* image = static_cast<CZylImage*>(request.image);
        // The stored pixels are 0, so with scale 2 and zero 10 the converted value is 0 * 2 + 10 =
        // 10. A conversion that dropped the zero would show 0 instead.
        CZylImage filled(request.manager, DataTypeInt16, 2, 2, 1, 2.0, 10.0, 1, CZylImage::ProgressTarget{}, nullptr);
        // Swap hands the pixels to the caller's image without copying them; filled takes over the
        // old contents and frees them on leaving. The 0 returned next counts as a successful read.
        image->Swap(&filled);
        return 0;
    };
    return reader;
}

// A recorder takes the place of the real reader for each type code, so the test sees the exact
// request and options an operation builds without needing files in all these formats.
TEST(Opens, WhatEachOpenHandsItsReader) {
    EnsureCatalogue();
    namespace T = ImageFileType;
    struct Case {
        std::string operation;
        int type;
        std::function<ImageParameters()> params;
        std::function<void(const CReadParam&)> check;
    };
    const auto none = [] { return ImageParameters{}; };
    const auto nothing = [](const CReadParam&) {};
    // What a camera raw open passes on when no parameter is given: colour data, automatic colour
    // off and no dark frame.
    const auto colour = [](const CReadParam& o) {
        EXPECT_EQ(o.IsRawColorAuto(), 0);
        EXPECT_EQ(o.GetRawType(), RAW_READ_COLOR);
        EXPECT_EQ(o.GetRawDarkImage(), nullptr);
    };
    const std::vector<Case> cases = {
        {"open_mutoh", T::kMutohMtf, none, nothing},
        {"open_sbig", T::kSbig, none, nothing},
        {"open_jpeg", T::kJpeg, none, nothing},
        {"open_bmp", T::kBmp, none, nothing},
        {"open_gif", T::kGif, none, nothing},
        {"open_tiff", T::kTiff, none, nothing},
        {"open_png", T::kPng, none, nothing},
        {"open_canon", T::kCrw, none, colour},
        {"open_nikon", T::kNef, none, colour},
        {"open_pentax", T::kPef, none, colour},
        {"open_minolta", T::kMrw, none, colour},
        {"open_sony", T::kArw, none, colour},
        {"open_dng", T::kDng, none, colour},
        {"open_dng", T::kDng,
         [] {
             ImageParameters p;
             p.set("color_info", true).set("raw_type", RAW_READ_GRAY);
             return p;
         },
         [](const CReadParam& o) {
             EXPECT_EQ(o.IsRawColorAuto(), 1);
             EXPECT_EQ(o.GetRawType(), RAW_READ_GRAY);
         }},
        {"open_canon", T::kCrw,
         [] {
             ImageParameters p;
             p.set("raw_type", lumivex::ImageParameterValue::from_enum_name("lumivex.FlipMethod.MIRROR"));
             return p;
         },
         // Another type's value: raw data, since the colour flag is off.
         [](const CReadParam& o) { EXPECT_EQ(o.GetRawType(), RAW_READ_RAW); }},
        {"open_photocd", T::kPhotoCd,
         [] {
             ImageParameters p;
             p.set("resolution", 3);
             return p;
         },
         [](const CReadParam& o) { EXPECT_EQ(o.GetPcdResolution(), 3); }},
        {"open_raw", T::kByteImage,
         [] {
             ImageParameters p;
             // Three by two pixels in three planes of 16 bits make 36 bytes, and 4 skipped bytes
             // make 40. That fits the 64-byte file below, so the layout check lets the open
             // through to the reader.
             p.set("width", 3).set("height", 2).set("planes", 3).set("type", DataTypeInt16);
             p.set("big_endian", true).set("signed", false).set("skip", 4);
             return p;
         },
         [](const CReadParam& o) {
             EXPECT_EQ(o.GetWidth(), 3);
             EXPECT_EQ(o.GetHeight(), 2);
             EXPECT_EQ(o.GetPlanes(), 3);
             EXPECT_EQ(o.GetBitsPixel(), DataTypeInt16);
             EXPECT_EQ(o.GetByteOrder(), 1);
             EXPECT_EQ(o.GetSigned(), 0);
             EXPECT_EQ(o.GetHeaderSize(), 4);
         }},
    };
    const auto dir = lumivex::test::MakeTempDir("recorded");
    const auto file = dir / "any.bin";
    {
        std::ofstream out(file, std::ios::binary);
        // The contents do not matter because the recorder never looks at the file. Only the length
        // counts, for open_raw's check of the layout.
        out << std::string(64, '\0');
    }
    for (const auto& c : cases) {
        Recorded r;
        // Registered anew for each case, so operations that appear twice, such as open_dng, count
        // their calls from 0 in their own record.
        lumivex::ImageReaders::Register(c.type, Recorder(r));
        CZylImage image;
        EXPECT_EQ(lumivex::execute_open_image(c.operation, &image, file, c.params(), nullptr), R::Success)
            << c.operation;
        EXPECT_EQ(r.calls, 1) << c.operation;
        EXPECT_EQ(r.request.type, c.type) << c.operation;
        EXPECT_EQ(r.request.manager, lumivex::spec_vm_manager()) << c.operation;
        // The executors pass neither a window nor a caption, so a reader called by name has
        // nothing to attach a progress display to.
        EXPECT_FALSE(r.request.window) << c.operation;
        EXPECT_EQ(r.request.caption, nullptr) << c.operation;
        EXPECT_EQ(r.request.path, file) << c.operation;
        EXPECT_EQ(r.options.GetFileType(), c.type) << c.operation;
        c.check(r.options);
        // Float, scale folded in.
        EXPECT_EQ(image.GetBitsPixel(), DataTypeReal32) << c.operation;
        EXPECT_EQ(image.GetBscale(), 1.0) << c.operation;
        EXPECT_EQ(image.GetPixelGrayRaw(0, 0, 0), 10.0f) << c.operation;
        // Drops the recorder while r still exists; left registered, it would write through a
        // dangling reference on the next read of this type.
        lumivex::ImageReaders::Reset();
    }
    // The scanner and the clipboard are the front's types 23 and 24.
    for (const auto& [operation, type] :
         std::vector<std::pair<std::string, int>>{{"from_twain", T::kTwain}, {"from_clipboard", T::kClipboard}}) {
        Recorded r;
        lumivex::ImageReaders::Register(type, Recorder(r));
        CZylImage image;
        // These sources have no file, so they run through execute_generate_image without a path,
        // but end in the same reader registry as the opens.
        EXPECT_EQ(lumivex::execute_generate_image(operation, &image, {}, nullptr), R::Success) << operation;
        EXPECT_EQ(r.calls, 1) << operation;
        EXPECT_EQ(r.request.type, type) << operation;
        EXPECT_EQ(r.options.GetFileType(), type) << operation;
        EXPECT_EQ(r.request.manager, lumivex::spec_vm_manager()) << operation;
        EXPECT_EQ(image.GetBitsPixel(), DataTypeReal32) << operation;
        ImageParameters extra;
        extra.set("x", 1);
        CZylImage refused;
        EXPECT_EQ(lumivex::execute_generate_image(operation, &refused, extra, nullptr), R::InvalidParameters);
        // The count is still 1 from the successful read before. A 2 would mean that the device or
        // clipboard was read before the extra parameter was refused.
        EXPECT_EQ(r.calls, 1) << operation << ": read although refused";
        lumivex::ImageReaders::Reset();
    }
    // With no reader the open is an error and the image stays empty.
    CZylImage image;
    EXPECT_EQ(lumivex::execute_open_image("open_jpeg", &image, file, {}, nullptr), R::MemoryError);
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(lumivex::execute_generate_image("from_twain", &image, {}, nullptr), R::MemoryError);
}

TEST(Opens, SavedFitsPassesFitsverifyAndAstropy) {
    EnsureCatalogue();
    CZylImage image;
    ASSERT_EQ(lumivex::execute_open_image("open_fits", &image, Fixture("color.fits"), {}, nullptr), R::Success);
    const auto dir = lumivex::test::MakeTempDir("save");
    const auto saved = dir / "saved.fits";
    ASSERT_EQ(lumivex::execute_save_image("save_fits", &image, saved), R::Success);
    // fitsverify judges the structure of the file, and the oracle below judges its pixels. Either
    // could fail while the other passes.
    const auto verify = lumivex::test::RunChild({FITSVERIFY, "-q", saved.string()});
    EXPECT_EQ(verify.exit_code, 0) << verify.out;
    // The saved file is compared with the image in memory and not with the original fixture. No
    // flip, since the save must keep the row order.
    ExpectPixels(image, ReadOracle("fits", saved), false, "saved");
    EXPECT_EQ(lumivex::spi::execute_save_fits(nullptr, dir / "none.fits"), R::Failed);
    // A save without an image must fail before it creates anything, so not even an empty file may
    // remain.
    EXPECT_FALSE(fs::exists(dir / "none.fits"));
}

// A FITS file opened and saved keeps its rows and the sky position of every
// pixel whichever open read it, whatever the bottom-up setting said at the
// open and at the save: the image keeps the order its rows were read in, the
// save writes them back in it, and a step between moves the solution by it.
// astropy reads both files (fits_rows_oracle.py); a step that moves pixels
// changes the rows, never the sky of a pixel value.
TEST(Opens, ARoundTripKeepsTheFilesRowsAndSolution) {
    EnsureCatalogue();
    const auto dir = lumivex::test::MakeTempDir("fits-rows");
    const auto source = dir / "solved.fits";
    const auto oracle = (fs::path(SPI_TEST_DIR) / "fits_rows_oracle.py").string();
    const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, oracle, "make", source.string()});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    const auto bottomUp = [](bool on) {
        ImageParameters p;
        p.set("bottom_up", on);
        return p;
    };
    ImageParameters cropTop;
    // Cutting at the top renumbers the rows that remain: old row 5 becomes row 0. A sky solution
    // left unmoved would then place each pixel five rows off, which the comparison of positions
    // would show.
    cropTop.set("left", 0).set("top", 5).set("right", 48).set("bottom", 32);
    // One round trip: the setting is written before the open and again before the save, so the two
    // may disagree. sameRows is false for the crops, where the rows must differ but the sky
    // positions must still agree.
    struct Case {
        const char* what;
        bool openSetting, saveSetting;
        const char* open;
        ImageParameters openParams;
        const char* step;  // may be null
        ImageParameters stepParams;
        bool sameRows;
    };
    const Case cases[] = {
        {"open_fits, setting off", false, false, "open_fits", {}, nullptr, {}, true},
        {"open_fits, setting on", true, true, "open_fits", {}, nullptr, {}, true},
        {"open_fits bottom-up, setting off", false, false, "open_fits", bottomUp(true), nullptr, {}, true},
        {"open_fits bottom-up, setting on", true, true, "open_fits", bottomUp(true), nullptr, {}, true},
        {"open, setting off", false, false, "open", {}, nullptr, {}, true},
        {"open, setting on", true, true, "open", {}, nullptr, {}, true},
        {"open, the setting turned on before the save", false, true, "open", {}, nullptr, {}, true},
        {"open, the setting turned off before the save", true, false, "open", {}, nullptr, {}, true},
        {"open_fits, setting on, a crop of the top rows", true, true, "open_fits", {}, "crop", cropTop, false},
        {"open_fits bottom-up, setting off, a crop of the top rows", false, false, "open_fits", bottomUp(true), "crop",
         cropTop, false},
    };
    const auto setting = [](bool on) {
        // ASSERT inside this lambda leaves only the lambda. The test itself goes on, with the
        // failure recorded.
        ASSERT_EQ(lumivex::CRegistry::Write("IO", "FitsBottomUp", std::string(on ? "yes" : "no")), 1);
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setting(c.openSetting);
        auto image = std::make_shared<CZylImage>();
        ASSERT_EQ(lumivex::execute_open_image(c.open, image.get(), source, c.openParams, nullptr), R::Success);
        if (c.step) {
            auto moved = std::make_shared<CZylImage>();
            ASSERT_EQ(lumivex::execute_unary(c.step, moved.get(), image.get(), c.stepParams, nullptr), R::Success);
            // The step writes to a new image, which takes the place of the opened one. The save
            // below thus handles both kinds of case alike, and the unmoved image is released here.
            image = moved;
        }
        setting(c.saveSetting);
        // A new name for each case, so the comparison can never pick up a file saved by an earlier
        // one.
        const auto saved = dir / ("saved" + std::to_string(n++) + ".fits");
        ASSERT_EQ(lumivex::execute_save_image("save_fits", image.get(), saved), R::Success);
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, oracle, "compare", source.string(), saved.string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        std::istringstream in(r.out);
        int rows = -1;
        std::string separation;
        in >> rows >> separation;
        // The script's first field is 1 when both files hold the same rows. For the crops the test
        // demands that it is not 1, which proves that the step really took effect.
        EXPECT_EQ(rows == 1, c.sameRows) << r.out;
        EXPECT_LT(lumivex::text::strtod_c(separation.c_str()), 0.01) << "arcseconds between the positions: " << r.out;
    }
    (void)lumivex::CRegistry::DeleteValue("IO", "FitsBottomUp");
}

// The Bitran sequence: the read with its calibration record, the flat
// frame's division, the conversion; a flat-fielded frame gives up its own
// levels, one without a flat keeps them.
TEST(Opens, BitranSequence) {
    EnsureCatalogue();
    // The Bitran functions are replaced by lambdas that count their calls, so the sequence runs
    // without the library. The counters are captured by reference, which is why Reset at the end
    // of each round comes before they go out of scope.
    for (const bool withFlat : {false, true}) {
        int reads = 0, frames = 0, conversions = 0;
        lumivex::BitranFunctions f;
        f.makeParam = [&](const fs::path&) {
            lumivex::BitranCalibration c;
            // A flat path in the calibration record is what makes the open fetch and apply a flat
            // frame. Left empty, readFrame must not be called at all.
            if (withFlat) c.flat = (FixtureDir() / "flat.flt").string();
            return c;
        };
        f.read = [&](const lumivex::ImageReadRequest& r, lumivex::BitranCalibration&) {
            ++reads;
            EXPECT_EQ(r.manager, lumivex::spec_vm_manager());
            CZylImage filled(r.manager, DataTypeInt16, 2, 2, 1, 1.0, 0.0, 1, CZylImage::ProgressTarget{}, nullptr);
            // Marks the frame as carrying its own display levels, so that the check after the open
            // can tell whether they were kept or given up.
            filled.SetOwnLevel(true);
            static_cast<CZylImage*>(r.image)->Swap(&filled);
            return 0;
        };
        f.readFrame = [&](const lumivex::ImageReadRequest& r) {
            ++frames;
            CZylImage flat(r.manager, DataTypeReal32, 2, 2, 1, 1.0, 0.0, 1, CZylImage::ProgressTarget{}, nullptr);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x) flat.SetPixelGrayRaw(x, y, 1.0f, 0);
            static_cast<CZylImage*>(r.image)->Swap(&flat);
            return 0;
        };
        // Only counts and leaves the image alone. The float type checked below must therefore come
        // from another step of the open.
        f.conversion = [&](CImage*, const lumivex::BitranCalibration&, lumivex::msg::WindowHandle, const char*) {
            ++conversions;
            return 0;
        };
        lumivex::ImageReaders::SetBitranFunctions(f);
        CZylImage image;
        // The fixture only supplies a path; the read lambda above ignores it and returns its own 2
        // x 2 frame.
        EXPECT_EQ(lumivex::execute_open_image("open_bitran", &image, Fixture("gray.fits"), {}, nullptr), R::Success)
            << withFlat;
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(frames > 0, withFlat);  // the flat, and its dark when the front asks for one
        EXPECT_EQ(conversions, 1);
        EXPECT_EQ(image.HasOwnLevel(), !withFlat) << withFlat;
        EXPECT_EQ(image.GetBitsPixel(), DataTypeReal32);
        lumivex::ImageReaders::Reset();
    }
    // No Bitran library: an error, nothing read.
    CZylImage image;
    EXPECT_EQ(lumivex::execute_open_image("open_bitran", &image, Fixture("gray.fits"), {}, nullptr), R::MemoryError);
    EXPECT_TRUE(image.IsEmpty());
}

// The movie frame through the movie library: a SER file of one 4 x 3 mono
// frame (bytes 0, 10, ..., 110), whole and cropped; frames outside the
// movie and files that are no movie read nothing.
TEST(Opens, MovieFrameReadsTheFramesPixels) {
    EnsureCatalogue();
    const auto dir = lumivex::test::MakeTempDir("movie-frame");
    const auto ser = dir / "one.ser";
    {
        std::string bytes = "LUCAM-RECORDER";
        auto int32 = [&bytes](std::int32_t v) {
            // Writes the lowest byte first whatever the host's byte order, so 4 becomes 04 00 00
            // 00.
            for (int k = 0; k < 4; ++k) bytes += static_cast<char>((v >> (8 * k)) & 0xFF);
        };
        // The last four numbers are the width 4, the height 3, the depth of 8 bits and the count
        // of one frame.
        for (std::int32_t v : {0, 0, 0, 4, 3, 8, 1}) int32(v);
        // The signature's 14 bytes and seven numbers of 4 bytes make 42. Zeros fill the rest up to
        // 178, the length of a SER header, so that the pixels start where the library looks for
        // them.
        bytes.resize(178, '\0');
        // Pixel (x, y) holds 10 * (4 * y + x), so each value tells its place: (1, 1) is 50. The
        // largest, 110, still fits a signed char.
        for (int i = 0; i < 12; ++i) bytes += static_cast<char>(10 * i);
        std::ofstream(ser, std::ios::binary) << bytes;
    }
    struct Case {
        int frame;
        std::vector<std::int32_t> crop;
        R result;
        int width, height, first;  // the first pixel's value
    };
    // Frames count from 1, so 0 and 2 both lie outside this movie. The crop runs left, top, right,
    // bottom with the last two excluded: {1, 1, 3, 3} gives 2 x 2 pixels starting at (1, 1), value
    // 50. A crop whose right edge lies left of its left edge, or with only three numbers, is
    // ignored and the whole frame comes back.
    const Case cases[] = {
        {1, {}, R::Success, 4, 3, 0},           {1, {1, 1, 3, 3}, R::Success, 2, 2, 50},
        {1, {4, 0, 0, 4}, R::Success, 4, 3, 0}, {1, {1, 2, 3}, R::Success, 4, 3, 0},
        {0, {}, R::MemoryError, 0, 0, 0},       {2, {}, R::MemoryError, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        ImageParameters p;
        p.set("frame", c.frame);
        // An empty crop is not passed at all, so the first case covers the absent parameter and
        // not an empty list.
        if (!c.crop.empty()) p.set("crop", c.crop);
        CZylImage image;
        ASSERT_EQ(lumivex::execute_open_image("movie_frame", &image, ser, p, nullptr), c.result);
        if (c.result != R::Success) {
            EXPECT_TRUE(image.IsEmpty());
            continue;
        }
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        // Reads the first pixel straight from the image memory, which holds only for float pixels.
        // The whole frame must start with 0, the file's first byte; with the rows turned over it
        // would be 80.
        EXPECT_EQ(*reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, 0, 0, true, false, nullptr)),
                  c.first);
        EXPECT_NE(image.GetHeader()->Find("DATE-OBS"), -1);
    }
    ImageParameters p;
    // A frame number that is valid for a movie, so the absent file is the only cause of the error.
    p.set("frame", 1);
    CZylImage image;
    EXPECT_EQ(lumivex::execute_open_image("movie_frame", &image, dir / "missing.avi", p, nullptr), R::MemoryError);
    EXPECT_TRUE(image.IsEmpty());
}

}  // namespace
}  // namespace spitest
