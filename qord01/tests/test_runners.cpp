// The dialog-less runners: their script lines and display texts against an
// independent model, the replay's reading of names and parameters, the
// selection recorder's states and the messages that replays send.
#include "qord01/QorProc.h"
#include "qord01/QorSelection.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/ScriptText.h"

#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/NumberText.h"
#include "qordcm/Script.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

using namespace dcmtest;
namespace rm = lumivex::dlg::runner_msg;

namespace {

// Pixel (x, y) of plane p holds x + 10 * y + 100 * p. On the 8 x 6 images used here a plane spans
// 0 to 57, so no two pixels share a value, and a moved pixel tells where it came from. The manager
// is static, so the images of all tests share one.
std::shared_ptr<CZylImage> MakeImage(int width, int height, int planes) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, width, height, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) {
        (void)image->SetLevel(p, 0.0, 1000.0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image->SetPixelGrayRaw(x, y, static_cast<float>(x + 10 * y + 100 * p), p);
    }
    return image;
}

// A view that records the workflow messages and refuses one of them.
class WorkflowView : public FakeView {
public:
    WorkflowView() : FakeView(64, 48, 1) {}
    std::uint32_t refuse = 0;
    std::vector<Sent> log;
    CRect rect{};
    bool rectGiven = false;
    double blur = 0;
    std::string file;

    // The question for the selection rectangle goes to the base class and is not logged, so
    // positions in the log count workflow messages alone. A refused message is still logged and
    // its data stored; just the answer changes, to 1 instead of 0.
    msg::LRESULT on_message(std::uint32_t m, msg::WPARAM w, msg::LPARAM l) override {
        if (m == dcm::WM_GET_SELECTION_RECT) return FakeView::on_message(m, w, l);
        log.push_back({m, w, l});
        if (m == rm::kSetSelection) {
            rectGiven = w != 0;
            // A null pointer means the whole image. The rectangle is copied, since the pointer
            // belongs to the sender and need not outlive the message.
            if (w) rect = *reinterpret_cast<const CRect*>(w);
        }
        if (m == rm::kSetSelectionParam) blur = *reinterpret_cast<const double*>(l);
        if (m == rm::kSetMask) file = reinterpret_cast<const char*>(w);
        return m == refuse ? 1 : 0;
    }
};

// A main window that answers the mask users' question.
class AnsweringMain : public FakeMain {
public:
    msg::LRESULT answer = lumivex::IDYES;
    msg::LRESULT on_message(std::uint32_t m, msg::WPARAM w, msg::LPARAM l) override {
        // The base class runs first even when its answer is replaced, because it keeps the record
        // that Count and Codes read later.
        const msg::LRESULT base = FakeMain::on_message(m, w, l);
        return m == rm::kAskReleaseMaskUsers ? answer : base;
    }
};

struct QuestionScript {
    explicit QuestionScript(int answer) {
        // The question is installed for the whole process and captures this object by pointer, so
        // the object must stay in place while it is set. Two of them alive at once would replace
        // each other's question.
        lumivex::dlg::SetRunnerQuestion([this, answer](const std::string& dialogClass, int recording) {
            asked.push_back(dialogClass + (recording ? "+rec" : ""));
            return answer;
        });
    }
    // An empty function takes the question out again; otherwise a later test would call into a
    // destroyed object.
    ~QuestionScript() { lumivex::dlg::SetRunnerQuestion({}); }
    std::vector<std::string> asked;
};

}  // namespace

