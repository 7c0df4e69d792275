// The batch menu's handlers over scripted dialogs: what the document and the
// main window hand the dialogs, the undo paths of the composites, and the
// enabling over the states that matter.
#include "CommandTestSupport.h"

#include "lumivex/BatchCommands.h"

#include <tuple>

namespace {

using namespace cmdtest;
using lumivex::ExecuteDocumentCommand;
using lumivex::OnUpdateDocumentCommand;

// A composite dialog: the sample set-up calls in their order, and the
// result document it claims to have made.
class SampleFake : public FakeDialog, public lumivex::IBatchSampleDialog {
public:
    // The log belongs to the caller and is held by reference, so the calls can still be read after
    // the command has destroyed the dialog. A null result means the dialog claims to have made no
    // document.
    SampleFake(const std::string& dialogClass, Dialogs& dialogs, std::vector<std::string>& log, CLumivexDoc* result)
        : FakeDialog(dialogClass, dialogs), log_(log), result_(result) {}
    void SetSnapshotRegistry(std::shared_ptr<lumivex::ImageSnapshotRegistry>) override { log_.push_back("registry"); }
    void SetNewDocumentTitle(const std::string& title) override { log_.push_back("title " + title); }
    CLumivexDoc* GetResultDocument() const override { return result_; }
    void SetGammaPtr(const CGamma*) override { log_.push_back("gamma"); }
    // A default rectangle gets its own word, so the log shows whether a selection was handed over
    // without storing the coordinates.
    void SetSelectionRect(const CRect& rect) override { log_.push_back(rect == CRect{} ? "empty rect" : "rect"); }
    // Unlike the other setters here, this one also forwards, so the base class still receives the
    // colour.
    void SetBackColor(lumivex::Colour colour) override {
        log_.push_back("back");
        FakeDialog::SetBackColor(colour);
    }
    void SetAppDataPath(const std::string& path) override { log_.push_back("path " + path); }

private:
    std::vector<std::string>& log_;
    CLumivexDoc* result_;
};

// The stack dialog: what it was handed, and the working document as it saw
// it while it ran.
struct StackRun {
    std::shared_ptr<CZylImage> reference;
    // Starts at -1, a value the tests do not expect, so a counter that was not handed over shows
    // up in the comparison.
    int counter = -1;
    std::string title, sourceName;
    // These are copies taken during the run, because the working document is closed by the time
    // the test compares them.
    int width = 0, height = 0, planes = 0;
    double min0 = 0, max0 = 0;
    bool preview = false;
    // Null during the runs on a document. The main window's case sets it to give the command a
    // document to close.
    CLumivexDoc* held = nullptr;  // what GetDocument answers
};

// Set remembers the working document, and DoModeless copies its state into the StackRun, which
// outlives both the dialog and that document.
class StackFake : public FakeDialog, public lumivex::IBatchStackDialog {
public:
    StackFake(Dialogs& dialogs, StackRun& run) : FakeDialog("CDlgBatchStack", dialogs), run_(run) {}
    // Forwards first, so the base class sees the same call, then keeps the document. The downcast
    // relies on callers passing a CLumivexDoc.
    void Set(CLumivexDocInterface* doc, ImagePtr image, ImagePtr undo, const lumivex::ImageParameters* params,
             int recording, int interactive) override {
        FakeDialog::Set(doc, image, undo, params, recording, interactive);
        work_ = static_cast<CLumivexDoc*>(doc);
    }
    void SetReferenceImage(std::shared_ptr<CZylImage> image) override { run_.reference = std::move(image); }
    void SetSnapshotRegistry(std::shared_ptr<lumivex::ImageSnapshotRegistry>) override {}
    void SetNewDocumentCounter(int counter) override { run_.counter = counter; }
    CLumivexDoc* GetDocument() const override { return run_.held; }
    // The reading happens here and not in Set, so it shows the document as prepared for the run,
    // including anything changed after Set. With no document from Set, the values of an earlier
    // run stay in place.
    int DoModeless() override {
        if (work_) {
            run_.title = work_->GetTitle();
            const CZylImage& im = *work_->m_pImage;
            run_.sourceName = im.GetOrgFileName();
            run_.width = im.GetWidth();
            run_.height = im.GetHeight();
            run_.planes = im.GetPlanes();
            run_.min0 = im.GetLevelMin(0);
            run_.max0 = im.GetLevelMax(0);
            run_.preview = work_->IsAlignmentPreview();
        }
        return FakeDialog::DoModeless();
    }

private:
    StackRun& run_;
    CLumivexDoc* work_ = nullptr;
};

// Adds two observable things to the host: a new-document counter the command can advance, and a
// list of the messages addressed to a document's first view.
class CountingHost : public Host {
public:
    using Host::Host;
    // Hands out the address, not the value, so the command's increment lands in this host and
    // carries over to the next run.
    int* NewDocumentCounter() override { return &counter; }
    // Messages are recorded and not delivered. The document pointer is stored for comparison.
    void SendToFirstView(CLumivexDoc& doc, std::uint32_t message) override { firstView.emplace_back(&doc, message); }
    int counter = 4;
    std::vector<std::pair<CLumivexDoc*, std::uint32_t>> firstView;
};

// Holds what the fakes share with the tests: the call log and the result document. Tests that need
// a different dialog register their own class in addition to those of SetUp.
class Batch : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // The stack (23073) and the workflow (23034) are left out, because their tests register
        // fakes with more to observe.
        for (unsigned id : {23011u, 23003u, 23074u, 23075u, 24013u, 22857u, 22911u, 24027u, 24031u}) {
            const std::string c = lumivex::BatchDialogClass(id);
            // The class name is captured by value since it is local to the loop. The log and
            // result are reached through the fixture when the dialog is made, so a test may set
            // result after SetUp has run.
            ProcessingDialogs::Register(c, [this, c](const lumivex::ProcessingDialogContext&) {
                return std::make_unique<SampleFake>(c, dialogs, log, result);
            });
            // The document's composites also ask the host whether the main window allows the id,
            // so registering the dialog would not be enough to enable them.
            host.mainWindowEnabled.insert(id);
        }
        // Differs from the "/frame/" of Frame(), so a logged path tells which of the two callers
        // supplied it.
        host.appData = "/app/";
    }
    // Builds a fresh value on each call, so a test can alter its copy freely. The bar is a pointer
    // to the shared one: later changes to cmdTools.bar are seen through a frame built earlier.
    lumivex::BatchMainWindow Frame() {
        lumivex::BatchMainWindow f;
        f.manager = manager;
        f.appDataPath = "/frame/";
        f.newDocumentTitle = "New3.fts";
        f.bar = &cmdTools.bar;
        return f;
    }
    std::vector<std::string> log;
    CLumivexDoc* result = nullptr;
};

