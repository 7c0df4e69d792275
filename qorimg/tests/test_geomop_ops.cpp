// Rotation, quarter and half turns, crop, canvas resize, flip and roll on
// both kinds of pixel store against scipy and numpy.
#include "GeomopTestSupport.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <tuple>

using namespace geomtest;

namespace {

// Builds an operation object whose image part is assigned from src, so it starts with the size,
// planes and pixels of src. Only the CZylImage base is assigned; whatever Op adds stays default
// constructed. The tests then pass the source separately to Do, and a refused Do can be checked
// against this starting state.
template <class Op>
std::unique_ptr<Op> Like(const CZylImage& src) {
    auto op = std::make_unique<Op>();
    static_cast<CZylImage&>(*op) = src;
    return op;
}

}  // namespace

TEST(GeomopRotate, RowPathAgainstScipyAffineTransform) {
    RegisterGeometryEnums();
    // The angles cover both signs and a turn beyond 180 degrees, with the canvas grown (expand 1)
    // or kept at the source size (expand 0).
    struct Case {
        double degrees;
        int expand;
    } cases[] = {{30.0, 1}, {30.0, 0}, {-47.5, 1}, {123.0, 0}, {200.0, 1}};
    for (const auto& kind : kStores) {
        auto src = zyltest::MakeImage(Manager(kind), 37, 23, 1, 51);
        const auto plane = Plane(*src, 0);
        for (const auto& c : cases) {
            const std::string what =
                std::string(kind.name) + " " + Num(c.degrees) + " expand " + std::to_string(c.expand);
            auto rot = Like<CImgRotate>(*src);
            // -123.25 is exactly representable as a float, so uncovered pixels can be compared
            // with == further down.
            const double outside[1] = {-123.25};
            ASSERT_EQ(rot->Do(c.degrees, outside, src.get(), c.expand, CInterp::BILINEAR, 0), 1);
            std::vector<float> cls;
            // The model gets the canvas size from rot itself, so this test checks pixels and not
            // the choice of size; CanvasSizesAndOutsideValuesPerPlane pins the sizes. Height goes
            // before width (23, 37). The model also fills cls with one class per pixel: 0 is
            // uncovered, 1 is to be compared, and anything else is skipped.
            const auto want = Oracle(
                "rotate", plane, 23, 37,
                {Num(c.degrees), std::to_string(rot->GetWidth()), std::to_string(rot->GetHeight()), Num(outside[0])},
                &cls);
            const auto got = Plane(*rot, 0);
            ASSERT_EQ(got.size(), want.size()) << what;
            ASSERT_EQ(cls.size(), want.size()) << what;
            int bad = 0, compared = 0, uncovered = 0;
            // The loop ends after five failures, so one wrong angle does not flood the log with a
            // message per pixel.
            for (std::size_t i = 0; i < got.size() && bad < 5; ++i) {
                if (cls[i] == 0.0f) {
                    ++uncovered;
                    if (got[i] != float(outside[0])) ++bad, ADD_FAILURE() << what << " uncovered " << i;
                } else if (cls[i] == 1.0f) {
                    ++compared;
                    // The tolerance is relative with a floor: a wanted value of 500 allows 0.005,
                    // while values below 1 in magnitude allow 1e-5.
                    if (std::fabs(got[i] - want[i]) > 1e-5 * std::max(1.0f, std::fabs(want[i])))
                        ++bad, ADD_FAILURE() << what << " at " << i << ": " << got[i] << " vs " << want[i];
                }
            }
            // Guards against an empty pass: if the classes marked nearly everything as skipped,
            // the loop above would find nothing wrong. More than a quarter of the canvas has to be
            // really compared.
            EXPECT_GT(compared, int(got.size()) / 4) << what;
            if (c.expand || c.degrees != 0) EXPECT_GT(uncovered, 0) << what;
            // The source's standard centre is restored.
            EXPECT_EQ(src->GetStdCtr().fx, -1.0);
        }
    }
}

