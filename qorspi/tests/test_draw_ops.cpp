// The mask blend against numpy, the drawing operations as tables (colour
// limits, outlines, the text's font record, the pens and their refusals),
// the easy adjustment against its engine and its stored constants, and the
// registrations of the flattening, adjustment, mask and drawing operations.
#include "AdjustTestSupport.h"
#include "adjust/EasyAdjust.h"
#include "catalogue/Registrars.h"
#include "draw/DrawExecutors.h"

#include "qorbtc/ImgProcAdjust.h"
#include "qorcim/AutoNamingContext.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcParameterSet.h"
#include "qorimg/ImgDraw.h"

#include "qorreg/Registry.h"

#include "platform/Utf16Text.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace spitest {
namespace {

namespace s = lumivex::spi;
using Points = std::vector<std::int32_t>;
using Policy = CVmManager::AllocationPolicy;

// Builds a real32 image in the memory of the given manager, so a test can choose the allocation
// policy its sources and destinations live under. The function f is asked for the raw value at (x,
// y, plane), and every plane gets the same display level lo..hi. The caller owns the result.
std::unique_ptr<CZylImage> MakeIn(const std::shared_ptr<CVmManager>& m, int w, int h, int planes,
                                  const std::function<float(int, int, int)>& f, double lo, double hi) {
    auto image =
        std::make_unique<CZylImage>(m, DataTypeReal32, w, h, planes, 1.0, 0.0, 1, CZylImage::ProgressTarget{}, nullptr);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, f(x, y, p), p);
        image->SetLevel(p, lo, hi);
    }
    return image;
}

// ---------------------------------------------------------------------------
// Mask

TEST(SpiApplyMask, BlendsAsNumpyByTheMasksDisplayLevel) {
    // One manager serves both sources and the mask, so the block layout is the same for all of
    // them and only the arithmetic is under test.
    const auto m = lumivex::test::MakeManager(Policy::PerPlane, 1 << 16);
    // Runs from 100 to 402 (x = 22, y = 16, plane 2), while b3 never falls below 430. The two
    // sources therefore differ at every pixel, and taking the wrong one cannot go unnoticed.
    const auto a = MakeIn(
        m, 23, 17, 3, [](int x, int y, int p) { return float(100 + 7 * x + 3 * y + 50 * p); }, 0, 800);
    const auto b3 = MakeIn(
        m, 23, 17, 3, [](int x, int y, int p) { return float(600 - 5 * x + 2 * y - 30 * p); }, 0, 800);
    // A second source of one plane against a first source of three. Its values run from 300 to
    // 652, and the oracle is told planes_b = 1 for it.
    const auto b1 = MakeIn(
        m, 23, 17, 1, [](int x, int y, int) { return float(300 + x * y); }, 0, 800);
    // Values on both sides of the levels 100..300: weights 0 and 1 included.
    const auto mask = MakeIn(
        m, 23, 17, 1, [](int x, int y, int) { return float(20 * x + 5 * y - 40); }, 100, 300);
    // The pointer is borrowed from the images above, which outlive the table.
    struct Case {
        CZylImage* second;
        bool reverse;
    };
    // Each second source is blended in both directions, so the reverse flag is checked with three
    // planes and with one.
    const Case cases[] = {{b3.get(), false}, {b3.get(), true}, {b1.get(), false}, {b1.get(), true}};
    // The jobs are only collected in the loop and run together afterwards; ids remembers which
    // answer belongs to which case.
    Oracle o("flat_oracle.py");
    std::vector<int> ids;
    std::vector<std::vector<float>> got;
    for (const Case& c : cases) {
        // Starts empty and is new for each case, so no pixel of an earlier blend can pass for a
        // result of this one.
        CZylImage dst;
        ASSERT_EQ(Registry().execute_ternary("apply_mask", &dst, a.get(), c.second, mask.get(),
                                             Params().set("reverse", c.reverse), nullptr),
                  R::Success);
        // Pushed in step with ids: index i must mean the same case in both vectors when they are
        // compared below.
        got.push_back(Pixels(dst));
        // The arguments travel as text. The values lo and hi repeat the mask's display level: the
        // mask holds -40 at (0,0), below 100, and 480 at (22,16), above 300, while 200 at (12,0)
        // lies halfway between the levels.
        ids.push_back(o.Add("blend", {{"a", o.File(Pixels(*a))},
                                      {"b", o.File(Pixels(*c.second))},
                                      {"mask", o.File(Pixels(*mask))},
                                      {"w", "23"},
                                      {"h", "17"},
                                      {"planes_a", "3"},
                                      {"planes_b", std::to_string(c.second->GetPlanes())},
                                      {"planes_mask", "1"},
                                      {"lo", "100"},
                                      {"hi", "300"},
                                      {"reverse", c.reverse ? "1" : "0"}}));
    }
    // No answer can be read before this run, and a failed one ends the test here instead of
    // failing pixel by pixel.
    ASSERT_TRUE(o.Run());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto want = o.Doubles(ids[i]);
        // Comes before the loop, which indexes got by the length of want.
        ASSERT_EQ(want.size(), got[i].size());
        // The blend yields floats and the oracle doubles, so they are compared within an absolute
        // tolerance, not bit for bit.
        for (std::size_t j = 0; j < want.size(); ++j) ASSERT_NEAR(got[i][j], want[j], 2e-3) << "case " << i << " " << j;
    }
}

