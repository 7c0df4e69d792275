// The two-image composite against numpy and scipy models (composite_oracle.py)
// on both kinds of pixel store, its own row samplers, the non-blooming and the
// scaled forms, partial rectangles, in-place calls, refusals and the history.
#include "CompositeTestSupport.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgRgbCmpst.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

using namespace comptest;

namespace {

using M = CImgComposit::Method;

// The destination: shaped like A, filled with a sentinel.
std::unique_ptr<CImgComposit> Dest(const CZylImage& a, float fill = -7777.f) {
    // The assignment gives the destination A's size and plane count, and the write then replaces
    // A's pixels. A pixel that a run fails to write keeps the fill value and shows up in the
    // comparison instead of passing as a copy of A.
    auto op = std::make_unique<CImgComposit>();
    static_cast<CZylImage&>(*op) = a;
    zyltest::Write(*op, std::vector<float>(std::size_t(a.GetWidth()) * a.GetHeight() * a.GetPlanes(), fill));
    return op;
}

// Gives each plane its own level pair, so that taking the levels of the wrong plane changes the
// result. With -20 and 900 the planes get -20 to 900, -17 to 907 and -14 to 914.
void SetLevels(CZylImage& image, double min, double max) {
    for (int p = 0; p < image.GetPlanes(); ++p) (void)image.CImage::SetLevel(p, min + 3 * p, max + 7 * p);
}

// Where B lies relative to A, and the sampler asked for. The name goes into the failure messages.
struct Placement {
    const char* name;
    double sx, sy, rotate;
    CInterp::Method interp;
};

// Builds the model's request for one run. The centre sent is B's standard centre, so it fits calls
// that pass 1 for the centre flag. Pixels and levels are taken at the moment of this call: a
// caller that wants the model to see other levels than the images normally carry must set them
// before calling and put them back after.
std::string CompositeRequest(const CZylImage& a, const CZylImage& b, const Placement& pl, int method, int level,
                             int roundZero, double weight, bool kernelOutside) {
    const CfPoint c = b.GetStdCtr();
    std::ostringstream s;
    s << "{\"command\":\"composite\",\"a\":\"" << Dump(a) << "\",\"b\":\"" << Dump(b) << "\",\"a_shape\":" << Shape(a)
      << ",\"b_shape\":" << Shape(b) << ",\"shift_x\":" << Num(pl.sx) << ",\"shift_y\":" << Num(pl.sy)
      << ",\"rotate\":" << Num(pl.rotate) << ",\"cx\":" << Num(c.fx) << ",\"cy\":" << Num(c.fy)
      << ",\"interpolation\":" << int(pl.interp) << ",\"method\":" << method << ",\"use_level\":" << level
      << ",\"round_zero\":" << roundZero << ",\"weight\":" << Num(weight) << ",\"a_level_min\":" << Levels(a, false)
      << ",\"a_level_range\":" << Levels(a, true) << ",\"b_level_min\":" << Levels(b, false)
      << ",\"b_level_range\":" << Levels(b, true) << ",\"kernel_level_outside\":" << (kernelOutside ? 1 : 0) << "}";
    return s.str();
}

// What one run produced, held until the model has answered the whole batch.
struct Outcome {
    std::string what;
    std::vector<float> got;
    double tolerance;  // relative; 0: bit for bit
};

// Checks one run against the model, pixel by pixel. The fatal assertions return from this function
// and not from the test, so after a failing run the caller's loop goes on with the next one.
void Compare(const Outcome& run, const std::vector<float>& want, const std::vector<float>& cls) {
    ASSERT_EQ(run.got.size(), want.size()) << run.what;
    ASSERT_EQ(cls.size(), want.size()) << run.what;
    int compared = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Class 0 takes a pixel out of the comparison; the other classes are all compared alike
        // and merely named in the message.
        if (cls[i] == 0.0f) continue;
        ++compared;
        const double g = run.got[i], w = want[i];
        if (run.tolerance == 0.0) {
            // Comparing bit patterns is stricter than comparing values: 0 and -0 count as
            // different here.
            ASSERT_EQ(zyltest::Bits({run.got[i]})[0], zyltest::Bits({want[i]})[0])
                << run.what << " at " << i << ": " << g << " vs " << w;
        } else {
            // Relative to the operands' magnitude (up to about 1000), so
            // that results near 0 from cancelling operands compare fairly.
            ASSERT_LE(std::fabs(g - w), run.tolerance * std::max(1000.0, std::fabs(w)))
                << run.what << " at " << i << " (class " << cls[i] << "): " << g << " vs " << w;
        }
    }
    // Keeps a mask of mostly zeros from passing unnoticed. For a 41 x 29 plane there are 1189
    // pixels, 1189 / 4 gives 297, and so at least 298 must have been compared.
    EXPECT_GT(compared, int(want.size() / 4)) << run.what;
}

}  // namespace

