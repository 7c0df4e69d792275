// The workflow bar's model: recording with the merging of selection and
// mask steps, titles and states, which list changes recompute the preview,
// the run with its abort, and saving and clearing.
#include "WorkflowFakes.h"

#include "TestSupport.h"
#include "qorcim/VmManager.h"
#include "qorflw/WorkflowBarModel.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace wf = lumivex::wf;
using dcmtest::FakeMain;
using dcmtest::Prompter;
using wftest::TheLog;

std::shared_ptr<CVmManager> Manager() {
    static auto m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = lumivex::test::MakeTempDir("wfbar-swap").string();
        auto manager = CVmManager::Create(std::move(c));
        manager->SetAllocationPolicy(CVmManager::AllocationPolicy::WholeImage);
        return manager;
    }();
    return m;
}

class ImageDoc : public dcmtest::FakeDoc {
public:
    ImageDoc() : image(std::make_shared<CZylImage>(Manager(), DataTypeReal32, 4, 3, 1, 1.0, 0.0, 1)) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) image->SetPixelGrayRaw(x, y, float(x + 10 * y), 0);
        second = std::make_shared<CZylImage>();
    }
    ImagePtr GetImage() override { return image; }
    ImagePtr GetPreviewImage() override { return second; }
    void SetModifiedFlag(bool m) override { modified = m; }
    ImagePtr image, second;
    bool modified = false;
};

struct Host : wf::WorkflowBarHost {
    std::vector<bool> locks;
    std::function<void()> onPump;
    std::string saveName;  // empty: the dialog is cancelled
    std::string saveDescription;
    void LockOtherWindows(bool lock) override { locks.push_back(lock); }
    void Pump() override {
        if (onPump) onPump();
    }
    bool RunSaveDialog(const std::string&, std::string& name, std::string& description) override {
        offered.push_back(name);
        if (saveName.empty()) return false;
        name = saveName;
        description = saveDescription;
        return true;
    }
    std::vector<std::string> offered;
};

struct Bar {
    wftest::FakeDialogs fakes;
    FakeMain main;
    ImageDoc doc;
    CPrcWorkFlow flow{Manager()};
    Host host;
    wf::WorkflowBarModel bar{flow, host};
    Bar() {
        flow.SetActiveDoc(&doc);
        bar.Init();
    }
    float Pixel() const { return doc.image->GetPixelGrayRaw(1, 1, 0); }  // 11 at the start
};

TEST(WorkflowBar, RecordingTitlesAndStates) {
    Bar b;
    EXPECT_EQ(b.bar.Title(), "ワークフロー");
    // On and off without a command: preview off, state 0, the plain title.
    b.bar.OnBtnRec();
    EXPECT_EQ(b.bar.State(), 1);
    EXPECT_EQ(b.bar.RecCaption(), "記録終了");
    EXPECT_EQ(b.bar.Title(), "ワークフロー - 記録中...");
    EXPECT_TRUE(b.bar.IsInPreview());
    b.bar.OnBtnRec();
    EXPECT_FALSE(b.bar.IsInPreview());
    EXPECT_EQ(b.bar.State(), 0);
    EXPECT_EQ(b.bar.Title(), "ワークフロー");
    EXPECT_EQ(b.bar.RecCaption(), "記録開始");
    EXPECT_EQ(b.host.locks, (std::vector<bool>{true, false}));
    EXPECT_EQ(b.main.Count(wf::WM_CLOSE_PREVIEW_DIALOG), 1);

    // Three recorded commands: three checked rows, the changed title.
    b.bar.OnBtnRec();
    b.bar.AddCmd("シャープ 1", "Sharp Value=1", nullptr, 1);
    b.bar.AddCmd("90度回転", "Rotate90 Mode=CW", nullptr, 1);
    b.bar.AddCmd("シャープ 2", "Sharp Value=2", nullptr, 1);
    b.bar.OnBtnRec();
    ASSERT_EQ(b.bar.GetStepCount(), 3);
    for (const auto& r : b.bar.Rows()) EXPECT_TRUE(r.checked);
    EXPECT_TRUE(b.bar.IsInPreview());
    EXPECT_EQ(b.bar.State(), 3);
    EXPECT_EQ(b.bar.Title(), "ワークフロー - * workflow1");
    EXPECT_EQ(b.flow.GetAt(1).bUseDlg, 0);
    EXPECT_EQ(b.flow.GetAt(2).bUseDlg, 1);

    // Saving: the dialog is offered "無題" for an untitled workflow.
    const auto dir = lumivex::test::MakeTempDir("wfbar-save");
    b.bar.SetWorkFlowPath(dir.string() + "/");
    EXPECT_EQ(b.bar.DoBtnSave(), 0);  // cancelled
    EXPECT_EQ(b.bar.State(), 3);
    b.host.saveName = "Mond";
    b.host.saveDescription = "zwei\r\nZeilen";
    EXPECT_EQ(b.bar.DoBtnSave(), 1);
    EXPECT_EQ(b.host.offered, (std::vector<std::string>{"無題", "無題"}));
    EXPECT_EQ(b.bar.State(), 0);
    EXPECT_EQ(b.bar.Title(), "ワークフロー - Mond");
    std::ifstream in(dir / "Mond.lvs", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(),
              "# Lumivex Script 10.0\r\n# zwei\\nZeilen\r\nSharp Value=1\r\nRotate90 Mode=CW\r\nSharp Value=2\r\n");

    // Cleared and one recorded step: the untitled number went up.
    b.bar.DoClear();
    EXPECT_EQ(b.bar.Title(), "ワークフロー");
    EXPECT_FALSE(b.bar.IsInPreview());
    b.bar.OnBtnRec();
    b.bar.AddCmd("シャープ", "Sharp Value=1", nullptr, 1);
    b.bar.OnBtnRec();
    EXPECT_EQ(b.bar.Title(), "ワークフロー - * workflow2");
}

