// CSer against the script's fixtures: pixels, levels and crops under two
// allocation policies, the byte-order flag and its inversion, stamps and
// intervals, the information lines and the hostile headers.
#include "qormov/Ser.h"
#include "qormov/SerReader.h"

#include "qorcim/VmImage.h"
#include "qorfts/Fits.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <locale>
#include <map>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using Policy = CVmManager::AllocationPolicy;

namespace {

// The static vector shares ownership of each manager until the program ends, so a manager passed
// as a temporary to ReadFrame outlives the call and the image filled from it.
std::shared_ptr<CVmManager> Keep(Policy policy, std::int64_t blockBytes) {
    static std::vector<std::shared_ptr<CVmManager>> managers;
    managers.push_back(lumivex::test::MakeManager(policy, blockBytes));
    return managers.back();
}

// The fixtures are made once for the whole suite and shared by its tests through dir_. Tests
// therefore treat the files as read-only and write their own output elsewhere.
class SerFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("ser-files"));
        const auto r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/make_ser_files.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    static void TearDownTestSuite() { delete dir_; }
    static fs::path File(const std::string& name) { return *dir_ / (name + ".ser"); }
    // The expected planes of frame `i` (plane, row, column).
    static std::vector<float> Expected(const std::string& name, int i, bool inverted) {
        // Builds names such as mono8-2-i.f32 for ("mono8", 2, true). The index counts from zero,
        // as in CSer::ReadFrame, and the letter tells whether the byte-order flag is inverted.
        const std::string bytes =
            lumivex::test::ReadBytes(*dir_ / (name + "-" + std::to_string(i) + (inverted ? "-i" : "-n") + ".f32"));
        std::vector<float> v(bytes.size() / 4);
        std::memcpy(v.data(), bytes.data(), v.size() * 4);
        return v;
    }
    // The facts of NAME.txt, keyed by their first word(s).
    static std::map<std::string, std::string> Facts(const std::string& name) {
        std::ifstream in(*dir_ / (name + ".txt"));
        std::map<std::string, std::string> facts;
        std::string line;
        // A line's first word is its key and the rest its value. "seconds" lines also take the
        // frame index into the key, so "seconds 0 12.5" is stored as "seconds 0" with "12.5". A
        // word standing alone gets an empty value, so its presence is tested with count().
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string key, rest;
            s >> key;
            if (key == "seconds") {
                std::string i;
                s >> i;
                key += " " + i;
            }
            // Skips the blanks before the value, while getline keeps those inside it.
            s >> std::ws;
            std::getline(s, rest);
            facts[key] = rest;
        }
        return facts;
    }
    static fs::path* dir_;
};
fs::path* SerFiles::dir_ = nullptr;

// The image's planes (plane, row, column).
std::vector<float> Planes(const CImage& image) {
    std::vector<float> v;
    // The address is asked for again for each row because rows need not follow each other in
    // memory: under FixedSize they can lie in different blocks. A pointer is read for the width of
    // one row and not beyond.
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            const auto* line =
                reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, y, p, true, false, nullptr));
            v.insert(v.end(), line, line + image.GetWidth());
        }
    return v;
}

// Cuts a rectangle out of packed planes; right and bottom are excluded. The rectangle must already
// lie inside the frame, as nothing is clipped here. In planes of 4 x 3, the pixel p = 1, y = 2, x
// = 3 is at (1 * 3 + 2) * 4 + 3 = 23.
std::vector<float> Crop(const std::vector<float>& all, int planes, int width, int height, const SerRect& r) {
    std::vector<float> v;
    for (int p = 0; p < planes; ++p)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) v.push_back(all[(std::size_t(p) * height + y) * width + x]);
    return v;
}

// A number as Python wrote it, whatever the process's locale.
double Num(const std::string& text) {
    // The classic locale keeps the point as the decimal sign. Text without a number gives 0.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    return v;
}