// Every method over every placement kind, level on and off, on both stores
// (the block-wise store takes the row path, the whole-plane store the
// kernels), with unequal A and B and in colour.
TEST(CompositeOps, EveryMethodAndPlacementMatchesTheNumpyModel) {
    // The whole shift needs no interpolation between pixels, the fractional one is run with two
    // samplers, and the turn combines a fractional shift with a rotation.
    const Placement placements[] = {{"whole", 3, -2, 0, CInterp::BILINEAR},
                                    {"fraction", 2.3, -1.6, 0, CInterp::BILINEAR},
                                    {"fraction-nearest", 2.3, -1.6, 0, CInterp::NEAREST},
                                    {"turn", 1.2, 0.7, 7.0, CInterp::BILINEAR}};
    // Plane counts of A (ap) and B (bp). The destination takes its count from A.
    struct Shapes {
        const char* name;
        int ap, bp;
    };
    const Shapes shapes[] = {{"mono", 1, 1}, {"colour", 3, 3}, {"colour-on-mono", 1, 3}, {"mono-on-colour", 3, 1}};
    std::vector<std::string> requests;
    std::vector<Outcome> runs;
    std::vector<std::unique_ptr<CZylImage>> keep;
    for (const Shapes& sh : shapes)
        for (bool whole : {false, true}) {
            // A is 41 x 29 and B is 37 x 31: B is narrower but taller, so some destination columns
            // have no B under them while some of B's rows fall outside, and exchanged sizes would
            // show.
            auto a = Smooth(Manager(whole), 41, 29, sh.ap, 1);
            auto b = Smooth(Manager(whole), 37, 31, sh.bp, 2, 20.f, 1000.f);
            SetLevels(*a, -20, 900);
            SetLevels(*b, 5, 1100);
            // Deliberately not the middle of B, which is 18.5 and 15.5 by its size. A rotation
            // about the wrong one of the two gives other pixels.
            b->SetStdCtr(17.5, 14.25);
            for (const Placement& pl : placements)
                for (int method : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12})
                    for (int level : {0, 1}) {
                        if (sh.ap != sh.bp && method != 1 && method != 4) continue;  // shapes: two methods suffice
                        // Rounding to zero is switched on just for subtraction (3) on the level
                        // scale; the same value goes to the call and to the model.
                        const int roundZero = method == 3 && level;
                        auto op = Dest(*a);
                        // The 1 after the rotation asks for B's standard centre, the one
                        // CompositeRequest sends. The weight 0.3 must also equal the one in the
                        // request below.
                        op->Do(a.get(), b.get(), pl.sx, pl.sy, pl.rotate, 1, M(method), pl.interp, 0.3, level,
                               roundZero, 0.95, 0, nullptr, 0, -1);
                        // Looks at sx alone, which is enough for the table above, where a whole sx
                        // comes with a whole sy. A new placement has to keep that pairing or the
                        // exact comparison will be applied to interpolated pixels.
                        const bool intshift = pl.rotate == 0 && pl.sx == std::trunc(pl.sx);
                        // States which runs are expected to go through the kernels: whole-plane
                        // store, neither screen (9) nor unscreen (10), and not a one-plane A with
                        // a three-plane B. A change to that choice in the composite must be
                        // repeated here, because the tolerance and the outside flag of the request
                        // depend on it.
                        const bool kernel = whole && method != 9 && method != 10 && !(sh.ap == 1 && sh.bp == 3);
                        // Methods above 8 use the level scale even when the call passes 0. For the
                        // outside flag below, which concerns methods 4 and 5, this comes down to
                        // the level argument.
                        const bool forcedLevel = level || method > 8;
                        // The kernels order some rules' operations their own way.
                        const double tol = intshift ? (kernel || sh.ap != sh.bp ? 2e-6 : 0.0) : 1e-4;
                        // Screen and unscreen without the level scale run on
                        // level maxima raised four times.
                        const bool boost = (method == 9 || method == 10) && !level;
                        // Do raises the maxima itself and has already put them back, so the model
                        // must be given the raised values by hand. Plane 0 of A has the maximum
                        // 900, and the request then carries 3600. The originals are saved first,
                        // for the restore after the request.
                        const auto la = a->GetLevelMax(), lb = b->GetLevelMax();
                        for (int p = 0; boost && p < a->GetPlanes(); ++p) (void)a->SetLevelMax(p, 4 * la[p]);
                        for (int p = 0; boost && p < b->GetPlanes(); ++p) (void)b->SetLevelMax(p, 4 * lb[p]);
                        // The last argument marks the kernel runs of multiply and divide on the
                        // level scale. These are the two methods whose outside value is 255 and
                        // not 0, so the treatment of pixels outside B matters there.
                        requests.push_back(CompositeRequest(*a, *b, pl, method, level, roundZero, 0.3,
                                                            kernel && forcedLevel && (method == 4 || method == 5)));
                        // A and B are shared by all later runs of this shape and store. Without
                        // the restore the next boosted run would save 3600 as the original and
                        // send 14400, and the runs between would work on wrong levels.
                        for (int p = 0; boost && p < a->GetPlanes(); ++p) (void)a->SetLevelMax(p, la[p]);
                        for (int p = 0; boost && p < b->GetPlanes(); ++p) (void)b->SetLevelMax(p, lb[p]);
                        runs.push_back({std::string(sh.name) + (whole ? " whole-plane " : " blockwise ") + pl.name +
                                            " method " + std::to_string(method) + " level " + std::to_string(level),
                                        zyltest::Read(*op), tol});
                    }
            keep.push_back(std::move(a));
            keep.push_back(std::move(b));
        }
    // Filled by the batch with a class per pixel, in the same order as the results.
    std::vector<std::vector<float>> classes;
    // One batch for all runs: the two equal shapes give 2 x 2 stores x 4 placements x 12 methods x
    // 2 levels = 384, the two mixed ones 64, together 448. Requests and runs are pushed in pairs,
    // so index i means the same run in both.
    const auto want = OracleBatch(requests, &classes);
    ASSERT_EQ(want.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) Compare(runs[i], want[i], classes[i]);
}

