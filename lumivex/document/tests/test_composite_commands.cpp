// The composite, channel and image-mask commands over real documents with
// scripted dialogs: the colour composites' new windows and their titles,
// what cancel and a failed processing leave, the two-image composite's
// depend images, the in-place LRGB, the separations; the mask commands'
// refusals, the recorded mask steps and the switches with a preview open.
#include "CommandTestSupport.h"

#include <algorithm>

namespace {

using namespace cmdtest;

// Short names for the answers queued in prompter.boxAnswers, one for each question box a command
// is expected to raise.
constexpr int kYes = lumivex::kAnswerYes;
constexpr int kNo = lumivex::kAnswerNo;

// Fixture for the commands that run the composite, mosaic, separation and pixel mapping dialogs.
// The dialogs are scripted through dialogs.scripts by class name, and what each one was given is
// read back from dialogs.Last().
class Composite : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        Register({"CDlgComposit", "CDlgMosaic", "CDlgRgbCmpst", "CDlgCmyComposit", "CDlgLrgbCmpst", "CDlgSeparation",
                  "CDlgPixelMapping"});
        // Only these five write by default. A test that assigns a whole new Script loses this
        // setting unless it passes it again.
        for (const char* c : {"CDlgComposit", "CDlgMosaic", "CDlgPixelMapping", "CDlgRgbCmpst", "CDlgLrgbCmpst"})
            dialogs.scripts[c].writes = true;
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> t;
        for (const auto& d : docs.Documents()) t.push_back(d->GetTitle());
        return t;
    }
    // Compares the exact text, case included, so "M42-RGB1.fts" would not pass for "m42-rgb1.fts".
    bool HasTitle(const std::string& title) const {
        const auto t = Titles();
        return std::find(t.begin(), t.end(), title) != t.end();
    }
};

// The first title carries no number and the next ones count up. The second RGB composite would be
// number 1, but the clashing document holds it, so it becomes m42-rgb2.fts and the third
// m42-rgb3.fts.
TEST_F(Composite, ColourCompositesNumberTheirTitlesPastOpenDocuments) {
    auto doc = Doc(16, 12, false, "m42.fit");
    // An open document whose title differs from the first number only in
    // case takes that number.
    auto clash = Doc(16, 12, false, "M42-RGB1.fts");
    struct Row {
        std::function<int()> run;
        const char* title;
    };
    // The order of the rows matters, because each result stays open and takes its title. The LRGB
    // row also needs an open colour image beside the monochrome source, and the three-plane
    // results of the earlier rows supply it.
    const Row rows[] = {
        {[&] { return doc->OnRgb(); }, "m42-rgb.fts"},   {[&] { return doc->OnRgb(); }, "m42-rgb2.fts"},
        {[&] { return doc->OnRgb(); }, "m42-rgb3.fts"},  {[&] { return doc->OnCmy(); }, "m42-cmy.fts"},
        {[&] { return doc->OnLrgb(); }, "m42-lrgb.fts"},
    };
    for (const Row& r : rows) {
        const std::size_t before = docs.GetDocumentCount();
        ASSERT_EQ(r.run(), 1) << r.title;
        EXPECT_EQ(docs.GetDocumentCount(), before + 1) << r.title;
        EXPECT_TRUE(HasTitle(r.title)) << r.title;
        const Made& m = *dialogs.Last();
        ASSERT_NE(m.doc, nullptr);
        // The dialog must work on the new document. Were it given the source, the composite would
        // overwrite the user's image.
        EXPECT_NE(m.doc, doc.get());
        EXPECT_EQ(m.doc->GetTitle(), r.title);
        EXPECT_TRUE(m.doc->IsModified());
        EXPECT_EQ(m.image->GetPlanes(), 3);
        EXPECT_EQ(m.recording, 0);
        // The LRGB dialog gets the pair twice.
        EXPECT_EQ(m.second != nullptr, std::string(m.dialogClass) == "CDlgLrgbCmpst");
    }
    // The five composites wrote only into their own windows, so the source has nothing to save.
    EXPECT_FALSE(doc->IsModified());
}

