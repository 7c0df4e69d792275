// The operation table of the command strings and their execution on the
// main window: menu commands are posted, operations run on the active
// document within the mask or selection of the caller's context.
#include "lumivex/CommandByName.h"

#include "lumivex/LumivexDoc.h"
#include "lumivex/SelectionEx.h"

#include "qorcim/ImageProcessingContext.h"
#include "qorcst/MessageBoxModel.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"

#include <iterator>

namespace lumivex {

namespace {

using F = ProcFrameHandler;
constexpr F kNo = F::None;
constexpr F kOpen = F::Open;

// Document handlers: the entry's own operation unless it shares one.
#define DOC(id, kind, text) \
    { id, kind, text, id, kNo }
// For an entry with its own name and text that runs the handler of another: "star_separation" runs
// "star_removal". The host gets the whole entry, so it can still tell the two names apart.
#define SHARED(id, kind, text, handler) \
    { id, kind, text, handler, kNo }
// For a name that can be looked up but has no handler: GetProcCommandInfo answers for it, while
// ExecuteCommandString returns 0 without a message.
#define NONE(id, kind, text) \
    { id, kind, text, nullptr, kNo }
// For an entry that runs on the frame and so needs no active document. Only the handler code and
// the parameters reach the host, not the entry's name.
#define FRAME(id, kind, text, frame) \
    { id, kind, text, nullptr, frame }

// The first field is the key and must be unique, since the search stops at the first match. The
// display text is no key: "フーリエ変換" stands for both "fourier_real" and "log_polar". An entry has a
// document handler, a frame handler or neither, but not both. Of the kind numbers, this file gives
// a meaning only to 3, an operation with a dialog.
const ProcCommandEntry kProcCommands[] = {
    FRAME("open", 1, "ファイルを開く", kOpen),
    FRAME("open_fits", 1, "ファイルを開く(FITS)", kOpen),
    FRAME("open_mutoh", 1, "ファイルを開く(MUTOH)", kOpen),
    FRAME("open_sbig", 1, "ファイルを開く(SBIG)", kOpen),
    FRAME("open_canon", 1, "ファイルを開く(CANON)", kOpen),
    FRAME("open_tiff", 1, "ファイルを開く(TIFF)", kOpen),
    FRAME("open_jpeg", 1, "ファイルを開く(JPEG)", kOpen),
    FRAME("open_bmp", 1, "ファイルを開く(BMP)", kOpen),
    FRAME("open_png", 1, "ファイルを開く(PNG)", kOpen),
    FRAME("open_nikon", 1, "ファイルを開く(NIKON)", kOpen),
    FRAME("open_fujifilm", 1, "ファイルを開く(FUJIFILM)", kOpen),
    FRAME("open_olympus", 1, "ファイルを開く(OLYMPUS)", kOpen),
    FRAME("open_pentax", 1, "ファイルを開く(PENTAX)", kOpen),
    FRAME("open_minolta", 1, "ファイルを開く(MINOLTA)", kOpen),
    FRAME("open_sony", 1, "ファイルを開く(SONY)", kOpen),
    FRAME("open_dng", 1, "ファイルを開く(DNG)", kOpen),
    FRAME("open_gif", 1, "ファイルを開く(GIF)", kOpen),
    FRAME("open_photocd", 1, "ファイルを開く(PHOTOCD)", kOpen),
    FRAME("open_raw", 1, "ファイルを開く(RAW)", kOpen),
    FRAME("open_bitran", 1, "ファイルを開く(BITRAN)", kOpen),
    FRAME("from_twain", 1, "TWAIN機器から読み込み", F::Scanner),
    FRAME("from_clipboard", 1, "新規貼り付け", F::Paste),
    FRAME("open_preview", 1, "ファイルを開く(PREVIEW)", kOpen),
    NONE("save_fits", 1, "ファイル保存(FITS)"),

    NONE("easy_adjustment", 2, "画像調整パネル"),
    DOC("rgb_composite", 2, "RGB合成"),
    DOC("lrgb_composite", 2, "LRGB/WCMY合成"),
    DOC("starry_mask", 2, "選択マスク作成"),
    NONE("additive_stack", 2, "コンポジット（加算）：バッチ"),
    NONE("average_stack", 2, "コンポジット（加算平均）：バッチ"),
    NONE("sigma_clipping", 2, "コンポジット（加算平均σクリッピング）：バッチ"),
    NONE("median_stack", 2, "コンポジット（中央値）：バッチ"),
    NONE("brighter_stack", 2, "比較明コンポジット：バッチ"),
    NONE("darker_stack", 2, "比較暗コンポジット：バッチ"),
    NONE("metcalf_stack", 2, "メトカーフコンポジット：バッチ"),
    NONE("metcalf_median_stack", 2, "メトカーフコンポジット（中央値）：バッチ"),
    NONE("pixel_mapping_analyze", 2, "ピクセルマッピング：バッチ"),

    NONE("dark_calibration", 3, "ダーク補正"),
    NONE("flat_calibration", 3, "フラット補正"),
    NONE("dark_flat_calibration", 3, "ダーク/フラット補正"),
    DOC("arithmetic_calculation", 3, "演算"),
    DOC("change_resolution", 3, "画像解像度"),
    DOC("resize", 3, "画像サイズ"),
    DOC("soft_binning", 3, "ソフトビニング"),
    DOC("rotate", 3, "画像回転/角度入力"),
    DOC("roll", 3, "スクロール"),
    DOC("bayer_to_rgb", 3, "ベイヤー・RGB変換（ベイヤー）"),
    DOC("stack", 3, "コンポジット"),
    DOC("mosaic", 3, "モザイク合成"),
    DOC("cmy_composite", 3, "CMY合成"),
    DOC("set_level", 3, "レベル調整"),
    DOC("tone_curve_adjustment", 3, "トーンカーブ調整"),
    DOC("pinpoint_tone_curve_adjustment", 3, "ピンポイント・トーンカーブ"),
    DOC("brightness_adjustment", 3, "明るさ/コントラスト"),
    DOC("digital_development_misc", 3, "デジタル現像/色彩強調/ガンマ調整"),
    DOC("pseudo_color", 3, "疑似カラー"),
    DOC("posterize", 3, "階調減"),
    DOC("auto_stretch", 3, "オートストレッチ"),
    DOC("color_balance", 3, "カラーバランス"),
    DOC("color_level_balance", 3, "カラーレベルバランス"),
    DOC("lab_color_adjustment", 3, "Lab色彩調整"),
    DOC("color_adjustment", 3, "マトリクス色彩補正"),
    DOC("hue_adjustment", 3, "色相補正"),
    DOC("histogram_equalization", 3, "ヒストグラム・イコライゼーション"),
    DOC("mean_filter", 3, "ぼかし（平均値）"),
    DOC("mean_without_edge_filter", 3, "ぼかし（輪郭を除く）"),
    DOC("median_filter", 3, "ぼかし（中央値）"),
    DOC("gaussian_filter", 3, "ぼかし（ガウス）"),
    DOC("denoise", 3, "ノイズ低減"),
    DOC("lab_denoise", 3, "輝度/カラーノイズ低減"),
    DOC("nl_means_denoise", 3, "ノンローカル平均ノイズ低減"),
    DOC("background_smoothing", 3, "バックグラウンドスムース"),
    DOC("nebula_smoothing", 3, "ネビュラスムース"),
    DOC("sharp_filter", 3, "シャープ（標準）"),
    DOC("sharp_edge_filter", 3, "シャープ（輪郭のみ）"),
    DOC("unsharp_masking", 3, "シャープ（アンシャープマスク）"),
    DOC("star_sharp", 3, "スターシャープ"),
    DOC("star_enhance", 3, "スターエンハンス"),
    DOC("star_removal", 3, "スター分離"),
    SHARED("star_separation", 3, "スター分離（星のみ画像生成）", "star_removal"),
    DOC("inpaint", 3, "スマート補修"),
    DOC("multiband_sharp", 3, "マルチバンド・シャープ"),
    DOC("multiband_wavelet", 3, "マルチバンド・ウェーブレット"),
    DOC("smart_multiband_sharp", 3, "スマートマルチバンド・シャープ"),
    DOC("custom_filter", 3, "カスタム"),
    DOC("false_color_correction", 3, "青ハロ・偽色除去"),
    DOC("guide_error_correction", 3, "ガイドエラー補正"),
    DOC("rank_filter", 3, "ミニマム／マキシマム"),
    DOC("defective_pixel_correction", 3, "ホット／クールピクセル除去"),
    DOC("deconvolution_wiener", 3, "ウィーナー"),
    DOC("deconvolution_mem", 3, "最大エントロピー法"),
    DOC("deconvolution_lucy", 3, "ルーシー＆リチャードソン法"),
    DOC("contour", 3, "等光度曲線"),
    DOC("edge_detection", 3, "輪郭検出"),
    DOC("color_shift", 3, "惑星色ずれ補正"),
    DOC("halpha_adjustment", 3, "太陽Hα画像補正"),
    DOC("rotational_gradient", 3, "コロナ処理/ローテーショナルグラディエント"),
    DOC("rotational_unsharp_masking", 3, "コロナ処理/回転アンシャープマスク"),
    DOC("self_flat", 3, "セルフフラット補正"),
    DOC("parabolic_flattening", 3, "周辺減光補正"),
    DOC("planar_flattening", 3, "カブリ補正"),
    DOC("cubic_flattening", 3, "3次曲面補正"),
    DOC("quartic_flattening", 3, "4次曲面補正"),
    DOC("simple_parabolic_flattening", 3, "周辺減光補正"),
    DOC("simple_planar_flattening", 3, "カブリ補正"),
    NONE("auto_color", 3, "自動色調整"),
    NONE("cutoff", 3, "レベル範囲外置換"),
    NONE("draw_line", 3, "ライン描画"),
    NONE("draw_text", 3, "テキスト描画"),
    NONE("draw_ellipse", 3, "楕円描画"),
    NONE("draw_rectangle", 3, "矩形描画"),
    DOC("fourier_real", 3, "フーリエ変換"),
    DOC("honeycomb_to_rgb", 3, "ベイヤー・RGB変換（ハニカム）"),
    NONE("log_polar", 3, "フーリエ変換"),
    SHARED("lab_composit", 3, "Lab合成", "lrgb_composite"),
    SHARED("lrgb_composite_preview", 3, "Lrgb合成", "lrgb_composite"),
    NONE("normalize", 3, "平均値正規化"),
    NONE("spline_interpolation", 3, "中間調スプライン補間"),
    NONE("change_type", 3, "画像深度変更"),
    NONE("apply_mask", 3, "マスク"),
    NONE("apply_selection", 3, "選択範囲"),
    DOC("rc_astro_bxt", 3, "BlurXTerminator"),
    DOC("rc_astro_nxt", 3, "NoiseXTerminator"),
    DOC("rc_astro_sxt", 3, "StarXTerminator"),

    DOC("flip", 4, "上下・左右反転"),
    DOC("rotate90", 4, "90度回転"),
    DOC("rotate180", 4, "180度回転"),
    DOC("to_color", 4, "カラーモード"),
    DOC("to_gray", 4, "モノクロモード"),
    NONE("select_channel", 4, "RGB/CMY3色分解"),
    DOC("level_cut", 4, "レベル範囲外切り詰め"),
    DOC("level_zero_cut", 4, "レベル0カット"),
    DOC("auto_level_adjustment", 4, "自動レベル調整"),
    DOC("invert", 4, "反転"),
    DOC("planetary_projection", 4, "惑星展開図"),
    DOC("crop", 4, "切り抜き"),
};

#undef DOC
#undef SHARED
#undef NONE
#undef FRAME

// The document's mask, view selection and image selection as they were
// before the operation, put back when the run ends however it ends.
class SavedDocumentContext {
public:
    // The copies are taken here, so the object has to exist before anything changes the document's
    // mask or selections.
    explicit SavedDocumentContext(CLumivexDoc& doc)
        : doc_(doc), selection_(doc.m_Selection), image_(doc.m_ImageSelection) {
        mask_ = doc.m_Mask;
    }
    ~SavedDocumentContext() {
        doc_.m_Selection.CopyFrom(selection_);
        doc_.m_ImageSelection = image_;
        // A mask the run made goes before the saved one comes back (a
        // window mask would otherwise keep the other image alive).
        CImageMask& mask = doc_.m_Mask;
        if (mask.HaveFileMask() || mask.HaveWindowMask() || mask.HaveSelectionMask()) mask.DeleteMask();
        mask = mask_;
    }
    // A copy would put the saved state back a second time, at the end of its own life.
    SavedDocumentContext(const SavedDocumentContext&) = delete;
    SavedDocumentContext& operator=(const SavedDocumentContext&) = delete;

private:
    // Held by reference: the document must outlive this object, whose destructor writes to it.
    CLumivexDoc& doc_;
    CSelectionEx selection_;
    CImageSelection image_;
    CImageMask mask_;
};

// Sets the document's mask or selection from the caller's context; false
// (nothing changed) when the context's mask cannot be made again.
bool SetUpDocumentContext(CommandStringHost& host, CLumivexDoc& doc, ImageProcExecuteContext* context) {
    // Without a context, or with one that needs no blending, the view selection the document had
    // must not limit the command. It is cancelled for the run, and SavedDocumentContext brings it
    // back.
    if (!context || !context->is_blending_required()) {
        doc.m_Selection.Cancel();
        return true;
    }
    const std::shared_ptr<ImageProcessingContext>& pc = context->processing_context();
    if (!pc) {
        doc.m_Selection.Cancel();
        return true;
    }
    // A mask takes precedence: when the context has one, its selection is not looked at.
    if (pc->mask()) {
        // The mask is generated again through a context made from this document, not the caller's.
        // The local pointer keeps that context alive during the call.
        const std::shared_ptr<ImageProcExecuteContext> fresh = doc.MakeExecuteContext();
        const std::shared_ptr<CZylImage> mask = generate(pc->mask(), fresh.get());
        if (!mask) {
            // Nothing of the document has been touched yet, so it is enough to tell the user and
            // give up.
            host.ShowMessage(kMaskRegenerationFailedText, MB_OK);
            return false;
        }
        doc.m_Mask.SetUseMask(1);
        doc.m_Mask.SetMask(doc.GetImage(), mask);
        doc.m_Mask.SetReverse(pc->is_mask_reversed() ? 1 : 0);
        return true;
    }
    // Only a box or an ellipse can be rebuilt from a rectangle alone; with any other shape the
    // command runs without a view selection.
    const SelectionType shape = pc->selection_type();
    if (shape != SelectionType::BOX && shape != SelectionType::ELLIPSE) {
        doc.m_Selection.Cancel();
        return true;
    }
    const Rect rect = pc->selection_rect();
    // The image selection is filled before the branches below because MakeSelectionMask reads it
    // through the pointer it is given.
    if (shape == SelectionType::BOX)
        doc.m_ImageSelection.SetBox(rect);
    else
        doc.m_ImageSelection.SetEllipse(rect);
    doc.m_ImageSelection.SetReverse(pc->is_selection_reversed() ? 1 : 0);
    // A rectangle without area, such as left 40 and right 40, selects nothing and counts as no
    // selection. Otherwise a blur above 0 calls for a mask with soft edges, and a blur of 0 for a
    // plain view selection.
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        doc.m_Selection.Cancel();
    } else if (pc->selection_blur() > 0) {
        (void)doc.m_Mask.MakeSelectionMask(doc.GetImage().get(), &doc.m_ImageSelection, pc->selection_blur());
    } else {
        (void)doc.m_Selection.SetFromRect(&doc, shape, rect);
    }
    return true;
}

}  // namespace

