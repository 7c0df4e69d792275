// Runs by name and the steps they leave: a partial repair records what its
// replay needs, a refused run leaves the image and its history as they were,
// a run that changes nothing records nothing, and a denoise that masks no
// pixel copies its source bit for bit.
#include "AdjustTestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/ImageProcessingContext.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/RefusedParameter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace spitest {
namespace {

// Pixels compared by their bit patterns.
std::size_t ChangedPixels(const CZylImage& a, const CZylImage& b) {
    const auto pa = Pixels(a), pb = Pixels(b);
    if (pa.size() != pb.size()) return std::max(pa.size(), pb.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) n += std::memcmp(&pa[i], &pb[i], sizeof(float)) != 0;
    return n;
}

// The repair of a partial rectangle run by name records the rectangle, and
// its step regenerates the result bit for bit; the pixels outside the
// rectangle are the source's.
TEST(ByNameSteps, APartialRepairReplaysFromItsStep) {
    CZylImage src;
    ASSERT_EQ(Registry().execute_open_image("open_fits", &src, Fixture("sky.fits"), {}, nullptr), R::Success);
    const CRect rect{40, 30, 61, 44};
    auto ctx = lumivex::ImageProcExecuteContext::make_partial_context(&rect);
    CZylImage result;
    const auto params = Params().set("radius", 3.0).set("blur_radius", 1.5).set("blur_weight", 1.0);
    ASSERT_EQ(Registry().execute_unary("inpaint", &result, &src, params, &ctx), R::Success);
    const auto head = result.HistoryNode();
    ASSERT_TRUE(head);
    ASSERT_EQ(head->name(), "inpaint");
    const auto recorded = head->context();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->selection_type(), lumivex::SelectionType::BOX);
    EXPECT_EQ(recorded->selection_rect(), rect);
    EXPECT_FALSE(recorded->is_selection_reversed());
    EXPECT_EQ(recorded->selection_blur(), 0.0);
    std::size_t inside = 0;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < src.GetHeight(); ++y)
            for (int x = 0; x < src.GetWidth(); ++x) {
                const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                const float a = result.GetPixelGrayRaw(x, y, p), b = src.GetPixelGrayRaw(x, y, p);
                if (in)
                    inside += a != b;
                else
                    ASSERT_EQ(a, b) << x << "," << y << " plane " << p;
            }
    EXPECT_GT(inside, 0u);
    const auto replay = lumivex::generate(head, nullptr);
    ASSERT_TRUE(replay);
    EXPECT_EQ(ChangedPixels(*replay, result), 0u);
}

// The run of `op` by name on the sources (one to three images).
R RunByName(const std::string& op, CZylImage* dst, const std::vector<CZylImage*>& sources, const Params& params) {
    switch (sources.size()) {
        case 1: return Registry().execute_unary(op, dst, sources[0], params, nullptr);
        case 2: return Registry().execute_binary(op, dst, sources[0], sources[1], params, nullptr);
        default: return Registry().execute_ternary(op, dst, sources[0], sources[1], sources[2], params, nullptr);
    }
}

