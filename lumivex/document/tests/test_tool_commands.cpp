// The tool commands with flows of their own, with scripted dialogs: the
// star mask and its CTRL+SHIFT variant, the planetary projection into a new
// window, the blink comparator, the graph windows, and the main window's
// pixel-mapping analysis, interpreter batch and console.
#include "CommandTestSupport.h"
#include "SelectionTestSupport.h"

#include "lumivex/BatchCommands.h"
#include "lumivex/ToolCommands.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

namespace {

using namespace cmdtest;
using lumivex::ExecuteDocumentCommand;

// The star-mask dialog: its scripted run may open a mask window, which it
// reports with the use-as-mask choice.
class FakeMakeMask : public FakeDialog, public lumivex::IMakeMaskResult {
public:
    // The dialog gets a pointer to the fixture's shared_ptr, not a copy of it, because the mask
    // window is opened only while the dialog runs. GetResultDocument therefore reads through the
    // pointer at the time of the call.
    FakeMakeMask(Dialogs& dialogs, std::shared_ptr<CLumivexDoc>* opened, bool useAsMask)
        : FakeDialog("CDlgMakeMask", dialogs), opened_(opened), useAsMask_(useAsMask) {}
    CLumivexDoc* GetResultDocument() const override { return opened_ ? opened_->get() : nullptr; }
    bool IsUseAsMask() const override { return useAsMask_; }

private:
    std::shared_ptr<CLumivexDoc>* opened_;
    bool useAsMask_;
};

// Adds to the command fixture a recorded selection step and a star-mask dialog that opens a real
// second document, so the tests can see what happens to both windows.
class ToolCommands : public CommandFixture {
protected:
    // With the fake step registered, setting a mask is written down in steps.calls, where the
    // tests read it.
    void SetUp() override {
        CommandFixture::SetUp();
        lumivex::DialogRegistry::Register<lumivex::ISelectionStep>(
            lumivex::ISelectionStep::kClassName, [this] { return std::make_unique<FakeSelectionStep>(steps); });
    }
    // The flag is copied into the factory, which runs later, when the command creates its dialog.
    // A test that wants another flag has to register again.
    void RegisterMakeMask(bool useAsMask) {
        ProcessingDialogs::Register("CDlgMakeMask", [this, useAsMask](const lumivex::ProcessingDialogContext&) {
            return std::make_unique<FakeMakeMask>(dialogs, &maskDoc, useAsMask);
        });
        // The dialog opens its mask window while it runs.
        dialogs.scripts["CDlgMakeMask"].during = [this](CLumivexDoc&) { maskDoc = Doc(16, 12, false, "m-mask.fts"); };
    }
    // Expects the test image's ramp, x + 100 * y, so pixel (3, 2) must hold exactly 203. These
    // small whole numbers are exact in a float, which allows a plain comparison.
    static bool Untouched(const CZylImage& image) {
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (image.GetPixelGrayRaw(x, y, 0) != float(x + 100 * y)) return false;
        return true;
    }
    // Compares addresses only and never reads through the pointer.
    bool IsOpen(const CLumivexDoc* doc) const {
        for (const auto& d : docs.Documents())
            if (d.get() == doc) return true;
        return false;
    }
    SelectionSteps steps;
    // Holds its own reference to the mask document, so the object outlives the closing of its
    // window and its address can still be looked up in the document list.
    std::shared_ptr<CLumivexDoc> maskDoc;
};

// The same command number, 23087, leads to two dialogs; the keys held at the time decide which
// one.
TEST_F(ToolCommands, CtrlShiftTurnsTheStarMaskIntoTheStarRemoval) {
    Register({"CDlgStarRemoval"});
    RegisterMakeMask(false);
    auto doc = Doc();
    host.ctrlShift = true;
    dialogs.scripts["CDlgStarRemoval"].result = 1;
    EXPECT_EQ(ExecuteDocumentCommand(*doc, 23087, host), 1);
    EXPECT_EQ(dialogs.Count("CDlgStarRemoval"), 1);
    EXPECT_EQ(dialogs.Count("CDlgMakeMask"), 0);
    // The removal runs interactively, with no stored parameters handed to it.
    EXPECT_EQ(dialogs.Last()->params, nullptr);
    // Without the keys the member reaches the mask dialog through the
    // document's command host.
    host.ctrlShift = false;
    EXPECT_EQ(doc->ProcStarryMask(), 1);
    EXPECT_EQ(dialogs.Count("CDlgMakeMask"), 1);
    // An accepted run leaves the mask window open, so the test closes it itself.
    if (maskDoc) maskDoc->OnCloseDocument();
}

TEST_F(ToolCommands, TheMaskWindowSurvivesOnlyAnOk) {
    struct Case {
        int result;
        bool useAsMask, recording, kept;
    };
    // Result 1 is OK and 2 is Cancel. The second row shows that a cancel wins even when the user
    // had ticked the use-as-mask choice.
    const Case cases[] = {{2, false, false, false},
                          {2, true, false, false},
                          {1, false, false, true},
                          {1, true, false, true},
                          {1, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + (c.useAsMask ? " use" : "") + (c.recording ? " rec" : ""));
        // The choice is fixed inside the factory, so each row registers the dialog anew.
        RegisterMakeMask(c.useAsMask);
        dialogs.scripts["CDlgMakeMask"].result = c.result;
        // The scripted dialog writes to the source image like a preview, which gives a cancel
        // something to take back.
        dialogs.scripts["CDlgMakeMask"].writes = true;
        cmdTools.bar.recording = c.recording;
        cmdTools.bar.cmds.clear();
        steps.calls.clear();
        host.palettes = 0;
        // Dropping the previous row's mask makes the later assertion prove that this row's dialog
        // opened one of its own.
        maskDoc.reset();
        auto doc = Doc();
        // Counted after the source is opened, so only the mask window can change the number.
        const int count = docs.GetDocumentCount();
        EXPECT_EQ(ExecuteDocumentCommand(*doc, 23087, host), c.result == 1 ? 1 : 0);
        ASSERT_TRUE(maskDoc);
        EXPECT_EQ(IsOpen(maskDoc.get()), c.kept);
        EXPECT_EQ(docs.GetDocumentCount(), count + (c.kept ? 1 : 0));
        EXPECT_NE(dialogs.Last()->undoKindAtRun, 0);  // prepared before the run
        // A cancel takes the preview's writing back.
        EXPECT_EQ(Untouched(*doc->m_pImage), !c.kept);
        // While the bar records, an accepted run becomes a command on the bar and the document is
        // not marked as modified.
        EXPECT_EQ(doc->IsModified(), c.kept && !c.recording);
        EXPECT_EQ(cmdTools.bar.cmds.size(), c.kept && c.recording ? 1u : 0u);
        const bool maskSet = c.kept && c.useAsMask;
        // No line of its own: the dialog's step sets the mask in a replay.
        const std::vector<std::string> told = {"mask set"};
        EXPECT_EQ(steps.calls, maskSet ? told : std::vector<std::string>());
        // The palettes are refreshed once, and only when a mask was really set.
        EXPECT_EQ(host.palettes, maskSet ? 1 : 0);
        // After a cancel the command has closed the window already, so only a kept one is closed
        // here.
        if (maskDoc && IsOpen(maskDoc.get())) maskDoc->OnCloseDocument();
    }
}

// The projection is drawn into a second document. The test follows both: the new window may vanish
// again, while the source's pixels must stay the same on every path.
TEST_F(ToolCommands, PlanetaryProjectionMakesANewWindowAndKeepsTheSource) {
    Register({"CDlgExpansion"});
    struct Case {
        bool sized;  // the new-image dialog answers OK
        int result;
        bool processError;
        int expect;
        bool kept;
    };
    // A processing error is no result: the window goes and 0 comes back.
    const Case cases[] = {
        {false, 1, false, 0, false}, {true, 2, false, 0, false}, {true, 1, true, 0, false}, {true, 1, false, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sized) + " " + std::to_string(c.result) + " " + std::to_string(c.processError));
        dialogs.made.clear();
        // The script's first two values are the dialog's answer and whether the processing fails.
        dialogs.scripts["CDlgExpansion"] = Script{c.result, c.processError};
        cmdTools.bar.recording = false;
        auto doc = Doc(16, 12, false, "planet.fts");
        const int count = docs.GetDocumentCount();
        prompter.newImages.clear();
        // An empty queue stands for a cancelled new-image dialog. The row's result then plays no
        // part, because the projection dialog is never made.
        if (c.sized) prompter.newImages.push_back(lumivex::NewImageRequest{20, 10, false, ""});
        EXPECT_EQ(ExecuteDocumentCommand(*doc, 22897, host), c.expect);
        EXPECT_EQ(prompter.notes.back(), "惑星展開図");
        const std::string offered = prompter.offered.back().title;
        // Only the ending is compared, since the suffix "-exp.fts" is eight characters long; the
        // part before it is left open.
        EXPECT_EQ(offered.substr(offered.size() - 8), "-exp.fts") << offered;
        // The size offered starts from the source's width of 16, although the scripted answer then
        // asks for 20 x 10.
        EXPECT_EQ(prompter.offered.back().width, 16);
        EXPECT_EQ(dialogs.made.size(), c.sized ? 1u : 0u);
        EXPECT_EQ(docs.GetDocumentCount(), count + (c.kept ? 1 : 0));
        EXPECT_TRUE(Untouched(*doc->m_pImage));
        // A kept projection marks the source document as modified too, even though its pixels are
        // unchanged.
        EXPECT_EQ(doc->IsModified(), c.kept);
        // Without a size no dialog was made in this row, so there is nothing to inspect.
        if (!c.sized) continue;
        const Made& m = *dialogs.Last();
        EXPECT_EQ(m.run, "modeless");
        EXPECT_EQ(m.recording, 0);
        // The dialog works on the new document, not on the one the command was given.
        EXPECT_NE(m.doc, doc.get());
        EXPECT_EQ(m.undo, doc->m_pImage);  // the source is the second image
        EXPECT_EQ(m.image->GetWidth(), 20);
        EXPECT_EQ(m.image->GetHeight(), 10);
        if (c.kept) {
            // The new document shows the very image the dialog worked on, not a copy.
            EXPECT_EQ(m.doc->m_pImage, m.image);
            m.doc->SetModifiedFlag(false);
            m.doc->OnCloseDocument();
        }
    }
    // None of the rows leaves a command on the workflow bar.
    EXPECT_TRUE(cmdTools.bar.cmds.empty());
}

