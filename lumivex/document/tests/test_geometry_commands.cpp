// The geometry and colour-mode commands over real documents with scripted
// dialogs and a runner that really turns, flips, crops and converts: the
// mask questions, the undo data, what remains after success, each failure,
// the history-edit redirect and the workflow steps; and the copy of the
// selection, checked against numpy on an astropy-written image.
#include "CommandTestSupport.h"

#include "qorcim/Progress.h"
#include "qorfts/Fits.h"

namespace {

using namespace cmdtest;

constexpr int kYes = lumivex::kAnswerYes;
constexpr int kNo = lumivex::kAnswerNo;

using Handler = std::function<int(CLumivexDoc&)>;

// One row per command, shared by the tests for refusal, success and recording, so a command added
// to the table is put through those three at once. The own-mask question comes before the users'
// question when a row has both.
struct Command {
    const char* name;
    // Returns 1 when the command changed the document, and 0 when it was refused, cancelled or
    // failed.
    Handler run;
    const char* dialogClass;
    // The undo kind seen while the dialog or runner is at work, not after the command returns. It
    // shows that the undo data was prepared before the image was touched.
    int undoKind;
    const char* own;    // the own-mask question, null: none
    const char* users;  // the users' question
    // The flag is about what is dropped, not strictly about size: mirror, updown and rotate180 set
    // it although a 16 x 12 image stays 16 x 12, because a mask or selection would no longer lie
    // over the same pixels.
    bool sizeChanging;  // masks and selection go after success
};

// The table is built on the first call and then shared, so a test must not rely on changing it.
// The questions are compared as whole strings, so a change to the wording in the program has to be
// repeated here.
const std::vector<Command>& Commands() {
    static const std::vector<Command> rows{
        {"crop", [](CLumivexDoc& d) { return d.OnEditCrop(); }, "CQorProc", 1,
         "マスク画像が指定されています。解除して切り抜きを実行しますか？",
         "マスク画像として参照されています。解除して切り抜きを実行しますか？", true},
        {"resolution", [](CLumivexDoc& d) { return d.OnResolution(); }, "CDlgResolution", 2,
         "マスク画像が指定されています。解除して画像解像度を変更しますか？",
         "マスク画像として参照されています。解除して画像解像度を変更しますか？", true},
        {"resize", [](CLumivexDoc& d) { return d.OnResize(); }, "CDlgResize", 2,
         "マスク画像が指定されています。解除して画像サイズを変更しますか？",
         "マスク画像として参照されています。解除して画像サイズを変更しますか？", true},
        {"binning", [](CLumivexDoc& d) { return d.OnSoftBinning(); }, "CDlgSoftBinning", 2,
         "マスク画像が指定されています。解除してソフトビニングを実行しますか？",
         "マスク画像として参照されています。解除してソフトビニングを実行しますか？", true},
        {"mirror", [](CLumivexDoc& d) { return d.OnMirror(); }, "CQorProc", 0,
         "マスク画像が指定されています。解除して左右反転を実行しますか？",
         "マスク画像として参照されています。解除して左右反転を実行しますか？", true},
        {"updown", [](CLumivexDoc& d) { return d.OnUpDown(); }, "CQorProc", 0,
         "マスク画像が指定されています。解除して上下反転を実行しますか？",
         "マスク画像として参照されています。解除して上下反転を実行しますか？", true},
        {"rotate90c", [](CLumivexDoc& d) { return d.OnRotate90C(); }, "CQorProc", 0,
         "マスク画像が指定されています。解除して画像回転を実行しますか？",
         "マスク画像として参照されています。解除して画像回転を実行しますか？", true},
        {"rotate90r", [](CLumivexDoc& d) { return d.OnRotate90R(); }, "CQorProc", 0,
         "マスク画像が指定されています。解除して画像回転を実行しますか？",
         "マスク画像として参照されています。解除して画像回転を実行しますか？", true},
        {"rotate180", [](CLumivexDoc& d) { return d.OnRotate180(); }, "CQorProc", 0,
         "マスク画像が指定されています。解除して画像回転を実行しますか？",
         "マスク画像として参照されています。解除して画像回転を実行しますか？", true},
        {"rotate", [](CLumivexDoc& d) { return d.OnRotate(); }, "CDlgRotate", 2,
         "マスク画像が指定されています。解除して画像回転を実行しますか？",
         "マスク画像として参照されています。解除して画像回転を実行しますか？", true},
        {"calculate", [](CLumivexDoc& d) { return d.OnCalculate(); }, "CDlgCalculate", 2, nullptr, nullptr, false},
        {"scroll", [](CLumivexDoc& d) { return d.OnScroll(); }, "CDlgScroll", 2, nullptr, nullptr, false},
        {"colour", [](CLumivexDoc& d) { return d.OnColorMode(); }, "CQorProc", 0, nullptr,
         "マスク画像として参照されています。解除してカラーモードにしますか？", false},
        // Kind 5 is the setting UndoDefault, 2 in these tests.
        {"bayer", [](CLumivexDoc& d) { return d.OnBayerToRgb(); }, "CDlgBayerToRgb", 2,
         "マスク画像が指定されています。解除してベイヤー・RGB変換を実行しますか？",
         "マスク画像として参照されています。解除してベイヤー・RGB変換を実行しますか？", true},
    };
    return rows;
}

class Geometry : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        Register({"CQorProc", "CDlgCalculate", "CDlgResolution", "CDlgResize", "CDlgSoftBinning", "CDlgRotate",
                  "CDlgScroll", "CDlgBayerToRgb"});
        // These seven are told to write a result into the image. CQorProc is not in the list,
        // since the runner does its real work by itself.
        for (const char* c : {"CDlgCalculate", "CDlgResolution", "CDlgResize", "CDlgSoftBinning", "CDlgRotate",
                              "CDlgScroll", "CDlgBayerToRgb"})
            dialogs.scripts[c].writes = true;
        // Fixes the setting that the bayer row depends on: its expected undo kind 2 is this value
        // and not a constant of the command.
        ASSERT_EQ(CRegistry::Write("General", "UndoDefault", 2, CRegistry::TYPE_INT), 1);
    }
    // A grey 16 x 12 document (not square) with a selection, its own mask
    // and a mask user.
    struct Scene {
        // Holding all three keeps the mask's source and the mask's user open while the command
        // runs, so both directions of the mask relation can be checked afterwards.
        std::shared_ptr<CLumivexDoc> doc, maskSource, user;
    };
    // Makes a document that is on both sides of a mask: it has a mask from maskSource, and user
    // has it as a mask. A command with both questions therefore has cause to ask each of them.
    Scene Loaded(int w = 16, int h = 12) {
        Scene s;
        s.doc = Doc(w, h);
        s.maskSource = GiveMask(*s.doc);
        s.user = MaskUser(*s.doc);
        return s;
    }
};

