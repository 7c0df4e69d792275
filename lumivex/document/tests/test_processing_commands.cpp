// The processing commands over scripted fake dialogs and real documents:
// the common protocol row by row, the flows of single commands and the
// enabling rules.
#include "DocTestSupport.h"

#include "lumivex/ProcessingCommands.h"

#include <algorithm>
#include <set>

namespace {

using namespace doctest;
using lumivex::IProcessingDialog;
using lumivex::ProcCommand;
using lumivex::ProcessingDialogs;
using lumivex::ProcFlow;
using lumivex::ProcRun;

// Answers the three workflow queries from plain flags, so a test can switch recording, previewing
// or running on between two commands. The fixture puts its address into the services before the
// document list is built, and all flags start false, which is the idle state.
class WorkflowTools : public lumivex::DocTools {
public:
    bool IsWorkFlowRecording() const override { return recording; }
    bool IsWorkFlowPreviewing() const override { return previewing; }
    bool IsWorkFlowRunning() const override { return running; }
    bool recording = false, previewing = false, running = false;
};

// What the next dialog does and what the dialogs were given.
struct Script {
    // Handed back by the fake's run method: 1 is OK, 2 a cancel, -1 a dialog that could not be
    // shown. A default Script is therefore an OK that leaves the image untouched.
    int result = 1;
    bool change = false;  // writes into the image as a preview or the final run
    // Independent of the result: {1, true, true} is a dialog that answers OK after writing the
    // image but reports an error. The command must then return 0 and take the change back.
    bool processError = false;
    bool imageChangedFlag = false;
    // Called before the fake records or changes anything, so it sees the document exactly as the
    // command prepared it for the dialog.
    std::function<void()> during;  // while the dialog runs
};

// Describes the last command only, because Commands::Run replaces it first. When one command makes
// several dialogs they all write here, so a later one overwrites the fields of an earlier one,
// while "made" collects the names in order of creation. The start values -1, "unset" and null show
// that a setter was not called.
struct Log {
    std::vector<std::string> made;
    CLumivexDocInterface* doc = nullptr;
    // Shared ownership keeps the images the dialog worked on readable after the command has put
    // another image into the document; the pseudo-colour test counts the planes of such an image
    // after a cancel.
    std::shared_ptr<CZylImage> image, undo;
    const lumivex::ImageParameters* params = nullptr;
    int recording = -1, interactive = -1;
    std::string runKind;
    // Three outcomes can be told apart: "unset" when SetOperation was not called, "null" when it
    // was called with a null pointer, otherwise the text itself.
    std::string operation = "unset";
    std::string appData;
    // Also steers the fake: a value of 0 or more means SetMode was called, and the run then
    // reports a cancel in the way a runner does.
    int mode = -1;
    bool previewOn = false, autoLevel = false;
    CSelectionEx* selection = nullptr;
    std::optional<CRect> rect;
    const CGamma* gamma = nullptr;
    std::optional<lumivex::Colour> back;
    IProcessingDialog* spuitTargetDuringRun = nullptr;
    int spuitFromUndoDuringRun = -1;
};

// Records what the commands ask of the application. Unlike the log it is not reset between runs,
// so steps and firstView grow until a test clears them, and a test that loops over the rows has to
// do so itself.
class Host : public lumivex::ProcessingHost {
public:
    void SetSpuitTarget(IProcessingDialog* dialog) override { target = dialog; }
    void AddWorkFlowCmd(const std::string& text, const std::string& script) override {
        steps.emplace_back(text, script);
    }
    std::string AppDataPath() const override { return "/data/app/"; }
    const CGamma* MonitorGamma() const override { return &gamma; }
    lumivex::Colour BackColour() const override { return lumivex::MakeColour(1, 2, 3); }
    // Only notes the message and delivers nothing to a view. The test that needs the view to
    // receive it passes a plain ProcessingHost instead.
    void SendToFirstView(CLumivexDoc& doc, std::uint32_t message) override { firstView.emplace_back(&doc, message); }