// A new window is made before its dialog runs, so every way out other than success has to close it
// again, and silently: no message box and no question about saving the half-made document.
TEST_F(Composite, CancelOrAFailedProcessingClosesTheNewWindow) {
    struct Row {
        const char* dialogClass;
        Script script;
        std::function<int(CLumivexDoc&)> run;
    };
    // The first script value is the dialog's answer, 1 for OK and 2 for cancel. The second makes
    // the final processing fail after OK, which has to end the same way as a cancel.
    const Row rows[] = {
        {"CDlgRgbCmpst", {2}, [](CLumivexDoc& d) { return d.OnRgb(); }},
        {"CDlgRgbCmpst", {1, true, true}, [](CLumivexDoc& d) { return d.OnRgb(); }},
        {"CDlgCmyComposit", {2}, [](CLumivexDoc& d) { return d.OnCmy(); }},
        {"CDlgLrgbCmpst", {1, true}, [](CLumivexDoc& d) { return d.OnLrgb(); }},
    };
    // The LRGB composite's colour source.
    auto colour = Doc(16, 12, true);
    // The colour document above is opened once, outside the loop, so it is already part of the
    // count taken in each round.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dialogClass);
        auto doc = Doc();
        // Set beforehand so that a command that wrongly cleared the source's flag on its way out
        // would be noticed.
        doc->SetModifiedFlag(true);
        const std::size_t before = docs.GetDocumentCount();
        // This assignment replaces the whole script, hook included, so the hook below has to be
        // set after it.
        dialogs.scripts[r.dialogClass] = r.script;
        prompter.boxes.clear();
        prompter.closeQuestions.clear();
        // The new window exists while the dialog runs.
        std::size_t during = 0;
        dialogs.scripts[r.dialogClass].during = [&](CLumivexDoc&) { during = docs.GetDocumentCount(); };
        EXPECT_EQ(r.run(*doc), 0);
        // One more document during the dialog and the old count afterwards show that the window
        // was really made and then closed, and not merely never opened.
        EXPECT_EQ(during, before + 1);
        EXPECT_EQ(docs.GetDocumentCount(), before);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(prompter.boxes.empty());
        EXPECT_TRUE(prompter.closeQuestions.empty());
        // The hook holds a reference to this round's local counter and must not stay registered
        // once the round ends.
        dialogs.scripts[r.dialogClass] = Script{};
    }
}

// LRGB needs both a colour and a monochrome image among the open documents. The check comes first,
// so a refusal leaves neither a window nor a dialog behind, only the box naming the kind that is
// lacking.
TEST_F(Composite, LrgbWithoutBothSourcesIsRefusedBeforeItsWindowIsMade) {
    // The only open image is monochrome, then colour.
    struct Row {
        bool colour;
        const char* box;
    };
    const Row rows[] = {
        {false, "カラー画像が開かれていないため、LRGB合成を行えません。"},
        {true, "モノクロ画像が開かれていないため、LRGB合成を行えません。"},
    };
    for (const Row& r : rows) {
        // Without this the second round would still have the monochrome document of the first
        // beside its colour one, and the command would not refuse.
        SCOPED_TRACE(r.box);
        (void)docs.CloseAllDocuments();
        auto doc = Doc(16, 12, r.colour);
        const std::size_t before = docs.GetDocumentCount();
        // The count runs on over the whole test, so it is compared with its value before the call
        // and not with zero.
        const int made = dialogs.Count("CDlgLrgbCmpst");
        prompter.boxes.clear();
        EXPECT_EQ(doc->OnLrgb(), 0);
        EXPECT_EQ(docs.GetDocumentCount(), before);
        EXPECT_EQ(dialogs.Count("CDlgLrgbCmpst"), made);
        EXPECT_EQ(prompter.boxes, std::vector<std::string>{r.box});
    }
}

