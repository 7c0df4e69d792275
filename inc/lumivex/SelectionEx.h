// CSelectionEx: the document's selection, the one that restricts the
// processing commands. It mirrors its shape into the document's
// CImageSelection (the per-line span table the operations use) and after
// every change keeps the document's selection mask, the views, a running
// preview and the main window's command states in step.
//
// A window or file mask of the document forbids a selection: a press or a
// modification start then shows message 1632 and changes nothing.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/Selection.h"
#include "qorcim/ImageProcessingContext.h"
#include "qorimg/ZylColor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

class CImageSelection;
class CLumivexDoc;

class LUMIVEX_DOCUMENT_CORE_EXPORT CSelectionEx : public lumivex::CSelection {
public:
    explicit CSelectionEx(CImageSelection* image = nullptr) noexcept : image_(image) {}
    CSelectionEx(const CSelectionEx&) = default;
    CSelectionEx& operator=(const CSelectionEx&) = default;

    void SetImageSelection(CImageSelection* image) noexcept { image_ = image; }
    CImageSelection* GetImageSelection() const noexcept { return image_; }
    // The document that owns the selection: it stands for the view's
    // document while no view has used the selection yet.
    void SetDocument(CLumivexDoc* doc) noexcept { doc_ = doc; }

    // The shape as the operations record it (BOX or ELLIPSE).
    lumivex::SelectionType GetShape() const noexcept {
        return m_nShape == kShapeEllipse ? lumivex::SelectionType::ELLIPSE : lumivex::SelectionType::BOX;
    }

    void OnLButtonDown(lumivex::CDocView* view, lumivex::Point point, int constrain) override;
    int OnLButtonUp(lumivex::Point point);
    void SelectAll(lumivex::CDocView* view) override;
    void Cancel() override;
    void Clear() override;

    // Move and resize by the outline (refused while a window or file mask
    // exists: false).
    bool ModifyStart(lumivex::Point point);
    void ModifyMove(int hit, lumivex::Point point, int corner) { Modify(hit, point, corner); }
    void ModifyEnd();

    // The rectangle as a finished selection of the shape, when it lies
    // wholly inside the document's image; false (nothing changed) else.
    bool SetFromRect(lumivex::CDocView* view, int shape, const lumivex::Rect& rect);
    bool SetFromRect(CLumivexDoc* doc, int shape, const lumivex::Rect& rect);
    bool SetFromRect(CLumivexDoc* doc, lumivex::SelectionType shape, const lumivex::Rect& rect) {
        return SetFromRect(doc, shape == lumivex::SelectionType::ELLIPSE ? kShapeEllipse : kShapeBox, rect);
    }

    void SyncImageSelection();
    void OnCleared();
    void Refresh();

private:
    CLumivexDoc* Doc() const;
    bool MaskForbids() const;
    void RefreshViews();

    CImageSelection* image_ = nullptr;
    CLumivexDoc* doc_ = nullptr;
};

namespace lumivex {

// The selection settings as they travel through the clipboard: 32 bytes,
// little-endian, no padding (left, top, right, bottom, shape, reversed as
// int32; blur as an IEEE double, -1 without a selection mask).
struct SelectionRecord {
    static constexpr std::size_t kSize = 32;
    Rect rect{};
    std::int32_t shape = 0;
    std::int32_t reversed = 0;
    double blur = -1.0;
};

// The clipboard's format name of the record.
inline constexpr const char* kSelectionMimeType = "application/x-lumivex7-selection";

[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT std::array<std::uint8_t, SelectionRecord::kSize> EncodeSelectionRecord(
    const SelectionRecord& record);
// Any process may put data under the format: a record is taken only when it
// is exactly 32 bytes with left < right, top < bottom, shape and reversed
// each 0 or 1, and a finite blur.
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT std::optional<SelectionRecord> DecodeSelectionRecord(
    std::span<const std::uint8_t> bytes);

}  // namespace lumivex