// Runs both composites through three scripts. The change survives in the first script alone; a
// cancel (answer 2), or an OK with the script's second flag set, puts the pixel back.
TEST_F(Batch, CompositesOnTheDocumentUndoAsTheirDialogEnds) {
    struct Case {
        Script script;
        int returned;
        bool modified;
        float pixel;  // (1, 0) afterwards
    };
    // The pixel is 1 before the dialog and 1001 after its change, so 1001 means the change was
    // kept and 1 means it was undone.
    const Case cases[] = {
        {{1, false, true}, 1, true, 1001.f},
        {{2, false, true}, 0, false, 1.f},
        {{1, true, true}, 0, false, 1.f},
    };
    for (unsigned id : {23074u, 23075u})
        for (const Case& c : cases) {
            // A new document for each case keeps a retained change from reaching the next one.
            auto doc = Doc();
            dialogs.scripts[lumivex::BatchDialogClass(id)] = c.script;
            log.clear();
            // The document's command returns 1 when the change is kept and 0 when it is undone,
            // not merely whether the dialog ran.
            EXPECT_EQ(ExecuteDocumentCommand(*doc, id, host), c.returned) << id;
            const Made& m = *dialogs.Last();
            EXPECT_EQ(m.doc, doc.get());
            ASSERT_NE(m.image, nullptr);
            ASSERT_NE(m.undo, nullptr);
            // The undo image must be a separate object: if it were the working image, the dialog's
            // change would overwrite what is needed to restore it.
            EXPECT_NE(m.undo, m.image);
            EXPECT_EQ(m.recording, 0);
            EXPECT_EQ(m.undoKindAtRun, 2);
            EXPECT_EQ(m.run, "modal");
            // The title is the main window's next new-document title.
            ASSERT_EQ(log.size(), 5u);
            // The number after "New" is not fixed here, so the start of the title is checked and
            // the entry is then reduced to "title", which lets the whole order be compared at
            // once.
            EXPECT_EQ(log[1].rfind("title New", 0), 0u) << log[1];
            log[1] = "title";
            EXPECT_EQ(log, (std::vector<std::string>{"registry", "title", "gamma", "empty rect", "back"}));
            EXPECT_EQ(doc->IsModified(), c.modified) << id << " " << c.script.result;
            EXPECT_EQ(doc->m_pImage->GetPixelGrayRaw(1, 0, 0), c.pixel) << id << " " << c.script.result;
            // Nothing reaches the bar's command list, even in the case that keeps its change.
            EXPECT_TRUE(cmdTools.bar.cmds.empty());
        }
}