TEST(GeomopRotate, CanvasSizesAndOutsideValuesPerPlane) {
    RegisterGeometryEnums();
    for (const auto& kind : kStores) {
        auto m = Manager(kind);
        struct Case {
            double degrees;
            // Both sizes are pinned results of the general path. A turn by 90 degrees through Do
            // gives 60 x 99, whereas Do90 swaps the sides exactly, so the two calls are not
            // interchangeable.
            int w, h;
        } cases[] = {{30.0, 115, 101}, {90.0, 60, 99}};
        for (const auto& c : cases) {
            CImgRotate rot;
            static_cast<CZylImage&>(rot) = *zyltest::MakeImage(m, 100, 60, 1, 52);
            auto src = zyltest::MakeImage(m, 100, 60, 1, 52);
            const double out[1] = {0.0};
            ASSERT_EQ(rot.Do(c.degrees, out, src.get(), 1, CInterp::BILINEAR, 0), 1);
            EXPECT_EQ(rot.GetWidth(), c.w) << c.degrees;
            EXPECT_EQ(rot.GetHeight(), c.h) << c.degrees;
            // The result's standard centre is half of the source's 100 x 60, not half of the grown
            // canvas, which is 115 x 101 for 30 degrees.
            EXPECT_EQ(rot.GetStdCtr().fx, 50.0);
            EXPECT_EQ(rot.GetStdCtr().fy, 30.0);
        }
        // Colour: equal outside values fetch three planes at once, unequal
        // ones plane by plane; both leave each plane's own value uncovered.
        auto colour = zyltest::MakeImage(m, 31, 19, 3, 53);
        for (const auto& outside : {std::vector<double>{10, 20, 30}, std::vector<double>{7, 7, 7}}) {
            auto rot = Like<CImgRotate>(*colour);
            ASSERT_EQ(rot->Do(20.0, outside.data(), colour.get(), 1, CInterp::BICUBIC, 0), 1);
            for (int p = 0; p < 3; ++p) {
                // At 20 degrees with expand, the first and last canvas pixels are corners the
                // turned source does not reach, so they show the bare outside value of each plane.
                EXPECT_EQ(rot->GetPixelGrayRaw(0, 0, p), float(outside[std::size_t(p)]));
                EXPECT_EQ(rot->GetPixelGrayRaw(rot->GetWidth() - 1, rot->GetHeight() - 1, p),
                          float(outside[std::size_t(p)]));
            }
            // Plane by plane and together give the same covered pixels.
            auto single = Like<CImgRotate>(*colour);
            // The one-plane run is filled with outside[0], though plane 1 of the colour run used
            // outside[1] (10 against 20 in the first case). This does not disturb the check, since
            // only the centre pixel is compared and the source covers it.
            const double same[1] = {outside[0]};
            // Holds plane 1 of the colour image alone as 32-bit floats, copied through the raw
            // accessors so that no value is rescaled on the way.
            CZylImage plane1(m, DataTypeReal32, 31, 19, 1, 1.0, 0.0, 1);
            for (int y = 0; y < 19; ++y)
                for (int x = 0; x < 31; ++x) plane1.SetPixelGrayRaw(x, y, colour->GetPixelGrayRaw(x, y, 1), 0);
            CImgRotate mono;
            static_cast<CZylImage&>(mono) = plane1;
            ASSERT_EQ(mono.Do(20.0, same, &plane1, 1, CInterp::BICUBIC, 0), 1);
            const int cx = rot->GetWidth() / 2, cy = rot->GetHeight() / 2;
            // Exact equality is intended: fetching one plane or three must lead to the same
            // arithmetic, not merely to close results.
            EXPECT_EQ(mono.GetPixelGrayRaw(cx, cy, 0), rot->GetPixelGrayRaw(cx, cy, 1));
        }
        // The colour form on a monochrome image: white gives min + range.
        auto mono = zyltest::MakeImage(m, 12, 8, 1, 54);
        // Levels 100 to 500 give a minimum of 100 and a range of 400, so white becomes 255 / 255 *
        // 400 + 100 = 500. A nonzero minimum makes a forgotten offset show up as 400.
        mono->SetLevel(0, 100.0, 500.0);
        auto rot = Like<CImgRotate>(*mono);
        // The integer argument selects the colour form of Do, which maps the colour to the image's
        // levels; the array form used elsewhere takes raw pixel values, one per plane.
        ASSERT_EQ(rot->Do(45.0, std::uint32_t(0xFFFFFF), mono.get(), 1, CInterp::BILINEAR, 0), 1);
        EXPECT_EQ(rot->GetPixelGrayRaw(0, 0, 0), 500.0f);
        // An angle of 0 with expand copies and keeps the size.
        auto zero = Like<CImgRotate>(*mono);
        const double o[1] = {1.0};
        ASSERT_EQ(zero->Do(0.0, o, mono.get(), 1, CInterp::BILINEAR, 0), 1);
        EXPECT_EQ(FirstDifference(Plane(*zero, 0), Plane(*mono, 0)), "");
        // A method outside 0..4: covered pixels 0.0, uncovered the outside value.
        auto none = Like<CImgRotate>(*mono);
        ASSERT_EQ(none->Do(10.0, o, mono.get(), 1, CInterp::NONE, 0), 1);
        EXPECT_EQ(none->GetPixelGrayRaw(0, 0, 0), 1.0f);
        EXPECT_EQ(none->GetPixelGrayRaw(none->GetWidth() / 2, none->GetHeight() / 2, 0), 0.0f);
    }
}

