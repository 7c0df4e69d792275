// The pixel-information tool without its windows' toolkit: statistics of
// clamped boxes against numpy, the status texts, the column layout, the
// over- and under-count colours, the choice of window by SHIFT, the
// closing of a shown document and the placement of the windows.
#include "ChildProcess.h"
#include "DocTestSupport.h"
#include "TestSupport.h"
#include "lumivex/DocumentList.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/ModeTools.h"
#include "lumivex/PixelInfo.h"
#include "lumivex/ViewInfo.h"

#include "platform/CLocaleText.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using lumivex::CPixelInfoWindow;
using lumivex::CPrcPixelInfo;
using lumivex::PixelInfoLayout;
using lumivex::Point;
using lumivex::Rect;

// Holds the tool by value, so a test can drive and inspect through info the same object that code
// using the services gets from PixelInfo().
class PixelTools : public lumivex::DocTools {
public:
    CPrcPixelInfo* PixelInfo() override { return &info; }
    CPrcPixelInfo info;
};

// The member order matters: Services() takes the address of pixelTools, and docs is built from
// pixelServices, so each must be declared after what it needs.
class PixelInfoTool : public doctest::DocFixture {
protected:
    // The result of the removal is dropped, so setting up goes on whether or not the key was
    // there.
    void SetUp() override {
        (void)lumivex::CRegistry::RemoveRegKey("PixelInfo");
        DocFixture::SetUp();
        frame.list = &docs;
    }
    // w x h, grey or colour, with values that are not whole numbers.
    std::shared_ptr<CLumivexDoc> Doc(int w, int h, bool colour, const std::string& title) {
        // MakeNewDocument fills this pointer with the new document's image, and the loops below
        // write through it. A colour document has three planes, a grey one has one.
        std::shared_ptr<CZylImage> image;
        auto doc = docs.MakeNewDocument(manager, DataTypeReal32, w, h, colour ? 3 : 1, title, image);
        EXPECT_TRUE(doc);
        if (!doc) return nullptr;
        // Each value is a multiple of 0.25 below 997, which a 32-bit float holds exactly, so
        // storing it loses nothing. Pixel (1, 1) of plane 0 gets 37.25 + 11.5 = 48.75. The square
        // of y keeps rows from differing by a constant step, and q * 101 sets the planes apart.
        for (int q = 0; q < image->GetPlanes(); ++q)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    image->SetPixelGrayRaw(x, y, float(std::fmod(x * 37.25 + y * y * 11.5 + q * 101.0, 997.0)), q);
        return doc;
    }
    // Copies the fixture's services and replaces only the tools. It runs as the initializer of
    // pixelServices, when the base class is already built.
    lumivex::DocServices Services() {
        lumivex::DocServices s = services;
        s.tools = &pixelTools;
        return s;
    }
    PixelTools pixelTools;
    lumivex::DocServices pixelServices = Services();
    lumivex::CDocumentList docs{pixelServices};
};

// numpy's n, max, min, mean, std, sorted[n // 2] and mean * n per plane of
// each rectangle.
std::vector<std::vector<double>> Oracle(const CZylImage& image, const std::vector<Rect>& rects) {
    // The image goes to the script as bare floats in the machine's byte order, plane by plane and
    // row by row. With no header in the file, width, height and plane count have to travel as
    // arguments.
    const auto raw = lumivex::test::MakeTempDir("pixelinfo") / "image.f32";
    {
        std::ofstream f(raw, std::ios::binary);
        for (int q = 0; q < image.GetPlanes(); ++q)
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x) {
                    const float v = image.GetPixelGrayRaw(x, y, q);
                    f.write(reinterpret_cast<const char*>(&v), sizeof v);
                }
    }
    // Builds text such as [[3,4,12,9],[-5,-3,6,4]]. The list is longer than its opening bracket
    // from the second rectangle on, which is when a comma is due. The rectangles are passed
    // unclamped.
    std::string list = "[";
    for (const Rect& r : rects)
        list += (list.size() > 1 ? "," : "") + std::string("[") + std::to_string(r.left) + "," + std::to_string(r.top) +
                "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + "]";
    list += "]";
    const auto child = lumivex::test::RunChild({LUMIVEX_PYTHON, PIXEL_INFO_ORACLE_SCRIPT, raw.string(),
                                                std::to_string(image.GetWidth()), std::to_string(image.GetHeight()),
                                                std::to_string(image.GetPlanes()), list});
    // An ASSERT cannot be used in a function that returns a value, so a failed child still yields
    // whatever rows it printed. The caller has to check the row count before indexing.
    EXPECT_EQ(child.exit_code, 0) << child.out;
    std::vector<std::vector<double>> out;
    std::istringstream in(child.out);
    std::string line;
    // One output line becomes one row, with its numbers in the order listed above the function.
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::vector<double> row;
        std::string v;
        while (l >> v) row.push_back(lumivex::text::strtod_c(v.c_str()));
        out.push_back(row);
    }
    return out;
}