// Each question is refused in turn. Pass 0 refuses the own-mask question; pass 1 refuses the
// users' question, which for most rows is reached only after a Yes to the first. Colour has no own
// question, so its single answer is No.
TEST_F(Geometry, MaskQuestionsAnsweredNoEndBeforeAnythingIsPrepared) {
    for (const Command& c : Commands()) {
        if (!c.own && !c.users) continue;
        for (int which = 0; which < 2; ++which) {
            const char* question = which == 0 ? c.own : c.users;
            if (!question) continue;
            SCOPED_TRACE(std::string(c.name) + (which ? " users" : " own"));
            Scene s = Loaded();
            Select(*s.doc, {2, 2, 9, 8});
            prompter.boxes.clear();
            // No to the asked question (Yes to the own one before the users').
            prompter.boxAnswers = which == 0 || !c.own ? std::deque<int>{kNo} : std::deque<int>{kYes, kNo};
            dialogs.made.clear();
            // Keeping the shared pointer lets the later comparison test identity: even a
            // replacement image with equal pixels would fail it. The old image also stays alive,
            // so its address cannot be reused.
            const auto image = s.doc->m_pImage;
            EXPECT_EQ(c.run(*s.doc), 0);
            ASSERT_FALSE(prompter.boxes.empty());
            // The last box is the one that matters, because on the users' pass the own-mask
            // question stands before it.
            EXPECT_EQ(prompter.boxes.back(), question);
            EXPECT_TRUE(dialogs.made.empty());
            EXPECT_EQ(s.doc->m_pImage, image);
            // An empty undo image shows that the refusal came before any undo data was made, so an
            // Undo after it has nothing false to bring back.
            EXPECT_TRUE(s.doc->m_pUndoImage->IsEmpty());
            EXPECT_TRUE(s.user->m_Mask.HaveWindowMask());
            EXPECT_FALSE(s.doc->IsModified());
        }
    }
}