// The command asks its own question when the document's history is being edited, and the answer
// decides both whether the dialog opens and whether the edit continues.
TEST_F(ToolCommands, PlanetaryProjectionAsksItselfWhileTheHistoryIsEdited) {
    Register({"CDlgExpansion"});
    struct Case {
        int answer;
        bool ran, stillEditing;
    };
    // 7 ends the edit, 6 goes on without a duplicate, anything else stops.
    const Case cases[] = {{7, true, false}, {6, true, true}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each answer opens a file of its own, so no row meets the state another one left behind.
        auto doc = docs.OpenDocumentFile(Root("edit" + std::to_string(c.answer) + ".fits").string());
        ASSERT_TRUE(doc);
        // Two steps are needed: seeking back to 1 then leaves a later step ahead, and the document
        // counts as being edited.
        Plus(*doc, 3.0);
        Plus(*doc, 5.0);
        ASSERT_TRUE(doc->SeekHistory(1, true));
        prompter.historyAnswers = {c.answer};
        prompter.newImages.clear();
        prompter.newImages.push_back(lumivex::NewImageRequest{8, 8, false, ""});
        dialogs.made.clear();
        // The projection is cancelled in every row, so a difference in the document count could
        // only come from an unwanted duplicate.
        dialogs.scripts["CDlgExpansion"] = Script{2};
        const int count = docs.GetDocumentCount();
        (void)ExecuteDocumentCommand(*doc, 22897, host);
        EXPECT_EQ(dialogs.made.size(), c.ran ? 1u : 0u);
        EXPECT_EQ(doc->IsFlowEditing(), c.stillEditing);
        EXPECT_EQ(docs.GetDocumentCount(), count);  // no duplicate; the cancelled window closed
        // Answers 6 and 2 leave the edit open, so it is ended here before the document closes.
        if (doc->IsFlowEditing()) doc->EndHistoryEdit();
        doc->SetModifiedFlag(false);
        doc->OnCloseDocument();
    }
}