CommandStringHost::~CommandStringHost() = default;

// The table is static, so the pointer stays valid for the whole run and the caller must not free
// it. The count may be left out by passing null.
const ProcCommandEntry* ProcCommandTable(std::size_t* count) {
    if (count) *count = std::size(kProcCommands);
    return kProcCommands;
}

// Compares the whole name, case included, going through the table in order. An empty or unknown
// name gives null.
const ProcCommandEntry* FindProcCommand(std::string_view name) {
    for (const ProcCommandEntry& e : kProcCommands) {
        if (name == e.name) return &e;
    }
    return nullptr;
}

// Returns 1 for a known name and 0 otherwise, in which case the outputs keep their old values.
// Either output may be null.
int GetProcCommandInfo(std::string_view name, int* hasDialog, std::string* displayName) {
    const ProcCommandEntry* e = FindProcCommand(name);
    if (!e) return 0;
    // "resize" has kind 3 and gives 1; "flip" has kind 4 and gives 0. The kind alone decides, so
    // "cutoff" gives 1 although it has no handler.
    if (hasDialog) *hasDialog = e->kind == 3 ? 1 : 0;
    if (displayName) *displayName = e->displayName;
    return 1;
}

// ExecuteCommandString passes the command string as it was received, not just the parsed name, so
// the message shows what the caller wrote.
std::string ProcNotFoundText(std::string_view command) {
    return "ERROR: コマンドが見つかりません\r\n" + std::string(command);
}

