// Where an operation was allowed to act: through a mask image (given by the
// history node that produced it) or inside a selection shape.
//
// A history node may carry one; it is written as keyword arguments of the
// node's statement. A plain value: copies share the mask node.
#pragma once

#include "qorcim/Export.h"

#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lumivex {

class AutoNamingContext;
class ImageHistoryNode;

// Registered with the enum registry as "SelectionType" (by the operation
// catalogue).
enum class SelectionType : std::int32_t {
    NONE = 0,
    BOX = 1,
    ELLIPSE = 2,
};

class QORCIM_EXPORT ImageProcessingContext {
public:
    using NodePtr = std::shared_ptr<ImageHistoryNode>;

    // A mask and no selection.
    ImageProcessingContext(NodePtr mask, bool mask_reversed);
    // A selection and no mask.
    ImageProcessingContext(SelectionType type, const Rect& rect, bool reversed, double blur);

    void set_mask(NodePtr mask, bool reversed);
    void set_selection(SelectionType type, const Rect& rect, bool reversed, double blur);

    NodePtr mask() const { return mask_; }
    bool is_mask_reversed() const noexcept { return mask_reversed_; }
    SelectionType selection_type() const noexcept { return selection_type_; }
    Rect selection_rect() const noexcept { return selection_rect_; }
    bool is_selection_reversed() const noexcept { return selection_reversed_; }
    double selection_blur() const noexcept { return selection_blur_; }
    bool has_selection_blur() const noexcept { return selection_blur_ > 0; }
    // No mask and no selection.
    bool is_null() const noexcept { return !mask_ && selection_type_ == SelectionType::NONE; }

    // The keyword-argument text, for example
    //   mask=img3, mask_reversed=True, selection=lumivex.SelectionType.BOX,
    //   selection_rect=[10, 20, 110, 220], selection_blur=2.5
    // Empty for a null context. Throws std::runtime_error("Unknown selection
    // type") for a selection type outside the enumeration.
    std::string as_script(const AutoNamingContext& naming) const;

private:
    NodePtr mask_;
    bool mask_reversed_ = false;
    SelectionType selection_type_ = SelectionType::NONE;
    Rect selection_rect_;
    bool selection_reversed_ = false;
    double selection_blur_ = 0;
};

}  // namespace lumivex