// What a valid fixture must report. The width and height are in pixels, bits is the depth of one
// plane, and source is the type expected on the image although its pixels are stored as floats.
struct Readable {
    const char* name;
    int planes, width, height, bits, frames;
    ImageSourceType source;
};
// Depths below 8 count as SourceTypeInt8, and 12 has a type of its own. The "wide" rows have odd
// widths (41, 37, 35), so whatever even number of pixels is handled at a time, some are left over
// at the end of a row.
const Readable kReadable[] = {
    {"mono8", 1, 7, 5, 8, 3, SourceTypeInt8},          {"mono6", 1, 9, 4, 6, 2, SourceTypeInt8},
    {"mono12_le", 1, 6, 3, 12, 2, SourceTypeInt12},    {"mono12_be", 1, 6, 3, 12, 2, SourceTypeInt12},
    {"mono16_flag2", 1, 5, 4, 16, 1, SourceTypeInt16}, {"rgb8", 3, 4, 3, 8, 2, SourceTypeInt8},
    {"bgr16", 3, 4, 3, 16, 2, SourceTypeInt16},        {"rggb8", 1, 16, 12, 8, 1, SourceTypeInt8},
    {"gbrg12", 1, 14, 10, 12, 1, SourceTypeInt12},     {"cyym8", 1, 8, 6, 8, 1, SourceTypeInt8},
    {"wide7", 1, 41, 3, 7, 1, SourceTypeInt8},         {"wide16_be", 1, 37, 5, 16, 2, SourceTypeInt16},
    {"wide_rgb8", 3, 37, 3, 8, 1, SourceTypeInt8},     {"wide_bgr16", 3, 35, 4, 16, 1, SourceTypeInt16},
};

TEST_F(SerFiles, FramesEqualNumpyUnderBothPoliciesAndByteOrders) {
    for (const Readable& row : kReadable) {
        SCOPED_TRACE(row.name);
        CSer ser;
        ASSERT_EQ(ser.Open(File(row.name)), 1);
        EXPECT_EQ(ser.GetPlaneCount(), row.planes);
        // Depths above 8 take two bytes per value, others one, with no packing of bits: bgr16 has
        // 3 * 4 * 3 * 2 = 72 bytes, and mono6 has 9 * 4 = 36.
        EXPECT_EQ(ser.GetFrameSize(), std::int64_t(row.planes) * row.width * row.height * (row.bits > 8 ? 2 : 1));
        for (const bool inverted : {false, true}) {
            // The flag is changed on an open reader and must take effect at the next read, without
            // another Open.
            ser.m_bInvertByteOrder = inverted;
            for (int i = 0; i < row.frames; ++i)
                for (const Policy policy : {Policy::FixedSize, Policy::WholeImage}) {
                    SCOPED_TRACE(testing::Message() << "frame " << i << " inverted " << inverted);
                    CImage image;
                    // Two float lines a block: chunks cross blocks.
                    ASSERT_EQ(ser.ReadFrame(Keep(policy, 8 * row.width), &image, i, false), CSer::kDone);
                    EXPECT_EQ(image.GetBitsPixel(), DataTypeReal32);
                    EXPECT_EQ(image.GetWidth(), row.width);
                    EXPECT_EQ(image.GetHeight(), row.height);
                    EXPECT_EQ(image.GetSourceType(), row.source);
                    // An undeveloped frame stays a mosaic, so the image must carry the mark
                    // exactly when the reader reports pattern 1.
                    EXPECT_EQ(image.IsBayerImage(), ser.GetBayerPattern() == 1);
                    EXPECT_EQ(Planes(image), Expected(row.name, i, inverted));
                    for (int p = 0; p < row.planes; ++p) {
                        // The levels follow from the bit depth and not from the pixels found: 6
                        // bits give 63 and 12 bits give 4095, even for a dark frame.
                        EXPECT_EQ(image.GetLevelMin(p), 0.0);
                        EXPECT_EQ(image.GetLevelMax(p), double((1 << row.bits) - 1));
                    }
                }
        }
    }
}