// Refusals that depend on the destination's memory or on the sizes, with the pixels compared
// before and after. Sources in lines of blocks are accepted as long as the destination itself is
// laid out otherwise.
TEST(SpiApplyMask, RefusesDestinationsItCannotBlendInto) {
    const auto whole = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    const auto lines = lumivex::test::MakeManager(Policy::FixedSize, 1 << 16);
    const auto f = [](int x, int y, int) { return float(x + y); };
    // The small image is one column narrower, 8 against 9 with equal height, so a width mismatch
    // alone has to be refused.
    const auto a = MakeIn(whole, 9, 7, 1, f, 0, 20), small = MakeIn(whole, 8, 7, 1, f, 0, 20);
    const auto inLines = MakeIn(lines, 9, 7, 1, f, 0, 20);
    struct Case {
        const char* what;
        CZylImage* dst;
        CZylImage *first, *second, *mask;
        R expected;
    };
    // d1 serves three cases. The one that succeeds and writes to it comes last, and the pixels to
    // compare with are read afresh for each case.
    auto d1 = MakeIn(whole, 9, 7, 1, f, 0, 20), d2 = MakeIn(lines, 9, 7, 1, f, 0, 20);
    CZylImage empty;
    const Case cases[] = {
        {"a destination in lines of blocks", d2.get(), a.get(), a.get(), a.get(), R::Failed},
        {"a destination without pixels", &empty, a.get(), a.get(), a.get(), R::Failed},
        {"a smaller second source", d1.get(), a.get(), small.get(), a.get(), R::UnexpectedImage},
        {"a smaller mask", d1.get(), a.get(), a.get(), small.get(), R::UnexpectedImage},
        {"sources in lines of blocks", d1.get(), inLines.get(), inLines.get(), inLines.get(), R::Success},
    };
    for (const Case& c : cases) {
        // An empty destination has no pixels to read, so an empty vector stands in and the
        // comparison below is skipped for it.
        const auto before = c.dst->IsEmpty() ? std::vector<float>{} : Pixels(*c.dst);
        // Calls the executor itself, which receives the destination exactly as the table made it.
        // Through the registry the destination would get other memory, as the last check of this
        // test shows.
        EXPECT_EQ(s::execute_apply_mask(c.dst, c.first, c.second, c.mask, Params().set("reverse", false), nullptr),
                  c.expected)
            << c.what;
        if (c.expected != R::Success && !c.dst->IsEmpty()) {
            EXPECT_EQ(Pixels(*c.dst), before) << c.what;
        }
    }
    // Through the registry the destination takes the first source's memory.
    CZylImage dst;
    // Only the first source lies in lines of blocks here, the second source and the mask do not.
    // That alone brings the answer of the first case in the table.
    EXPECT_EQ(Registry().execute_ternary("apply_mask", &dst, inLines.get(), a.get(), a.get(),
                                         Params().set("reverse", true), nullptr),
              R::Failed);
}

// ---------------------------------------------------------------------------
// Drawing

