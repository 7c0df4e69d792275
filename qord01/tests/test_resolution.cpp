// The resolution model and its window-less host: the linkage of width and
// height in all four aspect modes and both units, the percent spin's steps
// through the edit text, the line and display text against the independent
// model, the read-back and history rules with their fallbacks, and the
// recorded step.
#include "qord01/ResolutionModel.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qord01/ScriptText.h"
#include "qordcm/Script.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <locale>

using lumivex::dlg::ResolutionDialogHost;
using lumivex::dlg::ResolutionModel;

namespace {

// Mode and unit go straight into the fields, so no linkage runs here: the sizes stay those that
// Open gave until a test calls an update or a spin.
ResolutionModel Opened(int w, int h, int mode, int unit) {
    ResolutionModel m;
    m.Open(w, h);
    m.mode = mode;
    m.unit = unit;
    m.method = 1;
    return m;
}

}  // namespace

// On a 1000 x 500 image, mode 0 keeps the image's ratio, mode 1 leaves the other side alone, mode
// 2 makes the height's percent 1.174 times the width's, and mode 3 makes both sides equal in
// pixels.
TEST(Resolution, LinkageInEveryModeAndUnit) {
    struct Case {
        int mode, unit;
        bool byWidth;
        double typed;  // pixels or percent
        int width, height;
        double pw, ph;
    };
    // Sizes are cut to whole pixels, not rounded: 33.3 % of 500 is 166.5 and gives 166. In mode 2
    // a width of 50 % makes the height 58.7 %, which is 293.5 and gives 293.
    const Case cases[] = {
        {0, 0, true, 500, 500, 250, 50.0, 50.0},        {1, 0, true, 500, 500, 500, 50.0, 100.0},
        {2, 0, true, 1000, 1000, 587, 100.0, 117.4},    {2, 0, false, 587, 1000, 587, 100.0, 117.4},
        {3, 0, true, 300, 300, 300, 30.0, 60.0},        {3, 0, false, 300, 300, 300, 30.0, 60.0},
        {0, 0, false, 100, 200, 100, 20.0, 20.0},       {0, 1, true, 33.3, 333, 166, 33.3, 33.3},
        {2, 1, true, 50, 500, 293, 50.0, 50.0 * 1.174}, {3, 1, false, 40, 200, 200, 20.0, 40.0},
        {1, 1, false, 40, 1000, 200, 100.0, 40.0},
    };
    for (const Case& c : cases) {
        ResolutionModel m = Opened(1000, 500, c.mode, c.unit);
        // Just the field of the current unit is typed. Its counterpart still holds the value from
        // Open, so the checks also show that the update derives the other unit: 300 of 1000 pixels
        // must become 30 %.
        if (c.byWidth) {
            if (c.unit)
                m.percentWidth = c.typed;
            else
                m.width = static_cast<int>(c.typed);
            m.UpdateWidth();
        } else {
            if (c.unit)
                m.percentHeight = c.typed;
            else
                m.height = static_cast<int>(c.typed);
            m.UpdateHeight();
        }
        EXPECT_EQ(m.width, c.width) << c.mode << c.unit << c.typed;
        EXPECT_EQ(m.height, c.height) << c.mode << c.unit << c.typed;
        EXPECT_DOUBLE_EQ(m.percentWidth, c.pw) << c.mode << c.unit << c.typed;
        EXPECT_DOUBLE_EQ(m.percentHeight, c.ph) << c.mode << c.unit << c.typed;
    }
}

// For SpinPercent -1 raises and 1 lowers, by 0.1 below 1 and by 1 above it. The vectors are
// compared exactly: in binary 0.7 + 0.1 is 0.7999999999999999, so a plain sum would fail.
TEST(Resolution, PercentSpinStepsThroughTheEditText) {
    std::vector<double> up;
    double v = 0.5;
    for (int i = 0; i < 7; ++i) up.push_back(v = ResolutionModel::SpinPercent(v, -1));
    EXPECT_EQ(up, (std::vector<double>{0.6, 0.7, 0.8, 0.9, 1.0, 2.0, 3.0}));
    std::vector<double> down;
    v = 1.0;
    // From 1.0 the way down takes the small step, to 0.9. Nine steps reach 0.1, and the last two
    // show that it is the floor.
    for (int i = 0; i < 11; ++i) down.push_back(v = ResolutionModel::SpinPercent(v, 1));
    EXPECT_EQ(down, (std::vector<double>{0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.1, 0.1}));
    ResolutionModel m = Opened(100, 100, 1, 0);
    m.width = 1;
    // SpinWidth has another convention than SpinPercent: 1 lowers and 0 raises. One pixel is the
    // floor, so this call changes nothing.
    m.SpinWidth(1);
    EXPECT_EQ(m.width, 1);
    m.SpinWidth(0);
    EXPECT_EQ(m.width, 2);
}

