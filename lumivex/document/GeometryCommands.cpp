// The commands that change the image's size, orientation or colour model,
// and the copy of the selection into the clipboard.
//
// They share one frame: the history-edit redirect of a menu command, the
// questions about masks that the new geometry would leave meaningless, the
// undo data, the dialog or the dialog-less runner, and then either the
// state from before or the modified flag (or the workflow step) with the
// clean-up of masks and selection of the old size.
#include "lumivex/DocumentCommands.h"

#include "DocText.h"

#include "qorcim/Progress.h"
#include "qorimg/ImgSupport.h"

#include <algorithm>

namespace lumivex {
namespace {

constexpr const char* kRunner = "CQorProc";

// After a success.
enum class After { Nothing, SizeChanged, Crop, ColourMode };
// A failed run of the runner.
enum class RunnerFailure { Revert, NoMemoryUndo };

struct Geometry {
    const char* dialogClass = kRunner;
    int mode = -1;  // the runner's operation; -1 for a dialog
    int undoKind = 0;
    const char* ownQuestion = nullptr;
    const char* usersQuestion = nullptr;
    bool askOnlyWhenNotSquare = false;
    bool backColour = false;
    After after = After::Nothing;
    RunnerFailure failure = RunnerFailure::Revert;
};

// The mask questions: the own mask (a window or file mask) and the
// documents that take this image as their mask.
constexpr const char* kResizeOwn = "マスク画像が指定されています。解除して画像サイズを変更しますか？";
constexpr const char* kResizeUsers = "マスク画像として参照されています。解除して画像サイズを変更しますか？";
constexpr const char* kResolutionOwn = "マスク画像が指定されています。解除して画像解像度を変更しますか？";
constexpr const char* kResolutionUsers = "マスク画像として参照されています。解除して画像解像度を変更しますか？";
constexpr const char* kCropOwn = "マスク画像が指定されています。解除して切り抜きを実行しますか？";
constexpr const char* kCropUsers = "マスク画像として参照されています。解除して切り抜きを実行しますか？";
constexpr const char* kBinningOwn = "マスク画像が指定されています。解除してソフトビニングを実行しますか？";
constexpr const char* kBinningUsers = "マスク画像として参照されています。解除してソフトビニングを実行しますか？";
constexpr const char* kRotateOwn = "マスク画像が指定されています。解除して画像回転を実行しますか？";
constexpr const char* kRotateUsers = "マスク画像として参照されています。解除して画像回転を実行しますか？";
constexpr const char* kColourUsers = "マスク画像として参照されています。解除してカラーモードにしますか？";
constexpr const char* kMirrorOwn = "マスク画像が指定されています。解除して左右反転を実行しますか？";
constexpr const char* kMirrorUsers = "マスク画像として参照されています。解除して左右反転を実行しますか？";
constexpr const char* kUpDownOwn = "マスク画像が指定されています。解除して上下反転を実行しますか？";
constexpr const char* kUpDownUsers = "マスク画像として参照されています。解除して上下反転を実行しますか？";
constexpr const char* kBayerOwn = "マスク画像が指定されています。解除してベイヤー・RGB変換を実行しますか？";
constexpr const char* kBayerUsers = "マスク画像として参照されています。解除してベイヤー・RGB変換を実行しますか？";

int AskYesNo(CLumivexDoc& doc, const char* text) {
    return doc.Services().prompter->MessageBox(text, doc::kYesNo | doc::kIconWarning, 0);
}

// False when the user keeps a mask (the command ends before anything is
// prepared).
bool MaskQuestions(CLumivexDoc& doc, const char* own, const char* users) {
    if (own && doc.m_Mask.HaveMask() && AskYesNo(doc, own) != kAnswerYes) return false;
    if (users && !doc.FindMaskUsers().empty() && AskYesNo(doc, users) != kAnswerYes) return false;
    return true;
}

void DeleteUsersMasks(CLumivexDoc& doc) {
    for (const auto& user : doc.FindMaskUsers()) user->m_Mask.DeleteMask();
}

void NoMemory(CLumivexDoc& doc) { (void)doc.Services().prompter->MessageBox(doc::kNoMemory, doc::kOk, 0); }

bool Recording(const CLumivexDoc& doc) { return doc.Services().tools->IsWorkFlowRecording(); }

// The selection covers exactly the document's image (measured on the
// document itself, so that a selection without its view counts too).
bool SelectsWholeImage(const CLumivexDoc& doc) {
    Rect rect{};
    return doc.m_Selection.GetRect(&rect) && rect == Rect{0, 0, doc.m_pImage->GetWidth(), doc.m_pImage->GetHeight()};
}

// One command on this document (the redirect has been decided).
int RunGeometry(CLumivexDoc& doc, const Geometry& g, const ImageParameters* params) {
    // 2. Questions; a square image keeps its shape under the fixed turns.
    const bool ask = !g.askOnlyWhenNotSquare || doc.m_pImage->GetWidth() != doc.m_pImage->GetHeight();
    if (ask && !MaskQuestions(doc, g.ownQuestion, g.usersQuestion)) return 0;
    // 3. Undo data.
    if (!doc.PrepareUndo(g.undoKind)) {
        NoMemory(doc);
        return 0;
    }
    // The runner refuses a crop to nothing or to the whole image.
    if (g.after == After::Crop) {
        Rect rect{};
        if (!doc.m_Selection.GetRect(&rect) || rect.right <= rect.left || rect.bottom <= rect.top ||
            SelectsWholeImage(doc)) {
            doc.RevertToUndo();
            return 0;
        }
    }
    // Colour mode: the masks taken from the grey image go before the run,
    // whatever its outcome.
    if (g.after == After::ColourMode && g.mode == 4) DeleteUsersMasks(doc);

    const bool recording = Recording(doc);
    std::unique_ptr<IProcessingDialog> dialog = ProcessingDialogs::Make(g.dialogClass, {doc.m_pVmManager});
    if (!dialog) {
        doc.RevertToUndo();
        return 0;
    }
    int result = 0;
    if (g.mode >= 0) {
        // 5. The dialog-less runner.
        dialog->Set(&doc, doc.m_pImage, doc.m_pUndoImage, params, recording ? 1 : 0, 1);
        dialog->SetMode(g.mode);
        // The turn answers ESC as it answers a lack of memory.
        const CancelWatch cancel;
        if (dialog->DoModal() <= 0) {
            if (g.failure == RunnerFailure::NoMemoryUndo) {
                if (cancel.cancelled())
                    (void)doc.Services().prompter->MessageBox(img::LoadString(doc::kCancelledText),
                                                              doc::kOk | doc::kIconInformation, 0);
                else
                    NoMemory(doc);
                (void)doc.Undo(0);  // the turned half-result goes
                doc.UpdateAllViews(0);
            } else {
                doc.RevertToUndo();
            }
            return 0;
        }
        result = 1;
    } else {
        // 4. The dialog.
        dialog->Set(&doc, doc.m_pImage, doc.m_pUndoImage, params, recording ? 1 : 0, 1);
        if (g.backColour) dialog->SetBackColor(doc.Services().frame->GetBackColor());
        result = dialog->DoModal();
        if (result != 1) {
            doc.RevertToUndo();
            return 0;
        }
        // A failed final processing is no success.
        if (dialog->IsProcessError()) {
            (void)doc.Undo(0);
            doc.UpdateAllViews(0);
            return 0;
        }
    }

    // 6. Success.
    if (!recording) doc.SetModifiedFlag(true);
    switch (g.after) {
        case After::Nothing: break;
        case After::SizeChanged:
            DeleteUsersMasks(doc);
            doc.OnImageSizeChanged();
            break;
        case After::Crop:
            DeleteUsersMasks(doc);
            doc.ClearSelectionAndMask();
            break;
        case After::ColourMode: doc.OnColorModeChanged(); break;
    }
    doc.UpdateAllViews(0);
    if (g.after == After::Crop) doc.RedrawViews(0);
    if (recording) doc.CommandHost().AddWorkFlowCmd(dialog->GetCmdText(), dialog->GetScriptLine());
    return 1;
}

int Run(CLumivexDoc& doc, const Geometry& g, const ImageParameters* params) {
    // The document stays open while its command runs.
    const auto self = doc.weak_from_this().lock();
    std::unique_ptr<CLumivexDoc::BusyScope> busy;
    if (self) busy = std::make_unique<CLumivexDoc::BusyScope>(self);
    // 1. A menu command goes to the document the user names while the
    // history is edited; replays never ask.
    return doc.RunAddingStep(params, [&](CLumivexDoc& target) { return RunGeometry(target, g, params); });
}

Geometry Runner(int mode, const char* own, const char* users, After after) {
    Geometry g;
    g.mode = mode;
    g.undoKind = 0;
    g.ownQuestion = own;
    g.usersQuestion = users;
    g.after = after;
    return g;
}

Geometry Dialog(const char* dialogClass, const char* own, const char* users, After after, bool back = false) {
    Geometry g;
    g.dialogClass = dialogClass;
    g.undoKind = 2;
    g.ownQuestion = own;
    g.usersQuestion = users;
    g.after = after;
    g.backColour = back;
    return g;
}

Geometry Turn(int mode) {
    Geometry g = Runner(mode, kRotateOwn, kRotateUsers, After::SizeChanged);
    g.askOnlyWhenNotSquare = true;
    g.failure = RunnerFailure::NoMemoryUndo;
    return g;
}

}  // namespace
}  // namespace lumivex