TEST(SpiDrawing, LineColoursAreLimitedAndPacked) {
    // A colour and the raw value each plane must hold afterwards. On levels 0..510 a colour
    // component c becomes 2c, so 255 gives 510 and 128 gives 256.
    struct Case {
        Params colour;
        float expected[3];  // raw values on levels 0..510
    };
    // Components are limited to 0..255 before they are scaled: 300 counts as 255 and gives 510,
    // while -5 and -1 count as 0. Components left out take their default of 255, which draws in
    // white.
    const Case cases[] = {
        {Params().set("red", 300).set("green", -5).set("blue", 128), {510, 0, 256}},
        {Params(), {510, 510, 510}},
        {Params().set("red", 0).set("green", 255).set("blue", -1), {0, 510, 0}},
    };
    for (const Case& c : cases) {
        // The background of 7 equals none of the expected values, so a pixel the line missed
        // cannot pass as painted.
        auto image = MakeImage(
            12, 8, 3, [](int, int, int) { return 7.0f; }, 0, 510);
        Params p = c.colour;
        // A horizontal line in row 2. The pixel checked, x = 3, lies between the ends 1 and 6, so
        // the test does not depend on whether the end point itself is painted.
        p.set("begin_x", 1).set("begin_y", 2).set("end_x", 6).set("end_y", 2);
        ASSERT_EQ(Registry().execute_unary("draw_line", image.get(), p, nullptr), R::Success);
        for (int q = 0; q < 3; ++q) {
            EXPECT_FLOAT_EQ(image->GetPixelGrayRaw(3, 2, q), c.expected[q]) << q;
            // Row 5 is off the line and must keep the background in every plane.
            EXPECT_EQ(image->GetPixelGrayRaw(3, 5, q), 7.0f);
        }
    }
}

TEST(SpiDrawing, RectanglesAndEllipsesAreOutlines) {
    // Draws one figure on a black single-plane image and returns the set of pixels that are no
    // longer zero, so that figures can be compared as sets of coordinates.
    const auto run = [](const char* op, int l, int t, int r, int b) {
        auto image = MakeImage(
            20, 15, 1, [](int, int, int) { return 0.0f; }, 0, 255);
        EXPECT_EQ(Registry().execute_unary(op, image.get(),
                                           Params()
                                               .set("left", l)
                                               .set("top", t)
                                               .set("right", r)
                                               .set("bottom", b)
                                               .set("red", 200)
                                               .set("green", 0)
                                               .set("blue", 0),
                                           nullptr),
                  R::Success);
        std::set<std::pair<int, int>> drawn;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x)
                if (image->GetPixelGrayRaw(x, y, 0) != 0.0f) {
                    // A single value for the whole outline: an edge with intermediate shades would
                    // fail here.
                    EXPECT_FLOAT_EQ(image->GetPixelGrayRaw(x, y, 0), 200.0f);
                    drawn.insert({x, y});
                }
        return drawn;
    };
    // The expected outline, written out by hand. Right and bottom are exclusive: the call with 2,
    // 3, 10, 9 paints columns 2 to 9 and rows 3 to 8.
    std::set<std::pair<int, int>> border;
    for (int x = 2; x < 10; ++x) border.insert({x, 3}), border.insert({x, 8});
    // The corners were already inserted with the rows; the set keeps them once, which leaves 24
    // pixels.
    for (int y = 3; y < 9; ++y) border.insert({2, y}), border.insert({9, y});
    EXPECT_EQ(run("draw_rectangle", 2, 3, 10, 9), border);
    const auto ellipse = run("draw_ellipse", 2, 2, 18, 13);
    // The loop below would pass without checking anything if the ellipse had drawn no pixel.
    EXPECT_FALSE(ellipse.empty());
    for (const auto& [x, y] : ellipse) {
        // The bounds are inclusive here, one pixel looser than for the rectangle, as the test
        // fixes the ellipse's place and hollowness but not its exact pixels.
        EXPECT_TRUE(x >= 2 && x <= 18 && y >= 2 && y <= 13) << x << "," << y;
        // Nothing well inside the figure.
        const double u = (x - 10.0) / 8.0, v = (y - 7.5) / 5.5;
        // The sum is 1 on the ideal ellipse and 0 at its centre. The topmost point (10,2) gives v
        // = -1 and so 1, while (10,4) would give about 0.40 and fail, as a filled figure would.
        EXPECT_GT(u * u + v * v, 0.5) << x << "," << y;
    }
}

