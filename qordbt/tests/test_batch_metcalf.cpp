#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchMetcalf.h"
#include "qordbt/BatchRunState.h"
#include "qordbt/ImageSet.h"

#include "qorcim/EnumManager.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace lumivex::bt;
using lumivex::CRegistry;

constexpr int kWidth = 30, kHeight = 20;

class MetcalfTest : public ::testing::Test {
protected:
    void Write(bool withoutBaseTime) {
        std::vector<std::string> argv{LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/metcalf_oracle.py",
                                      dir.string()};
        if (withoutBaseTime) argv.push_back("NOBASETIME");
        const auto r = lumivex::test::RunChild(argv);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        set.ClearImage();
        while (set.GetSize() > 0) set.DeleteImage(0);
        for (int i = 0; i < 5; ++i) set.AddFile((dir / ("frame" + std::to_string(i) + ".fts")).string());
    }
    std::unique_ptr<CZylImage> Base() { return std::make_unique<CZylImage>(*set.GetImage(0, 0, nullptr, nullptr, 0)); }
    // Over columns below `width` and rows below `height`.
    double Worst(const CZylImage& got, const char* name, int width = kWidth, int height = kHeight) {
        CImageSet oracle(manager);
        oracle.AddFile((dir / name).string());
        const auto expected = oracle.GetImage(0, 0, nullptr, nullptr, 0);
        if (!expected) return 1e9;
        double worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                worst = std::max(
                    worst, std::abs(double(got.GetPixelGrayRaw(x, y, 0)) - double(expected->GetPixelGrayRaw(x, y, 0))));
        return worst;
    }
    // The object moves 2 px right and 1 px down a minute: the shift that
    // holds it is -2 px and -1 px per minute after the base.
    int Run(CZylImage& result, MetcalfOptions o) {
        BatchMetcalfStacker stacker(set, state);
        stacker.SetMotion(-1.0 / 30, 1.0 / 60);
        return stacker.Run(result, 0, {0, 1, 2, 3, 4}, o);
    }
    std::filesystem::path dir = lumivex::test::MakeTempDir("metcalf");
    std::shared_ptr<CVmManager> manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CImageSet set{manager};
    BatchRunState state;
};

// The object stays sharp and the stars trail, as numpy moves the frames;
// with the switch off the frames are stacked as they are.
TEST_F(MetcalfTest, MethodsMatchNumpy) {
    Write(false);
    struct Case {
        int method;
        bool posFix;
        int rows;
        const char* expected;
        const char* node;
        double tolerance;
        int sigmaType = -1;  // the mean by the band composite
    } cases[] = {
        {kMetcalfMean, true, 7, "sigma0.fts", "metcalf_median_stack", 0.02, 0},
        {kMetcalfMean, true, 100, "sigma1.fts", "metcalf_median_stack", 0.02, 1},
        {kMetcalfAdd, true, 100, "add.fts", "metcalf_stack", 0.05},
        {kMetcalfMean, true, 100, "mean.fts", "metcalf_stack", 0.02},
        {kMetcalfMedian, true, 7, "median.fts", "metcalf_median_stack", 0.02},  // bands 0-7, 7-14, 14-19
        {kMetcalfAdd, false, 100, "plain.fts", "metcalf_stack", 1e-3},
    };
    for (const Case& c : cases) {
        MetcalfOptions o;
        o.method = c.method;
        o.posFix = c.posFix;
        o.rowsPerPass = c.rows;
        o.interpolation = 0;  // bilinear
        o.sigmaClipping = c.sigmaType >= 0;
        o.sigmaType = c.sigmaType;
        o.sigma = 1.0;
        auto result = Base();
        ASSERT_EQ(Run(*result, o), 1) << c.expected;
        // The clip decides by the frames covering a pixel, which the last
        // columns and rows leave to a shift's last bits: there it is
        // compared where every frame covers.
        const bool clipped = c.sigmaType >= 0;
        EXPECT_LT(Worst(*result, c.expected, clipped ? kWidth - 8 : kWidth, clipped ? kHeight - 4 : kHeight),
                  c.tolerance)
            << c.expected;
        const auto head = result->HistoryNode();
        ASSERT_TRUE(head && head->isStackProcessingNode());
        EXPECT_EQ(head->name(), c.node);
        // The band composite takes the base among its frames; the others
        // start from it.
        const bool banded = c.method == kMetcalfMedian || c.sigmaType >= 0;
        EXPECT_EQ(head->asStackProcessingNode()->entries().size(), banded ? 5u : 4u);
        EXPECT_EQ(head->params().contains("method"), !banded) << c.expected;
        const auto lines = lumivex::history_script_lines(head);
        std::vector<std::string> argv{LUMIVEX_PYTHON, "-c", "import ast, sys\nfor s in sys.argv[1:]: ast.parse(s)"};
        argv.insert(argv.end(), lines.begin(), lines.end());
        EXPECT_EQ(lumivex::test::RunChild(argv).exit_code, 0);
        if (c.method == kMetcalfMean && c.sigmaType < 0) {
            // Sharp object (amplitude 500 over 10), a star spread over five places.
            EXPECT_GT(result->GetPixelGrayRaw(8, 6, 0), 480.0f);
            EXPECT_LT(result->GetPixelGrayRaw(5, 5, 0), 100.0f);
        }
    }
}

