// The canvas size model and its window-less host: the line and its display
// text against the independent model, the read-back rules, the fill of a
// grey image, and the replay's mask questions and clean-up message.
#include "qord01/ResizeModel.h"

#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"

#include "qord01/RotateModel.h"
#include "qordcm/Script.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>

using lumivex::dlg::ResizeDialogHost;
using lumivex::dlg::ResizeModel;

namespace {

// A main window whose answers the tests choose. The base class sees each message first, so its
// count stays right for the messages answered here too.
class AnsweringMain : public dcmtest::FakeMain {
public:
    dcmtest::msg::LRESULT users = 0;
    dcmtest::msg::LRESULT on_message(std::uint32_t m, dcmtest::msg::WPARAM w, dcmtest::msg::LPARAM l) override {
        const auto base = FakeMain::on_message(m, w, l);
        // The message passes the address of an int in its first parameter, and the answer is
        // written there. Red is the low byte of the colour.
        if (m == lumivex::dlg::RotateModel::kGetBackColor) *reinterpret_cast<int*>(w) = 0x0000FF;  // red
        return m == 1166 ? users : base;
    }
};

}  // namespace

TEST(Resize, LinesAndDisplayTextsMatchTheModel) {
    ResizeModel example;
    example.width = 1200;
    example.height = 800;
    // Alignments run from 0, top left, to 8, bottom right; 4 is the centre.
    example.align = 4;
    EXPECT_EQ(example.ScriptLine(), "Resize Width=1200 Height=800 Orientation=Center");
    EXPECT_EQ(ResizeModel::ScriptToCmd(example.ScriptLine()), "画像サイズ 幅=1200 高さ=800 配置=中央");
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "qord01_resize_oracle";
    std::filesystem::create_directories(dir);
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    // Goes one past the valid range on either side, so the fallback for an unknown alignment is
    // compared as well. The sizes change with the alignment, which makes every row distinct.
    for (int align = -1; align <= 9; ++align) {
        ResizeModel m;
        m.width = 100 + align;
        m.height = 3000 - align;
        m.align = align;
        in << "resize\t" << m.width << '\t' << m.height << '\t' << align << '\n';
        rows.push_back(m.ScriptLine() + "\t" + ResizeModel::ScriptToCmd(m.ScriptLine()));
    }
    // Must come before the child process starts, so that the rows are flushed to disk.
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

TEST(Resize, ReadBackFillAndHistory) {
    // Has to exist before the model reads a line, because the background colour is asked from it
    // and not taken from the parameters.
    AnsweringMain main;
    struct Case {
        const char* params;
        int width, height, align;
    };
    const Case cases[] = {
        {" Width=30 Height=20 Orientation=bottomright", 30, 20, 8},
        {" Width=0 Height=-4 Orientation=TopLeft", 1, 1, 0},
        {" Height=7 Orientation=Sideways", 64, 7, 4},  // the image's width, the centre
        {"", 64, 48, 4},
    };
    for (const Case& c : cases) {
        ResizeModel m;
        // The last two arguments are the image's size, used for a dimension the line leaves out. A
        // size given as 0 or negative is raised to 1 instead.
        m.SetScriptParam(c.params, 64, 48);
        EXPECT_EQ(m.width, c.width) << c.params;
        EXPECT_EQ(m.height, c.height) << c.params;
        EXPECT_EQ(m.align, c.align) << c.params;
        EXPECT_EQ(m.backColour, 0x0000FFu);
    }
    ResizeModel m;
    m.backColour = 0x0000FF;
    const auto grey = m.Fill(false);
    // Grey takes the colour's luminance: pure red gives 0.299 * 255 = 76.245, the same in all
    // components.
    EXPECT_EQ(grey[0], static_cast<float>(0.299 * 255));
    EXPECT_EQ(grey[2], grey[0]);
    m.backColour = 0x102030;
    // The low byte comes first: 0x30 is 48 for red, 0x20 is 32 for green and 0x10 is 16 for blue.
    EXPECT_EQ(m.Fill(true), (std::array<float, 3>{48.0f, 32.0f, 16.0f}));
    // A positive delta goes down and holds at 1, while a zero delta counts as up.
    EXPECT_EQ(ResizeModel::Spin(1, 1), 1);
    EXPECT_EQ(ResizeModel::Spin(1, 0), 2);
    lumivex::ImageParameters params;
    params.set("width", std::int32_t{9}).set("height", std::int32_t{5});
    // Set away from the centre first, so the check below proves that the missing alignment was
    // reset.
    m.align = 0;
    m.SetImageParameters(params);
    EXPECT_EQ(m.width, 9);
    EXPECT_EQ(m.height, 5);
    EXPECT_EQ(m.align, 4);  // no alignment recorded: the centre
    m.align = 12;
    EXPECT_EQ(m.ScriptLine(), "Resize Width=9 Height=5 Orientation=Center");
}

TEST(Resize, ReplayAsksAboutMasksAndCleansUp) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    struct Case {
        dcmtest::msg::LRESULT users;
        int pre;
        bool released;
    };
    // A "no" stops the replay before it starts, a "yes" sends 1167 and goes on, and 0, with no
    // masks in use, goes on without it.
    for (const Case& c : {Case{lumivex::IDNO, 0, false}, Case{lumivex::IDYES, 1, true}, Case{0, 1, false}}) {
        AnsweringMain main;
        main.users = c.users;
        dcmtest::FakeDoc doc;
        doc.selectionSet = true;
        auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, 1, 1.0, 0.0, 1);
        (void)image->SetLevel(0, 0.0, 255.0, 1.0);  // the fill's scale is the raw one
        ResizeDialogHost host;
        host.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        EXPECT_EQ(host.PreScriptProc(), c.pre);
        // The selection is gone even when the answer is "no", so refusing does not bring it back.
        EXPECT_FALSE(doc.selectionSet);  // cleared first
        EXPECT_EQ(main.Count(1167), c.released ? 1 : 0);
        if (!c.pre) continue;
        // One side grows from 8 to 10 and the other shrinks from 6 to 4, so the replay both fills
        // and crops.
        std::string params = " Width=10 Height=4 Orientation=Left";
        ASSERT_EQ(host.ScriptProc(params), 1);
        ASSERT_EQ(host.AfterScriptProc(), 1);
        EXPECT_EQ(main.Count(1168), 1);
        EXPECT_EQ(image->GetWidth(), 10);
        EXPECT_EQ(image->GetHeight(), 4);
        // A grey canvas takes the red background's luminance.
        EXPECT_EQ(image->GetPixel(9, 0, 0), static_cast<double>(static_cast<float>(0.299 * 255)));
    }
}