TEST_F(Batch, AResultDocumentIsShownAndTheSourceStaysUnmodified) {
    auto doc = Doc();
    auto made = Doc();
    // Cleared first, so that a 1 afterwards can only come from the command's handling of the
    // result document.
    made->m_bLevelBaseInvalid = 0;
    result = made.get();
    EXPECT_EQ(ExecuteDocumentCommand(*doc, 23074, host), 1);
    EXPECT_EQ(made->m_bLevelBaseInvalid, 1);
    EXPECT_FALSE(doc->IsModified());

    // The main window's composite: no target, the same result handling;
    // a cancel leaves the result alone.
    made->m_bLevelBaseInvalid = 0;
    // Without this the entries of the first run would remain, and log.at(1) would read that run's
    // title.
    log.clear();
    EXPECT_EQ(lumivex::OnMainWindowBatchCommand(24013, Frame()), 1);
    const Made& m = *dialogs.Last();
    EXPECT_EQ(m.doc, nullptr);
    EXPECT_EQ(m.image, nullptr);
    EXPECT_EQ(log.at(1), "title New3.fts");
    EXPECT_EQ(made->m_bLevelBaseInvalid, 1);
    made->m_bLevelBaseInvalid = 0;
    dialogs.scripts["CDlgBatchBrighter"] = Script{2};
    // Still 1 after a cancel: the main window's command reports that the dialog ran, whereas the
    // document's version returns 0 for the same answer. The untouched flag is what shows the
    // cancel.
    EXPECT_EQ(lumivex::OnMainWindowBatchCommand(23074, Frame()), 1);
    EXPECT_EQ(made->m_bLevelBaseInvalid, 0);
}

// These dialogs do not turn their answer into an undo, so OK and cancel must give the same return
// value and the same set-up.
TEST_F(Batch, ListDialogsRunWhateverTheyAnswer) {
    struct Case {
        unsigned id;
        bool target;   // Set with the document
        int undoKind;  // at the run
        std::vector<std::string> log;
    };
    // The undo kind matters just for rows with a target. The last two rows receive no document, so
    // their 0 is not compared.
    const Case cases[] = {
        {23011, true, 0, {}},        {24031, true, 2, {}},
        {24027, true, 2, {}},        {22857, false, 0, {"path /app/", "back"}},
        {22911, false, 0, {"back"}},
    };
    for (const Case& c : cases)
        for (int answer : {1, 2}) {
            auto doc = Doc();
            doc->m_pImage->SetStdPt(0, CfPoint(3, 4));
            dialogs.scripts[lumivex::BatchDialogClass(c.id)] = Script{answer};
            log.clear();
            EXPECT_EQ(ExecuteDocumentCommand(*doc, c.id, host), 1) << c.id;
            const Made& m = *dialogs.Last();
            EXPECT_TRUE(m.ran);
            EXPECT_EQ(m.doc, c.target ? doc.get() : nullptr) << c.id;
            // No undo image is handed over even where the undo kind is 2, so the kind and the
            // image have to be checked separately.
            EXPECT_EQ(m.undo, nullptr) << c.id;
            if (c.target) {
                EXPECT_EQ(m.undoKindAtRun, c.undoKind) << c.id;
            }
            // An empty expected log means that none of the logging setters was called for that
            // dialog.
            EXPECT_EQ(log, c.log) << c.id;
            // The pixel-mapping batch gets the library it picks maps from.
            EXPECT_EQ(m.library != nullptr, c.id == 24027) << c.id;
        }
    // The main window hands its own folder.
    log.clear();
    EXPECT_EQ(lumivex::OnMainWindowBatchCommand(22857, Frame()), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"path /frame/", "back"}));
}