// One image takes frame after frame (as a stream of reads does): each read
// leaves exactly what a read into a new image leaves, whatever the image
// held before (another frame, another shape, another manager's memory).
TEST_F(SerFiles, FramesReadIntoOneImageEqualFreshReads) {
    CSer ser;
    ASSERT_EQ(ser.Open(File("mono12_le")), 1);
    // Two managers with different policies, so that a later step moves the reused image from one
    // manager's memory to the other's.
    const auto a = Keep(Policy::FixedSize, 64), b = Keep(Policy::WholeImage, 4096);
    struct Step {
        int frame;
        const std::shared_ptr<CVmManager>* manager;
        SerRect crop;
    };
    const SerRect whole{0, 0, 6, 3}, part{1, 1, 4, 3};
    CImage reused;
    // The order matters, since each step starts from what the last one left: another frame of the
    // same shape, a smaller crop, the full size again, then the other manager and a second read
    // with it.
    for (const Step& s : {Step{0, &a, whole}, Step{1, &a, whole}, Step{1, &a, part}, Step{0, &a, whole},
                          Step{1, &b, whole}, Step{0, &b, whole}}) {
        SCOPED_TRACE(testing::Message() << "frame " << s.frame << " width " << s.crop.right - s.crop.left);
        CImage fresh;
        // The same read into a new image gives the reference for size and cards. The last argument
        // asks for the frame's cards.
        ASSERT_EQ(ser.ReadFrame(*s.manager, &fresh, s.frame, false, nullptr, &s.crop, "", true), CSer::kDone);
        ASSERT_EQ(ser.ReadFrame(*s.manager, &reused, s.frame, false, nullptr, &s.crop, "", true), CSer::kDone);
        EXPECT_EQ(Planes(reused), Crop(Expected("mono12_le", s.frame, false), 1, 6, 3, s.crop));
        EXPECT_EQ(reused.GetWidth(), fresh.GetWidth());
        EXPECT_EQ(reused.GetHeight(), fresh.GetHeight());
        EXPECT_EQ(reused.VmManager(), *s.manager);
        // Equal counts show that the cards of earlier reads were replaced and did not pile up. It
        // is an ASSERT because the loop below indexes both headers.
        ASSERT_EQ(reused.GetHeader()->GetCount(), fresh.GetHeader()->GetCount());
        for (int k = 0; k < fresh.GetHeader()->GetCount(); ++k)
            EXPECT_EQ(reused.GetHeader()->GetAt(k), fresh.GetHeader()->GetAt(k));
        EXPECT_EQ(reused.GetLevelMax(0), 4095.0);
    }
}

TEST_F(SerFiles, CropsAreClippedAndEqualUnderBothPolicies) {
    struct Case {
        SerRect asked, got;
    };
    // The frame is 4 x 3. The second case asks for rows 2 to 10 and columns -2 to 2, which leaves
    // two columns of the last row; the third is the last column alone.
    const Case cases[] = {
        {{1, 1, 3, 3}, {1, 1, 3, 3}},
        {{-2, 2, 2, 10}, {0, 2, 2, 3}},  // partly outside: clipped
        {{3, 0, 4, 3}, {3, 0, 4, 3}},
    };
    CSer ser;
    ASSERT_EQ(ser.Open(File("bgr16")), 1);
    const auto all = Expected("bgr16", 1, false);
    for (const Case& c : cases)
        for (const Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
            CImage image;
            ASSERT_EQ(ser.ReadFrame(Keep(policy, 64), &image, 1, false, nullptr, &c.asked), CSer::kDone);
            EXPECT_EQ(image.GetWidth(), c.got.right - c.got.left);
            EXPECT_EQ(image.GetHeight(), c.got.bottom - c.got.top);
            EXPECT_EQ(Planes(image), Crop(all, 3, 4, 3, c.got));
        }
    CImage image;
    // The left edge equals the width of 4, so nothing overlaps. The read must then fail instead of
    // giving an empty image.
    const SerRect outside{4, 0, 8, 3};
    EXPECT_EQ(ser.ReadFrame(Keep(Policy::FixedSize, 64), &image, 0, false, nullptr, &outside), CSer::kBad);
    // A crop wider than a vector that starts at an odd pixel.
    CSer wide;
    ASSERT_EQ(wide.Open(File("wide_bgr16")), 1);
    // Columns 3 to 33 and rows 1 to 3 of a 35 x 4 frame: 31 pixels a row, with both the start and
    // the length odd.
    const SerRect odd{3, 1, 34, 4};
    for (const Policy policy : {Policy::FixedSize, Policy::WholeImage}) {
        CImage cut;
        ASSERT_EQ(wide.ReadFrame(Keep(policy, 256), &cut, 0, false, nullptr, &odd), CSer::kDone);
        EXPECT_EQ(Planes(cut), Crop(Expected("wide_bgr16", 0, false), 3, 35, 4, odd));
    }
}

