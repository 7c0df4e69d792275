/*
 * Works out the channel selector's rows, geometry and clicks without drawing anything.
 * SelectorTakeDocument copies what is needed from the document into a SelectorState, and
 * LayOutSelector computes the rectangles. A click then passes through SelectorHitTest and
 * SelectorClick, which returns the action to take and changes nothing itself. Channel -1 stands
 * for the mask throughout, and its row moves with the image kind.
 */
#include "lumivex/ChannelSelectorLayout.h"

#include "lumivex/LumivexDoc.h"

#include <algorithm>

namespace lumivex {

std::string SelectorRowLabel(int row, int imageKind) {
    static const char* const kColour[kSelectorRows] = {"RGB", "R", "G", "B", "マスク"};
    static const char* const kFirst[4] = {"RGB", "モノクロ", "ベイヤー配列", "ハニカム配列"};
    if (row < 0 || row >= kSelectorRows || imageKind < 0 || imageKind > 3) return std::string();
    if (imageKind == kSelectorColour) return kColour[row];
    if (row == 0) return kFirst[imageKind];
    return row == 1 ? "マスク" : "";
}

int SelectorVisibleRows(const SelectorState& s) {
    if (s.imageKind == kSelectorColour) return s.hasMask ? 5 : 4;
    return s.hasMask ? 2 : 1;
}

// The mask row is 4 for a colour image and 1 for the other kinds. Rows that do not exist fall back
// to channel 0.
int SelectorRowToChannel(int row, const SelectorState& s) {
    if (s.imageKind == kSelectorColour) {
        if (row >= 0 && row <= 3) return row;
        return row == 4 && s.hasMask ? -1 : 0;
    }
    return row == 1 && s.hasMask ? -1 : 0;
}

// Inverse of SelectorRowToChannel for visible rows. A channel the image lacks goes to row 0, such
// as channel 2 on a monochrome image.
int SelectorChannelToRow(int channel, const SelectorState& s) {
    if (s.imageKind == kSelectorColour) {
        if (channel >= 1 && channel <= 3) return channel;
        return channel == -1 && s.hasMask ? 4 : 0;
    }
    return channel == -1 && s.hasMask ? 1 : 0;
}

// Three or more rows occur only with colour images, so the other kinds are never dimmed.
bool SelectorIsDim(const SelectorState& s) { return !s.selectable && SelectorVisibleRows(s) >= 3; }

// The Bayer and honeycomb flags are tested before the planes, or such an image with one plane
// would count as monochrome.
int SelectorImageKind(bool bayer, bool honeycomb, int planes) {
    if (bayer) return kSelectorBayer;
    if (honeycomb) return kSelectorHoneycomb;
    return planes < 3 ? kSelectorMono : kSelectorColour;
}

void SelectorTakeDocument(SelectorState& s, const CLumivexDoc* doc) {
    const auto image = doc ? doc->m_pImage : nullptr;
    if (!image || image->IsEmpty()) {
        // Only valid is reset; the other fields keep their old values, so check valid before using
        // them.
        s.valid = false;
        return;
    }
    s.valid = true;
    s.imageKind = SelectorImageKind(image->IsBayerImage(), image->IsHoneyCombImage(), image->GetPlanes());
    s.hasMask = doc->m_Mask.HaveMask();
    s.maskUse = doc->m_Mask.IsUseMask() != 0;
    s.maskReverse = doc->m_Mask.GetReverse() != 0;
    s.showChannel = doc->m_nShownChannel;
    s.paletteChannel = s.selectable ? doc->m_nPaletteChannel : 0;
    s.flowEditing = const_cast<CLumivexDoc*>(doc)->IsFlowEditing();
}

// Neighbouring rows share a one-pixel border, hence the step of h - 1. With five rows and a height
// of 100, h is 20, the tops are 0, 19, 38, 57 and 76, and the last row ends at 96; heightAdjust is
// therefore -4 and the client bottom moves up to match.
SelectorLayout LayOutSelector(const Rect& client, int s, int useTextWidth, int reverseTextWidth, int du1, int du3) {
    SelectorLayout out;
    const int height = client.bottom - client.top;
    const int h = height > 0 ? (height + kSelectorRows - 1) / kSelectorRows : 0;
    out.rowHeight = h;
    out.heightAdjust = h > 0 ? std::min(0, (h - 1) * kSelectorRows + 1 - height) : 0;
    out.client = client;
    out.client.bottom += out.heightAdjust;
    const int l = client.left, r = client.right;
    const int inset = std::max(2, (r - (l + h + 1)) / 20);
    for (int i = 0; i < kSelectorRows; ++i) {
        SelectorRow& row = out.rows[i];
        const int top = client.top + i * (h - 1);
        row.displayBox = {l, top, l + h + 1, top + h};
        row.labelArea = {l + h + 1, top, r, top + h};
        row.text = {row.labelArea.left + inset, top + 2, r - 2, top + h - 2};
        const int y = top + (h - s) / 2;
        // Placed from the right edge leftwards: reverse text, its box, use text, its box. Every
        // row gets them, but the hit test looks only at those of the mask row.
        int x = r - du3;
        row.reverseText = {x - reverseTextWidth, y, x, y + s};
        x = row.reverseText.left - du1;
        row.reverseBox = {x - s, y, x, y + s};
        x = row.reverseBox.left - du3;
        row.useText = {x - useTextWidth, y, x, y + s};
        x = row.useText.left - du1;
        row.useBox = {x - s, y, x, y + s};
    }
    return out;
}

namespace {

bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// The mask's check boxes are tested first because they lie within the label area, which would
// otherwise take the click. On the line shared by two display boxes the upper row wins.
SelectorHit SelectorHitTest(const SelectorLayout& layout, const SelectorState& s, Point p) {
    if (s.hasMask) {
        const SelectorRow& mask = layout.rows[SelectorChannelToRow(-1, s)];
        if (Inside(mask.useBox, p)) return {SelectorHit::UseBox, SelectorChannelToRow(-1, s)};
        if (Inside(mask.reverseBox, p)) return {SelectorHit::ReverseBox, SelectorChannelToRow(-1, s)};
    }
    for (int i = 0; i < kSelectorRows; ++i) {
        if (Inside(layout.rows[i].displayBox, p)) return {SelectorHit::ShowRow, i};
        if (s.selectable && Inside(layout.rows[i].labelArea, p)) return {SelectorHit::SelectRow, i};
    }
    return {};
}

SelectorAction SelectorClick(const SelectorHit& hit, const SelectorState& s) {
    switch (hit.kind) {
        case SelectorHit::UseBox: return {SelectorAction::ToggleMask, kPaletteMaskUse};
        case SelectorHit::ReverseBox: return {SelectorAction::ToggleMask, kPaletteMaskReverse};
        case SelectorHit::ShowRow:
        case SelectorHit::SelectRow: {
            // The layout always has all the rows, so a hit can land on one that is not visible for
            // this image.
            if (hit.row < 0 || hit.row >= SelectorVisibleRows(s)) return {};
            const int c = SelectorRowToChannel(hit.row, s);
            if (hit.kind == SelectorHit::ShowRow)
                return c == s.showChannel ? SelectorAction{} : SelectorAction{SelectorAction::ShowChannel, c};
            // The mask can be shown but never becomes the palette channel.
            if (c == -1 || c == s.paletteChannel) return {};
            return {SelectorAction::PaletteChannel, c};
        }
        default: return {};
    }
}

}  // namespace lumivex
