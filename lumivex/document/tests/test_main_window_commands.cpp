// The main window's bar toggles, colour commands and workflow-bar buttons
// over a fake panel window and a fake workflow bar that records.
#include "lumivex/MainWindowCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace lumivex;

// Stands in for the panel window; a test sets shown to choose which panel the rule sees.
class Panels : public IPanelHost {
public:
    int GetVisiblePanel() const override { return shown; }
    int shown = 0;
};

// State comes from the public fields and every button handler only appends a word to calls, so a
// test can compare both which handlers ran and in what order. The handlers change no state: after
// "delete", steps is still what the test set.
class Bar : public IWorkFlowBar {
public:
    bool IsInitialized() const override { return true; }
    bool IsRecWorkFlow() const override { return recording; }
    bool IsPreviewChecked() const override { return preview; }
    bool IsProcessing() const override { return processing; }
    int GetCurSel() const override { return selected; }
    int GetStepCount() const override { return steps; }
    void OnBtnOpen() override { calls.push_back("open"); }
    void OnBtnSave() override { calls.push_back("save"); }
    void OnBtnUp() override { calls.push_back("up"); }
    void OnBtnDown() override { calls.push_back("down"); }
    void OnBtnDelete() override { calls.push_back("delete"); }
    void OnBtnClear() override { calls.push_back("clear"); }
    // Writes one string for button and state together, so UpdateStyleButton(1, false) becomes
    // "style 1 off".
    void UpdateStyleButton(int button, bool enabled) override {
        calls.push_back("style " + std::to_string(button) + (enabled ? " on" : " off"));
    }
    // Keeps the pointer without reading through it, which lets a test pass the address of any
    // object and compare addresses.
    void OnLstStepItemChanged(const void* n) override {
        calls.push_back("list");
        notification = n;
    }
    bool IsDlgUsedInSelectedItem() const override { return dialogStep; }
    void OnBtnEdit() override { calls.push_back("edit"); }
    void OnBtnRec() override { calls.push_back("rec"); }
    void OnBtnOk() override { calls.push_back("run"); }
    void OnChkPreview() override { calls.push_back("preview"); }
    void OnRdPreviewAll() override { calls.push_back("all"); }
    void OnRdPreviewSel() override { calls.push_back("sel"); }
    bool recording = false, preview = false, processing = false;
    int selected = -1, steps = 0;
    bool dialogStep = false;
    std::vector<std::string> calls;
    const void* notification = nullptr;
};

TEST(BarToggles, PanelAndPreviewRules) {
    // For the known ids the second expected flag repeats visible, and the first is true only with
    // panel 0. A preview switches the first flag off for 23033 but not for 22820.
    struct Case {
        unsigned id;
        bool visible;
        int panel;
        bool preview;
        CommandUi expected;
    };
    // The last two ids, 22826 and 22812, are not toggles. They expect both flags false although
    // visible is true, so an unknown id must not pass the visibility through.
    const Case cases[] = {
        {22811, false, 0, false, {true, false}}, {22809, true, 0, false, {true, true}},
        {22820, true, 0, true, {true, true}},    {22838, true, 1, false, {false, true}},
        {22896, false, 2, true, {false, false}}, {23033, true, 0, false, {true, true}},
        {23033, true, 0, true, {false, true}},   {23033, false, 1, false, {false, false}},
        {22826, true, 0, false, {false, false}}, {22811 + 1, true, 0, false, {false, false}},
    };
    for (const Case& c : cases) {
        Panels panels;
        panels.shown = c.panel;
        EXPECT_EQ(OnUpdateBarToggle(c.id, c.visible, panels, c.preview), c.expected)
            << c.id << " visible " << c.visible << " panel " << c.panel << " preview " << c.preview;
    }
    // Some of these ids, such as 22824 and 22988, have no row above; only their membership is
    // checked.
    for (unsigned id : {22811u, 22809u, 22820u, 22824u, 22837u, 22896u, 22988u, 22838u, 23033u})
        EXPECT_TRUE(IsBarToggleCommand(id)) << id;
}

