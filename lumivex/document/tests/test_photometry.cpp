// Photometry marks and their numbers: membership, statistics and fluxes
// against a numpy rasterisation of the same midpoint circles (and photutils
// as a sanity check), placement, clamping, removal and selection as tables,
// the magnitude from standard stars, and the report bytes as golden files.
#include "ChildProcess.h"
#include "DocTestSupport.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "WriteFailures.h"
#include "lumivex/Aperture.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/ModeTools.h"
#include "lumivex/PhotometryDialogs.h"
#include "lumivex/ViewInfo.h"

#include "platform/CLocaleText.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <locale>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using lumivex::ApertureSettings;
using lumivex::CAperture;
using lumivex::CDocView;
using lumivex::CPrcPhotometry;
using lumivex::kNoMagnitude;

// An identity for the sets to remember and compare. There is no view object at this address, so
// code reached with it must not dereference it.
const CDocView* const kView = reinterpret_cast<const CDocView*>(0x1000);

// Builds a one-channel float image from a function of the pixel position. The values are narrowed
// to float, so fractions such as 0.25 and 0.5 survive exactly while 0.9 is rounded.
std::unique_ptr<CZylImage> MakeImage(int w, int h, const std::function<double(int, int)>& f) {
    // Made at the first call and shared by all the images built here, so the tests do not set up a
    // manager each.
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    auto image = std::make_unique<CZylImage>(manager, DataTypeReal32, w, h, 1, 1.0, 0.0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, float(f(x, y)), 0);
    image->SetDefaultLevel();  // the centroid and the width measure on the display levels
    return image;
}

// Semi-automatic settings, where the radii are given and not measured. The annulus runs from inner
// to inner + width: Semi(5, 10, 2) asks for a star of radius 5 and a sky from 10 to 12.
ApertureSettings Semi(int r, int inner, int width, int centroid = 0, int search = 3) {
    ApertureSettings s;
    s.method = 0;
    s.starRadius = r;
    s.skyInner = inner;
    s.skyWidth = width;
    s.centroid = centroid;
    s.searchRadius = search;
    return s;
}

// One mark as numpy measures it. count, total and sd cover the whole mark; outCount and outTotal
// leave out the pixels that the named star aperture also covers, which is the sky that the flux
// uses.
struct OracleMark {
    int count = 0;
    double total = 0, sd = 0;
    int outCount = -1;
    double outTotal = 0, photutils = 0;
};

// The numpy measurement of marks given as (cx, cy, r, ri, star index).
std::vector<OracleMark> Oracle(const CZylImage& image, const std::string& marks) {
    const fs::path raw = lumivex::test::MakeTempDir("aperture") / "image.f32";
    {
        // The inner block closes the stream, and so flushes the pixels, before the child opens the
        // file.
        std::ofstream f(raw, std::ios::binary);
        // Row by row with x running fastest, as bare floats without a header. The script learns
        // the shape from the width and height arguments.
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                const float v = float(image.GetPixel(x, y, 0));
                f.write(reinterpret_cast<const char*>(&v), sizeof v);
            }
    }
    const auto child =
        lumivex::test::RunChild({LUMIVEX_PYTHON, APERTURE_ORACLE_SCRIPT, raw.string(), std::to_string(image.GetWidth()),
                                 std::to_string(image.GetHeight()), marks});
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. The callers
    // assert the number of marks before they index the result.
    EXPECT_EQ(child.exit_code, 0) << child.out;
    std::vector<OracleMark> out;
    std::istringstream in(child.out);
    std::string a, b, c, d, e, g;
    // Six words per mark, read as text and converted by the C-locale parser, so a decimal comma in
    // the test's locale cannot change the numbers. A mark cut short ends the loop.
    while (in >> a >> b >> c >> d >> e >> g) {
        OracleMark m;
        m.count = std::stoi(a);
        m.total = lumivex::text::strtod_c(b.c_str());
        m.sd = lumivex::text::strtod_c(c.c_str());
        m.outCount = std::stoi(d);
        m.outTotal = lumivex::text::strtod_c(e.c_str());
        m.photutils = lumivex::text::strtod_c(g.c_str());
        out.push_back(m);
    }
    return out;
}

// Describes a mark by the centre and radii the set really stored, after centring and clamping, so
// that numpy draws the same circles. star is the index in the list of the star to leave out of an
// annulus, or -1 for none; extra is appended as it is and must begin with a comma.
std::string MarkJson(const CAperture& set, int mark, int star, const std::string& extra = {}) {
    const auto* m = set.GetMark(mark);
    std::ostringstream s;
    // JSON numbers, whatever locale the test runs under.
    s.imbue(std::locale::classic());
    s.precision(17);
    s << "{\"cx\":" << m->m_dCenterX << ",\"cy\":" << m->m_dCenterY << ",\"r\":" << m->m_dRadiusX
      << ",\"ri\":" << m->m_dInnerRadiusX << ",\"star\":" << star << extra << "}";
    return s.str();
}