// Three runs on one document: success, cancel after a preview, and OK with a failed processing.
// Only the first may mark the document, while the measuring dialog reloads after the cancel as
// well.
TEST_F(Composite, TheTwoImageCompositeRegistersItsDependImagesAndReloadsTheMeasuringDialog) {
    auto doc = Doc();
    auto other = Doc();
    // The dialog's step takes the other document's image from memory.
    dialogs.scripts["CDlgComposit"].during = [&](CLumivexDoc& d) {
        // Only this input node gets an image bound to it. The base node has none, which is why
        // exactly one depend image is expected later.
        auto input = std::make_shared<lumivex::OnMemoryDataNode>("memory", lumivex::ImageParameters(), nullptr);
        input->bind_image(std::static_pointer_cast<CImage>(other->m_pImage));
        auto base = std::make_shared<lumivex::OnMemoryDataNode>("memory", lumivex::ImageParameters(), nullptr);
        auto head =
            std::make_shared<lumivex::BinaryProcessingNode>("stack", base, input, lumivex::ImageParameters(), nullptr);
        // The image's history now ends in the binary node, so the command can reach the other
        // document's image through that node's input.
        d.m_pImage->History() = lumivex::ZylImageProcHistory::create(head);
    };
    const int reloads = cmdTools.measure.ReloadCount();
    prompter.boxes.clear();
    ASSERT_EQ(doc->OnComposit(), 1);
    EXPECT_TRUE(prompter.boxes.empty());  // never about masks
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(dialogs.Last()->run, "modeless");
    EXPECT_EQ(cmdTools.measure.ReloadCount(), reloads + 1);
    ASSERT_EQ(doc->m_mapDependImages.size(), 1u);
    // The map has to hold the very image object of the other document, not an equal copy.
    EXPECT_EQ(doc->m_mapDependImages.begin()->second, other->m_pImage);
    // Cancelled after a preview: the image comes back, the dialog reloads
    // all the same.
    dialogs.scripts["CDlgComposit"] = Script{2, false, true};
    const float before = doc->m_pImage->GetPixelGrayRaw(1, 1, 0);
    // The successful run left the flag set. It is cleared here so that the checks below tell
    // whether the cancelled and the failed run set it again.
    doc->SetModifiedFlag(false);
    EXPECT_EQ(doc->OnComposit(), 0);
    EXPECT_EQ(doc->m_pImage->GetPixelGrayRaw(1, 1, 0), before);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(cmdTools.measure.ReloadCount(), reloads + 2);
    // A failed final processing is no success.
    dialogs.scripts["CDlgComposit"] = Script{1, true, true};
    EXPECT_EQ(doc->OnComposit(), 0);
    EXPECT_EQ(doc->m_pImage->GetPixelGrayRaw(1, 1, 0), before);
    EXPECT_FALSE(doc->IsModified());
}

// Four commands, each with and without recording, make eight rounds. In all of them OK with a
// failed processing must return 0, restore the pixels, leave the flag clear and record no step.
TEST_F(Composite, AFailedFinalProcessingIsNoSuccessInEveryInPlaceCommand) {
    struct Row {
        const char* dialogClass;
        std::function<int(CLumivexDoc&)> run;
    };
    const Row rows[] = {
        {"CDlgComposit", [](CLumivexDoc& d) { return d.OnComposit(); }},
        {"CDlgMosaic", [](CLumivexDoc& d) { return d.OnMosaic(); }},
        {"CDlgPixelMapping", [](CLumivexDoc& d) { return d.OnPixelMapping(); }},
        {"CDlgLrgbCmpst",
         [](CLumivexDoc& d) {
             // Passing parameters makes the LRGB command work on the document itself instead of on
             // a new window, which puts it among the in-place commands.
             lumivex::ImageParameters p;
             return d.OnLrgb(&p);
         }},
    };
    for (const bool recording : {false, true})
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.dialogClass) + (recording ? " recording" : ""));
            auto doc = Doc();
            cmdTools.bar.recording = recording;
            cmdTools.bar.cmds.clear();
            dialogs.scripts[r.dialogClass] = Script{1, true, true};
            FakeView* view = frame.ViewOf(doc.get());
            const int updates = view->updates;
            const float before = doc->m_pImage->GetPixelGrayRaw(4, 3, 0);
            EXPECT_EQ(r.run(*doc), 0);
            EXPECT_EQ(doc->m_pImage->GetPixelGrayRaw(4, 3, 0), before);
            EXPECT_FALSE(doc->IsModified());
            EXPECT_TRUE(cmdTools.bar.cmds.empty());
            // The view has to be updated even though the command failed, since otherwise it could
            // go on showing pixels that have been taken back.
            EXPECT_GT(view->updates, updates);
            // Back to OK, no failure and writing, the state SetUp gives these dialogs.
            dialogs.scripts[r.dialogClass] = Script{1, false, true};
        }
    cmdTools.bar.recording = false;
}

