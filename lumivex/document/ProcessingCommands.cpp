// The processing commands of the document: the table of every command that
// runs a processing dialog or the dialog-less runner, and the protocol they
// share.
#include "lumivex/ProcessingCommands.h"

#include "DocText.h"

#include "lumivex/DialogRegistry.h"
#include "lumivex/DocumentServices.h"

#include "qorreg/Registry.h"

#include <map>

namespace lumivex {

IProcessingDialog::~IProcessingDialog() = default;
IMakeMaskResult::~IMakeMaskResult() = default;
ProcessingHost::~ProcessingHost() = default;

CPrcSpuit* ProcessingHost::Spuit(CLumivexDoc& doc) { return &doc.m_Spuit; }

// A document without views gets no message, and with several views the first alone is told.
void ProcessingHost::SendToFirstView(CLumivexDoc& doc, std::uint32_t message) {
    const auto views = doc.GetViews();
    if (!views.empty()) (void)msg::send_message(views.front(), message, 0, 0);  // the view's answer carries nothing
}

namespace {

// The map is a local static, made on the first call, so a class that registers itself during
// static initialisation finds it ready.
std::map<std::string, ProcessingDialogFactory>& Factories() {
    static std::map<std::string, ProcessingDialogFactory> factories;
    return factories;
}

// Stands as dialogClass in the runner rows and as the second class of the auto-level query, so
// both go through the same registry as the real dialogs.
constexpr const char* kRunner = "CQorProc";

// Fills one table row by position. The defaults describe a row with the common flow, no eyedropper
// and no level base, so a row that needs a mode or a second class must spell out the two flags
// before it.
ProcCommand Row(unsigned id, const char* handler, const char* text, const char* key, std::vector<std::string> ops,
                const char* dialog, ProcRun run, int kind, bool undoImage, ProcRule rule,
                ProcFlow flow = ProcFlow::Common, bool eyedropper = false, bool levelBase = false, int mode = 0,
                const char* other = "") {
    ProcCommand c;
    c.id = id;
    c.handler = handler;
    c.menuText = text;
    c.key = key;
    c.operations = std::move(ops);
    c.dialogClass = dialog;
    c.run = run;
    c.undoKind = kind;
    c.undoImage = undoImage;
    c.rule = rule;
    c.flow = flow;
    c.eyedropper = eyedropper;
    c.levelBase = levelBase;
    c.mode = mode;
    c.otherDialogClass = other;
    return c;
}

// A row's place matters only when an id or operation occurs twice, because the lookups return the
// first match. The undo kind is handed to PrepareUndo, and a negative one skips that call.
std::vector<ProcCommand> MakeTable() {
    using F = ProcFlow;
    constexpr ProcRun ML = ProcRun::Modeless, MD = ProcRun::Modal, RN = ProcRun::Runner;
    constexpr ProcRule P = ProcRule::Processing, NR = ProcRule::ProcessingNoRec, C = ProcRule::Colour;
    // A row with several operations is one dialog that serves them: OnBlur takes four filter
    // names. An empty list keeps the row out of the lookup by operation, but it can still be run
    // by its id.
    return {
        // Tone and level dialogs.
        Row(22771, "OnImgLvl", "レベル調整(&L)...", "Ctrl+L", {"set_level"}, "CDlgLevel", ML, 4, false, P, F::Common,
            true, true),
        Row(22808, "OnToneCurve", "トーンカーブ調整(&V)...", "Ctrl+M", {"tone_curve_adjustment"}, "CDlgToneCurve", ML,
            5, true, P, F::Common, true),
        Row(23099, "OnPinpointToneCurve", "ピンポイント・トーンカーブ調整(&R)...", "",
            {"pinpoint_tone_curve_adjustment"}, "CDlgPinpointToneCurve", ML, 5, true, P, F::Common, true),
        Row(22804, "OnBrightness", "明るさ/コントラスト(&C)...", "", {"brightness_adjustment"}, "CDlgBright", ML, 5,
            true, P),
        Row(22777, "OnDigitalDvlp", "デジタル現像/色彩強調/ガンマ調整(&D)...", "", {"digital_development_misc"},
            "CDlgDigitalDvlp", ML, 5, true, P, F::Common, true, true),
        Row(22807, "OnFalseColor", "疑似カラー(&P)...", "", {"pseudo_color"}, "CDlgFalseColor", ML, 5, true, P,
            F::PseudoColour, true),
        Row(22915, "OnReduceTone", "階調減(&E)...", "", {"posterize"}, "CDlgReduceTone", ML, 5, true, P),
        // Colour dialogs.
        Row(22806, "OnColorBalance", "カラーバランス(&B)...", "Ctrl+B", {"color_balance"}, "CDlgColorBalance", ML, 5,
            true, C),
        Row(24029, "OnColorLevelBalance", "カラーレベルバランス(&O)...", "", {"color_level_balance"},
            "CDlgColorLevelBalance", ML, 5, true, C),
        Row(23079, "OnAutoStretch", "オートストレッチ(&U)...", "", {"auto_stretch"}, "CDlgAutoStretch", ML, 5, true, C,
            F::AutoStretch),
        Row(22843, "OnLabClrEnhnc", "Lab色彩調整(&N)...", "", {"lab_color_adjustment"}, "CDlgLabColorEnhance", ML, 5,
            true, C, F::LabColour, false, false, 0, "CDlgLabColorEnhanceHg"),
        Row(23027, "OnMtxColor", "マトリクス色彩補正(&M)...", "", {"color_adjustment"}, "CDlgColorMatrix", ML, 5, true,
            C),
        Row(23313, "OnHueAdjust", "色相補正(&K)...", "", {"hue_adjustment"}, "CDlgHueAdjustment", ML, 5, true, C,
            F::Common, true),
        Row(23089, "OnFalseColorCut", "青ハロ・偽色除去(&F)...", "", {"false_color_correction"}, "CDlgFalseColorCut",
            ML, 5, true, C, F::BlueHalo),
        // Filter and noise dialogs.
        Row(23001, "OnBlur", "ぼかし(&L)...", "",
            {"mean_filter", "mean_without_edge_filter", "median_filter", "gaussian_filter"}, "CDlgBlur", ML, 5, true, P,
            F::Operation),
        Row(22779, "OnBkgSmooth", "バックグラウンドスムース(&B)...", "", {"background_smoothing"}, "CDlgBkgSmooth", ML,
            5, true, P, F::PreviewOn, true),
        Row(23007, "OnNebulaSmooth", "ネビュラスムース(&A)...", "", {"nebula_smoothing"}, "CDlgNebulaSmooth", ML, 5,
            true, P),
        Row(23004, "OnSharp", "シャープ(&S)...", "", {"sharp_filter", "sharp_edge_filter", "unsharp_masking"},
            "CDlgSharp", ML, 5, true, P, F::OperationRedirectOnly),
        Row(22990, "OnStarSharp", "スターシャープ(&T)...", "", {"star_sharp"}, "CDlgStarSharp", ML, 5, true, P),
        Row(23006, "OnStarEnhance", "スターエンハンス(&E)...", "", {"star_enhance"}, "CDlgStarEnhance", ML, 5, true, P),
        Row(24017, "OnStarRemoval", "", "", {"star_removal", "star_separation"}, "CDlgStarRemoval", ML, 5, true, P),
        Row(24028, "OnDustRemoval", "スマート補修(&H)...", "", {"inpaint"}, "CDlgDustRemoval", ML, 5, true, P,
            F::Selection),
        Row(23026, "OnWavelet", "マルチバンド・ウェーブレット(&W)...", "", {"multiband_wavelet"}, "CDlgWavelet", ML, 5,
            true, P),
        Row(23028, "OnMultibandSharp", "マルチバンド・シャープ(&M)...", "", {"multiband_sharp"}, "CDlgMultiBandSharp",
            ML, 5, true, P),
        Row(23311, "OnSmartMbusm", "スマートマルチバンド・シャープ(&D)...", "", {"smart_multiband_sharp"},
            "CDlgSmartMBUSM", ML, 5, true, P),
        Row(23013, "OnCustomFilter", "カスタム(&C)...", "", {"custom_filter"}, "CDlgCustom", ML, 5, true, P),
        Row(22989, "OnMinMaxFilter", "ミニマム/マキシマム(&I)...", "", {"rank_filter"}, "CDlgMinMaxFilter", ML, 5, true,
            P),
        Row(22910, "OnNoiseCut", "ホット/クールピクセル除去(&N)...", "", {"defective_pixel_correction"}, "CDlgNoiseCut",
            ML, 5, true, P),
        Row(23305, "OnColorNoiseCut", "ノイズ低減(&R)...", "", {"denoise"}, "CDlgColorNoiseCut", ML, 5, true, P),
        Row(23100, "OnLabDenoise", "輝度/カラーノイズ低減(&K)...", "", {"lab_denoise"}, "CDlgLabDenoise", ML, 5, true,
            P),
        Row(23101, "OnNlMeansDenoise", "", "", {"nl_means_denoise"}, "CDlgNlMeansDenoise", ML, 5, true, P),
        Row(23091, "OnGuideErrorCanceller", "ガイドエラー補正(&G)...", "", {"guide_error_correction"},
            "CDlgGuideErrorCanceller", ML, 5, true, P),
        // The selection mask made from the image's stars.
        Row(23087, "ProcStarryMask", "選択マスク作成(&K)...", "", {"starry_mask"}, "CDlgMakeMask", ML, 5, true, P,
            F::StarryMask),
        // Tools dialogs.
        Row(22997, "OnContour", "等光度曲線(&C)...", "", {"contour"}, "CDlgContour", ML, 5, true, P),
        Row(23014, "OnRotationalGradient", "コロナ処理(&R)...", "",
            {"rotational_gradient", "rotational_unsharp_masking"}, "CDlgRotationalGradient", ML, 5, true, P,
            F::Operation),
        Row(22913, "OnEdgeDetection", "輪郭検出(&E)...", "", {"edge_detection"}, "CDlgLaplacian", ML, 5, true, P),
        Row(22869, "OnFlattening", "周辺減光/カブリ補正(&F)...", "",
            {"parabolic_flattening", "planar_flattening", "cubic_flattening", "quartic_flattening",
             "simple_parabolic_flattening", "simple_planar_flattening"},
            "CDlgFlat", ML, 5, true, P, F::Operation),
        Row(23098, "OnHAlpha", "太陽Hα画像補正(&H)...", "", {"halpha_adjustment"}, "CDlgHAlpha", ML, 5, true, P),
        Row(22862, "OnColorShift", "惑星色ずれ補正(&O)...", "", {"color_shift"}, "CDlgColorScroll", ML, 5, true, C),
        Row(24010, "OnSelfFlat", "セルフフラット補正(&S)...", "", {"self_flat"}, "CDlgSelfFlat", ML, 5, true, P,
            F::Common, true),
        // Fourier, restoration and calibration dialogs.
        Row(23069, "OnFourier", "フーリエ変換(&U)...", "", {"fourier_real"}, "CDlgFourier", MD, 5, true, P, F::Fourier),
        Row(23070, "OnPoc", "位相限定相関法(&P)...", "", {}, "CDlgPhaseOnly", MD, 5, true, P, F::PhaseOnly),
        Row(23002, "OnDeconv", "画像復元(&D)...", "",
            {"deconvolution_wiener", "deconvolution_mem", "deconvolution_lucy"}, "CDlgDeconv", MD, 2, true, P,
            F::Restoration),
        // The external tools, each a modal dialog over its program.
        Row(24034, "OnBlurXTerminator", "ぼけ除去(BlurXTerminator)(&L)...", "", {"rc_astro_bxt"}, "CDlgBlurXTerminator",
            MD, 2, true, P, F::ExternalTool),
        Row(24035, "OnStarXTerminator", "星除去(StarXTerminator)(&T)...", "", {"rc_astro_sxt"}, "CDlgStarXTerminator",
            MD, 2, true, P, F::ExternalTool),
        Row(24036, "OnNoiseXTerminator", "ノイズ除去(NoiseXTerminator)(&N)...", "", {"rc_astro_nxt"},
            "CDlgNoiseXTerminator", MD, 2, true, P, F::ExternalTool),
        Row(23076, "OnDarkFlat2", "ダーク/フラット補正(&C)...", "", {}, "CDlgDarkFlat2", ML, 2, true, P, F::DarkFlat),
        // Level and tone commands of the dialog-less runner.
        Row(22844, "OnImgLvlCut", "レベル範囲外切り詰め(&T)", "", {"level_cut"}, kRunner, RN, 1, false, P,
            F::RunnerRevert, false, true, 11),
        Row(23308, "OnImgLvlZeroCut", "レベル0カット(&Z)", "", {"level_zero_cut"}, kRunner, RN, 1, false, P,
            F::RunnerRevert, false, true, 12),
        Row(22832, "OnLevelAuto", "自動レベル調整(&A)", "Ctrl+Shift+L", {"auto_level_adjustment"}, kRunner, RN, 4,
            false, P, F::RunnerKeep, false, true, 10),
        Row(23012, "OnHistEql", "ヒストグラム・イコライゼーション(&H)", "", {"histogram_equalization"}, kRunner, RN, 1,
            true, P, F::RunnerRevert, false, false, 8),
        Row(22810, "OnInvert", "反転(&I)", "Ctrl+I", {"invert"}, kRunner, RN, 1, true, P, F::RunnerRevert, false, false,
            7),
        Row(22833, "OnLevelAutoSetting", "自動レベル調整設定(&S)...", "", {}, "CDlgAutoLevel", MD, 4, true, NR,
            F::AutoLevelSetting),
        Row(22887, "OnLevelAutoGetting", "自動レベル調整値取得(&G)", "Ctrl+Shift+G", {}, "CDlgGetAutoLevelValue", MD,
            -1, true, P, F::AutoLevelGetting, false, false, 0, kRunner),
    };
}

// The view tools follow the dialog whatever its result.
struct FirstViewReset {
    CLumivexDoc& doc;
    ProcessingHost& host;
    bool on;
    // Works from the destructor so that each return path of RunRow sends the message, a cancel and
    // a failed run included.
    ~FirstViewReset() {
        if (on) host.SendToFirstView(doc, WM_RESET_VIEW_TOOL);
    }
};

// The eyedropper target holds only while the handler runs.
struct SpuitTargetGuard {
    ProcessingHost& host;
    bool on;
    // Clears the target before the dialog behind it is destroyed, otherwise the host would keep a
    // pointer to a dead object.
    ~SpuitTargetGuard() {
        if (on) host.SetSpuitTarget(nullptr);
    }
};

// The answer is dropped because the command ends in any case. Callers show this when undo data or
// the colour conversion cannot be had.
void NoMemory(CLumivexDoc& doc) { (void)doc.Services().prompter->MessageBox(doc::kNoMemory, doc::kOk, 0); }

// Declared ahead because Redirect and RunRow call each other.
int RunRow(CLumivexDoc& doc, const ProcCommand& row, const ImageParameters* params, const char* operation,
           ProcessingHost& host, bool redirected);

// RunRow looks this row up by its id when the mask command is chosen with the keys held.
constexpr unsigned kStarRemoval = 24017;

// The star-mask dialog's mask document survives only an OK; the measuring
// dialog reads its settings again whatever the result.
struct StarryMaskEnd {
    CLumivexDoc& doc;
    // Borrowed from the unique_ptr in RunRow, which is declared earlier and so outlives this
    // guard. It is null when the dialog could not be made.
    IProcessingDialog* dialog = nullptr;
    bool on = false;
    // Stays false until the success path sets it, so an early return counts as a cancel.
    bool keep = false;
    ~StarryMaskEnd() {
        if (!on) return;
        // The cast gives null for a null dialog and for one without a mask result, and then
        // nothing is closed. A result that is the processed document itself must stay open, hence
        // the comparison with doc.
        if (auto* made = dynamic_cast<IMakeMaskResult*>(dialog); made && !keep)
            if (CLumivexDoc* result = made->GetResultDocument(); result && result != &doc) result->OnCloseDocument();
        // Placed after the branch on keep, so it runs on OK as well as on cancel, provided that
        // the measuring dialog exists.
        if (CDlgMeasure* measure = doc.Services().tools->MeasureDialog()) measure->ReloadSettings();
    }
};

// A mask set at OK: the selection command hears of it, as if chosen by
// hand, and the channel palette shows it.
void MaskSetByDialog(ProcessingHost& host) {
    // The dialog's own step sets the mask again in a replay: the mask
    // document it made (which may have no file yet) is named nowhere.
    if (auto step = DialogRegistry::Make<ISelectionStep>(ISelectionStep::kClassName)) step->NoteMaskSet();
    host.UpdateChannelPalette();
}

// The history-edit redirect; -1 when the command runs on this document.
int Redirect(CLumivexDoc& doc, const ProcCommand& row, const char* operation, ProcessingHost& host) {
    // Answers 1 when the run on the target succeeded. It answers 0 when there is no target, when
    // the target does not stand at its flow end, or when the run failed.
    CLumivexDoc* target = doc.GetProcessingTarget();
    if (!target || !target->IsAtFlowEnd()) return 0;
    // The duplicate is held while the command runs on it.
    const auto keep = target->weak_from_this().lock();
    // Parameters are null, as for a choice from the menu. The last argument marks the run as
    // redirected, so the target does not ask for a further target even if its own history is being
    // edited.
    if (RunRow(*target, row, nullptr, operation, host, true)) return 1;
    // After a failed or cancelled run the target is closed again, unless it is the document that
    // the command came from. After success it stays open with the result.
    if (target != &doc) target->OnCloseDocument();
    return 0;
}

// Only the Lab colour row has a choice. A registry value of "yes" in upper or lower case picks
// CDlgLabColorEnhanceHg, and anything else picks the row's own class.
std::string DialogClassOf(const ProcCommand& row) {
    if (row.flow == ProcFlow::LabColour) {
        std::string hg;
        // An unreadable value is the default: the standard dialog.
        (void)CRegistry::Read("Dialog\\LabColorEnhance", "HG", std::string(), hg);
        if (doc::EqualNoCase(hg, "yes")) return row.otherDialogClass;
    }
    return row.dialogClass;
}

// Runs two classes in turn: the row's dialog asks the question, then the runner works on the
// image. RunRow branches here before its own steps, so no undo data is prepared, no step is
// recorded and the document is not marked as modified.
int AutoLevelGetting(CLumivexDoc& doc, const ProcCommand& row) {
    const ProcessingDialogContext context{doc.m_pVmManager};
    auto question = ProcessingDialogs::Make(row.dialogClass, context);
    // A dialog that could not be made counts as a cancel, so the runner is not started without an
    // answer.
    if (!question || question->DoModal() == kAnswerCancel) return 0;
    auto runner = ProcessingDialogs::Make(row.otherDialogClass, context);
    if (!runner) return 0;
    // The runner gets its images but is not run through DoModal. SetAutoLevel does the work, and
    // it needs the images from Set first.
    runner->Set(&doc, doc.m_pImage, doc.m_pUndoImage, nullptr, 0, 1);
    runner->SetAutoLevel();
    return 1;
}

// Runs one row on one document. It answers 1 when the dialog ended with OK and reported no
// processing error, and 0 otherwise. Apart from the auto-level query, which leaves at once, undo
// data is made before the dialog, so the failure branches below have something to go back to.
int RunRow(CLumivexDoc& doc, const ProcCommand& row, const ImageParameters* params, const char* operation,
           ProcessingHost& host, bool redirected) {
    using F = ProcFlow;
    if (row.flow == F::AutoLevelGetting) return AutoLevelGetting(doc, row);
    // These three rows ignore parameters. Dropping them has to come before mayRedirect is worked
    // out: a re-run of the dark/flat row then counts as a menu choice and can be redirected.
    if (row.flow == F::PhaseOnly || row.flow == F::DarkFlat || row.flow == F::AutoLevelSetting) params = nullptr;

    // 1. Commands of the menu go to the document that the user names while
    // the history is being edited; re-runs with parameters never ask.
    const bool mayRedirect = row.flow != F::PhaseOnly && params == nullptr;
    // Without the redirected flag, a target whose own history is being edited would start the
    // redirect again.
    if (!redirected && mayRedirect && doc.IsFlowEditing()) return Redirect(doc, row, operation, host);
    // The star removal shares the mask command's entry: CTRL+SHIFT held
    // while it is chosen.
    if (row.flow == F::StarryMask && host.IsCtrlShiftHeld()) {
        // The keys are tested after the redirect. While a history is edited they are therefore
        // read in the nested run, and the removal works on the target and not on the document
        // first chosen. The true at the end keeps it from being redirected a second time.
        if (const ProcCommand* removal = FindProcessingCommand(kStarRemoval))
            return RunRow(doc, *removal, nullptr, nullptr, host, true);
        return 0;
    }

    // 2. The undo data (pseudo colour of a grey image makes it colour first).
    if (row.flow == F::PseudoColour && doc.m_pImage->GetPlanes() < 3) {
        // These documents lose their mask at the end of this branch, so the user is asked first.
        // An answer other than Yes leaves before undo data or image are touched.
        const auto users = doc.FindMaskUsers();
        if (!users.empty() &&
            doc.Services().prompter->MessageBox(doc::kPseudoColourMaskQuestion, doc::kYesNo, 0) != kAnswerYes)
            return 0;
        // On this path kind 0 takes the place of the row's own 5. It must come before ToColor,
        // which is given the undo image. An image that already has three planes takes the else
        // branch with kind 5 instead.
        if (!doc.PrepareUndo(0)) {
            NoMemory(doc);
            return 0;
        }
        if (!doc.m_pImage->ToColor(doc.m_pUndoImage.get(), 1)) {
            NoMemory(doc);
            (void)doc.Undo(0);  // the grey image comes back; the result is the failure
            return 0;
        }
        doc.RebuildFirstViewDib();
        // Comes last, after the conversion has succeeded, so a conversion that fails leaves the
        // masks of the other documents in place.
        for (const auto& user : users) user->m_Mask.DeleteMask();
    } else if (row.undoKind >= 0 && !doc.PrepareUndo(row.undoKind)) {
        // No dialog exists yet and the image is untouched, so nothing has to be put back.
        NoMemory(doc);
        return 0;
    }

    // 3. The dialog, alive until the handler returns; a class not loaded
    // runs as a dialog that could not be made.
    FirstViewReset reset{doc, host, row.flow == F::BlueHalo};
    std::unique_ptr<IProcessingDialog> dialog = ProcessingDialogs::Make(DialogClassOf(row), {doc.m_pVmManager});
    // Stays -1 when no dialog was made, which leads to step 10. A result of 1 therefore implies a
    // dialog, and step 9 can use the pointer without a test.
    int result = -1;
    // The auto-level settings are left out of a recorded workflow even while one is being
    // recorded.
    const bool recording = row.flow != F::AutoLevelSetting && doc.Services().tools->IsWorkFlowRecording();
    // Armed under the same condition as the SetSpuitTarget call below, so a row without an
    // eyedropper leaves the host's target alone.
    SpuitTargetGuard spuit{host, row.eyedropper && dialog};
    StarryMaskEnd maskEnd{doc, dialog.get(), row.flow == F::StarryMask};
    if (dialog) {
        // The dialog gets the address of the document's own selection, not a copy.
        if (row.flow == F::Selection) dialog->SetSelection(&doc.m_Selection);
        // 4. The eyedropper picks of the views go to the dialog.
        if (row.eyedropper) {
            // The dialog has its eyedropper before the host starts to send picks to it.
            dialog->SetSpuit(host.Spuit(doc));
            host.SetSpuitTarget(dialog.get());
        }
        // 6. The dialog's images and parameters.
        dialog->Set(&doc, doc.m_pImage, row.undoImage ? doc.m_pUndoImage : nullptr, params, recording ? 1 : 0, 1);
        // 7. The row's own preparation.
        switch (row.flow) {
            // Tells a dialog with several operations which one was asked for, for example
            // median_filter in OnBlur. It is null when the caller named none.
            case F::Operation: dialog->SetOperation(operation); break;
            // The folder name is appended directly, so the host's path has to end with a
            // separator.
            case F::AutoStretch: dialog->SetAppDataPath(host.AppDataPath() + "AutoStretchFilterLibrary/"); break;
            case F::PreviewOn: dialog->SetPreviewOn(); break;
            case F::Restoration: {
                dialog->SetGammaPtr(host.MonitorGamma());
                CRect rect{};
                // Without a selection the dialog is given an empty rectangle.
                if (!doc.m_Selection.GetRect(&rect)) rect = CRect{};
                dialog->SetSelectionRect(rect);
                dialog->SetOperation(operation);
                break;
            }
            case F::DarkFlat:
                dialog->SetAppDataPath(host.AppDataPath());
                dialog->SetBackColor(host.BackColour());
                break;
            // OnSharp lands here too: its flow is OperationRedirectOnly, so its dialog is not told
            // the operation, unlike the rows with the Operation flow.
            default: break;
        }
        // Five rows share the runner class and differ by this number: OnInvert passes 7 and
        // OnHistEql passes 8. It has to be set before DoModal.
        if (row.run == ProcRun::Runner) dialog->SetMode(row.mode);
        // 8. The run.
        if (row.flow == F::PseudoColour) {
            doc.Services().frame->UpdateActiveFrameTitle();
            // While this is set, ReadoutImage prefers the undo image, so a readout gives the
            // values from before the colouring.
            doc.m_bSpuitFromUndo = 1;
        }
        if (row.run == ProcRun::Modeless) {
            result = dialog->DoModeless();
        } else {
            // Only 1 counts as success below. A runner's answer of 3 becomes 1, while 0 or a
            // negative value stays a failure.
            result = dialog->DoModal();
            // The runner reports success as any value but 0.
            if (row.run == ProcRun::Runner && result > 0) result = 1;
        }
        // Reset as soon as the dialog has ended, before Undo or a repaint, so that readouts use
        // the document's image again.
        if (row.flow == F::PseudoColour) doc.m_bSpuitFromUndo = 0;
    }
    // Used on the OK, error and cancel paths, because the title was updated before the run and
    // each of them can change the image again.
    const auto refreshTitle = [&] {
        if (row.flow == F::PseudoColour) doc.Services().frame->UpdateActiveFrameTitle();
    };

    // 9. OK: a failed final processing is no success.
    if (result == 1 && dialog->IsProcessError()) {
        // The tool's own undo data holds the image from before the run.
        if (row.flow == F::ExternalTool) {
            doc.RevertToUndo();
            doc.UpdateAllViews(0);
            return 0;
        }
        (void)doc.Undo(0);  // the failed result is dropped
        doc.UpdateAllViews(0);
        refreshTitle();
        return 0;
    }
    if (result == 1) {
        // Success ends here for the settings row: no modified flag, no repaint and no recorded
        // step.
        if (row.flow == F::AutoLevelSetting) return 1;
        // During a recording the flag is left as it is, and the step goes to the workflow below
        // instead.
        if (!recording) doc.SetModifiedFlag(true);
        if (row.flow == F::DarkFlat) doc.RegisterDependImages(doc.m_pImage->History());
        doc.UpdateAllViews(0);
        // Set for rows that change the levels, such as OnImgLvl and OnImgLvlCut. It is reached
        // only after OK, so a cancelled run keeps the present base.
        if (row.levelBase) doc.InvalidateLevelBase();
        refreshTitle();
        // A dialog without a script line (Fourier, phase-only) adds no step.
        if (recording && !dialog->GetScriptLine().empty())
            host.AddWorkFlowCmd(dialog->GetCmdText(), dialog->GetScriptLine());
        if (row.flow == F::StarryMask) {
            // Must be set before the return, since the guard's destructor would otherwise close
            // the mask document that the dialog has just made.
            maskEnd.keep = true;
            if (const auto* made = dynamic_cast<const IMakeMaskResult*>(dialog.get()); made && made->IsUseAsMask())
                MaskSetByDialog(host);
        }
        return 1;
    }

    // 10. Cancel or failure: the state from before the command.
    switch (row.flow) {
        case F::PseudoColour:
            (void)doc.Undo(0);  // the image may have been converted to colour
            doc.UpdateAllViews(0);
            refreshTitle();
            break;
        case F::Fourier:
        case F::PhaseOnly: doc.RevertToUndo(); break;
        case F::ExternalTool:
            doc.RevertToUndo();
            doc.UpdateAllViews(0);
            break;
        // Nothing is reverted for OnLevelAuto, so the undo data made in step 2 stays as it is.
        case F::RunnerKeep: break;
        case F::RunnerRevert: doc.RevertToUndo(); break;
        default:
            // A null dialog takes the else branch: nothing ran, so the image needs no undo and the
            // views need no repaint.
            if (dialog && dialog->IsImageChanged()) {
                (void)doc.Undo(0);  // a preview wrote into the image; no redo is kept
                doc.UpdateAllViews(0);
            } else {
                doc.RevertToUndo();
            }
            break;
    }
    return 0;
}

}  // namespace

// A later registration under the same name replaces the earlier one, and an empty factory removes
// the entry. IsProcessingCommandEnabled then finds the class gone and disables its commands.
void ProcessingDialogs::Register(const std::string& dialogClass, ProcessingDialogFactory factory) {
    if (factory)
        Factories()[dialogClass] = std::move(factory);
    else
        Factories().erase(dialogClass);
}

void ProcessingDialogs::Clear() { Factories().clear(); }

bool ProcessingDialogs::Has(const std::string& dialogClass) { return Factories().count(dialogClass) != 0; }

// Answers null for an unknown class as well as for a factory that throws, so callers test one
// thing.
std::unique_ptr<IProcessingDialog> ProcessingDialogs::Make(const std::string& dialogClass,
                                                           const ProcessingDialogContext& context) {
    const auto it = Factories().find(dialogClass);
    if (it == Factories().end()) return nullptr;
    // An exception stops here. Let through, it would leave RunRow before step 10 has put back the
    // state from before the command.
    try {
        return it->second(context);
    } catch (...) {
        return nullptr;
    }
}

// Built on the first call and never changed afterwards, so the row pointers handed out by the two
// lookups stay valid while commands run.
const std::vector<ProcCommand>& ProcessingCommands() {
    static const std::vector<ProcCommand> table = MakeTable();
    return table;
}

// Answers null for an id without a row, which callers have to test.
const ProcCommand* FindProcessingCommand(unsigned id) {
    for (const auto& row : ProcessingCommands())
        if (row.id == id) return &row;
    return nullptr;
}

// Maps a script operation to its command: median_filter finds the OnBlur row. Rows without
// operations, such as OnPoc, are not found this way.
const ProcCommand* FindProcessingOperation(const std::string& operation) {
    for (const auto& row : ProcessingCommands())
        for (const auto& op : row.operations)
            if (op == operation) return &row;
    return nullptr;
}

// The entry for menu choices and for re-runs with parameters. An unknown id answers 0, the same as
// a cancelled command.
int RunProcessingCommand(CLumivexDoc& doc, unsigned id, const ImageParameters* params, const char* operation,
                         ProcessingHost& host) {
    const ProcCommand* row = FindProcessingCommand(id);
    if (!row) return 0;
    // The document stays open while its command runs.
    const auto self = doc.weak_from_this().lock();
    // Made only when a shared pointer owns the document, because BusyScope is built from that
    // pointer. Being declared after self, it ends before the hold on the document is given up.
    std::unique_ptr<CLumivexDoc::BusyScope> busy;
    if (self) busy = std::make_unique<CLumivexDoc::BusyScope>(self);
    return RunRow(doc, *row, params, operation, host, false);
}

bool OnUpdateProcessing(const CLumivexDoc& doc, const ProcessingHost&) {
    return !doc.Services().frame->IsPanelShown() && doc.EnableIfIdle();
}

// Differs from OnUpdateProcessing in its last test: it asks for an inactive workflow and not for
// an idle document.
bool OnUpdateProcessingNoRec(const CLumivexDoc& doc, const ProcessingHost&) {
    return !doc.Services().frame->IsPanelShown() && doc.EnableIfWorkFlowInactive();
}

// The image pointer is tested before its planes are read. A grey image, with fewer than three
// planes, keeps the colour commands disabled.
bool OnUpdateColorProcessing(const CLumivexDoc& doc, const ProcessingHost&) {
    return !doc.Services().frame->IsPanelShown() && doc.m_pImage && doc.m_pImage->GetPlanes() >= 3 &&
           doc.EnableIfIdle();
}

// First the dialog class has to be registered, then the row's rule decides. The Lab colour row is
// content with either of its two classes, since the registry value chooses between them at run
// time.
bool IsProcessingCommandEnabled(const CLumivexDoc& doc, unsigned id, const ProcessingHost& host) {
    const ProcCommand* row = FindProcessingCommand(id);
    if (!row) return false;
    // A command waits for its dialog class.
    if (!ProcessingDialogs::Has(row->dialogClass) &&
        !(*row->otherDialogClass && row->flow == ProcFlow::LabColour && ProcessingDialogs::Has(row->otherDialogClass)))
        return false;
    // The query needs both classes, because its dialog only asks and the runner does the work.
    if (row->flow == ProcFlow::AutoLevelGetting && !ProcessingDialogs::Has(row->otherDialogClass)) return false;
    switch (row->rule) {
        case ProcRule::Processing: return OnUpdateProcessing(doc, host);
        case ProcRule::ProcessingNoRec: return OnUpdateProcessingNoRec(doc, host);
        case ProcRule::Colour: return OnUpdateColorProcessing(doc, host);
    }
    return false;
}

}  // namespace lumivex
