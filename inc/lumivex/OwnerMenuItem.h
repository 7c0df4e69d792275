// One item of a popup menu as the program draws it itself: its label and
// shortcut, its flags, the colour scheme and the icon cell, free of any
// toolkit. The main window's style measures and paints items from it.
//
// An item reads General\ColorScheme (0, the default, is the dark scheme) and
// General\ToolbarImageSizeX/Y each time one is built, so a changed setting
// applies to the next item.
#pragma once

#include "lumivex_frame_core/Export.h"
#include "platform/WinTypes.h"

#include <functional>
#include <string>

namespace lumivex {

struct OwnerMenuItemFlags {
    bool separator = false;
    bool checked = false;
    bool disabled = false;
    bool defaultItem = false;  // drawn and measured in bold
};

// The colours of an item (0x00BBGGRR); in the light scheme the "system"
// entries are left to the toolkit's palette and hold -1 here.
struct OwnerMenuColours {
    long long selectedBorder, selectedFill, gutter, menu, separator, text, disabledText, checkBorder, checkFillDisabled,
        checkFillSelected, checkFill, silhouetteSelected, silhouetteDisabled;
};
LUMIVEX_FRAME_CORE_EXPORT OwnerMenuColours OwnerMenuColoursOf(int scheme) noexcept;

class LUMIVEX_FRAME_CORE_EXPORT COwnerMenuItem {
public:
    // The item's full text (label, optionally a tab and the shortcut text);
    // a separator has none. uiScaledCell: the tool-bar image size scaled to
    // the screen and the user's tool-bar factor.
    COwnerMenuItem(const std::string& text, OwnerMenuItemFlags flags, bool hasImage, Size uiScaledCell);

    // The text before the first tab (or all of it); returns its length.
    int GetLabel(std::string& label) const;
    // The text after the first tab; empty and 0 without one.
    int GetShortcut(std::string& shortcut) const;
    // Widths in the measurer's font (which gets the bold flag): 0 for a
    // separator or an empty text; the label without its first "&".
    using Measure = std::function<int(const std::string& text, bool bold)>;
    int GetLabelWidth(const Measure& measure) const;
    int GetShortcutWidth(const Measure& measure) const;

    const OwnerMenuItemFlags& Flags() const noexcept { return flags_; }
    bool HasImage() const noexcept { return hasImage_; }
    int ColorScheme() const noexcept { return scheme_; }
    bool IsDark() const noexcept { return scheme_ == 0; }
    Size ToolbarImageSize() const noexcept { return toolbar_; }
    // trunc(uiScaledCell x tool-bar image size / 16 x 15) per axis.
    Size IconCell() const noexcept { return cell_; }

    // The label as measured: its first "&" removed.
    static std::string MeasuredLabel(const std::string& label);

private:
    std::string text_;
    OwnerMenuItemFlags flags_;
    bool hasImage_;
    int scheme_ = 0;
    Size toolbar_{16, 15};
    Size cell_{16, 15};
};

}  // namespace lumivex
