/*
 * Transforms the central power-of-two square of an image, forward, inverse or log-polar, and puts
 * the result into new documents. Init picks the second component and the titles. Check tests sizes
 * and titles and stores side_, which Transform needs, so it has to come before Run. Run lets
 * Transform create the documents and closes them again if it fails. FourierHost calls Check from
 * CheckValue and Run from ImageProc.
 */
#include "qord01/FourierModel.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/QorDoc.h"
#include "qorimg/Fftd.h"
#include "qorimg/ImgFourier.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include "platform/CLocaleText.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace lumivex::dlg {

void FourierModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Method", 0, method, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "Component", 0, components, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "Window", 0, window, CRegistry::TYPE_BOOL, save);
    // Brings stored values into range, since method and components select branches and titles
    // later on.
    method = std::clamp(method, 0, 2);
    components = components ? 1 : 0;
}

// A 1000 by 300 image gives 512 and 256, so the side is 256.
int FourierModel::TransformSide(int width, int height) {
    return std::min(CFftd::GetFloorPowerOf2(width), CFftd::GetFloorPowerOf2(height));
}

void FourierModel::Init(const ImageDialogCore& dlg) {
    const auto& undo = dlg.GetUndoImage();
    second_ = undo && undo->GetPlanes() > 0 ? undo : dlg.GetImage();
    MakeTitles(dlg);
}

// The suffixes depend on components, so the titles have to be made again when that choice changes.
void FourierModel::MakeTitles(const ImageDialogCore& dlg) {
    title1_ = CQorDoc::MakeTitle(dlg.GetTitle(), components ? "_Amp" : "_Re", "fts");
    title2_ = CQorDoc::MakeTitle(dlg.GetTitle(), components ? "_Phs" : "_Im", "fts");
}

// Choosing the dialog's own image means its undo copy where there is one, because Transform may
// write over the image itself.
void FourierModel::SetSecondImage(const ImageDialogCore& dlg, ImagePtr image) {
    const auto& undo = dlg.GetUndoImage();
    if (image && image == dlg.GetImage() && undo && undo->GetPlanes() > 0)
        second_ = undo;
    else
        second_ = std::move(image);
}