TEST(Resolution, LinesAndDisplayTextsMatchTheModel) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "qord01_resolution_oracle";
    std::filesystem::create_directories(dir);
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    for (int unit = 0; unit <= 1; ++unit)
        for (int mode = -1; mode <= 4; ++mode)
            for (int method = 0; method <= 4; ++method) {
                // Pixels and percents are set apart from each other, with no update between, so a
                // line that took its numbers from the wrong unit would differ from the oracle's.
                // Modes -1 and 4 lie outside the four real ones.
                ResolutionModel m = Opened(1234, 567, mode, unit);
                m.method = method;
                m.width = 100 + mode;
                m.height = 50 + method;
                m.percentWidth = 12.5 + mode;
                m.percentHeight = 0.1 * method + 1.0 / 3.0;
                in << "resolution\t" << unit << '\t' << m.width << '\t' << m.height << '\t'
                   << lumivex::dlg::FormatReal("%.17g", m.percentWidth) << '\t'
                   << lumivex::dlg::FormatReal("%.17g", m.percentHeight) << '\t' << mode << '\t' << method << '\n';
                rows.push_back(m.ScriptLine() + "\t" + ResolutionModel::ScriptToCmd(m.ScriptLine()));
            }
    // Closing flushes the rows; the child could otherwise read a file cut short.
    in.close();
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/runner_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(rows[i], row) << i;
    }
}

TEST(Resolution, ReadBackAndHistoryFallbacks) {
    struct Case {
        const char* params;
        int unit, width, height, mode, method;
        double pw, ph;
    };
    // Sizes are taken as written, without linkage: 500 x 250 stays so under st6, which would link
    // 500 to 293. A width of 0.5 % is raised to 1 %, a width of 0 pixels to 1 pixel, and a missing
    // height keeps the image's 500.
    const Case cases[] = {
        {" Width=500 Height=250 Unit=Pixel AspectRatio=st6 Method=lanczos2", 0, 500, 250, 2, 2, 50.0, 50.0},
        {" Width=0.5 Height=33.3 Unit=% AspectRatio=Free Method=Bilinear", 1, 10, 166, 1, 0, 1.0, 33.3},
        {" Width=0 Unit=Pixel AspectRatio=Wide", 0, 1, 500, 0, 1, 0.1, 100.0},  // unknown: fixed, bicubic
        {"", 0, 1000, 500, 0, 1, 100.0, 100.0},
    };
    for (const Case& c : cases) {
        ResolutionModel m;
        m.Open(1000, 500);
        m.SetScriptParam(c.params);
        EXPECT_EQ(m.unit, c.unit) << c.params;
        EXPECT_EQ(m.width, c.width) << c.params;
        EXPECT_EQ(m.height, c.height) << c.params;
        EXPECT_EQ(m.mode, c.mode) << c.params;
        EXPECT_EQ(m.method, c.method) << c.params;
        EXPECT_DOUBLE_EQ(m.percentWidth, c.pw) << c.params;
        EXPECT_DOUBLE_EQ(m.percentHeight, c.ph) << c.params;
    }
    ResolutionModel m;
    m.Open(1000, 500);
    lumivex::ImageParameters params;
    params.set("width", 0.05).set("height", 50.0).set("unit", ResolutionUnit::PERCENT);
    m.SetImageParameters(params);
    EXPECT_EQ(params.get("unit").get_enum_value_name(), "PERCENT");  // registered by the library
    EXPECT_EQ(m.unit, 1);
    EXPECT_EQ(m.percentWidth, 0.1);
    EXPECT_EQ(m.method, 1);  // no method recorded: bicubic
    lumivex::ImageParameters pixels;
    pixels.set("width", std::int32_t{300}).set("height", std::int32_t{100});
    // No unit is recorded, so these are pixels, and the mode follows from the ratio: 300 x 100 is
    // 3:1 against the image's 2:1, while 300 x 150 below matches. The model is reused, so each
    // call must replace the unit and mode of the one before.
    m.SetImageParameters(pixels);
    EXPECT_EQ(m.unit, 0);
    EXPECT_EQ(m.mode, 1);  // another ratio than the image's: free
    pixels.set("height", std::int32_t{150});
    m.SetImageParameters(pixels);
    EXPECT_EQ(m.mode, 0);
    // A history from a file may hold anything: NaN and sizes past an int
    // give defined sizes.
    lumivex::ImageParameters wild;
    wild.set("width", std::nan("")).set("height", 1e300).set("unit", ResolutionUnit::PERCENT);
    // A NaN fails every ordered comparison, so a plain lower bound can let it through, and
    // converting a real beyond the int range is undefined in C++. The NaN becomes 0.1 %, which is
    // 1 pixel of 1000, and the huge height stops at the largest int.
    m.SetImageParameters(wild);
    EXPECT_EQ(m.percentWidth, 0.1);
    EXPECT_EQ(m.width, 1);
    EXPECT_EQ(m.height, 2147483647);
    wild.set("unit", ResolutionUnit::PIXEL);
    m.SetImageParameters(wild);
    EXPECT_EQ(m.width, 1);
    EXPECT_EQ(m.height, 2147483647);
}

TEST(Resolution, ReplayRecordsTheDialogsStep) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 40, 20, 1, 1.0, 0.0, 1);
    ResolutionDialogHost host;
    host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params = " Width=25 Height=25 Unit=% AspectRatio=Fix Method=Bilinear";
    // 25 % of 40 x 20 gives 10 x 5. The step keeps the percent as a real, whereas the pixel
    // histories above hold 32-bit integers.
    ASSERT_EQ(host.ScriptProc(params), 1);
    EXPECT_EQ(image->GetWidth(), 10);
    EXPECT_EQ(image->GetHeight(), 5);
    const auto node = image->HistoryNode();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name(), "change_resolution");
    EXPECT_EQ(node->params().get("width").get_float64(), 25.0);  // the percent, not the pixels
}