// The higher-order samplers have no scipy counterpart with the same kernels:
// the kernel path must agree with the interpolator's row path away from the
// borders.
TEST(CompositeOps, KernelAndRowPathsAgreeForEveryInterpolation) {
    for (CInterp::Method interp : {CInterp::BICUBIC, CInterp::LANCZOS2, CInterp::LANCZOS3, CInterp::NEAREST})
        for (double rotate : {0.0, 5.0}) {
            // Indexed by the store flag: 0 holds the block-wise result and 1 the whole-plane one.
            std::unique_ptr<CZylImage> out[2];
            for (bool whole : {false, true}) {
                // The same arguments are used for both stores, so the two runs start from equal
                // images and differ in the path alone.
                auto a = Smooth(Manager(whole), 48, 40, 1, 3);
                auto b = Smooth(Manager(whole), 48, 40, 1, 4);
                b->SetStdCtr(24.0, 20.0);
                auto op = Dest(*a);
                op->Do(a.get(), b.get(), 1.25, -0.75, rotate, 1, CImgComposit::ADD, interp, 0);
                out[whole] = std::move(op);
            }
            // The margin of 8 has to cover the displacement plus the reach of the widest kernel.
            // At the corner of the checked area, 20 pixels from the centre, a turn by 5 degrees
            // moves the sample about 1.75 pixels, the shift adds at most 1.46, and Lanczos 3
            // reaches 3 further: about 6.2 in all. A larger shift or angle needs a wider margin.
            for (int y = 8; y < 32; ++y)
                for (int x = 8; x < 40; ++x) {
                    const float r = out[0]->GetPixelGrayRaw(x, y, 0), k = out[1]->GetPixelGrayRaw(x, y, 0);
                    ASSERT_NEAR(r, k, 1e-4 * std::fabs(r))
                        << "interpolation " << interp << " rotate " << rotate << " at " << x << "," << y;
                }
        }
}

// A partial rectangle (the selection's): every method, placement and pixel
// store writes exactly it. The whole-plane kernels compute a larger tile
// around it, and the pixels of the tile outside the rectangle are the
// destination's still, as is every other pixel outside it; run in place, as
// the dialog runs it, so that outside means "as it was". The colour
// composites reach the same kernels for each channel (the scaled forms with
// a scale, the CMY one through its conversion) and hold the same.
TEST(CompositeOps, PartialRectangleWritesExactlyTheRectangle) {
    // An image size and the rectangle to composite. Right and bottom are exclusive: 10, 5, 30, 20
    // covers columns 10 to 29 and rows 5 to 19.
    struct Case {
        const char* name;
        int width, height;
        CRect rect;
    };
    using Context = lumivex::ImageProcExecuteContext;
    // Runs onto `dst` (which holds the pixels from before) and gives its
    // pixels after.
    using Run = std::function<std::vector<float>(const CZylImage& dst, bool whole, const Case& c, const Placement& pl,
                                                 int method, Context* context)>;
    // One way of compositing, wrapped so that the loops below can treat them all alike.
    struct Operation {
        const char* name;
        bool mono;         // also on a one-plane destination
        bool everyMethod;  // the combining method applies
        Run run;
    };
    // The three one-plane sources of a colour composite, on the same kind of store as the
    // destination. The returned array owns them, so the caller must hold it until the composite
    // has run.
    const auto channels = [](bool whole, const Case& c) {
        return std::array<std::unique_ptr<CZylImage>, 3>{Smooth(Manager(whole), c.width, c.height, 1, 6),
                                                         Smooth(Manager(whole), c.width, c.height, 1, 7),
                                                         Smooth(Manager(whole), c.width, c.height, 1, 8)};
    };
    const Operation operations[] = {
        {"composite", true, true,
         [](const CZylImage& dst, bool whole, const Case& c, const Placement& pl, int method, Context* context) {
             auto b = Smooth(Manager(whole), c.width, c.height, dst.GetPlanes(), 6);
             auto op = Dest(dst);
             // Dest has just filled the image with the sentinel. Since the image is also A in this
             // call, the earlier pixels must be put back before it runs.
             zyltest::Write(*op, zyltest::Read(dst));
             op->Do(op.get(), b.get(), pl.sx, pl.sy, pl.rotate, 0, M(method), pl.interp, 0.3, 0, 0, 0.95, 0, context, 0,
                    -1);
             return zyltest::Read(*op);
         }},
        {"RGB composite", false, false,
         [&](const CZylImage& dst, bool whole, const Case& c, const Placement& pl, int, Context* context) {
             auto s = channels(whole, c);
             CImgRgbCmpst op;
             static_cast<CZylImage&>(op) = dst;
             // The channels get different placements made from the one given: (sx, sy), (-sy, sx)
             // and (sx, -sy), the last turned the other way. For the shift 3, -2 these are (3,
             // -2), (2, 3) and (3, 2), so a rectangle mapped with another channel's placement
             // would be noticed.
             op.Do(s[0].get(), pl.sx, pl.sy, pl.rotate, s[1].get(), -pl.sy, pl.sx, pl.rotate, s[2].get(), pl.sx, -pl.sy,
                   -pl.rotate, 0, pl.interp, context, nullptr, 0, "");
             return zyltest::Read(op);
         }},
        {"scaled RGB composite", false, false,
         [&](const CZylImage& dst, bool whole, const Case& c, const Placement& pl, int, Context* context) {
             auto s = channels(whole, c);
             CImgRgbCmpst op;
             static_cast<CZylImage&>(op) = dst;
             // As in the unscaled form, but with the factors 1.1, 0.9 and 1.0, so that a factor on
             // either side of 1 and the neutral one run in the same call.
             op.Do(s[0].get(), pl.sx, pl.sy, pl.rotate, 1.1, s[1].get(), -pl.sy, pl.sx, pl.rotate, 0.9, s[2].get(),
                   pl.sx, -pl.sy, -pl.rotate, 1.0, 0, pl.interp, context, nullptr, 0, "");
             return zyltest::Read(op);
         }},
        {"scaled CMY composite", false, false,
         [&](const CZylImage& dst, bool whole, const Case& c, const Placement& pl, int, Context* context) {
             auto s = channels(whole, c);
             CImgCmyComposit op;
             static_cast<CZylImage&>(op) = dst;
             op.Do(s[0].get(), pl.sx, pl.sy, pl.rotate, 1.1, s[1].get(), -pl.sy, pl.sx, pl.rotate, 0.9, s[2].get(),
                   pl.sx, -pl.sy, -pl.rotate, 1.0, 0, pl.interp, context, 0, 0);
             return zyltest::Read(op);
         }},
    };
    // The third rectangle ends exactly at the right and bottom edges. The last one starts at
    // negative coordinates, so just its part in columns 0 to 11 and rows 0 to 8 lies on the image.
    const Case cases[] = {{"inside", 64, 48, CRect{10, 5, 30, 20}},
                          {"large image", 150, 150, CRect{100, 100, 110, 110}},
                          {"against the right edge", 64, 48, CRect{50, 30, 64, 48}},
                          {"beyond the image", 64, 48, CRect{-4, -3, 12, 9}}};
    const Placement placements[] = {{"whole", 3, -2, 0, CInterp::BILINEAR}, {"turn", 1.2, 0.7, 7.0, CInterp::BICUBIC}};
    // Here non-blooming (11) is included and the unknown method 12 is not. The colour composites
    // ignore the method and run once under ADD, which also makes the check for changed pixels at
    // the end of the loop apply to them.
    const std::vector<int> everyMethod = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (const Operation& o : operations)
        for (const Case& c : cases)
            for (int planes : {1, 3}) {
                // The colour composites write three channels and are skipped for a one-plane
                // destination.
                if (planes == 1 && !o.mono) continue;
                for (bool whole : {false, true})
                    for (const Placement& pl : placements)
                        for (int method : o.everyMethod ? everyMethod : std::vector<int>{CImgComposit::ADD}) {
                            const std::string what = std::string(o.name) + " " + c.name +
                                                     (planes == 3 ? " colour" : " mono") +
                                                     (whole ? " whole-plane " : " blockwise ") + pl.name + " method " +
                                                     std::to_string(method);
                            auto dst = Smooth(Manager(whole), c.width, c.height, planes, 5);
                            // Read before the run, from the image that the operation copies its
                            // destination from. It is the reference for all pixels outside the
                            // rectangle.
                            const std::vector<float> before = zyltest::Read(*dst);
                            auto context = lumivex::ImageProcExecuteContext::make_partial_context(&c.rect);
                            const std::vector<float> after = o.run(*dst, whole, c, pl, method, &context);
                            ASSERT_EQ(after.size(), before.size()) << what;
                            // changed counts pixels inside the rectangle that differ from before,
                            // moved counts those outside. Only the first moved pixel is described,
                            // to keep the message short.
                            int changed = 0, moved = 0;
                            std::ostringstream first;
                            for (int p = 0; p < planes; ++p)
                                for (int y = 0; y < c.height; ++y)
                                    for (int x = 0; x < c.width; ++x) {
                                        // Planes follow one another, rows within a plane. In a 64
                                        // x 48 image, plane 1, row 5, column 10 is (48 + 5) x 64 +
                                        // 10 = 3402.
                                        const std::size_t i = (std::size_t(p) * c.height + y) * c.width + x;
                                        // The loops stay on the image, so for a rectangle reaching
                                        // beyond it this picks out the clipped part.
                                        const bool in = x >= c.rect.left && x < c.rect.right && y >= c.rect.top &&
                                                        y < c.rect.bottom;
                                        if (in) {
                                            // A pixel inside may keep its value with some methods,
                                            // so this is merely counted and judged after the
                                            // loops.
                                            changed += after[i] != before[i];
                                            continue;
                                        }
                                        // The order matters: the counter is raised only when the
                                        // bits differ, and its old value is 0 just once, so the
                                        // text is written for the first such pixel while the count
                                        // goes on.
                                        if (zyltest::Bits({after[i]})[0] != zyltest::Bits({before[i]})[0] && !moved++)
                                            first << x << "," << y << " plane " << p << " became " << after[i]
                                                  << " from " << before[i];
                                    }
                            EXPECT_EQ(moved, 0) << what << ": outside pixels changed, the first " << first.str();
                            // The rectangle itself was composited (B is
                            // positive everywhere, so every sum differs from
                            // A, and the channels are other images).
                            if (method == CImgComposit::ADD) EXPECT_GT(changed, 0) << what;
                        }
            }
}