    IProcessingDialog* target = nullptr;
    std::vector<std::pair<std::string, std::string>> steps;
    std::vector<std::pair<CLumivexDoc*, std::uint32_t>> firstView;
    CGamma gamma;
};

// The scripted result for a cancel, which a runner turns into 0 before the command sees it.
constexpr int kAnswerCancelled = 2;

// Plays one Script against the images it was given and writes every call into the shared log. The
// script is copied, so the queue may drop its entry at once; the log and the host are held by
// reference and must outlive the dialog, which they do as members of the fixture.
class FakeDialog : public IProcessingDialog {
public:
    FakeDialog(std::string name, Script script, Log& log, Host& host)
        : name_(std::move(name)), script_(script), log_(log), host_(host) {}
    // Keeps the two images for the run. The downcast holds only because the documents in these
    // tests are CLumivexDoc objects; a null document stays null, which is why later uses of doc_
    // are checked.
    void Set(CLumivexDocInterface* doc, ImagePtr image, ImagePtr undo, const lumivex::ImageParameters* params,
             int recording, int interactive) override {
        log_.doc = doc;
        log_.image = image;
        log_.undo = undo;
        log_.params = params;
        log_.recording = recording;
        log_.interactive = interactive;
        image_ = image;
        undoImage_ = undo;
        doc_ = static_cast<CLumivexDoc*>(doc);
    }
    int DoModeless() override { return Run("modeless"); }
    int DoModal() override { return Run("modal"); }
    std::string GetCmdText() const override { return name_ + " text"; }
    std::string GetScriptLine() const override { return name_ + "(1)"; }
    bool IsImageChanged() const override { return changed_; }
    bool IsProcessError() const override { return script_.processError; }
    void SetOperation(const char* operation) override { log_.operation = operation ? operation : "null"; }
    void SetAppDataPath(const std::string& path) override { log_.appData = path; }
    void SetPreviewOn() override { log_.previewOn = true; }
    void SetSelection(CSelectionEx* selection) override { log_.selection = selection; }
    void SetSelectionRect(const CRect& rect) override { log_.rect = rect; }
    void SetGammaPtr(const CGamma* gamma) override { log_.gamma = gamma; }
    void SetBackColor(lumivex::Colour colour) override { log_.back = colour; }
    void SetMode(int mode) override { log_.mode = mode; }
    void SetAutoLevel() override { log_.autoLevel = true; }

private:
    // Shared by the modal and modeless entry points. The order matters: the hook runs first, then
    // the eyedropper state is recorded while the command still holds it, and only then is the
    // image changed.
    int Run(const char* kind) {
        log_.runKind = kind;
        if (script_.during) script_.during();
        // Has to be read here, since the command clears the target once the dialog returns and a
        // check afterwards could not show that it had been set.
        log_.spuitTargetDuringRun = host_.target;
        if (doc_) log_.spuitFromUndoDuringRun = doc_->m_bSpuitFromUndo;
        if (script_.change && image_) {
            // As the dialog framework does: its own undo copy when the
            // document left the undo image empty, then the result.
            if (undoImage_ && undoImage_->IsEmpty()) {
                EXPECT_EQ(undoImage_->CopyImage(*image_, lumivex::msg::WindowHandle{}, nullptr), 1);
            }
            // When the document has saved levels as its undo data, the change is confined to the
            // level range of the first plane, which becomes -50 to 50. The pixels stay as they
            // were, so undoing the levels is enough to restore the image.
            const bool levelsOnly = doc_ && doc_->m_bLevelsSaved;
            if (levelsOnly) {
                EXPECT_TRUE(image_->SetLevel(0, -50.0, 50.0));
            } else {
                // Reading from the undo copy makes the result original + 1000 however often it is
                // computed: pixel (3, 2) of a test image goes from 203 to 1203. Without an undo
                // copy the image is its own source, which works because each pixel is read just
                // before it is written.
                const CZylImage& src = undoImage_ && !undoImage_->IsEmpty() ? *undoImage_ : *image_;
                for (int q = 0; q < image_->GetPlanes(); ++q)
                    for (int y = 0; y < image_->GetHeight(); ++y)
                        for (int x = 0; x < image_->GetWidth(); ++x)
                            image_->SetPixelGrayRaw(x, y, src.GetPixelGrayRaw(x, y, q) + 1000.f, q);
            }
            changed_ = true;
        }
        if (script_.imageChangedFlag) changed_ = true;
        // The runner reports a cancel or a failure as 0.
        if (log_.mode >= 0 && script_.result == kAnswerCancelled) return 0;
        // Outside a runner the scripted number passes unchanged, so 2 stays 2 and -1 stays -1, and
        // the command itself must treat them as no success.
        return script_.result;
    }