// There are two separate questions, first about the document's own mask and then about its use as
// a mask by another document. Either No stops the command before its dialog is made.
TEST_F(Composite, MosaicAsksAboutMasksAndDropsThemBeforeItsDialog) {
    auto doc = Doc();
    auto source = GiveMask(*doc);
    auto user = MaskUser(*doc);
    prompter.boxAnswers = {kNo};
    EXPECT_EQ(doc->OnMosaic(), 0);
    EXPECT_EQ(prompter.boxes.back(), "マスク画像が指定されています。解除してモザイク合成を実行しますか？");
    EXPECT_EQ(dialogs.Count("CDlgMosaic"), 0);
    // Yes to the first question and No to the second: the other document must keep its mask.
    prompter.boxAnswers = {kYes, kNo};
    EXPECT_EQ(doc->OnMosaic(), 0);
    EXPECT_EQ(prompter.boxes.back(), "マスク画像として参照されています。解除してモザイク合成を実行しますか？");
    EXPECT_TRUE(user->m_Mask.HaveWindowMask());
    prompter.boxAnswers = {kYes, kYes};
    // Starts as true, so the check also fails if the dialog's hook never runs.
    bool maskDuringDialog = true;
    dialogs.scripts["CDlgMosaic"].during = [&](CLumivexDoc& d) {
        maskDuringDialog = d.m_Mask.HaveMask() || user->m_Mask.HaveWindowMask();
    };
    ASSERT_EQ(doc->OnMosaic(), 1);
    EXPECT_FALSE(maskDuringDialog);
    EXPECT_EQ(dialogs.Last()->back, frame.back);
}

TEST_F(Composite, AMosaicThatEnlargesTheCanvasRefitsTheViews) {
    auto doc = Doc();
    FakeView* view = frame.ViewOf(doc.get());
    const int width = doc->m_pImage->GetWidth(), height = doc->m_pImage->GetHeight();
    // Assigns through the pointer, so the document keeps the same image object while its size
    // grows by 8 pixels in width.
    const auto enlarge = [&](CLumivexDoc& d) {
        *d.m_pImage =
            CZylImage(d.m_pVmManager, DataTypeReal32, width + 8, height, d.m_pImage->GetPlanes(), 1.0, 0.0, 0);
    };
    // Taken after the view exists, so any fitting done when the document opened is not counted.
    int fits = view->fits;
    dialogs.scripts["CDlgMosaic"].during = enlarge;
    ASSERT_EQ(doc->OnMosaic(), 1);
    EXPECT_EQ(doc->m_pImage->GetWidth(), width + 8);
    EXPECT_GT(view->fits, fits);
    // A composite keeps the size: the views stay as they are.
    fits = view->fits;
    ASSERT_EQ(doc->OnComposit(), 1);
    EXPECT_EQ(view->fits, fits);
}

// With parameters no window is opened. The document's own image is both the target and the second
// image, and its mask must be given up first, after a question.
TEST_F(Composite, LrgbWithParametersWorksOnTheDocumentItself) {
    auto doc = Doc();
    auto source = GiveMask(*doc);
    lumivex::ImageParameters p;
    const std::size_t before = docs.GetDocumentCount();
    // With No the command ends at the question, and the mask is still there for the second call to
    // ask about.
    prompter.boxAnswers = {kNo};
    EXPECT_EQ(doc->OnLrgb(&p), 0);
    EXPECT_EQ(prompter.boxes.back(), "マスク画像が指定されています。解除してLRGB/WCMY合成を実行しますか？");
    prompter.boxAnswers = {kYes};
    ASSERT_EQ(doc->OnLrgb(&p), 1);
    EXPECT_EQ(docs.GetDocumentCount(), before);
    const Made& m = *dialogs.Last();
    EXPECT_EQ(m.doc, doc.get());
    EXPECT_EQ(m.image, doc->m_pImage);
    EXPECT_EQ(m.second, doc->m_pImage);
    // The dialog gets the caller's own parameter object, not a copy, so the object has to live
    // until the call returns.
    EXPECT_EQ(m.params, &p);
    EXPECT_FALSE(doc->m_Mask.HaveMask());
    EXPECT_TRUE(doc->IsModified());
}

