// The channel selector of the channel palette without its painting: the
// state it copies from the target document, its row labels, which rows
// show, the mapping between rows and channels (0 all, 1 red, 2 green,
// 3 blue, -1 the mask), the layout of its five rows and mask boxes, the hit
// test and what a click does.
#pragma once

#include "lumivex_document_core/Export.h"

#include "platform/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>

class CLumivexDoc;

namespace lumivex {

inline constexpr int kSelectorRows = 5;
// Image kinds.
inline constexpr int kSelectorColour = 0;
inline constexpr int kSelectorMono = 1;
inline constexpr int kSelectorBayer = 2;
inline constexpr int kSelectorHoneycomb = 3;
// The mask codes of main-window message 0x4A0.
inline constexpr std::uint32_t WM_PALETTE_MASK = 0x4A0;
inline constexpr int kPaletteMaskUse = 101;
inline constexpr int kPaletteMaskReverse = 102;

struct SelectorState {
    bool valid = false;
    int imageKind = kSelectorColour;
    bool hasMask = false;
    int showChannel = 0;
    bool selectable = true;
    int paletteChannel = 0;
    bool maskUse = true;
    bool maskReverse = false;
    bool flowEditing = false;
};

// The label of a row for an image kind ("" where the kind has none).
LUMIVEX_DOCUMENT_CORE_EXPORT std::string SelectorRowLabel(int row, int imageKind);
// 4 or 5 rows for a colour image, 1 or 2 for the others, by the mask.
LUMIVEX_DOCUMENT_CORE_EXPORT int SelectorVisibleRows(const SelectorState& s);
LUMIVEX_DOCUMENT_CORE_EXPORT int SelectorRowToChannel(int row, const SelectorState& s);
LUMIVEX_DOCUMENT_CORE_EXPORT int SelectorChannelToRow(int channel, const SelectorState& s);
// A colour image while the channel cannot be chosen: R, G and B dimmed.
LUMIVEX_DOCUMENT_CORE_EXPORT bool SelectorIsDim(const SelectorState& s);
// The image kind of an image: Bayer, else honeycomb, else mono below three
// planes, else colour.
LUMIVEX_DOCUMENT_CORE_EXPORT int SelectorImageKind(bool bayer, bool honeycomb, int planes);

// The state of a document (valid only when it has an image); the palette
// channel counts only while selectable. Without an image only `valid`
// changes.
LUMIVEX_DOCUMENT_CORE_EXPORT void SelectorTakeDocument(SelectorState& s, const CLumivexDoc* doc);

struct SelectorRow {
    Rect displayBox, labelArea, text;
    Rect useBox, useText, reverseBox, reverseText;
};

struct SelectorLayout {
    int rowHeight = 0;
    int heightAdjust = 0;  // 0 or negative: the client holds whole rows
    Rect client;           // with the adjusted bottom
    std::array<SelectorRow, kSelectorRows> rows{};
};

// The rows of the client rectangle: h = ceil(height / 5), rows sharing
// their borders. The mask boxes are s x s with the texts' widths, placed
// from the right of the label area with gaps of one and three dialog units
// (du1, du3 in pixels).
LUMIVEX_DOCUMENT_CORE_EXPORT SelectorLayout LayOutSelector(const Rect& client, int s, int useTextWidth,
                                                           int reverseTextWidth, int du1, int du3);

struct SelectorHit {
    enum Kind { None, UseBox, ReverseBox, ShowRow, SelectRow } kind = None;
    int row = -1;
};

LUMIVEX_DOCUMENT_CORE_EXPORT SelectorHit SelectorHitTest(const SelectorLayout& layout, const SelectorState& s,
                                                         Point client);

// What a released click does: toggle a mask flag (code 101 or 102 of
// 0x4A0), set the display channel or the palette channel; nothing for a
// hidden row, an unchanged channel or the mask row as palette channel.
struct SelectorAction {
    enum Kind { Nothing, ToggleMask, ShowChannel, PaletteChannel } kind = Nothing;
    int value = 0;
};

LUMIVEX_DOCUMENT_CORE_EXPORT SelectorAction SelectorClick(const SelectorHit& hit, const SelectorState& s);

}  // namespace lumivex
