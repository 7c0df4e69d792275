// The arithmetic dialog's model and its window-less host: the line and its
// display text against the independent model, the read-back rules, the
// history parameters and the refused division by zero.
#include "qord01/CalculateModel.h"
#include "qord01/ScriptText.h"

#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"

#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

using lumivex::dlg::CalculateDialogHost;
using lumivex::dlg::CalculateModel;

TEST(Calculate, LinesAndDisplayTextsMatchTheModel) {
    CalculateModel m;
    m.value = 0.5;
    // The index and the operator are set together, as SetScriptParam also leaves them equal. 3 is
    // written as Div and 1 as Sub.
    m.index = m.op = 3;
    EXPECT_EQ(m.ScriptLine(), "Calc Value=0.5 Operator=Div");
    m.value = 10;
    m.index = m.op = 1;
    m.cutZero = 0;
    // NegativeToZero appears for the subtraction with the cut switched off. The division line
    // above has no such part.
    EXPECT_EQ(m.ScriptLine(), "Calc Value=10 Operator=Sub NegativeToZero=False");
    EXPECT_EQ(CalculateModel::ScriptToCmd(m.ScriptLine()), "演算 値=10 方法=減算 0以下=そのまま");

    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "qord01_calc_oracle";
    // An existing directory is no error here, and opening in.txt for writing empties whatever an
    // earlier run left in it.
    std::filesystem::create_directories(dir);
    std::ofstream in(dir / "in.txt");
    std::vector<std::string> rows;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-1e7, 1e7);
    // The four operators are 0 to 3. Drawing from -1 to 4 also covers one index beyond either end,
    // where both models must write the same line.
    std::uniform_int_distribution<int> index(-1, 4), flag(0, 1);
    for (int i = 0; i < 200; ++i) {
        CalculateModel c;
        // Every fourth value is whole. The others are divided by a growing number, so their limit
        // falls from 5 million at i = 1 to 50000 at i = 199 and the number of decimals varies.
        c.value = i % 4 == 0 ? std::floor(value(random)) : value(random) / (i + 1);
        c.index = c.op = index(random);
        c.cutZero = flag(random);
        char line[128];
        std::snprintf(line, sizeof line, "calc\t%s\t%d\t%d", lumivex::dlg::FormatReal("%.17g", c.value).c_str(),
                      c.index, c.cutZero);
        in << line << '\n';
        rows.push_back(c.ScriptLine() + "\t" + CalculateModel::ScriptToCmd(c.ScriptLine()));
    }
    // The stream stays in scope until the test ends, so it must be closed by hand. Otherwise the
    // child could read a file whose last rows are still buffered.
    in.close();
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/runner_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A missing row ends the test here, since the comparison would otherwise use the text of
        // the row before.
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(rows[i], row) << i;
    }
}

TEST(Calculate, ReadBackRules) {
    struct Case {
        const char* params;
        // The cut setting before the line is read. It shows which lines overwrite it: for Sub a
        // missing or unknown word gives 1, while for the other operators the old value stays, as 1
        // does for MUL with False.
        int cutBefore;
        double value;
        int op;
        int cut;
    };
    const Case cases[] = {
        {" Value=3 Operator=sub", 0, 3, 1, 1},  // missing cut means on
        {" Value=3 Operator=Sub NegativeToZero=false", 1, 3, 1, 0},
        {" Value=3 Operator=Sub NegativeToZero=maybe", 0, 3, 1, 1},
        {" Value=2.5 Operator=MUL NegativeToZero=False", 1, 2.5, 2, 1},  // not read for other operators
        {" Value=7 Operator=Pow", 0, 7, 0, 0},
        {" Operator=Div", 1, 0, 3, 1},
        {"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CalculateModel m;
        m.cutZero = c.cutBefore;
        m.SetScriptParam(c.params);
        EXPECT_EQ(m.value, c.value) << c.params;
        EXPECT_EQ(m.op, c.op) << c.params;
        EXPECT_EQ(m.index, c.op) << c.params;
        EXPECT_EQ(m.cutZero, c.cut) << c.params;
    }
}

TEST(Calculate, HistoryParameters) {
    lumivex::EnumManager::define<CImgCalculation::Operator>("ArithmeticOperator")
        ->add("ADD", CImgCalculation::ADD)
        .add("SUB", CImgCalculation::SUB)
        .add("MUL", CImgCalculation::MUL)
        .add("DIV", CImgCalculation::DIV);
    lumivex::ImageParameters params;
    params.set("value", 4.5);
    params.set("method", CImgCalculation::DIV);
    params.set("cut_zero", true);
    CalculateModel m;
    m.SetImageParameters(params);
    EXPECT_EQ(m.value, 4.5);
    EXPECT_EQ(m.op, 3);
    EXPECT_EQ(m.cutZero, 1);
    // A method that is not the operator enumeration gives add.
    params.set("method", std::int32_t{2});
    // The same model is read again while its operator is still 3, so the 0 shows that the method
    // is reset and not merely left alone. As a plain number, 2 would have meant MUL.
    m.SetImageParameters(params);
    EXPECT_EQ(m.op, 0);
}

TEST(Calculate, DivisionByZeroIsRefusedAtOkAndInReplay) {
    // The manager is static so that it outlives the images made from it in every round of the
    // loop.
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    for (const char* line : {" Value=0 Operator=Div", " Value=0 Operator=Mul", " Value=0 Operator=Add"}) {
        dcmtest::Prompter prompter;
        auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 4, 3, 1, 1.0, 0.0, 1);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) image->SetPixelGrayRaw(x, y, static_cast<float>(1 + x + y), 0);
        CalculateDialogHost host;
        host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        std::string params = line;
        host.SetScriptParam(params);
        // Only the division is refused for the value 0. Multiplying by 0 and adding 0 must go
        // through.
        const bool refused = std::string(line).find("Div") != std::string::npos;
        EXPECT_EQ(host.CheckValue(), refused ? 0 : 1) << line;
        ASSERT_EQ(host.PreScriptProc(), 1);
        EXPECT_EQ(host.ScriptProc(params), refused ? 0 : 1) << line;
        // CheckValue and ScriptProc each report the refusal once, which makes two texts. The
        // assertion also guards the access to the first text below.
        ASSERT_EQ(prompter.texts.size(), refused ? 2u : 0u) << line;
        if (refused) EXPECT_EQ(prompter.texts[0], CalculateModel::kDivideByZero);
        // Pixel (0, 0) starts as 1. It stays 1 when the division is refused, becomes 0 when
        // multiplied by 0 and stays 1 when 0 is added.
        const double expect = refused ? 1.0 : std::string(line).find("Mul") != std::string::npos ? 0.0 : 1.0;
        EXPECT_EQ(image->GetPixel(0, 0, 0), expect) << line;
    }
}