TEST_F(Geometry, SuccessPreparesItsUndoKindAndLeavesNoMaskOrSelectionOfTheOldSize) {
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        Scene s = Loaded();
        Select(*s.doc, {2, 2, 9, 8});
        prompter.boxes.clear();
        // Two answers are as many as a row can ask for. Assigning replaces the queue, so answers
        // left by a command that asks fewer questions do not pile up for the next one.
        prompter.boxAnswers.assign(2, kYes);
        dialogs.made.clear();
        FakeView* view = frame.ViewOf(s.doc.get());
        ASSERT_NE(view, nullptr);
        const int fits = view->fits;
        const int updates = view->updates;
        // With pixel values x + 100 y this is 202. A mirror puts 213 here, an up-down flip 902 and
        // a half turn 913, so one pixel is enough to tell these results from the original.
        const float before = s.doc->m_pImage->GetPixelGrayRaw(2, 2, 0);
        ASSERT_EQ(c.run(*s.doc), 1);
        // Exactly one dialog or runner call is expected per command, and the checks on its record
        // below rely on there being an element 0.
        ASSERT_EQ(dialogs.made.size(), 1u);
        const Made& m = dialogs.made[0];
        EXPECT_EQ(m.dialogClass, c.dialogClass);
        EXPECT_EQ(m.undoKindAtRun, c.undoKind);
        EXPECT_EQ(m.recording, 0);
        EXPECT_EQ(m.params, nullptr);
        EXPECT_TRUE(s.doc->IsModified());
        EXPECT_GT(view->updates, updates);
        EXPECT_TRUE(cmdTools.bar.cmds.empty());
        // Colour fits neither branch: it takes the mask away from the users, yet has no question
        // about the document's own mask. Its effect on the users is checked in the colour mode
        // test.
        if (c.sizeChanging) {
            EXPECT_FALSE(s.doc->m_Mask.HaveMask());
            EXPECT_FALSE(s.user->m_Mask.HaveWindowMask());
            EXPECT_EQ(s.doc->m_Selection.GetState(), CSelectionEx::kStateNone);
            EXPECT_GT(view->fits, fits);
        } else if (std::string(c.name) != "colour") {
            EXPECT_TRUE(s.doc->m_Mask.HaveWindowMask());
            EXPECT_TRUE(s.user->m_Mask.HaveWindowMask());
            EXPECT_EQ(s.doc->m_Selection.GetState(), CSelectionEx::kStateFinished);
        }
        // The undo brings the image back (the runner's and the dialogs'
        // results differ from it).
        EXPECT_TRUE(s.doc->m_pImage->GetWidth() != 16 || s.doc->m_pImage->GetPlanes() != 1 ||
                    s.doc->m_pImage->GetPixelGrayRaw(2, 2, 0) != before);
        (void)s.doc->Undo(1);
        // The width shows a restored size and the pixel a restored orientation or value; a flip
        // alone would pass the width check.
        EXPECT_EQ(s.doc->m_pImage->GetWidth(), 16);
        EXPECT_EQ(s.doc->m_pImage->GetPixelGrayRaw(2, 2, 0), before);
    }
}