TEST(WorkflowBar, SelectionAndMaskStepsMerge) {
    struct Case {
        std::vector<std::string> recorded;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {{"SetSelection A", "SetSelection B"}, {"SetSelection B"}},
        {{"SetSelection A", "ClearSelection"}, {}},
        {{"SetSelection A", "SetMask M"}, {"SetSelection A"}},
        {{"SetMask M", "SetMask N"}, {"SetMask N"}},
        {{"SetMask M", "ChangeMask X"}, {"SetMask M", "ChangeMask X"}},
        {{"SetMask M", "ClearMask"}, {}},
        {{"SetMask M", "SetSelection A"}, {"SetMask M"}},
        {{"ClearMask", "ClearMask"}, {"ClearMask", "ClearMask"}},
        {{"Sharp Value=1", "SetSelection A", "setselection B"}, {"Sharp Value=1", "setselection B"}},
    };
    for (const auto& c : cases) {
        Bar b;
        for (const auto& line : c.recorded) {
            if (wf::IsSelectionCommand(line.substr(0, line.find(' '))))
                b.bar.AddSelection(line, line);
            else
                b.bar.AddCmd(line, line, nullptr, 1);
        }
        std::vector<std::string> steps;
        for (int i = 0; i < b.flow.GetCount(); ++i) steps.push_back(b.flow.GetAt(i).strScript);
        EXPECT_EQ(steps, c.steps) << c.recorded.back();
        EXPECT_EQ(b.bar.GetStepCount(), b.flow.GetCount());
    }
}