TEST(SpiDrawing, TheTextsFontRecord) {
    // Adds the required position and text and completes the rest with the defaults, so that a case
    // names only the font parameters it is about.
    const auto font = [](Params p) {
        p.set("x", 1).set("y", 1).set("text", "M");
        return s::draw_text_font(Resolved("draw_text", p));
    };
    // The two strings separate the possible ways of counting a name. A star is one UTF-16 unit but
    // three bytes in UTF-8, so 31 of them make 93 bytes; the emoji lies outside the basic plane
    // and takes two units, so 16 of them make 32.
    std::u16string stars(31, u'\u661F'), emoji;
    for (int i = 0; i < 16; ++i) emoji += u"\U0001F52D";
    // An expected value of nullopt means that no font record may be made at all.
    struct Case {
        const char* what;
        Params params;
        std::optional<LOGFONTW> expected;
    };
    // Fills just the four fields the loop compares; the others keep the record's own defaults.
    const auto F = [](int h, int weight, int italic, std::string name = "") {
        LOGFONTW f;
        f.lfHeight = h, f.lfWeight = weight, f.lfItalic = std::uint8_t(italic), f.lfFaceName = std::move(name);
        return std::optional<LOGFONTW>(f);
    };
    // In a LOGFONT a negative height asks for the em height and a positive one for the cell
    // height, so 20 becomes -20 for EM, also when no unit is given, and 20 for CELL. The name
    // limit is 31 UTF-16 units, whatever the number of bytes or characters. An enumeration value
    // of the wrong type is refused, not replaced by the default.
    const std::vector<Case> cases = {
        {"defaults", Params(), F(-12, 400, 0)},
        {"no unit", Params().set("font_height", 20), F(-20, 400, 0)},
        {"CELL", Params().set("font_height", 20).set("font_height_unit", Enum("FontHeightUnit", "CELL")),
         F(20, 400, 0)},
        {"EM", Params().set("font_height", 20).set("font_height_unit", Enum("FontHeightUnit", "EM")), F(-20, 400, 0)},
        {"bold italic", Params().set("font_weight", Enum("FontWeight", "BOLD")).set("italic", true), F(-12, 700, 255)},
        {"a weight of another type", Params().set("font_weight", Enum("FontHeightUnit", "CELL")), std::nullopt},
        {"31 characters", Params().set("font_name", std::string(31, 'a')), F(-12, 400, 0, std::string(31, 'a'))},
        {"32 characters", Params().set("font_name", std::string(32, 'a')), std::nullopt},
        {"31 units in 93 bytes", Params().set("font_name", stars), F(-12, 400, 0, lumivex::text::utf16_to_utf8(stars))},
        {"16 characters in 32 units", Params().set("font_name", emoji), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = font(c.params);
        // Must be an assertion that ends the test, since both optionals are dereferenced below.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        // Both are empty here, as the line above has established, so there are no fields to
        // compare.
        if (!got) continue;
        EXPECT_EQ(got->lfHeight, c.expected->lfHeight) << c.what;
        EXPECT_EQ(got->lfWeight, c.expected->lfWeight) << c.what;
        EXPECT_EQ(got->lfItalic, c.expected->lfItalic) << c.what;
        EXPECT_EQ(got->lfFaceName, c.expected->lfFaceName) << c.what;
    }
    // Drawn by name, and refused with the destination untouched.
    const auto src = MakeImage(
        40, 20, 3, [](int, int, int) { return 10.0f; }, 0, 255);
    CZylImage dst;
    const Params text = Params().set("x", 2).set("y", 2).set("text", "Mq").set("font_height", 14);
    ASSERT_EQ(Registry().execute_unary("draw_text", &dst, src.get(), text, nullptr), R::Success);
    // Changed pixels are demanded only where a font file is found for this record. On a machine
    // without one the call must still succeed, but there may be nothing to see.
    if (!lumivex::TextRasterizer::FacePath(*font(Params().set("font_height", 14))).empty()) {
        EXPECT_NE(Pixels(dst), Pixels(*src));
    }
    // Unlike dst above, this destination already holds pixels, so a refusal that had begun to
    // write would show.
    auto kept = Copy(*src);
    const auto before = Pixels(*kept);
    Params longName = text;
    longName.set("font_name", std::string(32, 'a'));
    EXPECT_EQ(Registry().execute_unary("draw_text", kept.get(), src.get(), longName, nullptr), R::InvalidParameters);
    EXPECT_EQ(Pixels(*kept), before);
}

TEST(SpiDrawing, PointsByPenAndTheirRefusals) {
    // Colour points whose blue of 999 lies beyond the limit. It counts as 255, so on levels 0..510
    // a painted pixel holds 510, 0, 510.
    const auto colour = [](Points p) {
        return Params()
            .set("points", p)
            .set("type", Enum("DrawPointsType", "COLOR"))
            .set("red", 255)
            .set("green", 0)
            .set("blue", 999);
    };
    // The painted list matters only for cases that succeed and whose pixels are checked below.
    struct Case {
        const char* what;
        Params params;
        bool byName;  // through the registry, else the executor on the completed parameters
        R expected;
        std::vector<std::pair<int, int>> painted;
    };
    // The points are a flat list of x, y pairs, so an odd length is refused and an empty one does
    // nothing. Points outside the 12 x 8 image, (50,50) and (-1,0), are skipped without failing
    // the others. The pen's weight is optional in the registered set, so leaving it out is refused
    // with MissingParameter by the operation rather than by the set. The names also steer the
    // pixel check below, which goes by the prefix "colour".
    const std::vector<Case> cases = {
        {"an odd list", colour({10, 20, 30}), true, R::InvalidParameters, {}},
        {"an empty list", colour({}), true, R::Success, {}},
        {"colour points, one outside", colour({1, 1, 3, 2, 50, 50, -1, 0}), true, R::Success, {{1, 1}, {3, 2}}},
        {"a mean pen without weight",
         Params().set("points", Points{1, 1}).set("type", Enum("DrawPointsType", "MEAN")).set("radius", 2.9),
         true,
         R::MissingParameter,
         {}},
        {"a mean pen",
         Params()
             .set("points", Points{1, 1})
             .set("type", Enum("DrawPointsType", "MEAN"))
             .set("radius", 2.9)
             .set("weight", 1.0),
         true,
         R::Success,
         {}},
        {"a median pen without radius",
         Params().set("points", Points{1, 1}).set("type", Enum("DrawPointsType", "MEDIAN")),
         false,
         R::MissingParameter,
         {}},
        {"colour without blue",
         Params()
             .set("points", Points{1, 1})
             .set("type", Enum("DrawPointsType", "COLOR"))
             .set("red", 1)
             .set("green", 2),
         false,
         R::MissingParameter,
         {}},
        {"a type of another enumeration",
         Params().set("points", Points{1, 1}).set("type", Enum("FontHeightUnit", "CELL")).set("radius", 1.0),
         false,
         R::InvalidParameters,
         {}},
    };
    for (const Case& c : cases) {
        // The largest background value is 11 + 7 + 2 = 20, far from 510, and plane 1 is never 0,
        // so painted and unpainted pixels cannot be confused in any plane.
        auto image = MakeImage(
            12, 8, 3, [](int x, int y, int p) { return float(x + y + p); }, 0, 510);
        const auto before = Pixels(*image);
        // Without the registry the executor gets the parameters just as the case lists them, so it
        // is the executor's own check for a missing or foreign value that answers.
        const R got = c.byName ? Registry().execute_unary("draw_points", image.get(), c.params, nullptr)
                               : s::execute_draw_points(image.get(), c.params, nullptr);
        EXPECT_EQ(got, c.expected) << c.what;
        if (c.expected != R::Success) {
            EXPECT_EQ(Pixels(*image), before) << c.what;
            continue;
        }
        // For the mean pen only the answer is checked. The empty list goes on with nothing
        // painted, which requires every pixel to have kept its value.
        if (std::string(c.what).rfind("colour", 0) != 0 && std::string(c.what) != "an empty list") continue;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool painted =
                    std::find(c.painted.begin(), c.painted.end(), std::make_pair(x, y)) != c.painted.end();
                // Plane 1 is the green of 0; red and the limited blue both reach 510.
                for (int p = 0; p < 3; ++p)
                    EXPECT_EQ(image->GetPixelGrayRaw(x, y, p), painted ? (p == 1 ? 0.0f : 510.0f) : float(x + y + p))
                        << c.what << " " << x << "," << y << " plane " << p;
            }
    }
}

