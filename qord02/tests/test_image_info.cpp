/*
 * Checks the image information text in two ways: against fixed strings for the wording of sizes,
 * bit depths and weekdays, and against a Python script for file facts, statistics and exposure
 * lines. A test that needs the script prepares a path in a temporary directory, runs the script
 * through Oracle and compares the printed lines or numbers with what ImageInfoBuilder returns for
 * the same data. Each of these tests asserts a zero exit code first, so a script that fails is not
 * mistaken for a wrong result.
 */
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"
#include "qord02/ImageInfoBuilder.h"
#include "qorfts/Fits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using lumivex::dlg::ImageInfoBuilder;

namespace {

// Blank lines are kept, but the newline at the very end adds none: a line "a" followed by two
// newlines gives "a" and "". This matters because the file lines can end with an empty one.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Puts the interpreter and the script in front, so {"file", path} runs as python, script, file,
// path. The first argument picks what the script does.
lumivex::test::ChildResult Oracle(std::vector<std::string> args) {
    args.insert(args.begin(), {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord02/tests/info_oracle.py"});
    return lumivex::test::RunChild(args);
}

// The file part of the lines, without the creation line (Python on Linux
// has no birth time to model it with).
std::vector<std::string> FilePart(const CZylImage& image) {
    std::vector<std::string> lines = ImageInfoBuilder::FileLines(image);
    // rfind with position 0 can match at the start of a line and nowhere else, so this is a prefix
    // test. erase then cuts off the tail that remove_if leaves.
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("作成日時", 0) == 0; }),
        lines.end());
    return lines;
}

}  // namespace