using lumivex::After;
using lumivex::Geometry;

int CLumivexDoc::OnEditCrop(const lumivex::ImageParameters* params) {
    Geometry g = lumivex::Runner(9, lumivex::kCropOwn, lumivex::kCropUsers, After::Crop);
    g.undoKind = 1;
    return lumivex::Run(*this, g, params);
}

int CLumivexDoc::OnCalculate(const lumivex::ImageParameters* params) {
    return lumivex::Run(*this, lumivex::Dialog("CDlgCalculate", nullptr, nullptr, After::Nothing), params);
}

int CLumivexDoc::OnResolution(const lumivex::ImageParameters* params) {
    return lumivex::Run(
        *this,
        lumivex::Dialog("CDlgResolution", lumivex::kResolutionOwn, lumivex::kResolutionUsers, After::SizeChanged),
        params);
}

int CLumivexDoc::OnResize(const lumivex::ImageParameters* params) {
    return lumivex::Run(
        *this, lumivex::Dialog("CDlgResize", lumivex::kResizeOwn, lumivex::kResizeUsers, After::SizeChanged, true),
        params);
}

int CLumivexDoc::OnSoftBinning(const lumivex::ImageParameters* params) {
    return lumivex::Run(
        *this, lumivex::Dialog("CDlgSoftBinning", lumivex::kBinningOwn, lumivex::kBinningUsers, After::SizeChanged),
        params);
}

