// The commands that combine images or split them into channels: the
// two-image composite, the mosaic, the colour composites into a new window,
// the three-colour separations, the pixel mapping and the image
// information.
#include "lumivex/DocumentCommands.h"

#include "DocText.h"
#include "lumivex/DocumentList.h"

#include "qorthm/PrcLibrary.h"

namespace lumivex {
namespace {

constexpr const char* kLrgbOwn = "マスク画像が指定されています。解除してLRGB/WCMY合成を実行しますか？";
constexpr const char* kLrgbUsers = "マスク画像として参照されています。解除してLRGB/WCMY合成を実行しますか？";
constexpr const char* kMosaicOwn = "マスク画像が指定されています。解除してモザイク合成を実行しますか？";
constexpr const char* kMosaicUsers = "マスク画像として参照されています。解除してモザイク合成を実行しますか？";

constexpr const char* kLrgbNoMono = "モノクロ画像が開かれていないため、LRGB合成を行えません。";
constexpr const char* kLrgbNoColour = "カラー画像が開かれていないため、LRGB合成を行えません。";

// The composite takes its luminance from a monochrome window and its colour
// from a colour one: without both it is refused before its window is made.
bool LrgbSourcesOpen(CLumivexDoc& doc) {
    bool mono = false, colour = false;
    if (const CDocumentList* list = doc.Services().documents) {
        for (const auto& d : list->Documents()) {
            const CLumivexDoc::ImagePtr image = d ? d->GetImage() : nullptr;
            if (!image || image->IsEmpty()) continue;
            (image->IsColor() ? colour : mono) = true;
        }
    }
    if (mono && colour) return true;
    (void)doc.Services().prompter->MessageBox(mono ? kLrgbNoColour : kLrgbNoMono, doc::kOk | doc::kIconWarning, 0);
    return false;
}

int AskYesNo(CLumivexDoc& doc, const char* text) {
    return doc.Services().prompter->MessageBox(text, doc::kYesNo | doc::kIconWarning, 0);
}

bool MaskQuestions(CLumivexDoc& doc, const char* own, const char* users) {
    if (doc.m_Mask.HaveMask() && AskYesNo(doc, own) != kAnswerYes) return false;
    if (!doc.FindMaskUsers().empty() && AskYesNo(doc, users) != kAnswerYes) return false;
    return true;
}

// The new image has another geometry than what masks and selection were
// made for.
void DropMasksAndSelection(CLumivexDoc& doc) {
    for (const auto& user : doc.FindMaskUsers()) user->m_Mask.DeleteMask();
    doc.m_Mask.DeleteMask();
    if (doc.m_Selection.GetState() != CSelectionEx::kStateNone) doc.m_Selection.Clear();
}

void NoMemory(CLumivexDoc& doc) { (void)doc.Services().prompter->MessageBox(doc::kNoMemory, doc::kOk, 0); }

std::unique_ptr<CLumivexDoc::BusyScope> HoldBusy(CLumivexDoc& doc) {
    const auto self = doc.weak_from_this().lock();
    return self ? std::make_unique<CLumivexDoc::BusyScope>(self) : nullptr;
}

// The modeless commands that change the document's own image.
enum class InPlace { Composite, Mosaic, PixelMapping };

int RunInPlace(CLumivexDoc& doc, InPlace kind, const ImageParameters* params) {
    if (kind == InPlace::Mosaic && !MaskQuestions(doc, kMosaicOwn, kMosaicUsers)) return 0;
    if (!doc.PrepareUndo(5)) {
        NoMemory(doc);
        return 0;
    }
    if (kind == InPlace::Mosaic) DropMasksAndSelection(doc);
    const int width = doc.m_pImage->GetWidth(), height = doc.m_pImage->GetHeight();
    DocCommandHost& host = doc.CommandHost();
    const char* dialogClass = kind == InPlace::Composite ? "CDlgComposit"
                              : kind == InPlace::Mosaic  ? "CDlgMosaic"
                                                         : "CDlgPixelMapping";
    std::unique_ptr<CPrcPixelMappingLibrary> library;
    if (kind == InPlace::PixelMapping) {
        library = std::make_unique<CPrcPixelMappingLibrary>(doc.m_pVmManager);
        library->SetAppDataPath(host.AppDataPath());
        // An unreadable list is an empty one; the dialog offers what there is.
        (void)library->Read();
    }
    const bool recording = doc.Services().tools->IsWorkFlowRecording();
    auto dialog = ProcessingDialogs::Make(dialogClass, {doc.m_pVmManager});
    int result = -1;
    if (dialog) {
        if (library) dialog->SetPixelMappingLibrary(library.get());
        dialog->Set(&doc, doc.m_pImage, doc.m_pUndoImage, params, recording ? 1 : 0, 1);
        if (kind == InPlace::Mosaic) dialog->SetBackColor(doc.Services().frame->GetBackColor());
        result = dialog->DoModeless();
    }
    int applied = 0;
    if (result == 1 && !dialog->IsProcessError()) {
        if (!recording) doc.SetModifiedFlag(true);
        doc.UpdateAllViews(0);
        if (recording) host.AddWorkFlowCmd(dialog->GetCmdText(), dialog->GetScriptLine());
        // The second image the new step names stays available for replays.
        if (kind == InPlace::Composite) doc.RegisterDependImages(doc.m_pImage->History());
        applied = 1;
    } else if (dialog && (dialog->IsImageChanged() || result == 1)) {
        (void)doc.Undo(0);  // a preview or the failed final run wrote into the image
        doc.UpdateAllViews(0);
    } else {
        doc.RevertToUndo();
    }
    // The mosaic enlarges the canvas: the views follow the image's new size
    // (and its old one again after an undo that shrank it back).
    if (doc.m_pImage->GetWidth() != width || doc.m_pImage->GetHeight() != height) doc.OnImageSizeChanged();
    if (kind == InPlace::Composite)
        if (CDlgMeasure* measure = doc.Services().tools->MeasureDialog()) measure->ReloadSettings();
    return applied;
}

// The colour composites into a new window titled after this one.
int RunColourComposite(CLumivexDoc& doc, const char* suffix, const char* dialogClass, bool secondPair,
                       const ImageParameters* params) {
    CLumivexDoc::ImagePtr image, undo;
    std::shared_ptr<CLumivexDoc> made;
    if (!doc.MakeCompositeDocument(suffix, doc.m_pImage.get(), image, undo, made)) return 0;
    IDocFrame& frame = *doc.Services().frame;
    int result = -1;
    bool failed = true;
    {
        // The new window stays while its dialog runs.
        const CLumivexDoc::BusyScope madeBusy(made);
        auto dialog = ProcessingDialogs::Make(dialogClass, {doc.m_pVmManager});
        if (dialog) {
            dialog->Set(made.get(), image, undo, params, 0, 1);
            if (secondPair) dialog->SetSecondPair(image, undo);
            frame.UpdateActiveFrameTitle();
            result = dialog->DoModeless();
            failed = result != 1 || dialog->IsProcessError();
        }
    }
    if (failed) {
        // Nothing of the new window is worth a question.
        made->SetModifiedFlag(false);
        made->OnCloseDocument();
        return 0;
    }
    doc.RegisterDependImages(doc.m_pImage->History());
    made->SetModifiedFlag(true);
    made->UpdateAllViews(0);
    frame.UpdateActiveFrameTitle();
    return 1;
}

// LRGB of a replayed step: on the document itself.
int RunLrgbInPlace(CLumivexDoc& doc, const ImageParameters* params) {
    doc.UpdateAllViews(0);
    if (!MaskQuestions(doc, kLrgbOwn, kLrgbUsers)) return 0;
    DropMasksAndSelection(doc);
    IDocFrame& frame = *doc.Services().frame;
    auto dialog = ProcessingDialogs::Make("CDlgLrgbCmpst", {doc.m_pVmManager});
    int result = -1;
    if (dialog) {
        dialog->Set(&doc, doc.m_pImage, doc.m_pUndoImage, params, 0, 1);
        dialog->SetSecondPair(doc.m_pImage, doc.m_pUndoImage);
        frame.UpdateActiveFrameTitle();
        result = dialog->DoModeless();
    }
    if (result == 1 && !dialog->IsProcessError()) {
        doc.RegisterDependImages(doc.m_pImage->History());
        doc.SetModifiedFlag(true);
        doc.UpdateAllViews(0);
        frame.UpdateActiveFrameTitle();
        return 1;
    }
    (void)doc.Undo(0);  // whatever the dialog wrote goes
    doc.UpdateAllViews(0);
    frame.UpdateActiveFrameTitle();
    return 0;
}

int RunSeparation(CLumivexDoc& doc, int mode) {
    if (!doc.ConfirmProcessDisplayedState()) return 0;
    const auto busy = HoldBusy(doc);
    auto dialog = ProcessingDialogs::Make("CDlgSeparation", {doc.m_pVmManager});
    if (!dialog) return 0;
    // No undo image: the dialog's OK would otherwise swap the document's
    // pixels into it (leaving the image blank) and the separation would
    // read, and leave behind, the blank.
    dialog->Set(&doc, doc.m_pImage, nullptr, nullptr, 0, 1);
    // The dialog's own default is the RGB separation.
    if (mode == 0) dialog->SetMode(0);
    // The plane images are new windows of the dialog's; this document
    // stays as it was.
    (void)dialog->DoModal();
    return 1;
}

}  // namespace
}  // namespace lumivex