// Both separations leave the source unmarked. The RGB one passes no mode of its own, seen as -1,
// while the CMY one passes 0.
TEST_F(Composite, SeparationsAskInHistoryEditingAndNeverMarkTheDocument) {
    auto doc = Doc(16, 12, true);
    ASSERT_EQ(doc->OnSepRgb(), 1);
    EXPECT_EQ(dialogs.Last()->mode, -1);  // the dialog's own default: RGB
    EXPECT_EQ(dialogs.Last()->run, "modal");
    ASSERT_EQ(doc->OnSepCmy(), 1);
    EXPECT_EQ(dialogs.Last()->mode, 0);
    // No undo image: an undo copy made at OK would take the document's
    // pixels and leave a blank in the document.
    EXPECT_EQ(dialogs.Last()->undo, nullptr);
    EXPECT_FALSE(doc->IsModified());
    // In history editing the user is asked first; Cancel shows no dialog.
    const fs::path root = folder / "sep.fits";
    WriteFloatFits(manager, root, 0.f);
    auto editing = docs.OpenDocumentFile(root.string());
    ASSERT_TRUE(editing);
    Plus(*editing, 1.0);
    Plus(*editing, 2.0);
    // Two steps are added and the history is moved back to the first. The second step then lies
    // ahead of the shown state, which is what history editing means here.
    ASSERT_TRUE(editing->SeekHistory(1, true));
    prompter.boxAnswers = {lumivex::kAnswerCancel};
    // The separations above left their entries in this list. It is emptied so that the check below
    // speaks only of the cancelled call.
    dialogs.made.clear();
    EXPECT_EQ(editing->OnSepRgb(), 0);
    EXPECT_EQ(prompter.boxes.back(),
              "この画像は履歴を編集中です。\n現在の表示している状態に対して処理を実行しますか？");
    EXPECT_TRUE(dialogs.made.empty());
}

// While the bar records, OK stores the dialog's step as a command, and the document stays unmarked
// although the command returns 1.
TEST_F(Composite, PixelMappingGetsItsLibraryAndRecordsWhileTheBarRecords) {
    auto doc = Doc();
    host.appData = (folder / "appdata/").string();
    cmdTools.bar.recording = true;
    ASSERT_EQ(doc->OnPixelMapping(), 1);
    EXPECT_NE(dialogs.Last()->library, nullptr);
    EXPECT_EQ(dialogs.Last()->recording, 1);
    ASSERT_EQ(cmdTools.bar.cmds.size(), 1u);
    EXPECT_EQ(cmdTools.bar.cmds[0].first, "CDlgPixelMapping step");
    EXPECT_FALSE(doc->IsModified());
}

// --- Image information ---

class FakeInfo : public lumivex::IImageInfoDialog {
public:
    // The counter and the title are pointers to the test's variables, because the dialog is
    // created inside the command and its own members cannot be read afterwards.
    FakeInfo(bool changes, int* runs, std::string* title) : changes_(changes), runs_(runs), title_(title) {}
    // Answers cancel in every case, so the command's result can only come from IsInfoChanged. A
    // header change counts however the dialog was closed.
    int DoModal() override {
        ++*runs_;
        return kCancel;
    }
    void Setup(std::shared_ptr<CZylImage> image, lumivex::msg::WindowHandle, const std::string& title) override {
        EXPECT_TRUE(image);
        *title_ = title;
    }
    bool IsInfoChanged() const override { return changes_; }

private:
    bool changes_;
    int* runs_;
    std::string* title_;
};