TEST(Runners, ScriptLinesAndDisplayTextsMatchTheModel) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "qord01_runner_oracle";
    std::filesystem::create_directories(dir);
    std::ofstream in(dir / "in.txt");
    std::vector<std::string> rows;  // script \t display as the runners make them
    // Writes one input line and stores the one row expected for it. The final loop pairs them by
    // position, so an input that made two output lines would shift the rows after it.
    auto add = [&](const std::string& input, const std::string& script, const std::string& display) {
        in << input << '\n';
        rows.push_back(script + "\t" + display);
    };
    for (int mode = 0; mode <= 12; ++mode) {
        if (mode == 10) continue;  // the stored settings' line, below
        const std::string script = CQorProc::ScriptOf(mode);
        add("proc\t" + script, script, CQorProc::DisplayOf(script));
    }
    for (const char* script : {"AutoLevel Method=Mean ColorCorrect=RGB Shadow=1 HighLight=3",
                               "AutoLevel Method=Histogram ColorCorrect=Brightness Shadow=1.1 HighLight=4.5",
                               "AutoLevel Method=Percent ColorCorrect=RGB Shadow=0.0005 HighLight=0.9995"})
        add(std::string("proc\t") + script, script, CQorProc::DisplayOf(script));

    // The fixed seed makes a failing row come back on the next run. The engine's numbers are set
    // by the C++ standard but those of the distributions are not, so another standard library may
    // test other rectangles.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coord(0, 500), flag(0, 1), shape(-1, 1);
    std::uniform_real_distribution<double> blur(-2.0, 20.0);
    for (int i = 0; i < 60; ++i) {
        lumivex::dlg::WorkflowRecorderState state;
        CQorSelection recorder(state);
        const int l = coord(random), t = coord(random);
        // The added 1 keeps right beyond left and bottom beyond top, so no rectangle is empty: its
        // sides run from 1 to 501.
        const CRect rect{l, t, l + 1 + coord(random), t + 1 + coord(random)};
        const int all = i % 7 == 0, sh = shape(random), rev = flag(random);
        // Every fifth round has a blur of exactly 0, which the random range would hardly hit. The
        // range also reaches below 0, where there is no blur to write.
        const double b = i % 5 == 0 ? 0.0 : blur(random);
        // The five steps of a round depend on their order: a selection must be recorded before it
        // can be cleared, and a mask before it can be changed or removed. A fresh state per round
        // keeps rounds apart.
        recorder.SetSelectionParam(rect, all, sh, rev, b);
        ASSERT_EQ(recorder.DoSelect(1), 1);
        char input[256];
        std::snprintf(input, sizeof input, "select\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s", rect.left, rect.top, rect.right,
                      rect.bottom, all, sh, rev, lumivex::dlg::FormatReal("%.17g", b).c_str());
        add(input, recorder.GetScript(), recorder.GetCmdText());
        ASSERT_EQ(recorder.DoSelect(0), 1);
        add("clear", recorder.GetScript(), recorder.GetCmdText());
        // The odd rounds put a blank and another command's key, Use=, into the path, so the
        // display text must respect the quotes around the file name.
        const std::string file = i % 2 ? "/data/Use=Top File.fts" : "/tmp/mask" + std::to_string(i) + ".fts";
        recorder.SetMaskParam(file, 1, 0);
        ASSERT_EQ(recorder.DoMask(1), 1);
        add("mask\t" + file, recorder.GetScript(), recorder.GetCmdText());
        const int use = flag(random), mrev = flag(random);
        recorder.SetMaskParam("", use, mrev);
        ASSERT_EQ(recorder.DoMask(2), 1);
        add("change\t" + std::to_string(use) + "\t" + std::to_string(mrev), recorder.GetScript(),
            recorder.GetCmdText());
        ASSERT_EQ(recorder.DoMask(3), 1);
        add("unmask", recorder.GetScript(), recorder.GetCmdText());
    }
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

// These literals hold without the Python script, so a mistake made alike in the oracle and in the
// code would still show.
TEST(Runners, ExampleTextsByteForByte) {
    EXPECT_EQ(CQorProc::DisplayOf("Rotate90 Mode=CCW"), "90度回転 方向=反時計回り");
    EXPECT_EQ(CQorProc::DisplayOf("Flip Mode=Horizontal"), "画像反転 方向=左右");
    lumivex::dlg::WorkflowRecorderState state;
    CQorSelection recorder(state);
    // The line gives position and size, not corners: 40 - 10 = 30 and 60 - 20 = 40. The Reverse
    // and EdgeBlur keys are left out when reverse is 0 and the blur negative.
    recorder.SetSelectionParam(CRect{10, 20, 40, 60}, 0, 0, 0, -1.0);
    ASSERT_EQ(recorder.DoSelect(1), 1);
    EXPECT_EQ(recorder.GetScript(), "SetSelection Position=10,20 Size=30,40 Mode=Box");
}

