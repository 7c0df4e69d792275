#include "qord01/PhaseOnlyModel.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorimg/Fftd.h"
#include "qorimg/ImgFourier.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <cstdio>
#include <new>

namespace lumivex::dlg {

PhaseOnlyHost::PhaseOnlyHost(std::shared_ptr<CVmManager> manager) : manager_(std::move(manager)) {}

void PhaseOnlyHost::UpdateRegistry(int save) { CRegistry::UpdateReg(kSection, "BlurR", -1.0, blurR, save); }

int PhaseOnlyHost::TransformSide(int n) { return CFftd::GetCeilPowerOf2(n); }

void PhaseOnlyHost::InitDialog2() {
    second_ = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage() : GetImage();
    title2_ = CQorDoc::MakeTitle(GetTitle(), kSuffix, "fts");
}

void PhaseOnlyHost::SetSecondImage(ImagePtr image) {
    if (image && image == GetImage() && GetUndoImage() && GetUndoImage()->GetPlanes() > 0)
        second_ = GetUndoImage();
    else
        second_ = std::move(image);
}

int PhaseOnlyHost::CheckValue() {
    if (!ImageDialogCore::CheckValue()) return 0;
    const CZylImage* image = GetImage().get();
    if (!image) return 0;
    width_ = TransformSide(image->GetWidth());
    height_ = TransformSide(image->GetHeight());
    // Image 2 is read over the active image's transform: another size would
    // read outside it or correlate a part.
    if (!second_ || second_->GetWidth() != image->GetWidth() || second_->GetHeight() != image->GetHeight()) {
        (void)ShowMessage(kOtherSize, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (!CQorDoc::IsUniqueTitle(title2_)) {
        char text[1024];
        std::snprintf(text, sizeof text, kTitleTaken, (title2_ + "\n").c_str());
        (void)ShowMessage(text, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    return 1;
}

int PhaseOnlyHost::ImageProc(Context* /*context*/, int final) {
    CZylImage* image = GetImage().get();
    if (!image || !second_) return 0;
    CLumivexDocInterface* doc = nullptr;
    const auto manager = manager_ ? manager_ : image->VmManager();
    if (!CQorDoc::MakeNewDocument(manager, DataTypeReal32, width_, height_, 1, QORDOC_IMAGEREAD_NORMAL, title2_, &doc,
                                  output_, 0) ||
        !output_)
        return 0;
    newDoc_ = doc;
    output_->SetProgressHandle(dcm::MainWindow());
    CZylImage* undo = GetUndoImage().get();
    if (undo && undo != image && undo->GetPlanes() > 0) {
        bool copied = false;
        try {
            copied = image->CopyImage(*undo, dcm::MainWindow(), "UNDOバッファ作成中...") != 0;
        } catch (const std::bad_alloc&) {
            copied = false;
        }
        if (!copied) {
            (void)ShowMessage(kNoMemory, MB_OK | MB_ICONWARNING);
            return 0;
        }
    }
    CZylImage* first = image;
    CZylImage* second = second_.get();
    CZylImage greyFirst, greySecond;
    if (image->GetDimension() >= 3) {
        if (!greyFirst.Create(*image) || !greyFirst.ToGray(image, 0)) return 0;
        if (second_->GetDimension() >= 3) {
            if (!greySecond.Create(*second_) || !greySecond.ToGray(second_.get(), 0)) return 0;
            second = &greySecond;
        }
        first = &greyFirst;
    }
    (void)output_->SetLevel(0, image->GetLevelMin(0), image->GetLevelMax(0));
    double dx = 0.0, dy = 0.0, peak = 0.0;
    int w = 0, h = 0;
    const int result = static_cast<CImgFourier*>(first)->CalcShiftByPOC(second, output_.get(), blurR, nullptr, dx, dy,
                                                                        peak, w, h, final, {});
    if (doc) doc->UpdateAllViews();
    return result ? 1 : 0;
}

int PhaseOnlyHost::ScriptProc(std::string& /*param*/) { return 1; }

// No script line: nothing is recorded into a workflow.
int PhaseOnlyHost::SetCmd() {
    script_.clear();
    cmdText_.clear();
    return 1;
}

}  // namespace lumivex::dlg
