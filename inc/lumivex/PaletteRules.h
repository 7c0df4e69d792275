// The channel palette's rules without its window: the group its level
// memory works on, the steps of its up-down buttons, the slider messages'
// position and phase, which controls are enabled, the layout of its level
// buttons, the container's centring, and what each request of the
// processing dialogs (main-window message 1185) asks of it.
#pragma once

#include "lumivex_document_core/Export.h"

#include "platform/WinTypes.h"

#include <array>
#include <cstdint>

namespace lumivex {

// 1 (the mask) when the palette channel is the mask and there is one, else
// 0 (the image).
LUMIVEX_DOCUMENT_CORE_EXPORT int PaletteGroup(int paletteChannel, bool hasMask);

// An up-down step of the minimum or maximum: 1 up when the delta is 0 or
// below, else 1 down.
LUMIVEX_DOCUMENT_CORE_EXPORT double StepPaletteLevel(double value, int delta);
// The same for the gamma by 0.01, kept within 0.01 to 9.99.
LUMIVEX_DOCUMENT_CORE_EXPORT double StepPaletteGamma(double gamma, int delta);

// The slider's report: the thumb position in the low word and the phase
// (2 press, 3 drag, 4 release) in the high word.
struct SliderReport {
    int position = 0;
    int phase = 0;
};
LUMIVEX_DOCUMENT_CORE_EXPORT SliderReport DecodeSliderReport(std::uint32_t value);
// Presses and releases switch the view's simplified drawing on and off.
inline bool SliderPhaseTellsView(int phase) noexcept { return phase == 2 || phase == 4; }

// What the palette knows when it sets its controls' states. Without a
// preview dialog the dialog flags count as 1, 1 and 0.
struct PaletteInputs {
    bool levelEnable = true;      // the dialog lets the level controls work
    bool otherImageOpen = false;  // the dialog has another image window open
    bool validImage = false;      // the selector holds a document image
    bool hasDocument = false;     // a target document exists
    bool hasMemory = false;       // its level memory of the current group is set
    bool zoomUp = false, zoomDown = false;
    bool idle = true;  // no processing dialog open, the workflow neither previews nor runs
};

struct PaletteEnables {
    bool levels = false;  // ranges, histogram, slider, edits, up-downs
    bool zoomIn = false, zoomOut = false;
    bool levelButtons = false;
    bool undo = false, clear = false;
    bool settings = false;
    // The selection-mask buttons; without a document their state stays.
    bool maskButtonsChange = false;
    bool maskButtons = false;
};
LUMIVEX_DOCUMENT_CORE_EXPORT PaletteEnables PaletteEnabling(const PaletteInputs& in);

// The six level buttons (in client coordinates, rows of three) get the
// width (right of button 2 - left of button 0 + 1) / 3 each, abutting from
// the left of the first of their row; the three buttons below take the
// left and right of the first row's.
LUMIVEX_DOCUMENT_CORE_EXPORT void LayOutLevelButtons(std::array<Rect, 6>& level, std::array<Rect, 3>& lower);

// The container's x for its panel: centred while the panel is narrower than
// the parent's client area, else 0.
inline int ContainerPanelX(int parentWidth, int panelWidth) noexcept {
    return panelWidth < parentWidth ? (parentWidth - panelWidth) / 2 : 0;
}

// The requests of message 1185 (wParam 201 to 205).
struct PaletteRequest {
    enum Kind { Nothing, Refresh, ClearMemory, BackupMemory, RestoreBackup } kind = Nothing;
    // For Refresh: UpdateChannelPalette's arguments.
    bool forceHistogram = false;
    bool light = false;
    int histogramFlag = 1;
};
LUMIVEX_DOCUMENT_CORE_EXPORT PaletteRequest PaletteRequestFor(std::intptr_t wParam);

}  // namespace lumivex