TEST(Runners, ReplayNamesAndModesSelectTheCommand) {
    struct Case {
        const char* name;
        const char* params;
        int mode;  // after SetScriptParam from unset (-1)
    };
    // Names, keys and values are matched without regard to case. A command that needs a mode
    // leaves the runner unset when the mode is missing or unknown, instead of falling back to a
    // default.
    const Case cases[] = {
        {"Rotate180", "", 0},
        {"rotate90", " Mode=ccw", 2},
        {"ROTATE90", " mode=CW", 1},
        {"Rotate90", " Mode=Up", -1},
        {"Rotate90", "", -1},
        {"flip", " Mode=horizontal", 6},
        {"Flip", " Mode=Vertical", 5},
        {"Flip", " Mode=Diagonal", -1},
        {"ToGrayscale", "", 3},
        {"tocolor", "", 4},
        {"InverseColor", "", 7},
        {"HistogramEq", "", 8},
        {"Crop", "", 9},
        {"AutoLevel", " Method=Median ColorCorrect=RGB Shadow=2 HighLight=5", 10},
        {"LevelCutoff", "", 11},
        {"levelzerocutoff", "", 12},
        {"Resize", "", -1},
    };
    for (const Case& c : cases) {
        CQorProc runner;
        // The result is 1 even for "Resize", which is no command here; the mode alone tells
        // whether the name was known.
        ASSERT_EQ(runner.PreScriptProc(c.name, c.params), 1) << c.name;  // no document: nothing to ask
        EXPECT_EQ(runner.GetMode(), c.mode) << c.name << c.params;
    }
    CQorProc runner;
    ASSERT_EQ(runner.PreScriptProc("AutoLevel", " Method=Median ColorCorrect=RGB Shadow=2 HighLight=5"), 1);
    EXPECT_EQ(runner.GetAutoLevel().nMethod, 2);
    EXPECT_EQ(runner.GetAutoLevel().bPlane, 1);
    EXPECT_EQ(runner.GetAutoLevel().dMin, 2.0);
    EXPECT_EQ(runner.GetAutoLevel().dMax, 5.0);
    // A name that does not match keeps the command of the earlier step.
    ASSERT_EQ(runner.PreScriptProc("Rotate90", " Mode=sideways"), 1);
    EXPECT_EQ(runner.GetMode(), 10);
}

