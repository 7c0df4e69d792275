/*
 * Splits the text of a menu item into label and shortcut, measures both parts, and works out the
 * item's image cell and the colours for a scheme. The constructor reads its settings from the
 * registry once, so a later change there does not reach an item that already exists. The widths
 * come from the caller's measuring function, and a separator or an empty part gives zero without
 * calling it.
 */
#include "lumivex/OwnerMenuItem.h"

#include "qorreg/Registry.h"

namespace lumivex {

OwnerMenuColours OwnerMenuColoursOf(int scheme) noexcept {
    if (scheme == 0)
        return {0x444444, 0x191919, 0x282828, 0x444444, 0x282828, 0xC4C4C4, 0x6C6C6C,
                0xDEDEDE, 0x5C5C5C, 0x282828, 0x5C5C5C, 0x282828, 0x5C5C5C};
    return {-1, -1, 0xDCBCA4, -1, -1, -1, -1, -1, 0xDCBCA4, -1, 0xDCBCA4, -1, -1};
}

COwnerMenuItem::COwnerMenuItem(const std::string& text, OwnerMenuItemFlags flags, bool hasImage, Size uiScaledCell)
    : text_(flags.separator ? std::string() : text), flags_(flags), hasImage_(hasImage && !flags.separator) {
    CRegistry::Read("General", "ColorScheme", 0, &scheme_, CRegistry::TYPE_INT);
    int x = 16, y = 15;
    CRegistry::Read("General", "ToolbarImageSizeX", 16, &x, CRegistry::TYPE_INT);
    CRegistry::Read("General", "ToolbarImageSizeY", 15, &y, CRegistry::TYPE_INT);
    // Only a size larger than the base on both axes enlarges the cell.
    if (x > 16 && y > 15) toolbar_ = {x, y};
    // The product is taken in long long so that it cannot overflow before the division. With a
    // toolbar size of 32 by 30, a cell of 20 by 19 becomes 40 by 38.
    cell_ = {static_cast<int>(static_cast<long long>(uiScaledCell.cx) * toolbar_.cx / 16),
             static_cast<int>(static_cast<long long>(uiScaledCell.cy) * toolbar_.cy / 15)};
}

int COwnerMenuItem::GetLabel(std::string& label) const {
    const std::size_t tab = text_.find('\t');
    label = tab == std::string::npos ? text_ : text_.substr(0, tab);
    return static_cast<int>(label.size());
}

int COwnerMenuItem::GetShortcut(std::string& shortcut) const {
    const std::size_t tab = text_.find('\t');
    // Without a tab the whole text is the label and the shortcut is empty.
    shortcut = tab == std::string::npos ? std::string() : text_.substr(tab + 1);
    return static_cast<int>(shortcut.size());
}

// Only the first ampersand goes, so "&Open" is measured as "Open".
std::string COwnerMenuItem::MeasuredLabel(const std::string& label) {
    std::string out = label;
    const std::size_t amp = out.find('&');
    if (amp != std::string::npos) out.erase(amp, 1);
    return out;
}

int COwnerMenuItem::GetLabelWidth(const Measure& measure) const {
    std::string label;
    if (flags_.separator || GetLabel(label) == 0) return 0;
    return measure(MeasuredLabel(label), flags_.defaultItem);
}

int COwnerMenuItem::GetShortcutWidth(const Measure& measure) const {
    std::string shortcut;
    if (flags_.separator || GetShortcut(shortcut) == 0) return 0;
    return measure(shortcut, flags_.defaultItem);
}

}  // namespace lumivex