// An iteration count beyond the most the restoration dialog takes (a run of
// days that nothing stops), a resolution change or rotation by NONE, and a
// composite by NONE whose placement lies between pixels, turns or scales
// (all of which sample nothing: every pixel 0), as is a lightness composite
// by NONE, are refused by name before anything is made, as a script's
// ValueError; the same values in a replayed step fail that step. An RGB,
// CMY or stacking composite by NONE that shifts by whole pixels runs, as
// NEAREST runs it.
TEST(ByNameSteps, ACountOrMethodNoDialogTakesIsRefusedAndFailsItsReplay) {
    struct Case {
        const char* what;
        const char* op;
        std::vector<const char*> sources;  // fixtures
        Params good;
        const char* key;
        lumivex::ImageParameterValue bad;
        bool lengthError;             // else an invalid argument
        const char* named = nullptr;  // the parameter refused, when not `key`
    };
    const auto none = Enum("InterpolationMethod", "NONE");
    const Params rgb = Params().set("interpolation", none).set("g_shift_x", 2.0).set("b_shift_y", -1.0);
    Params cmy = Params().set("interpolation", none);
    for (const char* p : {"c_", "m_", "y_"})
        for (const char* v : {"shift_x", "shift_y", "rotate"}) cmy.set(std::string(p) + v, 0.0);
    for (const char* p : {"c_", "m_", "y_"}) cmy.set(std::string(p) + "scale", 1.0);
    cmy.set("m_shift_x", 1.0);
    const auto bilinear = Enum("InterpolationMethod", "BILINEAR");
    const Params lab = Params().set("interpolation", bilinear).set("l_shift_y", 1.0).set("ab_shift_x", -2.0);
    const Params lrgb = Params().set("interpolation", bilinear).set("rgb_shift_x", 3.0);
    const Params stack = Params()
                             .set("shift_x", 1.0)
                             .set("shift_y", 2.0)
                             .set("rotate", 0.0)
                             .set("method", Enum("StackingMethod", "MEAN"))
                             .set("interpolation_method", none);
    const std::vector<const char*> three = {"gray.fits", "dark.fits", "flat.fits"};
    const Case cases[] = {
        {"Richardson-Lucy, one more than the dialog's 9999",
         "deconvolution_lucy",
         {"gray.fits"},
         Params().set("radius", 1.5).set("adu", 1.0).set("noise", 3.0).set("iteration", 2),
         "iteration",
         lumivex::ImageParameterValue(std::int32_t(10000)),
         true},
        {"maximum entropy, one more than the dialog's 9999",
         "deconvolution_mem",
         {"gray.fits"},
         Params().set("radius", 1.5).set("noise", 5.0).set("iteration", 2),
         "iteration",
         lumivex::ImageParameterValue(std::int32_t(10000)),
         true},
        {"resolution by NONE",
         "change_resolution",
         {"gray.fits"},
         Params().set("width", 30).set("height", 20).set("method", Enum("InterpolationMethod", "BICUBIC")),
         "method",
         none,
         false},
        {"resolution by percent and NONE",
         "change_resolution",
         {"gray.fits"},
         Params()
             .set("width", 50.0)
             .set("height", 50.0)
             .set("unit", Enum("ResolutionUnit", "PERCENT"))
             .set("method", Enum("InterpolationMethod", "BILINEAR")),
         "method",
         none,
         false},
        {"rotation by NONE",
         "rotate",
         {"gray.fits"},
         Params().set("degrees", 10.0).set("interpolation_method", Enum("InterpolationMethod", "BILINEAR")),
         "interpolation_method",
         none,
         false},
        {"RGB by NONE, a shift between pixels", "rgb_composite", three, rgb, "g_shift_x", 2.5, false, "interpolation"},
        {"RGB by NONE, a turn", "rgb_composite", three, rgb, "r_rotate", 5.0, false, "interpolation"},
        {"RGB by NONE, a scale", "rgb_composite", three, rgb, "b_scale", 1.5, false, "interpolation"},
        {"CMY by NONE, a shift between pixels", "cmy_composite", three, cmy, "y_shift_y", 0.25, false, "interpolation"},
        {"CMY by NONE, a turn", "cmy_composite", three, cmy, "c_rotate", -3.0, false, "interpolation"},
        // The lightness composites sample each pixel, whole-pixel shifts too.
        {"Lab by NONE", "lab_composit", {"gray.fits", "color.fits"}, lab, "interpolation", none, false},
        {"LRGB by NONE", "lrgb_composite", {"gray.fits", "color.fits"}, lrgb, "interpolation", none, false},
        {"stack by NONE, a shift between pixels",
         "stack",
         {"gray.fits", "dark.fits"},
         stack,
         "shift_y",
         1.5,
         false,
         "interpolation_method"},
        {"stack by NONE, a turn",
         "stack",
         {"gray.fits", "dark.fits"},
         stack,
         "rotate",
         2.0,
         false,
         "interpolation_method"},
    };
    std::map<std::string, std::unique_ptr<CZylImage>> opened;
    for (const char* name : {"gray.fits", "dark.fits", "flat.fits", "color.fits"}) {
        auto& image = opened[name] = std::make_unique<CZylImage>();
        ASSERT_EQ(Registry().execute_open_image("open_fits", image.get(), Fixture(name), {}, nullptr), R::Success);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string named = c.named ? c.named : c.key;
        std::vector<CZylImage*> sources;
        std::vector<std::unique_ptr<CZylImage>> before;
        std::vector<std::shared_ptr<lumivex::ImageHistoryNode>> heads;
        for (const char* name : c.sources) {
            sources.push_back(opened.at(name).get());
            before.push_back(Copy(*sources.back()));
            heads.push_back(sources.back()->HistoryNode());
        }
        // By name: the error names the argument; no image changes.
        CZylImage refused;
        try {
            (void)RunByName(c.op, &refused, sources, Params(c.good).set(c.key, c.bad));
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::length_error& e) {
            EXPECT_TRUE(c.lengthError) << e.what();
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        } catch (const std::invalid_argument& e) {
            EXPECT_FALSE(c.lengthError) << e.what();
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        }
        for (std::size_t i = 0; i < sources.size(); ++i) {
            EXPECT_EQ(Difference(*sources[i], *before[i]), "");
            EXPECT_EQ(sources[i]->HistoryNode(), heads[i]);
        }
        EXPECT_FALSE(refused.HistoryNode() && refused.HistoryNode()->name() == c.op);

        // A step of the operation, its value then changed as a history
        // file's could be: the replay fails at that step and throws nothing.
        CZylImage made;
        ASSERT_EQ(RunByName(c.op, &made, sources, c.good), R::Success);
        if (c.named) {
            // By NONE a whole-pixel shift copies what NEAREST samples.
            CZylImage nearest;
            ASSERT_EQ(
                RunByName(c.op, &nearest, sources, Params(c.good).set(named, Enum("InterpolationMethod", "NEAREST"))),
                R::Success);
            EXPECT_EQ(Difference(made, nearest), "");
        }
        const auto step = made.HistoryNode();
        ASSERT_TRUE(step);
        ASSERT_EQ(step->name(), c.op);
        ASSERT_TRUE(lumivex::generate(step, nullptr)) << "the step as made replays";
        step->params().set(c.key, c.bad);
        const auto flow = lumivex::ImageProcFlow::from_image_history_node(step);
        ASSERT_TRUE(flow);
        lumivex::ImageProcExecuteContext ctx;
        ASSERT_TRUE(ctx.setup(*flow));
        std::shared_ptr<CZylImage> replay;
        EXPECT_NO_THROW(replay = lumivex::generate(*flow, &ctx));
        EXPECT_FALSE(replay);
        EXPECT_EQ(ctx.failed_step(), step);
        // The failure box names the refused value's parameter.
        EXPECT_TRUE(ctx.failure().refused_parameter);
        EXPECT_EQ(ctx.failure().parameter, named);
    }
}