TEST(Runners, InteractiveRefusalsAndRecording) {
    FakeDoc doc;
    FakeView view(8, 6, 1);
    doc.views.push_back(&view);
    struct Case {
        int mode;
        int planes;
        bool hasSelection;
        CRect selection;
        int answer;  // of the confirmation, when one is asked
        int expect;
    };
    // Crop needs a selection that is neither empty nor the whole image; {2, 1, 6, 4} leaves 4 x 3
    // pixels. Modes 13 and -1 lie outside the commands on either side.
    const Case cases[] = {
        {9, 1, false, {}, 0, 0},                // no selection: the whole image
        {9, 1, true, CRect{0, 0, 8, 6}, 0, 0},  // the whole image
        {9, 1, true, CRect{2, 1, 2, 5}, 0, 0},  // empty
        {9, 1, true, CRect{2, 1, 6, 4}, 0, 1},
        {3, 1, false, {}, 0, 0},  // grey of grey
        {4, 3, false, {}, 0, 0},  // colour of colour
        {4, 1, false, {}, 0, 1},
        {8, 1, false, {}, lumivex::IDCANCEL, 0},  // the confirmation refused
        {11, 1, false, {}, lumivex::IDCANCEL, 0},
        {12, 1, false, {}, lumivex::IDCANCEL, 0},
        {11, 1, false, {}, lumivex::IDOK, 1},
        {13, 1, false, {}, 0, 0},
        {-1, 1, false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        // Set up anew for each case, so the count of questions starts at zero and the answer is
        // the case's own.
        QuestionScript questions(c.answer);
        view.hasSelection = c.hasSelection;
        view.selection = c.selection;
        auto image = MakeImage(8, 6, c.planes);
        auto undo = std::make_shared<CZylImage>();
        // The copy is made before the run and serves below as the record of the pixels before the
        // crop.
        ASSERT_TRUE(undo->CopyImage(*image, {}, nullptr));
        CQorProc runner;
        runner.Set(&doc, image, undo, nullptr, 1);
        runner.SetMode(c.mode);
        EXPECT_EQ(runner.Do(), c.expect) << c.mode;
        const bool asked = c.mode == 8 || c.mode == 11 || c.mode == 12;
        EXPECT_EQ(questions.asked.size(), asked ? 1u : 0u) << c.mode;
        if (asked) {
            // The flag passed to the question tells that a recording is on, as Set was given 1 as
            // its last argument.
            EXPECT_EQ(questions.asked[0].substr(questions.asked[0].size() - 4), "+rec");
        }
        // The line is recorded before the run, unless the command stopped first.
        const bool stoppedFirst =
            (c.mode == 9 && !c.expect) || (asked && c.answer != lumivex::IDOK) || c.mode < 0 || c.mode > 12;
        // Grey of grey and colour of colour also return 0 but are not counted as stopped first:
        // their refusal comes from the run itself, when the line has already been recorded.
        EXPECT_EQ(runner.GetScript().empty(), stoppedFirst) << c.mode;
        if (c.mode == 9 && c.expect) {
            EXPECT_EQ(image->GetWidth(), 4);
            EXPECT_EQ(image->GetHeight(), 3);
            // The crop starts at (2, 1), so its first pixel must be the one that MakeImage filled
            // with 2 + 10 = 12.
            EXPECT_EQ(image->GetPixel(0, 0, 0), undo->GetPixel(2, 1, 0));
        }
    }
}

TEST(Runners, GeometryReplayAsksAndNotifiesTheMainWindow) {
    struct Case {
        const char* name;
        const char* params;
        msg::LRESULT answer;
        int pre;
        std::uint32_t notification;
    };
    // The main window is asked before commands that change the geometry or the colour mode. A No
    // ends the step with 0. InverseColor changes neither, so it goes on although the answer would
    // have been No.
    const Case cases[] = {
        {"Rotate180", "", lumivex::IDYES, 1, rm::kImageResized},
        {"Rotate90", " Mode=CW", lumivex::IDNO, 0, 0},
        {"Flip", " Mode=Vertical", lumivex::IDYES, 1, rm::kImageResized},
        {"ToColor", "", lumivex::IDNO, 0, 0},
        {"ToColor", "", lumivex::IDYES, 1, rm::kColourModeChanged},
        {"InverseColor", "", lumivex::IDNO, 1, 0},  // asks nothing, notifies nothing
    };
    for (const Case& c : cases) {
        AnsweringMain main;
        main.answer = c.answer;
        FakeDoc doc;
        FakeView view(8, 6, 1);
        doc.views.push_back(&view);
        auto image = MakeImage(8, 6, 1);
        CQorProc runner;
        runner.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0);
        EXPECT_EQ(runner.PreScriptProc(c.name, c.params), c.pre) << c.name;
        const bool asks = std::string(c.name) != "InverseColor";
        EXPECT_EQ(main.Count(rm::kAskReleaseMaskUsers), asks ? 1 : 0) << c.name;
        // A step refused in PreScriptProc must not run, so the replay ends here as well.
        if (!c.pre) continue;
        ASSERT_EQ(runner.ScriptProc(c.name, c.params), 1) << c.name;
        // The message is counted after this call, when the step is complete, and must have come
        // exactly once.
        runner.AfterScriptProc();
        const int sent = c.notification ? main.Count(c.notification) : 0;
        EXPECT_EQ(sent, c.notification ? 1 : 0) << c.name;
        if (c.notification) {
            // The message names the document by its address in wParam.
            EXPECT_EQ(main.Codes(c.notification)[0], reinterpret_cast<msg::WPARAM>(&doc));
        }
    }
}

