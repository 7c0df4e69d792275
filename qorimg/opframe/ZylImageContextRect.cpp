// The context form of CZylImage::NormalizeRect: the partial rectangle of an
// execution context clipped to the image.
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ZylImage.h"

void CZylImage::NormalizeRect(lumivex::ImageProcExecuteContext* context, int& left, int& top, int& right,
                              int& bottom) const {
    NormalizeRect(context ? context->partial_rect() : static_cast<const CRect*>(nullptr), left, top, right, bottom);
}

void CZylImage::NormalizeRect(std::nullptr_t, int& left, int& top, int& right, int& bottom) const {
    NormalizeRect(static_cast<const CRect*>(nullptr), left, top, right, bottom);
}