// ---------------------------------------------------------------------------
// Easy adjustment

TEST(SpiEasyAdjustment, ParametersReachTheirGroupAndSlot) {
    // Only initialised, with no image set: the parameters are translated without any processing.
    CImgProcAdjust engine;
    engine.Init();
    struct Case {
        const char* what;
        Params params;
        std::vector<std::pair<int, double>> changed;  // parameter index, value
    };
    // Values are passed on without limiting them, so red keeps 5.0 and sharpness -2.0. An
    // enumeration of another type, or an integer where a float is expected, leaves its slot at the
    // default. The indices are the engine's and not the script's: sharpness is the eleventh
    // parameter in the registered set but has index 13 here.
    const std::vector<Case> cases = {
        {"nothing", Params(), {}},
        {"MEAN", Params().set("auto_white_balance", Enum("AutoWhiteBalance", "MEAN")), {{0, 2.5}}},
        {"MODE", Params().set("auto_white_balance", Enum("AutoWhiteBalance", "MODE")), {{0, 1.5}}},
        {"another enumeration", Params().set("auto_white_balance", Enum("FontHeightUnit", "CELL")), {}},
        {"green alone", Params().set("green", 0.3), {{2, 0.3}}},
        {"beyond its bounds", Params().set("red", 5.0).set("sharpness", -2.0), {{1, 5.0}, {13, -2.0}}},
        {"a value of another type", Params().set("denoise", 1), {}},
    };
    // The history names index the parameters in the engine's order.
    for (const Case& c : cases) {
        const auto info = s::easy_adjustment_info(engine, c.params);
        // Starts from the engine's defaults and changes just the listed slots. As all of them are
        // compared, a value that landed in a neighbouring slot fails as well.
        CImgProcAdjustInfo expected;
        expected.Init();
        for (const auto& [index, value] : c.changed) expected.GetParamInfoPtr(index)->dCurrent = value;
        for (int i = 0; i < CImgProcAdjustInfo::GetCountForIndexParam(); ++i)
            EXPECT_EQ(info.GetParamInfoPtr(i)->dCurrent, expected.GetParamInfoPtr(i)->dCurrent)
                << c.what << ": " << CImgProcAdjustInfo::GetHistoryName(i);
    }
    // Ties the literal 13 in the table to its name, so a reordering of the engine's parameters is
    // noticed here.
    EXPECT_EQ(CImgProcAdjustInfo::GetHistoryName(13), "sharpness");
}