// Two questions stand in a row: first the prompt about this document's own mask, then the main
// window's about the users of the image as a mask. The second is reached only after a Yes to the
// first.
TEST(Runners, GeometryReplayOnAMaskedImageAsksFirst) {
    for (const int answer : {lumivex::IDNO, lumivex::IDYES}) {
        Prompter prompter({answer});
        AnsweringMain main;
        FakeDoc doc;
        FakeView view(8, 6, 1);
        doc.views.push_back(&view);
        doc.selectionSet = true;
        auto image = MakeImage(8, 6, 1);
        doc.mask.SetMask(image, MakeImage(8, 6, 1));
        CQorProc runner;
        runner.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0);
        EXPECT_EQ(runner.PreScriptProc("Flip", " Mode=Horizontal"), answer == lumivex::IDYES ? 1 : 0);
        // The selection is gone even when the answer is No and the command does not run.
        EXPECT_FALSE(doc.selectionSet);  // cleared before the question
        ASSERT_EQ(prompter.texts.size(), 1u);
        // The prompt must name the command in its display wording, here the Japanese for a
        // horizontal flip.
        EXPECT_NE(prompter.texts[0].find("左右反転"), std::string::npos) << prompter.texts[0];
        // A kept mask ends the step before the main window is asked.
        EXPECT_EQ(main.Count(rm::kAskReleaseMaskUsers), answer == lumivex::IDYES ? 1 : 0);
    }
}

// Without a document there is nobody to ask, so the replays run straight through. Each one must
// leave the undo image empty and the size unchanged, and an AutoLevel without parameters is
// accepted too.
TEST(Runners, LevelReplaysMakeNoUndoCopy) {
    for (const char* name : {"AutoLevel", "LevelCutoff", "LevelZeroCutoff"}) {
        auto image = MakeImage(8, 6, 1);
        ASSERT_TRUE(image->SetDefaultLevel());
        auto undo = std::make_shared<CZylImage>();
        CQorProc runner;
        runner.Set(nullptr, image, undo, nullptr, 0);
        ASSERT_EQ(runner.PreScriptProc(name, ""), 1);
        EXPECT_EQ(runner.ScriptProc(name, ""), 1) << name;
        EXPECT_TRUE(undo->IsEmpty()) << name;
        EXPECT_EQ(image->GetWidth(), 8);
    }
    // The pixel commands do copy.
    auto image = MakeImage(8, 6, 1);
    auto undo = std::make_shared<CZylImage>();
    CQorProc runner;
    runner.Set(nullptr, image, undo, nullptr, 0);
    // ScriptProc reads the name and mode itself, so it works here without PreScriptProc. The
    // quarter turn swaps 8 x 6 to 6 x 8.
    ASSERT_EQ(runner.ScriptProc("Rotate90", " Mode=CW"), 1);
    EXPECT_FALSE(undo->IsEmpty());
    EXPECT_EQ(image->GetWidth(), 6);
    EXPECT_EQ(image->GetHeight(), 8);
}