TEST_F(PixelInfoTool, StatisticsOfClampedBoxesAgreeWithNumpy) {
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour" : "grey");
        const auto doc = Doc(23, 17, colour, "stats.fts");
        ASSERT_TRUE(doc);
        // Right and bottom are exclusive. In the 23 x 17 image the first box has 9 * 5 = 45
        // pixels, the second is clamped to 6 * 4 = 24 and the third to 5 * 7 = 35. The last two
        // are the whole image and a single pixel.
        const std::vector<Rect> rects = {{3, 4, 12, 9}, {-5, -3, 6, 4}, {18, 10, 40, 30}, {0, 0, 23, 17}, {7, 7, 8, 8}};
        const auto want = Oracle(*doc->m_pImage, rects);
        const int planes = colour ? 3 : 1;
        // Guards the indexing below, where the planes of a rectangle lie next to each other:
        // rectangle 2, plane 1 of a colour image is row 2 * 3 + 1 = 7.
        ASSERT_EQ(want.size(), rects.size() * planes);
        CPixelInfoWindow w;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            w.ShowRect(doc.get(), doc->m_pImage.get(), rects[i], true, true);
            for (int p = 0; p < planes; ++p) {
                const auto& o = want[i * planes + p];
                // Packs both indices into one number: 21 means rectangle 2, plane 1.
                SCOPED_TRACE(i * 10 + p);
                EXPECT_EQ(w.PixelCount(), int(o[0]));
                // Maximum, minimum and median are pixel values taken over unchanged, so they must
                // match exactly. Mean, deviation and total come out of sums whose rounding may
                // differ, so they get a tolerance.
                EXPECT_EQ(w.Value(lumivex::kInfoMaximum, p), o[1]);
                EXPECT_EQ(w.Value(lumivex::kInfoMinimum, p), o[2]);
                EXPECT_NEAR(w.Value(lumivex::kInfoMean, p), o[3], 1e-9 * std::abs(o[3]));
                // The 1 keeps the tolerance above zero for the one-pixel box, whose deviation is
                // 0.
                EXPECT_NEAR(w.Value(lumivex::kInfoDeviation, p), o[4], 1e-9 * (1 + o[4]));
                EXPECT_EQ(w.Value(lumivex::kInfoMedian, p), o[5]);
                EXPECT_NEAR(w.Value(lumivex::kInfoTotal, p), o[6], 1e-9 * std::abs(o[6]));
            }
        }
        // The median is measured only while its column is shown.
        w.ShowRect(doc.get(), doc->m_pImage.get(), rects[0], false, false);
        EXPECT_EQ(w.Value(lumivex::kInfoMedian, 0), 0.0);
    }
}

TEST_F(PixelInfoTool, StatusTextsCaptionAndFieldTexts) {
    const auto doc = Doc(30, 20, false, "m42.fts");
    ASSERT_TRUE(doc);
    // The box reaches size / 2 pixels to each side of the pixel and is then clipped: size 5 at (0,
    // 0) spans -2 to 2 and keeps 0 to 2, which is 9 pixels. The status names the last pixel
    // inside, while the rectangle's right and bottom lie one past it. A single pixel is given
    // without a count.
    struct Case {
        Point pixel;
        int size;
        const char* status;
        Rect rect;
    } cases[] = {
        {{10, 10}, 3, " (9, 9)-(11, 11) 9 ピクセル", {9, 9, 12, 12}},
        {{10, 10}, 1, " (10, 10)", {10, 10, 11, 11}},
        {{0, 0}, 5, " (0, 0)-(2, 2) 9 ピクセル", {0, 0, 3, 3}},
        {{29, 19}, 3, " (28, 18)-(29, 19) 4 ピクセル", {28, 18, 30, 20}},
    };
    CPixelInfoWindow w;
    for (const Case& c : cases) {
        w.ShowPixel(doc.get(), doc->m_pImage.get(), c.pixel, c.size, false, false);
        EXPECT_EQ(w.StatusText(), c.status);
        EXPECT_EQ(w.ShownRect(), c.rect);
    }
    EXPECT_EQ(w.Caption(), "ピクセル情報 [m42.fts]");
    // "%.1f" cut to ten characters; the mean with six decimals on request.
    doc->m_pImage->SetPixelGrayRaw(5, 5, 123456789.0f, 0);
    // Floats of this magnitude are 8 apart, so 123456789 is held as 123456792. Printed with one
    // decimal that is eleven characters, and the cut to ten leaves the bare point at the end.
    w.SetHighPrecision(true);
    w.ShowPixel(doc.get(), doc->m_pImage.get(), {5, 5}, 1, false, false);
    EXPECT_EQ(w.FieldText(lumivex::kInfoMaximum, 0), "123456792.");
    doc->m_pImage->SetPixelGrayRaw(5, 5, 2.25f, 0);
    w.ShowPixel(doc.get(), doc->m_pImage.get(), {5, 5}, 1, false, false);
    EXPECT_EQ(w.FieldText(lumivex::kInfoMean, 0), "2.250000");
    // High precision does not reach the total, which keeps one decimal. 2.25 is an exact tie and
    // rounds to the even digit, giving 2.2.
    EXPECT_EQ(w.FieldText(lumivex::kInfoTotal, 0), "2.2");
}

