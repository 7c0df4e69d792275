// The document's rubber-band selection as far as the document uses it: its
// state, shape and rectangle, mirrored into the document's CImageSelection.
// A small stand-in with the operations of the view's selection class until
// the selection tools arrive. Rectangles are image pixels, right and bottom
// exclusive.
#pragma once

#include "lumivex_document_core/Export.h"

#include "qorcim/ImageProcessingContext.h"
#include "qorimg/ZylColor.h"

class CImageSelection;
class CLumivexDocInterface;

class LUMIVEX_DOCUMENT_CORE_EXPORT CSelectionEx {
public:
    // State 0: no selection; 3: a finished rectangle.
    static constexpr int kStateNone = 0;
    static constexpr int kStateFinished = 3;

    explicit CSelectionEx(CImageSelection* image = nullptr) noexcept : image_(image) {}
    CSelectionEx(const CSelectionEx&) = default;
    CSelectionEx& operator=(const CSelectionEx&) = default;

    void SetImageSelection(CImageSelection* image) noexcept { image_ = image; }
    CImageSelection* GetImageSelection() const noexcept { return image_; }

    int GetState() const noexcept { return state_; }
    lumivex::SelectionType GetShape() const noexcept { return shape_; }
    // The rectangle; false (output untouched) without one.
    bool GetRect(CRect* rect) const;

    // A finished selection of the shape over the rectangle, mirrored into
    // the image selection (box or ellipse); an empty rectangle cancels.
    void SetFromRect(CLumivexDocInterface* doc, lumivex::SelectionType shape, const CRect& rect);
    // No selection; the image selection becomes none.
    void Clear();
    // As Clear, and the image selection's reverse flag goes off.
    void Cancel();

private:
    CImageSelection* image_ = nullptr;
    int state_ = kStateNone;
    lumivex::SelectionType shape_ = lumivex::SelectionType::BOX;
    CRect rect_{};
};