    std::string name_;
    Script script_;
    Log& log_;
    Host& host_;
    ImagePtr image_, undoImage_;
    CLumivexDoc* doc_ = nullptr;
    bool changed_ = false;
};

// A set, because several rows may name the same class and each needs one registration. The second
// class of a row counts only if its text is not empty; the pointer is read without a null check,
// so every row must supply at least an empty string.
std::set<std::string> AllDialogClasses() {
    std::set<std::string> names;
    for (const auto& row : lumivex::ProcessingCommands()) {
        names.insert(row.dialogClass);
        if (*row.otherDialogClass) names.insert(row.otherDialogClass);
    }
    return names;
}

// Runs the commands through a document list of its own, with each dialog class of the table
// replaced by a FakeDialog. A test queues scripts, calls Run and then reads the log, the host and
// the document.
class Commands : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        // Set before the list is built, since the list is constructed from these services. The
        // frame is then pointed at the new list instead of the one of the base fixture.
        services.tools = &workflow;
        docs = std::make_unique<lumivex::CDocumentList>(services);
        frame.list = docs.get();
        RegisterFakes();
    }
    void TearDown() override {
        // The registered factories capture this fixture, so they must go before it does; otherwise
        // the next test could call into a destroyed object.
        ProcessingDialogs::Clear();
        // The frame gets the base list back before the local one is destroyed, so it does not keep
        // a pointer to a deleted list.
        frame.list = &list;
        docs.reset();
        (void)CRegistry::Write("Dialog\\LabColorEnhance", "HG", std::string());  // the default for the next test
        DocFixture::TearDown();
    }
    // Each factory logs its class name, takes the next script from the queue and hands it to a new
    // FakeDialog. A command that makes two dialogs thus uses up two scripts, in the order in which
    // the dialogs are made.
    void RegisterFakes() {
        for (const auto& name : AllDialogClasses())
            ProcessingDialogs::Register(name, [this, name](const lumivex::ProcessingDialogContext& c) {
                log.made.push_back(name);
                EXPECT_EQ(c.manager, manager);
                // An empty queue is no error: the dialog then answers OK and changes nothing.
                Script s = scripts.empty() ? Script{} : scripts.front();
                if (!scripts.empty()) scripts.pop_front();
                return std::make_unique<FakeDialog>(name, s, log, host);
            });
    }
    // A failed open is reported here but still returns null, so callers that go on to use the
    // document in a loop assert it again.
    std::shared_ptr<CLumivexDoc> Open(const std::string& name = "root.fits") {
        auto doc = docs->OpenDocumentFile(Root(name).string());
        EXPECT_TRUE(doc);
        return doc;
    }
    // The test files hold x + 100 * y in every plane, so (3, 2) must read 203. The values are
    // small whole numbers that a float holds exactly, and a plain comparison is enough. One
    // changed pixel in any plane gives false.
    static bool IsOriginal(const CZylImage& image) {
        for (int q = 0; q < image.GetPlanes(); ++q)
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x)
                    if (image.GetPixelGrayRaw(x, y, q) != float(x + 100 * y)) return false;
        return true;
    }
    // Clears the log first, so a dialog that is not made leaves "made" empty and "doc" null. The
    // script queue and the host keep their contents.
    int Run(CLumivexDoc& doc, const ProcCommand& row, const lumivex::ImageParameters* params = nullptr,
            const char* operation = nullptr) {
        log = Log{};
        return lumivex::RunProcessingCommand(doc, row.id, params, operation, host);
    }

    WorkflowTools workflow;
    std::unique_ptr<lumivex::CDocumentList> docs;
    Host host;
    Log log;
    // Tests assign the whole queue rather than append to it, which also drops scripts that an
    // earlier command did not use.
    std::deque<Script> scripts;
};

// The rows that follow the common steps (the others have tests of their own).
bool Common(const ProcCommand& row) {
    // Pseudo colour asks first and converts the image, the automatic level setting does not mark
    // the document on OK, and the level capture makes two dialogs. The expectations of the row
    // loops fit none of these.
    return row.flow != ProcFlow::PseudoColour && row.flow != ProcFlow::AutoLevelSetting &&
           row.flow != ProcFlow::AutoLevelGetting;
}