int CLumivexDoc::OnComposit(const lumivex::ImageParameters* params) {
    const auto busy = lumivex::HoldBusy(*this);
    return RunAddingStep(
        params, [&](CLumivexDoc& doc) { return lumivex::RunInPlace(doc, lumivex::InPlace::Composite, params); });
}

int CLumivexDoc::OnMosaic(const lumivex::ImageParameters* params) {
    const auto busy = lumivex::HoldBusy(*this);
    return RunAddingStep(params,
                         [&](CLumivexDoc& doc) { return lumivex::RunInPlace(doc, lumivex::InPlace::Mosaic, params); });
}

int CLumivexDoc::OnPixelMapping() {
    const auto busy = lumivex::HoldBusy(*this);
    return RunAddingStep(
        nullptr, [&](CLumivexDoc& doc) { return lumivex::RunInPlace(doc, lumivex::InPlace::PixelMapping, nullptr); });
}

int CLumivexDoc::OnRgb(const lumivex::ImageParameters* params) {
    const auto busy = lumivex::HoldBusy(*this);
    return lumivex::RunColourComposite(*this, "-rgb", "CDlgRgbCmpst", false, params);
}

int CLumivexDoc::OnCmy(const lumivex::ImageParameters* params) {
    const auto busy = lumivex::HoldBusy(*this);
    return lumivex::RunColourComposite(*this, "-cmy", "CDlgCmyComposit", false, params);
}