TEST(GeomopRotate, QuarterAndHalfTurnsMatchNumpyRot90) {
    for (const auto& kind : kStores) {
        auto src = zyltest::MakeImage(Manager(kind), 29, 13, 3, 61);
        // numpy counts quarter turns counterclockwise, so k = -1 is the clockwise turn and
        // corresponds to a nonzero first argument of Do90; k = 2 is the half turn. The sides 29
        // and 13 differ, so a swapped width and height cannot pass.
        for (int k : {-1, 1, 2}) {
            auto rot = Like<CImgRotate>(*src);
            if (k == 2)
                rot->Do180(src.get(), 0);
            else
                ASSERT_EQ(rot->Do90(k == -1, src.get(), 0), 1);
            EXPECT_EQ(
                FirstDifference(zyltest::Read(*rot), Oracle("rot90", zyltest::Read(*src), 13, 29, {std::to_string(k)})),
                "")
                << kind.name << " k " << k;
        }
        // Clockwise on a 4 x 2 image: 2 x 4, top row = column 0 from the bottom up.
        auto small = zyltest::MakeImage(Manager(kind), 4, 2, 1, 62);
        auto q = Like<CImgRotate>(*small);
        ASSERT_EQ(q->Do90(1, small.get(), 0), 1);
        ASSERT_EQ(q->GetWidth(), 2);
        ASSERT_EQ(q->GetHeight(), 4);
        // Checked by hand against the source, so that the meaning of clockwise does not rest only
        // on the sign convention shared with the model.
        EXPECT_EQ(q->GetPixelGrayRaw(0, 0, 0), small->GetPixelGrayRaw(0, 1, 0));
        EXPECT_EQ(q->GetPixelGrayRaw(1, 0, 0), small->GetPixelGrayRaw(0, 0, 0));
    }
}

// Every plane turns, whatever their number: any angle against scipy (each
// plane with its own outside value, through both forms of the outside
// colour), the quarter and half turns against numpy.rot90.
class GeomopRotatePlanes : public ::testing::TestWithParam<int> {};