TEST_F(SerFiles, StampsIntervalsAndStartTimesMatchPythonsCalendar) {
    for (const char* name : {"mono8", "mono16_flag2", "bgr16", "mono6"}) {
        SCOPED_TRACE(name);
        auto facts = Facts(name);
        CSer ser;
        ASSERT_EQ(ser.Open(File(name)), 1);
        // The script writes an "interval" fact for files with a trailer, so its presence tells
        // which answers to expect.
        const bool trailer = facts.count("interval") != 0;
        EXPECT_EQ(ser.HasTrailer(), trailer ? 1 : 0);
        for (int i = 0; i < ser.m_Header.frameCount; ++i) {
            // Starts at a value that no case expects, so a frame without a stamp passes only if
            // ReadFrame itself sets the seconds to 0.
            double seconds = -1;
            CImage image;
            ASSERT_EQ(ser.ReadFrame(Keep(Policy::WholeImage, 4096), &image, i, false, &seconds), CSer::kDone);
            const double want = trailer ? Num(facts["seconds " + std::to_string(i)]) : 0.0;
            EXPECT_NEAR(seconds, want, 1e-9);
        }
        double interval = -1;
        // Stamps that run backwards give no interval.
        EXPECT_EQ(ser.GetFrameInterval(&interval), trailer && !facts.count("backwards") ? 1 : 0);
        // The interval is checked even where the result is 0: it must be 0 without a trailer, and
        // the script's figure when the stamps run backwards.
        EXPECT_NEAR(interval, trailer ? Num(facts["interval"]) : 0.0, 1e-9);
        std::string label, value;
        EXPECT_EQ(ser.GetInfoLine(6, &label, &value), 1);
        EXPECT_EQ(value, facts["local"]);
        EXPECT_EQ(ser.GetInfoLine(7, &label, &value), 1);
        EXPECT_EQ(value, facts["utc"]);
    }
}