// A radius beyond the largest kernel, as a history edited by hand holds it,
// is refused as the step's parameter: the run throws RefusedParameter (a
// std::length_error, so a ValueError in scripts) naming it, whether one
// value or one of a per-plane list, and the replay of the step records the
// step and the parameter as what stopped it, as it does for a radius written
// as text.
TEST(ByNameSteps, ARefusedRadiusNamesItsStepAndParameter) {
    CZylImage src;
    ASSERT_EQ(Registry().execute_open_image("open_fits", &src, Fixture("sky.fits"), {}, nullptr), R::Success);
    using V = std::vector<double>;
    using B = std::vector<bool>;
    const Params lists = Params()
                             .set("radius", V{1.0, 9999.5, 1.0})
                             .set("use_dark_threshold", B{false, false, false})
                             .set("dark_threshold", V{0, 0, 0})
                             .set("dark_threshold_buffer", V{0, 0, 0})
                             .set("use_highlight_threshold", B{false, false, false})
                             .set("highlight_threshold", V{0, 0, 0})
                             .set("highlight_threshold_buffer", V{0, 0, 0});
    for (const Params& params : {Params().set("radius", 9999.5), lists}) {
        CZylImage refused;
        try {
            (void)Registry().execute_unary("gaussian_filter", &refused, &src, params, nullptr);
            ADD_FAILURE() << "nothing thrown";
        } catch (const lumivex::RefusedParameter& e) {
            EXPECT_EQ(e.parameter(), "radius");
            EXPECT_NE(std::string(e.what()).find("9999.5"), std::string::npos) << e.what();
        }
    }

    // In a replay the radius is named whether the run refuses its number
    // or no form of the operation takes its value (a text, which neither the
    // one-value nor the per-plane form takes).
    for (const lumivex::ImageParameterValue& bad :
         {lumivex::ImageParameterValue(9999.5), lumivex::ImageParameterValue(u"abc")}) {
        SCOPED_TRACE(bad.is_string() ? "a text" : "a number");
        CZylImage blurred;
        ASSERT_EQ(Registry().execute_unary("gaussian_filter", &blurred, &src, Params().set("radius", 2.5), nullptr),
                  R::Success);
        const auto head = blurred.HistoryNode();
        ASSERT_TRUE(head);
        head->params().set("radius", bad);
        const auto flow = lumivex::ImageProcFlow::from_image_history_node(head);
        ASSERT_TRUE(flow);
        lumivex::ImageProcExecuteContext context;
        (void)context.setup(*flow);
        EXPECT_FALSE(lumivex::generate(*flow, &context));
        const lumivex::ImageProcFailedStep& failure = context.failure();
        ASSERT_TRUE(failure.node);
        EXPECT_EQ(failure.node->name(), "gaussian_filter");
        EXPECT_TRUE(failure.refused_parameter);
        EXPECT_EQ(failure.parameter, "radius");
    }
}