// Insertion into a set fails for a repeated id or operation name. The lookups are compared by
// address, so they must return the row of the table itself and not an equal copy.
TEST(ProcessingTable, EveryCommandAndOperationHasOneRow) {
    std::set<unsigned> ids;
    std::set<std::string> ops;
    for (const auto& row : lumivex::ProcessingCommands()) {
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        for (const auto& op : row.operations) {
            EXPECT_TRUE(ops.insert(op).second) << op;
            EXPECT_EQ(lumivex::FindProcessingOperation(op), &row);
        }
        EXPECT_EQ(lumivex::FindProcessingCommand(row.id), &row);
        // Every flow has an undo kind of at least 1 except the level capture, which may have -1.
        EXPECT_GE(row.undoKind, row.flow == ProcFlow::AutoLevelGetting ? -1 : 1) << row.id;
    }
    EXPECT_EQ(ids.size(), 54u);
    EXPECT_EQ(lumivex::FindProcessingCommand(57643), nullptr);
    EXPECT_EQ(lumivex::FindProcessingCommand(22771)->menuText, std::string("レベル調整(&L)..."));
    EXPECT_EQ(lumivex::FindProcessingCommand(22832)->key, std::string("Ctrl+Shift+L"));
}

// Each row works on a newly opened document named after its handler, so no undo data or modified
// flag of an earlier row can make a check pass.
TEST_F(Commands, OkAppliesMarksModifiedAndKeepsTheUndoData) {
    for (const auto& row : lumivex::ProcessingCommands()) {
        if (!Common(row)) continue;
        SCOPED_TRACE(row.handler);
        auto doc = Open(std::string(row.handler) + ".fits");
        ASSERT_TRUE(doc);
        const double min0 = doc->m_pImage->GetLevelMin(0);
        // Cleared beforehand so that a 1 afterwards can only come from the command.
        doc->m_bLevelBaseInvalid = 0;
        const int updates = frame.ViewOf(doc.get())->updates;
        scripts = {Script{1, true}};
        ASSERT_EQ(Run(*doc, row), 1);
        EXPECT_EQ(log.made, (std::vector<std::string>{row.dialogClass}));
        // Set: the document, its image, the undo image where given, no
        // parameters, not recording, interactive.
        EXPECT_EQ(log.doc, doc.get());
        EXPECT_EQ(log.image, doc->m_pImage);
        EXPECT_EQ(log.undo, row.undoImage ? doc->m_pUndoImage : nullptr);
        EXPECT_EQ(log.params, nullptr);
        EXPECT_EQ(log.recording, 0);
        EXPECT_EQ(log.interactive, 1);
        EXPECT_EQ(log.runKind, row.run == ProcRun::Modeless ? "modeless" : "modal");
        EXPECT_EQ(log.mode, row.run == ProcRun::Runner ? row.mode : -1);
        // The eyedropper target holds exactly while the dialog runs.
        EXPECT_EQ(log.spuitTargetDuringRun != nullptr, row.eyedropper);
        EXPECT_EQ(host.target, nullptr);
        EXPECT_TRUE(doc->IsModified());
        // Exactly one redraw for an accepted command; two would mean that the views were updated
        // twice for one change.
        EXPECT_EQ(frame.ViewOf(doc.get())->updates, updates + 1);
        EXPECT_EQ(doc->m_bLevelBaseInvalid, row.levelBase ? 1 : 0);
        EXPECT_TRUE(host.steps.empty());
        // Changed, and the undo command brings the image from before back.
        if (row.undoKind == 4) {
            // An undo kind of 4 covers the levels only, so the fake moved the range and the pixels
            // are still original. The pixel check of the other kinds would fail here.
            EXPECT_DOUBLE_EQ(doc->m_pImage->GetLevelMin(0), -50.0);
        } else {
            EXPECT_FALSE(IsOriginal(*doc->m_pImage));
        }
        ASSERT_TRUE(doc->OnUpdateEditUndo().enabled);
        doc->OnEditUndo();
        EXPECT_TRUE(IsOriginal(*doc->m_pImage));
        // The saved level passes through a float, so the expected value has to take the same way.
        // A minimum of 0.1 would come back as about 0.1000000015, too far from 0.1 for a double
        // comparison.
        EXPECT_DOUBLE_EQ(doc->m_pImage->GetLevelMin(0), double(float(min0)));
        EXPECT_EQ(host.firstView.empty(), row.flow != ProcFlow::BlueHalo);
        host.firstView.clear();
        doc->SetModifiedFlag(false);
        (void)doc->CloseDocument();
    }
}