TEST_F(Geometry, TheRunnerResultsAreTheTurnsFlipsAndCropOfTheImage) {
    // Pixel (x, y) = x + 100 y on 16 x 12; the runner's work as the
    // document sees it afterwards.
    struct Row {
        const char* name;
        Handler run;
        int w, h;
        int x, y;  // a pixel of the result
        float want;
    };
    // Traced from the source: a clockwise turn brings (0, 11) = 1100 to the origin, a
    // counter-clockwise turn (15, 0) = 15, a half turn (15, 11) = 1115. The crop {2, 2, 9, 8}
    // excludes its right and bottom edges, giving 7 x 6 with 202 first. Mirror and ccw share the
    // value 15, and updown and cw share 1100, so the size is needed to tell them apart.
    const Row rows[] = {
        {"mirror", [](CLumivexDoc& d) { return d.OnMirror(); }, 16, 12, 0, 0, 15},
        {"updown", [](CLumivexDoc& d) { return d.OnUpDown(); }, 16, 12, 0, 0, 1100},
        {"cw", [](CLumivexDoc& d) { return d.OnRotate90C(); }, 12, 16, 0, 0, 1100},
        {"ccw", [](CLumivexDoc& d) { return d.OnRotate90R(); }, 12, 16, 0, 0, 15},
        {"180", [](CLumivexDoc& d) { return d.OnRotate180(); }, 16, 12, 0, 0, 1115},
        {"crop", [](CLumivexDoc& d) { return d.OnEditCrop(); }, 7, 6, 0, 0, 202},
    };
    for (const Row& r : rows) {
        // A new document for each row, since the expected values hold only for the untouched
        // pattern. It has no mask, so no question needs an answer.
        auto doc = Doc();
        Select(*doc, {2, 2, 9, 8});
        ASSERT_EQ(r.run(*doc), 1) << r.name;
        EXPECT_EQ(doc->m_pImage->GetWidth(), r.w) << r.name;
        EXPECT_EQ(doc->m_pImage->GetHeight(), r.h) << r.name;
        EXPECT_EQ(doc->m_pImage->GetPixelGrayRaw(r.x, r.y, 0), r.want) << r.name;
    }
}

// The same three commands do ask at 16 x 12, the half turn included, so it is the square shape
// that silences them. The masks would still fit a 10 x 10 result by size, but they belong to the
// old orientation and have to go all the same.
TEST_F(Geometry, SquareTurnsAskNothingYetDropEveryMask) {
    for (const Handler& turn : {Handler([](CLumivexDoc& d) { return d.OnRotate90C(); }),
                                Handler([](CLumivexDoc& d) { return d.OnRotate90R(); }),
                                Handler([](CLumivexDoc& d) { return d.OnRotate180(); })}) {
        Scene s = Loaded(10, 10);
        prompter.boxes.clear();
        ASSERT_EQ(turn(*s.doc), 1);
        EXPECT_TRUE(prompter.boxes.empty());
        EXPECT_FALSE(s.doc->m_Mask.HaveMask());
        EXPECT_FALSE(s.user->m_Mask.HaveWindowMask());
    }
}

