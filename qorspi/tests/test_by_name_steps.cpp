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

// An iteration count beyond the most the restoration dialog takes (a run of
// days that nothing stops) and a resolution change or rotation by NONE (which
// samples nothing: every pixel 0) are refused by name before anything is made, as a
// script's ValueError; the same values in a replayed step fail that step.
TEST(ByNameSteps, ACountOrMethodNoDialogTakesIsRefusedAndFailsItsReplay) {
    struct Case {
        const char* what;
        const char* op;
        Params good;
        const char* key;
        lumivex::ImageParameterValue bad;
        bool lengthError;  // else an invalid argument
    };
    const Case cases[] = {
        {"Richardson-Lucy, one more than the dialog's 9999", "deconvolution_lucy",
         Params().set("radius", 1.5).set("adu", 1.0).set("noise", 3.0).set("iteration", 2), "iteration",
         lumivex::ImageParameterValue(std::int32_t(10000)), true},
        {"maximum entropy, one more than the dialog's 9999", "deconvolution_mem",
         Params().set("radius", 1.5).set("noise", 5.0).set("iteration", 2), "iteration",
         lumivex::ImageParameterValue(std::int32_t(10000)), true},
        {"resolution by NONE", "change_resolution",
         Params().set("width", 30).set("height", 20).set("method", Enum("InterpolationMethod", "BICUBIC")), "method",
         Enum("InterpolationMethod", "NONE"), false},
        {"resolution by percent and NONE", "change_resolution",
         Params()
             .set("width", 50.0)
             .set("height", 50.0)
             .set("unit", Enum("ResolutionUnit", "PERCENT"))
             .set("method", Enum("InterpolationMethod", "BILINEAR")),
         "method", Enum("InterpolationMethod", "NONE"), false},
        {"rotation by NONE", "rotate",
         Params().set("degrees", 10.0).set("interpolation_method", Enum("InterpolationMethod", "BILINEAR")),
         "interpolation_method", Enum("InterpolationMethod", "NONE"), false},
    };
    CZylImage src;
    ASSERT_EQ(Registry().execute_open_image("open_fits", &src, Fixture("gray.fits"), {}, nullptr), R::Success);
    const auto before = Copy(src);
    const auto head = src.HistoryNode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // By name: the error names the argument; neither image changes.
        CZylImage refused;
        try {
            (void)Registry().execute_unary(c.op, &refused, &src, Params(c.good).set(c.key, c.bad), nullptr);
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::length_error& e) {
            EXPECT_TRUE(c.lengthError) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        } catch (const std::invalid_argument& e) {
            EXPECT_FALSE(c.lengthError) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
        EXPECT_EQ(Difference(src, *before), "");
        EXPECT_EQ(src.HistoryNode(), head);
        EXPECT_FALSE(refused.HistoryNode() && refused.HistoryNode()->name() == c.op);

        // A step of the operation, its value then changed as a history
        // file's could be: the replay fails at that step and throws nothing.
        CZylImage made;
        ASSERT_EQ(Registry().execute_unary(c.op, &made, &src, c.good, nullptr), R::Success);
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
        EXPECT_EQ(ctx.failure().parameter, c.key);
    }
}

// A radius beyond the largest kernel, as a history edited by hand holds it,
// is refused as the step's parameter: the run throws RefusedParameter (a
// std::length_error, so a ValueError in scripts) naming it, whether one
// value or one of a per-plane list, and the replay of the step records the
// step and the parameter as what stopped it.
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

    CZylImage blurred;
    ASSERT_EQ(Registry().execute_unary("gaussian_filter", &blurred, &src, Params().set("radius", 2.5), nullptr),
              R::Success);
    const auto head = blurred.HistoryNode();
    ASSERT_TRUE(head);
    head->params().set("radius", 9999.5);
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