// For each case, every store runs the same operation and is held against a single model answer.
// Quarter and half turns only move pixels and must match exactly; the other kinds interpolate and
// are judged pixel by pixel through the class map.
TEST_P(GeomopRotatePlanes, EveryPlaneTurns) {
    RegisterGeometryEnums();
    // Selects the call under test: Do with an array of outside values, Do with a packed colour,
    // Do90, or Do180. An Angle case of 90 degrees therefore still runs the general path, not Do90.
    enum Kind { Angle, Colour, Quarter, Half };
    struct Case {
        Kind kind;
        double degrees;
        int expand;
    } cases[] = {{Angle, 30.0, 1},   {Angle, -47.5, 0},   {Angle, 90.0, 1}, {Colour, 123.0, 1},
                 {Quarter, 90.0, 0}, {Quarter, -90.0, 0}, {Half, 180.0, 0}};
    const int W = 23, H = 17;
    const int planes = GetParam();
    {
        for (const auto& c : cases) {
            // These live outside the store loop, so the model is asked once per case, on the first
            // store. That works because MakeImage gets the same arguments for each store apart
            // from the manager; making the source depend on the store would invalidate the reuse.
            std::vector<float> want, cls;
            std::vector<double> outside;
            // Each plane gets its own value (-100, -125, -150 and so on), all exact as floats, so
            // a plane filled with its neighbour's value is caught.
            for (int p = 0; p < planes; ++p) outside.push_back(-100.0 - 25.0 * p);
            for (const auto& kind : kStores) {
                const std::string what = std::string(kind.name) + " planes " + std::to_string(planes) + " degrees " +
                                         Num(c.degrees) + " kind " + std::to_string(int(c.kind));
                auto src = zyltest::MakeImage(Manager(kind), W, H, planes, 90 + std::uint32_t(planes));
                auto rot = Like<CImgRotate>(*src);
                if (c.kind == Colour) {
                    // Red 255 over levels 0..1000 is 1000, green 0 and blue
                    // 51 (200); planes past the colours take the grey level.
                    const std::uint32_t colour = 0x3300FF;
                    ASSERT_EQ(rot->Do(c.degrees, colour, src.get(), c.expand, CInterp::BILINEAR, 0), 1) << what;
                    // The grey level is cut to a whole number before scaling: 0.299 * 255 + 0.114
                    // * 51 = 82.059 becomes 82, and 82 / 255 * 1000 is about 321.57. Scaling the
                    // uncut value would give about 321.8 and fail the exact comparison of
                    // uncovered pixels.
                    const double grey = double(int(float(0.299 * 255 + 0.114 * 51))) / 255.0 * 1000.0;
                    const double rgb[3] = {1000.0, 0.0, 200.0};
                    // One plane takes the grey level alone. Two planes take red and green (1000,
                    // 0), and five take 1000, 0, 200 and then the grey level twice.
                    for (int p = 0; p < planes; ++p)
                        outside[std::size_t(p)] = planes == 1 ? grey : double(float(p < 3 ? rgb[p] : grey));
                } else if (c.kind == Angle) {
                    ASSERT_EQ(rot->Do(c.degrees, outside.data(), src.get(), c.expand, CInterp::BILINEAR, 0), 1) << what;
                } else if (c.kind == Quarter) {
                    // Positive degrees mean clockwise here, which is why the model below is asked
                    // for k = -1 in that case.
                    ASSERT_EQ(rot->Do90(c.degrees > 0, src.get(), 0), 1) << what;
                } else {
                    rot->Do180(src.get(), 0);
                }
                ASSERT_EQ(rot->GetPlanes(), planes) << what;
                const auto got = zyltest::Read(*rot);
                if (c.kind == Quarter || c.kind == Half) {
                    if (want.empty())
                        want = Oracle("rot90", zyltest::Read(*src), H, W,
                                      {c.kind == Half  ? "2"
                                       : c.degrees > 0 ? "-1"
                                                       : "1"});
                    EXPECT_EQ(FirstDifference(got, want), "") << what;
                    continue;
                }
                // Asked after the turn, because the model needs the resulting canvas size. The
                // outside values travel as one comma-separated argument, one per plane.
                if (want.empty()) {
                    std::string fills;
                    for (double v : outside) fills += (fills.empty() ? "" : ",") + Num(v);
                    want = Oracle(
                        "rotate", zyltest::Read(*src), H, W,
                        {Num(c.degrees), std::to_string(rot->GetWidth()), std::to_string(rot->GetHeight()), fills},
                        &cls);
                }
                // Pixels per plane. got and want hold the planes one after another, so pixel i of
                // plane p sits at p * n + i, while cls has just n entries that serve all planes.
                const std::size_t n = std::size_t(rot->GetWidth()) * rot->GetHeight();
                ASSERT_EQ(got.size(), want.size()) << what;
                ASSERT_EQ(cls.size(), n) << what;
                // The budget of five reports is shared by all planes. Once it is spent, later
                // planes are not compared at all and also fail the coverage check, so the first
                // messages are the ones to read.
                int bad = 0;
                for (int p = 0; p < planes; ++p) {
                    int compared = 0;
                    for (std::size_t i = 0; i < n && bad < 5; ++i) {
                        const float g = got[std::size_t(p) * n + i], e = want[std::size_t(p) * n + i];
                        if (cls[i] == 0.0f && g != float(outside[std::size_t(p)]))
                            ++bad, ADD_FAILURE() << what << " plane " << p << " uncovered " << i << ": " << g;
                        // The increment sits inside the condition on purpose: it runs only for
                        // pixels of class 1 and its result is nonzero, so it counts the pixel and
                        // lets the tolerance test decide.
                        if (cls[i] == 1.0f && ++compared && std::fabs(g - e) > 1e-5f * std::max(1.0f, std::fabs(e)))
                            ++bad, ADD_FAILURE() << what << " plane " << p << " at " << i << ": " << g << " vs " << e;
                    }
                    EXPECT_GT(compared, int(n) / 4) << what << " plane " << p;
                }
            }
        }
    }
}