int FourierModel::Check(const ImageDialogCore& dlg) {
    const CZylImage* image = dlg.GetImage().get();
    if (!image) return 0;
    side_ = TransformSide(image->GetWidth(), image->GetHeight());
    if (side_ <= 0) return 0;
    if (method == LogPolar && side_ < kLogPolarSideMin) {
        (void)ShowMessage(text::format_c(kLogPolarTooSmall, image->GetWidth(), image->GetHeight(), kLogPolarSideMin),
                          MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (method == Inverse) {
        // The side is the largest power of two that fits, so it equals both dimensions only for a
        // square image of such a size. The inverse takes no cut-out.
        if (image->GetWidth() != side_ || image->GetHeight() != side_) {
            (void)ShowMessage(kNotPowerOf2, MB_OK);
            return 0;
        }
        // The second component is read over the same square, plane by plane.
        if (!second_ || second_->GetWidth() != side_ || second_->GetHeight() != side_ ||
            second_->GetPlanes() < image->GetPlanes()) {
            (void)ShowMessage(kSecondOther, MB_OK);
            return 0;
        }
    }
    // Both titles are tested before the message appears, so it can name them together.
    std::string taken;
    for (const std::string* title : {&title1_, &title2_})
        if (!CQorDoc::IsUniqueTitle(*title)) taken += *title + "\n";
    if (!taken.empty()) {
        char text[2048];
        std::snprintf(text, sizeof text, kTitleTaken, taken.c_str());
        (void)ShowMessage(text, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    return 1;
}

namespace {

// True also when there is nothing to copy. A failed copy is reported here, so callers simply
// return.
bool RestoreFromUndo(const ImageDialogCore& dlg, CZylImage* image) {
    CZylImage* undo = dlg.GetUndoImage().get();
    if (!undo || undo == image || undo->GetPlanes() <= 0) return true;
    bool copied = false;
    try {
        copied = image->CopyImage(*undo, dcm::MainWindow(), "UNDOバッファ作成中...") != 0;
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    if (!copied) (void)ShowMessage(FourierModel::kNoMemory, MB_OK | MB_ICONWARNING);
    return copied;
}

}  // namespace

namespace {

// A window made for a run that then failed holds no result: it is closed
// unasked (nothing in it is the user's).
void CloseMade(CLumivexDocInterface*& doc, FourierModel::ImagePtr& image) {
    // Lets go of the image before its document is closed.
    image.reset();
    if (!doc) return;
    doc->SetModifiedFlag(false);
    doc->OnCloseDocument();
    doc = nullptr;
}

}  // namespace

// The caller's pointer is cleared first and set only on success, so it cannot refer to a closed
// document.
int FourierModel::Run(const ImageDialogCore& dlg, const std::shared_ptr<CVmManager>& manager,
                      CLumivexDocInterface** made, int progress) {
    if (made) *made = nullptr;
    CLumivexDocInterface* doc1 = nullptr;
    CLumivexDocInterface* doc2 = nullptr;
    const int result = Transform(dlg, manager, doc1, doc2, progress);
    if (!result) {
        // Transform may fail after making one document, two or none; CloseMade accepts a null
        // document.
        CloseMade(doc2, output2_);
        CloseMade(doc1, output1_);
        return 0;
    }
    if (made) *made = doc1;
    return 1;
}

int FourierModel::Transform(const ImageDialogCore& dlg, const std::shared_ptr<CVmManager>& manager,
                            CLumivexDocInterface*& doc1, CLumivexDocInterface*& doc2, int progress) {
    CZylImage* image = dlg.GetImage().get();
    if (!image || side_ <= 0) return 0;
    // Without a manager of its own, the run uses the one of the source image.
    const auto& vm = manager ? manager : image->VmManager();
    const int planes = image->GetPlanes();
    // The square lies around the centre: for 1000 by 600 and side 512 it runs from 244 to 756 and
    // from 44 to 556. Adding the side to the left edge keeps a side of 1 from giving an empty
    // square.
    const int cx = image->GetWidth() / 2, cy = image->GetHeight() / 2;
    // A side of 1 has no half: the square is the pixel at the centre.
    const CRect rect{cx - side_ / 2, cy - side_ / 2, cx - side_ / 2 + side_, cy - side_ / 2 + side_};
    if (!CQorDoc::MakeNewDocument(vm, DataTypeReal32, side_, side_, planes, QORDOC_IMAGEREAD_NORMAL, title1_, &doc1,
                                  output1_, 0) ||
        !output1_)
        return 0;
    output1_->SetProgressHandle(dcm::MainWindow());

    // Log-polar needs one output and returns before the second document is made.
    if (method == LogPolar) {
        if (!RestoreFromUndo(dlg, image)) return 0;
        const int result = lumivex::LentImage<CImgFourier>(image)->DoLogPolar(output1_.get(), &rect, 1, progress);
        if (!result) return 0;
        CPrcAutoLevel::Do(output1_.get(), nullptr, nullptr);
        if (doc1) doc1->UpdateAllViews();
        return 1;
    }

    if (!CQorDoc::MakeNewDocument(vm, DataTypeReal32, side_, side_, planes, QORDOC_IMAGEREAD_NORMAL, title2_, &doc2,
                                  output2_, 0) ||
        !output2_)
        return 0;
    // The image is written to only once both outputs exist.
    if (!RestoreFromUndo(dlg, image)) return 0;
    // Both outputs start with the source's display range, plane by plane; log-polar sets its
    // levels automatically instead.
    for (int p = 0; p < planes; ++p) {
        (void)output1_->SetLevel(p, image->GetLevelMin(p), image->GetLevelMax(p));
        (void)output2_->SetLevel(p, image->GetLevelMin(p), image->GetLevelMax(p));
    }
    int result = 0;
    {
        lumivex::LentImage<CImgFourier> fourier(image);
        // Log-polar has already returned, so the first argument is true for the inverse alone, the
        // one method that also passes the second component.
        result = fourier->Do(method != Forward, components == 0, window,
                             method == Inverse ? fourier.Arg(second_.get()) : nullptr, output1_.get(), output2_.get(),
                             &rect, progress);
    }
    if (!result) return 0;
    if (doc1) doc1->UpdateAllViews();
    if (doc2) doc2->UpdateAllViews();
    return 1;
}

// --- The window-less host ---

int FourierHost::CheckValue() {
    // The base check comes first, since it may refuse before side_ is worked out.
    if (!ImageDialogCore::CheckValue()) return 0;
    return model_.Check(*this);
}

int FourierHost::ImageProc(Context* /*context*/, int final) {
    CLumivexDocInterface* doc = nullptr;
    const int result = model_.Run(*this, manager_, &doc, final);
    // A failed run leaves doc null, so newDoc_ keeps its earlier value.
    if (doc) newDoc_ = doc;
    return result;
}

// Reports success without running anything, in line with SetCmd, which leaves no script to replay.
int FourierHost::ScriptProc(std::string& /*param*/) { return 1; }

// No script line: nothing is recorded into a workflow.
int FourierHost::SetCmd() {
    script_.clear();
    cmdText_.clear();
    return 1;
}

}  // namespace lumivex::dlg