TEST(WorkflowBar, WhichListChangesRecomputeThePreview) {
    Bar b;
    for (int v : {1, 2, 4, 8}) b.bar.AddCmd("s", "Sharp Value=" + std::to_string(v), nullptr, 1);
    b.bar.OnChkPreview(1);
    EXPECT_FLOAT_EQ(b.Pixel(), 11.f + 15.f);
    b.bar.OnRdPreviewSel();  // the last row already is the last selected: nothing to redo
    b.bar.SelectRow(1);      // up to row 1 now
    EXPECT_FLOAT_EQ(b.Pixel(), 11.f + 3.f);
    int passes = b.bar.PreviewPasses();
    b.bar.SetCheck(3, false);  // below the selected row: no recomputation
    EXPECT_EQ(b.bar.PreviewPasses(), passes);
    EXPECT_FLOAT_EQ(b.Pixel(), 14.f);
    b.bar.SetCheck(0, false);  // above it: recomputed
    EXPECT_EQ(b.bar.PreviewPasses(), passes + 1);
    EXPECT_FLOAT_EQ(b.Pixel(), 13.f);
    passes = b.bar.PreviewPasses();
    b.bar.SelectRow(3);  // over row 2 (checked) to row 3
    EXPECT_EQ(b.bar.PreviewPasses(), passes + 1);
    EXPECT_FLOAT_EQ(b.Pixel(), 11.f + 2.f + 4.f);
    EXPECT_EQ(b.bar.PreviewAffectSelChange(3, 2), 0);  // row 3 is unchecked
    EXPECT_EQ(b.bar.PreviewAffectSelChange(3, 1), 1);
    b.bar.SetCheck(2, false);
    EXPECT_EQ(b.bar.PreviewAffectSelChange(1, 3), 0);  // rows 2 and 3 unchecked
    EXPECT_EQ(b.bar.PreviewAffectSelChange(1, 1), 1);
    // Switching the preview off gives the image back exactly.
    b.bar.OnChkPreview(0);
    EXPECT_FLOAT_EQ(b.Pixel(), 11.f);
    EXPECT_EQ(b.flow.GetUndoImage(), nullptr);
}

TEST(WorkflowBar, RunCaptionsAndAbort) {
    Bar b;
    for (int v : {1, 2, 4}) b.bar.AddCmd("s", "Sharp Value=" + std::to_string(v), nullptr, 1);
    EXPECT_TRUE(b.bar.IsEnabled(wf::BarControl::Run));
    // A second press during the first step asks, Yes stops after it; a
    // third press only says that the run is stopping.
    Prompter prompter({lumivex::IDYES});
    std::vector<std::string> captions;
    int pumps = 0;
    b.host.onPump = [&] {
        captions.push_back(b.bar.RunCaption());
        EXPECT_FALSE(b.bar.IsEnabled(wf::BarControl::Up));
        if (++pumps == 1) {
            b.bar.OnBtnOk();
            captions.push_back(b.bar.RunCaption());
            b.bar.OnBtnOk();
        }
    };
    b.bar.OnBtnOk();
    EXPECT_EQ(captions, (std::vector<std::string>{"中断", "中断中"}));
    EXPECT_EQ(prompter.texts,
              (std::vector<std::string>{"ワークフロー処理を中断しますか？", "ワークフロー処理を中断しています。"}));
    EXPECT_EQ(b.bar.RunCaption(), "実行");
    EXPECT_FALSE(b.bar.IsProcessing());
    EXPECT_FLOAT_EQ(b.Pixel(), 12.f);
    EXPECT_TRUE(b.doc.modified);
    // The document's single undo goes back to the image before the run.
    EXPECT_FLOAT_EQ(b.doc.second->GetPixelGrayRaw(1, 1, 0), 11.f);

    // A full run with an answer of No goes through every step.
    Prompter no({lumivex::IDNO});
    pumps = 0;
    b.host.onPump = [&] {
        if (++pumps == 1) b.bar.OnBtnOk();
    };
    b.bar.OnBtnOk();
    EXPECT_FLOAT_EQ(b.Pixel(), 12.f + 7.f);
}

TEST(WorkflowBar, RunWorksOnTheActiveDocumentAfterARecording) {
    // Recorded on one image, run with another one active: the recording's
    // preview ends on its own image and the run changes the active one.
    Bar b;
    ImageDoc other;
    b.bar.OnActiveDocChanged(&b.doc);
    b.bar.OnBtnRec();
    b.bar.AddCmd("s", "Sharp Value=1", nullptr, 1);
    b.bar.OnBtnRec();
    ASSERT_TRUE(b.bar.IsInPreview());
    b.bar.OnActiveDocChanged(&other);
    // The preview still shows on its own document.
    EXPECT_EQ(b.flow.GetActiveDoc(), &b.doc);
    const float recorded = b.Pixel();
    TheLog().runs.clear();
    b.bar.OnBtnOk();
    ASSERT_EQ(TheLog().runs.size(), 1u);
    EXPECT_EQ(TheLog().runs[0].doc, &other);
    EXPECT_EQ(b.flow.GetActiveDoc(), &other);
    EXPECT_FLOAT_EQ(other.image->GetPixelGrayRaw(1, 1, 0), 12.f);
    EXPECT_TRUE(other.modified);
    EXPECT_FALSE(b.bar.IsInPreview());
    // The recording image gets no second step.
    EXPECT_LE(b.Pixel(), recorded);
    // A second press runs the active image again, never the other.
    b.bar.OnBtnOk();
    ASSERT_EQ(TheLog().runs.size(), 2u);
    EXPECT_EQ(TheLog().runs[1].doc, &other);
    EXPECT_FLOAT_EQ(other.image->GetPixelGrayRaw(1, 1, 0), 13.f);

    // Switching the preview off hands the processor the active document too.
    b.bar.OnActiveDocChanged(&b.doc);
    b.bar.OnChkPreview(1);
    EXPECT_EQ(b.flow.GetActiveDoc(), &b.doc);
    b.bar.OnActiveDocChanged(&other);
    EXPECT_EQ(b.flow.GetActiveDoc(), &b.doc);
    b.bar.OnChkPreview(0);
    EXPECT_EQ(b.flow.GetActiveDoc(), &other);
}