// The end of Range is exclusive, so this runs 1 to 5 planes.
INSTANTIATE_TEST_SUITE_P(OneToFive, GeomopRotatePlanes, ::testing::Range(1, 6));

TEST(GeomopCrop, MatchesNumpySlicingAndRefusesBadRectangles) {
    for (const auto& kind : kStores) {
        auto src = zyltest::MakeImage(Manager(kind), 41, 27, 3, 71);
        // Right and bottom are exclusive, as in numpy slices. The list holds the whole image, a
        // single pixel (5..6 by 3..4), an inner block, and the bottom row alone.
        const CRect rects[] = {{0, 0, 41, 27}, {5, 3, 6, 4}, {7, 2, 40, 19}, {0, 26, 41, 27}};
        for (const auto& r : rects) {
            auto crop = Like<CImgCrop>(*src);
            ASSERT_EQ(crop->Do(r, src.get(), 0), 1);
            EXPECT_EQ(
                FirstDifference(zyltest::Read(*crop), Oracle("crop", zyltest::Read(*src), 27, 41,
                                                             {std::to_string(r.left), std::to_string(r.top),
                                                              std::to_string(r.right), std::to_string(r.bottom)})),
                "")
                << kind.name << " " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }
        // In order: zero width, zero height, negative left, right past 41, bottom past 27, and
        // left greater than right. Each breaks one rule, so dropping any one of these checks from
        // Do shows up here.
        const CRect bad[] = {{5, 5, 5, 9}, {5, 9, 8, 9}, {-1, 0, 4, 4}, {0, 0, 42, 4}, {0, 0, 4, 28}, {9, 3, 4, 8}};
        for (const auto& r : bad) {
            auto crop = Like<CImgCrop>(*src);
            // A refused crop has to leave the destination as it was: same width, same pixels and
            // the same history node, so no step is recorded for it.
            const auto head = crop->HistoryNode();
            EXPECT_EQ(crop->Do(r, src.get(), 0), 0);
            EXPECT_EQ(crop->GetWidth(), 41);
            EXPECT_EQ(crop->HistoryNode(), head);
            EXPECT_EQ(FirstDifference(Plane(*crop, 1), Plane(*src, 1)), "");
        }
    }
}

struct ResizeSize {
    int w, h;
};
// Against the 28 x 27 source these grow both sides, shrink both, widen while shortening, and keep
// the size.
constexpr ResizeSize kResizeSizes[] = {{50, 33}, {23, 12}, {44, 17}, {28, 27}};