TEST(Aperture, CountsTotalsDeviationsAndFluxesAgainstNumpyMasks) {
    // Non-integral values: nothing may be truncated on the way.
    auto image = MakeImage(80, 60, [](int x, int y) { return (x * 7 + y * 13) % 17 + 0.25 * x + 0.9; });
    // The middle rows pin the pixel counts of the circles themselves: radius 0 is one pixel,
    // radius 1 the full 3 by 3 square, radius 2 has 21. In the row with radius 8 the annulus ends
    // at 3 + 4 = 7, inside the star.
    struct Row {
        int r, inner, width;
        lumivex::Point click;
        int starPixels, skyPixels;  // -1: not known by heart
    } rows[] = {
        {0, 3, 2, {10, 10}, 1, -1},    {1, 4, 1, {20, 20}, 9, -1},  {2, 2, 3, {40, 30}, 21, -1},
        {5, 10, 2, {40, 30}, 97, 140}, {8, 3, 4, {74, 55}, -1, -1},  // cut by the image's corner
        {4, 2, 3, {30, 25}, 69, -1},                                 // hole smaller than the star
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("r " + std::to_string(row.r) + " inner " + std::to_string(row.inner));
        CAperture set;
        set.SetSettings(Semi(row.r, row.inner, row.width));
        ASSERT_EQ(set.AddStar(kView, row.click, image.get()), 1);
        // The annulus names mark 0 as its star, so the script reports its pixels both whole and
        // without the star's.
        const auto o = Oracle(*image, "[" + MarkJson(set, 0, -1) + "," + MarkJson(set, 1, 0) + "]");
        ASSERT_EQ(o.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            const auto* m = set.GetMark(k);
            EXPECT_EQ(m->m_nPixels, o[std::size_t(k)].count) << k;
            // Relative to the total, since the sums grow with the radius. The deviation below does
            // not, so it gets an absolute bound.
            EXPECT_NEAR(m->m_dTotal, o[std::size_t(k)].total, 1e-9 * std::abs(o[std::size_t(k)].total)) << k;
            EXPECT_NEAR(m->m_dDeviation, o[std::size_t(k)].sd, 1e-9) << k;
        }
        if (row.starPixels >= 0) {
            EXPECT_EQ(set.GetMark(0)->m_nPixels, row.starPixels);
        }
        if (row.skyPixels >= 0) {
            EXPECT_EQ(set.GetMark(1)->m_nPixels, row.skyPixels);
        }
        set.Calc();
        // Calc lists three items for a star: the aperture, its sky and the result. Item 2 is
        // therefore the flux of the first star.
        ASSERT_EQ(set.GetItemCount(), 3);
        // A star aperture that covers its whole annulus leaves no sky: 0.
        const double flux = o[1].outCount == 0 ? 0 : o[0].total - o[1].outTotal / o[1].outCount * o[0].count;
        // The floor of 1.0 keeps the bound from shrinking to nothing when the total is small.
        EXPECT_NEAR(set.GetItemFlux(2), flux, 1e-9 * std::max(1.0, std::abs(o[0].total)));
    }
}

// A Gaussian star whose true flux is known: 2 * pi * 2.5 * 2.5 * 800, about 31416. Radius 8 leaves
// about 0.6 percent of that outside the aperture and radius 12 next to nothing, so both fit into
// the 2 percent allowed.
TEST(Aperture, SkySubtractedFluxNearPhotutilsForLargeApertures) {
    const double x0 = 50.3, y0 = 49.6, s = 2.5, amp = 800, sky = 120;
    auto image = MakeImage(100, 100, [&](int x, int y) {
        return sky + amp * std::exp(-((x - x0) * (x - x0) + (y - y0) * (y - y0)) / (2 * s * s));
    });
    for (const int r : {8, 12}) {
        CAperture set;
        set.SetSettings(Semi(r, r + 8, 6));
        ASSERT_EQ(set.AddStar(kView, {50, 50}, image.get()), 1);
        set.Calc();
        // The same circles for photutils: star radius, inner and outer sky radius. The annulus
        // starts at r + 8 and is 6 wide, so it ends at r + 14.
        const std::string pu =
            ",\"photutils\":[" + std::to_string(r) + "," + std::to_string(r + 8) + "," + std::to_string(r + 14) + "]";
        const auto o = Oracle(*image, "[" + MarkJson(set, 0, -1, pu) + "]");
        ASSERT_EQ(o.size(), 1u);
        EXPECT_NEAR(set.GetItemFlux(2), o[0].photutils, 0.02 * o[0].photutils) << r;
        EXPECT_NEAR(set.GetItemFlux(2), 2 * M_PI * s * s * amp, 0.02 * 2 * M_PI * s * s * amp) << r;
    }
}