TEST(PixelInfoLayouts, ColumnsRowsAndSize) {
    // An optional column adds 32 to the width: 153 with neither, 185 with one, 217 with both. The
    // deviation starts at 153, or at 185 when the median stands before it. A devX of 0 stands for
    // a column that is not shown.
    struct Case {
        bool colour, median, deviation;
        int devX, width, height;
    } cases[] = {
        {true, true, true, 185, 217, 85},   // the template
        {true, false, true, 153, 185, 85},  // the deviation in the median's slot
        {true, true, false, 0, 185, 85},   {true, false, false, 0, 153, 85},
        {false, false, false, 0, 153, 52},  // one row without labels
    };
    for (const Case& c : cases) {
        const PixelInfoLayout l = PixelInfoLayout::Make(c.colour, c.median, c.deviation);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.heading[lumivex::kInfoDeviation].left, c.devX);
        EXPECT_EQ(l.field[lumivex::kInfoDeviation][0].left, c.devX);
        // Hidden parts keep their place in the arrays as empty rectangles, so the indices mean the
        // same in every layout.
        EXPECT_EQ(lumivex::IsRectEmpty(l.field[lumivex::kInfoMedian][0]), !c.median);
        EXPECT_EQ(lumivex::IsRectEmpty(l.field[lumivex::kInfoMean][2]), !c.colour);
        EXPECT_EQ(lumivex::IsRectEmpty(l.label[0]), !c.colour);
    }
}

TEST_F(PixelInfoTool, ExtremesAtTheThresholdsTakeTheirColours) {
    const auto doc = Doc(8, 8, false, "t.fts");
    ASSERT_TRUE(doc);
    CZylImage& image = *doc->m_pImage;
    CPixelInfoWindow w;  // the default thresholds 65535 and 0
    // Both thresholds are inclusive: 65535 counts as over and 0 as under, while the values half a
    // step inside take no colour. In a one-pixel box maximum, minimum and mean are equal, so the
    // cases also show that each field answers only to its own threshold.
    struct Case {
        float value;
        bool over, under;
    } cases[] = {{65535.f, true, false}, {65534.5f, false, false}, {0.f, false, true}, {0.5f, false, false}};
    for (const Case& c : cases) {
        image.SetPixelGrayRaw(1, 1, c.value, 0);
        w.ShowPixel(doc.get(), &image, {1, 1}, 1, false, false);
        lumivex::Colour colour = 0;
        EXPECT_EQ(w.FieldColour(lumivex::kInfoMaximum, 0, &colour), c.over) << c.value;
        if (c.over) EXPECT_EQ(colour, 0x3D31E9u);
        EXPECT_EQ(w.FieldColour(lumivex::kInfoMinimum, 0, &colour), c.under) << c.value;
        if (c.under) EXPECT_EQ(colour, 0xF86A49u);
        EXPECT_FALSE(w.FieldColour(lumivex::kInfoMean, 0, &colour));
    }
}