// The own samplers of the unrecorded composite (nearest, bilinear with its
// left-hand neighbour at the end of the span, and the rotated walk), read
// through ADD onto a zero image.
TEST(CompositeOps, UnrecordedSamplersFollowTheirStepModel) {
    // The shifts cover both signs and a row offset of zero. The left-edge case has a fractional
    // negative shift along x alone, and the two turns include one beyond a right angle.
    const Placement placements[] = {{"whole", -3, 2, 0, CInterp::NEAREST},
                                    {"fraction", 2.25, 1.5, 0, CInterp::BILINEAR},
                                    {"fraction-left-edge", -0.75, 0.0, 0, CInterp::BILINEAR},
                                    {"fraction-below-top", 0.5, 0.25, 0, CInterp::BILINEAR},
                                    {"turn", 0.5, -1.0, 10.0, CInterp::BILINEAR},
                                    {"turn-120", 0.0, 0.0, 120.0, CInterp::BILINEAR}};
    std::vector<std::string> requests;
    std::vector<Outcome> runs;
    for (bool whole : {false, true})
        for (const Placement& pl : placements) {
            auto zero = Smooth(Manager(whole), 33, 27, 1, 1);
            zyltest::Write(*zero, std::vector<float>(33 * 27, 0.0f));
            // B has 750 pixels against the destination's 891, so each run also has destination
            // pixels that no part of B covers.
            auto b = Smooth(Manager(whole), 30, 25, 1, 7);
            b->SetStdCtr(14.5, 12.0);
            auto op = Dest(*zero);
            // This call names no interpolation method. What varies between the runs is the
            // placement and the store.
            op->Do65(zero.get(), b.get(), pl.sx, pl.sy, pl.rotate, CImgComposit::ADD, 0);
            const CfPoint c = b->GetStdCtr();
            std::ostringstream s;
            // The output shape is given as rows, then columns, and written out as numbers. It must
            // follow the 33 x 27 size of the zero image above.
            s << "{\"command\":\"do65\",\"b\":\"" << Dump(*b) << "\",\"b_shape\":" << Shape(*b)
              << ",\"out_shape\":[27,33],\"shift_x\":" << Num(pl.sx) << ",\"shift_y\":" << Num(pl.sy)
              << ",\"rotate\":" << Num(pl.rotate) << ",\"cx\":" << Num(c.fx) << ",\"cy\":" << Num(c.fy) << "}";
            requests.push_back(s.str());
            runs.push_back({std::string(whole ? "whole-plane " : "blockwise ") + pl.name, zyltest::Read(*op), 2e-6});
        }
    const auto want = OracleBatch(requests);
    // No classes are asked for; the mask of ones makes the borders and the pixels outside B count
    // as well.
    for (std::size_t i = 0; i < runs.size(); ++i) Compare(runs[i], want[i], std::vector<float>(want[i].size(), 1.f));
}

