// The two-image composite's line and display text for every method against
// the independent model, the read-back fallbacks and quirks, the method
// table's lookups, the size rules and the paths a line cannot carry.
#include "qord01/CompositeModel.h"

#include "ChildProcess.h"

#include "qord01/ScriptText.h"
#include "qordcm/Script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>

using lumivex::dlg::CompositeModel;

namespace {

std::string Params(const std::string& line) {
    std::string cmd, params;
    EXPECT_TRUE(CScript::SplitCmd(line, cmd, params)) << line;
    EXPECT_EQ(cmd, "Composite");
    return params;
}

}  // namespace

TEST(Composite, LinesAndDisplayTextsMatchTheModel) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "qord01_composite_oracle";
    std::filesystem::create_directories(dir);
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    const char* paths[] = {"/data/m42 b.fts", "/data/AvrSub.fit"};
    for (int method = 0; method < CompositeModel::kMethodCount; ++method)
        for (int variant = 0; variant < 2; ++variant) {
            CompositeModel m;
            m.method = method;
            m.rate = variant ? 37.5 : 500;
            m.shiftX = variant ? -12.25 : 3;
            m.shiftY = variant ? 0.1 + 0.2 : 0;  // needs more than six digits
            m.rotation = variant ? -359.5 : 0;
            m.size = variant ? 1.2345 : 1;
            m.useLevel = variant;
            m.keepPositive = 1 - variant;
            m.saturationLevel = variant ? 80.5 : 95;
            m.darkBandWidth = variant * 2;
            m.interpolation = (method + variant) % 5;
            m.alignment = (method + variant) % 4;
            if (variant) {
                const double p[4] = {10.5, 20, 30, 40.25};
                std::copy(p, p + 4, m.points);
                m.center[0] = 10.5;
                m.center[1] = 20;
            }
            const std::string path = paths[variant];
            in << path;
            for (const double v :
                 {double(method), m.rate, m.shiftX, m.shiftY, m.rotation, m.size, double(m.useLevel),
                  double(m.keepPositive), m.saturationLevel, double(m.darkBandWidth), double(m.interpolation),
                  double(m.alignment), m.points[0], m.points[1], m.points[2], m.points[3], m.center[0], m.center[1]})
                in << '\t' << lumivex::dlg::FormatReal("%.17g", v);
            in << '\n';
            const std::string line = m.ScriptLine(path);
            rows.push_back(line + "\t" + CompositeModel::ScriptToCmd(line));

            // The line gives back every value it carries.
            CompositeModel back;
            back.SetScriptParam(Params(line));
            EXPECT_EQ(CompositeModel::ScriptFile(Params(line)), path);
            EXPECT_EQ(back.method, m.method) << line;
            EXPECT_EQ(back.ScriptLine(path), line);
        }
    in.close();
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/composite_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(rows[i], row) << i;
    }
}

TEST(Composite, DisplayNamesAreNeverCutFromLongerNames) {
    const std::string d = CompositeModel::ScriptToCmd("Composite Method=WeightedAvr X=AbsSub Y=Unscreen Z=Sub");
    EXPECT_EQ(d, "コンポジット 合成方法=加重平均 X=差の絶対値 Y=アンスクリーン Z=減算");
}

