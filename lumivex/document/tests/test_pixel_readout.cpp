// The status readout: pixel texts of grey and colour images at whole-number
// and fractional level ranges, the margin, the mask and undo images, and
// the selection form, in the "C" locale also when the program runs in a
// locale with a decimal comma.
#include "SelectionTestSupport.h"

#include "lumivex/PixelReadout.h"

#include <clocale>

namespace {

using namespace doctest;
using lumivex::Point;

struct Pixel {
    float v[3];
};

// A 200 x 150 image at 100 % in a 300 x 200 client: pixel (x, y) at client
// (x + 50, y + 25).
class Readout : public DocFixture {
protected:
    std::shared_ptr<CZylImage> Image(int planes, double range, Point at, Pixel p) {
        auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 200, 150, planes, 1.0, 0.0, 0);
        for (int q = 0; q < planes; ++q) {
            EXPECT_TRUE(image->SetLevel(q, 0.0, range));
            image->SetPixelGrayRaw(at.x, at.y, p.v[q], q);
        }
        return image;
    }
    lumivex::CViewInfo View() const {
        lumivex::CViewInfo info;
        info.SetImageSize(200, 150);
        info.SetClientSize(300, 200);
        (void)info.SetZoom(1);
        return info;
    }

    void CheckTable() {
        struct Row {
            const char* name;
            int planes;
            double range;
            Pixel value;
            const char* want;
        };
        const Row rows[] = {
            {"grey, whole numbers", 1, 65535.0, {{1234.6f}}, "(10, 20) 1235(4)"},
            {"grey, three decimals", 1, 1.0, {{0.5f}}, "(10, 20) 0.500(127)"},
            {"grey, below the range", 1, 1.0, {{-0.25f}}, "(10, 20) -0.250(0)"},
            {"colour, three and four decimals",
             3,
             1.0,
             {{0.25f, 0.75f, 0.5f}},
             "(10, 20) R:0.250(63) G:0.750(191) B:0.500(127), L:0.5720(145.4)"},
            {"colour, whole numbers",
             3,
             65535.0,
             {{1000.4f, 2000.6f, 30000.0f}},
             "(10, 20) R:1000(3) G:2001(7) B:30000(116), L:4893(18.2)"},
        };
        const lumivex::CViewInfo view = View();
        for (const Row& r : rows) {
            const auto image = Image(r.planes, r.range, {10, 20}, r.value);
            const lumivex::PixelReadout out = lumivex::ReadPixel(*image, view, {60, 45});
            EXPECT_TRUE(out.onImage) << r.name;
            EXPECT_EQ(out.text, r.want) << r.name;
            EXPECT_EQ(out.colour, r.planes == 3) << r.name;
            EXPECT_EQ(out.pixel, (Point{10, 20})) << r.name;
            // The margin around the image reads nothing.
            for (const Point margin : {Point{49, 45}, Point{250, 45}, Point{60, 24}, Point{60, 175}}) {
                const lumivex::PixelReadout off = lumivex::ReadPixel(*image, view, margin);
                EXPECT_FALSE(off.onImage) << r.name << " " << margin.x << "," << margin.y;
                EXPECT_EQ(off.text, "") << r.name;
            }
        }
        // Two planes have no readout.
        const auto two = Image(2, 1.0, {10, 20}, {{0.5f, 0.5f}});
        EXPECT_FALSE(lumivex::ReadPixel(*two, view, {60, 45}).onImage);

        struct Sel {
            Point client;
            Rect rect;
            const char* want;
        };
        for (const Sel& s : {Sel{{60, 45}, {10, 10, 110, 60}, "(10, 20) (60, 35)-(100 x 50)"},
                             Sel{{10, 5}, {0, 0, 1, 1}, "(0, 0) (0, 0)-(1 x 1)"},
                             Sel{{290, 190}, {5, 7, 200, 150}, "(199, 149) (102, 78)-(195 x 143)"}}) {
            EXPECT_EQ(lumivex::SelectionReadout(view, s.client, s.rect, 200, 150), s.want);
        }
    }
};

TEST_F(Readout, TextsFollowTheLevelRangeAndPlanes) { CheckTable(); }

TEST_F(Readout, TextsKeepTheDecimalPointInALocaleWithAComma) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the locale is in force
    CheckTable();
    std::setlocale(LC_ALL, before.c_str());
}

TEST_F(Readout, ReadsTheMaskOrTheUndoImageWhenTheDocumentShowsThem) {
    auto doc = BlankDoc(services, manager, 200, 150);
    EXPECT_EQ(lumivex::ReadoutImage(*doc), doc->m_pImage);
    // The eyedropper reading from the undo image, once it holds one.
    doc->m_bSpuitFromUndo = 1;
    EXPECT_EQ(lumivex::ReadoutImage(*doc), doc->m_pImage);
    doc->m_pUndoImage = std::make_shared<CZylImage>(manager, DataTypeReal32, 200, 150, 1, 1.0, 0.0, 0);
    EXPECT_EQ(lumivex::ReadoutImage(*doc), doc->m_pUndoImage);
    // The views show the mask: its image is read.
    auto mask = std::make_shared<CZylImage>(manager, DataTypeReal32, 200, 150, 1, 1.0, 0.0, 0);
    doc->m_Mask.SetMask(doc->m_pImage, mask);
    EXPECT_EQ(lumivex::ReadoutImage(*doc), doc->m_pUndoImage);
    doc->m_nShownChannel = -1;
    EXPECT_EQ(lumivex::ReadoutImage(*doc), mask);
    // No image at all: no readout.
    auto empty = BlankDoc(services, manager, 200, 150);
    empty->m_pImage = std::make_shared<CZylImage>();
    EXPECT_EQ(lumivex::ReadoutImage(*empty), nullptr);
}

}  // namespace