int CLumivexDoc::OnMirror(const lumivex::ImageParameters* params) {
    return lumivex::Run(*this, lumivex::Runner(6, lumivex::kMirrorOwn, lumivex::kMirrorUsers, After::SizeChanged),
                        params);
}

int CLumivexDoc::OnUpDown() {
    return lumivex::Run(*this, lumivex::Runner(5, lumivex::kUpDownOwn, lumivex::kUpDownUsers, After::SizeChanged),
                        nullptr);
}

int CLumivexDoc::OnRotate90C(const lumivex::ImageParameters* params) {
    return lumivex::Run(*this, lumivex::Turn(1), params);
}

int CLumivexDoc::OnRotate90R() { return lumivex::Run(*this, lumivex::Turn(2), nullptr); }

int CLumivexDoc::OnRotate180(const lumivex::ImageParameters* params) {
    return lumivex::Run(*this, lumivex::Turn(0), params);
}

int CLumivexDoc::OnRotate(const lumivex::ImageParameters* params) {
    return lumivex::Run(
        *this, lumivex::Dialog("CDlgRotate", lumivex::kRotateOwn, lumivex::kRotateUsers, After::SizeChanged, true),
        params);
}

int CLumivexDoc::OnScroll(const lumivex::ImageParameters* params) {
    return lumivex::Run(*this, lumivex::Dialog("CDlgScroll", nullptr, nullptr, After::Nothing), params);
}

int CLumivexDoc::OnColorMode(const lumivex::ImageParameters* params) {
    return lumivex::Run(*this, lumivex::Runner(4, nullptr, lumivex::kColourUsers, After::ColourMode), params);
}

int CLumivexDoc::OnGrayMode(const lumivex::ImageParameters* params) {
    return lumivex::Run(*this, lumivex::Runner(3, nullptr, nullptr, After::ColourMode), params);
}

