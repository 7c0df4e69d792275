// The document's command index: the rows, their enabling and the dispatch.
#include "lumivex/DocumentCommands.h"

#include "lumivex/BatchCommands.h"
#include "lumivex/CalibrationCommands.h"
#include "lumivex/MainWindowMessages.h"
#include "lumivex/PanelCommands.h"
#include "lumivex/ToolCommands.h"

#include <map>

namespace lumivex {

DocCommandHost::~DocCommandHost() = default;

namespace {

using Ui = CommandUi;
using R = DocRule;
using S = DialogSource;

// Dialog class of the rows that run without a dialog of their own. It goes through the same
// registration test as the others, so those rows are disabled until this class is registered with
// ProcessingDialogs.
constexpr const char* kRunner = "CQorProc";

// Builds one table row by chained calls. The constructor sets what each row has, including the
// rule, which Batch reads later. A later call replaces what an earlier one set, so the update or
// run given last is the one that counts.
struct RowMaker {
    DocCommand c;
    RowMaker(unsigned id, const char* name, const char* text, const char* key, const char* handler, DocRule rule) {
        c.id = id;
        c.name = name;
        c.menuText = text;
        c.key = key;
        c.handler = handler;
        c.rule = rule;
    }
    // The source decides which registry DialogRegistered asks. A row whose dialog is made through
    // DialogRegistry must pass S::Typed, otherwise it is looked up in ProcessingDialogs.
    RowMaker& Dialog(const char* dialogClass, DialogSource source = S::Processing) {
        c.dialogClass = dialogClass;
        c.source = source;
        return *this;
    }
    // These names are what FindDocumentOperation searches. A row without them can be run by its id
    // only.
    RowMaker& Ops(std::vector<std::string> ops) {
        c.operations = std::move(ops);
        return *this;
    }
    RowMaker& Owner(DocOwner owner) {
        c.owner = owner;
        return *this;
    }
    RowMaker& Run(DocCommandRun run) {
        c.run = std::move(run);
        return *this;
    }
    // A handler without parameters.
    RowMaker& Do(int (CLumivexDoc::*member)()) {
        // The parameters and the operation name are dropped here, so a replayed step runs such a
        // handler exactly as the menu does.
        c.run = [member](CLumivexDoc& doc, const ImageParameters*, const char*, DocCommandHost&) {
            return (doc.*member)();
        };
        return *this;
    }
    // The overload follows from the member's signature. The handler gets the parameters but not
    // the operation name; a row whose operations must be told apart needs Run instead.
    RowMaker& Do(int (CLumivexDoc::*member)(const ImageParameters*)) {
        c.run = [member](CLumivexDoc& doc, const ImageParameters* p, const char*, DocCommandHost&) {
            return (doc.*member)(p);
        };
        return *this;
    }
    // The result is a constant 1: it says that the handler was called, not that it changed or
    // saved anything.
    RowMaker& DoVoid(void (CLumivexDoc::*member)()) {
        c.run = [member](CLumivexDoc& doc, const ImageParameters*, const char*, DocCommandHost&) {
            (doc.*member)();
            return 1;
        };
        return *this;
    }
    // A batch command: its dialog, its handler and, for the rows it rules,
    // the document's update handler.
    RowMaker& Batch(unsigned id) {
        Dialog(BatchDialogClass(id));
        // The id is captured by value, because the function is kept in the table long after this
        // call has returned.
        c.run = [id](CLumivexDoc& doc, const ImageParameters*, const char*, DocCommandHost& host) {
            return OnDocumentBatchCommand(doc, id, host);
        };
        // Rows of the main window get no update function here; OnUpdateDocumentCommand asks the
        // host for their state.
        if (c.rule == DocRule::Own)
            c.update = [id](const CLumivexDoc& doc, DocCommandHost&) {
                return Ui{OnUpdateDocumentBatchCommand(doc, id), false};
            };
        return *this;
    }
    RowMaker& Update(DocCommandUpdate update) {
        c.update = std::move(update);
        return *this;
    }
    RowMaker& Enabled(bool (CLumivexDoc::*member)() const) {
        // Such rows never show a check mark, hence the constant false.
        c.update = [member](const CLumivexDoc& doc, DocCommandHost&) { return Ui{(doc.*member)(), false}; };
        return *this;
    }
    // Hands out a copy, so the temporary builder may die at the end of the statement.
    operator DocCommand() const { return c; }  // NOLINT(google-explicit-constructor): table rows
};

DocRule RuleOf(ProcRule rule) {
    switch (rule) {
        case ProcRule::Processing: return R::Processing;
        case ProcRule::ProcessingNoRec: return R::ProcessingNoRec;
        case ProcRule::Colour: return R::Colour;
    }
    // Reached only by a value outside the enumeration. The switch has no default label, which lets
    // a compiler report a rule added to ProcRule but not handled here.
    return R::Processing;
}

// The "menu" names of the processing rows.
const std::map<unsigned, const char*>& ProcessingNames() {
    // Built on first use and not changed afterwards. An id that is left out ends up with the same
    // empty name as one listed with "", so a new processing command works without an entry but has
    // no menu name.
    static const std::map<unsigned, const char*> names{
        {23076, "ID_DARKFLAT2"},
        {22997, "ID_CONTOUR"},
        {22913, "ID_EDGE"},
        {22862, "ID_COLOR_SCROLL"},
        {23098, "ID_HALPHA"},
        {23014, "ID_ROT_GRADIENT"},
        {22869, "ID_FLAT"},
        {24034, "ID_BLURXTERMINATOR"},
        {24035, "ID_STARXTERMINATOR"},
        {24036, "ID_NOISEXTERMINATOR"},
        {22771, "ID_IMG_LVL"},
        {22844, "ID_IMG_LVL_CUT"},
        {23308, "ID_IMG_LVL_ZERO_CUT"},
        {22832, "ID_LEVEL_AUTO"},
        {22887, "ID_LEVEL_AUTO_GETTING"},
        {22833, "ID_LEVEL_AUTO_SETTING"},
        {22808, "ID_TONE_CURVE"},
        {23099, "ID_PINPOINT_TONE_CURVE"},
        {22804, "ID_BRIGHTNESS"},
        {22777, "ID_DIGITALDVLP"},
        {22807, "ID_FALSE_COLOR"},
        {22915, "ID_REDUCE_TONE"},
        {23079, "ID_AUTOSTRETCH"},
        {22806, "ID_COLOR_BALANCE"},
        {24029, "ID_COLOR_LEVEL_BALANCE"},
        {22843, "ID_LAB_CLR_ENHNC"},
        {23027, "ID_MTX_COLOR"},
        {23313, "ID_HUE_ADJUST"},
        {23012, "ID_HIST_EQL"},
        {22810, "ID_INVERT"},
        {23001, "ID_BLUR"},
        {23305, "ID_COLORNOISECUT"},
        {23100, ""},
        {23101, "ID_NL_MEANS_DENOISE"},
        {22779, "ID_BKGSMOOTH"},
        {23007, "ID_NEBULA_SMOOTH"},
        {23004, "ID_SHARP"},
        {22990, "ID_STAR_SHARP"},
        {23006, "ID_STAR_ENHANCE"},
        {24017, "ID_STAR_REMOVAL"},
        {24028, "ID_DUST_REMOVAL"},
        {23028, "ID_MULTIBAND_SHARP"},
        {23026, "ID_WAVELET"},
        {23311, "ID_SMART_MBUSM"},
        {23013, "ID_CUSTOMFILTER"},
        {23089, "ID_FALSECOLOR_CUT"},
        {23091, "ID_GUIDEERROR_CANCELLER"},
        {23069, "ID_FOURIER"},
        {23070, "ID_POC"},
        {22989, "ID_MINMAXFILTER"},
        {22910, "ID_NOISECUT"},
        {23002, "ID_DECONV"},
        {24010, "ID_SELF_FLAT"},
        {23087, "ID_IMAGE_MASK_MAKE"},
    };
    return names;
}

DocCommand ProcessingRow(const ProcCommand& p) {
    const auto& names = ProcessingNames();
    const auto it = names.find(p.id);
    // The lookup must not use operator[]: the map is const, and an id without an entry is a normal
    // case that yields an empty name.
    RowMaker r(p.id, it == names.end() ? "" : it->second, p.menuText, p.key, p.handler, RuleOf(p.rule));
    r.Dialog(p.dialogClass).Ops(p.operations);
    // One handler serves all processing rows and tells them apart by the id. The operation name is
    // passed on as well, since a single row can carry several operations. Only the id is captured,
    // so the function does not depend on the life of p.
    r.Run([id = p.id](CLumivexDoc& doc, const ImageParameters* params, const char* op, DocCommandHost& host) {
        return RunProcessingCommand(doc, id, params, op, host);
    });
    return r;
}

// Lets the workflow rows work without a null test. When the tools have no bar, all documents share
// one default bar, so whatever is written to it would be seen by each of them. The tools pointer
// itself must be set.
IWorkFlowBar& BarOf(const CLumivexDoc& doc) {
    static IWorkFlowBar none;
    IWorkFlowBar* bar = doc.Services().tools->WorkFlowBar();
    return bar ? *bar : none;
}

// The flag picks the rule: a ruled row asks the bar for its state, an unruled one gets R::None and
// is enabled as soon as it passes the tests before the rule.
DocCommand WorkFlowRow(unsigned id, const char* name, const char* text, const char* handler, bool ruled) {
    RowMaker r(id, name, text, "", handler, ruled ? R::Own : R::None);
    r.Run([id](CLumivexDoc& doc, const ImageParameters*, const char*, DocCommandHost& host) {
        WorkFlowBarHooks hooks;
        // The host is captured by reference, so the hook must not be kept beyond the command's
        // call.
        hooks.activateMainWindow = [&host] { host.ActivateMainWindow(); };
        return OnDocumentWorkFlowCommand(BarOf(doc), id, true, hooks) ? 1 : 0;
    });
    if (ruled)
        r.Update([id](const CLumivexDoc& doc, DocCommandHost&) {
            return Ui{OnUpdateDocumentWorkFlowCommand(BarOf(doc), id, true), false};
        });
    return r;
}

// A negative type marks the entry that opens the pen's settings; any other value is the pen type
// to choose.
DocCommand PenRow(const PenCommandInfo& pen) {
    RowMaker r(pen.id, "", pen.menu, "", pen.type < 0 ? "OnPenSetting" : "OnPenType", R::None);
    r.Run([type = pen.type](CLumivexDoc& doc, const ImageParameters*, const char*, DocCommandHost&) {
        if (type < 0)
            doc.OnPenSetting();
        else
            doc.OnPenType(type);
        return 1;
    });
    if (pen.type >= 0)
        r.Update([type = pen.type](const CLumivexDoc& doc, DocCommandHost&) {
            // Only the check mark matters here, because R::None sets the enabled state itself. The
            // settings entry has no update function and so shows no mark.
            return Ui{true, doc.IsPenTypeChecked(type)};
        });
    return r;
}

// Builds the rows in menu order. The finders return the first match, so a second row with the same
// id or operation name would never be reached. The handler texts are plain data; what runs is the
// member or function given beside them.
std::vector<DocCommand> MakeTable() {
    std::vector<DocCommand> t;
    const auto add = [&t](DocCommand c) { t.push_back(std::move(c)); };
    using D = CLumivexDoc;

    // File.
    add(RowMaker(57603, "ID_FILE_SAVE", "上書き保存(&S)", "Ctrl+S", "OnFileSave", R::Own)
            .DoVoid(&D::OnFileSave)
            .Enabled(&D::OnUpdateFileSave));
    add(RowMaker(57604, "ID_FILE_SAVE_AS", "名前を付けて保存(&A)...", "Ctrl+Shift+S", "OnFileSaveAs", R::Own)
            .DoVoid(&D::OnFileSaveAs)
            .Enabled(&D::OnUpdateFileSaveAs));
    add(RowMaker(23403, "ID_PANEL_PROC", "画像調整パネル(&G)...", "", "OnPanelProc", R::Own)
            .Run([](CLumivexDoc& doc, const ImageParameters*, const char*, DocCommandHost& host) {
                // The result is 1 even without panels. The update function below is what answers
                // for that case, with a default state.
                if (PanelCommands* panels = host.Panels()) panels->OnPanelProc(doc);
                return 1;
            })
            .Update([](const CLumivexDoc&, DocCommandHost& host) {
                const PanelCommands* panels = host.Panels();
                return panels ? panels->OnUpdatePanelCommand(kPanelProcCommand) : Ui{};
            }));
    add(RowMaker(57602, "ID_FILE_CLOSE", "閉じる(&C)", "Ctrl+W", "OnFileClose", R::Own)
            .DoVoid(&D::OnFileClose)
            .Update([](const CLumivexDoc& doc, DocCommandHost&) {
                // Closing is barred while a preview dialog is open on the document.
                return Ui{!doc.IsPreviewDialogOpen(), false};
            }));
    add(RowMaker(22867, "ID_RESUME", "復帰(&T)", "Ctrl+R", "OnResume", R::Own)
            .DoVoid(&D::OnResume)
            .Enabled(&D::OnUpdateResume));

    // Edit.
    const auto undoUi = [](const CLumivexDoc& doc, DocCommandHost&) {
        // Only the enabled state is taken over from the document's answer, and the check mark is
        // always off.
        return Ui{doc.OnUpdateEditUndo().enabled, false};
    };
    add(RowMaker(57643, "ID_EDIT_UNDO", "元に戻す(&U)", "Ctrl+Z", "OnEditUndo", R::Own)
            .DoVoid(&D::OnEditUndo)
            .Update(undoUi));
    // A second id for the undo handler with the same update function, so both ids are enabled and
    // disabled together.
    add(RowMaker(57644, "", "", "", "OnEditUndo", R::Own).DoVoid(&D::OnEditUndo).Update(undoUi));
    add(RowMaker(22999, "ID_EDIT_CROP", "切り抜き(&R)", "", "OnEditCrop", R::Own)
            .Dialog(kRunner)
            .Ops({"crop"})
            .Do(&D::OnEditCrop)
            .Enabled(&D::OnUpdateCrop));
    // The row belongs to the view, although it is found and run here like the others.
    add(RowMaker(kEditCopyCommand, "ID_EDIT_COPY", "コピー(&C)", "Ctrl+C", "OnEditCopy", R::Own)
            .Owner(DocOwner::View)
            .Run([](CLumivexDoc& doc, const ImageParameters*, const char*, DocCommandHost&) {
                OnEditCopy(doc);
                return 1;
            })
            .Update([](const CLumivexDoc& doc, DocCommandHost&) {
                return Ui{OnUpdateEditCopy(doc), false};
            }));

    // Image.
    add(RowMaker(24016, "ID_PIXELMAPPING", "ピクセルマッピング(&P)...", "", "OnPixelMapping", R::Processing)
            .Dialog("CDlgPixelMapping")
            .Do(&D::OnPixelMapping));
    add(RowMaker(22813, "ID_CALCULATE", "演算(&A)...", "", "OnCalculate", R::Processing)
            .Dialog("CDlgCalculate")
            .Ops({"arithmetic_calculation"})
            .Do(&D::OnCalculate));
    add(RowMaker(22793, "ID_RESOLUTION", "画像解像度(&R)...", "", "OnResolution", R::Processing)
            .Dialog("CDlgResolution")
            .Ops({"change_resolution"})
            .Do(&D::OnResolution));
    add(RowMaker(22796, "ID_SIZE", "画像サイズ(&S)...", "", "OnResize", R::Processing)
            .Dialog("CDlgResize")
            .Ops({"resize"})
            .Do(&D::OnResize));
    add(RowMaker(22842, "ID_SOFT_BINNING", "ソフトビニング(&G)...", "", "OnSoftBinning", R::Processing)
            .Dialog("CDlgSoftBinning")
            .Ops({"soft_binning"})
            .Do(&D::OnSoftBinning));
    add(RowMaker(22798, "ID_MIRROR", "左右反転(&I)", "", "OnMirror", R::Processing)
            .Dialog(kRunner)
            .Ops({"flip"})
            .Do(&D::OnMirror));
    // The operation "flip" leads to the mirror row above. This row carries no operation, so it is
    // reached by its id alone.
    add(RowMaker(22799, "ID_UPDOWN", "上下反転(&U)", "", "OnUpDown", R::Processing).Dialog(kRunner).Do(&D::OnUpDown));
    add(RowMaker(22831, "ID_ROTATE_90C", "90度(時計回り)(&C)", "", "OnRotate90C", R::Processing)
            .Dialog(kRunner)
            .Ops({"rotate90"})
            .Do(&D::OnRotate90C));
    // Like the vertical flip, this has no operation name; "rotate90" leads to the clockwise row.
    add(RowMaker(22829, "ID_ROTATE_90R", "90度(反時計回り)(&R)", "", "OnRotate90R", R::Processing)
            .Dialog(kRunner)
            .Do(&D::OnRotate90R));
    add(RowMaker(22830, "ID_ROTATE_180", "180度(&U)", "", "OnRotate180", R::Processing)
            .Dialog(kRunner)
            .Ops({"rotate180"})
            .Do(&D::OnRotate180));
    add(RowMaker(22797, "ID_ROTATE", "角度入力(&D)...", "", "OnRotate", R::Processing)
            .Dialog("CDlgRotate")
            .Ops({"rotate"})
            .Do(&D::OnRotate));
    add(RowMaker(22923, "ID_SCROLL", "スクロール(&L)...", "", "OnScroll", R::Processing)
            .Dialog("CDlgScroll")
            .Ops({"roll"})
            .Do(&D::OnScroll));
    add(RowMaker(22801, "ID_COLOR_MODE", "カラーモード(&M)", "", "OnColorMode", R::Own)
            .Dialog(kRunner)
            .Ops({"to_color"})
            .Do(&D::OnColorMode)
            .Enabled(&D::OnUpdateColorMode));
    add(RowMaker(22802, "ID_GRAY_MODE", "モノクロモード(&N)", "", "OnGrayMode", R::Own)
            .Dialog(kRunner)
            .Ops({"to_gray"})
            .Do(&D::OnGrayMode)
            .Enabled(&D::OnUpdateGrayMode));
    // Two operations share this row, so the handler needs the name to know which one is meant. Do
    // would drop it, which is why the row uses Run.
    add(RowMaker(23025, "ID_BAYER_TO_RGB", "ベイヤー・RGB変換(&Y)...", "", "OnBayerToRgb", R::Own)
            .Dialog("CDlgBayerToRgb")
            .Ops({"bayer_to_rgb", "honeycomb_to_rgb"})
            .Run([](CLumivexDoc& doc, const ImageParameters* params, const char* op, DocCommandHost&) {
                return doc.OnBayerToRgb(params, op);
            })
            .Enabled(&D::OnUpdateBayerToRgb));
    // The class name must be the one OnInformation asks DialogRegistry for, since the row is
    // enabled only when that class is registered.
    add(RowMaker(22821, "ID_INFORMATION", "画像情報(&T)...", "Ctrl+T", "OnInformation", R::Own)
            .Dialog(IImageInfoDialog::kClassName, S::Typed)
            .Do(&D::OnInformation)
            .Update([](const CLumivexDoc& doc, DocCommandHost&) {
                return Ui{EnableUnlessPanelShown(doc), false};
            }));

    // Composite.
    add(RowMaker(22775, "ID_COMPOSIT", "コンポジット(&C)...", "", "OnComposit", R::Processing)
            .Dialog("CDlgComposit")
            .Ops({"stack"})
            .Do(&D::OnComposit));
    add(RowMaker(22859, "ID_MOSAIC", "モザイク合成(&E)...", "", "OnMosaic", R::Processing)
            .Dialog("CDlgMosaic")
            .Ops({"mosaic"})
            .Do(&D::OnMosaic));
    // The colour composites write into a new window and hand the dialog a recording flag of 0,
    // unlike the composite and the mosaic, so they follow the rule without recording.
    add(RowMaker(22792, "ID_RGB", "RGB合成(&B)...", "", "OnRgb", R::ProcessingNoRec)
            .Dialog("CDlgRgbCmpst")
            .Ops({"rgb_composite"})
            .Do(&D::OnRgb));
    add(RowMaker(22858, "ID_CMY", "CMY合成(&Y)...", "", "OnCmy", R::ProcessingNoRec)
            .Dialog("CDlgCmyComposit")
            .Ops({"cmy_composite"})
            .Do(&D::OnCmy));
    // All three operations end in the same call. With parameters OnLrgb works on the document
    // itself; without them it first looks for open source images and then makes a new window.
    add(RowMaker(22795, "ID_LRGB", "LRGB/WCMY合成(&L)...", "", "OnLrgb", R::ProcessingNoRec)
            .Dialog("CDlgLrgbCmpst")
            .Ops({"lrgb_composite", "lab_composit", "lrgb_composite_preview"})
            .Do(&D::OnLrgb));
    add(RowMaker(22864, "ID_SEP_RGB", "RGB3色分解(&3)...", "", "OnSepRgb", R::Own)
            .Dialog("CDlgSeparation")
            .Do(&D::OnSepRgb)
            .Enabled(&D::OnUpdateSeparation));
    // Shares the dialog class and the update function with the RGB row; only the mode differs, 0
    // here and 1 there.
    add(RowMaker(22865, "ID_SEP_CMY", "CMY3色分解(&4)...", "", "OnSepCmy", R::Own)
            .Dialog("CDlgSeparation")
            .Do(&D::OnSepCmy)
            .Enabled(&D::OnUpdateSeparation));

    // The processing dialogs and the runner's level commands (tone, colour,
    // filter, restoration and the dark and flat correction).
    for (const ProcCommand& p : ProcessingCommands()) add(ProcessingRow(p));

    // Selection.
    add(RowMaker(23043, "ID_IMAGE_MASK_SELECT", "選択マスク設定(&M)...", "", "OnImageMaskSelect", R::Processing)
            .Dialog(IImageMaskSelectDialog::kClassName, S::Typed)
            .Do(&D::OnImageMaskSelect));
    // The update function supplies a whole state, check mark included, and R::Own leaves both
    // parts as they are.
    add(RowMaker(23044, "ID_IMAGE_MASK_USE", "選択マスクを使用(&U)", "", "OnImageMaskUse", R::Own)
            .Do(&D::OnImageMaskUse)
            .Update([](const CLumivexDoc& doc, DocCommandHost&) { return doc.OnUpdateImageMaskUse(); }));
    add(RowMaker(23045, "ID_IMAGE_MASK_REVERSE", "選択マスクを反転(&E)", "", "OnImageMaskReverse", R::Own)
            .Do(&D::OnImageMaskReverse)
            .Update([](const CLumivexDoc& doc, DocCommandHost&) { return doc.OnUpdateImageMaskReverse(); }));

    // Restoration: the star measurement on the points the PSF tool marked.
    add(RowMaker(22936, "ID_CALC_PSF", "PSF測定(&P)...", "", "OnCalcPsf", R::Own)
            .Run([](CLumivexDoc& doc, const ImageParameters*, const char*, DocCommandHost& host) {
                const PsfCommand* psf = host.PsfMeasurement();
                // The conditional binds last: without a PSF command the handler is not called and
                // the result is 0.
                return psf && OnCalcPsf(doc, doc.m_PSF.Points(), *psf) ? 1 : 0;
            })
            .Update([](const CLumivexDoc& doc, DocCommandHost& host) {
                // Tests the same host command and the same points as the run above, so keep the
                // two in step.
                return Ui{host.PsfMeasurement() && OnUpdateCalcPsf(doc, doc.m_PSF.Points()), false};
            }));

    // Batch: the batch dialogs' handlers; five of them have the main
    // window's update handler only.
    add(RowMaker(23073, "ID_BTC_STACK", "コンポジット(&C)...", "", "OnBtcStack", R::MainWindow)
            .Owner(DocOwner::MainWindow)
            .Batch(23073));
    add(RowMaker(23074, "ID_BTC_BRIGHTER", "比較明コンポジット(&B)...", "", "OnBtcBrighter", R::MainWindow)
            .Owner(DocOwner::MainWindow)
            .Batch(23074));
    add(RowMaker(23075, "ID_BTC_METCALF", "メトカーフコンポジット(&T)...", "", "OnBtcMetcalf", R::MainWindow)
            .Owner(DocOwner::MainWindow)
            .Batch(23075));
    // With R::Own, Batch also installs the document's update function. Without that the row would
    // stay disabled.
    add(RowMaker(24027, "ID_BTC_PIXELMAPPING", "ピクセルマッピング(&X)...", "", "OnBtcPixelMapping", R::Own)
            .Batch(24027));
    add(RowMaker(24031, "ID_BTC_BAYERTORGB", "ベイヤー・RGB変換(&Y)...", "", "OnBtcBayerToRgb", R::Own).Batch(24031));
    add(RowMaker(23003, "ID_BTC_POSITION", "基準点指定(&P)...", "", "OnBtcPosition", R::Own).Batch(23003));
    add(RowMaker(23011, "ID_BTC_NOISECUT", "ホット/クールピクセル除去(&N)...", "", "OnBtcNoiseCut", R::Own)
            .Batch(23011));
    add(RowMaker(22911, "ID_BTC_INDIVI_DARKFLAT", "個別ダーク/フラット補正(&E)...", "", "OnBtcIndiviDarkFlat",
                 R::MainWindow)
            .Owner(DocOwner::MainWindow)
            .Batch(22911));
    add(RowMaker(22857, "ID_BTC_COMMON_DARKFLAT", "共通ダーク/フラット補正(&M)...", "", "OnBtcCommonDarkFlat",
                 R::MainWindow)
            .Owner(DocOwner::MainWindow)
            .Batch(22857));

    // Tools.
    add(RowMaker(kBlinkCommand, "ID_BLINK", "ブリンクコンパレータ(&B)...", "", "OnBlink", R::ProcessingNoRec)
            .Dialog(kBlinkDialog)
            .Do(&D::OnBlink));
    add(RowMaker(kPlanetaryProjectionCommand, "ID_PLANET_EXPANSION", "惑星展開図(&P)...", "", "OnPlanetaryProjection",
                 R::ProcessingNoRec)
            .Dialog(kExpansionDialog)
            .Ops({"planetary_projection"})
            .Do(&D::OnPlanetaryProjection));
    add(RowMaker(kPixelMappingAnalysisCommand, "ID_MAKEPIXELMAPPING", "ピクセルマッピング解析(&X)", "",
                 "OnPixelMappingAnalysis", R::Own)
            .Dialog(kMakePixelMappingDialog)
            .Do(&D::OnPixelMappingAnalysis)
            .Enabled(&D::OnUpdatePixelMappingAnalysis));

    // The pen's context menu, the workflow bar's document controls and the
    // two commands without a menu entry.
    for (const PenCommandInfo& pen : PenCommands()) add(PenRow(pen));
    add(WorkFlowRow(kWorkFlowEdit, "ID_WKF_BTN_EDIT", "編集", "OnWorkFlowEdit", true));
    // Recording is not ruled, so the bar is not asked whether it may start.
    add(WorkFlowRow(kWorkFlowRec, "ID_WKF_BTN_REC", "記録開始", "OnWorkFlowRec", false));
    add(WorkFlowRow(kWorkFlowRun, "ID_WKF_BTN_OK", "実行", "OnWorkFlowRun", true));
    add(WorkFlowRow(kWorkFlowPreviewCheck, "ID_WKF_CHK_PREVIEW", "プレビュー(&P)：", "OnWorkFlowPreview", true));
    add(WorkFlowRow(kWorkFlowPreviewAll, "", "最終結果", "OnWorkFlowPreviewAll", false));
    add(WorkFlowRow(kWorkFlowPreviewSel, "", "選択行まで", "OnWorkFlowPreviewSel", false));
    add(RowMaker(kGraph2DCommand, "", "", "", "ShowGraph2D", R::Own)
            .DoVoid(&D::ShowGraph2D)
            .Enabled(&D::OnUpdateGraph));
    add(RowMaker(kGraph3DCommand, "", "", "", "ShowGraph3D", R::Own)
            .DoVoid(&D::ShowGraph3D)
            .Enabled(&D::OnUpdateGraph));
    return t;
}

// Asked anew at each query and not stored in the table, so a dialog registered or removed later
// takes effect at once.
bool DialogRegistered(const DocCommand& row) {
    switch (row.source) {
        case S::None: return true;
        case S::Processing: return ProcessingDialogs::Has(row.dialogClass);
        case S::Typed: return DialogRegistry::Has(row.dialogClass);
    }
    return false;
}

}  // namespace

// The table is built on the first call and never changes, so pointers to its rows stay valid until
// the program ends.
const std::vector<DocCommand>& DocumentCommands() {
    static const std::vector<DocCommand> table = MakeTable();
    return table;
}

const DocCommand* FindDocumentCommand(unsigned id) {
    for (const auto& row : DocumentCommands())
        if (row.id == id) return &row;
    return nullptr;
}

// A linear search with exact, case-sensitive names; the first row that lists the operation wins.
const DocCommand* FindDocumentOperation(const std::string& operation) {
    for (const auto& row : DocumentCommands())
        for (const auto& op : row.operations)
            if (op == operation) return &row;
    return nullptr;
}

bool EnableUnlessPanelShown(const CLumivexDoc& doc) { return !doc.Services().frame->IsPanelShown(); }

// Works out a command's state in a fixed order: the row must exist and have a handler, processing
// commands answer for themselves, then the dialog must be registered, and the rule comes last.
CommandUi OnUpdateDocumentCommand(const CLumivexDoc* doc, unsigned id, DocCommandHost& host) {
    const DocCommand* row = FindDocumentCommand(id);
    if (!doc || !row || !row->run) return {};
    // The processing rows keep their own test (the Lab dialog's variant).
    if (FindProcessingCommand(id)) return {IsProcessingCommandEnabled(*doc, id, host), false};
    if (!DialogRegistered(*row)) return {};
    // The update function runs whatever the rule is. Most cases below then replace only the
    // enabled part, so a check mark survives: a chosen pen type keeps its mark under R::None.
    Ui ui = row->update ? row->update(*doc, host) : Ui{true, false};
    switch (row->rule) {
        case R::None: ui.enabled = true; break;
        case R::Processing: ui.enabled = OnUpdateProcessing(*doc, host); break;
        case R::ProcessingNoRec: ui.enabled = OnUpdateProcessingNoRec(*doc, host); break;
        case R::Colour: ui.enabled = OnUpdateColorProcessing(*doc, host); break;
        case R::Own:
            // A row that claims its own test but has none is disabled, not enabled by the default
            // above.
            if (!row->update) ui.enabled = false;
            break;
        case R::MainWindow: ui.enabled = host.IsMainWindowCommandEnabled(id); break;
    }
    return ui;
}

int ExecuteDocumentCommand(CLumivexDoc& doc, unsigned id, DocCommandHost& host, const ImageParameters* params,
                           const char* operation) {
    const DocCommand* row = FindDocumentCommand(id);
    // The state is asked again at the moment of running, so a shortcut or a replayed step cannot
    // run what the menu would show disabled. A refusal returns 0, which a handler may return too.
    if (!row || !OnUpdateDocumentCommand(&doc, id, host).enabled) return 0;
    // The object outlives its command (the handlers that keep the document
    // open hold it busy themselves; the close command must not).
    const auto keep = doc.weak_from_this().lock();
    return row->run(doc, params, operation, host);
}

// Runs a step by its operation name, under the same state test as a menu command. The handler
// receives the name as a pointer into the caller's string, so it must not keep it.
int ExecuteDocumentOperation(CLumivexDoc& doc, const std::string& operation, const ImageParameters* params,
                             DocCommandHost& host) {
    const DocCommand* row = FindDocumentOperation(operation);
    if (!row) return 0;
    return ExecuteDocumentCommand(doc, row->id, host, params, operation.c_str());
}

}  // namespace lumivex

// Never null: without a host in the services, all documents share one default host. Callers can
// therefore use the reference directly and need to test only what the host returns, such as its
// panels.
lumivex::DocCommandHost& CLumivexDoc::CommandHost() const {
    static lumivex::DocCommandHost none;
    return services_.commands ? *services_.commands : none;
}
