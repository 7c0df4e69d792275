// The panel commands over a scripted panel window and main window: the
// toggling, the records handed to the panels, the bars hidden and brought
// back, the refused drops, the history-edit redirect and the enabling.
#include "CommandTestSupport.h"

#include "lumivex/PanelCommands.h"

namespace {

using namespace cmdtest;
using lumivex::CommandUi;
using lumivex::PanelCommands;

// Stands in for the panel window. It counts the calls and keeps the last record of each kind, so
// the tests can read what the commands handed over and in which order.
class FakePanels : public lumivex::IPanelHost {
public:
    int GetVisiblePanel() const override { return visible; }
    bool IsAvailable() const override { return available; }
    bool Exists() const override { return exists; }
    bool Create(const std::shared_ptr<CVmManager>& m, lumivex::msg::WindowHandle, const std::string& folder) override {
        ++creates;
        createdWith = m;
        createdFolder = folder;
        // A refused creation leaves exists false, so the next command finds no window and tries to
        // create one again.
        exists = canCreate;
        return canCreate;
    }
    // Records the mode and the parameters without showing anything. The mode becomes visible in
    // Show, so a change has to come before it.
    void OnPanelChange(int mode, const lumivex::RawDevPanelParam& p) override {
        changes.push_back(mode);
        raw = p;
    }
    void OnPanelChange(int mode, const lumivex::ProcPanelParam& p) override {
        changes.push_back(mode);
        proc = p;
    }
    // As the real panel window, showing a panel enters panel display.
    void Show() override {
        // Takes the mode of the latest OnPanelChange. The list must not be empty here, since
        // back() on an empty vector is undefined.
        visible = changes.back();
        ++shows;
        // Calls back into the commands while they are still inside Show, so OnPanelMode(1) has to
        // cope with being entered from a running command. Without a wired pointer the callback is
        // left out.
        if (commands) commands->OnPanelMode(1);
    }
    // Unlike Show, this reports nothing back to the commands. Bringing back the bars after a hide
    // is therefore left to the commands themselves.
    void Hide() override {
        visible = 0;
        ++hides;
    }
    bool available = true, exists = false, canCreate = true;
    int visible = 0, creates = 0, shows = 0, hides = 0;
    std::shared_ptr<CVmManager> createdWith;
    std::string createdFolder;
    std::vector<int> changes;
    lumivex::RawDevPanelParam raw;
    lumivex::ProcPanelParam proc;
    PanelCommands* commands = nullptr;
};

// Stands in for the main window. Bars and drops are real state that the commands change, while the
// ribbon, palette and failure calls are just counted.
class FakeFrame : public lumivex::IPanelFrame {
public:
    lumivex::IPanelHost& Panels() override { return panels; }
    std::shared_ptr<CVmManager> Manager() const override { return manager; }
    lumivex::msg::WindowHandle Window() const override { return {}; }
    std::string UserDataFolder() const override { return "/data/lumivex"; }
    bool SideBarOnThirdItem() const override { return sideBar; }
    int BarCount() const override { return int(bars.size()); }
    bool IsBarVisible(int bar) const override { return bars[std::size_t(bar)]; }
    void ShowBar(int bar, bool show) override { bars[std::size_t(bar)] = show; }
    void SetAcceptDrops(bool accept) override { drops = accept; }
    void UpdateRibbon() override { ++ribbons; }
    void UpdateChannelPalette() override { ++palettes; }
    void ReportPanelFailure() override { ++failures; }
    bool IsPreviewDialogOpen() const override { return previewOpen; }
    const lumivex::IWorkFlowBar* WorkFlowBar() const override { return &bar; }

    FakePanels panels;
    std::shared_ptr<CVmManager> manager;
    bool sideBar = false, drops = true, previewOpen = false;
    // Bars 1 and 4 start hidden. Code that showed all five on leaving, instead of the remembered
    // ones, would fail the comparisons with this pattern.
    std::vector<bool> bars = {true, false, true, true, false};
    int ribbons = 0, palettes = 0, failures = 0;
    Bar bar;
};

class Panels : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // A manager of the main window's own, so a test can tell whether a panel window was
        // created with this one or with the document's.
        main.manager = MakeManager(CVmManager::AllocationPolicy::WholeImage);
        // Closes the loop from the panel window back to the commands, which Show needs to enter
        // panel display.
        main.panels.commands = &commands;
    }
    FakeFrame main;
    // Holds on to main, so it must stay declared after it: members are built in order and
    // destroyed in reverse.
    PanelCommands commands{main};
};