// A mask or selection that a history names with a value that is no mask,
// flag, shape, rectangle or blur stays among the step's parameters, which
// the operation does not read: the replay refuses the step by that keyword
// (the wrong flag or blur before the rest), where it would run on the whole
// image.
TEST(ByNameSteps, AReplayRefusesAMaskOrSelectionItCannotRead) {
    using V = lumivex::ImageParameterValue;
    CZylImage src;
    ASSERT_EQ(Registry().execute_open_image("open_fits", &src, Fixture("sky.fits"), {}, nullptr), R::Success);
    struct Case {
        const char* what;
        Params extra;
        const char* named;
    };
    const std::vector<std::int32_t> box{0, 0, 2, 2};
    const Case cases[] = {
        {"a mask that names nothing", Params().set("mask", V(u"nobody")), "mask"},
        {"a flag of 2", Params().set("mask_reversed", V(std::int32_t(2))), "mask_reversed"},
        {"a selection flag of 2",
         Params()
             .set("selection", Enum("SelectionType", "BOX"))
             .set("selection_rect", V(box))
             .set("selection_reversed", V(std::int32_t(2))),
         "selection_reversed"},
        {"a blur of text",
         Params()
             .set("selection", Enum("SelectionType", "BOX"))
             .set("selection_rect", V(box))
             .set("selection_blur", V(u"x")),
         "selection_blur"},
        {"a rectangle of three",
         Params()
             .set("selection", Enum("SelectionType", "BOX"))
             .set("selection_rect", V(std::vector<std::int32_t>{1, 2, 3})),
         "selection"},
        {"a rectangle of five",
         Params()
             .set("selection", Enum("SelectionType", "BOX"))
             .set("selection_rect", V(std::vector<std::int32_t>{0, 0, 2, 2, 9})),
         "selection"},
        {"a blur of None",
         Params()
             .set("selection", Enum("SelectionType", "BOX"))
             .set("selection_rect", V(box))
             .set("selection_blur", V()),
         "selection_blur"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZylImage blurred;
        ASSERT_EQ(Registry().execute_unary("gaussian_filter", &blurred, &src, Params().set("radius", 1.5), nullptr),
                  R::Success);
        const auto head = blurred.HistoryNode();
        ASSERT_TRUE(head);
        ASSERT_TRUE(lumivex::generate(head, nullptr)) << "the step as made replays";
        for (const std::string& key : c.extra.keys()) head->params().set(key, c.extra.get(key));
        const auto flow = lumivex::ImageProcFlow::from_image_history_node(head);
        ASSERT_TRUE(flow);
        lumivex::ImageProcExecuteContext context;
        (void)context.setup(*flow);
        EXPECT_FALSE(lumivex::generate(*flow, &context));
        const lumivex::ImageProcFailedStep& failure = context.failure();
        ASSERT_TRUE(failure.node);
        EXPECT_TRUE(failure.refused_parameter);
        EXPECT_EQ(failure.parameter, c.named);
    }
}

// None in a step, as a history read back holds Python's None: where the
// operation takes None (a nullable argument) the replay runs the step as
// without it; anywhere else, a defaulted argument too, the replay stops at
// the step naming the argument, as a script's call raises naming it, where
// the run would read the None as 0 or False.
TEST(ByNameSteps, AReplayTakesNoneOnlyWhereTheStepTakesIt) {
    CZylImage src;
    ASSERT_EQ(Registry().execute_open_image("open_fits", &src, Fixture("sky.fits"), {}, nullptr), R::Success);
    struct Case {
        const char* op;
        Params good;
        const char* key;
        bool refused;
    };
    const Case cases[] = {
        {"rotate", Params().set("degrees", 10.0), "outside", false},
        {"rotate", Params().set("degrees", 10.0), "expand", true},
        {"rotate", Params().set("degrees", 10.0), "interpolation_method", true},
        {"gaussian_filter", Params().set("radius", 1.5), "radius", true},
        {"unsharp_masking", Params().set("radius", 1.5).set("weight", 1.0), "threshold", false},
        {"unsharp_masking", Params().set("radius", 1.5).set("weight", 1.0), "weight", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.key);
        CZylImage made;
        ASSERT_EQ(Registry().execute_unary(c.op, &made, &src, c.good, nullptr), R::Success);
        const auto head = made.HistoryNode();
        ASSERT_TRUE(head);
        head->params().set(c.key, lumivex::ImageParameterValue());
        const auto flow = lumivex::ImageProcFlow::from_image_history_node(head);
        ASSERT_TRUE(flow);
        lumivex::ImageProcExecuteContext context;
        (void)context.setup(*flow);
        std::shared_ptr<CZylImage> replay;
        EXPECT_NO_THROW(replay = lumivex::generate(*flow, &context));
        if (!c.refused) {
            ASSERT_TRUE(replay);
            EXPECT_EQ(Difference(*replay, made), "");
            continue;
        }
        EXPECT_FALSE(replay);
        const lumivex::ImageProcFailedStep& failure = context.failure();
        ASSERT_TRUE(failure.node);
        EXPECT_EQ(failure.node->name(), c.op);
        EXPECT_TRUE(failure.refused_parameter);
        EXPECT_EQ(failure.parameter, c.key);
    }
}

// A Bayer pattern for the honeycomb development is refused before the image
// is touched: in place it keeps its shape, pixels and history.
TEST(ByNameSteps, ARefusedDevelopmentInPlaceLeavesTheImage) {
    auto image = Noise(64, 64, 1, 11, 0.0f, 4000.0f);
    const auto before = Copy(*image);
    const auto head = image->HistoryNode();
    const auto params = Params()
                            .set("cfa", Enum("CFAPattern", "RGGB"))
                            .set("cfa_gain", std::vector<double>{})
                            .set("direction", Enum("HoneycombDirection", "BOTH"));
    ASSERT_EQ(Registry().execute_unary("honeycomb_to_rgb", image.get(), params, nullptr), R::InvalidParameters);
    ASSERT_EQ(image->GetWidth(), 64);
    ASSERT_EQ(image->GetHeight(), 64);
    ASSERT_EQ(image->GetPlanes(), 1);
    EXPECT_EQ(Difference(*image, *before), "");
    EXPECT_EQ(image->HistoryNode(), head);
}

// A pixel map that marks nothing the repair reaches changes nothing, so the
// run records no step; one mark repairs and records.
TEST(ByNameSteps, APixelMapThatMarksNothingRecordsNoStep) {
    struct Case {
        const char* what;
        int planes;
        bool marked;
        const CRect* rect;
        R expected;
    };
    const CRect away{0, 5, 20, 10};
    const Case cases[] = {
        {"grey, no mark", 1, false, nullptr, R::Failed},
        {"colour, no mark", 3, false, nullptr, R::Failed},
        {"colour, the mark outside the rectangle", 3, true, &away, R::Failed},
        {"grey, one mark", 1, true, nullptr, R::Success},
        {"colour, one mark", 3, true, nullptr, R::Success},
    };
    for (const Case& c : cases) {
        auto image = Noise(20, 10, c.planes, 13, 100.0f, 900.0f);
        const auto before = Copy(*image);
        const auto map = MakeImage(
            20, 10, 1, [&](int x, int y, int) { return c.marked && x == 6 && y == 2 ? 1.0f : 0.0f; }, 0.0, 1.0);
        const auto head = image->HistoryNode();
        lumivex::ImageProcExecuteContext ctx;
        if (c.rect) ctx.set_partial(c.rect);
        ASSERT_EQ(Registry().execute_binary("pixel_mapping", image.get(), map.get(), Params(), &ctx), c.expected)
            << c.what;
        if (c.expected != R::Success) {
            EXPECT_EQ(image->HistoryNode(), head) << c.what;
            EXPECT_EQ(Difference(*image, *before), "") << c.what;
            continue;
        }
        ASSERT_TRUE(image->HistoryNode()) << c.what;
        EXPECT_EQ(image->HistoryNode()->name(), "pixel_mapping") << c.what;
        EXPECT_EQ(ChangedPixels(*image, *before), std::size_t(c.planes)) << c.what;
    }
}

// With threshold 0 no pixel at or above the display minimum is masked: the
// result is the source bit for bit, on levels whose trip through the
// display scale rounds; every pixel masked changes nearly all.
TEST(ByNameSteps, ADenoiseThatMasksNothingCopiesItsSource) {
    for (int planes : {1, 3}) {
        auto src = Noise(64, 48, planes, 17, 100.0f, 900.0f);
        for (int p = 0; p < planes; ++p) src->SetLevel(p, 13.7, 977.3);
        for (const double threshold : {0.0, 100.0}) {
            auto dst = Copy(*src);
            ASSERT_EQ(Registry().execute_unary(
                          "nl_means_denoise", dst.get(), src.get(),
                          Params().set("strength", 1.0).set("threshold", threshold).set("radius", 2.0), nullptr),
                      R::Success);
            const std::size_t changed = ChangedPixels(*dst, *src);
            if (threshold == 0.0)
                EXPECT_EQ(changed, 0u) << planes << " plane(s)";
            else
                EXPECT_GT(changed, 64u * 48u * std::size_t(planes) * 9 / 10) << planes << " plane(s)";
        }
    }
}

}  // namespace
}  // namespace spitest
