// The model of one image-file list of the RAW-development panes: the items
// in their sort order, insert positions, sorting, checks and the usable
// count under the guide-state limit, the badges, marks and text rows an item
// shows, and the context menu's entries for the list's kind. No toolkit:
// the list view and its delegate bind to it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qorpnl/PanelDib.h"
#include "qorpnl_core/Export.h"

namespace lumivex::pnl {

// Panel file types of the five lists.
enum PanelFileType { kLight = 0, kDark = 1, kFlat = 2, kFlatDark = 3, kPixelMapping = 4 };

// The caption of a list kind ("ライト" ...); empty outside 0 to 4.
QORPNL_CORE_EXPORT std::string ListCaption(int type);

struct GuideLimit {
    bool on = false;
    double value = 0.0;
};

// What the frame knows of an item's processed (developed) image.
struct ProcessedRecord {
    double shiftX = 0.0, shiftY = 0.0, angle = 0.0;
    std::string outputPath;  // the developed file
};

// The files whose thumbnails are still to be made, in their order, each
// entry the list type and the path as "%d:%s".
class QORPNL_CORE_EXPORT FileLoadQueue {
public:
    void Push(int type, const std::string& path);
    // Takes out the entry of the type and path (letter case aside); false
    // when there is none.
    bool Take(int type, const std::string& path);
    // Takes out the first entry and splits it; false when the queue is
    // empty or the entry has no type before a colon (that entry is dropped).
    bool TakeFirst(int* type, std::string* path);
    // Drops every entry of a type (-1: every entry), or only those of the
    // path when one is given.
    void Drop(int type, const std::string& path = {});
    bool Empty() const noexcept { return entries_.empty(); }
    std::size_t Size() const noexcept { return entries_.size(); }
    const std::deque<std::string>& Entries() const noexcept { return entries_; }

private:
    std::deque<std::string> entries_;
};

// What the list asks of the panel that owns it.
class IFileListOwner {
public:
    virtual ~IFileListOwner() = default;
    virtual void SelectFile(int type) = 0;
    // step +1: the next visible pane, -1: the previous one (wrapping).
    virtual void MovePane(int type, int step) = 0;
    virtual void RemoveSelectedFiles(int type) = 0;
    // type -1: every list.
    virtual void RemoveAllFiles(int type) = 0;
    virtual void RefreshFiles(bool guideStates) = 0;
    // Makes the thumbnail of a queued item before the queue reaches it.
    virtual bool LoadQueuedFile(int type, const std::string& path) = 0;
    // Every list empty (a list using the calibration library counts as empty).
    virtual bool AllListsEmpty() const = 0;
    // The processed-image record of a path (null: none) and the guide limit.
    virtual const ProcessedRecord* Processed(const std::string& path) = 0;
    virtual GuideLimit Limit() = 0;
    // A check changed by a click or the space bar.
    virtual void CheckChanged(int type) = 0;
};

struct FileListItem {
    std::string path;
    std::string text;  // the file name with its extension
    std::shared_ptr<CPanelVmDIB> record;
    bool checked = false;
    bool selected = false;
    bool fullImage = false;
    // Set once the source could not be read: the item shows its failure
    // mark and is not read again.
    bool readFailed = false;
    std::int64_t guideTime = 0;  // ns since the epoch of the measured file
    std::int64_t cacheTime = 0;
    bool HasBitmap() const { return record && !record->IsEmpty(); }
    // Julian day of the shooting start, when the header gives one.
    std::optional<double> ShotTime() const;
    double Guide() const { return record ? record->dGuideValue : -1.0; }
};

enum class StateMark { None, Failure, GuideOver, NotProcessed };

struct MarkStyle {
    const char* text;                      // UTF-8
    std::uint32_t textColour, backColour;  // COLORREF 0x00BBGGRR
};

struct MenuEntry {
    int id = 0;  // 0: a separator
    std::string text;
    bool enabled = true;
    bool checked = false;
};

class QORPNL_CORE_EXPORT ImageFileListModel {
public:
    // Menu commands.
    enum : int {
        kSortDate = 32771,
        kSortName = 32772,
        kSortGuide = 32773,
        kAscending = 32774,
        kDescending = 32775,
        kClearSelected = 32776,
        kClearAll = 32777,
        kClearAllLists = 32778,
        kOpenProcessedFolder = 32784,
        kCheckAllOn = 32785,
        kCheckAllOff = 32786,
        kSortBrightness = 32789,
    };
    // Colours (COLORREF).
    static constexpr std::uint32_t kText = 0xC4C4C4, kBack = 0x282828, kDisabledText = 0x6B6B6B;
    static constexpr std::uint32_t kBadgeGrey = 0x606060, kBadgeRed = 0x4040D8;
    static constexpr std::uint32_t kThumbFrame = 0x6B6B6B, kThumbFrameDisabled = 0x101010;

    explicit ImageFileListModel(int type, std::shared_ptr<CVmManager> manager = {});

    int GetType() const noexcept { return type_; }
    int GetCount() const noexcept { return int(items_.size()); }
    const FileListItem& Item(int index) const { return items_.at(std::size_t(index)); }
    FileListItem& Item(int index) { return items_.at(std::size_t(index)); }
    int GetSortOrder() const noexcept { return sortOrder_; }
    void SetSortOrder(int order) noexcept { sortOrder_ = order; }

    // The new item's index, the index of the same path already listed
    // (letter case aside), or -1 for an empty path or a missing file.
    int AddImageFile(const std::string& path, bool checked);
    bool RemoveItem(int index);
    int IndexOfPath(const std::string& path) const;

    bool CanSortBy(int order) const;
    // Re-sorts by the current order (stable; checks and selections follow
    // their items).
    void Sort();

    int GetUsableCheckCount(GuideLimit limit) const;

    // A click in the check column of an item: its check toggles; when the
    // item is one of several selected, every selected item takes the new
    // state. The rows changed.
    std::vector<int> ToggleCheck(int index);
    void SetAllChecks(bool on);
    std::vector<int> SelectedIndexes() const;

    // Item height from the font's text height and external leading and the
    // UI-size ratio.
    static int ItemHeight(int textHeight, int externalLeading, double ratio);
    // Thumbnail size of a w x h image under the bound (twice the item
    // height for a source, once for a processed image).
    static void ThumbnailSize(int width, int height, int bound, int* outWidth, int* outHeight);
    // The average brightness from per-plane means, as stored.
    static double Brightness(const std::vector<double>& planeMeans);

    // Row 1's badge: the extension in capitals (empty: no badge) and its colour.
    std::string BadgeText(int index) const;
    std::uint32_t BadgeColour(int index, bool rawFile, bool disabled) const;
    // The light list's state mark; None for other lists.
    StateMark Mark(int index, const ProcessedRecord* processed, GuideLimit limit) const;
    static MarkStyle Style(StateMark mark);
    std::string Row2(int index) const;
    std::string Row3(int index, const ProcessedRecord* processed) const;

    // The context menu: `clickedItem` the item under the pointer (-1: none);
    // `allListsEmpty` over every list of the panel.
    std::vector<MenuEntry> ContextMenu(int clickedItem, bool allListsEmpty) const;
    // The sort commands: the new order; other commands change nothing and
    // give false.
    bool ApplySortCommand(int id);
    // The question asked before a clear command: the item's text up to its
    // "(" with "します。".
    static std::string ClearQuestion(const std::string& menuText);

private:
    int InsertPosition(const FileListItem& item) const;

    int type_;
    std::shared_ptr<CVmManager> manager_;
    int sortOrder_ = 1;
    std::vector<FileListItem> items_;
};

}  // namespace lumivex::pnl
