/*
 * Holds what limits a processing step to part of an image, a mask node and a geometric selection,
 * and writes it as script arguments. The two are set independently and may both be present.
 * as_script puts the mask first, under the name the naming context gives its node, then the
 * selection.
 */
#include "qorcim/ImageProcessingContext.h"

#include "qorcim/AutoNamingContext.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"

#include <stdexcept>

namespace lumivex {

ImageProcessingContext::ImageProcessingContext(NodePtr mask, bool mask_reversed)
    : mask_(std::move(mask)), mask_reversed_(mask_reversed) {}

ImageProcessingContext::ImageProcessingContext(SelectionType type, const Rect& rect, bool reversed, double blur)
    : selection_type_(type), selection_rect_(rect), selection_reversed_(reversed), selection_blur_(blur) {}

void ImageProcessingContext::set_mask(NodePtr mask, bool reversed) {
    mask_ = std::move(mask);
    mask_reversed_ = reversed;
}

void ImageProcessingContext::set_selection(SelectionType type, const Rect& rect, bool reversed, double blur) {
    selection_type_ = type;
    selection_rect_ = rect;
    selection_reversed_ = reversed;
    selection_blur_ = blur;
}

std::string ImageProcessingContext::as_script(const AutoNamingContext& naming) const {
    if (is_null()) return {};
    std::string out;
    if (mask_) {
        out += "mask=" + naming.get_name(mask_);
        // A flag that is false is left out of the text; "=False" is never written.
        if (mask_reversed_) out += ", mask_reversed=True";
    }
    if (selection_type_ != SelectionType::NONE) {
        const char* shape = nullptr;
        switch (selection_type_) {
            case SelectionType::BOX: shape = "BOX"; break;
            case SelectionType::ELLIPSE: shape = "ELLIPSE"; break;
            // Throwing here keeps the null shape from reaching the append below.
            default: throw std::runtime_error("Unknown selection type");
        }
        // The separator is needed only after a mask: a mask named m1 with a box gives "mask=m1,
        // selection=lumivex.SelectionType.BOX, selection_rect=[...]".
        if (!out.empty()) out += ", ";
        out += "selection=lumivex.SelectionType.";
        out += shape;
        const Rect& r = selection_rect_;
        out += ", selection_rect=[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
               std::to_string(r.right) + ", " + std::to_string(r.bottom) + "]";
        if (selection_reversed_) out += ", selection_reversed=True";
        if (has_selection_blur()) out += ", selection_blur=" + ImageParameterValue::float_text(selection_blur_);
    }
    return out;
}

}  // namespace lumivex