TEST(SpiEasyAdjustment, RunsTheEngineWithTheStoredConstants) {
    const auto src = Noise(48, 36, 3, 77, 100.0f, 900.0f);
    // Without parameters: the engine at its defaults.
    CZylImage byName;
    ASSERT_EQ(Registry().execute_unary("easy_adjustment", &byName, src.get(), Params(), nullptr), R::Success);
    // Declared outside the block because the engine is given its address and the comparison needs
    // it after the engine is gone.
    CZylImage direct;
    {
        CImgProcAdjust engine;
        engine.Init();
        // The engine's steps in order: the images are set, PreDo prepares and Do processes. Each
        // is asserted, because the next one builds on it.
        ASSERT_EQ(engine.SetImage(src.get(), &direct), 1);
        ASSERT_EQ(engine.PreDo(1), CImgProcAdjust::PREDO_RESULT_OK);
        ASSERT_EQ(engine.Do(nullptr, 0), 1);
    }
    EXPECT_EQ(Difference(byName, direct), "");
    // Small images of one and three planes run on the defaults as well.
    for (int planes : {1, 3}) {
        const auto small = Noise(16, 12, planes, 78, 100.0f, 900.0f);
        CZylImage out;
        EXPECT_EQ(Registry().execute_unary("easy_adjustment", &out, small.get(), Params(), nullptr), R::Success)
            << planes << " planes";
    }

    // A stored constant of "PanelProcFrame" changes a later run.
    const Params selfFlat = Params().set("self_flat", 1.0);
    // The run under the unchanged constant. It is the reference twice: for the changed constant
    // and for the partial context at the end.
    CZylImage before, after;
    ASSERT_EQ(Registry().execute_unary("easy_adjustment", &before, src.get(), selfFlat, nullptr), R::Success);
    CImgProcAdjust::tagParamConst defaults{};
    ASSERT_EQ(CImgProcAdjust::ReadRegistryParamConst(&defaults, ""), 1);
    // A quarter of the value plus one differs from the value itself unless that is 4/3; a constant
    // of 20, for instance, would become 6.
    ASSERT_EQ(lumivex::CRegistry::Write("PanelProcFrame", "SelfFlat_R", Num(defaults.fSelfFlatR / 4 + 1)), 1);
    // The answer is kept, not asserted at once: a failed assertion leaves the test, and the
    // changed constant would then stay stored for whatever runs next.
    const R r = Registry().execute_unary("easy_adjustment", &after, src.get(), selfFlat, nullptr);
    (void)lumivex::CRegistry::Write("PanelProcFrame", "SelfFlat_R", Num(defaults.fSelfFlatR));
    // Comes only after the constant has been written back.
    ASSERT_EQ(r, R::Success);
    EXPECT_NE(Difference(before, after), "");

    // The partial rectangle is not used: the whole image is processed.
    const CRect part{4, 4, 10, 10};
    auto ctx = lumivex::ImageProcExecuteContext::make_partial_context(&part);
    CZylImage partial;
    // The executor is called directly to hand it the context, so the parameters have to be
    // completed here first. The rectangle covers just 6 x 6 of the 48 x 36 pixels, yet the result
    // must equal the full run made under the same constant.
    ASSERT_EQ(s::execute_easy_adjustment(&partial, src.get(), Resolved("easy_adjustment", selfFlat), &ctx), R::Success);
    EXPECT_EQ(Difference(partial, before), "");
}