// Blinking only shows the image, so OK and Cancel must look the same from outside: the command
// returns 1 and nothing in the document has changed.
TEST_F(ToolCommands, BlinkLeavesTheImageAndTheModifiedFlag) {
    Register({"CDlgBlink"});
    for (const int result : {1, 2}) {
        auto doc = Doc();
        dialogs.scripts["CDlgBlink"] = Script{result, false, true};
        EXPECT_EQ(ExecuteDocumentCommand(*doc, 22860, host), 1);
        EXPECT_EQ(dialogs.Last()->run, "modal");
        // An undo is prepared for the run all the same, and the later check shows that none is
        // left to offer afterwards.
        EXPECT_NE(dialogs.Last()->undoKindAtRun, 0);
        EXPECT_TRUE(Untouched(*doc->m_pImage));
        EXPECT_FALSE(doc->IsModified());
        EXPECT_FALSE(doc->OnUpdateEditUndo().enabled);
    }
    // Not while the workflow bar records.
    auto doc = Doc();
    cmdTools.bar.recording = true;
    // The recording bar alone turns the command off; the document is fresh and no panel is shown.
    EXPECT_FALSE(lumivex::OnUpdateDocumentCommand(doc.get(), 22860, host).enabled);
}

TEST_F(ToolCommands, GraphWindowsReceiveTheToolsPoints) {
    auto doc = Doc(16, 12);
    // The 2D graph takes its two ends straight from the document, so no mouse drag is needed here.
    doc->m_ptGraph2DStart = {2, 3};
    doc->m_ptGraph2DEnd = {11, 7};
    EXPECT_EQ(ExecuteDocumentCommand(*doc, 22847, host), 1);
    EXPECT_TRUE(cmdTools.graph2D.IsShow(doc.get()));
    EXPECT_EQ(cmdTools.graph2D.First(), (lumivex::Point{2, 3}));
    EXPECT_EQ(cmdTools.graph2D.Second(), (lumivex::Point{11, 7}));
    // Without a box the 3D graph shows nothing; with one dragged over the
    // view, its top-left corner and the corner past its bottom-right pixel.
    (void)ExecuteDocumentCommand(*doc, 22848, host);
    EXPECT_FALSE(cmdTools.graph3D.IsShow(doc.get()));
    doctest::ToolView view(doc, 400, 300, 4);
    // The box is made by press, move and release in this order. The release has to report 2, or
    // the checks after it would test a graph without a box.
    doc->m_SelGraph3D.OnLButtonDown(&view, view.At(2, 3), 0);
    doc->m_SelGraph3D.OnMouseMove(view.At(11, 8));
    ASSERT_EQ(doc->m_SelGraph3D.OnLButtonUp(view.At(11, 8)), 2);
    (void)ExecuteDocumentCommand(*doc, 22848, host);
    EXPECT_TRUE(cmdTools.graph3D.IsShow(doc.get()));
    EXPECT_EQ(cmdTools.graph3D.First(), (lumivex::Point{2, 3}));
    lumivex::Rect box{};
    ASSERT_TRUE(doc->m_SelGraph3D.GetRect(&box));
    // The box is required to reach past pixel (10, 7), and the graph's second point has to equal
    // its exclusive right and bottom, wherever exactly they fall.
    EXPECT_GT(box.right, 10);
    EXPECT_GT(box.bottom, 7);
    EXPECT_EQ(cmdTools.graph3D.Second(), (lumivex::Point{box.right, box.bottom}));
    doc->m_SelGraph3D.Clear();
    // An open panel also disables the 2D graph, whose points are still set.
    frame.panelShown = true;
    EXPECT_FALSE(lumivex::OnUpdateDocumentCommand(doc.get(), 22847, host).enabled);
}

