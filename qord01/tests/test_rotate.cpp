// The rotation model and its window-less host: the line and its display
// text against the independent model, the read-back and history rules with
// their fallbacks, the spin's bounds and which operation each angle takes.
#include "qord01/RotateModel.h"

#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qord01/ScriptText.h"
#include "qordcm/Script.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>

using lumivex::dlg::RotateDialogHost;
using lumivex::dlg::RotateModel;

namespace {

class ColourMain : public dcmtest::FakeMain {
public:
    // The sender passes the address of an int in wParam and finds the colour there afterwards. The
    // message still goes on to the base class, whose result is returned.
    dcmtest::msg::LRESULT on_message(std::uint32_t m, dcmtest::msg::WPARAM w, dcmtest::msg::LPARAM l) override {
        if (m == RotateModel::kGetBackColor) *reinterpret_cast<int*>(w) = 0x204060;
        return FakeMain::on_message(m, w, l);
    }
};

}  // namespace

TEST(Rotate, LinesAndDisplayTextsMatchTheModel) {
    // One line is pinned as a literal, independent of the oracle: the minus sign becomes the word
    // for counterclockwise and the number is shown without it, as 30.
    EXPECT_EQ(RotateModel::ScriptToCmd("Rotate Angle=-30 KeepSize=False Interp=Bicubic"),
              "回転 角度=反時計回り30 画像サイズ=拡大する 補間=バイキュービック");
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "qord01_rotate_oracle";
    std::filesystem::create_directories(dir);
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    // The angles include fractions and 1e-7, which a general real format would write with an
    // exponent. With both directions and five methods they make 70 rows.
    for (const double angle : {0.0, 30.0, 90.0, 180.0, 12.345, 359.999, 1e-7})
        for (int direction = 0; direction <= 1; ++direction)
            for (int method = 0; method <= 4; ++method) {
                RotateModel m;
                m.angle = angle;
                m.direction = direction;
                // Tying the flag to the method covers both values without another loop: methods 1
                // and 3 keep the size, 0, 2 and 4 do not.
                m.keepSize = method % 2;
                m.method = method;
                in << "rotate\t" << lumivex::dlg::FormatReal("%.17g", angle) << '\t' << direction << '\t' << m.keepSize
                   << '\t' << method << '\n';
                rows.push_back(m.ScriptLine() + "\t" + RotateModel::ScriptToCmd(m.ScriptLine()));
            }
    in.close();
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/runner_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    // The directory has a fixed name, so an out.txt from an earlier run may still lie there.
    // Stopping on a failed child keeps such old rows from being compared.
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(rows[i], row) << i;
    }
}

TEST(Rotate, ReadBackFallbacksAndBackgroundColour) {
    // Nothing below refers to this object, yet the models get their background colour from it. It
    // must therefore be alive before the first SetScriptParam and stay so to the end of the test.
    ColourMain main;
    struct Case {
        const char* params;
        double angle;
        int direction, keep, method;
    };
    // The sign of the angle moves into direction: -45 reads as 45 with direction 1. Names and TRUE
    // are matched without regard to case, and a KeepSize of "yes" counts as false.
    const Case cases[] = {
        {" Angle=-45 KeepSize=true Interp=lanczos3", 45, 1, 1, 3},
        {" Angle=30 KeepSize=False Interp=NearestNeighbor", 30, 0, 0, 4},
        {" Angle=30 KeepSize=yes Interp=Cubic", 30, 0, 0, 1},  // an unknown method: bicubic
        {" Angle=30", 30, 0, 0, 1},                            // none: bicubic
        {"", 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        RotateModel m;
        m.SetScriptParam(c.params);
        EXPECT_EQ(m.angle, c.angle) << c.params;
        EXPECT_EQ(m.direction, c.direction) << c.params;
        EXPECT_EQ(m.keepSize, c.keep) << c.params;
        EXPECT_EQ(m.method, c.method) << c.params;
        EXPECT_EQ(m.backColour, 0x204060u) << c.params;
    }
    RotateModel m;
    m.SetScriptParam(" Angle=-45 KeepSize=False Interp=Bilinear");
    // The sign that was split off on reading must come back in the line.
    EXPECT_EQ(m.ScriptLine(), "Rotate Angle=-45 KeepSize=False Interp=Bilinear");

    lumivex::ImageParameters params;
    // The history holds the opposite flag: expand false means that the size is kept, so keepSize
    // becomes 1.
    params.set("degrees", -30.0).set("expand", false);
    m.SetImageParameters(params);
    EXPECT_EQ(m.angle, 30.0);
    EXPECT_EQ(m.direction, 1);
    EXPECT_EQ(m.keepSize, 1);
    EXPECT_EQ(m.method, 1);  // no method recorded: bicubic
    // 3 would be a valid method index, but a plain integer is not accepted in place of the
    // enumeration value.
    params.set("interpolation_method", std::int32_t{3});
    m.SetImageParameters(params);
    EXPECT_EQ(m.method, 1);  // not the enumeration: bicubic

    m.angle = 359.5;
    // Spin(0) raises and Spin(1) lowers. Both starts lie half a degree from the end, so the
    // results show the bounds at 360 and -360.
    m.Spin(0);
    EXPECT_EQ(m.angle, 360.0);
    m.angle = -359.5;
    m.Spin(1);
    EXPECT_EQ(m.angle, -360.0);
}

TEST(Rotate, ExactTurnsTakeTheirOwnOperations) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    struct Case {
        double angle;
        int direction;
        int keep;
        const char* step;
        int width, height;
    };
    // Quarter turns give 6 x 8 even with keepSize set, in both directions. A half turn has its own
    // operation with direction 0 only; with direction 1 it takes the general rotation, as 0, 270
    // and 360 do.
    const Case cases[] = {
        {90, 0, 1, "rotate90", 6, 8}, {90, 1, 1, "rotate90", 6, 8}, {180, 0, 0, "rotate180", 8, 6},
        {180, 1, 1, "rotate", 8, 6},  {0, 0, 1, "rotate", 8, 6},    {270, 0, 1, "rotate", 8, 6},
        {360, 1, 1, "rotate", 8, 6},
    };
    for (const Case& c : cases) {
        auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, 1, 1.0, 0.0, 1);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) image->SetPixelGrayRaw(x, y, static_cast<float>(x + 10 * y), 0);
        RotateDialogHost host;
        host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        host.Model().angle = c.angle;
        host.Model().direction = c.direction;
        host.Model().keepSize = c.keep;
        host.Model().method = CInterp::BILINEAR;
        // The settings travel through the text: the model prints the line, SplitCmd parts it and
        // ScriptProc reads it back. A line that the host could not read itself would fail here.
        std::string line = host.Model().ScriptLine();
        std::string cmd, params;
        ASSERT_TRUE(CScript::SplitCmd(line, cmd, params));
        ASSERT_EQ(host.PreScriptProc(), 1);
        ASSERT_EQ(host.ScriptProc(params), 1) << line;
        ASSERT_TRUE(image->HistoryNode()) << line;
        EXPECT_EQ(image->HistoryNode()->name(), c.step) << line;
        EXPECT_EQ(image->GetWidth(), c.width) << line;
        EXPECT_EQ(image->GetHeight(), c.height) << line;
    }
}