TEST_F(Panels, ProcessingPanelTakesTheImageAndTogglesOff) {
    auto doc = Doc();
    main.sideBar = true;
    commands.OnPanelProc(*doc);
    ASSERT_EQ(main.panels.creates, 1);
    // The processing panel works on the document's image, so the window is created with the
    // document's manager and not with the main window's.
    EXPECT_EQ(main.panels.createdWith, doc->m_pVmManager);
    EXPECT_EQ(main.panels.createdFolder, "/data/lumivex");
    // Mode 2 is the processing panel, mode 1 the raw development panel.
    EXPECT_EQ(main.panels.changes, std::vector<int>{2});
    EXPECT_EQ(main.panels.proc.firstValue, 0);
    // Source kind 2 with first value 0 goes with an image handed over directly, hence the empty
    // file path. Without an image the pair is 3 and 1.
    EXPECT_EQ(main.panels.proc.sourceKind, 2);
    EXPECT_EQ(main.panels.proc.image, doc->m_pImage);
    EXPECT_TRUE(main.panels.proc.filePath.empty());
    EXPECT_EQ(main.panels.proc.sideBar, 1);
    EXPECT_EQ(main.bars, std::vector<bool>(5, false));
    EXPECT_FALSE(main.drops);
    EXPECT_TRUE(commands.IsPanelDisplay());

    // The same command again leaves panel display with exactly the bars
    // that showed before.
    commands.OnPanelProc(*doc);
    EXPECT_EQ(main.panels.creates, 1);
    EXPECT_EQ(main.panels.hides, 1);
    EXPECT_EQ(main.panels.visible, 0);
    EXPECT_EQ(main.bars, (std::vector<bool>{true, false, true, true, false}));
    EXPECT_TRUE(main.drops);
    // One ribbon and one palette update for the whole round of entering and leaving.
    EXPECT_EQ(main.ribbons, 1);
    EXPECT_EQ(main.palettes, 1);
    EXPECT_FALSE(commands.IsPanelDisplay());
}

TEST_F(Panels, SwitchingPanelsStaysInPanelDisplay) {
    auto doc = Doc();
    commands.OnPanelProc(*doc);
    // The composite panel replaces the processing panel: no hiding, and
    // the bars remembered at the first entry come back at the end.
    commands.OnPanelRawdev();
    // Show enters panel display a second time here, when all five bars are already hidden.
    // Remembering the bars again at that point would lose the first pattern, and the check at the
    // end would find five hidden bars.
    EXPECT_EQ(main.panels.changes, (std::vector<int>{2, 1}));
    EXPECT_EQ(main.panels.visible, 1);
    EXPECT_EQ(main.panels.hides, 0);
    // The command has no files to offer, which the record says with a flag of -1 and a null list.
    EXPECT_EQ(main.panels.raw.fileListFlag, -1);
    EXPECT_EQ(main.panels.raw.files, nullptr);
    EXPECT_EQ(main.panels.raw.sideBar, 0);
    EXPECT_FALSE(main.drops);
    commands.OnPanelProcNoImage();
    EXPECT_EQ(main.panels.proc.firstValue, 1);
    EXPECT_EQ(main.panels.proc.sourceKind, 3);
    EXPECT_EQ(main.panels.proc.image, nullptr);
    EXPECT_EQ(main.panels.proc.sideBar, 0);
    // The panel window hides its panels itself.
    commands.OnPanelMode(0);
    EXPECT_EQ(main.bars, (std::vector<bool>{true, false, true, true, false}));
    EXPECT_TRUE(main.drops);
    EXPECT_EQ(main.panels.creates, 1);
}

TEST_F(Panels, RawDevelopmentTogglesAndUsesTheMainWindowsManager) {
    main.sideBar = true;
    commands.OnPanelRawdev();
    EXPECT_EQ(main.panels.createdWith, main.manager);
    EXPECT_EQ(main.panels.raw.sideBar, 1);
    // The second call finds its own panel visible and hides it, so shows stays at 1.
    commands.OnPanelRawdev();
    EXPECT_EQ(main.panels.hides, 1);
    EXPECT_EQ(main.panels.shows, 1);
    EXPECT_TRUE(main.drops);
}

TEST_F(Panels, LeavingWithoutPanelWindowStillRestores) {
    // Enters panel display directly, with no panel window created. Leaving must then bring back
    // bars and drops without calling Hide on a window that does not exist.
    commands.OnPanelMode(1);
    EXPECT_EQ(main.bars, std::vector<bool>(5, false));
    EXPECT_FALSE(main.drops);
    commands.OnPanelMode(0);
    EXPECT_EQ(main.panels.hides, 0);
    EXPECT_EQ(main.bars, (std::vector<bool>{true, false, true, true, false}));
    EXPECT_TRUE(main.drops);
    EXPECT_EQ(main.ribbons, 1);
}

TEST_F(Panels, APanelWindowThatCannotBeMadeChangesNothing) {
    auto doc = Doc();
    main.panels.canCreate = false;
    commands.OnPanelProc(*doc);
    commands.OnPanelRawdev();
    // Each command makes its own attempt and reports its own failure. Neither gets as far as
    // OnPanelChange, so no bar is hidden and drops stay accepted.
    EXPECT_EQ(main.failures, 2);
    EXPECT_TRUE(main.panels.changes.empty());
    EXPECT_EQ(main.panels.shows, 0);
    EXPECT_EQ(main.bars, (std::vector<bool>{true, false, true, true, false}));
    EXPECT_TRUE(main.drops);
    EXPECT_FALSE(commands.IsPanelDisplay());
}