TEST_F(SerFiles, InformationLines) {
    // The result tells three cases apart: 1 for a line that applies, 0 for one that is filled in
    // but has no bearing or no text, and -1 past the last line.
    struct Line {
        const char* file;
        int cursor, result;
        const char* label;
        const char* value;
    };
    // Byte order gives 0 for the 8-bit file and 1 for the 12-bit and 16-bit ones; an empty
    // observer also gives 0. The blanks that pad the labels are part of the comparison. The files
    // unknown_color and bits_17 are described here although their frames cannot be read.
    const Line lines[] = {
        {"mono8", 0, 1, "画像の種類     ", "モノクロ"},
        {"mono8", 1, 0, "エンディアン   ", "ビッグエンディアン(画像格納時)"},
        {"mono8", 2, 1, "色深度         ", "8ビット(1プレーンあたり)"},
        {"mono8", 3, 1, "観測者         ", "Obs'ervator\x01y"},
        {"mono8", 4, 1, "カメラ         ", "CamX"},
        {"mono8", 5, 1, "望遠鏡         ", "Scope 80"},
        {"mono8", 8, 1, "Trailer        ", "あり"},
        {"mono8", 9, -1, "", ""},
        {"mono6", 3, 0, "観測者         ", ""},
        {"mono6", 8, 1, "Trailer        ", "なし"},
        {"mono12_le", 1, 1, "エンディアン   ", "リトルエンディアン(画像格納時)"},
        {"mono16_flag2", 1, 1, "エンディアン   ", "ビッグエンディアン(画像格納時)"},
        {"bgr16", 0, 1, "画像の種類     ", "カラー(BGR)"},
        {"rggb8", 0, 1, "画像の種類     ", "ベイヤー配列(RGGB)"},
        {"unknown_color", 0, 1, "画像の種類     ", "不明"},
        {"bits_17", 2, 1, "色深度         ", "17ビット(1プレーンあたり)"},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(testing::Message() << l.file << " " << l.cursor);
        CSer ser;
        ASSERT_EQ(ser.Open(File(l.file)), 1);
        std::string label, value;
        EXPECT_EQ(ser.GetInfoLine(l.cursor, &label, &value), l.result);
        EXPECT_EQ(label, l.label);
        EXPECT_EQ(value, l.value);
    }
}

TEST_F(SerFiles, HostileHeadersAndShortFilesGiveResultCodes) {
    // The open field is what Open returns, and result is what ReadFrame returns for that frame
    // afterwards.
    struct Case {
        const char* file;
        int open, frame, result;
    };
    // Open accepts a file with a bad header, and the read is what refuses it. The frame count in
    // the header is not believed on its own: huge_count gives frame 0 but not frame 1, and
    // cut_short gives frame 1 but not frame 2. After a failed Open the read answers kNotOpen
    // instead of kBad.
    const Case cases[] = {
        {"short_header", 1, 0, CSer::kBad},   {"zero_width", 1, 0, CSer::kBad},  {"negative_height", 1, 0, CSer::kBad},
        {"bits_zero", 1, 0, CSer::kBad},      {"bits_17", 1, 0, CSer::kBad},     {"unknown_color", 1, 0, CSer::kBad},
        {"huge_frame", 1, 0, CSer::kBad},     {"huge_count", 1, 0, CSer::kDone}, {"huge_count", 1, 1, CSer::kBad},
        {"negative_count", 1, 0, CSer::kBad}, {"cut_short", 1, 1, CSer::kDone},  {"cut_short", 1, 2, CSer::kBad},
        {"mono8", 1, 3, CSer::kBad},          {"mono8", 1, -1, CSer::kBad},      {"not_ser", 0, 0, CSer::kNotOpen},
        {"missing", 0, 0, CSer::kNotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " frame " << c.frame);
        CSer ser;
        EXPECT_EQ(ser.Open(File(c.file)), c.open);
        CImage image;
        EXPECT_EQ(ser.ReadFrame(Keep(Policy::FixedSize, 64), &image, c.frame, false), c.result);
    }
}