TEST(Aperture, PlacementCentresRadiiAndClamping) {
    const double x0 = 31.4, y0 = 19.7, s = 2.0;
    // A little fixed ripple on the sky: the width measurement finds the
    // star's edge where the profile stops falling.
    auto star = MakeImage(80, 60, [&](int x, int y) {
        return 10 + (x * 7 + y * 13) % 5 * 0.5 +
               1000 * std::exp(-((x - x0) * (x - x0) + (y - y0) * (y - y0)) / (2 * s * s));
    });
    // The image is 80 by 60, so half of the shorter side, 30, bounds the radii. An annulus from 28
    // to 33 moves in to 25 to 30; one 40 wide would start at -10 and gets -1, no hole. A sky width
    // of 0 or below counts as 1. The method is 1 for the clicked pixel and 2 with the centroid
    // flag, even when a search radius of 0 leaves the centre on the click.
    struct Row {
        const char* name;
        ApertureSettings settings;
        bool image;
        double cx, cy;  // -1: the centroid, near the star
        int method;
        double r, inner, outer;
    } rows[] = {
        {"clicked pixel", Semi(5, 10, 2), true, 30, 20, 1, 5, 10, 12},
        {"centroid flag, no search", Semi(5, 10, 2, 1, 0), true, 30, 20, 2, 5, 10, 12},
        {"centroid", Semi(5, 10, 2, 1, 3), true, -1, -1, 2, 5, 10, 12},
        {"sky width 0", Semi(5, 10, 0), true, 30, 20, 1, 5, 10, 11},
        {"sky width negative", Semi(5, 10, -4), true, 30, 20, 1, 5, 10, 11},
        {"star radius cut to half the side", Semi(100, 2, 3), true, 30, 20, 1, 30, 2, 5},
        {"annulus keeps its width", Semi(3, 28, 5), true, 30, 20, 1, 3, 25, 30},
        {"annulus wider than the half side", Semi(3, 10, 40), true, 30, 20, 1, 3, -1, 30},
        {"no image", Semi(400, 10, 2), false, 30, 20, 1, 302, 10, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CAperture set;
        set.SetSettings(row.settings);
        ASSERT_EQ(set.AddStar(kView, {30, 20}, row.image ? star.get() : nullptr), 1);
        ASSERT_EQ(set.GetMarkCount(), 2);
        const auto* a = set.GetMark(0);
        const auto* b = set.GetMark(1);
        if (row.cx < 0) {
            // A fractional centre shows that the centroid was taken and not the clicked pixel,
            // which is whole.
            EXPECT_NE(a->m_dCenterX, std::floor(a->m_dCenterX));
            EXPECT_NEAR(a->m_dCenterX, x0, 0.5);
            EXPECT_NEAR(a->m_dCenterY, y0, 0.5);
        } else {
            EXPECT_EQ(a->m_dCenterX, row.cx);
            EXPECT_EQ(a->m_dCenterY, row.cy);
        }
        EXPECT_EQ(b->m_dCenterX, a->m_dCenterX);
        EXPECT_EQ(set.GetMarkMethod(0), row.method);
        EXPECT_EQ(set.GetMarkMethod(1), row.method);
        EXPECT_EQ(a->m_dRadiusX, row.r);
        // An inner radius of -1 marks a filled disc, as opposed to a hole of radius 0.
        EXPECT_EQ(a->m_dInnerRadiusX, -1);
        EXPECT_EQ(b->m_dInnerRadiusX, row.inner);
        EXPECT_EQ(b->m_dRadiusX, row.outer);
        EXPECT_EQ(a->m_nRole, 0);
        EXPECT_EQ(b->m_nRole, 1);
        // A new star leaves its sky annulus selected, which is mark 1 of the pair.
        EXPECT_EQ(set.GetSelectedMark(), 1);
        EXPECT_EQ(set.GetNextNumber(), 2);
        if (!row.image) {
            // Without an image the marks are still placed, but there is nothing to measure.
            EXPECT_EQ(a->m_nPixels, 0);
        }
    }

    // Automatic: radii from the measured width; a flat image places nothing.
    ApertureSettings automatic;
    CAperture set;
    set.SetSettings(automatic);
    ASSERT_EQ(set.AddStar(kView, {30, 20}, star.get()), 1);
    // The full width at half maximum of a Gaussian is 2.35482 times its sigma. Here that is 4.71,
    // which gives a star radius near 1.5 * 4.71 + 0.5 = 7.6 and a sky starting near 3 * 4.71 - 0.5
    // = 13.6, each within 10 percent.
    const double fwhm = 2.35482 * s;
    EXPECT_EQ(set.GetMarkMethod(0), 0);
    EXPECT_NEAR(set.GetMark(0)->m_dRadiusX, 1.5 * fwhm + 0.5, 0.1 * (1.5 * fwhm + 0.5));
    EXPECT_NEAR(set.GetMark(1)->m_dInnerRadiusX, 3 * fwhm - 0.5, 0.1 * (3 * fwhm - 0.5));
    EXPECT_DOUBLE_EQ(set.GetMark(1)->m_dRadiusX - set.GetMark(1)->m_dInnerRadiusX, 2);
    EXPECT_NEAR(set.GetMark(0)->m_dCenterX, x0, 0.5);
    auto flat = MakeImage(40, 40, [](int, int) { return 5.0; });
    CAperture none;
    // The default settings are automatic, and a flat image has no star to measure. The click adds
    // no marks and uses up no number.
    EXPECT_EQ(none.AddStar(kView, {20, 20}, flat.get()), 0);
    EXPECT_EQ(none.GetMarkCount(), 0);
    EXPECT_EQ(none.GetNextNumber(), 1);
}

TEST(Aperture, AutomaticOnASmoothNoiselessSky) {
    // No noise and no ripple: every walk of the width measurement away from
    // the star descends all the way to the border. The click still places
    // the marks, and the flux is numpy's over the same pixels.
    const double x0 = 40.2, y0 = 29.8, s = 1.8, amp = 3000;
    const auto gauss = [&](int x, int y) {
        return amp * std::exp(-((x - x0) * (x - x0) + (y - y0) * (y - y0)) / (2 * s * s));
    };
    struct Row {
        const char* name;
        // Added to the star pixel by pixel. The second sky drops from 300 at (40, 30) to 250 at
        // the far corner, so it falls along with the star's profile and stays positive.
        std::function<double(int, int)> sky;
    } const rows[] = {
        {"flat sky", [](int, int) { return 100.0; }},
        {"sky falling away from the star",
         [](int x, int y) { return 300 - 0.02 * ((x - 40) * (x - 40) + (y - 30) * (y - 30)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto image = MakeImage(80, 60, [&](int x, int y) { return row.sky(x, y) + gauss(x, y); });
        CAperture set;
        set.SetSettings(ApertureSettings{});
        // Clicked a pixel away from the nearest one to the centre, so the position has to come
        // from the measurement and not from the click.
        ASSERT_EQ(set.AddStar(kView, {41, 29}, image.get()), 1);
        ASSERT_EQ(set.GetMarkCount(), 2);
        const double fwhm = 2.35482 * s;
        EXPECT_NEAR(set.GetMark(0)->m_dRadiusX, 1.5 * fwhm + 0.5, 0.1 * (1.5 * fwhm + 0.5));
        EXPECT_NEAR(set.GetMark(0)->m_dCenterX, x0, 0.5);
        EXPECT_NEAR(set.GetMark(0)->m_dCenterY, y0, 0.5);
        set.Calc();
        const auto o = Oracle(*image, "[" + MarkJson(set, 0, -1) + "," + MarkJson(set, 1, 0) + "]");
        ASSERT_EQ(o.size(), 2u);
        // Stops before the division below if the annulus has no pixel of its own.
        ASSERT_GT(o[1].outCount, 0);
        const double flux = o[0].total - o[1].outTotal / o[1].outCount * o[0].count;
        EXPECT_NEAR(set.GetItemFlux(2), flux, 1e-9 * std::abs(o[0].total));
        // Compares the pointers, which is enough because both come from the same table. The known
        // flux is checked for the flat sky alone: under the sloping sky the annulus lies lower
        // than the sky below the star, so the subtraction does not give the star by itself.
        if (row.name == rows[0].name) {
            // Truncation takes under one count a pixel off the star.
            EXPECT_NEAR(set.GetItemFlux(2), 2 * M_PI * s * s * amp, 0.02 * 2 * M_PI * s * s * amp);
        }
    }
}

TEST(Aperture, RemovalRenumberingSelectionAndNeutralAnswers) {
    auto image = MakeImage(100, 40, [](int x, int) { return double(x); });
    CAperture set;
    set.SetSettings(Semi(2, 4, 2));
    for (const int x : {20, 50, 80}) ASSERT_EQ(set.AddStar(kView, {x, 20}, image.get()), 1);
    set.Calc();
    ASSERT_EQ(set.GetItemCount(), 9);
    // Three items a star, in the order aperture, sky, result, with the star's number repeated on
    // each.
    const int kinds[] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    const int numbers[] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(set.GetItemKind(i), kinds[i]) << i;
        EXPECT_EQ(set.GetItemNumber(i), numbers[i]) << i;
        EXPECT_EQ(set.IsItemSelected(i), i == 7 ? 1 : 0) << i;  // the last sky annulus
    }
    struct Select {
        // Two marks but three items a star: item 3 is the second star's aperture, mark 2, and item
        // 4 its sky, mark 3. Item 5 is a result, which is accepted but has no mark, so the
        // selection becomes -1. An index outside the list returns 0.
        int item, result, selected;
    } selects[] = {{3, 1, 2}, {4, 1, 3}, {5, 1, -1}, {9, 0, -1}, {-1, 0, -1}};
    for (const Select& s : selects) {
        EXPECT_EQ(set.SelectItem(s.item), s.result) << s.item;
        EXPECT_EQ(set.GetSelectedMark(), s.selected) << s.item;
    }
    // Star 2 goes: star 3 becomes 2, the next star gets 3.
    EXPECT_EQ(set.RemoveStar(4), 1);
    ASSERT_EQ(set.GetMarkCount(), 4);
    const int renumbered[] = {1, 1, 2, 2};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(set.GetMark(j)->m_nNumber, renumbered[j]);
    EXPECT_EQ(set.GetMark(2)->m_dCenterX, 80);
    EXPECT_EQ(set.GetNextNumber(), 3);
    // Removal takes an index into the list that Calc builds, so the list is rebuilt after each
    // change before the next index is used.
    set.Calc();
    EXPECT_EQ(set.RemoveStar(-1), 0);
    EXPECT_EQ(set.RemoveStar(2), 1);  // a result item names its star too
    set.Calc();
    // The return value tells whether stars remain, not whether one was removed: the last star does
    // go, and the answer is 0.
    EXPECT_EQ(set.RemoveStar(0), 0);  // the only star: empty, numbering from 1
    EXPECT_EQ(set.GetMarkCount(), 0);
    EXPECT_EQ(set.GetNextNumber(), 1);

    // Outside the marks and the list: the neutral values.
    set.Calc();
    EXPECT_EQ(set.GetItemKind(0), -1);
    EXPECT_EQ(set.GetItemNumber(5), -1);
    EXPECT_EQ(set.IsItemSelected(0), 0);
    EXPECT_EQ(set.GetStdMagnitude(0), kNoMagnitude);
    EXPECT_EQ(set.GetMarkMethod(0), -1);
    EXPECT_EQ(set.IsStarMark(0), 0);
    // A value that no measurement wrote. The failed queries below must leave the output as it was.
    double v = 7;
    int n = 7;
    EXPECT_EQ(set.GetItemGeometry(0, &v, &v, &v, &v), 0);
    EXPECT_EQ(set.GetItemStatistics(0, &n, &v), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(set.WriteTable(nullptr, false, false, false), 0);
}

// Marks belong to the view they were placed in. Their outlines follow the sides of the zoomed
// pixels, so the expected lines are built from the rectangle that the view gives for a pixel.
TEST(Aperture, DrawsPixelEdgesOnlyInItsOwnView) {
    auto image = MakeImage(60, 40, [](int, int) { return 1.0; });
    lumivex::CViewInfo view;
    view.SetImageSize(60, 40);
    view.SetClientSize(200, 100);
    (void)view.SetZoom(2);
    CAperture set;
    // Radius 0 makes the star a single pixel, and the annulus from 2 to 3 stays well clear of it.
    set.SetSettings(Semi(0, 2, 1));
    ASSERT_EQ(set.AddStar(kView, {10, 12}, image.get()), 1);
    const CDocView* other = reinterpret_cast<const CDocView*>(0x2000);
    // Another view gets no lines at all, even for the same image.
    EXPECT_TRUE(set.Draw(other, view, 0xFF, 0xFF00, 0xFF0000).empty());
    const auto lines = set.Draw(kView, view, 0xFF, 0xFF00, 0xFF0000);
    lumivex::Rect px{};
    ASSERT_TRUE(view.ImageToClient({10, 12}, px));
    // The radius-0 star: the four sides of its one pixel, in the star colour.
    const std::vector<std::vector<lumivex::Point>> sides = {
        {{px.left, px.top}, {px.left, px.bottom + 1}},
        {{px.right, px.top}, {px.right, px.bottom + 1}},
        {{px.left, px.top}, {px.right + 1, px.top}},
        {{px.left, px.bottom}, {px.right + 1, px.bottom}},
    };
    for (const auto& side : sides) {
        // Searches the whole list, so the test does not depend on the order in which the sides are
        // drawn.
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const lumivex::MarkPrimitive& p) {
            return p.colour == 0xFF && p.points == side;
        });
        EXPECT_TRUE(found) << side[0].x << "," << side[0].y;
    }
    // The selected annulus carries the four ticks beside its outline.
    const int h = (px.left + px.right) / 2;
    lumivex::Rect corner{};
    // The outline reaches 3 pixels from the centre, so pixel (7, 9) is the corner of its square.
    // The upper tick stands in the centre pixel's middle column and runs from 7 client pixels
    // above the middle of that top row down to it.
    ASSERT_TRUE(view.ImageToClient({10 - 3, 12 - 3}, corner));
    const std::vector<lumivex::Point> tick = {{h, (corner.top + corner.bottom) / 2 - 7},
                                              {h, (corner.top + corner.bottom) / 2}};
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const lumivex::MarkPrimitive& p) { return p.colour == 0xFF0000 && p.points == tick; }));
}

