// The RAW-development panel's file panes without a toolkit: the five kinds
// of frame with their captions and library controls, the layout of the
// header row and the columns, the library captions that shrink to fit, the
// rules for adding and discarding, the report of files that could not be
// added, and the panes' settings with the stored lists.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qorpnl/PanelHostModel.h"
#include "qorpnl_core/Export.h"

namespace lumivex::pnl {

enum LibraryControl { kNoLibrary = 0, kLibraryButton = 1, kLibraryCheck = 2 };

struct PaneKind {
    const char* caption;  // "ライト" ...
    const char* addTip;   // the add button's tooltip
    int library;          // LibraryControl
    int filterKind;       // the file-open dialog's filter
    std::int64_t cacheDefault;
};

constexpr int kPaneCount = 5;
// The kind of a panel file type 0 to 4 (the light pane's outside).
QORPNL_CORE_EXPORT const PaneKind& PaneInfo(int type);

// The library control's caption in one of the four variants (0: caption,
// "ライブラリ", particle and verb; 1: without the caption; 2: "ライブラリ"
// and the verb; 3: "ライブラリ" alone); empty for a pane without one.
QORPNL_CORE_EXPORT std::string LibraryCaption(int type, int variant);
// What is measured with the caption: one space for a check box, four
// ideographic spaces for a push button.
QORPNL_CORE_EXPORT std::string LibraryPad(int type);

// The pane's caption band: "%s ( %s )" with the caption and the usable
// checked count over the count, or "ライブラリ使用" while the library is used.
QORPNL_CORE_EXPORT std::string PaneBandText(int type, bool libraryUsed, int usable, int count);

struct FilePaneRects {
    ZoneRect folder, more, fewer, slider, listBand;
    std::array<ZoneRect, kPaneCount> band{}, add{}, list{}, library{};
    int libraryVariant = 0;
};

// Text measures for the library captions (font 0, one line).
struct CaptionMeasure {
    std::function<int(const std::string&)> width;
    int textHeight = 0;
    int checkBoxPart = 0;  // a check box's width left of its text
};

// The layout over the client rectangle with `count` visible panes; `bandHeight`
// the caption band's height (0: header height - 1) and `headerHeight` the
// header row's. The library controls take the widest variant that fits
// every visible pane (the narrowest is placed regardless).
QORPNL_CORE_EXPORT FilePaneRects LayoutFilePanes(const ZoneRect& client, int count, int bandHeight, int headerHeight,
                                                 const CaptionMeasure& measure);

// A file of this type code can be added (not unknown, scanner, clipboard
// or movie).
QORPNL_CORE_EXPORT bool IsAddableFileType(int fileType);
// Adding or removing a file of the type makes the processed light frames
// stale (darks, flats and defects always; darks for flats while there are
// flats).
QORPNL_CORE_EXPORT bool DiscardsProcessedLights(int type, bool flatListEmpty);
// The pane under a dropped point.
QORPNL_CORE_EXPORT int DropPane(int x, int width, int count);
// The progress position after the k-th of n files.
inline int AddProgress(int k, int n) { return n > 0 ? (1 + 100 * k) / n : 0; }

// The files that could not be added, as the message lists them: the first
// three, then "..." once.
class QORPNL_CORE_EXPORT AddFailures {
public:
    void Add(const std::string& shown);
    bool Empty() const noexcept { return count_ == 0; }
    int Count() const noexcept { return count_; }
    // "画像ファイルが読み込めません：" with the list.
    std::string Message() const;

private:
    std::string list_;
    int count_ = 0;
};

// The panes' settings in "PanelRawDevFile".
struct QORPNL_CORE_EXPORT FilePaneSettings {
    static constexpr const char* kSection = "PanelRawDevFile";
    int paneCount = 3;  // 1 to 5
    int charSize = 2;   // 0 to 4
    // save: write, else read (clamped).
    void Update(bool save);
    // "VmDibMaxCount%d": the display cache's capacity, at least 1.
    static std::int64_t CacheCapacity(int type);
};

// One list as stored under "PanelRawDevFile\ImageFileList%d".
struct QORPNL_CORE_EXPORT StoredFileList {
    int sortType = 1;
    std::vector<std::pair<bool, std::string>> files;  // check, path
    bool useLibrary = false;

    static std::string Key(int type);
    // Reads the list: the sort order back to file name (its direction
    // kept), the entries up to the first malformed one, "UseLibrary" for a
    // pane with a check box.
    static StoredFileList Read(int type);
    // Replaces the stored list (the key is deleted first, so that a list
    // that shrank leaves no entries behind); false when a write fails.
    bool Write(int type) const;
};

// --- The frames' consistency before a run ---

// What the check reads of one item.
struct FrameFacts {
    bool checked = false;
    int iso = 0;
    double exposure = 0.0;  // the shutter text as a number
    int width = 0, height = 0;
};

struct PaneFacts {
    bool skip = false;  // no checked files, or the pane uses its library
    std::vector<FrameFacts> items;
};

class CPanelBaseDIB;
// The facts of a listed item from its record.
QORPNL_CORE_EXPORT FrameFacts FactsOf(const CPanelBaseDIB& record, bool checked);
// The shutter text read as a decimal number ("1/125 sec." is 1, "30 sec."
// 30); 0 without one.
QORPNL_CORE_EXPORT double ExposureFromShutterText(const std::string& text);
// The lines naming what differs within the panes and between darks and
// their frames; empty when everything agrees.
QORPNL_CORE_EXPORT std::string ConsistencyReport(const std::array<PaneFacts, kPaneCount>& panes);
// The question asked with a report.
inline std::string ConsistencyQuestion(const std::string& report) { return report + "\n処理を続けますか ?"; }

}  // namespace lumivex::pnl