// An accepted command counts as a workflow step here: the text and script line of the dialog reach
// the host and the document stays unmarked. The image is still changed.
TEST_F(Commands, OkWhileRecordingAddsTheStepInsteadOfTheModifiedFlag) {
    workflow.recording = true;
    for (const auto& row : lumivex::ProcessingCommands()) {
        if (!Common(row)) continue;
        SCOPED_TRACE(row.handler);
        auto doc = Open(std::string(row.handler) + ".fits");
        host.steps.clear();
        scripts = {Script{1, true}};
        ASSERT_EQ(Run(*doc, row), 1);
        EXPECT_EQ(log.recording, 1);
        EXPECT_FALSE(doc->IsModified());
        const std::string name = row.dialogClass;
        EXPECT_EQ(host.steps, (std::vector<std::pair<std::string, std::string>>{{name + " text", name + "(1)"}}));
        (void)doc->CloseDocument();
    }
}

// Four ways to end without success, each on a newly opened document for each row. The return value
// must be 0 and pixels, levels and modified flag must be as they were before the command.
TEST_F(Commands, CancelMinusOneAndAFailedFinalRunLeaveTheDocumentAsBefore) {
    struct Case {
        Script script;
        const char* what;
    };
    const Case cases[] = {
        {{2, false}, "cancel"},
        {{2, true}, "cancel after a preview"},
        {{-1, false}, "no dialog"},
        {{1, true, true}, "processing error"},
    };
    workflow.recording = false;
    for (const auto& row : lumivex::ProcessingCommands()) {
        if (!Common(row)) continue;
        for (const Case& c : cases) {
            // A runner that failed does not report an image change.
            if (row.run == ProcRun::Runner && c.script.change && c.script.result != 1) continue;
            SCOPED_TRACE(std::string(row.handler) + ": " + c.what);
            auto doc = Open(std::string(row.handler) + ".fits");
            const double min0 = doc->m_pImage->GetLevelMin(0);
            const int updates = frame.ViewOf(doc.get())->updates;
            scripts = {c.script};
            EXPECT_EQ(Run(*doc, row), 0);
            EXPECT_FALSE(doc->IsModified());
            EXPECT_TRUE(host.steps.empty());
            EXPECT_TRUE(IsOriginal(*doc->m_pImage));
            EXPECT_DOUBLE_EQ(doc->m_pImage->GetLevelMin(0), double(float(min0)));
            // Views are redrawn only where a change was taken back; an
            // external tool's run is always taken back, whatever its dialog
            // says of the image.
            const bool undone =
                row.flow == ProcFlow::ExternalTool ||
                (c.script.change &&
                 (c.script.result == 1 || (row.flow != ProcFlow::Fourier && row.flow != ProcFlow::PhaseOnly)));
            // For example, a Fourier row cancelled after a preview expects no redraw, but one
            // redraw after a processing error, where the result is 1. An external tool expects one
            // even for a plain cancel without a change.
            EXPECT_EQ(frame.ViewOf(doc.get())->updates - updates, undone ? 1 : 0);
            // Nothing is left to undo after a taken-back preview or a failure
            // (the automatic level keeps its unchanged levels).
            if (c.script.change && row.flow != ProcFlow::RunnerKeep) {
                EXPECT_FALSE(doc->OnUpdateEditUndo().enabled);
            }
            (void)doc->CloseDocument();
        }
    }
}