TEST_F(Panels, HistoryEditingActsOnTheTargetOnly) {
    const fs::path root = folder / "panel.fits";
    WriteFloatFits(manager, root, 0.f);
    auto doc = docs.OpenDocumentFile(root.string());
    ASSERT_TRUE(doc);
    Plus(*doc, 1.0);
    Plus(*doc, 2.0);
    // No target: nothing happens.
    ASSERT_TRUE(doc->SeekHistory(1, true));
    // With the question cancelled the command ends before it creates a window, and the history
    // edit goes on.
    prompter.historyAnswers = {lumivex::kAnswerCancel};
    commands.OnPanelProc(*doc);
    EXPECT_EQ(main.panels.creates, 0);
    EXPECT_TRUE(main.panels.changes.empty());
    // The edit ends: the panel takes the document's image.
    prompter.historyAnswers = {7};
    commands.OnPanelProc(*doc);
    ASSERT_EQ(main.panels.changes, std::vector<int>{2});
    // Compared with the document's image as it is after the command, because ending the edit comes
    // before the panel takes the image.
    EXPECT_EQ(main.panels.proc.image, doc->m_pImage);
    EXPECT_FALSE(doc->IsFlowEditing());
}

TEST_F(Panels, Enabling) {
    using lumivex::kPanelProcCommand;
    using lumivex::kPanelProcNoImageCommand;
    using lumivex::kPanelRawDevCommand;
    const auto ui = [&](unsigned id) { return commands.OnUpdatePanelCommand(id); };
    for (unsigned id : {kPanelRawDevCommand, kPanelProcCommand, kPanelProcNoImageCommand})
        EXPECT_EQ(ui(id), (CommandUi{true, false})) << id;
    // A command id that is no panel command gets the default state.
    EXPECT_EQ(ui(23404), CommandUi{});

    // A shown panel's commands are checked and disabled; the other panel's
    // command stays enabled to switch.
    commands.OnPanelRawdev();
    EXPECT_EQ(ui(kPanelRawDevCommand), (CommandUi{false, true}));
    EXPECT_EQ(ui(kPanelProcCommand), (CommandUi{true, false}));
    // Both processing commands stand for the same shown panel, so both are checked and disabled
    // whichever of them opened it.
    commands.OnPanelProcNoImage();
    EXPECT_EQ(ui(kPanelProcCommand), (CommandUi{false, true}));
    EXPECT_EQ(ui(kPanelProcNoImageCommand), (CommandUi{false, true}));
    EXPECT_EQ(ui(kPanelRawDevCommand), (CommandUi{true, false}));
    // Leaves panel display before the table. A shown panel disables its own commands, which would
    // mix with the conditions tested below.
    commands.OnPanelMode(0);

    struct Case {
        const char* what;
        bool available, preview, recording, running, previewing;
        bool enabled;
    };
    const Case cases[] = {
        {"no panel window in the program", false, false, false, false, false, false},
        {"preview dialog", true, true, false, false, false, false},
        {"recording", true, false, true, false, false, false},
        {"running", true, false, false, true, false, false},
        {"previewing steps", true, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row sets all five conditions, so nothing carries over from the row before.
        // Previewing steps is the one busy state that leaves the commands enabled.
        main.panels.available = c.available;
        main.previewOpen = c.preview;
        main.bar.recording = c.recording;
        main.bar.processing = c.running;
        main.bar.previewChecked = c.previewing;
        main.bar.steps = 1;
        for (unsigned id : {kPanelRawDevCommand, kPanelProcCommand, kPanelProcNoImageCommand})
            EXPECT_EQ(ui(id).enabled, c.enabled) << id;
    }
}

// The document's row reaches the main window's panel commands; a program
// without them keeps the item disabled.
TEST_F(Panels, TheDocumentsCommandGoesToTheMainWindowsPanels) {
    auto doc = Doc();
    // No panel commands are bound to the host yet: the item keeps the default state and executing
    // it returns 0 for not handled.
    EXPECT_EQ(lumivex::OnUpdateDocumentCommand(doc.get(), lumivex::kPanelProcCommand, host), CommandUi{});
    EXPECT_EQ(lumivex::ExecuteDocumentCommand(*doc, lumivex::kPanelProcCommand, host), 0);
    host.panels = &commands;
    EXPECT_EQ(lumivex::OnUpdateDocumentCommand(doc.get(), lumivex::kPanelProcCommand, host), (CommandUi{true, false}));
    EXPECT_EQ(lumivex::ExecuteDocumentCommand(*doc, lumivex::kPanelProcCommand, host), 1);
    EXPECT_EQ(main.panels.proc.image, doc->m_pImage);
    EXPECT_EQ(lumivex::OnUpdateDocumentCommand(doc.get(), lumivex::kPanelProcCommand, host), (CommandUi{false, true}));
    // Leaving panel display as well makes the missing panel window the one reason left for the
    // disabled item.
    main.panels.available = false;
    commands.OnPanelMode(0);
    EXPECT_EQ(lumivex::OnUpdateDocumentCommand(doc.get(), lumivex::kPanelProcCommand, host).enabled, false);
}

}  // namespace