TEST(Composite, ReadBackFallbacksAndQuirks) {
    struct Case {
        const char* params;
        int method;
        double rate, sx, sy, rotation, size;
        int useLevel, keep;
        double sat;
        int dark, interp, align;
    };
    const Case cases[] = {
        // Nothing but the file: every default.
        {" File=\"a.fts\"", 0, 50, 0, 0, 0, 1, 0, 1, 95, 0, 1, 0},
        // The comma after the angle ends the number; blanks around "=".
        {" Method=add Shift=1.5,-2 Rotate=12.5, Size = 0.5 Interp=Lanczos3 Align=Centroid", 1, 50, 1.5, -2, 12.5, 0.5,
         0, 1, 95, 0, 3, 2},
        // Method in another case; the rotation clamped.
        {" Method=WEIGHTEDAVR Factor=20 Rotate=-999, UseLevel=true", 2, 20, 0, 0, -360, 1, 1, 1, 95, 0, 1, 0},
        // Sub: a missing or unknown keep-positive keeps positive.
        {" Method=Sub", 3, 50, 0, 0, 0, 1, 0, 1, 95, 0, 1, 0},
        {" Method=Sub KeepPositive=false", 3, 50, 0, 0, 0, 1, 0, 0, 95, 0, 1, 0},
        {" Method=Sub KeepPositive=maybe", 3, 50, 0, 0, 0, 1, 0, 1, 95, 0, 1, 0},
        // Other methods never read it.
        {" Method=Add KeepPositive=False", 1, 50, 0, 0, 0, 1, 0, 1, 95, 0, 1, 0},
        // NBR values clamped; others never read them.
        {" Method=NBR NBRThreshold=150 DarkBandPixel=7", 11, 50, 0, 0, 0, 1, 0, 1, 100, 2, 1, 0},
        {" Method=NBR NBRThreshold=-3 DarkBandPixel=-1", 11, 50, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0},
        {" Method=Avr NBRThreshold=10 DarkBandPixel=2", 0, 50, 0, 0, 0, 1, 0, 1, 95, 0, 1, 0},
        // Unknown names: "Avr", bicubic, reference points; extra list items
        // ignored.
        {" Method=Median Interp=Cubic Align=Stars Shift=1,2,3", 0, 50, 1, 2, 0, 1, 0, 1, 95, 0, 1, 0},
    };
    for (const Case& c : cases) {
        CompositeModel m;
        m.SetScriptParam(c.params);
        EXPECT_EQ(m.method, c.method) << c.params;
        EXPECT_EQ(m.rate, c.rate) << c.params;
        EXPECT_EQ(m.shiftX, c.sx) << c.params;
        EXPECT_EQ(m.shiftY, c.sy) << c.params;
        EXPECT_EQ(m.rotation, c.rotation) << c.params;
        EXPECT_EQ(m.size, c.size) << c.params;
        EXPECT_EQ(m.useLevel, c.useLevel) << c.params;
        EXPECT_EQ(m.keepPositive, c.keep) << c.params;
        EXPECT_EQ(m.saturationLevel, c.sat) << c.params;
        EXPECT_EQ(m.darkBandWidth, c.dark) << c.params;
        EXPECT_EQ(m.interpolation, c.interp) << c.params;
        EXPECT_EQ(m.alignment, c.align) << c.params;
    }

    // Lists take at most their count; missing items and keys read 0.
    CompositeModel m;
    m.SetScriptParam(" Points=1,2,3,4,5,6 Center=7,8,9");
    EXPECT_EQ(std::vector<double>(m.points, m.points + 4), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<double>(m.center, m.center + 2), (std::vector<double>{7, 8}));
    m.SetScriptParam(" Points=-1,-1,5");
    EXPECT_EQ(std::vector<double>(m.points, m.points + 4), (std::vector<double>{-1, -1, 5, 0}));
    EXPECT_EQ(std::vector<double>(m.center, m.center + 2), (std::vector<double>{0, 0}));
}

TEST(Composite, ScreenLinesCarryNoLevelAndReplayWithout) {
    for (const int method : {CompositeModel::kMethodScreen, CompositeModel::kMethodUnscreen}) {
        CompositeModel m;
        m.method = method;
        m.useLevel = 1;
        const std::string line = m.ScriptLine("/a.fts");
        EXPECT_EQ(line.find("UseLevel"), std::string::npos) << line;
        CompositeModel back;
        back.useLevel = 1;
        back.SetScriptParam(Params(line));
        EXPECT_EQ(back.useLevel, 0);
    }
}

TEST(Composite, MethodTableLookupsAndSizeRules) {
    EXPECT_EQ(CompositeModel::MethodType2Index(11), 11);
    EXPECT_EQ(CompositeModel::MethodType2Index(12), -1);
    EXPECT_EQ(CompositeModel::MethodType2Index(-1), -1);
    EXPECT_EQ(CompositeModel::Index2MethodType(-1), 0);
    EXPECT_EQ(CompositeModel::Index2MethodType(99), 11);
    EXPECT_EQ(CompositeModel::ScriptValueString2Description("weightedavr"), "加重平均");
    EXPECT_EQ(CompositeModel::ScriptValueString2Description("nothing"), "加算平均");
    EXPECT_EQ(CompositeModel::ScriptName(12), "");

    struct Case {
        double size, scale;
        bool magnifies;
    };
    for (const Case& c : {Case{1.0, 1.0, false}, Case{2.0, 0.5, true}, Case{0.0, 1.0, true}, Case{-3.0, 1.0, true},
                          Case{0.25, 4.0, true}}) {
        CompositeModel m;
        m.size = c.size;
        EXPECT_EQ(m.Scale(), c.scale) << c.size;
        EXPECT_EQ(m.Magnifies(), c.magnifies) << c.size;
    }
    CompositeModel m;
    for (int a = 0; a <= 3; ++a) {
        m.alignment = a;
        EXPECT_EQ(m.UseCenter(), a != 1) << a;
    }
}

TEST(Composite, PathsTheLineCannotCarryAreRefused) {
    struct Case {
        const char* path;
        bool ok;
    };
    const Case cases[] = {
        {"/data/m42.fts", true},    {"/data/two words/m 42.fts", true},
        {"/data/Method.fts", true}, {"", false},
        {"/data/a\"b.fts", false},  {"/data/a\nb.fts", false},
        {"/data/a\tb.fts", false},  {"/data/x Method=Sub.fts", true},  // a quoted value stays whole
        {"/data/star*.fts", false},                                    // the reader turns "*" into a blank
    };
    for (const Case& c : cases) EXPECT_EQ(CompositeModel::PathCarriable(c.path), c.ok) << c.path;
}