// One entry per store and size (each alignment asks the model once), so that
// they run side by side.
class GeomopResize : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(GeomopResize, MatchesNumpyPaddingForEveryAlignment) {
    RegisterGeometryEnums();
    const auto& kind = kStores[std::get<0>(GetParam())];
    const ResizeSize& s = kResizeSizes[std::get<1>(GetParam())];
    auto src = zyltest::MakeImage(Manager(kind), 28, 27, 3, 81);
    // Only plane 1 gets different levels, so an outside value scaled with another plane's levels
    // gives a visible difference.
    src->SetLevel(1, 100.0, 500.0);
    // These are on a 0 to 255 scale and are mapped to each plane's levels, unlike the raw outside
    // values that the rotation takes.
    const float outside[3] = {0.0f, 255.0f, 17.5f};
    // Values 0 to 8 are the nine anchor positions; 9 lies past them and is expected to place the
    // image at the top left, as 0 does.
    for (int a = 0; a <= 9; ++a) {
        auto rs = Like<CImgResize>(*src);
        ASSERT_EQ(rs->Do(s.w, s.h, CImgResize::Align(a), outside, src.get(), 0), 1);
        // Offsets of the source within the new canvas; negative ones cut it. The halves truncate
        // toward zero, so a width of 23 gives (23 - 28) / 2 = -2, not -3. Rounding down instead
        // would shift the centred shrinking cases by one pixel.
        const int hv[3] = {0, (s.w - 28) / 2, s.w - 28}, vu[3] = {0, (s.h - 27) / 2, s.h - 27};
        // The remainder by 3 picks the horizontal offset and the quotient the vertical one. For
        // alignment 5 at 50 x 33 that is hv[2] = 22 and vu[1] = 3.
        const int v = a <= 8 ? hv[a % 3] : 0, u = a <= 8 ? vu[a / 3] : 0;
        std::string fills;
        for (int p = 0; p < 3; ++p)
            fills += (p ? "," : "") + Num(float(outside[p] / 255.0 * src->GetLevelRange(p) + src->GetLevelMin(p)));
        EXPECT_EQ(FirstDifference(zyltest::Read(*rs), Oracle("pad", zyltest::Read(*src), 27, 28,
                                                             {std::to_string(s.w), std::to_string(s.h),
                                                              std::to_string(v), std::to_string(u), fills})),
                  "")
            << kind.name << " " << s.w << "x" << s.h << " align " << a;
        // Centred at 50 x 33 the source starts at (11, 3), so pixel (0, 0) is padding. White on
        // plane 1 is 255 / 255 * 400 + 100 = 500, a fixed number that does not depend on the
        // model.
        if (a == 4 && s.w == 50) EXPECT_EQ(rs->GetPixelGrayRaw(0, 0, 1), 500.0f);
    }
    auto rs = Like<CImgResize>(*src);
    // A zero width is refused with 0, and the destination keeps its 28 columns.
    EXPECT_EQ(rs->Do(0, 5, CImgResize::LEFT_TOP, outside, src.get(), 0), 0);
    EXPECT_EQ(rs->GetWidth(), 28);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GeomopResize,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kStores)),
                                            ::testing::Range<std::size_t>(0, std::size(kResizeSizes))),
                         [](const ::testing::TestParamInfo<std::tuple<std::size_t, std::size_t>>& info) {
                             std::string name = kStores[std::get<0>(info.param)].name;
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so hyphens in store names are replaced. The size
                             // is appended to keep each name unique.
                             std::replace(name.begin(), name.end(), '-', '_');
                             const ResizeSize& s = kResizeSizes[std::get<1>(info.param)];
                             return name + "_" + std::to_string(s.w) + "x" + std::to_string(s.h);
                         });