// The four answers run in sequence on one document, so the document counts build on each other: 1
// after the cancelled duplicate, 2 once an accepted duplicate stays open, and still 2 for the last
// two cases.
TEST_F(Commands, MenuCommandsOnAnEditedHistoryGoWhereTheUserSays) {
    const ProcCommand& row = *lumivex::FindProcessingCommand(22804);
    auto doc = Open();
    Plus(*doc, 3.0);
    Plus(*doc, 5.0);
    struct Case {
        int answer;
        int result;
        bool ran, onDuplicate;
        int documents;
    };
    // 6 a duplicate (closed again when the dialog is cancelled), 2 nothing,
    // 7 the edit ends and the command runs on the document.
    const Case cases[] = {
        {6, 2, true, true, 1}, {6, 1, true, true, 2}, {2, 1, false, false, 2}, {7, 1, true, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Steps back into the history before each case, as the question is asked only while the
        // history is being edited.
        ASSERT_TRUE(doc->SeekHistory(1, true));
        prompter.historyAnswers = {c.answer};
        scripts = {Script{c.result, true}};
        const int expect = c.ran && c.result == 1 ? 1 : 0;
        EXPECT_EQ(Run(*doc, row), expect);
        EXPECT_EQ(!log.made.empty(), c.ran);
        if (c.ran) {
            // Checked only after a run, because the cleared log holds a null document when no
            // dialog was made.
            EXPECT_EQ(log.doc == doc.get(), !c.onDuplicate);
        }
        EXPECT_EQ(docs->GetDocumentCount(), c.documents);
        // The answers for a duplicate or for nothing can leave the original in its edit, which
        // must end before the next case starts one of its own.
        if (doc->IsFlowEditing()) doc->EndHistoryEdit();
    }
    // With parameters nothing is asked even while the history is edited.
    ASSERT_TRUE(doc->SeekHistory(1, true));
    const int asked = prompter.historyAsked;
    lumivex::ImageParameters params;
    scripts = {Script{2}};
    EXPECT_EQ(Run(*doc, row, &params), 0);
    EXPECT_EQ(prompter.historyAsked, asked);
    EXPECT_EQ(log.params, &params);
}

// Every run ends in a cancel without a change, so one document can serve all rows one after the
// other.
TEST_F(Commands, RowsHandTheirOwnSettingsToTheDialog) {
    auto doc = Open();
    const auto run = [&](unsigned id, const char* op = nullptr) {
        scripts = {Script{2}};
        (void)Run(*doc, *lumivex::FindProcessingCommand(id), nullptr, op);
    };
    // The rows whose dialog reads "proc" parameters as the named operation.
    for (const auto& [id, op] : {std::pair{23001u, "median_filter"}, std::pair{23014u, "rotational_unsharp_masking"},
                                 std::pair{22869u, "simple_planar_flattening"}}) {
        log.operation = "unset";
        run(id, op);
        EXPECT_EQ(log.operation, op) << id;
    }
    // This row is given an operation name as well but does not pass it on, so the log keeps its
    // start value.
    run(23004, "unsharp_masking");
    EXPECT_EQ(log.operation, "unset");
    run(23079);
    EXPECT_EQ(log.appData, "/data/app/AutoStretchFilterLibrary/");
    run(22779);
    EXPECT_TRUE(log.previewOn);
    run(24028);
    EXPECT_EQ(log.selection, &doc->m_Selection);
    run(23002, "deconvolution_lucy");
    // Asserted because reading an empty optional is undefined. The rectangle itself is the default
    // one, as nothing is selected in the document.
    ASSERT_TRUE(log.rect);
    EXPECT_EQ(*log.rect, CRect{});
    EXPECT_EQ(log.gamma, &host.gamma);
    EXPECT_EQ(log.operation, "deconvolution_lucy");
    run(23076);
    EXPECT_EQ(log.appData, "/data/app/");
    EXPECT_EQ(log.back, lumivex::MakeColour(1, 2, 3));
    run(23089);
    // Compares the whole list, which the runs above never cleared. It therefore also shows that
    // none of the earlier rows sent a message to the first view.
    EXPECT_EQ(host.firstView, (std::vector<std::pair<CLumivexDoc*, std::uint32_t>>{{doc.get(), 1188}}));
}

// Calls the command directly with a plain host, since the fixture's Run would pass the recording
// host and the view would get nothing. The message must arrive once after an OK and once after a
// cancel.
TEST_F(Commands, TheBlueHaloDialogSendsTheFirstViewBackToTheSelectionTool) {
    auto doc = Open();
    lumivex::ProcessingHost plain;
    for (const int result : {1, 2}) {
        FakeView& view = *frame.ViewOf(doc.get());
        view.received.clear();
        scripts = {Script{result}};
        log = Log{};
        (void)lumivex::RunProcessingCommand(*doc, 23089, nullptr, nullptr, plain);
        const auto numbers = view.Numbers();
        EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 1188u), 1) << result;
    }
}

// The setting is written anew before each run and must take effect at once, so it cannot be read
// just one time and kept. "YeS" selects the Hg class, while "yes " with a trailing blank does not,
// as blanks are not trimmed.
TEST_F(Commands, TheLabVariantFollowsTheSettingInAnyCase) {
    auto doc = Open();
    const ProcCommand& row = *lumivex::FindProcessingCommand(22843);
    for (const char* value : {"", "yes", "YeS", "no", "yes "}) {
        ASSERT_EQ(CRegistry::Write("Dialog\\LabColorEnhance", "HG", std::string(value)), 1);
        scripts = {Script{2}};
        (void)Run(*doc, row);
        const bool hg = std::string(value) == "yes" || std::string(value) == "YeS";
        EXPECT_EQ(log.made, (std::vector<std::string>{hg ? "CDlgLabColorEnhanceHg" : "CDlgLabColorEnhance"})) << value;
    }
}

