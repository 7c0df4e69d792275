// Line and text drawing: the pixels of lines in every octant, clipping and
// colours; the text's coverage, its blend in display scale, Japanese text,
// the recorded parameters and the one history node.
#include "MappingTestSupport.h"
#include "qorimg/ImgDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace {

using geomtest::kStores;
using Pixels = std::set<std::pair<int, int>>;

// Pixels that differ from the background value 0 in plane 0.
Pixels Drawn(const CZylImage& image) {
    // White is stored as the level maximum, 400 on these canvases, so it shows here. A colour of
    // lightness 51 would be stored as 51/255 * 500 - 100 = 0 and be missed, so octant cases must
    // draw in white.
    Pixels s;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetPixelGrayRaw(x, y, 0) != 0.0f) s.insert({x, y});
    return s;
}

// The operation is itself the image drawn on, so its base part is assigned first to give it pixels
// and planes.
std::unique_ptr<CImgDrawLine> Canvas(const geomtest::StoreKind& store, int w, int h, int planes) {
    auto op = std::make_unique<CImgDrawLine>();
    static_cast<CZylImage&>(*op) = CZylImage(geomtest::Manager(store), DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    // Each plane gets its own range, -100 to 400, -99 to 410 and -98 to 420, so a value scaled by
    // the wrong plane's levels shows up.
    for (int p = 0; p < planes; ++p) op->SetLevel(p, -100.0 + p, 400.0 + 10 * p);
    return op;
}

TEST(DrawLine, EveryOctantEqualReversedAndClippedEnds) {
    struct Case {
        CPoint a, b;
    };
    // Lines come in both directions, since ties round differently when the ends are swapped. The
    // pair (5,5) has no length. The last two start and end outside the 16 x 16 canvas: from
    // (-6,-3) to (22,11) there are 28 steps, of which k = 6 to 21 lie inside, 16 pixels.
    const Case cases[] = {{{0, 0}, {4, 2}},   {{4, 2}, {0, 0}},   {{2, 1}, {9, 14}},    {{9, 14}, {2, 1}},
                          {{15, 3}, {1, 8}},  {{1, 8}, {15, 3}},  {{3, 15}, {10, 0}},   {{10, 0}, {3, 15}},
                          {{5, 5}, {5, 5}},   {{7, 2}, {7, 12}},  {{7, 12}, {7, 2}},    {{12, 4}, {1, 4}},
                          {{0, 0}, {15, 15}}, {{15, 0}, {0, 15}}, {{-6, -3}, {22, 11}}, {{8, -20}, {8, 40}}};
    for (const auto& store : kStores)
        for (int planes : {1, 3})
            for (const Case& c : cases) {
                auto op = Canvas(store, 16, 16, planes);
                op->Do(c.a, c.b, 0x00FFFFFF);
                const Pixels got = Drawn(*op);
                const int dx = std::abs(c.b.x - c.a.x), dy = std::abs(c.b.y - c.a.y);
                // The longer axis advances one pixel per step, so a line has steps + 1 points
                // before clipping.
                const int steps = std::max(dx, dy);
                // One pixel per step of the major axis where the line is
                // inside, each within half a pixel of the ideal line; both
                // ends drawn.
                int inside = 0;
                for (int k = 0; k <= steps; ++k) {
                    // With equal ends steps is 0. The guard avoids 0/0 and leaves one point, the
                    // pixel itself.
                    const double t = steps ? double(k) / steps : 0.0;
                    const double x = c.a.x + t * (c.b.x - c.a.x), y = c.a.y + t * (c.b.y - c.a.y);
                    if (x >= 0 && x <= 15 && y >= 0 && y <= 15) ++inside;
                }
                for (const auto& px : got) {
                    // The position along the line is recovered from the pixel's major coordinate.
                    // The divisor keeps its sign, so a reversed line also runs from 0 to 1. For
                    // equal ends this is 0/0, a NaN, which the steps == 0 test below skips.
                    const double t = dx >= dy ? double(px.first - c.a.x) / (c.b.x - c.a.x)
                                              : double(px.second - c.a.y) / (c.b.y - c.a.y);
                    const double minor = dx >= dy ? c.a.y + t * (c.b.y - c.a.y) : c.a.x + t * (c.b.x - c.a.x);
                    const int at = dx >= dy ? px.second : px.first;
                    // The bound includes 0.5 because a tie is legal either way here: from (0,0) to
                    // (4,2) the ideal y at x = 1 is 0.5, and both 0 and 1 pass.
                    EXPECT_TRUE(steps == 0 || (t >= 0 && t <= 1 && std::abs(at - minor) <= 0.5))
                        << px.first << "," << px.second << " on " << c.a.x << "," << c.a.y << " to " << c.b.x << ","
                        << c.b.y;
                }
                // The distance test alone would accept gaps. The count closes that: a missing step
                // gives too few pixels and a doubled one too many.
                EXPECT_EQ(int(got.size()), inside) << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
                // The ends can only be demanded where they lie on the canvas, so the clipped lines
                // are left out.
                if (c.a.x >= 0 && c.a.y >= 0 && c.b.x >= 0 && c.b.y >= 0 && c.a.x < 16 && c.b.x < 16 && c.b.y < 16) {
                    EXPECT_TRUE(got.count({c.a.x, c.a.y}) && got.count({c.b.x, c.b.y}));
                }
            }
    // The rasteriser's own choice between two equally near pixels.
    auto op = Canvas(kStores[0], 8, 8, 1);
    // At x = 1 and x = 3 the ideal y is 0.5 and 1.5. Going forward the ties go to 1 and 2, going
    // back they go to 1 and 0: a tie takes the minor step early, in the direction of travel. A
    // line and its reverse therefore need not cover the same pixels.
    op->Do({0, 0}, {4, 2}, 0x00FFFFFF);
    EXPECT_EQ(Drawn(*op), (Pixels{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    auto back = Canvas(kStores[0], 8, 8, 1);
    back->Do({4, 2}, {0, 0}, 0x00FFFFFF);
    EXPECT_EQ(Drawn(*back), (Pixels{{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}));
}

TEST(DrawLine, ColoursThroughTheLevels) {
    auto grey = Canvas(kStores[1], 4, 4, 1);
    grey->Do({0, 0}, {3, 0}, 0x000000FF);  // red
    grey->Do({0, 1}, {3, 1}, 0x00FF0000);  // blue
    // One plane stores the lightness, the mean of the largest and smallest channel: (255 + 0) / 2
    // = 127.5 for pure red and pure blue alike. Half of the 500 range above -100 is 150. A
    // weighted grey would tell the two colours apart and fail.
    const float half = float(double(127.5f / 255.0f) * 500.0 - 100.0);
    EXPECT_EQ(grey->GetPixelGrayRaw(2, 0, 0), half);
    EXPECT_EQ(grey->GetPixelGrayRaw(2, 1, 0), half);
    EXPECT_EQ(half, 150.0f);
    auto colour = Canvas(kStores[0], 4, 4, 3);
    colour->Do({0, 0}, {0, 3}, 0x00FFFFFF);
    colour->Do({1, 0}, {1, 3}, 0x00000000);
    colour->Do({2, 0}, {2, 3}, 0x00336699);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(colour->GetPixelGrayRaw(0, 2, p), float(colour->GetLevelMax(p)));
        EXPECT_EQ(colour->GetPixelGrayRaw(1, 2, p), float(colour->GetLevelMin(p)));
        // The low byte of a COLORREF is red, so 0x00336699 reads as 0x99, 0x66, 0x33 for planes 0
        // to 2. These are 0.6, 0.4 and 0.2 of the range: 200, 104.6 and 5.6.
        const int c[3] = {0x99, 0x66, 0x33};
        EXPECT_EQ(colour->GetPixelGrayRaw(2, 2, p),
                  float(colour->GetLevelMin(p) + (colour->GetLevelMax(p) - colour->GetLevelMin(p)) * c[p] / 255.0));
    }
    const auto lines = maptest::HistoryLines(*colour);
    // Three lines were drawn on this image, so at least three entries are needed; the last belongs
    // to the line with red 0x99 = 153.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines.back().find("draw_line("), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("red=153"), std::string::npos) << lines.back();
}

// The sign of the height matters: negative asks for a character height, positive for a cell height
// that includes the internal leading.
LOGFONTW Font(int height) {
    LOGFONTW f;
    f.lfFaceName = "DejaVu Sans";
    f.lfHeight = height;
    f.lfWeight = 400;
    return f;
}

std::unique_ptr<CZylImage> Flat(const geomtest::StoreKind& store, int w, int h, int planes, float value) {
    auto image = std::make_unique<CZylImage>(geomtest::Manager(store), DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) {
        // Levels 0 to 255 make stored values equal to display values, so white text on a black
        // image reads directly as coverage times 255.
        image->SetLevel(p, 0.0, 255.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, value, p);
    }
    return image;
}

// The operation starts as a copy of the source, so pixels the text leaves alone can be compared
// with it. The return value goes out through result, and each test decides whether 1 or 0 is
// right.
std::unique_ptr<CImgDrawText> DrawText(CZylImage& source, CPoint at, const std::string& text, const LOGFONTW& font,
                                       COLORREF colour, int antialias, int* result) {
    auto op = std::make_unique<CImgDrawText>();
    static_cast<CZylImage&>(*op) = source;
    *result = op->Do(&source, at, text, &font, colour, antialias);
    return op;
}

TEST(DrawText, CoverageTakesQuarterStepsWithAntialias) {
    if (lumivex::TextRasterizer::FacePath(Font(-20)).empty()) GTEST_SKIP() << "no font face";
    for (int antialias : {0, 1}) {
        auto source = Flat(kStores[1], 120, 40, 1, 0.0f);
        int ok = 0;
        auto op = DrawText(*source, {4, 5}, "Lumivex 42", Font(-20), 0x00FFFFFF, antialias, &ok);
        ASSERT_EQ(ok, 1);
        std::set<float> values;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) values.insert(op->GetPixelGrayRaw(x, y, 0));
        // With antialiasing a pixel is covered in quarters, and a quarter of 255 is 63.75. Without
        // it a pixel is either full or empty.
        const std::set<float> allowed =
            antialias ? std::set<float>{0.0f, 63.75f, 127.5f, 191.25f, 255.0f} : std::set<float>{0.0f, 255.0f};
        for (float v : values) {
            bool near = false;
            for (float a : allowed) near = near || std::abs(v - a) <= 1e-3f;
            EXPECT_TRUE(near) << v << " antialias " << antialias;
        }
        // This also fails when nothing is drawn, as a blank image has a single value.
        EXPECT_GE(values.size(), antialias ? 4u : 2u);
    }
}

TEST(DrawText, BlendsInDisplayScaleAndKeepsTheRest) {
    if (lumivex::TextRasterizer::FacePath(Font(-18)).empty()) GTEST_SKIP() << "no font face";
    const LOGFONTW font = Font(-18);
    // The negative y puts the top of the text box above the image, so clipping is part of the
    // test.
    const CPoint at{7, -3};
    // The coverage, from white text on black.
    auto black = Flat(kStores[1], 90, 30, 1, 0.0f);
    int ok = 0;
    // Text, font, position and antialiasing match the blended run below, so coverage and result
    // line up pixel by pixel.
    auto cover = DrawText(*black, at, "Aq.7", font, 0x00FFFFFF, 1, &ok);
    ASSERT_EQ(ok, 1);
    for (const auto& store : kStores)
        for (int planes : {1, 3}) {
            auto source = zyltest::MakeImage(geomtest::Manager(store), 90, 30, planes, 11);
            for (int p = 0; p < planes; ++p) source->SetLevel(p, -50.0 * p, 900.0 + 100 * p);
            const COLORREF colour = 0x00784A20;  // red 0x20, green 0x4A, blue 0x78
            auto op = DrawText(*source, at, "Aq.7", font, colour, 1, &ok);
            ASSERT_EQ(ok, 1);
            // A single plane takes the mean of the largest and smallest channel, (32 + 120) / 2 =
            // 76.
            const double lightness = (0x20 + 0x78) * 0.5;
            const int channel[3] = {0x20, 0x4A, 0x78};
            for (int p = 0; p < planes; ++p)
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 90; ++x) {
                        const double c = cover->GetPixelGrayRaw(x, y, 0) / 255.0;
                        const double lo = source->GetLevelMin(p), range = source->GetLevelRange(p);
                        // The blend is defined on 0 to 255, so both images are brought there
                        // first. In plane 0, with levels 0 to 900, a stored 450 becomes 127.5; a
                        // quarter coverage of red 32 then gives 127.5 * 0.75 + 32 * 0.25 =
                        // 103.625.
                        const double s = (source->GetPixelGrayRaw(x, y, p) - lo) / range * 255.0;
                        const double d = (op->GetPixelGrayRaw(x, y, p) - lo) / range * 255.0;
                        const double col = planes == 1 ? lightness : channel[p];
                        // Left of the box an uncovered pixel must be identical. Inside the box it
                        // may have gone to display scale and back, so a rounding difference is
                        // left to the tolerance below.
                        if (c == 0.0 && (x < at.x || y < 0 || d == s)) {
                            ASSERT_EQ(op->GetPixelGrayRaw(x, y, p), source->GetPixelGrayRaw(x, y, p))
                                << "outside the text at " << x << "," << y;
                            continue;
                        }
                        ASSERT_NEAR(d, s * (1 - c) + col * c, 0.5)
                            << store.name << " plane " << p << " " << x << "," << y;
                    }
            // Outside the box the source is unchanged, bit for bit.
            for (int p = 0; p < planes; ++p)
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < at.x; ++x)
                        ASSERT_EQ(op->GetPixelGrayRaw(x, y, p), source->GetPixelGrayRaw(x, y, p));
        }
}

// The composites take 32-bit float images of one or three planes; other
// images are refused and keep their pixels.
TEST(DrawText, RefusesImagesTheCompositeCannotTake) {
    if (lumivex::TextRasterizer::FacePath(Font(-12)).empty()) GTEST_SKIP() << "no font face";
    auto source = zyltest::MakeImage(geomtest::Manager(kStores[1]), 40, 20, 2, 5);
    // Starting from 1 shows that the 0 comes from Do.
    int ok = 1;
    auto op = DrawText(*source, {2, 2}, "Aq", Font(-12), 0x00FFFFFF, 0, &ok);
    EXPECT_EQ(ok, 0);
    for (int p = 0; p < 2; ++p)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(op->GetPixelGrayRaw(x, y, p), source->GetPixelGrayRaw(x, y, p)) << x << "," << y;
}

TEST(DrawText, JapaneseRendersWhereAFaceHasIt) {
    if (!lumivex::TextRasterizer::HasFaceFor(U'日')) GTEST_SKIP() << "no face with Japanese characters";
    LOGFONTW font = Font(-24);
    const auto bitmap = lumivex::TextRasterizer::Render("日本語", font);
    ASSERT_TRUE(bitmap);
    int ink = 0;
    for (auto v : bitmap->ink) ink += v;
    EXPECT_GT(ink, 60);
    // Three full-width characters at a height of 24 take about 72 pixels; 60 leaves room for
    // narrower faces.
    EXPECT_GE(bitmap->cx, 3 * 20);
}

TEST(DrawText, RecordsItsParametersInOneNode) {
    if (lumivex::TextRasterizer::FacePath(Font(-12)).empty()) GTEST_SKIP() << "no font face";
    struct Case {
        int height, weight, italic;
        std::vector<std::string> present, absent;
    };
    // A height of -12 is recorded as 12 with no unit, while +14 needs the CELL unit to be read
    // back correctly. Italic is written only when set.
    const Case cases[] = {
        {-12,
         700,
         0,
         {"font_height=12", "font_weight=lumivex.FontWeight.BOLD", "antialias=False"},
         {"font_height_unit", "italic"}},
        {14, 400, 1, {"font_height=14", "font_height_unit=lumivex.FontHeightUnit.CELL", "italic=True"}, {}},
        // No registered name: left out rather than written as a name no
        // script can read.
        {-12, 450, 0, {"font_height=12"}, {"font_weight"}},
    };
    for (const Case& c : cases) {
        auto source = Flat(kStores[0], 60, 20, 1, 3.0f);
        const auto before = lumivex::history_script_lines(source->HistoryNode());
        LOGFONTW font = Font(c.height);
        font.lfWeight = c.weight;
        font.lfItalic = std::uint8_t(c.italic);
        int ok = 0;
        auto op = DrawText(*source, {1, 2}, "Hi \"q\"", font, 0x00010203, 0, &ok);
        ASSERT_EQ(ok, 1);
        const auto lines = maptest::HistoryLines(*op);
        // Exactly one more line than the source had: the copy into the operation must not add a
        // step of its own.
        ASSERT_EQ(lines.size(), before.size() + 1);
        const std::string& l = lines.back();
        EXPECT_NE(l.find("draw_text("), std::string::npos) << l;
        EXPECT_NE(l.find("red=3"), std::string::npos) << l;
        EXPECT_NE(l.find("blue=1"), std::string::npos) << l;
        EXPECT_NE(l.find("font_name="), std::string::npos) << l;
        for (const auto& s : c.present) EXPECT_NE(l.find(s), std::string::npos) << s << " in " << l;
        for (const auto& s : c.absent) EXPECT_EQ(l.find(s), std::string::npos) << s << " in " << l;
    }
}

}  // namespace