// The interpreter batch and the console as the main window's.
class FakeInterpreterBatch : public FakeDialog, public lumivex::IBatchInterpreterDialog {
public:
    explicit FakeInterpreterBatch(Dialogs& dialogs) : FakeDialog("CDlgBatchInterpreter", dialogs) {}
    void SetParentWindow(lumivex::msg::WindowHandle parent) override { calls.push_back(parent ? "parent" : "none"); }
    void SetInterpreter(lumivex::CInterpreter* interpreter) override { given = interpreter; }
    void SetProgressPump(bool* pumping, lumivex::msg::WindowHandle) override { pump = pumping; }
    static inline std::vector<std::string> calls;
    // Static, because the command owns the dialog the factory makes and the test gets no pointer
    // to it. The values stay readable after the dialog is gone.
    static inline lumivex::CInterpreter* given = nullptr;
    static inline bool* pump = nullptr;
};

class FakeConsole : public lumivex::IInterpreterDialog {
public:
    int DoModal() override {
        ++runs;
        return kOk;
    }
    void SetInterpreter(lumivex::CInterpreter* interpreter) override { given = interpreter; }
    static inline int runs = 0;
    static inline lumivex::CInterpreter* given = nullptr;
};

// The test goes through the same commands twice, first with no dialogs registered and then with
// the fakes, to show that registration alone switches them on.
TEST_F(ToolCommands, TheMainWindowsAnalysisInterpreterBatchAndConsoleWaitForTheirDialogs) {
    lumivex::BatchMainWindow f;
    f.manager = manager;
    bool pumping = false;
    f.pumpFlag = &pumping;
    // Any distinct non-null address will do: the pointer is compared at the end and never
    // dereferenced.
    auto* interpreter = reinterpret_cast<lumivex::CInterpreter*>(&pumping);  // only handed on
    f.interpreter = interpreter;
    // Without their dialogs both commands are disabled, and calling them anyway returns 0 instead
    // of failing.
    for (unsigned id : {23312u, 24019u}) {
        EXPECT_FALSE(lumivex::OnUpdateMainWindowBatchCommand(id, f)) << id;
        EXPECT_EQ(lumivex::OnMainWindowBatchCommand(id, f), 0) << id;
    }
    EXPECT_FALSE(lumivex::OnUpdateMainWindowInterpreter());
    EXPECT_EQ(lumivex::OnMainWindowInterpreter(interpreter), 0);

    Register({"CDlgMakePixelMapping"});
    // The factory also checks its context: the main window's manager has to reach the dialog.
    ProcessingDialogs::Register("CDlgBatchInterpreter", [this](const lumivex::ProcessingDialogContext& c) {
        EXPECT_EQ(c.manager, manager);
        return std::make_unique<FakeInterpreterBatch>(dialogs);
    });
    lumivex::DialogRegistry::Register<lumivex::IInterpreterDialog>(lumivex::IInterpreterDialog::kClassName,
                                                                   [] { return std::make_unique<FakeConsole>(); });
    for (unsigned id : {23312u, 24019u}) EXPECT_TRUE(lumivex::OnUpdateMainWindowBatchCommand(id, f)) << id;
    EXPECT_EQ(lumivex::OnMainWindowBatchCommand(24019, f), 1);
    EXPECT_EQ(dialogs.Last()->dialogClass, "CDlgMakePixelMapping");
    EXPECT_EQ(dialogs.Last()->run, "modal");
    EXPECT_EQ(lumivex::OnMainWindowBatchCommand(23312, f), 1);
    EXPECT_EQ(dialogs.Last()->run, "modal");
    EXPECT_EQ(FakeInterpreterBatch::given, interpreter);
    // The dialog receives the address of the main window's own flag, so what it writes there is
    // seen by the window.
    EXPECT_EQ(FakeInterpreterBatch::pump, &pumping);
    EXPECT_TRUE(lumivex::OnUpdateMainWindowInterpreter());
    EXPECT_EQ(lumivex::OnMainWindowInterpreter(interpreter), 1);
    EXPECT_EQ(FakeConsole::runs, 1);
    EXPECT_EQ(FakeConsole::given, interpreter);
    // The registry is shared by the whole process, so the fake console is taken out before other
    // tests run.
    lumivex::DialogRegistry::Remove(lumivex::IInterpreterDialog::kClassName);
    // The analysis is off while a panel shows or the bar records; the
    // interpreter batch also while it previews.
    f.panelShown = true;
    EXPECT_FALSE(lumivex::OnUpdateMainWindowBatchCommand(24019, f));
    f.panelShown = false;
    // The panel is cleared first, so the preview state is the only thing left that can disable the
    // batch.
    cmdTools.bar.previewChecked = true;
    f.bar = &cmdTools.bar;
    EXPECT_FALSE(lumivex::OnUpdateMainWindowBatchCommand(23312, f));
    // The document's analysis: the same dialog with the document's manager.
    cmdTools.bar.previewChecked = false;
    auto doc = Doc();
    EXPECT_EQ(ExecuteDocumentCommand(*doc, 24019, host), 1);
    EXPECT_EQ(dialogs.Last()->dialogClass, "CDlgMakePixelMapping");
}

}  // namespace

