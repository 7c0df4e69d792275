// The commands that show and hide the panel window's two panels over the
// work area (RAW development, which the menu calls the composite panel,
// and the processing panel), their enabling, and the main window's switch
// into and out of panel display (message 1203).
//
// While a panel shows, the main window's bars are hidden and dropped files
// refused; leaving panel display brings back exactly the bars that were
// shown. The panel window is reached through IPanelHost; a program without
// one keeps the commands disabled.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/MainWindowCommands.h"

#include <memory>
#include <string>
#include <vector>

class CLumivexDoc;
class CVmManager;

namespace lumivex {

inline constexpr unsigned kPanelRawDevCommand = 23402;
inline constexpr unsigned kPanelProcCommand = 23403;
inline constexpr unsigned kPanelProcNoImageCommand = 23405;
inline constexpr unsigned kPanelModeMessage = 1203;

// What the main window does for panel display.
class LUMIVEX_DOCUMENT_CORE_EXPORT IPanelFrame {
public:
    virtual ~IPanelFrame();
    virtual IPanelHost& Panels() = 0;
    virtual std::shared_ptr<CVmManager> Manager() const = 0;
    virtual msg::WindowHandle Window() const = 0;
    virtual std::string UserDataFolder() const = 0;
    // The side bar shows and its selected item is the one of index 2.
    virtual bool SideBarOnThirdItem() const = 0;
    // The bars in a fixed order.
    virtual int BarCount() const = 0;
    virtual bool IsBarVisible(int bar) const = 0;
    virtual void ShowBar(int bar, bool show) = 0;
    virtual void SetAcceptDrops(bool accept) = 0;
    virtual void UpdateRibbon() = 0;
    virtual void UpdateChannelPalette() = 0;
    // The panel window could not be made.
    virtual void ReportPanelFailure() = 0;
    virtual bool IsPreviewDialogOpen() const = 0;
    // Null: the program has no workflow bar.
    virtual const IWorkFlowBar* WorkFlowBar() const = 0;
};

// The main window's panel commands; it keeps the bars hidden for panel
// display.
class LUMIVEX_DOCUMENT_CORE_EXPORT PanelCommands {
public:
    explicit PanelCommands(IPanelFrame& frame) : frame_(frame) {}

    // Command 23403 on the document (its image held shared by the panel);
    // in history editing it acts on the processing target when that
    // stands at the end of its flow, else not at all.
    void OnPanelProc(CLumivexDoc& doc);
    // Command 23402.
    void OnPanelRawdev();
    // Command 23405: the processing panel without a source image.
    void OnPanelProcNoImage();
    // Message 1203: not 0 enters panel display, 0 leaves it.
    void OnPanelMode(int enter);

    // The enabling of 23402, 23403 and 23405 (disabled for another id).
    CommandUi OnUpdatePanelCommand(unsigned id) const;

    bool IsPanelDisplay() const noexcept { return inPanelDisplay_; }

private:
    // Makes the panel window when missing; false (reported) when it cannot
    // be made.
    bool EnsurePanelWindow(const std::shared_ptr<CVmManager>& manager);
    void ShowProcessing(int firstValue, int sourceKind, std::shared_ptr<CZylImage> image, int sideBar,
                        const std::shared_ptr<CVmManager>& manager);

    IPanelFrame& frame_;
    std::vector<int> hiddenBars_;
    bool inPanelDisplay_ = false;
};

}  // namespace lumivex
