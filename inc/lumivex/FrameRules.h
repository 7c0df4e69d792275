// The main window's rules that need no toolkit: the window list of the
// window menu, the child window's caption, the tool-bar icon size, the side
// bar's stored values, the help topic, the new-document title, the two
// display palettes and the user data folder.
//
// Texts are UTF-8; numbers are formatted in the "C" locale.
#pragma once

#include "lumivex_frame_core/Export.h"
#include "lumivex/ViewInfo.h"
#include "platform/WinTypes.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumivex {

// --- Window list ---

// The first child window's identifier; child i (from 1) has 0xFF00 + i - 1.
inline constexpr int kFirstMdiChildId = 0xFF00;
inline constexpr int kMoreWindowsId = 0xFF09;

struct LUMIVEX_FRAME_CORE_EXPORT WindowListEntry {
    int id = 0;
    std::string text;
    bool checked = false;
    friend bool operator==(const WindowListEntry&, const WindowListEntry&) = default;
};

// The window menu's list for the children's titles in identifier order:
// "&%d %s" for the first nine, the active one (index, -1 for none) checked,
// then "&More windows..." when there are more than nine. With
// escapeAmpersands an "&" of a title is doubled, for menus that read "&" as
// the access-key mark.
LUMIVEX_FRAME_CORE_EXPORT std::vector<WindowListEntry> BuildWindowList(const std::vector<std::string>& titles,
                                                                       int activeIndex, bool escapeAmpersands);

// --- Child caption ---

// Removes the trailing zeros of a decimal number text and then a trailing
// point; a text without a point (an integer) is left as it is.
LUMIVEX_FRAME_CORE_EXPORT void StripZero(std::string& text);

// The zoom code's scale is the view geometry's GetZoomScale (ViewInfo.h).

enum class ImageKind { Gray, Color, Bayer, Honeycomb };

struct LUMIVEX_FRAME_CORE_EXPORT ChildCaptionInfo {
    std::string title;
    int windowNumber = 0;
    ImageKind kind = ImageKind::Gray;
    double zoomScale = 1.0;
    bool hasWindowMask = false;
    bool hasFileMask = false;
    bool maskInUse = true;
    bool maskReversed = false;
    // The file the window mask's image was read from, or the mask file.
    std::string maskPath;
};

// The caption's longest length in UTF-16 units; a longer caption is cut
// there (never inside a character).
inline constexpr std::size_t kMaxCaptionUnits = 515;

LUMIVEX_FRAME_CORE_EXPORT std::string BuildChildCaption(const ChildCaptionInfo& info);

// The caption as it fits the space before the minimise button: the whole
// text when it is narrower than the space; else characters are taken one by
// one while the taken ones with "..." appended are narrower, and the result
// is those with "..." (empty when fewer than two were taken). measure gives
// a text's width in pixels.
LUMIVEX_FRAME_CORE_EXPORT std::string FitCaption(const std::string& text, int space,
                                                 const std::function<int(const std::string&)>& measure);

// --- Child placement ---

// Where a new child window goes, as an offset from the client area's top
// left on both axes: child n (counted from 0 over the children already
// there) goes n steps down and right, and the cascade starts again at the
// corner after clientHeight / (3 * step) steps. step is the child's caption
// height with its frame; a step of 0 or less puts every child in the corner.
LUMIVEX_FRAME_CORE_EXPORT int CascadeOffset(int children, int clientHeight, int step) noexcept;

// The places of the window menu's cascade for `windows` children over a
// client area of width x height: child i at CascadeOffset(i, height, step)
// on both axes, and every child as large as the client allows with the last
// child of its round still wholly inside (the client less that round's
// offsets), as tiling keeps the windows as large as the area allows.
LUMIVEX_FRAME_CORE_EXPORT std::vector<Rect> CascadeRects(int windows, int width, int height, int step);

// The places of the window menu's tiles for `windows` children, front one
// first, over a client area of width x height. The windows stand in
// columns filled from the left, each top to bottom: floor(sqrt(n)) rows
// and n / rows columns, the last column taking the rest; side by side
// (sideBySide, "左右に並べて表示") with rows and columns as counted, one
// above the other ("上下に並べて表示") with the two exchanged, so that two
// windows stand side by side or one above the other. Each place is a whole
// share of the area; the pixels left over stay on the right and below.
LUMIVEX_FRAME_CORE_EXPORT std::vector<Rect> TileRects(int windows, int width, int height, bool sideBySide);

// --- Tool bars and side bar ---

// The icon size of tool bars and menus: the display's scaled base size times
// X / 16 and Y / 15 (truncated), where (X, Y) is the configured size when
// X > 16 and Y > 15, else (16, 15).
LUMIVEX_FRAME_CORE_EXPORT Size ToolbarIconSize(Size displayBase, int configuredX, int configuredY) noexcept;

// The side bar's width at creation: the stored width when it lies within
// 4 .. parentWidth - 4, else the default.
LUMIVEX_FRAME_CORE_EXPORT int RestoreSidebarWidth(int stored, int parentWidth, int defaultWidth) noexcept;
// The folder selected at creation: the one named as stored, else the first.
LUMIVEX_FRAME_CORE_EXPORT int RestoreSidebarFolder(const std::vector<std::string>& folders,
                                                   const std::string& stored) noexcept;

// --- Help and titles ---

inline constexpr unsigned kHelpDefaultTopic = 123202;
inline constexpr unsigned kHelpWorkflowTopic = 137283;
inline constexpr unsigned kHelpPanel1Topic = 144072;
inline constexpr unsigned kHelpPanel2Topic = 144074;

// The topic the help viewer opens for a request: the workflow topic while
// the workflow bar's floating frame is the active window; otherwise the
// default topic becomes the panel's topic while the panel host shows panel
// 1 or 2 (shownPanel 0 for none); other topics stay.
LUMIVEX_FRAME_CORE_EXPORT unsigned ChooseHelpTopic(unsigned topic, bool workflowFrameActive, int shownPanel) noexcept;

// "New%d.fts" with the counter, incremented after each try, until isUnique
// accepts the title.
LUMIVEX_FRAME_CORE_EXPORT std::string NewDocumentTitle(int& counter,
                                                       const std::function<bool(const std::string&)>& isUnique);

// --- Palettes of the 8-bit display ---

using ColourTable = std::array<Colour, 256>;
// Entry (b x 8 + g) x 8 + r with blue levels 0, 64, 128, 255 and green and
// red levels 0, 32, 64, 96, 128, 160, 192, 255.
LUMIVEX_FRAME_CORE_EXPORT const ColourTable& ColorPaletteTable();
// Entry i is (i, i, i).
LUMIVEX_FRAME_CORE_EXPORT const ColourTable& GrayPaletteTable();

// --- Folders ---

// The user data folder $XDG_DATA_HOME/Orlenwick/lumivex10/ (XDG_DATA_HOME
// defaulting to ~/.local/share) with its subfolders "WorkFlow",
// "AutoStretchFilterLibrary" and "Python", made when missing; the program
// folder when it cannot be made. Always ends with a separator.
LUMIVEX_FRAME_CORE_EXPORT std::filesystem::path MakeUserDataFolder(const std::filesystem::path& programFolder);
// The folder of the running program file.
LUMIVEX_FRAME_CORE_EXPORT std::filesystem::path ProgramFolder();

}  // namespace lumivex