// The non-blooming rule through both entries, with and without the level
// scale, at neighbourhoods 0, 1 and 5 (which acts as 2), on frames with
// saturated spots.
TEST(CompositeOps, NonBloomingFollowsItsDecisionModel) {
    std::vector<std::string> requests;
    std::vector<Outcome> runs;
    for (bool own : {false, true})
        for (int level : {0, 1})
            for (int pixels : {0, 1, 5}) {
                // The sizes differ in both directions, 23 x 17 against 21 x 18, so B does not
                // cover A exactly at any shift.
                auto a = zyltest::MakeImage(Manager(false), 23, 17, 1, 11);
                auto b = zyltest::MakeImage(Manager(false), 21, 18, 1, 12);
                for (auto* im : {a.get(), b.get()})
                    for (int k = 0; k < 12; ++k) im->SetPixelGrayRaw((k * 7) % im->GetWidth(), (k * 5) % 15, 990.f, 0);
                // Must follow the writing of the spots, since GetMaxPixel is sent to the model as
                // a_max and b_max and has to take them into account.
                a->CalcMinMax();
                b->CalcMinMax();
                b->SetStdCtr(10.0, 9.0);
                SetLevels(*a, 0, 800);
                SetLevels(*b, -10, 700);
                auto op = Dest(*a, 0.0f);
                // The destination's earlier pixels are an input to the model here, so they are
                // random instead of a constant, and its levels differ from those of A and B.
                zyltest::Write(*op, zyltest::RandomPlane(23 * 17, 13));
                SetLevels(*op, 5, 850);
                // Taken before the run. Afterwards the image holds the result, and the model would
                // start from that.
                const std::string dst = Dump(*op);
                // Both entries get the same shift, weight, threshold and neighbourhood. The
                // rotation is 0 in both, which is why the request carries neither an angle nor a
                // centre.
                if (own)
                    op->Do65(a.get(), b.get(), 2, -1, 0, CImgComposit::NBR, 0.9, level, 0, 0.9, pixels, nullptr, 0, -1);
                else
                    op->Do(a.get(), b.get(), 2, -1, 0, 1, CImgComposit::NBR, CInterp::BILINEAR, 0.9, level, 0, 0.9,
                           pixels, nullptr, 0, -1);
                std::ostringstream s;
                s << "{\"command\":\"nbr\",\"a\":\"" << Dump(*a) << "\",\"b\":\"" << Dump(*b) << "\",\"dst\":\"" << dst
                  << "\",\"a_shape\":" << Shape(*a) << ",\"b_shape\":" << Shape(*b)
                  << ",\"shift_x\":2,\"shift_y\":-1,\"weight\":0.9,\"use_level\":" << level
                  << ",\"nbr_level\":0.9,\"nbr_pixel\":" << pixels << ",\"a_level_min\":" << Levels(*a, false)
                  << ",\"a_level_range\":" << Levels(*a, true) << ",\"b_level_min\":" << Levels(*b, false)
                  << ",\"b_level_range\":" << Levels(*b, true) << ",\"d_level_min\":" << Levels(*op, false)
                  << ",\"d_level_range\":" << Levels(*op, true) << ",\"a_max\":" << Num(a->GetMaxPixel(0))
                  << ",\"b_max\":" << Num(b->GetMaxPixel(0)) << "}";
                requests.push_back(s.str());
                // "Abr" in a failure message stands for the run through Do65.
                runs.push_back({std::string(own ? "Abr" : "Do") + " level " + std::to_string(level) + " pixels " +
                                    std::to_string(pixels),
                                zyltest::Read(*op), 1e-6});
            }
    const auto want = OracleBatch(requests);
    for (std::size_t i = 0; i < runs.size(); ++i) Compare(runs[i], want[i], std::vector<float>(want[i].size(), 1.f));
}