TEST_F(Composite, ImageInformationMarksTheDocumentWhenItChangedTheHeader) {
    auto doc = Doc(16, 12, false, "info.fts");
    // The first call comes before any registration: a dialog without a factory makes the command
    // return 0 instead of failing.
    EXPECT_EQ(doc->OnInformation(), 0);  // not registered
    int runs = 0;
    std::string title;
    for (const bool changes : {false, true}) {
        // Registering under the same class name again replaces the former factory. The loop
        // variable is captured by value, the counter and the title by reference.
        lumivex::DialogRegistry::Register<lumivex::IImageInfoDialog>(
            lumivex::IImageInfoDialog::kClassName,
            [&, changes] { return std::make_unique<FakeInfo>(changes, &runs, &title); });
        doc->SetModifiedFlag(false);
        EXPECT_EQ(doc->OnInformation(), changes ? 1 : 0);
        EXPECT_EQ(doc->IsModified(), changes);
        EXPECT_EQ(title, "info.fts");
    }
    EXPECT_EQ(runs, 2);
}

// --- Masks ---

class FakeMaskSelect : public lumivex::IImageMaskSelectDialog {
public:
    // A null window stands for a dialog closed without a mask image chosen. The run counter lives
    // in the fixture and outlasts the dialog.
    FakeMaskSelect(int answer, std::shared_ptr<CZylImage> window, std::string path, int* runs)
        : answer_(answer), window_(std::move(window)), path_(std::move(path)), runs_(runs) {}
    int DoModal() override {
        ++*runs_;
        return answer_;
    }
    void Setup(std::shared_ptr<CVmManager>, CLumivexDoc*, CImageMask* mask, bool) override { EXPECT_NE(mask, nullptr); }
    std::shared_ptr<CZylImage> GetWindowImage() const override { return window_; }
    std::string GetFilePath() const override { return path_; }

private:
    int answer_;
    std::shared_ptr<CZylImage> window_;
    std::string path_;
    int* runs_;
};

// Fixture for the mask commands. Selection steps write into the shared list in steps, which can
// still be read after the step objects are gone, and runs counts how often the mask dialog was
// shown over the whole test.
class Masks : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        lumivex::DialogRegistry::Register<lumivex::ISelectionStep>(
            lumivex::ISelectionStep::kClassName, [this] { return std::make_unique<FakeSelectionStep>(steps); });
    }
    // Sets what the next mask dialogs return and replaces the former answer. The factory holds the
    // window image by value, so it stays alive until another answer is given.
    void Answer(int answer, std::shared_ptr<CZylImage> window, std::string path = {}) {
        lumivex::DialogRegistry::Register<lumivex::IImageMaskSelectDialog>(
            lumivex::IImageMaskSelectDialog::kClassName,
            [this, answer, window, path] { return std::make_unique<FakeMaskSelect>(answer, window, path, &runs); });
    }
    SelectionSteps steps;
    int runs = 0;
};

TEST_F(Masks, ChoosingIsRefusedWithASelectionOrInHistoryEditing) {
    auto doc = Doc();
    auto source = Doc();
    Answer(lumivex::IDocumentDialog::kOk, source->m_pImage);
    Select(*doc, {1, 1, 5, 5});
    EXPECT_EQ(doc->OnImageMaskSelect(), 0);
    EXPECT_EQ(prompter.boxes.back(), "選択マスクを使用するには、範囲選択を解除してください。");
    // Compares only the bits under 0xF0, so the other flags of the box do not matter.
    EXPECT_EQ(prompter.boxTypes.back() & 0xF0u, 0x40u);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(doc->m_Mask.HaveMask());

    const fs::path root = folder / "mask.fits";
    WriteFloatFits(manager, root, 0.f);
    auto editing = docs.OpenDocumentFile(root.string());
    ASSERT_TRUE(editing);
    Plus(*editing, 1.0);
    Plus(*editing, 2.0);
    ASSERT_TRUE(editing->SeekHistory(1, true));
    EXPECT_EQ(editing->OnImageMaskSelect(), 0);
    EXPECT_EQ(prompter.boxes.back(), "選択マスクを使用するには、履歴編集を解除してください。");
    // Still zero after both refusals: the dialog was never shown, neither for the selection nor
    // for the history.
    EXPECT_EQ(runs, 0);
    // Message 1184 does nothing while the history is edited.
    editing->m_Mask.SetMask(editing->m_pImage, source->m_pImage);
    EXPECT_EQ(lumivex::OnToggleMaskMessage(editing.get(), 101), 0);
    EXPECT_EQ(editing->m_Mask.IsUseMask(), 1);
}