// ---------------------------------------------------------------------------
// Registrations

struct SetAccess : lumivex::ImageProcParameterSet {
    // Copies the set into a derived object, through which its ordered lists are called as
    // inherited members.
    explicit SetAccess(const ImageProcParameterSet& set) : ImageProcParameterSet(set) {}
    // Joins the required and the optional definitions and restores the order of declaration by
    // their sequence number. An optional parameter declared between two required ones would thus
    // appear between them.
    std::vector<DefPtr> in_order() const {
        auto defs = ordered_requires();
        const auto optional = ordered_optionals();
        defs.insert(defs.end(), optional.begin(), optional.end());
        std::sort(defs.begin(), defs.end(), [](const DefPtr& a, const DefPtr& b) { return a->sequence < b->sequence; });
        return defs;
    }
};

// Each definition as "name:type" with "!" for required, "?" for nullable,
// or "=" and the default as a script writes it.
std::vector<std::string> Describe(const lumivex::ImageProcParameterSet& set) {
    using T = lumivex::ImageParameterValue::Type;
    // Needed to write an enumeration default as a script would, such as lumivex.FontHeightUnit.EM.
    lumivex::AutoNamingContext naming;
    std::vector<std::string> out;
    for (const auto& d : SetAccess(set).in_order()) {
        // A type not listed here becomes "?", which matches no entry of the table and so shows up
        // as a difference.
        const char* type = d->type == T::Int32          ? "i"
                           : d->type == T::Int32Array   ? "i[]"
                           : d->type == T::Float64      ? "f"
                           : d->type == T::Float64Array ? "f[]"
                           : d->type == T::Bool         ? "b"
                           : d->type == T::String       ? "s"
                           : d->type == T::Enum         ? "e"
                                                        : "?";
        std::string text = d->name + ":" + type;
        // Required is tested first, so a definition that is required shows "!" even if it is
        // nullable too. A nullable one shows only "?", without its default. For example,
        // font_height, an integer with the default 12, reads "font_height:i=12".
        if (set.required_names().count(d->name))
            text += "!";
        else if (d->nullable)
            text += "?";
        else
            text += "=" + d->default_value.to_string(naming);
        out.push_back(text);
    }
    return out;
}

