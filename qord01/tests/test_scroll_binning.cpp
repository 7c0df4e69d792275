// The scroll and soft binning models: lines and display texts against the
// independent model, the read-back rules, the history parameters, the
// spins and the binning's range check.
#include "qord01/ScrollBinningModels.h"

#include "ChildProcess.h"
#include "DialogFakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>

using lumivex::dlg::ScrollModel;
using lumivex::dlg::SoftBinningModel;

TEST(ScrollBinning, LinesAndDisplayTextsMatchTheModel) {
    EXPECT_EQ(SoftBinningModel::ScriptToCmd("SwBinning BinX=2 BinY=2 AutoLevel=True"),
              "ソフトビニング X=2 Y=2 自動レベル調整=オン");
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "qord01_scroll_oracle";
    std::filesystem::create_directories(dir);
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());  // the model reads plain digits
    std::vector<std::string> rows;
    // Directions -1 and 4 lie outside the 0 to 3 that the read-back yields, so the texts for
    // invalid values are compared too.
    for (int direction = -1; direction <= 4; ++direction)
        for (const int shift : {0, 1, 37, 123456}) {
            ScrollModel m;
            m.direction = direction;
            m.shift = shift;
            in << "scroll\t" << direction << '\t' << shift << '\n';
            // The display text is made from the line the model has just written, so one row covers
            // both conversions.
            rows.push_back(m.ScriptLine() + "\t" + ScrollModel::ScriptToCmd(m.ScriptLine()));
        }
    // x runs over 1, 4, 7, 10 and y over 1, 5, 9, each with both level settings: 24 rows.
    for (int x = 1; x <= 10; x += 3)
        for (int y = 1; y <= 10; y += 4)
            for (int level = 0; level <= 1; ++level) {
                SoftBinningModel m;
                m.x = x;
                m.y = y;
                m.autoLevel = level;
                in << "bin\t" << x << '\t' << y << '\t' << level << '\n';
                rows.push_back(m.ScriptLine() + "\t" + SoftBinningModel::ScriptToCmd(m.ScriptLine()));
            }
    // Closing flushes the buffer; otherwise the child process could read a cut-off file.
    in.close();
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/runner_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    // Stops here on failure, because the directory outlives the run and an out.txt from an earlier
    // one could be compared instead.
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(rows[i], row) << i;
    }
}

TEST(ScrollBinning, ScrollReadBackAndAmounts) {
    struct Case {
        const char* params;
        int direction, shift, amount;
        bool horizontal;
    };
    // Bottom (1) and Left (3) give a negative amount, and 2 and 3 are horizontal. Keys and words
    // ignore case. An unknown word falls back to direction 0, but its Pixel value still counts.
    const Case cases[] = {
        {" Toward=Bottom Pixel=10", 1, 10, -10, false}, {" toward=left pixel=10", 3, 10, -10, true},
        {" Toward=Right Pixel=4", 2, 4, 4, true},       {" Toward=Top Pixel=0", 0, 0, 0, false},
        {" Toward=Diagonal Pixel=3", 0, 3, 3, false},   {"", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        ScrollModel m;
        m.SetScriptParam(c.params);
        EXPECT_EQ(m.direction, c.direction) << c.params;
        EXPECT_EQ(m.shift, c.shift) << c.params;
        EXPECT_EQ(m.Amount(), c.amount) << c.params;
        EXPECT_EQ(m.Horizontal(), c.horizontal) << c.params;
    }
    struct Roll {
        int shift;
        bool horizontal;
        int direction, magnitude;
    };
    // The way back from Amount and Horizontal: the sign and the axis choose the direction and the
    // shift keeps the magnitude, so -5 horizontal becomes direction 3 with shift 5. Zero reads as
    // direction 0.
    for (const Roll& r : {Roll{-5, false, 1, 5}, Roll{-5, true, 3, 5}, Roll{6, true, 2, 6}, Roll{0, false, 0, 0}}) {
        lumivex::ImageParameters params;
        params.set("shift", std::int32_t{r.shift});
        params.set("horizontal", r.horizontal);
        ScrollModel m;
        m.SetImageParameters(params);
        EXPECT_EQ(m.direction, r.direction) << r.shift << r.horizontal;
        EXPECT_EQ(m.shift, r.magnitude) << r.shift << r.horizontal;
    }
    ScrollModel m;
    // A positive delta steps down; zero or a negative one steps up. The shift goes 1, 0, 0, then
    // 1, 2.
    m.shift = 1;
    m.Spin(1);
    m.Spin(1);
    EXPECT_EQ(m.shift, 0);  // never below 0
    m.Spin(0);
    m.Spin(-1);
    EXPECT_EQ(m.shift, 2);
}

TEST(ScrollBinning, BinningReadBackRangeAndSpins) {
    struct Case {
        const char* params;
        int x, y, level;
    };
    // Factors are clamped to 1 through 10, so 25 becomes 10 and 0 becomes 1. A missing key gives
    // 1, and AutoLevel is cleared by "false" but stays on for a word such as "maybe".
    const Case cases[] = {
        {" BinX=25 BinY=0 AutoLevel=false", 10, 1, 0},
        {" binx=3 biny=4", 3, 4, 1},
        {" BinX=2 BinY=2 AutoLevel=maybe", 2, 2, 1},
        {"", 1, 1, 1},
    };
    for (const Case& c : cases) {
        SoftBinningModel m;
        m.SetScriptParam(c.params);
        EXPECT_EQ(m.x, c.x) << c.params;
        EXPECT_EQ(m.y, c.y) << c.params;
        EXPECT_EQ(m.autoLevel, c.level) << c.params;
    }
    // Spin takes the current value and returns the next, one unit at a time whatever the delta,
    // held at both ends: 4 with -3 gives 5, and 10 stays 10.
    EXPECT_EQ(SoftBinningModel::Spin(10, 0), 10);
    EXPECT_EQ(SoftBinningModel::Spin(1, 1), 1);
    EXPECT_EQ(SoftBinningModel::Spin(4, -3), 5);
    EXPECT_EQ(SoftBinningModel::Spin(4, 2), 3);
    // Must exist before Check is called, since the message is read from its texts.
    dcmtest::Prompter prompter;
    SoftBinningModel m;
    // Assigned directly, past the clamping of the read-back, to reach the refusal. The count of
    // one message below also shows that the accepted value 10 raised none.
    m.x = 11;
    EXPECT_EQ(m.Check(), 0);
    m.x = 10;
    EXPECT_EQ(m.Check(), 1);
    ASSERT_EQ(prompter.texts.size(), 1u);
    EXPECT_EQ(prompter.texts[0], SoftBinningModel::kOutOfRange);
    EXPECT_FALSE(m.Unchanged());
    lumivex::ImageParameters params;
    params.set("x", std::int32_t{4}).set("y", std::int32_t{2}).set("update_level", false);
    m.SetImageParameters(params);
    EXPECT_EQ(m.x, 4);
    EXPECT_EQ(m.y, 2);
    EXPECT_EQ(m.autoLevel, 0);
}
