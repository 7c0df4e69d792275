// The panel host's mode logic: which of the two panels shows, the records
// of a switch, the save question before the processing panel takes another
// image, and the main window's switch into and out of panel display.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qorpnl_core/Export.h"

class CZylImage;

namespace lumivex::pnl {

enum PanelMode { kNoPanel = 0, kRawDevPanel = 1, kProcPanel = 2 };

// The answer of a save question.
enum SaveState { kSaveCancelled = 0, kNothingSaved = 1, kSaved = 2 };

// Operation-guide requests of a switch.
inline constexpr int kGuideShow = 1;
inline constexpr int kGuideHide = 2;

struct PanelChangeRawDev {
    int nFileMode = -1;  // 0: add pFiles to the light list, checked
    const std::vector<std::string>* pFiles = nullptr;
    int nOperationGuide = 0;
};

struct PanelChangeProc {
    int bShowRawDevButton = 1;
    // -1 keep, 0 load strFile, 1 a plain image, 2 an image window's image,
    // 3 stop and detach.
    int nSource = -1;
    std::string strFile;
    std::shared_ptr<CZylImage> spImage;
    int nOperationGuide = 0;
};

// The two panels as the host drives them.
class QORPNL_CORE_EXPORT IPanelPair {
public:
    virtual ~IPanelPair();
    virtual bool IsRawDevVisible() const = 0;
    virtual bool IsProcVisible() const = 0;
    virtual void ShowRawDev(bool show) = 0;
    virtual void ShowProc(bool show) = 0;
    virtual void AddRawDevFiles(const std::vector<std::string>& files) = 0;
    // The control bar's guide flag (0 or 1), applied.
    virtual void SetRawDevGuide(int flag) = 0;
    virtual void SetProcGuide(int flag) = 0;
    virtual void ShowRawDevPanelButton(bool show) = 0;
    virtual bool IsProcModified() const = 0;
    // The processing panel's save question for its processed image.
    virtual SaveState AskSaveProc() = 0;
    // Loads the file (empty: loads nothing and stops the worker).
    virtual void SetProcImage(const std::string& file, bool showReference, bool showProcessed) = 0;
    virtual void SetProcImage(const std::shared_ptr<CZylImage>& image, bool showReference, bool showProcessed) = 0;
    // The image-window link of the processing panel (null: none).
    virtual void SetProcWindowImage(const std::shared_ptr<CZylImage>& image) = 0;
};

class QORPNL_CORE_EXPORT PanelHostModel {
public:
    // `panelShown` carries the main window's message 1203: 1 when a panel
    // becomes visible while none was, 0 when the panels are to be hidden.
    PanelHostModel(IPanelPair& panels, std::function<void(int)> panelShown)
        : panels_(panels), panelShown_(std::move(panelShown)) {}

    // Records: mode 1 a PanelChangeRawDev, mode 2 a PanelChangeProc, or null.
    void OnPanelChange(int mode, const void* record);
    void OnPanelChange(int mode, const PanelChangeRawDev& record) { OnPanelChange(mode, &record); }
    void OnPanelChange(int mode, const PanelChangeProc& record) { OnPanelChange(mode, &record); }
    int GetVisiblePanel() const;
    bool IsModified() const { return panels_.IsProcModified(); }
    SaveState SaveModified();
    // The host closes: the main window leaves panel display first.
    void OnClose();

private:
    void ApplyGuide(int request, bool raw);

    IPanelPair& panels_;
    std::function<void(int)> panelShown_;
};

// The panel frame's zones in client coordinates.
struct ZoneRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const ZoneRect&, const ZoneRect&) = default;
};

struct PanelLayoutInput {
    ZoneRect client;
    int ctrlWidth = 300;
    // -1: no file pane.
    int fileListHeight = -1;
    int fileListMinHeight = 20;
    // The tool buttons' sizes, top to bottom, with the gap after each.
    struct Button {
        int width = 38, height = 36, gapAfter = 0, align = 0;
    };
    std::vector<Button> buttons;
    bool sideBySide = false;
    // The linked views one above the other instead of side by side.
    bool stacked = false;
};

struct PanelLayoutResult {
    ZoneRect ctrl, filePane, imageArea, processedView, referenceView;
    std::vector<ZoneRect> buttons;
    int fileListHeight = -1;
};

// The file pane's height raised to its minimum and cut to the client
// height when that is positive.
QORPNL_CORE_EXPORT int ClampFileListHeight(int height, int minHeight, int clientHeight);
QORPNL_CORE_EXPORT PanelLayoutResult PanelLayout(const PanelLayoutInput& in);
// The six tool buttons with the gaps of the frame for a UI ratio.
QORPNL_CORE_EXPORT std::vector<PanelLayoutInput::Button> ToolButtons(double ratio);

// The frame base's command codes.
enum FrameProcCode : int {
    kProcGuideOverlay = 0,
    kProcClearOverlay = 1,
    kProcShowProcessed = 6,
    kProcShowReference = 7,
    kProcRefreshFiles = 10,
    kProcRefreshButtons = 11,
    kProcSetGuideValue = 12,
    kProcGetGuideValue = 13,
    kProcGuideLimit = 20,
    kProcDisposingFirst = 46,
    kProcDisposingLast = 55,
};

}  // namespace lumivex::pnl