int CLumivexDoc::OnLrgb(const lumivex::ImageParameters* params) {
    const auto busy = lumivex::HoldBusy(*this);
    if (params) return lumivex::RunLrgbInPlace(*this, params);
    if (!lumivex::LrgbSourcesOpen(*this)) return 0;
    return lumivex::RunColourComposite(*this, "-lrgb", "CDlgLrgbCmpst", true, nullptr);
}

int CLumivexDoc::OnSepRgb() { return lumivex::RunSeparation(*this, 1); }

int CLumivexDoc::OnSepCmy() { return lumivex::RunSeparation(*this, 0); }

bool CLumivexDoc::OnUpdateSeparation() const {
    return !services_.frame->IsPanelShown() && m_pImage->GetPlanes() >= 3 && EnableIfWorkFlowInactive();
}

int CLumivexDoc::OnInformation() {
    auto dialog = lumivex::DialogRegistry::Make<lumivex::IImageInfoDialog>(lumivex::IImageInfoDialog::kClassName);
    if (!dialog) return 0;
    const auto busy = lumivex::HoldBusy(*this);
    dialog->Setup(m_pImage, services_.frame->MainWindow(), GetTitle());
    // Whatever the button, what the dialog wrote into the header counts.
    (void)dialog->DoModal();
    if (!dialog->IsInfoChanged()) return 0;
    SetModifiedFlag(true);
    return 1;
}