// The scaled composite in double precision against the model of its mapping.
TEST(CompositeOps, ScaledCompositeMatchesTheNumpyModel) {
    std::vector<std::string> requests;
    std::vector<Outcome> runs;
    // centre is the flag passed to the call: 1 for B's standard centre, 0 for the middle of B.
    struct Case {
        double scale, rotate;
        int method, centre;
    };
    // Between them the cases cover factors below and above 1, no turn and turns of both signs,
    // both centres and four methods.
    for (const Case& c : {Case{0.5, 0.0, 1, 1}, Case{2.0, 0.0, 0, 0}, Case{0.75, 12.0, 3, 1}, Case{1.5, -30.0, 7, 0}})
        for (bool whole : {false, true}) {
            auto a = Smooth(Manager(whole), 40, 32, 1, 8);
            auto b = Smooth(Manager(whole), 44, 30, 1, 9);
            b->SetStdCtr(20.0, 13.5);
            auto op = Dest(*a);
            // The level flag must stay 0 here, because the request below sends no levels.
            op->DoMag(a.get(), b.get(), 1.5, -2.25, c.rotate, c.centre, c.scale, M(c.method), CInterp::BILINEAR, 0.5, 0,
                      0, 0.95, 0, nullptr, 0, -1);
            // With the flag the centre is the one set above, 20 and 13.5. Without it, it is half
            // of B's 44 x 30 size, 22 and 15. Changing the size of B means changing these numbers.
            const double cx = c.centre ? 20.0 : 22.0, cy = c.centre ? 13.5 : 15.0;
            std::ostringstream s;
            s << "{\"command\":\"mag\",\"a\":\"" << Dump(*a) << "\",\"b\":\"" << Dump(*b)
              << "\",\"a_shape\":" << Shape(*a) << ",\"b_shape\":" << Shape(*b)
              << ",\"shift_x\":1.5,\"shift_y\":-2.25,\"rotate\":" << Num(c.rotate) << ",\"cx\":" << Num(cx)
              << ",\"cy\":" << Num(cy) << ",\"scale\":" << Num(c.scale) << ",\"method\":" << c.method
              << ",\"weight\":0.5,\"round_zero\":0}";
            requests.push_back(s.str());
            runs.push_back({"scale " + Num(c.scale) + " rotate " + Num(c.rotate), zyltest::Read(*op), 1e-5});
        }
    std::vector<std::vector<float>> classes;
    const auto want = OracleBatch(requests, &classes);
    for (std::size_t i = 0; i < runs.size(); ++i) Compare(runs[i], want[i], classes[i]);
}

// A destination that is also A or B gives what separate images give.
TEST(CompositeOps, InPlaceCallsGiveTheSeparateResult) {
    for (bool whole : {false, true})
        for (bool intoB : {false, true}) {
            auto a = Smooth(Manager(whole), 32, 24, 1, 14);
            auto b = Smooth(Manager(whole), 32, 24, 1, 15);
            auto separate = Dest(*a);
            // Subtraction depends on the order of its operands, so exchanged images would show.
            // The shift makes a destination pixel depend on B pixels at other positions, so
            // overwriting B before they are read would show too.
            separate->Do(a.get(), b.get(), 1.5, 2.0, 0.0, 0, CImgComposit::SUB, CInterp::BILINEAR, 0);
            auto inPlace = Dest(intoB ? *b : *a);
            // Replaces the sentinel with the operand's pixels, as the image now serves as both
            // operand and destination.
            zyltest::Write(*inPlace, zyltest::Read(intoB ? *b : *a));
            if (intoB)
                inPlace->Do(a.get(), inPlace.get(), 1.5, 2.0, 0.0, 0, CImgComposit::SUB, CInterp::BILINEAR, 0);
            else
                inPlace->Do(inPlace.get(), b.get(), 1.5, 2.0, 0.0, 0, CImgComposit::SUB, CInterp::BILINEAR, 0);
            // The results must agree bit for bit, so both calls have to do the same arithmetic in
            // the same order.
            EXPECT_EQ(zyltest::Bits(zyltest::Read(*inPlace)), zyltest::Bits(zyltest::Read(*separate)))
                << (whole ? "whole-plane" : "blockwise") << (intoB ? " into B" : " into A");
        }
}

// A call that cannot be carried out writes and records nothing.
TEST(CompositeOps, RefusedCallsWriteAndRecordNothing) {
    auto a = Smooth(Manager(true), 16, 12, 1, 16);
    auto b = Smooth(Manager(true), 16, 12, 1, 17);
    auto small = Smooth(Manager(true), 15, 12, 1, 18);
    auto colour = Smooth(Manager(true), 16, 12, 3, 19);
    CZylImage empty;
    struct Case {
        const char* what;
        CZylImage* dstShape;
        CZylImage* a;
        CZylImage* b;
    };
    // Each case spoils one thing and leaves the rest valid, so a refusal can be put down to that
    // one condition. The narrower destination has 15 columns against A's 16.
    for (const Case& c :
         {Case{"null B", a.get(), a.get(), nullptr}, Case{"B without pixels", a.get(), a.get(), &empty},
          Case{"null A", a.get(), nullptr, b.get()}, Case{"narrower destination", small.get(), a.get(), b.get()},
          Case{"destination of other planes", colour.get(), a.get(), b.get()}}) {
        auto op = Dest(*c.dstShape);
        const auto before = zyltest::Read(*op);
        // Compared with the state before the calls and not with an empty history, so the check
        // holds whatever the destination started with.
        const auto node = op->HistoryNode();
        // The entries run one after another on the same destination and are checked once at the
        // end. A failure therefore names the case but not the entry, and non-blooming is tried
        // separately.
        op->Do(c.a, c.b, 1, 1, 0, 0, CImgComposit::ADD, CInterp::BILINEAR, 0);
        op->DoMag(c.a, c.b, 1, 1, 0, 0, 0.5, CImgComposit::ADD, CInterp::BILINEAR, 0.5, 0, 0, 0.95, 0, nullptr, 0, -1);
        op->Do65(c.a, c.b, 1, 1, 0, CImgComposit::ADD, 0);
        op->Do65(c.a, c.b, 1, 1, 0, CImgComposit::NBR, 0);
        EXPECT_EQ(zyltest::Bits(zyltest::Read(*op)), zyltest::Bits(before)) << c.what;
        EXPECT_EQ(op->HistoryNode(), node) << c.what;
    }
}