TEST(ColourCommands, FollowOnlyTheWorkFlowState) {
    struct Case {
        bool recording, preview, processing, enabled;
    };
    // Each state that blocks the commands appears alone in one row, so a rule that dropped one of
    // the three conditions would fail on that row.
    const Case cases[] = {{false, false, false, true},
                          {true, false, false, false},
                          {false, true, false, false},
                          {true, true, false, false},  // previewing needs not recording; recording blocks anyway
                          {false, false, true, false}};
    for (const Case& c : cases) {
        Bar bar;
        bar.recording = c.recording;
        bar.preview = c.preview;
        bar.processing = c.processing;
        EXPECT_EQ(OnUpdateColourCommand(bar), c.enabled) << c.recording << c.preview << c.processing;
    }
    // The default bar (none built) leaves them enabled.
    EXPECT_TRUE(OnUpdateColourCommand(IWorkFlowBar{}));
}

TEST(WorkFlowBarButtons, EnablingByRecordingStepsAndSelection) {
    struct Case {
        bool recording;
        int steps, selected;
        // open, save, up, down, delete, clear, batch
        std::vector<bool> enabled;
    };
    // The order is that of the columns in enabled, since one index i walks both; a new id needs a
    // new column in each row at the same place.
    const unsigned ids[] = {6221, 6222, 6223, 6224, 6226, 6227, 6230};
    // Recording disables everything, even with steps present. Otherwise open is free, the other
    // buttons need at least one step, and the arrows also need room to move: with 3 steps,
    // selection 0 has no up and selection 2 has no down, while a single step at selection 0 has
    // neither.
    const Case cases[] = {
        {false, 0, -1, {true, false, false, false, false, false, false}},
        {true, 3, 1, {false, false, false, false, false, false, false}},
        {false, 3, 0, {true, true, false, true, true, true, true}},
        {false, 3, 2, {true, true, true, false, true, true, true}},
        {false, 3, 1, {true, true, true, true, true, true, true}},
        {false, 1, 0, {true, true, false, false, true, true, true}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < std::size(ids); ++i) {
            // A new bar for each id keeps calls limited to what this one query recorded, which the
            // exact comparisons below rely on.
            Bar bar;
            bar.recording = c.recording;
            bar.steps = c.steps;
            bar.selected = c.selected;
            EXPECT_EQ(OnUpdateWorkFlowBarCommand(bar, ids[i]), c.enabled[i])
                << ids[i] << " recording " << c.recording << " steps " << c.steps << " selected " << c.selected;
            // The arrows' look follows their state; the other buttons have none.
            if (ids[i] == 6223 || ids[i] == 6224) {
                // Button 0 is the up arrow's style and 1 the down arrow's. The query must send it
                // exactly once, for the disabled state as well as the enabled one.
                const std::string style =
                    std::string("style ") + (ids[i] == 6223 ? "0" : "1") + (c.enabled[i] ? " on" : " off");
                EXPECT_EQ(bar.calls, std::vector<std::string>{style}) << ids[i];
            } else {
                EXPECT_TRUE(bar.calls.empty()) << ids[i];
            }
        }
    }
    // 6225 is refused here without regard to the bar's state; it is one of the ids the document
    // commands handle in the last test.
    Bar bar;
    EXPECT_FALSE(OnUpdateWorkFlowBarCommand(bar, 6225));
    EXPECT_FALSE(IsWorkFlowBarCommand(6225));
}