namespace {

// The pixel-information settings dialog, scripted: it records what it was
// shown and answers with the chosen options.
struct PixelInfoScript {
    // Cancel is the default answer, so a test has to ask for an OK explicitly.
    int answer = lumivex::IDocumentDialog::kCancel;
    // The first holds what the dialog was given to display, the second what it will return as the
    // user's choice.
    lumivex::PixelInfoDisplay shown, chosen;
    int runs = 0;
};

// Keeps a reference to the script, so the test can change the answer between runs and read the
// record after the dialog is destroyed.
class FakeSetPixelInfo : public lumivex::ISetPixelInfoDialog {
public:
    explicit FakeSetPixelInfo(PixelInfoScript& s) : s_(s) {}
    void Setup(const lumivex::PixelInfoDisplay& d) override { s_.shown = d; }
    lumivex::PixelInfoDisplay GetDisplay() const override { return s_.chosen; }
    int DoModal() override {
        ++s_.runs;
        return s_.answer;
    }

private:
    PixelInfoScript& s_;
};

// Reads the raw text from the registry and not through the tool, so the written format is checked
// as well as the value.
std::string Stored(const char* name) {
    std::string text;
    (void)CRegistry::Read("PixelInfo", name, std::string(), text);
    return text;
}

// The numbers are compared exactly. That works because the values used here survive the seven
// digits they are stored with.
bool Same(const lumivex::PixelInfoDisplay& a, const lumivex::PixelInfoDisplay& b) {
    return a.showMedian == b.showMedian && a.showDeviation == b.showDeviation && a.overColour == b.overColour &&
           a.overCount == b.overCount && a.underColour == b.underColour && a.underCount == b.underCount;
}

}  // namespace