TEST(GeomopFlipRoll, MatchNumpyFlipAndRoll) {
    RegisterGeometryEnums();
    for (const auto& kind : kStores) {
        auto src = zyltest::MakeImage(Manager(kind), 33, 21, 3, 91);
        for (int method : {0, 1}) {
            auto f = Like<CImgFlip>(*src);
            f->Do(CImgFlip::Method(method), src.get(), 0);
            EXPECT_EQ(FirstDifference(zyltest::Read(*f),
                                      Oracle("flip", zyltest::Read(*src), 21, 33, {std::to_string(method)})),
                      "")
                << kind.name << " flip " << method;
        }
        // Shifts wrap at the image side, 33 across or 21 down. 34 acts as 1, -70 as 29, -22 down
        // as 20, and 21 down changes nothing. The int extremes catch overflow: 2147483647 acts as
        // 1 across, and the smallest int acts as 31 across and 19 down. That one cannot be negated
        // within int, so it must be reduced before any sign change.
        struct Roll {
            int shift, horizontal;
        } rolls[] = {{1, 1},
                     {-1, 1},
                     {34, 1},
                     {-70, 1},
                     {0, 1},
                     {5, 0},
                     {-22, 0},
                     {21, 0},
                     {2147483647, 1},
                     {-2147483647 - 1, 1},
                     {-2147483647 - 1, 0}};
        for (const auto& r : rolls) {
            auto s = Like<CImgScroll>(*src);
            s->Do(r.shift, r.horizontal, src.get(), 0);
            EXPECT_EQ(
                FirstDifference(zyltest::Read(*s), Oracle("roll", zyltest::Read(*src), 21, 33,
                                                          {std::to_string(r.shift), std::to_string(r.horizontal)})),
                "")
                << kind.name << " roll " << r.shift << " " << r.horizontal;
        }
    }
    // An image without pixels: nothing happens, nothing is recorded.
    CImgScroll empty;
    CZylImage nothing;
    empty.Do(3, 1, &nothing, 0);
    EXPECT_TRUE(empty.IsEmpty());
}

// A store failure met by the worker threads of the parallel loops leaves
// the loop as an exception to the caller, with nothing recorded.
TEST(GeomopErrors, WorkerFailuresReachTheCallerUncommitted) {
    RegisterGeometryEnums();
    for (const auto& kind : kStores) {
        auto gone = zyltest::MakeManager(kind.policy, 4, 1);
        auto src = zyltest::MakeImage(gone, 33, 21, 1, 111);
        gone.reset();  // every later fetch from src fails
        // Each entry starts one roll direction on the caller's image, borrowed through LentImage,
        // so that the test can look at that same image after the throw.
        struct Case {
            const char* what;
            std::function<void(CZylImage& dst)> run;
        } cases[] = {
            {"roll x", [&](CZylImage& dst) { lumivex::LentImage<CImgScroll>(dst)->Do(3, 1, src.get(), 0); }},
            {"roll y", [&](CZylImage& dst) { lumivex::LentImage<CImgScroll>(dst)->Do(-2, 0, src.get(), 0); }},
        };
        for (const auto& c : cases) {
            CImgScroll dst;
            // The destination uses a manager that is still alive, so the failure can only come
            // from reading src.
            static_cast<CZylImage&>(dst) = *zyltest::MakeImage(Manager(kind), 33, 21, 1, 112);
            // Taken after the assignment above, so it marks the state just before the failing
            // call. A step recorded before the pixels were complete would move it.
            const auto head = dst.HistoryNode();
            EXPECT_ANY_THROW(c.run(dst)) << kind.name << " " << c.what;
            EXPECT_EQ(dst.HistoryNode(), head) << kind.name << " " << c.what;
        }
        CImgResolution res;
        static_cast<CZylImage&>(res) = *zyltest::MakeImage(Manager(kind), 33, 21, 1, 113);
        const auto head = res.HistoryNode();
        EXPECT_ANY_THROW(res.DoChange(src.get(), 20, 10, CInterp::BICUBIC, 0)) << kind.name;
        EXPECT_EQ(res.HistoryNode(), head);
        CImgRotate rot;
        static_cast<CZylImage&>(rot) = *zyltest::MakeImage(Manager(kind), 33, 21, 1, 114);
        const auto rhead = rot.HistoryNode();
        const double outside[1] = {0.0};
        // A centre other than the -1 seen on an untouched source tells a true restore apart from a
        // reset to the default. Do has to put 3.5 and 4.5 back even when it leaves by an
        // exception.
        src->SetStdCtr(3.5, 4.5);
        EXPECT_ANY_THROW(rot.Do(10.0, outside, src.get(), 0, CInterp::BILINEAR, 0)) << kind.name;
        EXPECT_EQ(rot.HistoryNode(), rhead);
        EXPECT_EQ(src->GetStdCtr().fx, 3.5);
        EXPECT_EQ(src->GetStdCtr().fy, 4.5);
    }
}