// A developed crop is the requested rectangle of the whole frame's
// development, whatever the blocks and whatever the phase of its origin
// (a wrong phase swaps colours, far beyond the rounding allowed).
TEST_F(SerFiles, DevelopedCropsAreTheWholeFramesPixels) {
    struct Case {
        const char* file;
        SerRect crop;
    };
    // A developed pixel depends on its neighbours and on its place in the mosaic, so the origins
    // cover the four combinations of odd and even. The last rectangle reaches past all four edges
    // and is clipped to the whole 14 x 10 frame.
    const Case cases[] = {
        {"rggb8", {6, 5, 10, 8}},   // widened origin at an odd column, even row
        {"rggb8", {5, 5, 9, 9}},    // even column, even row
        {"rggb8", {4, 4, 9, 10}},   // odd column, odd row
        {"gbrg12", {3, 4, 11, 9}},  // even column, odd row
        {"gbrg12", {-3, -3, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.crop.left << "," << c.crop.top);
        CSer ser;
        ASSERT_EQ(ser.Open(File(c.file)), 1);
        const int width = ser.m_Header.imageWidth, height = ser.m_Header.imageHeight;
        CImage whole;
        ASSERT_EQ(ser.ReadFrame(Keep(Policy::WholeImage, 4096), &whole, 0, true), CSer::kDone);
        // Development turns the one mosaic plane into three colour planes, and the image must then
        // no longer be marked as a mosaic.
        ASSERT_EQ(whole.GetPlanes(), 3);
        EXPECT_FALSE(whole.IsBayerImage());
        // Clips the rectangle as the reader should, because Crop needs one that lies inside the
        // frame.
        SerRect got{std::max(c.crop.left, 0), std::max(c.crop.top, 0), std::min(c.crop.right, width),
                    std::min(c.crop.bottom, height)};
        const auto want = Crop(Planes(whole), 3, width, height, got);
        // The development's block-wise and whole-block paths round apart by
        // float steps only.
        for (const Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
            CImage part;
            ASSERT_EQ(ser.ReadFrame(Keep(policy, 256), &part, 0, true, nullptr, &c.crop), CSer::kDone);
            EXPECT_EQ(part.GetWidth(), got.right - got.left);
            EXPECT_EQ(part.GetHeight(), got.bottom - got.top);
            const auto pixels = Planes(part);
            ASSERT_EQ(pixels.size(), want.size());
            double worst = 0;
            // The error is relative, but the divisor is at least 1, so values near zero are
            // compared by plain difference. At a value of 200 the limit of 1e-5 allows a
            // difference of just under 0.002.
            for (std::size_t i = 0; i < pixels.size(); ++i)
                worst = std::max(worst, double(std::abs(pixels[i] - want[i])) / std::max(1.0f, std::abs(want[i])));
            EXPECT_LT(worst, 1e-5);
            // The last plane keeps the levels of the file's depth: 255 for rggb8 and 4095 for
            // gbrg12.
            EXPECT_EQ(part.GetLevelMax(2), double((1 << ser.m_Header.pixelDepthPerPlane) - 1));
        }
    }
    // The file's own layout: a mosaic of one colour develops to that colour,
    // whole and cropped at every phase.
    for (const char* file : {"flat_rggb", "flat_gbrg"})
        for (const SerRect crop : {SerRect{0, 0, 16, 12}, SerRect{5, 4, 11, 9}, SerRect{6, 5, 12, 10}}) {
            SCOPED_TRACE(testing::Message() << file << " " << crop.left << "," << crop.top);
            CSer ser;
            ASSERT_EQ(ser.Open(File(file)), 1);
            CImage rgb;
            ASSERT_EQ(ser.ReadFrame(Keep(Policy::FixedSize, 256), &rgb, 0, true, nullptr, &crop), CSer::kDone);
            const auto pixels = Planes(rgb);
            // The planes follow each other, so the second starts at one plane's size and the third
            // at two. The uncropped 16 x 12 frame has them at 192 and 384. A wrong phase would
            // exchange the 200, 100 and 50.
            const std::size_t plane = std::size_t(rgb.GetWidth()) * rgb.GetHeight();
            for (std::size_t i = 0; i < plane; ++i) {
                EXPECT_NEAR(pixels[i], 200, 0.5);
                EXPECT_NEAR(pixels[plane + i], 100, 0.5);
                EXPECT_NEAR(pixels[2 * plane + i], 50, 0.5);
            }
        }
    // Layouts without a phase cannot be developed, with or without a crop.
    CSer ser;
    // The crop is tried as well because it takes the widened origin into account, and that path
    // must refuse the layout too.
    ASSERT_EQ(ser.Open(File("cyym8")), 1);
    CImage image;
    const SerRect crop{1, 1, 6, 5};
    EXPECT_EQ(ser.ReadFrame(Keep(Policy::FixedSize, 64), &image, 0, true), CSer::kBad);
    EXPECT_EQ(ser.ReadFrame(Keep(Policy::FixedSize, 64), &image, 0, true, nullptr, &crop), CSer::kBad);
}

TEST(SerCalendar, TicksBecomeCalendarFields) {
    SerCalendarTime t;
    // Tick 0 is the start of 0001-01-01, and a tick is 100 ns, so a second has 10,000,000 of them.
    ASSERT_TRUE(SerTicksToCalendar(0, &t));
    EXPECT_EQ(t.year, 1);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.dayOfWeek, 1);  // a Monday
    // 2000-02-29 23:59:59.9999999, a leap day.
    const std::int64_t days = 730178;  // from 0001-01-01
    // Adds the day's last second, 86399, and then the last tick within it. The days are a 64-bit
    // number because the product, already above 63 thousand million in seconds, does not fit 32
    // bits.
    ASSERT_TRUE(SerTicksToCalendar((days * 86400 + 86399) * 10'000'000 + 9'999'999, &t));
    EXPECT_EQ(t.year, 2000);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.second, 59);
    // The remainder is the ticks left within the second. Milliseconds are cut off, not rounded:
    // 9,999,999 / 10,000 gives 999, so the time does not run over into March.
    EXPECT_EQ(t.remainder, 9'999'999);
    EXPECT_EQ(t.millisecond, 999);
    EXPECT_EQ(t.dayOfWeek, 2);  // a Tuesday
    // Ticks before the year 1 have no calendar date and are refused.
    EXPECT_FALSE(SerTicksToCalendar(-1, &t));
}

}  // namespace