TEST(Runners, RecorderStateMachine) {
    struct Step {
        char op;  // s set selection, c clear selection, m mask 1/2/3, n mask set elsewhere, r reset
        int arg;
        int result;
        const char* script;  // after the step ("" none)
        int select, mask;
    };
    // In the expected state, select is 1 while a selection is recorded; mask is 1 once a mask is
    // set, 2 once it is changed and 0 once it is removed. A refused step keeps the earlier text. A
    // reset clears the state but not the text, since the text belongs to the recorder.
    const std::vector<std::vector<Step>> scripts = {
        {{'c', 0, 0, "", 0, 0},  // nothing recorded to clear
         {'s', 1, 1, "SetSelection Position=1,2 Size=3,4 Mode=Ellipse Reverse=TRUE EdgeBlur=2.5", 1, 0},
         {'c', 0, 1, "ClearSelection", 0, 0},
         {'c', 0, 0, "ClearSelection", 0, 0}},  // cleared twice: the texts stay
        {{'m', 2, 0, "", 0, 0},                 // change without a mask
         {'m', 3, 0, "", 0, 0},
         {'m', 1, 1, "SetMask File=\"/m/a.fts\"", 0, 1},
         {'m', 2, 1, "ChangeMask Use=TRUE Reverse=FALSE", 0, 2},
         {'m', 3, 1, "ClearMask", 0, 0},
         {'m', 2, 0, "ClearMask", 0, 0}},
        {{'s', 1, 1, "SetSelection Position=1,2 Size=3,4 Mode=Ellipse Reverse=TRUE EdgeBlur=2.5", 1, 0},
         {'m', 1, 1, "SetMask File=\"/m/a.fts\"", 1, 1},
         {'r', 0, 1, "SetMask File=\"/m/a.fts\"", 0, 0},
         {'c', 0, 0, "SetMask File=\"/m/a.fts\"", 0, 0},
         {'m', 2, 0, "SetMask File=\"/m/a.fts\"", 0, 0}},
        // A mask that another step sets (no name, nothing asked): what
        // follows it is recorded.
        {{'n', 0, 1, "", 0, 1}, {'m', 2, 1, "ChangeMask Use=TRUE Reverse=FALSE", 0, 2}},
    };
    for (std::size_t n = 0; n < scripts.size(); ++n) {
        Prompter prompter;
        lumivex::dlg::WorkflowRecorderState state;
        CQorSelection recorder(state);
        int shown = 0;
        for (const Step& s : scripts[n]) {
            // Steps n and r return nothing to compare, so they count as 1.
            int result = 1;
            if (s.op == 's') {
                recorder.SetSelectionParam(CRect{1, 2, 4, 6}, 0, 1, 1, 2.5);
                result = recorder.DoSelect(1);
            } else if (s.op == 'c') {
                result = recorder.DoSelect(0);
            } else if (s.op == 'n') {
                recorder.NoteMaskSet();
            } else if (s.op == 'm') {
                recorder.SetMaskParam(s.arg == 1 ? "/m/a.fts" : "", 1, 0);
                result = recorder.DoMask(s.arg);
                // A refused mask step shows a message, while a refused clearing of the selection
                // does so silently. The count is compared with the prompts after the script.
                if (!result) ++shown;
            } else {
                state.reset();
            }
            EXPECT_EQ(result, s.result) << n << s.op << s.arg;
            EXPECT_EQ(recorder.GetScript(), s.script) << n << s.op << s.arg;
            EXPECT_EQ(state.select, s.select) << n << s.op << s.arg;
            EXPECT_EQ(state.mask, s.mask) << n << s.op << s.arg;
        }
        ASSERT_EQ(static_cast<int>(prompter.texts.size()), shown) << n;
        for (const auto& text : prompter.texts) EXPECT_EQ(text, lumivex::dlg::kNoMaskSet);
    }
    // The process-wide state is the default one.
    CQorSelection a, b;
    // Both recorders are made without a state and must share one object, so what one records the
    // other can clear.
    EXPECT_EQ(&a.State(), &b.State());
    EXPECT_EQ(&a.State(), &lumivex::dlg::WorkflowRecorderState::process());
}

TEST(Runners, MaskPathsThatTheLineCannotCarryAreRefused) {
    // A quote inside the path would end the quoted value early. The star and the empty name are
    // refused as well, and a refusal leaves both the line and the state untouched.
    for (const char* path : {"/data/a\"b.fts", "/data/star*field.fts", ""}) {
        Prompter prompter;
        lumivex::dlg::WorkflowRecorderState state;
        CQorSelection recorder(state);
        recorder.SetMaskParam(path, 1, 0);
        EXPECT_EQ(recorder.DoMask(1), 0) << path;
        EXPECT_EQ(recorder.GetScript(), "") << path;
        EXPECT_EQ(state.mask, 0) << path;
        ASSERT_EQ(prompter.texts.size(), 1u) << path;
        EXPECT_NE(prompter.texts[0].find(path), std::string::npos);
    }
    // Blanks and other keys' words inside the quotes read back whole.
    for (const char* path : {"/data/my masks/a Use=TRUE.fts", "/data/File=x.fts"}) {
        lumivex::dlg::WorkflowRecorderState state;
        CQorSelection recorder(state);
        recorder.SetMaskParam(path, 1, 0);
        ASSERT_EQ(recorder.DoMask(1), 1) << path;
        WorkflowView view;
        FakeDoc doc;
        doc.views.push_back(&view);
        // The recorded line goes through SplitCmd and a second recorder to the view, so the path
        // is compared after the full way out and back.
        CQorSelection replay(state);
        replay.Set(&doc, nullptr, nullptr, nullptr, 0);
        std::string cmd, params;
        ASSERT_TRUE(CScript::SplitCmd(recorder.GetScript(), cmd, params));
        ASSERT_EQ(replay.ScriptProc(cmd, params), 1);
        EXPECT_EQ(view.file, path);
    }
}