TEST(WorkFlowBarButtons, RoutedToTheBarThenTheMainWindowIsActivated) {
    struct Case {
        unsigned id;
        std::string call;  // empty: the batch dialog
    };
    const Case cases[] = {{6221, "open"},   {6222, "save"},  {6223, "up"}, {6224, "down"},
                          {6226, "delete"}, {6227, "clear"}, {6230, ""}};
    for (const Case& c : cases) {
        // Selection 1 of 3 steps is the middle one, so both arrows are enabled along with the rest
        // and every row's command can run.
        Bar bar;
        bar.steps = 3;
        bar.selected = 1;
        std::vector<std::string> frame;
        // Both hooks write to the same list, which is what makes their relative order visible.
        // They capture frame by reference, so frame has to be declared first and outlive them.
        const WorkFlowBarHooks hooks{[&] { frame.push_back("activate"); }, [&] { frame.push_back("batch"); }};
        EXPECT_TRUE(OnWorkFlowBarCommand(bar, c.id, hooks)) << c.id;
        std::vector<std::string> calls;
        // Enabling an arrow also records a "style" entry, as the test above shows. These are
        // dropped so that only the button's own handler remains; rfind with position 0 matches
        // just at the start of the string.
        for (const std::string& s : bar.calls)
            if (s.rfind("style", 0) != 0) calls.push_back(s);
        EXPECT_EQ(calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call}) << c.id;
        // The batch row touches no handler of the bar and opens its dialog before the activation;
        // the other rows activate the main window and nothing else.
        EXPECT_EQ(frame, c.call.empty() ? (std::vector<std::string>{"batch", "activate"})
                                        : std::vector<std::string>{"activate"})
            << c.id;
    }
    // A button its rule disables runs nothing (saving while recording).
    Bar bar;
    // Two steps are present, so the recording alone is what disables saving in the first check.
    // The second id, 6225, is refused because it is not one of these buttons.
    bar.recording = true;
    bar.steps = 2;
    int activated = 0;
    const WorkFlowBarHooks hooks{[&] { ++activated; }, {}};
    EXPECT_FALSE(OnWorkFlowBarCommand(bar, 6222, hooks));
    EXPECT_FALSE(OnWorkFlowBarCommand(bar, 6225, hooks));
    EXPECT_TRUE(bar.calls.empty());
    EXPECT_EQ(activated, 0);
    // The list's notification goes to the bar as it came.
    const int notice = 7;
    // Goes through although the bar is still recording: the list's notification is not subject to
    // the button rules. It also activates the main window, which takes the count from 0 to 1.
    OnWorkFlowStepListChanged(bar, &notice, hooks);
    EXPECT_EQ(bar.calls, std::vector<std::string>{"list"});
    EXPECT_EQ(bar.notification, &notice);
    EXPECT_EQ(activated, 1);
}

TEST(WorkFlowBarButtons, TheImageWindowsControlsNeedADocument) {
    struct Case {
        bool document, recording;
        int steps;
        bool dialogStep;
        // edit, record, run, preview check, preview all, preview selection
        std::vector<bool> enabled;
    };
    // ids, calls and the columns of enabled share the index i and must stay in the same order.
    const unsigned ids[] = {6225, 6228, 6229, 233, 240, 241};
    const char* calls[] = {"edit", "rec", "run", "preview", "all", "sel"};
    // Without a document nothing is enabled. With one, record and the two preview choices depend
    // on nothing else; run and the preview check need at least one step and no recording; edit
    // needs the same and also a selected step that uses a dialog.
    const Case cases[] = {
        {false, false, 3, true, {false, false, false, false, false, false}},
        {true, false, 3, true, {true, true, true, true, true, true}},
        {true, false, 3, false, {false, true, true, true, true, true}},
        {true, true, 3, true, {false, true, false, false, true, true}},
        {true, false, 0, true, {false, true, false, false, true, true}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < std::size(ids); ++i) {
            Bar bar;
            bar.recording = c.recording;
            bar.steps = c.steps;
            bar.dialogStep = c.dialogStep;
            int activated = 0;
            const WorkFlowBarHooks hooks{[&] { ++activated; }, {}};
            const std::string row = std::to_string(ids[i]) + " document " + std::to_string(c.document) + " recording " +
                                    std::to_string(c.recording) + " steps " + std::to_string(c.steps) + " dialog " +
                                    std::to_string(c.dialogStep);
            // The query and the command are given the same state and must agree, so a disabled
            // control cannot be run by sending its command directly. Both use the same bar, and
            // the exact match on calls also shows that the query itself records nothing.
            EXPECT_EQ(OnUpdateDocumentWorkFlowCommand(bar, ids[i], c.document), c.enabled[i]) << row;
            EXPECT_EQ(OnDocumentWorkFlowCommand(bar, ids[i], c.document, hooks), c.enabled[i]) << row;
            EXPECT_EQ(bar.calls, c.enabled[i] ? std::vector<std::string>{calls[i]} : std::vector<std::string>{}) << row;
            EXPECT_EQ(activated, c.enabled[i] ? 1 : 0) << row;
        }
    }
    // The main window's own buttons are not among them, and the other way.
    Bar bar;
    // A document is passed as present, so the refusal comes from the id alone.
    EXPECT_FALSE(OnUpdateDocumentWorkFlowCommand(bar, 6221, true));
    EXPECT_FALSE(IsDocumentWorkFlowCommand(6227));
    EXPECT_FALSE(IsWorkFlowBarCommand(6229));
}

}  // namespace