// A frame read with its cards and saved as FITS passes fitsverify, and
// astropy reads back the date, time, exposure and texts that the SER bytes
// give (rounded to milliseconds, carried over a new year, texts cleaned
// and cut).
TEST_F(SerFiles, FrameCardsSurviveAFitsSave) {
    struct Case {
        const char* name;
        int index;
        bool develop;
    };
    // Covers files with and without a trailer, a time that rounding carries into the next year, a
    // three-plane frame and a developed mosaic.
    const Case cases[] = {{"mono8", 0, false},    {"mono8", 2, false}, {"mono6", 1, false},
                          {"new_year", 0, false}, {"bgr16", 1, false}, {"rggb8", 0, true}};
    const fs::path out = lumivex::test::MakeTempDir("ser-cards");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        CSer ser;
        ASSERT_EQ(ser.Open(File(c.name)), 1);
        CImage image;
        ASSERT_EQ(ser.ReadFrame(Keep(Policy::WholeImage, 4096), &image, c.index, c.develop, nullptr, nullptr, "", true),
                  CSer::kDone);
        // Without a name passed to the read, the source is the path that was opened.
        EXPECT_EQ(image.GetOrgFileName(), File(c.name).string());
        // A FITS card is exactly 80 characters long, so short texts must be padded and long ones
        // cut before they reach the header.
        ASSERT_EQ(image.GetHeader()->GetCount(), 12);
        for (int k = 0; k < image.GetHeader()->GetCount(); ++k) EXPECT_EQ(image.GetHeader()->GetAt(k).size(), 80u);
        const fs::path target = out / (std::string(c.name) + std::to_string(c.index) + ".fts");
        ASSERT_EQ(CFits::Write(&image, target, 0), 0);
        const auto v = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", target.string()});
        // rfind with position 0 tests whether the output begins with the text, so a report that
        // merely contains it later does not pass.
        EXPECT_EQ(v.out.rfind("verification OK", 0), 0u) << v.out;
        // The check gets the SER file as well as the saved one, so it works out the expected
        // values from the bytes and not from what CSer made of them.
        const auto a = lumivex::test::RunChild({LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/check_cards.py",
                                                target.string(), File(c.name).string(), std::to_string(c.index)});
        EXPECT_EQ(a.exit_code, 0) << a.out;
    }
    // A name given to the read is the image's source; without the flag no
    // card is added.
    CSer ser;
    ASSERT_EQ(ser.Open(File("mono6")), 1);
    CImage image;
    ASSERT_EQ(ser.ReadFrame(Keep(Policy::WholeImage, 4096), &image, 0, false, nullptr, nullptr, "grab.ser"),
              CSer::kDone);
    EXPECT_EQ(image.GetOrgFileName(), "grab.ser");
    EXPECT_EQ(image.GetHeader()->GetCount(), 0);
    // AddFrameCards must refuse a null image, and also index 2, the first past the two frames of
    // mono6.
    EXPECT_EQ(ser.AddFrameCards(nullptr, 0), CSer::kBad);
    EXPECT_EQ(ser.AddFrameCards(&image, 2), CSer::kBad);
}