// Screen and unscreen run on the display scale with both images' level
// maxima raised four times for the call only.
TEST(CompositeOps, ScreenLeavesTheLevelsAsTheyWere) {
    for (bool whole : {false, true})
        for (M method : {CImgComposit::SCREEN, CImgComposit::UNSCREEN}) {
            auto a = Smooth(Manager(whole), 20, 16, 3, 20);
            auto b = Smooth(Manager(whole), 20, 16, 3, 21);
            SetLevels(*a, 1, 600);
            SetLevels(*b, 2, 700);
            // Copies, taken before the call, so they do not follow a change made during it. The
            // ranges are compared as well, in case the maximum is restored and the range is not.
            const auto la = a->GetLevelMax(), lb = b->GetLevelMax(), ra = a->GetLevelRange(), rb = b->GetLevelRange();
            auto op = Dest(*a);
            // The shift and the rotation are 0, so the pixel examined below combines the pixels of
            // A and B at the same position.
            op->Do(a.get(), b.get(), 0, 0, 0, 0, method, CInterp::BILINEAR, 0);
            EXPECT_EQ(a->GetLevelMax(), la);
            EXPECT_EQ(b->GetLevelMax(), lb);
            EXPECT_EQ(a->GetLevelRange(), ra);
            EXPECT_EQ(b->GetLevelRange(), rb);
            // On the display scale of the raised levels: A's value v maps to
            // (v - min) x 255 / (4 max - min).
            const double amin = a->GetLevelMin(0), amax4 = 4 * la[0], bmin = b->GetLevelMin(0), bmax4 = 4 * lb[0];
            const double av = a->GetPixelGrayRaw(5, 5, 0), bv = b->GetPixelGrayRaw(5, 5, 0);
            // Worked here on a scale of 0 to 1; the factor 255 cancels out. With plane 0 of A at 1
            // to 2400 and of B at 2 to 2800, the values 480.8 and 701.5 become 0.2 and 0.25.
            // Screen gives 1 - 0.8 x 0.75 = 0.4, which goes back through A's levels to 0.4 x 2399
            // + 1 = 960.6.
            const double as = (av - amin) / (amax4 - amin), bs = (bv - bmin) / (bmax4 - bmin);
            const double r = method == CImgComposit::SCREEN ? 1 - (1 - as) * (1 - bs) : 1 - (1 - as) / (1 - bs);
            EXPECT_NEAR(op->GetPixelGrayRaw(5, 5, 0), r * (amax4 - amin) + amin, 1e-3 * std::fabs(av));
        }
}

// A second image whose memory manager is gone throws from its first row
// lock: the raised levels still go back, and no step is recorded.
TEST(CompositeOps, ScreenRestoresTheLevelsWhenARowLockThrows) {
    auto a = Smooth(Manager(false), 20, 16, 1, 26);
    SetLevels(*a, 1, 600);
    std::unique_ptr<CZylImage> b;
    {
        // The manager lives in this inner block and B outside it, which is the point of the test:
        // at the closing brace the manager goes and B stays. Moved out of the block, it would
        // still be there and the calls below would not throw.
        auto gone = zyltest::MakeManager(CVmManager::AllocationPolicy::FixedSize, 4, 1);
        b = Smooth(gone, 20, 16, 1, 27);
        SetLevels(*b, 2, 700);
    }
    // Saved once before both methods, so the second pass is also measured against the original
    // levels and not against what the first one left.
    const auto la = a->GetLevelMax(), lb = b->GetLevelMax();
    auto op = Dest(*a);
    const auto node = op->HistoryNode();
    for (M method : {CImgComposit::SCREEN, CImgComposit::UNSCREEN}) {
        // The short form passes 0 for the level flag at most through its last argument, which is
        // the case in which the maxima are raised.
        EXPECT_ANY_THROW(op->Do(a.get(), b.get(), 0.5, 0, 0, 0, method, CInterp::BILINEAR, 0));
        EXPECT_EQ(a->GetLevelMax(), la);
        EXPECT_EQ(b->GetLevelMax(), lb);
        EXPECT_EQ(op->HistoryNode(), node);
    }
}

// Pins the display texts and the value used outside B. Multiply and divide have 255, the others 0;
// a number on either side of the table, 12 or -1, gives the text for unknown and 0.
TEST(CompositeOps, DisplayNamesAndOutsideValues) {
    const struct {
        int method;
        const char* name;
        float outside;
    } table[] = {{0, "加算平均", 0}, {1, "加算", 0},       {2, "加重平均", 0},        {3, "減算", 0},
                 {4, "乗算", 255},   {5, "除算", 255},     {6, "差の絶対値", 0},      {7, "比較明", 0},
                 {8, "比較暗", 0},   {9, "スクリーン", 0}, {10, "アンスクリーン", 0}, {11, "ノンブルーミング回転", 0},
                 {12, "不明", 0},    {-1, "不明", 0}};
    for (const auto& row : table) {
        EXPECT_EQ(CImgComposit::GetString(M(row.method)), row.name) << row.method;
        EXPECT_EQ(CImgComposit::GetOutsideValue(M(row.method)), row.outside) << row.method;
    }
}

