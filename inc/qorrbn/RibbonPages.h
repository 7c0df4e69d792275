// The thirteen ribbon group pages as data: every control of each page in
// template order (which is also the tab order), the command each button
// sends and the rule that enables it.
//
// Places are in dialog units (x, y, width, height) of the page font; the
// user interface turns them into pixels (DialogUnitsToPixels). A page is 46
// dialog units high. Control ids of the page of type t start at 1100 + 100 t;
// the close button is 1000 on every page.
#pragma once

#include "qorrbn_core/Export.h"
#include "qorrbn/RibbonRules.h"
#include "qorrbn/RibbonState.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace lumivex {

enum class RibbonControlKind : std::uint8_t { GroupBox, Button, Separator, CloseButton };
// Large: icon above the caption, centred; small: icon left of the caption,
// both from 4 pixels at the left; small centred: icon and caption centred as
// a pair on one line.
enum class RibbonLook : std::uint8_t { None, Large, Small, SmallCentred };

// Bits of the record's fields, for the extra conditions of a rule.
inline constexpr std::uint16_t kRibbonDocument = 1u << 0;
inline constexpr std::uint16_t kRibbonPanelVisible = 1u << 1;
inline constexpr std::uint16_t kRibbonPreviewDialog = 1u << 2;
inline constexpr std::uint16_t kRibbonWorkFlowRecording = 1u << 3;
inline constexpr std::uint16_t kRibbonWorkFlowPreviewing = 1u << 4;
inline constexpr std::uint16_t kRibbonWorkFlowRunning = 1u << 5;
inline constexpr std::uint16_t kRibbonColorImage = 1u << 6;
inline constexpr std::uint16_t kRibbonUndo = 1u << 7;
inline constexpr std::uint16_t kRibbonOverwrite = 1u << 8;
inline constexpr std::uint16_t kRibbonSelection = 1u << 9;
inline constexpr std::uint16_t kRibbonSelectionWhole = 1u << 10;
inline constexpr std::uint16_t kRibbonClipboardImage = 1u << 11;
inline constexpr std::uint16_t kRibbonMask = 1u << 12;
inline constexpr std::uint16_t kRibbonUseMask = 1u << 13;
inline constexpr std::uint16_t kRibbonPsfStars = 1u << 14;

// A button's enable rule: a base letter and the fields that must also be
// set or clear.
//   R document ready: bDocument set; bPanelVisible, bPreviewDialog,
//     bWorkFlowPreviewing and bWorkFlowRunning clear.
//   S selection ready: as R without looking at bPreviewDialog.
//   N no preview: bPreviewDialog clear.
//   A always.
struct RibbonEnableRule {
    char letter = 'A';
    std::uint16_t mustBeSet = 0;
    std::uint16_t mustBeClear = 0;
};

struct RibbonPlace {
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct RibbonControlDef {
    int id;
    RibbonControlKind kind;
    const char* text;  // the group title or the button's caption; empty otherwise
    RibbonPlace place;
    int icon;  // index in the page's strips; -1 for controls without one
    RibbonLook look;
    int toggle;            // the button's toggle flag
    int command;           // the WM_COMMAND id a click sends; 0 for other controls
    const char* name;      // the command-by-name protocol's "menu" name; empty where it has none
    const char* menuItem;  // the main window's menu item of the command (its last level)
    const char* shortcut;  // that item's shortcut text, empty without one
    const char* toolTip;   // for a command no menu carries: its tool tip
    RibbonEnableRule rule;
};

struct RibbonPageDef {
    eSEMIDLG_TAB_TYPE type;
    const char* className;
    const char* tabTitle;  // the tab's title and tooltip
    int templateId;        // 17001 + type
    int widthDlu;          // the page's width in dialog units (46 high)
    int stripNormal;       // icon strip resources: colour and grey
    int stripDisabled;
    int iconCount;  // icons in each strip
    const char* creationFailure;
    std::span<const RibbonControlDef> controls;
};

inline constexpr int kRibbonPageHeightDlu = 46;

// A page's controls in pixels, in table order, and the page's size.
struct RibbonPageGeometry {
    std::vector<Rect> controls;
    Size size;
};
// The dialog-unit places turned into pixels with the font's base units,
// then widened where a caption needs more room than its place gives:
// buttons that overlap horizontally form a column, which widens by the
// most any of its buttons lacks; everything right of the column (the later
// columns, separators and groups, the close button and the page's right
// edge) moves right by as much, and a group box widens by its columns'
// growth (and by what its own title lacks). minWidth gives the width
// control i needs; 0 where it needs nothing.
[[nodiscard]] QORRBN_CORE_EXPORT RibbonPageGeometry LayOutRibbonPage(const RibbonPageDef& page, int baseX, int baseY,
                                                                     const std::function<int(std::size_t)>& minWidth);

// The pages in type order; an out-of-range type gives null.
QORRBN_CORE_EXPORT std::span<const RibbonPageDef> RibbonPageTable();
QORRBN_CORE_EXPORT const RibbonPageDef* RibbonPage(int type);
// The bar's title and the tab titles (the tooltips are the same texts).
QORRBN_CORE_EXPORT const char* RibbonBarTitle();
QORRBN_CORE_EXPORT const char* RibbonTabTitle(int index);

// Whether a button with the rule is enabled by the record.
[[nodiscard]] QORRBN_CORE_EXPORT bool RibbonRuleEnabled(const RibbonEnableRule& rule,
                                                        const tagRibbonBarUpdateCtrlInfo& info) noexcept;

}  // namespace lumivex