TEST(ImageInfoBuilder, FileLinesFollowOsStatAndLocaltime) {
    const auto dir = lumivex::test::MakeTempDir("info");
    struct Case {
        const char* name;
        std::uint64_t size;
        bool readOnly;
    };
    // 4 GiB + 1,500,000 bytes, sparse: the size line shows all 64 bits.
    const std::vector<Case> cases = {
        {"small.fits", 1023, false}, {"mb.fits", 1500000, true}, {"big.fits", 4294967296ull + 1500000ull, false}};
    for (const Case& c : cases) {
        const auto path = dir / c.name;
        { std::ofstream(path) << "x"; }
        // The inner block above closes the stream, so its one byte is written before the length is
        // changed.
        std::filesystem::resize_file(path, c.size);
        // Comes after the resize, since changing the length needs write permission.
        if (c.readOnly) std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        auto image = helpertest::MakeImage(2, 2, 1, {});
        image->SetOrgFileName(path.string());
        image->SetOrgFileFormat("FITS");
        image->SetSourceType(SourceTypeInt16);
        image->SetOrgPlanes(1);
        const auto got = FilePart(*image);
        const auto r = Oracle({"file", path.string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(got, Split(r.out)) << c.name;
    }
}

TEST(ImageInfoBuilder, SizesBitDepthsAndWeekdays) {
    // 1,500,000 / 1,048,576 is 1.4305, shown as 1.43; 3,000,000,000 gives 2861.02, shown without
    // decimals. 1,023 is still below 1 KB, so the byte count stands alone.
    EXPECT_EQ(ImageInfoBuilder::FileSizeInfo(1500000), "ファイルサイズ 1.43MB (1,500,000 バイト)");
    EXPECT_EQ(ImageInfoBuilder::FileSizeInfo(3000000000ull), "ファイルサイズ 2861MB (3,000,000,000 バイト)");
    EXPECT_EQ(ImageInfoBuilder::FileSizeInfo(1023), "ファイルサイズ 1,023(バイト)");
    EXPECT_EQ(ImageInfoBuilder::FileSizeInfo(20480), "ファイルサイズ 20.0KB (20,480 バイト)");
    EXPECT_EQ(ImageInfoBuilder::InsertComma(1234567), "1,234,567");
    struct Case {
        int s, p, k;
        const char* text;
        bool supported;
    };
    // s is the bit depth, negative for real numbers; p adds the plane count and is left out at 0;
    // k adds the sensor layout. Depth 0 gives an empty text yet counts as supported, while 7 gives
    // an empty text and does not.
    const std::vector<Case> cases = {
        {0, 3, 0, "", true},
        {16, 1, 0, "整数16ビット 1プレーン", true},
        {-32, 0, 0, "実数32ビット", true},
        {14, 1, 1, "整数14ビット 1プレーン (ベイヤー配列)", true},
        {12, 1, 2, "整数12ビット 1プレーン (ハニカム配列)", true},
        {7, 1, 0, "", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves ok unwritten fails
        // the test.
        bool ok = !c.supported;
        EXPECT_EQ(ImageInfoBuilder::BitCountString(c.s, c.p, c.k, &ok), c.text) << c.s;
        EXPECT_EQ(ok, c.supported) << c.s;
    }
    EXPECT_EQ(ImageInfoBuilder::DayOfWeek(2024, 3, 10), 0);  // a Sunday
    // Days count from Sunday as 0. 29 February 2000 was a Tuesday; 2023 has no such day, so the
    // next check expects -1.
    EXPECT_EQ(ImageInfoBuilder::DayOfWeek(2000, 2, 29), 2);
    EXPECT_EQ(ImageInfoBuilder::DayOfWeek(2023, 2, 29), -1);
    EXPECT_EQ(ImageInfoBuilder::Weekday(6), "土曜日");
}

TEST(ImageInfoBuilder, AnUnsavedImageShowsOnlyTheFormatLine) {
    // Neither a file name nor a file format is set, so the format line can name just the source
    // type.
    auto image = helpertest::MakeImage(3, 2, 3, {});
    image->SetSourceType(SourceTypeReal32);
    EXPECT_EQ(ImageInfoBuilder::FileLines(*image),
              (std::vector<std::string>{"■ファイル情報", "ファイル形式    実数32ビット", ""}));
    const auto lines = ImageInfoBuilder::ImageLines(*image);
    // An ASSERT, since the checks below index into the vector and would read past the end of a
    // shorter one.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "画像サイズ     3ピクセル(幅)×2ピクセル(高さ)");
    EXPECT_EQ(lines[2], "モード         カラーイメージ");
    EXPECT_EQ(lines[3], "レベル(R)      最小:0 最大:255");
}

TEST(ImageInfoBuilder, StatisticsAgreeWithNumpy) {
    const int w = 37, h = 11, planes = 3;
    const auto values = helpertest::RandomValues(std::size_t(w * h * planes), 11, -500, 60000);
    auto image = helpertest::MakeImage(w, h, planes, values);
    const auto raw = lumivex::test::MakeTempDir("stats") / "plane.raw";
    // The stream is a temporary and closes at the end of this statement, so the script finds a
    // complete file.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
    const auto r = Oracle({"stats", raw.string(), std::to_string(w), std::to_string(h), std::to_string(planes)});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::istringstream in(r.out);
    // Keeps the dot as decimal sign, whatever the global locale is.
    in.imbue(std::locale::classic());
    std::vector<int> percents;
    // Shared by the calls for the three planes, so a percentage repeated from one plane to the
    // next would show up in the check below.
    int last = -1;
    for (int p = 0; p < planes; ++p) {
        double mn, mx, mean, sd;
        ASSERT_TRUE(in >> mn >> mx >> mean >> sd);
        const auto s = ImageInfoBuilder::MinMaxAvg(
            *image, p, planes, true, [&](int percent) { percents.push_back(percent); }, &last);
        // Minimum and maximum are values out of the data and must match exactly. Mean and sigma
        // depend on the order of the additions, so they get a relative tolerance: 3e-5 for a mean
        // of 30,000.
        EXPECT_EQ(s.min, mn) << p;
        EXPECT_EQ(s.max, mx) << p;
        EXPECT_NEAR(s.mean, mean, 1e-9 * std::abs(mean)) << p;
        EXPECT_NEAR(s.sigma, sd, 1e-9 * sd) << p;
    }
    // Progress is told only when it changes, and stays within 0 ... 100.
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::adjacent_find(percents.begin(), percents.end()) == percents.end());
    EXPECT_TRUE(std::all_of(percents.begin(), percents.end(), [](int v) { return v >= 0 && v <= 100; }));
    EXPECT_EQ(ImageInfoBuilder::PixelLines(*image, {}).size(), 3u);
}

TEST(ImageInfoBuilder, ExposureLinesOfAnAstropyHeader) {
    const auto path = lumivex::test::MakeTempDir("exposure") / "ccd.fits";
    // The script writes the FITS file at path and prints the lines that its header should lead to.
    const auto r = Oracle({"header", path.string()});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    auto image = std::make_shared<CZylImage>();
    ASSERT_EQ(CFits::Read(helpertest::Manager(), image.get(), path, 1, 0, nullptr, CFits::Method::AUTO, 1),
              FitsResult::kOk);
    const auto lines = ImageInfoBuilder::FileLines(*image);
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    // Each line is looked for anywhere in the result, so neither the order nor extra lines matter
    // here.
    for (const std::string& expected : Split(r.out)) EXPECT_TRUE(has(expected)) << expected;
    EXPECT_TRUE(has("■撮影情報"));
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("露出開始", 0) == 0; }));
}