int CLumivexDoc::OnBayerToRgb(const lumivex::ImageParameters* params, const char* operation) {
    const auto self = weak_from_this().lock();
    std::unique_ptr<BusyScope> busy;
    if (self) busy = std::make_unique<BusyScope>(self);
    return RunAddingStep(params, [&](CLumivexDoc& doc) {
        if (!lumivex::MaskQuestions(doc, lumivex::kBayerOwn, lumivex::kBayerUsers)) return 0;
        if (!doc.PrepareUndo(5)) {
            lumivex::NoMemory(doc);
            return 0;
        }
        // The new colour image has no use for masks or a selection of the
        // mosaic pattern.
        lumivex::DeleteUsersMasks(doc);
        doc.m_Mask.DeleteMask();
        if (doc.m_Selection.GetState() != CSelectionEx::kStateNone) doc.m_Selection.Clear();
        const bool recording = lumivex::Recording(doc);
        auto dialog = lumivex::ProcessingDialogs::Make("CDlgBayerToRgb", {doc.m_pVmManager});
        if (!dialog) {
            doc.RevertToUndo();
            return 0;
        }
        dialog->Set(&doc, doc.m_pImage, doc.m_pUndoImage, params, recording ? 1 : 0, 1);
        dialog->SetBackColor(doc.Services().frame->GetBackColor());
        dialog->SetOperation(operation);
        if (dialog->DoModal() != 1) {
            doc.RevertToUndo();
            return 0;
        }
        lumivex::UiNotifier::BeginWaitCursor();
        struct EndWait {
            ~EndWait() { lumivex::UiNotifier::EndWaitCursor(); }
        } endWait;
        if (dialog->IsProcessError()) {
            (void)doc.Undo(0);
            doc.UpdateAllViews(0);
            return 0;
        }
        if (!recording) doc.SetModifiedFlag(true);
        doc.FitViewFramesAndTitle();
        doc.UpdateAllViews(0);
        if (recording) doc.CommandHost().AddWorkFlowCmd(dialog->GetCmdText(), dialog->GetScriptLine());
        return 1;
    });
}

bool CLumivexDoc::OnUpdateCrop() const {
    return !services_.frame->IsPanelShown() && EnableIfIdle() &&
           m_Selection.GetState() == CSelectionEx::kStateFinished && !lumivex::SelectsWholeImage(*this);
}

bool CLumivexDoc::OnUpdateColorMode() const {
    return !services_.frame->IsPanelShown() && m_pImage->GetPlanes() == 1 && EnableIfIdle();
}

bool CLumivexDoc::OnUpdateGrayMode() const {
    return !services_.frame->IsPanelShown() && m_pImage->GetPlanes() >= 3 && EnableIfIdle();
}

bool CLumivexDoc::OnUpdateBayerToRgb() const {
    return !services_.frame->IsPanelShown() && m_pImage->GetPlanes() == 1 && EnableIfIdle();
}

void CLumivexDoc::OnImageSizeChanged() {
    m_Mask.DeleteMask();
    for (const auto& user : FindMaskUsers()) user->m_Mask.DeleteMask();
    if (m_Selection.GetState() != CSelectionEx::kStateNone) m_Selection.Clear();
    FitViewFrames();
}

void CLumivexDoc::OnColorModeChanged() {
    RebuildFirstViewDib();
    if (m_pImage->GetPlanes() < 3) {
        m_nPaletteState = 0;
    } else {
        for (const auto& user : FindMaskUsers()) user->m_Mask.DeleteMask();
    }
    FitViewFramesAndTitle();
}

void CLumivexDoc::FitViewFramesAndTitle() {
    FitViewFrames();
    services_.frame->UpdateActiveFrameTitle();
}

// --- Copy ---

namespace lumivex {

std::unique_ptr<CZylImage> CropSelection(CLumivexDoc& doc) {
    Rect rect{};
    if (!doc.m_Selection.GetRect(&rect)) return nullptr;
    const int w = doc.m_pImage->GetWidth(), h = doc.m_pImage->GetHeight();
    rect.left = std::clamp(rect.left, 0, w);
    rect.right = std::clamp(rect.right, 0, w);
    rect.top = std::clamp(rect.top, 0, h);
    rect.bottom = std::clamp(rect.bottom, 0, h);
    if (rect.right <= rect.left || rect.bottom <= rect.top) return nullptr;
    try {
        return doc.m_pImage->Crop(CRect{rect.left, rect.top, rect.right, rect.bottom});
    } catch (const std::exception&) {
        return nullptr;  // no memory for the cut-out: the caller's message
    }
}

void OnEditCopy(CLumivexDoc& doc) {
    Rect rect{};
    if (doc.m_Selection.GetRect(&rect)) {
        UiNotifier::BeginWaitCursor();
        std::unique_ptr<CZylImage> cut = CropSelection(doc);
        if (cut && !cut->IsEmpty()) {
            // The file front has shown its own message when the clipboard
            // refuses the image.
            (void)doc.Services().files->WriteImageFile(cut.get(), "_CLIPBOARD_", 1);
        } else {
            doc.Services().prompter->FileioMsgBox(6, std::string(), doc::kIconWarning);
        }
        UiNotifier::EndWaitCursor();
    }
    (void)msg::send_message(doc.Services().frame->MainWindow(), WM_GATHER_COMMAND_STATES, 0, 0);
}

bool OnUpdateEditCopy(const CLumivexDoc& doc) { return doc.m_Selection.GetState() == CSelectionEx::kStateFinished; }

}  // namespace lumivex