TEST(PixelInfoSettings, TheDialogShowsTheStoredOptionsAndOnlyOkAppliesAndStoresThem) {
    // The options are written before the tool is created, since it reads them on construction.
    ASSERT_EQ(CRegistry::Write("PixelInfo", "Median", "yes"), 1);
    ASSERT_EQ(CRegistry::Write("PixelInfo", "Stddev", "no"), 1);
    // Colours are stored as six hexadecimal digits and numbers in exponent form after a leading
    // space.
    ASSERT_EQ(CRegistry::Write("PixelInfo", "OverCountColor", "0000FF"), 1);
    ASSERT_EQ(CRegistry::Write("PixelInfo", "OverCount", " 1.000000e+03"), 1);
    ASSERT_EQ(CRegistry::Write("PixelInfo", "UnderCountColor", "F86A49"), 1);
    ASSERT_EQ(CRegistry::Write("PixelInfo", "UnderCount", " 2.000000e+00"), 1);
    const lumivex::PixelInfoDisplay stored{true, false, 0x0000FF, 1000.0, 0xF86A49, 2.0};

    lumivex::CPrcPixelInfo tool;
    // Nothing registered: the command does nothing.
    lumivex::DialogRegistry::Remove(lumivex::ISetPixelInfoDialog::kClassName);
    tool.OnSettings(nullptr);
    EXPECT_TRUE(Same(tool.Display(), stored));

    PixelInfoScript script;
    lumivex::DialogRegistry::Register<lumivex::ISetPixelInfoDialog>(
        lumivex::ISetPixelInfoDialog::kClassName, [&] { return std::make_unique<FakeSetPixelInfo>(script); });
    // Every option differs from the stored one, so a single field that slipped through on a cancel
    // would be noticed.
    script.chosen = {false, true, 0x102030, 250.0, 0x405060, -5.0};
    tool.OnSettings(nullptr);
    EXPECT_EQ(script.runs, 1);
    EXPECT_TRUE(Same(script.shown, stored));
    EXPECT_TRUE(Same(tool.Display(), stored));  // cancelled
    EXPECT_EQ(Stored("Median"), "yes");

    // Only the answer changes; the same choice that was ignored before must now be applied and
    // stored.
    script.answer = lumivex::IDocumentDialog::kOk;
    tool.OnSettings(nullptr);
    EXPECT_TRUE(Same(tool.Display(), script.chosen));
    // The space stays in front of a minus sign too: -5 is written as " -5.000000e+00".
    const std::pair<const char*, const char*> texts[] = {{"Median", "no"},
                                                         {"Stddev", "yes"},
                                                         {"OverCountColor", "102030"},
                                                         {"OverCount", " 2.500000e+02"},
                                                         {"UnderCountColor", "405060"},
                                                         {"UnderCount", " -5.000000e+00"}};
    for (const auto& [name, text] : texts) EXPECT_EQ(Stored(name), text) << name;
    // A new tool reads what was stored.
    EXPECT_TRUE(Same(lumivex::CPrcPixelInfo().Display(), script.chosen));
    // The factory refers to the local script, so it must not stay registered after this test ends.
    lumivex::DialogRegistry::Remove(lumivex::ISetPixelInfoDialog::kClassName);
}