TEST_F(PixelInfoTool, ShiftChoosesAFreeWindowAndClosingADocumentFreesIt) {
    const auto a = Doc(20, 20, false, "a.fts");
    const auto b = Doc(20, 20, true, "b.fts");
    ASSERT_TRUE(a && b);
    doctest::FakeView viewA(a), viewB(b);
    CPrcPixelInfo& info = pixelTools.info;
    // BeginPick selects the window and ShowPixel then fills the selected one. After a refusal
    // ShowPixel is skipped, so no window's contents are overwritten.
    auto pick = [&](CLumivexDoc& doc, bool shift) {
        const bool started = info.BeginPick(doc.DocViews().front(), {1, 1}, shift);
        if (started) info.ShowPixel(&doc, doc.m_pImage.get(), {2, 3}, 1);
        return started;
    };
    // Without SHIFT window 0 is reused, whatever it shows.
    EXPECT_TRUE(pick(*a, false));
    EXPECT_TRUE(pick(*b, false));
    EXPECT_EQ(info.Current(), 0);
    EXPECT_TRUE(info.Window(0).IsShowing(b.get()));
    EXPECT_FALSE(info.Window(1).IsVisible());
    // With SHIFT the first window not in use, until all ten are.
    for (int i = 1; i < CPrcPixelInfo::kWindows; ++i) {
        EXPECT_TRUE(pick(i % 2 ? *a : *b, true));
        EXPECT_EQ(info.Current(), i);
    }
    // With all ten in use the pick is refused, and the current window falls back to 0.
    EXPECT_FALSE(pick(*a, true));
    EXPECT_EQ(info.Current(), 0);
    EXPECT_TRUE(info.IsAnyVisible());
    // The closing document leaves no window bound to it; the others stay.
    ASSERT_TRUE(a->CloseDocument());
    for (int i = 0; i < CPrcPixelInfo::kWindows; ++i) {
        EXPECT_EQ(info.Window(i).IsVisible(), i % 2 == 0) << i;
        EXPECT_NE(info.Window(i).Document(), a.get()) << i;
    }
    // The lowest freed window is taken first, which is 1.
    EXPECT_TRUE(pick(*b, true));
    EXPECT_EQ(info.Current(), 1);
    info.CloseAll();
    EXPECT_FALSE(info.IsAnyVisible());
}

TEST_F(PixelInfoTool, SettingsReachEveryWindowAndTheSizeIsStoredAtOnce) {
    const auto doc = Doc(10, 10, true, "s.fts");
    ASSERT_TRUE(doc);
    doctest::FakeView view(doc);
    CPrcPixelInfo& info = pixelTools.info;
    ASSERT_TRUE(info.BeginPick(&view, {0, 0}, false));
    info.ShowRect(doc.get(), doc->m_pImage.get(), {0, 0, 4, 4});
    EXPECT_FALSE(info.Window(0).Layout().median);
    // Window 0 is already on show here, so the new columns have to reach an existing window's
    // layout.
    info.SetShowMedian(doc.get(), true);
    info.SetShowDeviation(doc.get(), true);
    EXPECT_TRUE(info.Window(0).Layout().median);
    EXPECT_TRUE(info.Window(0).Layout().deviation);
    info.SetOverCount(100.0, 0x123456);
    info.SetSampleSize(4);  // not a size: 1
    EXPECT_EQ(info.GetSampleSize(), 1);
    info.SetSampleSize(5);
    // The press happens in a window that was not shown, yet the mode changes in the tool that all
    // windows share.
    info.Window(3).PressStatistic(3);
    EXPECT_EQ(info.GetValueMode(), 3);
    EXPECT_EQ(info.Display().overColour, lumivex::Colour(0x123456));
    // The size is stored at once.
    EXPECT_EQ(CPrcPixelInfo().GetSampleSize(), 5);
}

TEST(PixelInfoPlacement, SavedCornersCentresAndCascade) {
    const Rect screen{0, 0, 1000, 800};
    const lumivex::Size window{200, 100};
    // Centred means (1000 - 200) / 2 = 400 and (800 - 100) / 2 = 350. Only an empty saved text
    // cascades, by 10 per index, half of the 20 passed in: index 3 gives 430, 380. A saved corner
    // is kept for x from -200 up to but not including 1000, and for y down to -20. A refused or
    // unreadable one is centred whatever its index.
    struct Case {
        const char* saved;
        int index;
        Point want;
    } cases[] = {
        {"", 0, {400, 350}},        {"", 3, {430, 380}},
        {"50,60", 2, {50, 60}},     {"-199,-20", 0, {-199, -20}},  // partly off to the left and up: kept
        {"-201,10", 0, {400, 350}},                                // beyond a whole width: centred, no cascade
        {"-200,10", 0, {-200, 10}}, {"10,-21", 5, {400, 350}},
        {"1000,10", 1, {400, 350}}, {"junk", 4, {400, 350}},
    };
    for (const Case& c : cases) {
        const Point p = lumivex::PlacePixelInfoWindow(c.saved, c.index, screen, window, 20);
        EXPECT_EQ(p, c.want) << c.saved << " " << c.index;
    }
    // A screen that does not start at the origin.
    EXPECT_EQ(lumivex::PlacePixelInfoWindow("", 1, {100, 50, 1100, 850}, window, 20), (Point{510, 410}));
}

}  // namespace