// Covers the two ways to fail: the runner returning 0, and a dialog that is cancelled or ends with
// an error. The error rows return 1 from the dialog, so the command must not take that result
// alone for success.
TEST_F(Geometry, FailuresLeaveTheImageAsItWas) {
    struct Row {
        const char* name;
        Handler run;
        const char* dialogClass;
        Script script;
        bool noMemoryMessage;
        bool cancelMessage = false;
    };
    // The runner's turn took the user's ESC: it fails as it fails for want
    // of memory.
    const auto takesEsc = [](CLumivexDoc&) {
        // The request is consumed at once, so no ESC is left pending when the command gets the
        // result 0. It still has to report a cancel and not a lack of memory.
        lumivex::EscapeMonitor::request();
        (void)lumivex::EscapeMonitor::consume();
    };
    // Only the turns speak when the runner fails; the flip, the crop and the colour conversion
    // return 0 without a box. For the dialog rows the command itself adds no message either.
    const Row rows[] = {
        {"turn fails", [](CLumivexDoc& d) { return d.OnRotate90C(); }, "CQorProc", {0}, true},
        {"turn cancelled",
         [](CLumivexDoc& d) { return d.OnRotate90R(); },
         "CQorProc",
         {0, false, false, takesEsc},
         false,
         true},
        {"half turn fails", [](CLumivexDoc& d) { return d.OnRotate180(); }, "CQorProc", {0}, true},
        {"flip fails", [](CLumivexDoc& d) { return d.OnMirror(); }, "CQorProc", {0}, false},
        {"crop fails", [](CLumivexDoc& d) { return d.OnEditCrop(); }, "CQorProc", {0}, false},
        {"colour fails", [](CLumivexDoc& d) { return d.OnColorMode(); }, "CQorProc", {0}, false},
        {"resize cancelled", [](CLumivexDoc& d) { return d.OnResize(); }, "CDlgResize", {2}, false},
        {"resize error", [](CLumivexDoc& d) { return d.OnResize(); }, "CDlgResize", {1, true, true}, false},
        {"arithmetic error", [](CLumivexDoc& d) { return d.OnCalculate(); }, "CDlgCalculate", {1, true, true}, false},
        {"scroll error", [](CLumivexDoc& d) { return d.OnScroll(); }, "CDlgScroll", {1, true, true}, false},
        {"bayer error", [](CLumivexDoc& d) { return d.OnBayerToRgb(); }, "CDlgBayerToRgb", {1, true, true}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto doc = Doc();
        Select(*doc, {2, 2, 9, 8});
        // Recording is switched on so that the empty command list means something: without
        // recording a successful command would leave it empty too.
        cmdTools.bar.recording = true;
        cmdTools.bar.cmds.clear();
        prompter.boxes.clear();
        prompter.boxTypes.clear();
        // The script is replaced as a whole, so nothing set by an earlier row for the same class,
        // such as the ESC action, reaches this one.
        dialogs.scripts[r.dialogClass] = r.script;
        const float before = doc->m_pImage->GetPixelGrayRaw(3, 4, 0);
        EXPECT_EQ(r.run(*doc), 0);
        EXPECT_EQ(doc->m_pImage->GetWidth(), 16);
        EXPECT_EQ(doc->m_pImage->GetPlanes(), 1);
        EXPECT_EQ(doc->m_pImage->GetPixelGrayRaw(3, 4, 0), before);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(cmdTools.bar.cmds.empty());
        // The count is exact, so a second message after the expected one fails as well. No row
        // sets both message flags.
        EXPECT_EQ(prompter.boxes.size(), r.noMemoryMessage || r.cancelMessage ? 1u : 0u);
        // EXPECT does not stop the test, so the emptiness check keeps a missing message from
        // turning into an access to element 0 of an empty vector.
        if (r.noMemoryMessage && !prompter.boxes.empty()) {
            EXPECT_EQ(prompter.boxes[0], "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。");
        }
        // A cancel is said to be one, with the information icon.
        if (r.cancelMessage && !prompter.boxes.empty()) {
            EXPECT_EQ(prompter.boxes[0], "処理がキャンセルされました。");
            EXPECT_EQ(prompter.boxTypes[0], 0x40u);
        }
        dialogs.scripts[r.dialogClass] = Script{1, false, std::string(r.dialogClass) != "CQorProc"};
        cmdTools.bar.recording = false;
    }
}

TEST_F(Geometry, CropIsRefusedForTheWholeImageWithoutAWord) {
    auto doc = Doc();
    Select(*doc, {0, 0, 16, 12});
    // The update handler and the command refuse separately, so a call that does not pass through
    // the menu state is stopped too, before any undo data is made.
    EXPECT_FALSE(doc->OnUpdateCrop());
    EXPECT_EQ(doc->OnEditCrop(), 0);
    EXPECT_EQ(doc->m_pImage->GetWidth(), 16);
    EXPECT_TRUE(doc->m_pUndoImage->IsEmpty());
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(Geometry, ColourModeDropsTheUsersMasksEvenWhenItFailsAndGreyModeKeepsThem) {
    {
        Scene s = Loaded();
        // Without a mask of its own the document can only be asked about its users, so the one
        // answer below goes to that question.
        s.doc->m_Mask.DeleteMask();
        dialogs.scripts["CQorProc"].result = 0;
        prompter.boxAnswers = {kYes};
        EXPECT_EQ(s.doc->OnColorMode(), 0);
        EXPECT_EQ(prompter.boxes.back(), "マスク画像として参照されています。解除してカラーモードにしますか？");
        // The conversion failed, yet the user's mask is gone: it is released once the question is
        // answered Yes, before the result is known, and is not given back.
        EXPECT_FALSE(s.user->m_Mask.HaveWindowMask());
        // The second block uses the same fixture and so the same script table; the runner has to
        // succeed again there.
        dialogs.scripts["CQorProc"].result = 1;
    }
    {
        auto doc = Doc(16, 12, true);
        auto user = MaskUser(*doc);
        prompter.boxes.clear();
        FakeView* view = frame.ViewOf(doc.get());
        const int dibs = view->dibs;
        const int titles = frame.titleUpdates;
        // Any state other than 0 would do. It makes the reset by the change to grey visible below.
        doc->m_nPaletteState = 3;
        ASSERT_EQ(doc->OnGrayMode(), 1);
        EXPECT_TRUE(prompter.boxes.empty());
        EXPECT_TRUE(user->m_Mask.HaveWindowMask());
        EXPECT_EQ(doc->m_pImage->GetPlanes(), 1);
        EXPECT_EQ(doc->m_nPaletteState, 0);
        EXPECT_GT(view->dibs, dibs);
        EXPECT_GT(frame.titleUpdates, titles);
    }
}

// While a workflow is recorded, a successful command adds one step and leaves the modified flag
// off; the success test shows the opposite pair, flag on and no step.
TEST_F(Geometry, RecordingAppendsTheStepAndKeepsTheModifiedFlag) {
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        auto doc = Doc();
        // Needed by crop, which is refused without a selection.
        Select(*doc, {2, 2, 9, 8});
        cmdTools.bar.recording = true;
        cmdTools.bar.cmds.clear();
        ASSERT_EQ(c.run(*doc), 1);
        EXPECT_FALSE(doc->IsModified());
        ASSERT_EQ(cmdTools.bar.cmds.size(), 1u);
        EXPECT_EQ(cmdTools.bar.cmds[0].first, std::string(c.dialogClass) + " step");
        EXPECT_EQ(dialogs.Last()->recording, 1);
        cmdTools.bar.recording = false;
    }
}

// Last() is the most recent dialog, so the checks for a command must follow its run directly.
// Resize, rotate and the Bayer conversion are given the frame's background colour, while the
// resolution dialog is given none.
TEST_F(Geometry, BackgroundColourAndOperationReachTheirDialogs) {
    auto doc = Doc();
    ASSERT_EQ(doc->OnResize(), 1);
    EXPECT_EQ(dialogs.Last()->back, frame.back);
    ASSERT_EQ(doc->OnRotate(), 1);
    EXPECT_EQ(dialogs.Last()->back, frame.back);
    ASSERT_EQ(doc->OnResolution(), 1);
    EXPECT_FALSE(dialogs.Last()->back);
    auto bayer = Doc();
    lumivex::ImageParameters p;
    ASSERT_EQ(bayer->OnBayerToRgb(&p, "honeycomb_to_rgb"), 1);
    EXPECT_EQ(dialogs.Last()->operation, "honeycomb_to_rgb");
    // Compares addresses: the dialog has to receive the caller's own parameter object, not a copy
    // of it.
    EXPECT_EQ(dialogs.Last()->params, &p);
    EXPECT_EQ(dialogs.Last()->back, frame.back);
    ASSERT_EQ(bayer->OnBayerToRgb(), 1);
    // Called without an operation, the command passes the text "null" on; the name from the
    // previous call must not linger.
    EXPECT_EQ(dialogs.Last()->operation, "null");
}

// --- The history-edit redirect ---

class GeometryHistory : public Geometry {
protected:
    // A document opened from a file with two steps, its history edited at
    // the first step.
    std::shared_ptr<CLumivexDoc> Editing() {
        // The counter gives each call its own file name, because one test calls this several times
        // and must not write over a file that an earlier document was opened from.
        const fs::path root = folder / ("root" + std::to_string(++roots_) + ".fits");
        WriteFloatFits(manager, root, 0.f);
        auto doc = docs.OpenDocumentFile(root.string());
        EXPECT_TRUE(doc);
        // The function returns a value, so gtest's ASSERT macros cannot be used in it. A failed
        // opening is recorded by EXPECT and handed on as null for the caller to check.
        if (!doc) return nullptr;
        Plus(*doc, 3.0);
        Plus(*doc, 5.0);
        EXPECT_TRUE(doc->SeekHistory(1, true));
        EXPECT_TRUE(doc->IsFlowEditing());
        return doc;
    }
    int roots_ = 0;
};

// The answer decides where the command runs: 6 on a duplicate in a new window, 7 on the edited
// document itself, and 2 nowhere, with the result 0.
TEST_F(GeometryHistory, MenuCommandsAskForTheTargetAndReplaysNever) {
    struct Row {
        int answer;
        bool duplicate;  // the command ran on a new window
        int result;
    };
    for (const Row r : {Row{6, true, 1}, Row{7, false, 1}, Row{2, false, 0}}) {
        SCOPED_TRACE(r.answer);
        auto doc = Editing();
        ASSERT_TRUE(doc);
        const std::size_t before = docs.GetDocumentCount();
        prompter.historyAnswers = {r.answer};
        prompter.historyAsked = 0;
        dialogs.made.clear();
        EXPECT_EQ(doc->OnMirror(), r.result);
        EXPECT_EQ(prompter.historyAsked, 1);
        EXPECT_EQ(docs.GetDocumentCount(), before + (r.duplicate ? 1 : 0));
        if (r.result) {
            ASSERT_EQ(dialogs.made.size(), 1u);
            // Compares two truth values: the runner must have worked on the original exactly when
            // no duplicate was expected.
            EXPECT_EQ(dialogs.made[0].doc == doc.get(), !r.duplicate);
        } else {
            EXPECT_TRUE(dialogs.made.empty());
        }
    }
    // A failing command on a duplicate closes the duplicate again.
    {
        auto doc = Editing();
        const std::size_t before = docs.GetDocumentCount();
        prompter.historyAnswers = {6};
        dialogs.scripts["CQorProc"].result = 0;
        EXPECT_EQ(doc->OnMirror(), 0);
        // The duplicate was opened before the runner failed, so an unchanged count means that it
        // was closed again.
        EXPECT_EQ(docs.GetDocumentCount(), before);
        dialogs.scripts["CQorProc"].result = 1;
    }
    // With parameters nothing is asked (a replay); the flip and the
    // counter-clockwise turn have none and always ask.
    auto doc = Editing();
    lumivex::ImageParameters p;
    prompter.historyAsked = 0;
    dialogs.made.clear();
    EXPECT_EQ(doc->OnMirror(&p), 1);
    EXPECT_EQ(doc->OnEditCrop(&p), 0);  // no selection: refused
    EXPECT_EQ(prompter.historyAsked, 0);
    // One cancel for each of the two commands below. The counter was reset before the replays, so
    // a total of 2 also confirms that those asked nothing.
    prompter.historyAnswers = {2, 2};
    EXPECT_EQ(doc->OnUpDown(), 0);
    EXPECT_EQ(doc->OnRotate90R(), 0);
    EXPECT_EQ(prompter.historyAsked, 2);
}

// --- Copy ---

class FileFrontSpy : public lumivex::IDocFileFront {
public:
    // Passes calls on to the real file front and keeps only a reference to it, so that object must
    // outlive the spy. Writes are recorded, and those to the clipboard name are caught here,
    // without reaching the real one.
    explicit FileFrontSpy(lumivex::IDocFileFront& inner) : inner_(inner) {}
    int GetFileType(const std::string& name) const override { return inner_.GetFileType(name); }
    bool IsFileFormatSaveable(int type) const override { return inner_.IsFileFormatSaveable(type); }
    std::string GetMyDocumentPath() const override { return inner_.GetMyDocumentPath(); }
    int ReadFile(const std::shared_ptr<CVmManager>& m, CZylImage* image, const std::string& name,
                 const CReadParam& param, ImageDataType type, bool* autoLevel) override {
        return inner_.ReadFile(m, image, name, param, type, autoLevel);
    }
    int WriteImageFile(CZylImage* image, const std::string& path, int flag) override {
        writes.push_back(path);
        if (path == "_CLIPBOARD_") {
            // The image is only lent for the duration of the call, so the spy takes a clone and
            // owns it; the test can then examine it after the copy command has returned.
            clip.reset(image->Clone().release());
            return 1;
        }
        return inner_.WriteImageFile(image, path, flag);
    }
    std::vector<std::string> writes;
    std::shared_ptr<CZylImage> clip;

private:
    lumivex::IDocFileFront& inner_;
};

// The expected cut is worked out by a separate Python script, not by the program's own crop, so a
// mistake in the clamping cannot hide in both sides of the comparison.
TEST_F(Geometry, CopyPutsTheClampedSelectionOnTheClipboardAsNumpyCutsIt) {
    const fs::path image = folder / "astropy.fits";
    const auto made =
        lumivex::test::RunChild({LUMIVEX_PYTHON, COPY_ORACLE_SCRIPT, "write", image.string(), "23", "17"});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    FileFrontSpy spy(files);
    // A copy of the services, so that only the documents of the list below go through the spy. The
    // list is declared last and therefore destroyed first, while the spy is still there.
    lumivex::DocServices s = cmdServices;
    s.files = &spy;
    lumivex::CDocumentList spyDocs{s};
    struct Row {
        lumivex::Rect selection;
        int keepWidth, keepHeight;  // the image is cut down after the selection is made
    };
    // Clamping, traced: {15, 10, 23, 17} on a kept 19 x 13 leaves {15, 10, 19, 13}, which is 4 x
    // 3; {5, 4, 23, 17} on 12 x 9 leaves 7 x 5. The second row selects the whole image, which copy
    // accepts although crop refuses it.
    const Row rows[] = {
        {{3, 2, 11, 9}, 23, 17},
        {{0, 0, 23, 17}, 23, 17},
        {{15, 10, 23, 17}, 19, 13},  // reaches past the right and bottom edges
        {{5, 4, 23, 17}, 12, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.selection.left) + "," + std::to_string(r.selection.top));
        auto doc = spyDocs.OpenDocumentFile(image.string());
        ASSERT_TRUE(doc);
        Select(*doc, r.selection);
        if (r.keepWidth != 23 || r.keepHeight != 17)
            doc->m_pImage = std::shared_ptr<CZylImage>(doc->m_pImage->Crop(CRect{0, 0, r.keepWidth, r.keepHeight}));
        frame.main.received.clear();
        // Emptied for each row, so that a copy which writes nothing is noticed and not covered by
        // the previous row's clip.
        spy.clip.reset();
        lumivex::OnEditCopy(*doc);
        ASSERT_TRUE(spy.clip);
        EXPECT_EQ(frame.main.Count(lumivex::WM_GATHER_COMMAND_STATES), 1);
        const fs::path clip = folder / "clip.fits";
        ASSERT_EQ(CFits::Write(spy.clip.get(), clip, 0), FitsResult::kOk);
        // The script is given the selection as it was made together with the kept size, not the
        // clamped rectangle, and has to find the overlap for itself.
        const auto check = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, COPY_ORACLE_SCRIPT, "check", image.string(), clip.string(),
             std::to_string(r.selection.left), std::to_string(r.selection.top), std::to_string(r.selection.right),
             std::to_string(r.selection.bottom), std::to_string(r.keepWidth), std::to_string(r.keepHeight)});
        EXPECT_EQ(check.exit_code, 0) << check.out;
        // The next row opens the same path again and needs the full 23 x 17 image, so this
        // document, perhaps cut down, is closed first.
        doc->SetModifiedFlag(false);
        doc->OnCloseDocument();
    }
    // Nothing inside the image: the file front's message for code 6, the
    // clipboard untouched.
    auto doc = spyDocs.OpenDocumentFile(image.string());
    ASSERT_TRUE(doc);
    Select(*doc, {15, 10, 23, 17});
    // The kept image ends at x = 10 and y = 8, while the selection starts at (15, 10), so the
    // overlap is empty in both directions.
    doc->m_pImage = std::shared_ptr<CZylImage>(doc->m_pImage->Crop(CRect{0, 0, 10, 8}));
    spy.writes.clear();
    prompter.fileio.clear();
    lumivex::OnEditCopy(*doc);
    EXPECT_TRUE(spy.writes.empty());
    ASSERT_EQ(prompter.fileio.size(), 1u);
    EXPECT_EQ(prompter.fileio[0].first, 6);
    // Without a selection nothing is copied and nothing said.
    doc->m_Selection.Clear();
    // The menu state and the command agree here: the first reports that copying is not available,
    // and calling the command anyway does nothing.
    EXPECT_FALSE(lumivex::OnUpdateEditCopy(*doc));
    prompter.fileio.clear();
    lumivex::OnEditCopy(*doc);
    EXPECT_TRUE(spy.writes.empty());
    EXPECT_TRUE(prompter.fileio.empty());
    doc->SetModifiedFlag(false);
    doc->OnCloseDocument();
}

}  // namespace
