/*
 * Correlates the active image with a second one of the same size and writes the result into a new
 * one-plane Real32 document. Init or SetSecondImage chooses the partner, Check stores the
 * transform sides, and Run needs both, returning 0 while a side is not positive. PhaseOnlyHost
 * drives the same model without a window, passing its own image and undo image in as the dialog
 * core.
 */
#include "qord01/PhaseOnlyModel.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorimg/Fftd.h"
#include "qorimg/ImgFourier.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <cstdio>
#include <new>

namespace lumivex::dlg {

void PhaseOnlyModel::UpdateRegistry(int save) { CRegistry::UpdateReg(kSection, "BlurR", -1.0, blurR, save); }

int PhaseOnlyModel::TransformSide(int n) { return CFftd::GetCeilPowerOf2(n); }

void PhaseOnlyModel::Init(const ImageDialogCore& dlg) {
    const auto& undo = dlg.GetUndoImage();
    // Without an undo image that holds planes, the active image is paired with itself.
    second_ = undo && undo->GetPlanes() > 0 ? undo : dlg.GetImage();
    title_ = CQorDoc::MakeTitle(dlg.GetTitle(), kSuffix, "fts");
}

void PhaseOnlyModel::SetSecondImage(const ImageDialogCore& dlg, ImagePtr image) {
    const auto& undo = dlg.GetUndoImage();
    // Picking the active image means its undo copy when there is one, the same copy Run writes
    // back into the active image. A null image is stored as it is and makes Check refuse.
    if (image && image == dlg.GetImage() && undo && undo->GetPlanes() > 0)
        second_ = undo;
    else
        second_ = std::move(image);
}

int PhaseOnlyModel::Check(const ImageDialogCore& dlg) {
    const CZylImage* image = dlg.GetImage().get();
    if (!image) return 0;
    // Sides are rounded up to a power of two for the transform: 640 x 480 gives 1024 x 512.
    width_ = TransformSide(image->GetWidth());
    height_ = TransformSide(image->GetHeight());
    // Image 2 is read over the active image's transform: another size would
    // read outside it or correlate a part of it.
    if (!second_ || second_->GetWidth() != image->GetWidth() || second_->GetHeight() != image->GetHeight()) {
        (void)ShowMessage(kOtherSize, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (!CQorDoc::IsUniqueTitle(title_)) {
        char text[1024];
        // snprintf cuts a long title to fit the buffer, terminator included.
        std::snprintf(text, sizeof text, kTitleTaken, (title_ + "\n").c_str());
        (void)ShowMessage(text, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    return 1;
}

int PhaseOnlyModel::Run(const ImageDialogCore& dlg, const std::shared_ptr<CVmManager>& manager,
                        CLumivexDocInterface** made, int progress) {
    CZylImage* image = dlg.GetImage().get();
    if (!image || !second_ || width_ <= 0 || height_ <= 0) return 0;
    CLumivexDocInterface* doc = nullptr;
    if (!CQorDoc::MakeNewDocument(manager ? manager : image->VmManager(), DataTypeReal32, width_, height_, 1,
                                  QORDOC_IMAGEREAD_NORMAL, title_, &doc, output_, 0) ||
        !output_)
        return 0;
    // Handed out before the steps that can still fail, so the caller learns of the new document
    // even when Run returns 0.
    if (made) *made = doc;
    output_->SetProgressHandle(dcm::MainWindow());
    // The undo pixels are put back first, so a repeated run starts from the same data. The pointer
    // comparison keeps an image from being copied onto itself.
    CZylImage* undo = dlg.GetUndoImage().get();
    if (undo && undo != image && undo->GetPlanes() > 0) {
        bool copied = false;
        try {
            // Running out of memory and a refused copy end in the same message below.
            copied = image->CopyImage(*undo, dcm::MainWindow(), "UNDOバッファ作成中...") != 0;
        } catch (const std::bad_alloc&) {
            copied = false;
        }
        if (!copied) {
            (void)ShowMessage(kNoMemory, MB_OK | MB_ICONWARNING);
            return 0;
        }
    }
    // A colour pair is correlated through grey copies.
    CZylImage* first = image;
    CZylImage* second = second_.get();
    // These must live until the correlation returns, because first and second may point at them.
    CZylImage greyFirst, greySecond;
    if (image->GetDimension() >= 3) {
        if (!greyFirst.Create(*image) || !greyFirst.ToGray(image, 0)) return 0;
        first = &greyFirst;
        if (second_->GetDimension() >= 3) {
            if (!greySecond.Create(*second_) || !greySecond.ToGray(second_.get(), 0)) return 0;
            second = &greySecond;
        }
    }
    (void)output_->SetLevel(0, image->GetLevelMin(0), image->GetLevelMax(0));
    double dx = 0.0, dy = 0.0, peak = 0.0;
    int w = 0, h = 0;
    lumivex::LentImage<CImgFourier> lent(first);
    const int result = lent->CalcShiftByPOC(lent.Arg(second), lent.Arg(output_.get()), blurR, nullptr, dx, dy, peak, w,
                                            h, progress, {});
    // The document already exists here, so its views are refreshed whatever the result.
    if (doc) doc->UpdateAllViews();
    return result ? 1 : 0;
}

// --- The window-less host ---

int PhaseOnlyHost::CheckValue() {
    if (!ImageDialogCore::CheckValue()) return 0;
    return model_.Check(*this);
}

int PhaseOnlyHost::ImageProc(Context* /*context*/, int final) {
    CLumivexDocInterface* doc = nullptr;
    const int result = model_.Run(*this, manager_, &doc, final);
    // A run that made no document leaves the earlier value in place.
    if (doc) newDoc_ = doc;
    return result;
}

int PhaseOnlyHost::ScriptProc(std::string& /*param*/) { return 1; }

// No script line: nothing is recorded into a workflow.
int PhaseOnlyHost::SetCmd() {
    script_.clear();
    cmdText_.clear();
    return 1;
}

}  // namespace lumivex::dlg