// Returns 0 when the command is not run, 1 when a menu command has been posted, and otherwise
// whatever the host's handler returns.
int ExecuteCommandString(CommandStringHost& host, std::string_view command, const ImageParameters* params,
                         ImageProcExecuteContext* context) {
    // While a preview or a workflow is active the command is dropped without a message, before it
    // is even parsed.
    if (host.IsPreviewDialogOpen() || host.IsWorkFlowPreviewing() || host.IsWorkFlowRunning()) return 0;
    const CommandRequest r = ParseCommandString(command);
    if (r.kind == CommandRequest::Menu) {
        // Menu id 0 means that the name matched no menu command.
        if (r.menuId == 0) {
            host.ShowMessage(MenuNotFoundText(r.name), MB_OK | MB_ICONWARNING);
            return 0;
        }
        // The command is only posted, so the 1 says that it was queued, not that it has finished.
        // The parameters and the context play no part on this path.
        host.PostMenuCommand(r.menuId);
        return 1;
    }
    // Whatever is neither a menu command nor an operation could not be understood as a command.
    if (r.kind != CommandRequest::Proc) {
        host.ShowMessage(BadCommandText(r.name), MB_OK | MB_ICONWARNING);
        return 0;
    }
    const ProcCommandEntry* entry = FindProcCommand(r.name);
    if (!entry) {
        host.ShowMessage(ProcNotFoundText(command), MB_OK | MB_ICONWARNING);
        return 0;
    }
    if (entry->documentHandler) {
        // The document is asked for only after the entry is known, so a misspelt name is reported
        // as such even when no image is open.
        CLumivexDoc* doc = host.ActiveDocument();
        if (!doc) {
            host.ShowMessage(kOpenImageFirstText, MB_OK | MB_ICONINFORMATION);
            return 0;
        }
        // Must come before SetUpDocumentContext: its destructor then restores the document on the
        // failure return below as well as after the handler.
        const SavedDocumentContext saved(*doc);
        if (!SetUpDocumentContext(host, *doc, context)) return 0;
        // The handler's result is computed before the saved state is put back, so the whole
        // operation sees the mask or selection set up above.
        return host.RunDocumentHandler(*doc, *entry, params);
    }
    // A frame handler gets no context, so a mask or selection in it has no effect here.
    if (entry->frameHandler != ProcFrameHandler::None) return host.RunFrameHandler(entry->frameHandler, params);
    // The name is in the table but has no handler.
    return 0;
}

}  // namespace lumivex