TEST_F(Masks, TheThreeChangeKindsAreRecordedWhileTheBarRecords) {
    auto doc = Doc();
    auto source = Doc(16, 12, false, "/data/flat-mask.fts");
    // The recorded SetMask step is expected to carry this path.
    source->m_pImage->SetOrgFileName("/data/flat-mask.fts");
    cmdTools.bar.recording = true;
    // Switching before any mask step is recorded: the command refuses.
    doc->m_Mask.SetMask(doc->m_pImage, source->m_pImage);
    // The mask was set directly, without the command, so the bar holds no mask step that a switch
    // could change.
    doc->ToggleMaskUse();
    EXPECT_TRUE(cmdTools.bar.selections.empty());
    // Clears the directly set mask, so that the one found after the dialog can only come from the
    // command.
    doc->m_Mask.DeleteMask();

    Answer(lumivex::IDocumentDialog::kOk, source->m_pImage);
    ASSERT_EQ(doc->OnImageMaskSelect(), 1);
    EXPECT_TRUE(doc->m_Mask.HaveWindowMask());
    EXPECT_EQ(doc->m_Mask.IsUseMask(), 1);
    EXPECT_EQ(doc->m_Mask.GetReverse(), 0);
    ASSERT_EQ(cmdTools.bar.selections.size(), 1u);
    EXPECT_EQ(cmdTools.bar.selections[0], std::make_pair(std::string("SetMask"), std::string("/data/flat-mask.fts")));
    EXPECT_EQ(frame.main.Count(lumivex::WM_GATHER_COMMAND_STATES), 1);

    // Command 23045 flips the reverse flag. It is recorded as a step of its own kind, after the
    // SetMask step and not in place of it.
    EXPECT_EQ(lumivex::ExecuteDocumentCommand(*doc, 23045, host), 1);
    EXPECT_EQ(doc->m_Mask.GetReverse(), 1);
    ASSERT_EQ(cmdTools.bar.selections.size(), 2u);
    EXPECT_EQ(cmdTools.bar.selections[1].first, "SetMaskParam");
    EXPECT_EQ(steps.calls[steps.calls.size() - 2], "param  1 1");

    // The mask box unchecked: the mask goes, a clearing step is recorded.
    Answer(lumivex::IDocumentDialog::kOk, nullptr);
    ASSERT_EQ(doc->OnImageMaskSelect(), 1);
    EXPECT_FALSE(doc->m_Mask.HaveMask());
    ASSERT_EQ(cmdTools.bar.selections.size(), 3u);
    EXPECT_EQ(cmdTools.bar.selections[2].first, "ClearMask");

    // Not recording: nothing is recorded; a cancelled dialog changes nothing.
    cmdTools.bar.recording = false;
    Answer(lumivex::IDocumentDialog::kOk, source->m_pImage);
    ASSERT_EQ(doc->OnImageMaskSelect(), 1);
    EXPECT_EQ(cmdTools.bar.selections.size(), 3u);
    // The same null window that cleared the mask above with OK. With Cancel it must not be read as
    // a request to clear.
    Answer(lumivex::IDocumentDialog::kCancel, nullptr);
    EXPECT_EQ(doc->OnImageMaskSelect(), 0);
    EXPECT_TRUE(doc->m_Mask.HaveWindowMask());
}