// The reader the movie control drives: the shown frame as a 24-bit packed
// bitmap of the frame's bytes, one drawing per frame, the failure text, and
// the information lines in cursor order.
TEST_F(SerFiles, ReaderShowsFramesAsDisplayBitmaps) {
    CSERReader reader;
    // The manager and the callback are set before Open, so they are in place for whatever the
    // reader does from then on.
    reader.m_pVmManager = Keep(Policy::WholeImage, 4096);
    int invalidated = 0;
    reader.onInvalidate = [&invalidated] { ++invalidated; };
    ASSERT_EQ(reader.Open(File("mono8")), 1);
    // Rows of the bitmap are padded to a multiple of four bytes: 7 * 3 = 21 becomes 24.
    const int w = 7, h = 5, stride = (w * 3 + 3) / 4 * 4;
    // Going from frame 2 back to 1 shows that the reader can step backwards. ShowFrame counts from
    // 1, while the fixtures count from 0, hence n - 1 below.
    for (int n : {2, 1}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(reader.ShowFrame(n), 1);
        EXPECT_EQ(reader.m_nCurrentFrame, n);
        const auto& dib = reader.Picture();
        // A header of 40 bytes is followed by 5 rows of 24, so 160 bytes in all.
        ASSERT_EQ(dib.size(), 40u + std::size_t(stride) * h);
        const std::vector<float> want = Expected("mono8", n - 1, false);
        // The bitmap is stored bottom row first, so picture row y is at h - 1 - y: row 0 starts at
        // 40 + 4 * 24 = 136. The frame has one plane, so the three colour bytes of a pixel are
        // equal.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(dib[40 + std::size_t(h - 1 - y) * stride + 3 * x + c], want[y * w + x]) << x << "," << y;
    }
    EXPECT_EQ(reader.ShowFrame(1), 0);  // already shown
    EXPECT_FALSE(reader.Picture().empty());
    // Both calls return 0 but mean different things: showing the same frame again keeps the
    // picture, while a failed read clears it and sets the failure text.
    EXPECT_EQ(reader.ShowFrame(4), 0);  // past the last frame
    EXPECT_TRUE(reader.Picture().empty());
    EXPECT_EQ(reader.FailureText(), "フレームを取得できませんでした");
    // The count covers Open and the four ShowFrame calls together, so an extra or missing redraw
    // in one of them changes it.
    EXPECT_EQ(invalidated, 4);
    std::vector<int> results;
    std::string label, value;
    reader.m_nInfoCursor = 0;
    // A negative result ends the loop, not a 0, so the walk goes on past the byte-order line,
    // which gives 0 for an 8-bit file. Nine results are collected, for cursors 0 to 8.
    for (int r = 0; (r = reader.GetNextInfo(&label, &value)) >= 0;) results.push_back(r);
    EXPECT_EQ(results, (std::vector<int>{1, 0, 1, 1, 1, 1, 1, 1, 1}));
}