TEST_F(Batch, EnablingFollowsTheStateAndTheRegisteredDialog) {
    auto doc = Doc();
    // 23003 needs a reference point.
    EXPECT_FALSE(OnUpdateDocumentCommand(doc.get(), 23003, host).enabled);
    // Setting the point at index 1 is enough; the point at index 0 is not set in this test.
    doc->m_pImage->SetStdPt(1, CfPoint(2, 2));
    EXPECT_TRUE(OnUpdateDocumentCommand(doc.get(), 23003, host).enabled);

    struct State {
        bool panel, preview, recording, previewing, running;
        bool noiseCut, bayer, mainWindow;
    };
    // The first row is idle and each later row raises a single flag, so a failure names its cause.
    // The preview-checked row is the one where the rules part: 24031 and 24027 stay enabled on the
    // document while 23011 and the main window's commands are disabled.
    const State states[] = {
        {false, false, false, false, false, true, true, true},
        {true, false, false, false, false, false, false, false},
        {false, true, false, false, false, false, false, false},
        {false, false, true, false, false, false, false, false},
        {false, false, false, true, false, false, true, false},
        {false, false, false, false, true, false, false, false},
    };
    for (const State& s : states) {
        // All five flags are written on every pass, so nothing remains from the previous row.
        frame.panelShown = s.panel;
        frame.previewOpen = s.preview;
        cmdTools.bar.recording = s.recording;
        cmdTools.bar.previewChecked = s.previewing;
        cmdTools.bar.processing = s.running;
        EXPECT_EQ(OnUpdateDocumentCommand(doc.get(), 23011, host).enabled, s.noiseCut);
        EXPECT_EQ(OnUpdateDocumentCommand(doc.get(), 24031, host).enabled, s.bayer);
        EXPECT_EQ(OnUpdateDocumentCommand(doc.get(), 24027, host).enabled, s.bayer);
        lumivex::BatchMainWindow f = Frame();
        // The frame carries its own copies of these two flags, while the bar's three flags reach
        // it through the pointer.
        f.panelShown = s.panel;
        f.previewDialogOpen = s.preview;
        // 24031 appears here as well because the main window is stricter about it: with the
        // preview checked it is disabled here but enabled on the document.
        for (unsigned id : {23074u, 24013u, 22857u, 24031u})
            EXPECT_EQ(lumivex::OnUpdateMainWindowBatchCommand(id, f), s.mainWindow) << id;
    }
    // The last row leaves the bar processing. Without this reset the checks below would find the
    // commands disabled for that reason and prove nothing about the host or the registry.
    frame.panelShown = frame.previewOpen = false;
    cmdTools.bar = Bar{};
    // The composites on the document follow the main window's rule.
    host.mainWindowEnabled.erase(23074);
    EXPECT_FALSE(OnUpdateDocumentCommand(doc.get(), 23074, host).enabled);
    // Executing applies the enabling rule itself, so a caller that skips the update call still
    // gets 0.
    EXPECT_EQ(ExecuteDocumentCommand(*doc, 23074, host), 0);
    // Without its dialog a command is disabled and runs nothing.
    ProcessingDialogs::Clear();
    // Compared at the end to show that the refused commands did not even create a dialog.
    const std::size_t made = dialogs.made.size();
    EXPECT_FALSE(OnUpdateDocumentCommand(doc.get(), 23011, host).enabled);
    EXPECT_EQ(ExecuteDocumentCommand(*doc, 23011, host), 0);
    EXPECT_FALSE(lumivex::OnUpdateMainWindowBatchCommand(23074, Frame()));
    EXPECT_EQ(lumivex::OnMainWindowBatchCommand(23074, Frame()), 0);
    EXPECT_EQ(dialogs.made.size(), made);
    // Commands whose handler is not built here stay disabled.
    for (unsigned id : {23312u, 24024u}) EXPECT_FALSE(lumivex::OnUpdateMainWindowBatchCommand(id, Frame())) << id;
}

