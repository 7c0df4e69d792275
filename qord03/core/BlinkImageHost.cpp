/*
 * Makes the pictures that a blink comparison shows, writing each into the document image, and
 * passes messages on to the views. The undo image serves as the current picture:
 * RestoreDocumentImage copies it back, and PrepareFrame either does the same or resamples another
 * image onto its grid. Whatever reaches outside goes through the hooks, and an empty hook is
 * skipped.
 */
#include "qord03/BlinkImageHost.h"

#include "qordcm/PrcMatching.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <new>

namespace lumivex::graph {

namespace {

constexpr int kPreparingCaption = 8143;  // "ブリンクコンパレータ準備中..."

void CentroidAsFirstPoint(CZylImage& image) {
    double x = 0.0, y = 0.0;
    image.GetCentroid(x, y, nullptr);
    image.SetStdPt(0, CfPoint(x, y));
}

}  // namespace

BlinkImageHost::BlinkImageHost(ImagePtr image, ImagePtr undo, int ownId, Hooks hooks)
    : image_(std::move(image)), undo_(std::move(undo)), ownId_(ownId), hooks_(std::move(hooks)) {}

bool BlinkImageHost::RestoreDocumentImage() {
    if (!image_ || !undo_) return false;
    return image_->CopyImage(*undo_, {}, nullptr) != 0;
}

bool BlinkImageHost::PrepareFrame(int id, bool align, int method) {
    // Reset first, so a frame without alignment, or one whose matching fails, does not inherit the
    // shift of the frame before.
    dx_ = dy_ = angle_ = 0.0;
    if (!image_ || !undo_) return false;
    // The undo image is the current picture throughout: the document image
    // holds the previous frame while the frames are made.
    const bool centroid = align && method == 1;
    if (centroid && !undo_->IsValidStdPt(0)) CentroidAsFirstPoint(*undo_);
    if (id == ownId_) {
        if (!RestoreDocumentImage()) return false;
        if (centroid && !image_->IsValidStdPt(0)) CentroidAsFirstPoint(*image_);
        return true;
    }
    ImagePtr other = hooks_.image ? hooks_.image(id) : nullptr;
    // Without a picture for the id, the current one is shown instead. The same goes for the
    // document image itself: it is the target of the drawing below and cannot also be the source.
    if (!other || other.get() == image_.get()) return RestoreDocumentImage();
    if (align) {
        if (method == 2) {
            CPrcMatching matching;
            double x = 0.0, y = 0.0;
            if (matching.Calc(other.get(), undo_.get(), &x, &y, 1)) dx_ = x, dy_ = y;
        } else {
            if (centroid) CentroidAsFirstPoint(*other);
            (void)undo_->GetFitPrm(other.get(), dx_, dy_, angle_);
        }
    }
    // The centre is in whole pixels: a width of 37 gives 18.
    if (!other->IsValidStdCtr()) other->SetStdCtr(other->GetWidth() / 2, other->GetHeight() / 2);
    try {
        // Weight 1: the other image alone, resampled onto the current grid.
        lumivex::LentImage<CImgComposit> lent(*image_);
        lent->Do(undo_.get(), lent.Arg(other.get()), dx_, dy_, angle_, 1, CImgComposit::WEIGHTED_MEAN,
                 CInterp::BILINEAR, 1.0, 1, 0, 0.95, 0, nullptr, 1, kPreparingCaption);
    } catch (const std::bad_alloc&) {
        // Lack of memory becomes a plain failure, which BlinkModel::Start reports; other
        // exceptions pass through.
        return false;
    }
    return true;
}

void BlinkImageHost::SendToViews(int wParam, int lParam) {
    if (hooks_.send) hooks_.send(wParam, lParam);
}

void BlinkImageHost::Redraw() {
    if (hooks_.redraw) hooks_.redraw();
}

void BlinkImageHost::Inform(const std::string& text) {
    if (hooks_.inform) hooks_.inform(text);
}

}  // namespace lumivex::graph