// Sky 10 everywhere and single-pixel stars: each flux is exactly the
// star's excess.
struct Field {
    // Declared first and so destroyed last: the sets keep a pointer to the image they were placed
    // on.
    std::unique_ptr<CZylImage> image;
    CAperture object, standard, reject;
};

// Adds one star with radius 3 and a sky from 5 to 7. The ASSERT leaves only this helper, so a
// caller goes on after a failure.
void Place(CAperture& set, CZylImage* image, lumivex::Point p) {
    set.SetSettings(Semi(3, 5, 2));
    ASSERT_EQ(set.AddStar(kView, p, image), 1);
}

// Excesses over the sky: the object 500, the star to reject 50, the two standards 1000 and 100.
// The argument is the excess at (80, 20), where no mark is placed here; a test that wants a third
// standard places it itself.
std::unique_ptr<Field> MakeField(double standardExcess3 = 0) {
    auto f = std::make_unique<Field>();
    f->image = MakeImage(100, 100, [&](int x, int y) {
        if (x == 20 && y == 20) return 510.0;
        if (x == 50 && y == 50) return 1010.0;
        if (x == 80 && y == 80) return 110.0;
        if (x == 20 && y == 80) return 60.0;
        if (x == 80 && y == 20) return 10.0 + standardExcess3;
        return 10.0;
    });
    Place(f->object, f->image.get(), {20, 20});
    Place(f->reject, f->image.get(), {20, 80});
    Place(f->standard, f->image.get(), {50, 50});
    Place(f->standard, f->image.get(), {80, 80});
    // The magnitudes are set by item index, so the list must exist first. Items 2 and 5 are the
    // results of the first and the second standard.
    f->standard.Calc();
    f->standard.SetStdMagnitude(2, 10.0);
    f->standard.SetStdMagnitude(5, 12.5);
    f->reject.Calc();
    return f;
}