TEST_F(Batch, TheStackRunsOnAWorkingDocumentThatAlwaysCloses) {
    StackRun run;
    // The factory writes into run by reference, so run has to live as long as commands can create
    // the dialog.
    ProcessingDialogs::Register("CDlgBatchStack", [&](const lumivex::ProcessingDialogContext&) {
        return std::make_unique<StackFake>(dialogs, run);
    });
    CountingHost counting{cmdTools.bar};
    counting.mainWindowEnabled.insert(23073);
    for (int answer : {1, 2}) {
        auto doc = Doc(20, 10, true);
        // An unusual range, so finding -5 and 321 in the working document shows that the levels
        // came from the source.
        doc->m_pImage->SetLevel(0, -5.0, 321.0);
        dialogs.scripts["CDlgBatchStack"] = Script{answer};
        const std::size_t open = docs.GetDocumentCount();
        const int mainBefore = frame.main.Count(lumivex::WM_ALLOW_PREVIEW_CLOSE);
        counting.firstView.clear();
        // The host outlives both passes, so the expected number moves: the first pass hands over 4
        // and leaves 5, the second hands over 5 and leaves 6.
        const int counter = counting.counter;
        EXPECT_EQ(ExecuteDocumentCommand(*doc, 23073, counting), 1);
        EXPECT_EQ(dialogs.Last()->run, "modeless");
        // The dialog is given the working document, while the source takes part as the reference
        // image.
        EXPECT_NE(dialogs.Last()->doc, doc.get());
        EXPECT_EQ(run.title, "New.fts");
        EXPECT_EQ(run.sourceName, "New.fts");
        EXPECT_EQ(std::tuple(run.width, run.height, run.planes), std::tuple(20, 10, 3));
        EXPECT_EQ(std::pair(run.min0, run.max0), std::pair(-5.0, 321.0));
        EXPECT_TRUE(run.preview);
        // Compares the pointers: the reference is the source's own image, not a copy of it.
        EXPECT_EQ(run.reference, doc->m_pImage);
        // The dialog gets the value from before the increment, and the counter goes up by one even
        // when the dialog is cancelled.
        EXPECT_EQ(run.counter, counter);
        EXPECT_EQ(counting.counter, counter + 1);
        // The working window is gone, by the permission of 1191.
        EXPECT_EQ(docs.GetDocumentCount(), open);
        EXPECT_EQ(frame.main.Count(lumivex::WM_ALLOW_PREVIEW_CLOSE), mainBefore + 1);
        // One message, 1188, goes to the source document's first view for either answer.
        EXPECT_EQ(counting.firstView, (std::vector<std::pair<CLumivexDoc*, std::uint32_t>>{{doc.get(), 1188}}));
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(cmdTools.bar.cmds.empty());
    }

    // The main window's stack: the document the dialog holds afterwards
    // closes, though marked as the alignment preview.
    auto held = Doc();
    held->SetAlignmentPreview(true);
    // From here on the dialog's GetDocument answers with this document, which the command is
    // expected to close once the dialog has run.
    run.held = held.get();
    int counter = 9;
    lumivex::BatchMainWindow f = Frame();
    f.newDocumentCounter = &counter;
    f.mainWindow = frame.MainWindow();
    // Counted with the held document open, so the expected drop of one is that document closing.
    const std::size_t open = docs.GetDocumentCount();
    EXPECT_EQ(lumivex::OnMainWindowBatchCommand(23073, f), 1);
    EXPECT_EQ(run.counter, 9);
    EXPECT_EQ(counter, 10);
    EXPECT_EQ(docs.GetDocumentCount(), open - 1);
}

// Logs whether each pointer arrived, with a different word for null, so the log checks both the
// order of the calls and their arguments.
class FlowFake : public FakeDialog, public lumivex::IBatchWorkFlowDialog {
public:
    FlowFake(Dialogs& dialogs, std::vector<std::string>& log) : FakeDialog("CDlgBatchWorkFlow", dialogs), log_(log) {}
    void SetParentWindow(lumivex::msg::WindowHandle parent) override { log_.push_back(parent ? "parent" : "none"); }
    void SetWorkFlowBar(lumivex::IWorkFlowBar* bar) override { log_.push_back(bar ? "bar" : "no bar"); }
    void SetProgressPump(bool* pumping, lumivex::msg::WindowHandle) override {
        log_.push_back(pumping ? "pump" : "no pump");
    }

private:
    std::vector<std::string>& log_;
};

TEST_F(Batch, TheWorkFlowBatchNeedsAStepAndGetsTheBar) {
    ProcessingDialogs::Register("CDlgBatchWorkFlow", [&](const lumivex::ProcessingDialogContext&) {
        return std::make_unique<FlowFake>(dialogs, log);
    });
    bool pumping = false;
    // Built once and reused: the bar's changes below are seen through the pointer, so the frame
    // needs no rebuilding between checks.
    lumivex::BatchMainWindow f = Frame();
    f.mainWindow = frame.MainWindow();
    f.pumpFlag = &pumping;
    // An empty workflow has nothing to run over the files.
    EXPECT_FALSE(lumivex::OnUpdateMainWindowBatchCommand(23034, f));
    cmdTools.bar.steps = 2;
    EXPECT_TRUE(lumivex::OnUpdateMainWindowBatchCommand(23034, f));
    // The two steps are still there, so processing alone accounts for the disabling.
    cmdTools.bar.processing = true;
    EXPECT_FALSE(lumivex::OnUpdateMainWindowBatchCommand(23034, f));
    cmdTools.bar.processing = false;
    // A null bar counts as disabled and must not be dereferenced for its step count.
    f.bar = nullptr;
    EXPECT_FALSE(lumivex::OnUpdateMainWindowBatchCommand(23034, f));
    f.bar = &cmdTools.bar;
    EXPECT_EQ(lumivex::OnMainWindowBatchCommand(23034, f), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "bar", "pump"}));
    EXPECT_EQ(dialogs.Last()->run, "modal");
}

}  // namespace
