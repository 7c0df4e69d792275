#include "lumivex/SelectionEx.h"

#include "qordcm/LumivexDocInterface.h"
#include "qorimg/ImageMask.h"

bool CSelectionEx::GetRect(CRect* rect) const {
    if (state_ == kStateNone || !rect) return false;
    *rect = rect_;
    return true;
}

void CSelectionEx::SetFromRect(CLumivexDocInterface* doc, lumivex::SelectionType shape, const CRect& rect) {
    if (rect.Width() <= 0 || rect.Height() <= 0) {
        Cancel();
        return;
    }
    state_ = kStateFinished;
    shape_ = shape == lumivex::SelectionType::ELLIPSE ? shape : lumivex::SelectionType::BOX;
    rect_ = rect;
    if (!image_) return;
    // The mirror covers the document's image; the reverse flag stays.
    if (doc && doc->GetImage()) (void)image_->SetHeight(doc->GetImage()->GetHeight());
    if (shape_ == lumivex::SelectionType::ELLIPSE) {
        (void)image_->SetEllipse(rect);
    } else {
        (void)image_->SetBox(rect);
    }
}

void CSelectionEx::Clear() {
    state_ = kStateNone;
    rect_ = CRect{};
    if (image_) image_->SetNoSelection();
}

void CSelectionEx::Cancel() {
    Clear();
    if (image_) image_->SetReverse(0);
}