TEST(Photometry, MagnitudeFromTwoStandardsAndTheExposureRatio) {
    const double lb = std::log10(2.5119);
    // Each standard gives a zero point from its flux and catalogue value. 1000 gives 3 / 0.4 + 10
    // and 100 gives 2 / 0.4 + 12.5, both about 17.5, and the mean of them is used.
    const double z = ((3 / lb + 10) + (2 / lb + 12.5)) / 2;
    struct Row {
        // The ratio is the standard's exposure over the object's: 10 / 5 = 2. A time of 0 or below
        // on either side drops the correction, and the ratio is 1.
        double tObj, tStd, ratio;
    } rows[] = {{5, 10, 2}, {0, 10, 1}, {5, -1, 1}, {8, 8, 1}};
    for (const Row& row : rows) {
        auto f = MakeField();
        const auto r = lumivex::ComputePhotometry(f->object, f->standard, f->reject, row.tObj, row.tStd);
        EXPECT_EQ(r.calibrated, 2);
        EXPECT_NEAR(r.excluded, 50, 1e-9);
        // 450 is the object's 500 less the excluded 50. With the ratio 2 this takes log10(900) /
        // 0.4, about 7.39, from 17.5 and leaves a magnitude near 10.11.
        const double want = z - std::log10(row.ratio * 450) / lb;
        EXPECT_NEAR(r.magnitude, want, 1e-9) << row.tObj << " " << row.tStd;
        EXPECT_EQ(r.magnitudeText, lumivex::text::format_c("%7.3f", want));
        EXPECT_EQ(r.objectLine, " (  20.0,   20.0)       500");
    }
}

TEST(Photometry, UnusableStandardsAndExcessExclusionLeaveTheMagnitudeFiniteOrUnknown) {
    // A dip in place of a third standard star: its flux is negative.
    auto f = MakeField(-30);
    Place(f->standard, f->image.get(), {80, 20});
    f->standard.Calc();
    f->standard.SetStdMagnitude(2, 10.0);
    f->standard.SetStdMagnitude(5, 12.5);
    f->standard.SetStdMagnitude(8, 9.0);
    // A negative flux has no logarithm. The third standard is therefore left out of the mean
    // although it has a magnitude, and two remain.
    EXPECT_LT(f->standard.GetItemFlux(8), 0);
    EXPECT_TRUE(lumivex::IsUnusableStandard(f->standard, 8));
    EXPECT_FALSE(lumivex::IsUnusableStandard(f->standard, 5));
    auto r = lumivex::ComputePhotometry(f->object, f->standard, f->reject, 5, 5);
    EXPECT_EQ(r.calibrated, 2);
    EXPECT_TRUE(std::isfinite(r.magnitude));

    // Without a catalogue magnitude no standard counts.
    auto g = MakeField();
    // The fluxes are fine here; it is the missing catalogue values that leave nothing to calibrate
    // with.
    g->standard.SetStdMagnitude(2, kNoMagnitude);
    g->standard.SetStdMagnitude(5, kNoMagnitude);
    r = lumivex::ComputePhotometry(g->object, g->standard, g->reject, 5, 5);
    EXPECT_EQ(r.calibrated, 0);
    EXPECT_EQ(r.magnitude, kNoMagnitude);
    EXPECT_EQ(r.magnitudeText, " --.---");

    // More flux to exclude than the object holds.
    auto h = MakeField();
    // The excluded flux becomes 50 + 1000 = 1050 against an object of 500. The difference is
    // negative, so no magnitude can be formed.
    Place(h->reject, h->image.get(), {50, 50});
    h->reject.Calc();
    r = lumivex::ComputePhotometry(h->object, h->standard, h->reject, 5, 5);
    EXPECT_EQ(r.magnitude, kNoMagnitude);
}