// The recorded parameters, their order and presence by method and entry,
// and every statement parses as Python.
TEST(CompositeOps, HistoryRecordsTheParametersOfEachForm) {
    struct Case {
        const char* what;
        bool mag;
        int method, useCentre, useLevel;
        std::vector<std::string> keys;  // in this order
        std::vector<std::string> absent;
        std::string method_text;
    };
    // The rows show what decides a parameter's presence. The centre appears with its flag, the
    // weight with the weighted mean, the two nbr values with non-blooming. The level and rounding
    // flags are missing from the plain mean without levels, while the scaled form writes them even
    // when they are False.
    const Case cases[] = {
        {"mean",
         false,
         0,
         0,
         0,
         {"shift_x=", "shift_y=", "rotate=", "method=", "interpolation_method="},
         {"use_level", "round_zero", "weight", "center", "scale"},
         "lumivex.StackingMethod.MEAN"},
        {"sub with level and centre",
         false,
         3,
         1,
         1,
         {"shift_x=", "rotate=", "center=", "method=", "interpolation_method=", "use_level=True", "round_zero=False"},
         {"weight", "scale"},
         "lumivex.StackingMethod.SUB"},
        {"weighted",
         false,
         2,
         0,
         0,
         {"method=", "weight="},
         {"use_level", "round_zero", "nbr_level"},
         "lumivex.StackingMethod.WEIGHTED_MEAN"},
        {"screen", false, 9, 0, 0, {"method="}, {"use_level"}, "lumivex.StackingMethod.SCREEN"},
        {"unscreen", false, 10, 0, 0, {"method="}, {}, "lumivex.StackingMethod.UNSCREEN"},
        {"nbr", false, 11, 0, 0, {"method=", "nbr_level=", "nbr_pixel="}, {"weight"}, "lumivex.StackingMethod.NBR"},
        {"scaled",
         true,
         1,
         1,
         0,
         {"rotate=", "center=", "scale=", "method=", "interpolation_method=", "use_level=False", "round_zero=False"},
         {"weight"},
         "lumivex.StackingMethod.ADD"},
        {"scaled nbr",
         true,
         11,
         0,
         0,
         {"use_level=False", "round_zero=False", "nbr_level=", "nbr_pixel="},
         {},
         "lumivex.StackingMethod.NBR"},
    };
    std::vector<std::string> all;
    for (const Case& c : cases) {
        auto a = Smooth(Manager(true), 12, 10, 1, 22);
        auto b = Smooth(Manager(true), 12, 10, 1, 23);
        b->SetStdCtr(6.0, 5.0);
        auto op = Dest(*a);
        if (c.mag)
            op->DoMag(a.get(), b.get(), 1, 2, 3, c.useCentre, 0.5, M(c.method), CInterp::BILINEAR, 0.5, c.useLevel, 0,
                      0.95, 1, nullptr, 0, -1);
        else
            op->Do(a.get(), b.get(), 1, 2, 3, c.useCentre, M(c.method), CInterp::BILINEAR, 0.5, c.useLevel, 0, 0.95, 1,
                   nullptr, 0, -1);
        ASSERT_TRUE(op->HistoryNode()) << c.what;
        EXPECT_EQ(op->HistoryNode()->name(), "stack") << c.what;
        const auto lines = lumivex::history_script_lines(op->HistoryNode());
        ASSERT_FALSE(lines.empty()) << c.what;
        // The composite is the last step recorded, so its statement is the last line.
        const std::string& st = lines.back();
        std::size_t at = 0;
        for (const auto& key : c.keys) {
            // Each search starts where the previous key was found, which checks the order. It also
            // tells "method=" from the tail of "interpolation_method=": if the longer one came
            // first, "method=" would match inside it and the search for the longer key from there
            // would fail.
            const auto found = st.find(key, at);
            ASSERT_NE(found, std::string::npos) << c.what << ": " << key << " in " << st;
            at = found;
        }
        for (const auto& key : c.absent) EXPECT_EQ(st.find(key), std::string::npos) << c.what << ": " << key;
        EXPECT_NE(st.find(c.method_text), std::string::npos) << c.what << ": " << st;
        if (c.mag && c.method == 11) {
            // The scaled form has no non-blooming path: A is copied.
            EXPECT_EQ(zyltest::Bits(zyltest::Read(*op)), zyltest::Bits(zyltest::Read(*a)));
        }
        // Gathers the lines of all cases, so that Python is started once.
        all.insert(all.end(), lines.begin(), lines.end());
    }
    const auto dir = lumivex::test::MakeTempDir("composite-py");
    std::string text;
    for (const auto& l : all) text += l + "\n";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the child process opens the file.
    std::ofstream(dir / "lines.txt") << text;
    // Each line is parsed by itself, so a recorded statement must not run over several lines.
    // Parsing does not execute anything; a syntax error ends the child with a non-zero code.
    const auto r =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys\nfor l in open(sys.argv[1]): ast.parse(l)",
                                 (dir / "lines.txt").string()});
    EXPECT_EQ(r.exit_code, 0) << text;
}

// A method outside the table copies A into the rectangle (through its levels
// on the display scale) and records an empty method name.
TEST(CompositeOps, UnknownMethodCopiesA) {
    for (bool whole : {false, true}) {
        auto a = Smooth(Manager(whole), 20, 14, 1, 24);
        auto b = Smooth(Manager(whole), 20, 14, 1, 25);
        SetLevels(*a, 0, 1000);
        SetLevels(*b, 0, 1000);
        auto op = Dest(*a);
        // B is shifted by 2 and 1, yet the result must equal A at the same positions, with the
        // pixels outside B included.
        op->Do(a.get(), b.get(), 2, 1, 0, 0, M(12), CInterp::BILINEAR, 0);
        const auto got = zyltest::Read(*op), want = zyltest::Read(*a);
        // Not compared bit for bit, because the values go to the display scale and back: with
        // levels 0 to 1000 a pixel of 400 becomes 102 and then 400 again, with float rounding on
        // the way.
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-4 * std::fabs(want[i]));
        ASSERT_TRUE(op->HistoryNode());
        const auto method = op->HistoryNode()->get_param("method");
        // The parameter must still be there and be an enum; what an unknown method lacks is the
        // name.
        EXPECT_TRUE(method.is_enum());
        EXPECT_EQ(method.get_enum_value_name(), "");
    }
}