TEST(WorkflowBar, EnablingAndListEdits) {
    Bar b;
    b.flow.SetActiveDoc(nullptr);
    EXPECT_TRUE(b.bar.IsEnabled(wf::BarControl::Open));
    EXPECT_FALSE(b.bar.IsEnabled(wf::BarControl::Save));
    EXPECT_FALSE(b.bar.IsEnabled(wf::BarControl::Record));
    b.bar.AddCmd("a", "Sharp Value=1", nullptr, 1);
    b.bar.AddCmd("b", "Rotate180", nullptr, 1);
    EXPECT_TRUE(b.bar.IsEnabled(wf::BarControl::Save));
    EXPECT_FALSE(b.bar.IsEnabled(wf::BarControl::Run));
    EXPECT_FALSE(b.bar.IsEnabled(wf::BarControl::Preview));
    b.bar.OnActiveDocChanged(&b.doc);
    EXPECT_TRUE(b.bar.IsEnabled(wf::BarControl::Run));
    EXPECT_TRUE(b.bar.IsEnabled(wf::BarControl::Up));
    EXPECT_FALSE(b.bar.IsEnabled(wf::BarControl::Down));  // the last row is selected
    b.bar.OnBtnUp();
    EXPECT_EQ(b.flow.GetAt(0).strScript, "Rotate180");
    EXPECT_EQ(b.bar.Rows()[0].text, "b");
    EXPECT_EQ(b.bar.GetCurSel(), 0);
    Prompter prompter({lumivex::IDCANCEL, lumivex::IDOK, lumivex::IDOK});
    b.bar.OnBtnDelete();  // cancelled
    EXPECT_EQ(b.bar.GetStepCount(), 2);
    b.bar.OnBtnDelete();
    EXPECT_EQ(b.bar.GetStepCount(), 1);
    EXPECT_EQ(b.flow.GetAt(0).strScript, "Sharp Value=1");
    b.bar.OnBtnClear();  // asks, never offers to save
    EXPECT_EQ(prompter.texts.back(), "ワークフローをすべてクリアします。");
    EXPECT_TRUE(b.bar.IsWorkFlowEmpty());
    EXPECT_EQ(b.flow.GetCount(), 0);
    // Recording disables the file buttons and Run, keeps Record.
    b.bar.OnBtnRec();
    b.bar.AddCmd("a", "Sharp Value=1", nullptr, 1);
    EXPECT_FALSE(b.bar.IsEnabled(wf::BarControl::Open));
    EXPECT_FALSE(b.bar.IsEnabled(wf::BarControl::Run));
    EXPECT_TRUE(b.bar.IsEnabled(wf::BarControl::Record));
    b.bar.OnActiveDocChanged(nullptr);  // ignored while recording
    EXPECT_EQ(b.flow.GetActiveDoc(), &b.doc);
}

TEST(WorkflowBar, SelectedStepProperties) {
    Bar b;
    b.bar.AddCmd("シャープ 強さ=2 ファイル=\"月 1.fts\" 単独", "Sharp Value=2", nullptr, 1);
    EXPECT_EQ(b.bar.SelectedCommand(), "[シャープ]");
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(b.bar.SelectedProperties(), (std::vector<P>{{"強さ", "2"}, {"ファイル", "月 1.fts"}, {"単独", ""}}));
}

}  // namespace