// A base without a time: no frame moves, and the run says so once.
TEST_F(MetcalfTest, BaseWithoutTimeGivesNoMotion) {
    Write(true);
    std::vector<std::string> told;
    lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
        told.push_back(text);
        return lumivex::IDOK;
    });
    auto result = Base();
    MetcalfOptions o;
    o.interpolation = 0;
    EXPECT_EQ(Run(*result, o), 1);
    lumivex::SetMessageHandler({});
    EXPECT_LT(Worst(*result, "plain.fts"), 1e-3);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], kMetcalfNoBaseTime);
}

// The settings' history parameters: rates in unit 0, enum names, the
// motion absent for units outside 0-2; the types registered by loading.
TEST_F(MetcalfTest, HistoryParametersOfTheSettings) {
    (void)CRegistry::RemoveRegKey("PrcShift");
    ASSERT_TRUE(CRegistry::Write("PrcShift", "MotionRa", 3.0));
    ASSERT_TRUE(CRegistry::Write("PrcShift", "UnitRa", 2, CRegistry::TYPE_INT));
    ASSERT_TRUE(CRegistry::Write("PrcShift", "MotionDc", 5.0));
    ASSERT_TRUE(CRegistry::Write("PrcShift", "UnitDc", 7, CRegistry::TYPE_INT));
    ASSERT_TRUE(CRegistry::Write("PrcShift", "ImageFlip", 2, CRegistry::TYPE_INT));
    BatchMetcalfStacker stacker(set, state);
    const auto p = stacker.HistoryParams(MetcalfOptions{}, true);
    EXPECT_TRUE(p.contains("method"));
    ASSERT_TRUE(p.contains("motion_ra"));
    EXPECT_DOUBLE_EQ(p.get("motion_ra").as_float64(), 3.0 / 3600);
    EXPECT_FALSE(p.contains("motion_dec"));
    EXPECT_EQ(p.get("flip").get_enum_value_name(), "VERTICAL");
    EXPECT_EQ(p.get("time_unit").get_enum_value_name(), "MIN");
    EXPECT_EQ(p.get("focal_length").as_float64(), 1000.0);
    EXPECT_FALSE(stacker.HistoryParams(MetcalfOptions{}, false).contains("method"));
    (void)CRegistry::RemoveRegKey("PrcShift");
    EXPECT_TRUE(lumivex::EnumManager::by_name("MetcalfTimeUnit.SEC").first);
    EXPECT_TRUE(lumivex::EnumManager::by_name("MetcalfFlip.HORIZON").first);
}

}  // namespace