TEST_F(Masks, SwitchesRedrawTheShownMaskAndRestartAnOpenPreview) {
    auto doc = Doc();
    auto source = Doc();
    FakeView* view = frame.ViewOf(doc.get());
    ASSERT_NE(view, nullptr);
    // Counts the redraw messages, 1037 with 2 as its first parameter, over the view's whole life.
    // The rows below compare it before and after a command.
    const auto redraws = [&] {
        int n = 0;
        for (const Received& r : view->received) n += r.message == 1037 && r.wparam == 2;
        return n;
    };
    // Without a mask the switches do nothing.
    doc->ToggleMaskUse();
    doc->ToggleMaskReverse();
    EXPECT_EQ(host.palettes, 0);
    doc->m_Mask.SetMask(doc->m_pImage, source->m_pImage);
    struct Row {
        bool reverse, preview, maskShown;
        int redraws, restarts;
    };
    // The use switch redraws when the mask is shown and restarts when a preview is open, and does
    // both when both hold. The reverse switch with a preview open only restarts it, even with the
    // mask shown, as the fifth row says.
    const Row rows[] = {
        {false, false, false, 0, 0}, {false, false, true, 1, 0}, {false, true, true, 1, 1},
        {true, false, true, 1, 0},   {true, true, true, 0, 1},   {true, true, false, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.reverse) + std::to_string(r.preview) + std::to_string(r.maskShown));
        frame.previewOpen = r.preview;
        doc->m_nShownChannel = r.maskShown ? -1 : 0;
        // The flags carry over from row to row, so each row is checked against the state it found:
        // 1 - use turns 1 into 0 and 0 into 1.
        const int use = doc->m_Mask.IsUseMask(), reverse = doc->m_Mask.GetReverse();
        const int before = redraws(), restarts = host.restarts, palettes = host.palettes;
        // The menu commands stay enabled with a preview dialog open.
        const unsigned id = r.reverse ? 23045 : 23044;
        ASSERT_TRUE(lumivex::OnUpdateDocumentCommand(doc.get(), id, host).enabled);
        EXPECT_EQ(lumivex::ExecuteDocumentCommand(*doc, id, host), 1);
        EXPECT_EQ(doc->m_Mask.IsUseMask(), r.reverse ? use : 1 - use);
        EXPECT_EQ(doc->m_Mask.GetReverse(), r.reverse ? 1 - reverse : reverse);
        EXPECT_EQ(redraws() - before, r.redraws);
        EXPECT_EQ(host.restarts - restarts, r.restarts);
        // The palettes are refreshed exactly once per switch, whether or not there was a redraw or
        // a restart.
        EXPECT_EQ(host.palettes - palettes, 1);
    }
    // The channel palette's buttons through message 1184.
    frame.previewOpen = false;
    doc->m_nShownChannel = 0;
    const int use = doc->m_Mask.IsUseMask(), reverse = doc->m_Mask.GetReverse();
    lumivex::MainWindowMessages messages(docs, frame, prompter, cmdTools.bar);
    // The message carries the document as its interface pointer. The cast to that base comes
    // first, since the base part may lie at another address than the document. Message value 101
    // flips the use flag and 102 the reverse flag.
    EXPECT_EQ(messages.Handle(lumivex::WM_TOGGLE_MASK, 101,
                              reinterpret_cast<lumivex::msg::LPARAM>(static_cast<CLumivexDocInterface*>(doc.get()))),
              std::optional<lumivex::msg::LRESULT>(0));
    EXPECT_EQ(doc->m_Mask.IsUseMask(), 1 - use);
    EXPECT_EQ(messages.Handle(lumivex::WM_TOGGLE_MASK, 102,
                              reinterpret_cast<lumivex::msg::LPARAM>(static_cast<CLumivexDocInterface*>(doc.get()))),
              std::optional<lumivex::msg::LRESULT>(0));
    EXPECT_EQ(doc->m_Mask.GetReverse(), 1 - reverse);
}

// With channel -1 shown, choosing a mask changes the picture on screen. The command then sends the
// redraw message and records no step, although the bar is recording.
TEST_F(Masks, ChoosingWhileTheMaskIsShownRedrawsInsteadOfRecording) {
    auto doc = Doc();
    auto source = Doc();
    cmdTools.bar.recording = true;
    doc->m_nShownChannel = -1;
    Answer(lumivex::IDocumentDialog::kOk, source->m_pImage);
    ASSERT_EQ(doc->OnImageMaskSelect(), 1);
    FakeView* view = frame.ViewOf(doc.get());
    EXPECT_EQ(view->received.back().message, 1037u);
    EXPECT_EQ(view->received.back().wparam, 2u);
    EXPECT_TRUE(cmdTools.bar.selections.empty());
    EXPECT_EQ(host.palettes, 1);
}

}  // namespace
