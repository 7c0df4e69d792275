/*
 * Extends CSelection so that a finished selection rectangle is mirrored into image_ and, from
 * there, into the document's selection mask. The paths that set or change a rectangle end in
 * SyncImageSelection followed by Refresh, while Cancel and Clear end in OnCleared, which drops the
 * mask. A window mask or file mask blocks starting a drag or a modification. The encode and decode
 * functions at the end turn a selection record into a fixed-size byte block and back.
 */
#include "lumivex/SelectionEx.h"

#include "lumivex/DocumentServices.h"
#include "lumivex/LumivexDoc.h"
#include "qorimg/ImageMask.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* kMaskForbidsSelection = "範囲選択を行うには、選択マスクを解除してください。";
constexpr unsigned kIconInformation = 0x40;

}  // namespace

// doc_ is only the fallback for a null Document(); SetFromRect fills it once and later calls leave
// it alone.
CLumivexDoc* CSelectionEx::Doc() const {
    CLumivexDoc* doc = Document();
    return doc != nullptr ? doc : doc_;
}

// Refusing has a side effect, the message box, so call this once per user action. A selection mask
// does not block, because Refresh rebuilds it from the selection. Without a prompter the answer is
// still true, just silent.
bool CSelectionEx::MaskForbids() const {
    CLumivexDoc* doc = Doc();
    if (doc == nullptr || !(doc->m_Mask.HaveWindowMask() || doc->m_Mask.HaveFileMask())) {
        return false;
    }
    if (lumivex::IDocPrompter* prompter = doc->Services().prompter) {
        (void)prompter->MessageBox(kMaskForbidsSelection, kIconInformation, 0);
    }
    return true;
}

void CSelectionEx::OnLButtonDown(lumivex::CDocView* view, lumivex::Point point, int constrain) {
    // Stored even if the press is then refused, so later refreshes go to the view last clicked.
    m_pView = view;
    if (view == nullptr || view->GetDoc() == nullptr || MaskForbids()) {
        return;
    }
    CSelection::OnLButtonDown(view, point, constrain);
}

int CSelectionEx::OnLButtonUp(lumivex::Point point) {
    const int result = CSelection::OnLButtonUp(point);
    // Without a drag the rectangle is a stale one: nothing to mirror.
    if (result != 0) {
        // The order matters: Refresh builds the mask from image_, so image_ must already hold the
        // new rectangle.
        SyncImageSelection();
        Refresh();
    }
    return result;
}

void CSelectionEx::SelectAll(lumivex::CDocView* view) {
    CSelection::SelectAll(view);
    // Goes on only if the base class really ended with the whole image selected; otherwise image_
    // and the mask stay as they were.
    if (m_nState != kStateFinished || !IsWholeImage()) {
        return;
    }
    if (image_ != nullptr) {
        image_->SetAllSelection();
    }
    SyncImageSelection();
    Refresh();
}

void CSelectionEx::Cancel() {
    CSelection::Cancel();
    if (image_ != nullptr) {
        image_->SetReverse(0);
    }
    OnCleared();
}

void CSelectionEx::Clear() {
    CSelection::Clear();
    if (image_ != nullptr) {
        image_->SetNoSelection();
    }
    OnCleared();
}

// On false BeginModify has not run, so no modification is under way.
bool CSelectionEx::ModifyStart(lumivex::Point point) {
    if (MaskForbids()) {
        return false;
    }
    BeginModify(point);
    return true;
}

void CSelectionEx::ModifyEnd() {
    EndModify();
    SyncImageSelection();
    Refresh();
}

// A null view ends in false, but m_pView has been replaced by then.
bool CSelectionEx::SetFromRect(lumivex::CDocView* view, int shape, const lumivex::Rect& rect) {
    m_pView = view;
    return SetFromRect(view != nullptr ? view->GetDoc() : nullptr, shape, rect);
}

// The right and bottom edges are exclusive: on a 640x480 image {0, 0, 640, 480} is accepted and
// {0, 0, 641, 480} refused. The checks come before any change here, so a refused rectangle leaves
// the current selection standing.
bool CSelectionEx::SetFromRect(CLumivexDoc* doc, int shape, const lumivex::Rect& rect) {
    if (doc == nullptr || !doc->m_pImage) {
        return false;
    }
    const int width = doc->m_pImage->GetWidth();
    const int height = doc->m_pImage->GetHeight();
    // An empty rectangle would be a selection that selects nothing.
    if (rect.left < 0 || rect.top < 0 || rect.right > width || rect.bottom > height || rect.right <= rect.left ||
        rect.bottom <= rect.top) {
        return false;
    }
    if (doc_ == nullptr) {
        doc_ = doc;
    }
    // Invalidated twice: here while the old rectangle is still set, and again after the new one
    // has replaced it.
    Invalidate();
    SetFinished(rect, shape);
    SyncImageSelection();
    Refresh();
    Invalidate();
    return true;
}