TEST_F(Commands, PseudoColourConvertsAGreyImageAndACancelBringsItBack) {
    auto doc = Open("grey.fits");
    auto user = Open("user.fits");
    // The grey image of one document serves as the mask of the other. Turning it into a colour
    // image affects that second document, which is why the command asks first.
    user->m_Mask.SetMask(user->m_pImage, doc->m_pImage);
    const ProcCommand& row = *lumivex::FindProcessingCommand(22807);
    // No: nothing changes.
    prompter.boxAnswers = {lumivex::kAnswerNo};
    EXPECT_EQ(Run(*doc, row), 0);
    EXPECT_TRUE(log.made.empty());
    EXPECT_EQ(doc->m_pImage->GetPlanes(), 1);
    EXPECT_TRUE(user->m_Mask.HaveWindowMask());
    // Yes: the mask goes, the dialog sees a colour image, cancel brings the
    // grey image back.
    prompter.boxAnswers = {lumivex::kAnswerYes};
    scripts = {Script{2}};
    const int dibs = frame.ViewOf(doc.get())->dibs;
    EXPECT_EQ(Run(*doc, row), 0);
    EXPECT_FALSE(user->m_Mask.HaveWindowMask());
    ASSERT_TRUE(log.image);
    // The log still holds the converted image with 3 planes, although the document is back to 1
    // plane by now.
    EXPECT_EQ(log.image->GetPlanes(), 3);
    // The eyedropper reads from the undo image only while the dialog runs; the flag must be 0
    // again afterwards, also after a cancel.
    EXPECT_EQ(log.spuitFromUndoDuringRun, 1);
    EXPECT_EQ(doc->m_bSpuitFromUndo, 0);
    EXPECT_EQ(doc->m_pImage->GetPlanes(), 1);
    EXPECT_TRUE(IsOriginal(*doc->m_pImage));
    // At least two rebuilds of the display bitmap: the view has to follow the change to colour and
    // the way back to grey.
    EXPECT_GE(frame.ViewOf(doc.get())->dibs, dibs + 2);
    EXPECT_FALSE(doc->IsModified());
    // OK keeps the colour image and marks the document.
    scripts = {Script{1}};
    EXPECT_EQ(Run(*doc, row), 1);
    EXPECT_EQ(doc->m_pImage->GetPlanes(), 3);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(Commands, DarkFlatRegistersTheDependImagesOnlyOnSuccess) {
    auto doc = Open();
    const ProcCommand& row = *lumivex::FindProcessingCommand(23076);
    scripts = {Script{1, true}};
    EXPECT_EQ(Run(*doc, row), 1);
    EXPECT_EQ(log.params, nullptr);
    EXPECT_TRUE(doc->IsModified());
    // A parameter set never skips the redirect: the handler takes none.
    lumivex::ImageParameters params;
    scripts = {Script{2}};
    EXPECT_EQ(Run(*doc, row, &params), 0);
    // Other rows, such as 22804, pass the caller's pointer through to the dialog; this one drops
    // it.
    EXPECT_EQ(log.params, nullptr);
}

TEST_F(Commands, AutoLevelSettingsAndValueCapture) {
    auto doc = Open();
    const double min0 = doc->m_pImage->GetLevelMin(0);
    const ProcCommand& setting = *lumivex::FindProcessingCommand(22833);
    // A trial run then cancel: the levels come back and the views redraw.
    scripts = {Script{2, true}};
    EXPECT_EQ(Run(*doc, setting), 0);
    EXPECT_EQ(log.recording, 0);
    EXPECT_DOUBLE_EQ(doc->m_pImage->GetLevelMin(0), double(float(min0)));
    // OK keeps the tried levels without marking the document.
    scripts = {Script{1, true}};
    // Returns 1 like any accepted command, yet the document stays unmarked, which is what sets
    // this flow apart from the common rows.
    EXPECT_EQ(Run(*doc, setting), 1);
    EXPECT_DOUBLE_EQ(doc->m_pImage->GetLevelMin(0), -50.0);
    EXPECT_FALSE(doc->IsModified());

    const ProcCommand& getting = *lumivex::FindProcessingCommand(22887);
    scripts = {Script{lumivex::kAnswerCancel}};
    EXPECT_EQ(Run(*doc, getting), 0);
    EXPECT_FALSE(log.autoLevel);
    // One script for each of the two dialogs. The second is made only if the first answers OK, and
    // it is the one told to use the automatic level; after the cancel above, that flag stayed
    // false.
    scripts = {Script{1}, Script{1}};
    EXPECT_EQ(Run(*doc, getting), 1);
    EXPECT_EQ(log.made, (std::vector<std::string>{"CDlgGetAutoLevelValue", "CQorProc"}));
    EXPECT_TRUE(log.autoLevel);
    EXPECT_EQ(log.recording, 0);
}

TEST_F(Commands, EnablingFollowsTheRulesAndWaitsForTheDialogs) {
    auto grey = Open("grey.fits");
    auto colour = Open("colour.fits");
    ASSERT_EQ(colour->PrepareUndo(0), 1);
    // Builds the colour image from the undo copy made on the line before, so the preparation has
    // to succeed first.
    ASSERT_TRUE(colour->m_pImage->ToColor(colour->m_pUndoImage.get(), 1));
    struct State {
        bool panel, preview, recording, previewing, running;
        bool processing, noRec;
    };
    // The first state is idle and the others raise one flag each. Idle allows both rules;
    // recording still allows ordinary processing but not the rule that excludes it; the remaining
    // four disable both.
    const State states[] = {
        {false, false, false, false, false, true, true},  {true, false, false, false, false, false, false},
        {false, true, false, false, false, false, false}, {false, false, true, false, false, true, false},
        {false, false, false, true, false, false, false}, {false, false, false, false, true, false, false},
    };
    for (const State& s : states) {
        frame.panelShown = s.panel;
        frame.previewOpen = s.preview;
        workflow.recording = s.recording;
        workflow.previewing = s.previewing;
        workflow.running = s.running;
        for (const auto& row : lumivex::ProcessingCommands()) {
            bool expectGrey = row.rule == lumivex::ProcRule::ProcessingNoRec ? s.noRec : s.processing;
            bool expectColour = expectGrey;
            // Colour rows follow the ordinary processing rule on the colour image but stay
            // disabled on the grey one in every state. While recording, such a row is thus
            // disabled for grey and enabled for colour.
            if (row.rule == lumivex::ProcRule::Colour) expectGrey = false;
            EXPECT_EQ(lumivex::IsProcessingCommandEnabled(*grey, row.id, host), expectGrey) << row.id;
            EXPECT_EQ(lumivex::IsProcessingCommandEnabled(*colour, row.id, host), expectColour) << row.id;
        }
    }
    // Without their dialog classes every command is disabled.
    frame.panelShown = frame.previewOpen = false;
    // Every state flag is back to idle, so only the cleared dialog registry can account for the
    // disabled commands below.
    workflow.recording = workflow.previewing = workflow.running = false;
    ProcessingDialogs::Clear();
    for (const auto& row : lumivex::ProcessingCommands())
        EXPECT_FALSE(lumivex::IsProcessingCommandEnabled(*colour, row.id, host)) << row.id;
}

TEST_F(Commands, ADocumentCannotBeClosedWhileItsDialogRuns) {
    auto doc = Open();
    // Starts as true, so the false expected later proves both that the hook ran and that the close
    // was refused. Once the command has returned, the same call must succeed.
    bool closed = true;
    Script s{2};
    s.during = [&] { closed = doc->CloseDocument(); };
    scripts = {s};
    EXPECT_EQ(Run(*doc, *lumivex::FindProcessingCommand(22804)), 0);
    EXPECT_FALSE(closed);
    EXPECT_EQ(docs->GetDocumentCount(), 1);
    EXPECT_TRUE(doc->CloseDocument());
}

TEST_F(Commands, AFailedUndoPreparationShowsTheMessageAndRunsNothing) {
    auto doc = Open();
    // An image without pixels cannot be copied or shaped.
    doc->m_pImage->Empty();
    const ProcCommand& invert = *lumivex::FindProcessingCommand(22810);
    EXPECT_EQ(Run(*doc, invert), 0);
    EXPECT_TRUE(log.made.empty());
    // Asserted before the last element is read, as back() on an empty list is undefined. The
    // message is compared in full, so a change to its wording has to be made here too.
    ASSERT_FALSE(prompter.boxes.empty());
    EXPECT_EQ(prompter.boxes.back(), "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。");
}

}  // namespace