// Reads the bytes untranslated, so the line ends are compared as well. A file that cannot be
// opened gives an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(PhotometryReport, TextAndCsvBytesAsGoldenFiles) {
    auto f = MakeField();
    // Computed while both standards still have their magnitudes. Taking the second one away
    // afterwards changes how the report lists it, not the result passed in.
    const auto r = lumivex::ComputePhotometry(f->object, f->standard, f->reject, 5, 10);
    f->standard.SetStdMagnitude(5, kNoMagnitude);  // the second standard shows "--.---"
    f->image->SetOrgFileName(std::string("/data/m42.fits"));
    lumivex::PhotometryReportInput in;
    in.magnitude = r.magnitude;
    in.object = &f->object;
    in.reject = &f->reject;
    in.standard = &f->standard;
    in.objectImage = f->image.get();
    in.standardImage = nullptr;  // an unbound standard window: no heading
    in.tObject = 5;
    in.tStandard = 10;
    const fs::path dir = lumivex::test::MakeTempDir("report");
    for (const bool hp : {false, true}) {
        // The upper-case extension also checks that CSV is recognised whatever its case.
        for (const char* ext : {".txt", ".CSV"}) {
            in.highPrecision = hp;
            const std::string name = std::string("photometry") + (hp ? "_precise" : "") + ext;
            SCOPED_TRACE(name);
            const fs::path path = dir / name;
            ASSERT_TRUE(lumivex::WritePhotometryReport(path.string(), in));
            std::string golden = name;
            // The golden files have lower-case names. The cast is needed because tolower is
            // undefined for negative char values.
            for (char& c : golden) c = char(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(ReadFile(path), ReadFile(fs::path(PHOTOMETRY_GOLDEN_DIR) / golden));
        }
    }
    // The window's lists: the selected star's line follows its sky annulus.
    int selected = 5;
    EXPECT_EQ(lumivex::PhotometryListLines(f->reject, false, &selected),
              (std::vector<std::string>{" (  20.0,   80.0)        50"}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(f->standard.SelectItem(2), 1);  // a result item selects nothing
    EXPECT_EQ(
        lumivex::PhotometryListLines(f->standard, true, &selected),
        (std::vector<std::string>{" (  50.0,   50.0)      1000   10.000", " (  80.0,   80.0)       100   --.---"}));
    EXPECT_EQ(selected, -1);
    // Unknown magnitude: the placeholder line.
    in.magnitude = kNoMagnitude;
    // rfind with position 0 can match only at the start, so this tests the beginning of the text.
    EXPECT_EQ(lumivex::PhotometryReportText(in, false).rfind("■結果\r\n天体の光度: --.--- 等\r\n\r\n", 0), 0u);
}

TEST(PhotometryReport, FailedWriteKeepsNothingAndReplacingKeepsTheMode) {
    auto f = MakeField();
    lumivex::PhotometryReportInput in;
    // The other sets and images are left unset: a report needs no standards to be written.
    in.object = &f->object;
    const fs::path dir = lumivex::test::MakeTempDir("report-fail");
    // A missing folder makes the write fail and is not created along the way.
    EXPECT_FALSE(lumivex::WritePhotometryReport((dir / "missing" / "r.txt").string(), in));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_FALSE(lumivex::WritePhotometryReport(dir.string(), in));  // a folder is no file
    const fs::path old = dir / "r.txt";
    std::ofstream(old) << "old";
    // Readable by the group and by nobody else, a mode set on purpose so that a replacement which
    // fell back to default permissions would show.
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(lumivex::WritePhotometryReport(old.string(), in));
    EXPECT_EQ(fs::status(old).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(ReadFile(old).rfind("■結果\r\n", 0), 0u);
    // The folder must hold the report alone, with no temporary file left beside it.
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "r.txt");
}

// A report that cannot be written is named in its box with the cause the
// system gave for the step that failed, and leaves the old report as it was.
TEST(PhotometryReport, AFailedWriteNamesItsFileAndItsCause) {
    auto f = MakeField();
    lumivex::PhotometryReportInput in;
    in.object = &f->object;
    const fs::path dir = lumivex::test::MakeTempDir("report-cause");
    // make brings about the failure, and cause is the last line that the box must then show.
    struct Case {
        const char* name;
        std::function<bool(const fs::path& folder)> make;  // in the child, before the write
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"full disk", [](const fs::path& folder) { return lumivex::test::FillDisk(folder); },
         "(ディスクの空き容量が足りません)"},
        {"size cap", [](const fs::path&) { return lumivex::test::CapFileSize(16); }, "(ファイルが大きすぎます)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name;
        fs::create_directory(folder);
        const fs::path report = folder / "r.txt";
        std::ofstream(report) << "old";
        fs::permissions(report, fs::perms::all);
        fs::permissions(folder, fs::perms::all);
        // The full disk is a small one mounted over the folder, which hides the report written
        // just before. The child therefore writes the old report again on the new disk.
        const bool mount = std::string(c.name) == "full disk";
        // Runs in a child so that the mount and the size cap do not reach the other tests. Each
        // step that goes wrong returns a number of its own, and 0 means that all of them held.
        const auto outcome = lumivex::test::RunInChild([&] {
            if (mount) {
                if (!lumivex::test::MountSmallDisk(folder, 64 * 1024)) return lumivex::test::kConditionUnavailable;
                std::ofstream(report) << "old";
            }
            if (!c.make(folder)) return 2;
            int error = 0;
            // A write that succeeds is the error here, since the condition is meant to stop it.
            if (lumivex::WritePhotometryReport(report.string(), in, &error)) return 3;
            const std::string text = lumivex::PhotometryWriteFailureText(report.string(), error);
            const std::string want = "ファイル " + report.string() + " に書き込めませんでした。\n" + c.cause;
            if (text != want) {
                std::fprintf(stderr, "box: %s\nwanted: %s\n", text.c_str(), want.c_str());
                return 4;
            }
            // The old report must still be whole, so the new text may not have been written over
            // it directly.
            if (ReadFile(report) != "old") return 5;
            // Apart from the report, the one file allowed is the filler that used up the disk. A
            // half-written temporary file would be found here.
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().filename() != "r.txt" && e.path().filename() != "filler") return 6;
            return 0;
        });
        if (outcome == lumivex::test::ChildOutcome::Unavailable) continue;  // no private disk here
        EXPECT_EQ(outcome, lumivex::test::ChildOutcome::Passed);
        EXPECT_EQ(ReadFile(report), "old");
    }
    // A name that is no file says so.
    int error = 0;
    // Here the cause is the kind of target and not a condition of the disk: the path names a
    // folder.
    EXPECT_FALSE(lumivex::WritePhotometryReport(dir.string(), in, &error));
    EXPECT_EQ(lumivex::PhotometryWriteFailureText(dir.string(), error),
              "ファイル " + dir.string() + " に書き込めませんでした。\n(通常のファイルではありません)");
}

TEST(PhotometryReport, CsvByExtensionAndHighPrecisionAsBoolean) {
    // The last extension decides, in any case. A bare csv has no dot and is a plain name, while
    // .csv counts as an extension with nothing before it.
    struct Name {
        const char* path;
        bool csv;
    } names[] = {{"a.csv", true}, {"a.CsV", true}, {"csv", false}, {"a.csv.txt", false}, {".csv", true}};
    for (const Name& n : names) EXPECT_EQ(lumivex::IsCsvReportPath(n.path), n.csv) << n.path;
    // The words yes, true and on and the number 1 switch it on. Other numbers do not: 2 reads as
    // off.
    struct Value {
        const char* text;
        bool on;
    } values[] = {{"YES", true}, {"true", true}, {"On", true}, {"1", true}, {"no", false}, {"2", false}};
    (void)lumivex::CRegistry::RemoveRegKey("Photometry");
    // With the key removed the setting reads as off.
    EXPECT_FALSE(lumivex::ReadPhotometryHighPrecision());
    for (const Value& v : values) {
        ASSERT_EQ(lumivex::CRegistry::Write("Photometry", "HighPrecision", std::string(v.text)), 1);
        EXPECT_EQ(lumivex::ReadPhotometryHighPrecision(), v.on) << v.text;
    }
    (void)lumivex::CRegistry::RemoveRegKey("Photometry");
}

// A photometry window that declines the targets it is told to.
class Tool : public lumivex::CPrcPhotometry {
public:
    // Makes AcceptTarget refuse, which must stop a click before it places a mark or refreshes a
    // list.
    bool decline = false;
    std::vector<int> refreshed;

protected:
    bool AcceptTarget(int, CDocView*) override { return !decline; }
    void RefreshPart(int target) override { refreshed.push_back(target); }
};

TEST(PhotometryTool, SettingsSectionsTargetsAndColours) {
    for (const char* s : {"Photometry\\Target", "Photometry\\Star", "Photometry\\Reject"})
        (void)lumivex::CRegistry::RemoveRegKey(s);
    Tool tool;
    EXPECT_EQ(tool.GetTarget(), 2);  // a first click measures a standard star
    tool.Start();
    EXPECT_TRUE(tool.IsStarted());
    // Target 0 is the object, 1 the stars to exclude, 2 the standards. With their sections removed
    // all three start from the same defaults.
    for (const int t : {0, 1, 2}) {
        const ApertureSettings& s = tool.Set(t).GetSettings();
        EXPECT_EQ(s.method, 1);
        EXPECT_EQ(s.starRadius, 5);
        EXPECT_EQ(s.skyInner, 10);
        EXPECT_EQ(s.skyWidth, 2);
        EXPECT_EQ(s.searchRadius, 3);
        EXPECT_EQ(s.centroid, 0);
    }
    // COLORREF of RGB(255, 0, 192), RGB(0, 192, 255) and RGB(0, 255, 0).
    EXPECT_EQ(tool.GetColours(0).star, 0xC000FFu);
    EXPECT_EQ(tool.GetColours(1).selected, 0xFFC0C0u);
    EXPECT_EQ(tool.GetColours(2).selected, 0x00FFC0u);

    auto image = MakeImage(100, 40, [](int x, int) { return double(x % 5); });
    // The standard set alone gets the centroid flag, and all three a search radius of 4. These
    // differ from the defaults, so the registry checks further down can tell them apart.
    for (const int t : {0, 1, 2}) tool.Set(t).SetSettings(Semi(2, 4, 2, t == 2 ? 1 : 0, 4));
    // The object set holds one star; the others collect.
    struct Click {
        int target;
        int x;
        bool decline;
        // Mark counts after the click, two for a star. The second object click leaves 2 because it
        // replaces the first star, and the declined click changes nothing.
        int object, reject, standard;
    } clicks[] = {{0, 10, false, 2, 0, 0}, {0, 30, false, 2, 0, 0}, {1, 50, false, 2, 2, 0},
                  {2, 70, false, 2, 2, 2}, {2, 80, false, 2, 2, 4}, {1, 90, true, 2, 2, 4}};
    for (const Click& c : clicks) {
        tool.SetTarget(c.target);
        tool.decline = c.decline;
        tool.OnClick(const_cast<CDocView*>(kView), {c.x, 20}, image.get());
        EXPECT_EQ(tool.Set(0).GetMarkCount(), c.object) << c.x;
        EXPECT_EQ(tool.Set(1).GetMarkCount(), c.reject) << c.x;
        EXPECT_EQ(tool.Set(2).GetMarkCount(), c.standard) << c.x;
    }
    // The object's remaining star is the later one.
    EXPECT_EQ(tool.Set(0).GetMark(0)->m_dCenterX, 30);
    // Five refreshes for six clicks: the declined one causes none.
    EXPECT_EQ(tool.refreshed, (std::vector<int>{0, 0, 1, 2, 2}));
    lumivex::CViewInfo view;
    view.SetImageSize(100, 40);
    view.SetClientSize(200, 100);
    (void)view.SetZoom(1);
    EXPECT_FALSE(tool.Draw(kView, view).empty());

    // Edited settings reach the registry only when the tool ends.
    std::string text;
    (void)lumivex::CRegistry::Read("Photometry\\Star", "SearchG", std::string(), text);
    EXPECT_EQ(text, "");
    // Ending the tool writes the settings out. The flag is stored as the word yes and the radius
    // as decimal text.
    tool.End();
    EXPECT_FALSE(tool.IsStarted());
    (void)lumivex::CRegistry::Read("Photometry\\Star", "SearchG", std::string(), text);
    EXPECT_EQ(text, "yes");
    (void)lumivex::CRegistry::Read("Photometry\\Star", "SearchG_Rad", std::string(), text);
    EXPECT_EQ(text, "4");
    // A closing document takes the sets placed on its image with it; the
    // others stay.
    {
        auto other = MakeImage(100, 40, [](int x, int) { return double(x % 5); });
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        doctest::FakeFrame frame{manager};
        doctest::ScriptedPrompter prompter;
        lumivex::CDocFileFront files{&prompter, frame.MainWindow()};
        lumivex::DocTools tools;
        const lumivex::DocServices services{&frame, &prompter, &files, &tools, nullptr, {}, nullptr};
        CLumivexDoc closing{services};
        // The document takes over the image while its address stays the same, so the sets placed
        // on it can still be matched to this document. The local pointer is empty from here on.
        closing.m_pImage = std::shared_ptr<CZylImage>(std::move(image));
        tool.SetTarget(CPrcPhotometry::kReject);
        tool.decline = false;
        // Moves the exclude set to the other image, so that one of the three sets does not belong
        // to the closing document.
        tool.Set(1).RemoveAll();
        tool.OnClick(const_cast<CDocView*>(kView), {40, 20}, other.get());
        tool.OnCloseDocument(&closing);
        // Closing clears the marks and also the image pointer, which would otherwise point at an
        // image the document is about to free.
        EXPECT_EQ(tool.Set(0).GetMarkCount(), 0);
        EXPECT_EQ(tool.Set(0).GetImage(), nullptr);
        EXPECT_EQ(tool.Set(2).GetMarkCount(), 0);
        EXPECT_TRUE(tool.Draw(kView, view).size() > 0);  // the exclude set, on the other image
        EXPECT_EQ(tool.Set(1).GetImage(), other.get());
        // The other image ends with this block while the tool lives on, so the set has to let go
        // of it first.
        tool.Set(1).Forget();
    }
    Tool again;
    again.Start();
    // A new tool loads at Start what the first one stored at End: the centroid flag of the
    // standards and the semi-automatic method.
    EXPECT_EQ(again.Set(2).GetSettings().centroid, 1);
    EXPECT_EQ(again.Set(0).GetSettings().method, 0);
    for (const char* s : {"Photometry\\Target", "Photometry\\Star", "Photometry\\Reject"})
        (void)lumivex::CRegistry::RemoveRegKey(s);
}

TEST(PsfPoints, NoTwoEqualAndNearestRemovalKeepsTheLaterOfATie) {
    lumivex::CItfPSF psf;
    EXPECT_TRUE(psf.AddPoint({10, 10}));
    EXPECT_TRUE(psf.AddPoint({14, 10}));
    EXPECT_FALSE(psf.AddPoint({10, 10}));
    EXPECT_EQ(psf.GetCount(), 2);
    psf.RemoveNearest({12, 10});  // both 2 away: the first added goes
    ASSERT_EQ(psf.GetCount(), 1);
    // An index past the end gives the point (0, 0) and not an error, so a caller has to ask
    // GetCount to tell it from a real point there.
    EXPECT_EQ(psf.GetPoint(0), (lumivex::Point{14, 10}));
    EXPECT_EQ(psf.GetPoint(1), (lumivex::Point{0, 0}));
    psf.RemoveAll();
    // Removing from an empty list is allowed and does nothing.
    psf.RemoveNearest({0, 0});
    EXPECT_EQ(psf.GetCount(), 0);
}

TEST(PhotometryDialogRules, SpinStepsStopAtTheirLimits) {
    using lumivex::StepPhotometrySetting;
    // A delta of 0 or below raises the value and a positive one lowers it. The star radius and the
    // inner sky radius limit each other, so the star always stays at least one below the sky.
    struct Case {
        int spin, delta;
        ApertureSettings from;
        int want;  // the stepped value
    } cases[] = {
        {lumivex::kSpinStarRadius, -1, Semi(8, 10, 2), 9},   // up to one below the sky
        {lumivex::kSpinStarRadius, -1, Semi(9, 10, 2), 9},   // and no further
        {lumivex::kSpinStarRadius, 0, Semi(3, 10, 2), 4},    // a delta of 0 adds
        {lumivex::kSpinStarRadius, 1, Semi(1, 10, 2), 1},    // at least 1
        {lumivex::kSpinSkyInner, 1, Semi(5, 6, 2), 6},       // one above the star
        {lumivex::kSpinSkyInner, -1, Semi(5, 100, 2), 100},  // at most 100
        {lumivex::kSpinSkyWidth, 1, Semi(5, 10, 1), 1},     {lumivex::kSpinSkyWidth, -1, Semi(5, 10, 100), 100},
        {lumivex::kSpinSearch, 1, Semi(5, 10, 2, 0, 1), 1}, {lumivex::kSpinSearch, -1, Semi(5, 10, 2, 0, 7), 8},
    };
    for (const Case& c : cases) {
        ApertureSettings s = c.from;
        StepPhotometrySetting(s, c.spin, c.delta);
        const int got[] = {s.starRadius, s.skyInner, s.skyWidth, s.searchRadius};
        // The spin constants serve as indexes here, so got must list the settings in the order of
        // those constants.
        EXPECT_EQ(got[c.spin], c.want) << c.spin << " " << c.delta;
    }
}

TEST(PhotometryDialogRules, EnablingAndMagnitudeTexts) {
    // Method 0 is semi-automatic, 1 automatic. Automatic measures its own radii and always
    // centres, so the radii and the centroid check go off while the search radius stays on;
    // semi-automatic needs the search radius only with the centroid.
    struct Case {
        int method, centroid;
        bool check, radii, search;
    } cases[] = {{0, 0, true, true, false}, {0, 1, true, true, true}, {1, 0, false, false, true}};
    for (const Case& c : cases) {
        ApertureSettings s;
        s.method = c.method;
        s.centroid = c.centroid;
        const auto e = lumivex::PhotometrySettingState(s);
        EXPECT_EQ(e.centroid, c.check);
        EXPECT_EQ(e.radii, c.radii);
        EXPECT_EQ(e.search, c.search);
    }
    EXPECT_EQ(lumivex::ReadStdMagnitude("", 7.5), 7.5);  // empty keeps the previous one
    // Text without a leading number gives 0 and does not keep the previous value, while a number
    // followed by other text is read up to that text.
    EXPECT_EQ(lumivex::ReadStdMagnitude("abc", 7.5), 0.0);
    EXPECT_EQ(lumivex::ReadStdMagnitude("-1.25", 7.5), -1.25);
    EXPECT_EQ(lumivex::ReadStdMagnitude("12.5mag", 7.5), 12.5);
}

TEST(PhotometryDialogRules, DetailOfAStarOnAFlatSky) {
    auto image = MakeImage(60, 60, [](int x, int y) { return x == 30 && y == 30 ? 110.0 : 10.0; });
    CAperture set;
    set.SetSettings(Semi(2, 4, 3));
    ASSERT_EQ(set.AddStar(kView, {30, 30}, image.get()), 1);
    set.Calc();
    // Both marks are sent without a star to leave out, as the detail box describes each of them
    // whole.
    const auto want = Oracle(*image, "[" + MarkJson(set, 0, -1) + "," + MarkJson(set, 1, -1) + "]");
    ASSERT_EQ(want.size(), 2u);
    const auto t = lumivex::PhotometryDetail(set, 1, false);
    EXPECT_EQ(t.method, "半自動");
    EXPECT_EQ(t.star[0], "2.0");
    EXPECT_EQ(t.star[1], std::to_string(want[0].count));
    EXPECT_EQ(t.star[2], lumivex::text::format_c("%.1f", want[0].total));
    // The mean per pixel. The radius 2 star has 21 pixels, so its total is 21 * 10 + 100 = 310 and
    // its mean shows as 14.8.
    EXPECT_EQ(t.star[3], lumivex::text::format_c("%.1f", want[0].total / want[0].count));
    EXPECT_EQ(t.sky[0], lumivex::text::format_c("%.1f", set.GetMark(1)->m_dInnerRadiusX));
    EXPECT_EQ(t.sky[1], lumivex::text::format_c("%.1f", set.GetMark(1)->m_dRadiusX));
    EXPECT_GT(set.GetMark(1)->m_dRadiusX, set.GetMark(1)->m_dInnerRadiusX);
    // The whole annulus: a flat sky of 10.
    EXPECT_EQ(t.sky[2], std::to_string(want[1].count));
    EXPECT_EQ(t.sky[4], "10.0");
    EXPECT_EQ(t.sky[5], "0.0");
    // High precision widens the same value from one decimal to six.
    EXPECT_EQ(lumivex::PhotometryDetail(set, 1, true).sky[4], "10.000000");
    EXPECT_EQ(lumivex::PhotometryDetail(set, 2, false).method, "");  // no such star
}

}  // namespace