void CSelectionEx::SyncImageSelection() {
    CLumivexDoc* doc = Doc();
    if (image_ == nullptr || doc == nullptr || !doc->m_pImage) {
        return;
    }
    (void)image_->SetHeight(doc->m_pImage->GetHeight());
    // Any shape other than the ellipse is mirrored as a box.
    if (m_nShape == kShapeEllipse) {
        (void)image_->SetEllipse(m_rcSel);
    } else {
        (void)image_->SetBox(m_rcSel);
    }
}

void CSelectionEx::RefreshViews() {
    CLumivexDoc* doc = Doc();
    if (m_pView != nullptr) {
        m_pView->RedrawIfStale();
        m_pView->RestartPreview();
    }
    if (doc != nullptr && doc->Services().frame != nullptr) {
        (void)lumivex::msg::send_message(doc->Services().frame->MainWindow(), lumivex::WM_GATHER_COMMAND_STATES, 0, 0);
    }
}

void CSelectionEx::OnCleared() {
    CLumivexDoc* doc = Doc();
    if (m_pView == nullptr || doc == nullptr) {
        return;
    }
    // The mask goes before the views are refreshed, so that they redraw without it.
    doc->m_Mask.DeleteMask();
    RefreshViews();
}

// Only rebuilds a selection mask that already exists; changing the selection never creates one
// here. The views are refreshed last, once the mask matches the selection.
void CSelectionEx::Refresh() {
    CLumivexDoc* doc = Doc();
    if (doc == nullptr) {
        return;
    }
    if (doc->m_Mask.HaveSelectionMask() && image_ != nullptr) {
        (void)doc->m_Mask.MakeSelectionMask(doc->m_pImage.get(), image_, -1.0);
        Invalidate();
    }
    if (m_pView != nullptr) {
        RefreshViews();
    }
}

namespace lumivex {

namespace {

// Shifts instead of copying memory, so the byte order is the same on every host: 0x01020304 is
// stored as 04 03 02 01.
void PutLe32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetLe32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return v;
}

}  // namespace

// Layout: left, top, right, bottom, shape and reversed as 32-bit values at offsets 0 to 20, then
// the bits of the blur double, low half at 24 and high half at 28. DecodeSelectionRecord reads the
// same offsets, so change both together.
std::array<std::uint8_t, SelectionRecord::kSize> EncodeSelectionRecord(const SelectionRecord& record) {
    std::array<std::uint8_t, SelectionRecord::kSize> bytes{};
    const std::int32_t ints[6] = {record.rect.left,   record.rect.top, record.rect.right,
                                  record.rect.bottom, record.shape,    record.reversed};
    for (int i = 0; i < 6; ++i) PutLe32(bytes.data() + 4 * i, static_cast<std::uint32_t>(ints[i]));
    const auto blur = std::bit_cast<std::uint64_t>(record.blur);
    PutLe32(bytes.data() + 24, static_cast<std::uint32_t>(blur));
    PutLe32(bytes.data() + 28, static_cast<std::uint32_t>(blur >> 32));
    return bytes;
}

// Nothing is checked when encoding, so a record with an empty rectangle can be written but comes
// back as nullopt.
std::optional<SelectionRecord> DecodeSelectionRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != SelectionRecord::kSize) {
        return std::nullopt;
    }
    std::int32_t ints[6];
    for (int i = 0; i < 6; ++i) ints[i] = static_cast<std::int32_t>(GetLe32(bytes.data() + 4 * i));
    const std::uint64_t bits = static_cast<std::uint64_t>(GetLe32(bytes.data() + 24)) |
                               (static_cast<std::uint64_t>(GetLe32(bytes.data() + 28)) << 32);
    SelectionRecord record;
    record.rect = {ints[0], ints[1], ints[2], ints[3]};
    record.shape = ints[4];
    record.reversed = ints[5];
    record.blur = std::bit_cast<double>(bits);
    // Any eight bytes form some double, so NaN and infinity have to be ruled out here. The image
    // size plays no part; SetFromRect tests a rectangle against it.
    if (record.rect.left >= record.rect.right || record.rect.top >= record.rect.bottom ||
        (record.shape != 0 && record.shape != 1) || (record.reversed != 0 && record.reversed != 1) ||
        !std::isfinite(record.blur)) {
        return std::nullopt;
    }
    return record;
}

}  // namespace lumivex