TEST(Runners, SelectionReplaysSendTheViewMessages) {
    struct Case {
        const char* name;
        const char* params;
        std::uint32_t refuse;
        int result;
        int select, mask;  // afterwards, from 0 and 2
    };
    // A refused SetSelection ends the step with 0 and leaves select at 0, but a refused SetMask
    // still returns 1 and sets the state. Clearing in a replay gives state 3, not the 0 that
    // recording gives. Rotate180 is not a selection command, so it returns 1 and changes nothing.
    const Case cases[] = {
        {"SetSelection", " Position=10,20 Size=30,40 Mode=Box", 0, 1, 1, 2},
        {"setselection", " Position=0,0 Size=all Mode=Ellipse Reverse=TRUE EdgeBlur=3", 0, 1, 1, 2},
        {"SetSelection", " Position=10,20 Size=30,40 Mode=Box", rm::kSetSelection, 0, 0, 2},
        {"SetSelection", " Position=10,20 Size=30,40 Mode=Box", rm::kSetSelectionParam, 0, 0, 2},
        {"ClearSelection", "", 0, 1, 3, 2},
        {"SetMask", " File=\"/m/a b.fts\"", 0, 1, 0, 1},
        {"SetMask", " File=\"/m/a b.fts\"", rm::kSetMask, 1, 0, 1},
        {"ChangeMask", " Use=TRUE Reverse=TRUE", 0, 1, 0, 2},
        {"ChangeMask", "", 0, 1, 0, 2},
        {"ClearMask", "", 0, 1, 0, 3},
        {"Rotate180", "", 0, 1, 0, 2},
    };
    for (const Case& c : cases) {
        WorkflowView view;
        view.refuse = c.refuse;
        FakeDoc doc;
        doc.views.push_back(&view);
        lumivex::dlg::WorkflowRecorderState state;
        // Starting from 2 shows which commands touch the mask state: SetMask moves it to 1 and
        // ClearMask to 3, while the selection commands must leave it alone.
        state.mask = 2;
        CQorSelection replay(state);
        replay.Set(&doc, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(replay.ScriptProc(c.name, c.params), c.result) << c.name << c.params;
        EXPECT_EQ(state.select, c.select) << c.name << c.params;
        EXPECT_EQ(state.mask, c.mask) << c.name << c.params;
        const std::string p = c.params;
        if (p == " Position=10,20 Size=30,40 Mode=Box" && !c.refuse) {
            // One step sends two messages, the rectangle with its shape first and then the reverse
            // flag with the blur. Position 10,20 and size 30,40 give the corners 10, 20, 40 and
            // 60.
            ASSERT_EQ(view.log.size(), 2u);
            EXPECT_TRUE(view.rectGiven);
            EXPECT_EQ(view.rect, (CRect{10, 20, 40, 60}));
            EXPECT_EQ(view.log[0].lParam, 0);  // box
            EXPECT_EQ(view.log[1].wParam, 0u);
            EXPECT_EQ(view.blur, -1.0);  // no blur: the blurred edge goes
        }
        if (p.find("Size=all") != std::string::npos) {
            EXPECT_FALSE(view.rectGiven);  // the whole image
            // The ellipse travels as 1 in the first message and Reverse=TRUE as 1 in the second.
            EXPECT_EQ(view.log[0].lParam, 1);
            EXPECT_EQ(view.log[1].wParam, 1u);
            EXPECT_EQ(view.blur, 3.0);
        }
        if (std::string(c.name) == "SetMask") {
            EXPECT_EQ(view.file, "/m/a b.fts");
            EXPECT_EQ(view.log.back().lParam, 1);
        }
        if (std::string(c.name) == "ChangeMask") {
            // The two flags share lParam, one in each 16-bit half, so both TRUE give 0x10001.
            // Missing keys count as FALSE and give 0.
            EXPECT_EQ(view.log.back().lParam, p.empty() ? 0 : 0x10001) << p;
        }
        if (std::string(c.name) == "ClearMask" || std::string(c.name) == "ClearSelection") {
            EXPECT_EQ(view.log.back().message,
                      std::string(c.name) == "ClearMask" ? rm::kClearMask : rm::kClearSelection);
        }
        if (std::string(c.name) == "Rotate180") {
            EXPECT_TRUE(view.log.empty());
        }
    }
    // Without views nothing is sent, but the states change.
    FakeDoc doc;
    lumivex::dlg::WorkflowRecorderState state;
    CQorSelection replay(state);
    replay.Set(&doc, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(replay.ScriptProc("SetSelection", " Position=1,1 Size=2,2 Mode=Box"), 1);
    EXPECT_EQ(state.select, 1);
}

TEST(Runners, SetAutoLevelStoresEveryMethodCutToItsStep) {
    FakeMain main;
    FakeDoc doc;
    FakeView view(8, 6, 1);
    view.hasSelection = true;
    // The rectangle covers x 2 to 5 and y 1 to 4, whose values run from 12 to 45, while the whole
    // image runs from 0 to 57. Limits taken from the wrong area would therefore differ.
    view.selection = CRect{2, 1, 6, 5};
    doc.views.push_back(&view);
    auto image = MakeImage(8, 6, 1);
    CQorProc runner;
    runner.Set(&doc, image, nullptr, nullptr, 0);
    EXPECT_EQ(runner.SetAutoLevel(), 1);
    std::vector<msg::LPARAM> positions;
    for (const auto& s : main.log)
        if (s.message == lumivex::WM_PROGRESS && s.wParam == lumivex::PROGRESS_POS) positions.push_back(s.lParam);
    // Four methods give four equal steps of progress, and the end message must come last.
    EXPECT_EQ(positions, (std::vector<msg::LPARAM>{25, 50, 75, 100}));
    EXPECT_EQ(main.Codes(lumivex::WM_PROGRESS).back(), lumivex::PROGRESS_END);
    // Each method's stored limits are those of the selection alone, cut down.
    auto part = std::make_shared<CZylImage>();
    // The expected limits are measured on a copy, so the image that the runner worked on is not
    // touched again.
    ASSERT_TRUE(part->CopyImage(*image, {}, nullptr));
    CPrcAutoLevel settings;
    for (int m = 0; m < 4; ++m) {
        double low = 0, high = 0;
        CRect rect{2, 1, 6, 5};
        // The context restricts the measurement to the rectangle. It is given a pointer, so the
        // rectangle is a named local that lives through the call.
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&rect);
        lumivex::LentImage<CImgAutoLevel>(part.get())->Get(low, high, static_cast<CImgAutoLevel::Method>(m), &context);
        if (m < 3) {
            // Method 0 has the fine step of 0.000001, methods 1 and 2 that of 0.0001, and method 3
            // is stored without a cut.
            const double step = m == 0 ? 0.000001 : 0.0001;
            low = CFltPtrCtrl::V(low, step);
            high = CFltPtrCtrl::V(high, step);
        }
        // The settings keep reals as "%13.6e".
        low = lumivex::LeadingReal(lumivex::dlg::FormatReal("%13.6e", low));
        high = lumivex::LeadingReal(lumivex::dlg::FormatReal("%13.6e", high));
        // The start values of -1 lie outside the image's values, so a read that stored nothing
        // would not pass for a real limit.
        double storedLow = -1, storedHigh = -1;
        int plane = 0, colour = 0;
        settings.ReadReg(&storedLow, &storedHigh, &plane, &colour, m);
        EXPECT_EQ(storedLow, low) << m;
        EXPECT_EQ(storedHigh, high) << m;
    }
}