TEST(SpiFinishingRegistrations, SetsFormsAndOrder) {
    using V = std::vector<std::string>;
    // The parameters common to the fitted flattenings, for one list of points and for one list per
    // colour.
    const V fitted = {"points:i[]!", "division:b=False"};
    const V fittedColour = {"points_r:i[]!", "points_g:i[]!", "points_b:i[]!", "division:b=False"};
    // Takes the list by value and appends to the copy, so the shared lists stay as they are.
    const auto with = [](V v, const std::vector<std::string>& more) {
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    // Replaces whole entries that match exactly. The parabolic flattening uses it to turn the
    // shared division default from False to True.
    const auto replaced = [](V v, const std::string& from, const std::string& to) {
        std::replace(v.begin(), v.end(), from, to);
        return v;
    };
    const V colour = {"red:i=255", "green:i=255", "blue:i=255"};
    const V shape = with({"left:i!", "top:i!", "right:i!", "bottom:i!"}, colour);
    // One inner list per overload, in the order of registration; a single list means that the
    // operation has no overloads.
    struct Entry {
        const char* op;
        bool inPlace;
        std::vector<V> sets;
    };
    // The order of the entries is tested too: the end of this test compares it with the catalogue.
    // A new operation after the self flat therefore needs its entry at the matching place.
    const std::vector<Entry> table = {
        {"parabolic_flattening",
         false,
         {replaced(with(fitted, {"QO9_COMPATIBLE:b=False"}), "division:b=False", "division:b=True"),
          replaced(with(fittedColour, {"QO9_COMPATIBLE:b=False"}), "division:b=False", "division:b=True")}},
        {"planar_flattening",
         false,
         {with(fitted, {"QO9_COMPATIBLE:b=False"}), with(fittedColour, {"QO9_COMPATIBLE:b=False"})}},
        {"cubic_flattening", false, {fitted, fittedColour}},
        {"quartic_flattening", false, {fitted, fittedColour}},
        {"simple_parabolic_flattening",
         false,
         {{"center:i[]!", "coefficient:f!", "constant:f!", "division:b=True"},
          {"center_r:i[]!", "center_g:i[]!", "center_b:i[]!", "coefficient:f[]!", "constant:f[]!", "division:b=True"}}},
        {"simple_planar_flattening",
         false,
         {{"left:i[]!", "right:i[]!", "coefficient:f!", "constant:f!", "division:b=False"},
          {"left_r:i[]!", "left_g:i[]!", "left_b:i[]!", "right_r:i[]!", "right_g:i[]!", "right_b:i[]!",
           "coefficient:f[]!", "constant:f[]!", "division:b=False"}}},
        {"easy_adjustment",
         false,
         {{"auto_white_balance:e=lumivex.AutoWhiteBalance.NONE", "red:f?", "green:f?", "blue:f?", "self_flat:f?",
           "shadow:f?", "tone_curve:f?", "highlight:f?", "ddp:f?", "color:f?", "sharpness:f?", "star_sharp:f?",
           "star_enhance:f?", "denoise:f?"}}},
        {"apply_mask", false, {{"reverse:b!"}}},
        {"draw_line", true, {with({"begin_x:i!", "begin_y:i!", "end_x:i!", "end_y:i!"}, colour)}},
        {"draw_text",
         false,
         {with(with({"x:i!", "y:i!", "text:s!"}, colour),
               {"font_name:s=\"\"", "font_height:i=12", "font_height_unit:e=lumivex.FontHeightUnit.EM",
                "font_weight:e=lumivex.FontWeight.NORMAL", "italic:b=False", "antialias:b=True"})}},
        {"draw_ellipse", true, {shape}},
        {"draw_rectangle", true, {shape}},
        {"draw_points",
         true,
         {{"points:i[]!", "type:e!", "red:i!", "green:i!", "blue:i!"},
          {"points:i[]!", "type:e!", "radius:f!", "weight:f?"}}},
    };
    auto& r = Registry();
    for (const Entry& e : table) {
        // Names the operation in every failure of this round, also in those that do not print it
        // themselves.
        SCOPED_TRACE(e.op);
        const auto exec = r.get(e.op);
        ASSERT_TRUE(exec);
        EXPECT_EQ(exec->record().response(), lumivex::ImageProcSpecification::ExpectResponse::Same);
        EXPECT_TRUE(r.is_editable_processing(e.op));
        // The mask blend is the one ternary operation of the table, so the forms of a unary
        // operation are not asked of it.
        if (std::string(e.op) == "apply_mask") {
            EXPECT_TRUE(r.is_ternary(e.op));
        } else {
            ASSERT_TRUE(r.is_unary(e.op));
            // Exactly one of the two forms has to exist. This is why the tests above give
            // draw_line one image but draw_text a destination and a source.
            EXPECT_EQ(exec->as_unary()->has_inplace(), e.inPlace);
            EXPECT_EQ(exec->as_unary()->has_out_of_place(), !e.inPlace);
        }
        const auto& set = exec->record().parameters();
        if (e.sets.size() == 1) {
            ASSERT_FALSE(set.has_overload());
            EXPECT_EQ(Describe(set), e.sets[0]);
        } else {
            // Asserted before the loop, which asks for an overload by index for every expected
            // list.
            ASSERT_EQ(set.overload_count(), e.sets.size());
            for (std::size_t i = 0; i < e.sets.size(); ++i) EXPECT_EQ(Describe(set.get_overload(i)), e.sets[i]) << i;
        }
    }
    // Registered in the catalogue's order, after the self flat.
    std::vector<std::string> order;
    for (const auto& entry : s::processing_spec_list()) order.emplace_back(entry.name);
    const auto at = std::find(order.begin(), order.end(), "self_flat");
    // Without this the next line would step past the end of the list when the self flat is not
    // registered.
    ASSERT_NE(at, order.end());
    std::vector<std::string> tail(at + 1, order.end()), expected;
    for (const Entry& e : table) expected.emplace_back(e.op);
    // Compares the whole tail, so an operation too many after the self flat fails just as a
    // missing or misplaced one does.
    EXPECT_EQ(tail, expected);
}

}  // namespace
}  // namespace spitest
