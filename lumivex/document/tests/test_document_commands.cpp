// The document's command index: its rows, the dispatch of every row by id
// to its handler, the operation identifiers of the "proc" kind, and the
// enabling of every row over a generated matrix of states against the
// rules written out here by themselves.
#include "CommandTestSupport.h"

#include "lumivex/CommandByName.h"
#include "lumivex/ProcessingCommands.h"

#include <algorithm>
#include <set>

namespace {

using namespace cmdtest;
using lumivex::DocCommand;
using lumivex::DocumentCommands;
using lumivex::FindDocumentCommand;

// The dialog class each of the geometry, composite and mask rows waits for.
const std::map<unsigned, std::string>& ExpectedDialogs() {
    // Built on the first call and shared by reference afterwards. The map is used twice: the index
    // test compares the class names, and Expected() refuses every id listed here while no dialogs
    // are registered, so an id added here also changes the enabling rule.
    static const std::map<unsigned, std::string> m{
        {23074, "CDlgBatchBrighter"},
        {23075, "CDlgBatchMetcalf"},
        {24031, "CDlgBatchBayerToRgb"},
        {23003, "CDlgBatchPosition"},
        {23011, "CDlgBatchNoiseCut"},
        {22911, "CDlgBatchIndiviDarkFlat"},
        {22857, "CDlgBatchCommonDarkFlat"},
        {23073, "CDlgBatchStack"},
        {24027, "CDlgBatchPixelMapping"},
        {22999, "CQorProc"},
        {24016, "CDlgPixelMapping"},
        {22860, "CDlgBlink"},
        {22897, "CDlgExpansion"},
        {24019, "CDlgMakePixelMapping"},
        {23087, "CDlgMakeMask"},
        {22813, "CDlgCalculate"},
        {22793, "CDlgResolution"},
        {22796, "CDlgResize"},
        {22842, "CDlgSoftBinning"},
        {22798, "CQorProc"},
        {22799, "CQorProc"},
        {22831, "CQorProc"},
        {22829, "CQorProc"},
        {22830, "CQorProc"},
        {22797, "CDlgRotate"},
        {22923, "CDlgScroll"},
        {22801, "CQorProc"},
        {22802, "CQorProc"},
        {23025, "CDlgBayerToRgb"},
        {22821, "CDlgImageInfo"},
        {22775, "CDlgComposit"},
        {22859, "CDlgMosaic"},
        {22792, "CDlgRgbCmpst"},
        {22858, "CDlgCmyComposit"},
        {22795, "CDlgLrgbCmpst"},
        {22864, "CDlgSeparation"},
        {22865, "CDlgSeparation"},
        {23043, "CDlgImageMaskSelect"},
    };
    return m;
}

// The runner's operation of each dialog-less geometry command.
const std::map<unsigned, int>& ExpectedModes() {
    // The eight ids are those whose expected class is "CQorProc". The class alone cannot tell one
    // of them from another, so the dispatch test compares the recorded mode as well, for example 6
    // for 22798 and 5 for 22799.
    static const std::map<unsigned, int> m{{22999, 9}, {22798, 6}, {22799, 5}, {22831, 1},
                                           {22829, 2}, {22830, 0}, {22801, 4}, {22802, 3}};
    return m;
}

// Typed-registry fakes that count their runs.
struct TypedRuns {
    // The counters live outside the fakes because a fake is created per dialog and handed over in
    // a unique_ptr; it may be gone when the test looks at the result.
    int info = 0, maskSelect = 0;
};

class FakeInfo : public lumivex::IImageInfoDialog {
public:
    explicit FakeInfo(TypedRuns& runs) : runs_(runs) {}
    // Answers OK while IsInfoChanged() stays false, so the caller sees an accepted dialog in which
    // nothing was altered.
    int DoModal() override {
        ++runs_.info;
        return kOk;
    }
    void Setup(std::shared_ptr<CZylImage>, lumivex::msg::WindowHandle, const std::string&) override {}
    bool IsInfoChanged() const override { return false; }

private:
    TypedRuns& runs_;
};

class FakeMaskSelect : public lumivex::IImageMaskSelectDialog {
public:
    explicit FakeMaskSelect(TypedRuns& runs) : runs_(runs) {}
    // The run is counted and then cancelled, in keeping with the getters below, which have no
    // image and no path to offer.
    int DoModal() override {
        ++runs_.maskSelect;
        return kCancel;
    }
    void Setup(std::shared_ptr<CVmManager>, CLumivexDoc*, CImageMask*, bool) override {}
    std::shared_ptr<CZylImage> GetWindowImage() const override { return nullptr; }
    std::string GetFilePath() const override { return {}; }

private:
    TypedRuns& runs_;
};

class DocumentIndex : public CommandFixture {
protected:
    // Fills both registries: the processing rows by class name, the two typed dialogs by
    // interface. The matrix test calls this for many states in a row, so it must be repeatable
    // without an UnregisterAll() in between.
    void RegisterAll() {
        for (const DocCommand& row : DocumentCommands())
            if (row.source == lumivex::DialogSource::Processing) RegisterFake(dialogs, row.dialogClass);
        for (const lumivex::ProcCommand& p : lumivex::ProcessingCommands())
            if (*p.otherDialogClass) RegisterFake(dialogs, p.otherDialogClass);
        // The factory captures the fixture, so each dialog made through it counts into the
        // fixture's `typed`.
        lumivex::DialogRegistry::Register<lumivex::IImageInfoDialog>(
            lumivex::IImageInfoDialog::kClassName, [this] { return std::make_unique<FakeInfo>(typed); });
        lumivex::DialogRegistry::Register<lumivex::IImageMaskSelectDialog>(
            lumivex::IImageMaskSelectDialog::kClassName, [this] { return std::make_unique<FakeMaskSelect>(typed); });
    }
    // Produces the unregistered half of the matrix. The first state there is an unregistered one,
    // so this also has to work before RegisterAll() was ever called.
    void UnregisterAll() {
        ProcessingDialogs::Clear();
        lumivex::DialogRegistry::Remove(lumivex::IImageInfoDialog::kClassName);
        lumivex::DialogRegistry::Remove(lumivex::IImageMaskSelectDialog::kClassName);
    }
    TypedRuns typed;
};

TEST_F(DocumentIndex, HoldsEveryCommandOnceWithItsNameTextAndDialog) {
    struct Row {
        unsigned id;
        const char* name;
        const char* text;
        const char* key;
    };
    // A sample of each menu; the names are those of the command-by-name
    // "menu" table.
    const Row rows[] = {
        {57603, "ID_FILE_SAVE", "上書き保存(&S)", "Ctrl+S"},
        {22867, "ID_RESUME", "復帰(&T)", "Ctrl+R"},
        {22999, "ID_EDIT_CROP", "切り抜き(&R)", ""},
        {22821, "ID_INFORMATION", "画像情報(&T)...", "Ctrl+T"},
        {22829, "ID_ROTATE_90R", "90度(反時計回り)(&R)", ""},
        {23025, "ID_BAYER_TO_RGB", "ベイヤー・RGB変換(&Y)...", ""},
        {22795, "ID_LRGB", "LRGB/WCMY合成(&L)...", ""},
        {22865, "ID_SEP_CMY", "CMY3色分解(&4)...", ""},
        {22771, "ID_IMG_LVL", "レベル調整(&L)...", "Ctrl+L"},
        {23101, "ID_NL_MEANS_DENOISE", "", ""},
        {23045, "ID_IMAGE_MASK_REVERSE", "選択マスクを反転(&E)", ""},
        {22911, "ID_BTC_INDIVI_DARKFLAT", "個別ダーク/フラット補正(&E)...", ""},
        {24036, "ID_NOISEXTERMINATOR", "ノイズ除去(NoiseXTerminator)(&N)...", ""},
        {22920, "", "設定...", ""},
        {240, "", "最終結果", ""},
    };
    for (const Row& r : rows) {
        const DocCommand* c = FindDocumentCommand(r.id);
        // ASSERT, not EXPECT: the next lines read through the pointer, so a missing row has to end
        // the test here.
        ASSERT_NE(c, nullptr) << r.id;
        EXPECT_STREQ(c->name, r.name) << r.id;
        EXPECT_STREQ(c->menuText, r.text) << r.id;
        EXPECT_STREQ(c->key, r.key) << r.id;
    }
    std::set<unsigned> ids;
    // insert() reports false in `second` when the id is already there, which turns a duplicate
    // into a failure that names it. The filled set then serves the membership check on the
    // processing rows.
    for (const DocCommand& c : DocumentCommands()) EXPECT_TRUE(ids.insert(c.id).second) << "twice: " << c.id;
    // Every processing row is in the index, and every row of the document's
    // menus that the program's menus show.
    for (const lumivex::ProcCommand& p : lumivex::ProcessingCommands()) EXPECT_TRUE(ids.count(p.id)) << p.id;
    for (const auto& [id, dialog] : ExpectedDialogs()) {
        const DocCommand* c = FindDocumentCommand(id);
        ASSERT_NE(c, nullptr) << id;
        // The expected side is a std::string, so the class names are compared by content and not
        // by the address of a literal.
        EXPECT_EQ(c->dialogClass, dialog) << id;
        EXPECT_TRUE(c->run) << id;
    }
    // The star measurement runs on the PSF tool's points.
    EXPECT_TRUE(FindDocumentCommand(22936)->run);
    // The batch commands that only the main window enables.
    for (unsigned id : {23073u, 23074u, 23075u, 22857u, 22911u}) {
        // Owner and rule are separate columns and both have to say MainWindow. The answer for
        // these five rows then comes from host.mainWindowEnabled, which the later tests fill.
        EXPECT_EQ(FindDocumentCommand(id)->owner, lumivex::DocOwner::MainWindow) << id;
        EXPECT_EQ(FindDocumentCommand(id)->rule, lumivex::DocRule::MainWindow) << id;
    }
    // Rows owned by the view are the ones that the name comparison at the end of the file leaves
    // out.
    EXPECT_EQ(FindDocumentCommand(lumivex::kEditCopyCommand)->owner, lumivex::DocOwner::View);
}

TEST_F(DocumentIndex, OperationIdentifiersReachTheirHandlers) {
    // Several identifiers may lead to one row: "bayer_to_rgb" and "honeycomb_to_rgb" both give
    // 23025, and three composite names give 22795. The mapping therefore cannot be turned round to
    // get a single identifier from an id.
    const std::pair<const char*, unsigned> rows[] = {
        {"crop", 22999},
        {"arithmetic_calculation", 22813},
        {"change_resolution", 22793},
        {"resize", 22796},
        {"soft_binning", 22842},
        {"flip", 22798},
        {"rotate90", 22831},
        {"rotate180", 22830},
        {"rotate", 22797},
        {"roll", 22923},
        {"to_color", 22801},
        {"to_gray", 22802},
        {"bayer_to_rgb", 23025},
        {"honeycomb_to_rgb", 23025},
        {"stack", 22775},
        {"mosaic", 22859},
        {"rgb_composite", 22792},
        {"cmy_composite", 22858},
        {"lrgb_composite", 22795},
        {"lab_composit", 22795},
        {"lrgb_composite_preview", 22795},
        {"set_level", 22771},
        {"unsharp_masking", 23004},
        {"starry_mask", 23087},
        {"planetary_projection", 22897},
    };
    for (const auto& [op, id] : rows) {
        const DocCommand* c = lumivex::FindDocumentOperation(op);
        ASSERT_NE(c, nullptr) << op;
        EXPECT_EQ(c->id, id) << op;
    }
    // An unknown identifier has to give null and not some default row, because a caller can only
    // tell a bad name by that.
    EXPECT_EQ(lumivex::FindDocumentOperation("no_such_operation"), nullptr);
}

// Every row with a handler, sent by id with its dialogs registered, reaches
// the handler: its dialog is made (the runner with its operation) or its
// effect shows.
TEST_F(DocumentIndex, EveryRowDispatchedByIdReachesItsHandler) {
    // Registration comes first, since a row whose dialog is not registered is disabled and would
    // stop the test at the enabled check.
    RegisterAll();
    // These five rows are enabled by the main window's answer alone, so without this list neither
    // document would accept them.
    host.mainWindowEnabled = {23074, 23075, 22911, 22857, 23073};
    // Two documents are needed because no single image suits every row: 22801 and 23025 want a
    // grey one, 22802, 22864 and 22865 a colour one.
    auto grey = Doc(16, 12, false);
    auto colour = Doc(16, 12, true);
    for (const DocCommand& row : DocumentCommands()) {
        // Rows without a handler or without a dialog leave nothing in `dialogs` or `typed` to look
        // at, so this loop cannot judge them.
        if (!row.run || row.source == lumivex::DialogSource::None) continue;
        SCOPED_TRACE(std::to_string(row.id) + " " + row.handler);
        grey->m_pImage->SetStdPt(0, CfPoint(3, 3));  // the reference-point batch
        // Cleared for each row; otherwise a dialog left by the previous command could satisfy the
        // search below.
        dialogs.made.clear();
        typed = {};
        // Every question answered Yes; a selection for the crop.
        prompter.boxAnswers.assign(8, lumivex::kAnswerYes);
        // Crop needs a selection that covers only part of the image. This one lies inside the 16 x
        // 12 pixels, so the command is enabled.
        if (row.id == 22999) Select(*grey, {2, 3, 10, 9});
        if (row.id == 22897) prompter.newImages.push_back(lumivex::NewImageRequest{});  // the projection's size
        // The grey document is asked first and the colour one is the fallback. For 22802 the grey
        // image is refused, so the command goes to the colour document.
        auto& doc = lumivex::OnUpdateDocumentCommand(grey.get(), row.id, host).enabled ? grey : colour;
        // Catches a row that neither document accepts; running it would only show that a disabled
        // command makes no dialog.
        ASSERT_TRUE(lumivex::OnUpdateDocumentCommand(doc.get(), row.id, host).enabled);
        (void)lumivex::ExecuteDocumentCommand(*doc, row.id, host);
        if (row.source == lumivex::DialogSource::Typed) {
            // Either typed fake may be the one that ran, but there must be exactly one run in
            // total, so a dialog shown twice fails too.
            EXPECT_EQ(typed.info + typed.maskSelect, 1);
        } else {
            // The whole list is searched, not just its last entry, and a processing row may show
            // either its main dialog class or its second one.
            const bool made = std::any_of(dialogs.made.begin(), dialogs.made.end(), [&](const Made& m) {
                return m.dialogClass == row.dialogClass ||
                       m.dialogClass == lumivex::FindProcessingCommand(row.id)->otherDialogClass;
            });
            EXPECT_TRUE(made);
        }
        if (const auto mode = ExpectedModes().find(row.id); mode != ExpectedModes().end()) {
            // The pointer is checked before its mode is read, so a runner that was never made ends
            // the test with a clear failure.
            ASSERT_NE(dialogs.Last(), nullptr);
            EXPECT_EQ(dialogs.Last()->mode, mode->second);
        }
        // Close what a composite made, so that the titles stay apart.
        for (const auto& d : std::vector<std::shared_ptr<CLumivexDoc>>(docs.Documents()))
            if (d != grey && d != colour && d->BusyCount() == 0) {
                // The loop walks a copy of the document list, so closing may change the real one.
                // The modified flag is cleared before the close, and a document with a busy count
                // above zero is left alone.
                d->SetModifiedFlag(false);
                d->OnCloseDocument();
            }
        grey->m_Mask.DeleteMask();
        if (grey->m_Selection.GetState()) grey->m_Selection.Clear();
        if (colour->m_Selection.GetState()) colour->m_Selection.Clear();
        // A geometry command may have turned the test images.
        grey = Doc(16, 12, false);
        // Both variables now hold new documents, so the next row starts from a 16 x 12 grey and a
        // 16 x 12 colour image without steps, masks or selections from this round.
        colour = Doc(16, 12, true);
    }
}

TEST_F(DocumentIndex, WorkFlowControlsAndPenCommandsReachTheBarAndThePen) {
    auto doc = Doc();
    Bar& bar = cmdTools.bar;
    // Run and preview-check need at least one step, and edit needs the selected step to have a
    // dialog. With these two values all six controls are enabled.
    bar.steps = 2;
    bar.dialogStep = true;
    const std::pair<unsigned, const char*> rows[] = {
        {lumivex::kWorkFlowEdit, "edit"},      {lumivex::kWorkFlowRec, "rec"},
        {lumivex::kWorkFlowRun, "run"},        {lumivex::kWorkFlowPreviewCheck, "preview"},
        {lumivex::kWorkFlowPreviewAll, "all"}, {lumivex::kWorkFlowPreviewSel, "sel"},
    };
    for (const auto& [id, call] : rows) {
        // Emptied before each command, so the comparison below shows that one command makes
        // exactly one call on the bar and no other.
        bar.calls.clear();
        // Taken inside the loop because the counter keeps growing; each control has to raise it by
        // exactly one.
        const int before = host.activations;
        EXPECT_EQ(lumivex::ExecuteDocumentCommand(*doc, id, host), 1) << id;
        EXPECT_EQ(bar.calls, std::vector<std::string>{call}) << id;
        EXPECT_EQ(host.activations, before + 1) << id;
    }
    // The pen's commands reach the document (the fake frame has no pen, so
    // the colour source itself is the drawing tests').
    for (const lumivex::PenCommandInfo& pen : lumivex::PenCommands())
        EXPECT_EQ(lumivex::ExecuteDocumentCommand(*doc, pen.id, host), 1) << pen.id;
}

// The state of the program in which the matrix asks every row.
struct State {
    // Mirrors frame.panelShown and frame.previewOpen. The preview window here is separate from the
    // work flow's own previewing, which is the value 2 of `bar`.
    bool panel, preview;
    int bar;  // 0 idle, 1 recording, 2 previewing, 3 running
    bool colour;
    int selection;  // 0 none, 1 part of the image, 2 the whole image
    bool mask;
    // Whether the dialogs are registered. This gate comes before the other rules for each row that
    // waits for a dialog.
    bool registered;
    int steps;  // 0 none, 1 a dialog step selected, 2 a dialog-less step
};

// The rules as the menus' tables give them, written out by themselves.
bool Expected(unsigned id, const State& s, const CLumivexDoc& doc) {
    // Recording counts as idle for the work flow, previewing and running do not. With `bar` 1 and
    // no preview window, `idle` is true and `inactive` false: crop stays available while 22792 is
    // refused.
    const bool recording = s.bar == 1, wfIdle = s.bar == 0 || s.bar == 1;
    const bool idle = !s.preview && wfIdle;
    const bool inactive = idle && !recording;
    // Tested before any other rule, so a listed row without its dialog is refused whatever the
    // rest of the state says.
    if (const auto d = ExpectedDialogs().find(id); d != ExpectedDialogs().end() && !s.registered) return false;
    if (const lumivex::ProcCommand* p = lumivex::FindProcessingCommand(id)) {
        if (!s.registered) return false;
        // The rule is read from the processing table's own column; its meaning is what is written
        // out here. There is no default, so an unlisted rule value falls through to the switch on
        // the id.
        switch (p->rule) {
            case lumivex::ProcRule::Processing: return !s.panel && idle;
            case lumivex::ProcRule::ProcessingNoRec: return !s.panel && inactive;
            case lumivex::ProcRule::Colour: return !s.panel && idle && s.colour;
        }
    }
    switch (id) {
        case 24016:
        case 22813:
        case 22793:
        case 22796:
        case 22842:
        case 22798:
        case 22799:
        case 22831:
        case 22829:
        case 22830:
        case 22797:
        case 22923:
        case 22775:
        case 22859:
        case 23043: return !s.panel && idle;
        case 22792:
        case 22858:
        case 22795: return !s.panel && inactive;
        // Neither no selection (0) nor one over the whole image (2) allows a crop; only a real
        // part of the image does.
        case 22999: return !s.panel && idle && s.selection == 1;
        case 22801:
        case 23025: return !s.panel && idle && !s.colour;
        case 22802: return !s.panel && idle && s.colour;
        case 22821: return !s.panel;
        case 22864:
        case 22865: return !s.panel && inactive && s.colour;
        case 23044:
        // Uses `wfIdle` and not `idle`, so an open preview window does not disable the mask
        // switches, whereas an open panel does.
        case 23045: return s.mask && !s.panel && wfIdle;
        // Copy looks at the selection alone: a selection of the whole image counts here, unlike
        // for crop, and neither panel nor preview matters.
        case lumivex::kEditCopyCommand: return s.selection != 0;
        case 22916:
        case 22917:
        case 22918:
        case 22919:
        case 22920:
        case lumivex::kWorkFlowRec:
        case lumivex::kWorkFlowPreviewAll:
        case lumivex::kWorkFlowPreviewSel: return true;
        // Edit wants a step that has a dialog, so 1 passes and 2 does not. Run and preview-check
        // below accept both.
        case lumivex::kWorkFlowEdit: return !recording && s.steps != 0 && s.steps == 1;
        case lumivex::kWorkFlowRun:
        case lumivex::kWorkFlowPreviewCheck: return !recording && s.steps != 0;
        // The document answers for save, save as, resume and undo, because their state is no part
        // of the matrix. What is tested for them is that the command passes that answer on.
        case 57603: return doc.OnUpdateFileSave();
        case 57604: return doc.OnUpdateFileSaveAs();
        case 22867: return doc.OnUpdateResume();
        case 57602: return !s.preview;
        case 23011: return !s.panel && inactive;
        case 24027:
        case 24031:
        // Differs from `inactive` in one case: with `bar` 2, the work flow previewing, these three
        // rows stay enabled while 22860 is refused.
        case 24019: return !s.panel && !s.preview && s.bar != 1 && s.bar != 3;
        case 22860:
        case 22897: return !s.panel && inactive;
        case 22847:
        case 22848: return !s.panel;
        case 23003:  // no reference point
        case 23073:
        case 23074:  // the main window's rule: no in this matrix
        case 23075:
        case 22911:
        case 22857: return false;
        case 23403: return false;  // a program without panel commands
        case 22936: return false;  // a program without the star measurement
        case 57643:
        // Both ids share the one answer about undo, as a second undo acts as the redo.
        case 57644: return doc.OnUpdateEditUndo().enabled;
        // A row added to the index without a rule here fails by its id; returning false alone
        // could agree with a disabled row and hide the omission.
        default: ADD_FAILURE() << "no rule for " << id; return false;
    }
}

TEST_F(DocumentIndex, EachCommandIsEnabledExactlyByItsRuleOverTheStateMatrix) {
    auto grey = Doc(16, 12, false);
    auto colour = Doc(16, 12, true);
    auto maskSource = Doc(16, 12, false);
    Bar& bar = cmdTools.bar;
    int checked = 0;
    // The product is the number of states, 1152. Its factors must match the take() calls below: a
    // missing factor would skip states and an extra one repeat them.
    for (int bits = 0; bits < 2 * 2 * 4 * 2 * 3 * 2 * 2 * 3; ++bits) {
        int b = bits;
        // Reads the counter as digits of mixed base, lowest first. For bits = 100: panel 0,
        // preview 0, bar 1, colour 0, selection 0, mask 1, registered 0, steps 0, which is a
        // recording over a grey image with a mask.
        const auto take = [&b](int n) {
            const int v = b % n;
            b /= n;
            return v;
        };
        State s{};
        s.panel = take(2);
        s.preview = take(2);
        s.bar = take(4);
        s.colour = take(2);
        s.selection = take(3);
        s.mask = take(2);
        s.registered = take(2);
        s.steps = take(3);
        frame.panelShown = s.panel;
        frame.previewOpen = s.preview;
        // The three flags come from one number, so at most one of them is set; overlapping work
        // flow states are not part of the matrix.
        bar.recording = s.bar == 1;
        bar.previewChecked = s.bar == 2;
        bar.processing = s.bar == 3;
        bar.steps = s.steps == 0 ? 0 : 3;
        bar.dialogStep = s.steps == 1;
        CLumivexDoc& doc = s.colour ? *colour : *grey;
        // The same two documents serve all states, so the selection and the mask of an earlier
        // state have to go before this state's own are set.
        if (doc.m_Selection.GetState()) doc.m_Selection.Clear();
        if (s.selection == 1) Select(doc, {1, 1, 8, 7});
        if (s.selection == 2) Select(doc, {0, 0, 16, 12});
        doc.m_Mask.DeleteMask();
        // The mask is built from a third document's image of the same 16 x 12 size, so the grey
        // and the colour document can both take it.
        if (s.mask) doc.m_Mask.SetMask(doc.m_pImage, maskSource->m_pImage);
        if (s.registered)
            RegisterAll();
        else
            UnregisterAll();
        for (const DocCommand& row : DocumentCommands()) {
            const lumivex::CommandUi ui = lumivex::OnUpdateDocumentCommand(&doc, row.id, host);
            // ASSERT ends the test at the first mismatch and prints the whole state. With EXPECT
            // one wrong rule could repeat its message for hundreds of states.
            ASSERT_EQ(ui.enabled, Expected(row.id, s, doc))
                << row.id << " panel " << s.panel << " preview " << s.preview << " bar " << s.bar << " colour "
                << s.colour << " selection " << s.selection << " mask " << s.mask << " registered " << s.registered
                << " steps " << s.steps;
            ++checked;
        }
        // The mask switches show their flags while a mask is set.
        if (s.mask) {
            EXPECT_TRUE(lumivex::OnUpdateDocumentCommand(&doc, 23044, host).checked);
            EXPECT_FALSE(lumivex::OnUpdateDocumentCommand(&doc, 23045, host).checked);
        }
    }
    // An empty index would let the loops above pass without a single comparison.
    EXPECT_GT(checked, 0);
    // Without a document nothing is enabled.
    for (const DocCommand& row : DocumentCommands())
        EXPECT_FALSE(lumivex::OnUpdateDocumentCommand(nullptr, row.id, host).enabled) << row.id;
}

TEST_F(DocumentIndex, StarMeasurementRunsOnThePsfToolsPoints) {
    auto doc = Doc();
    int measured = 0;
    std::vector<lumivex::Point> added;
    // The points go to a vector outside the object, because the object is handed over in a
    // unique_ptr and the test reads them after the command has ended.
    struct CountingPsf : lumivex::IPsf {
        std::vector<lumivex::Point>& points;
        explicit CountingPsf(std::vector<lumivex::Point>& p) : points(p) {}
        void Add(const lumivex::Point& p) override { points.push_back(p); }
        int GetCount() const override { return static_cast<int>(points.size()); }
        // The comma expression stores the value and then gives true, so the measurement counts as
        // successful.
        bool GetMeanPSF(double& r) const override { return (r = 1.5, true); }
        bool GetMedianPSF(double& r) const override { return (r = 1.25, true); }
    };
    lumivex::PsfCommand psf;
    psf.makePsf = [&](CZylImage&) { return std::make_unique<CountingPsf>(added); };
    psf.showDialog = [&](const lumivex::PsfReport& r) {
        ++measured;
        // The report carries the count as text. It is "2" for the two points marked below, as
        // GetCount() returns the size of the collected vector.
        EXPECT_EQ(r.count, "2");
    };
    // Disabled without the program's measurement, then without a marked
    // point, then with the panel shown.
    EXPECT_FALSE(lumivex::OnUpdateDocumentCommand(doc.get(), 22936, host).enabled);
    host.psf = &psf;
    EXPECT_FALSE(lumivex::OnUpdateDocumentCommand(doc.get(), 22936, host).enabled);
    ASSERT_TRUE(doc->m_PSF.AddPoint({3, 4}));
    ASSERT_TRUE(doc->m_PSF.AddPoint({9, 2}));
    frame.panelShown = true;
    EXPECT_FALSE(lumivex::OnUpdateDocumentCommand(doc.get(), 22936, host).enabled);
    // A refused command returns 0. That `measured` is exactly 1 at the end also shows that this
    // call never reached the dialog.
    EXPECT_EQ(lumivex::ExecuteDocumentCommand(*doc, 22936, host), 0);
    frame.panelShown = false;
    EXPECT_TRUE(lumivex::OnUpdateDocumentCommand(doc.get(), 22936, host).enabled);
    EXPECT_EQ(lumivex::ExecuteDocumentCommand(*doc, 22936, host), 1);
    EXPECT_EQ(measured, 1);
    // Both points arrive, in the order in which they were marked.
    EXPECT_EQ(added, (std::vector<lumivex::Point>{{3, 4}, {9, 2}}));
    // `psf` is a local of this test, so the host must not keep its address beyond it.
    host.psf = nullptr;
}

TEST_F(DocumentIndex, MainWindowRulesDecideTheBatchRowsOnceTheirHandlersExist) {
    // The main window's answer decides the rows it rules.
    RegisterAll();
    auto doc = Doc();
    for (unsigned id : {23074u, 23075u, 22911u, 22857u, 23073u}) {
        // With the dialogs registered and nothing else in the way, the empty set is the only
        // reason for the refusal; naming just this id then enables it.
        host.mainWindowEnabled = {};
        EXPECT_FALSE(lumivex::OnUpdateDocumentCommand(doc.get(), id, host).enabled) << id;
        EXPECT_EQ(lumivex::ExecuteDocumentCommand(*doc, id, host), 0) << id;
        host.mainWindowEnabled = {id};
        EXPECT_TRUE(lumivex::OnUpdateDocumentCommand(doc.get(), id, host).enabled) << id;
    }
}

TEST_F(DocumentIndex, ADisabledCommandSentByNameOrIdDoesNothing) {
    RegisterAll();
    auto doc = Doc();
    // A valid part selection, so that the open preview window is the only thing that keeps crop
    // from running.
    Select(*doc, {2, 2, 8, 8});
    lumivex::ImageParameters params;
    struct Row {
        const char* op;
        std::function<void()> disable;
    };
    const Row rows[] = {
        {"crop", [&] { frame.previewOpen = true; }},
        {"resize", [&] { frame.panelShown = true; }},
        {"to_gray", [] {}},  // a grey image
        {"rgb_composite", [&] { cmdTools.bar.recording = true; }},
        {"rotate90", [&] { cmdTools.bar.processing = true; }},
    };
    for (const Row& r : rows) {
        // All four flags are reset before each row applies its own, so each refusal has a single
        // cause and nothing carries over from the row before.
        frame.previewOpen = frame.panelShown = false;
        cmdTools.bar.recording = cmdTools.bar.processing = false;
        r.disable();
        dialogs.made.clear();
        const auto before = doc->m_pImage->GetWidth();
        EXPECT_EQ(lumivex::ExecuteDocumentOperation(*doc, r.op, &params, host), 0) << r.op;
        EXPECT_TRUE(dialogs.made.empty()) << r.op;
        EXPECT_EQ(doc->m_pImage->GetWidth(), before) << r.op;
        // The refusal comes before any question to the user. `boxes` is not emptied between the
        // rows, so one box from any of them would show.
        EXPECT_TRUE(prompter.boxes.empty()) << r.op;
    }
    // Enabled, the operation runs with the request's parameters and asks
    // nothing.
    frame.previewOpen = frame.panelShown = false;
    cmdTools.bar.recording = cmdTools.bar.processing = false;
    // The document gets a mask so that the own-mask question comes up; the answer Yes is queued
    // for it.
    const auto source = GiveMask(*doc);
    dialogs.made.clear();
    prompter.boxAnswers = {lumivex::kAnswerYes};
    EXPECT_EQ(lumivex::ExecuteDocumentOperation(*doc, "resize", &params, host), 1);
    ASSERT_EQ(dialogs.made.size(), 1u);
    // Compares addresses: the dialog has to receive the caller's own parameter object and not a
    // copy.
    EXPECT_EQ(dialogs.made[0].params, &params);
    EXPECT_EQ(dialogs.made[0].dialogClass, "CDlgResize");
    // The own-mask question is asked for a replay too: only the
    // history-edit question is a menu command's.
    EXPECT_EQ(prompter.boxes.size(), 1u);
}

}  // namespace

namespace {

// The names by which outside callers run the document's commands are the
// ones of the command-by-name "menu" table, both ways.
TEST(DocumentIndexNames, AreThoseOfTheMenuCommandTable) {
    for (const lumivex::DocCommand& row : lumivex::DocumentCommands()) {
        // Rows without a name cannot be run by name, so there is nothing to look up for them.
        if (!*row.name) continue;
        EXPECT_EQ(lumivex::FindMenuCommand(row.name), static_cast<int>(row.id)) << row.name;
    }
    std::size_t count = 0;
    const lumivex::MenuCommandEntry* table = lumivex::MenuCommandTable(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const lumivex::DocCommand* row = lumivex::FindDocumentCommand(static_cast<unsigned>(table[i].id));
        // Only ids known to both tables are compared; a menu entry without a row in the index is
        // not an error.
        if (row && row->owner != lumivex::DocOwner::View) {
            EXPECT_STREQ(row->name, table[i].name) << table[i].id;
        }
    }
}

}  // namespace
