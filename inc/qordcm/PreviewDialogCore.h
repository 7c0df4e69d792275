// The live preview of a processing dialog without a toolkit: band-by-band
// passes through the views' progressive redraw, the deferred OK and Cancel,
// the saved display levels and history, the histogram preview of the sampled pixels and
// the CTRL key table of the image window.
//
// A PreviewDialogCore works for one ImageDialogCore (the dialog whose
// operations it runs) and reaches its window through PreviewHooks: posting
// WM_UPDATE_PREVIEW to the dialog itself, pumping the waiting messages, the
// check box and the cursor. The Qt face (QorPreviewDialog.h) is both.
//
// Re-entry. Passes pump messages between bands, so handlers run inside a
// pass: a pass never starts while one runs (the running flag), StartPreView
// never nests anywhere in the process (one process-wide guard), and OK or
// Cancel pressed during a pass are deferred through the pending-close code
// and carried out by the pass right after its pump. Messages are pumped only
// between bands and between the rows of the histogram preview.
#pragma once

#include "qordcm_core/Export.h"

#include "qordcm/ImageDialogCore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CLumivexDocInterface;

namespace lumivex {

class ImageHistoryNode;

// Virtual-key codes of the key table (the values of the system's codes).
enum PreviewKey : int {
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyPadPlus = 0x6B,
    kKeyPadMinus = 0x6D,
    kKeyPlus = 0xBB,  // the plus/equals key
    kKeyMinus = 0xBD,
};

class QORDCM_CORE_EXPORT PreviewHooks {
public:
    virtual ~PreviewHooks();
    // Validates the values; forPreview 1 before a preview, 0 at OK.
    [[nodiscard]] virtual int CheckValues(int forPreview);
    virtual void OnPreViewStart();
    // A pass finished all bands, the preview is off, or the undo copy failed.
    virtual void OnPreViewEnd();

    // Posts WM_UPDATE_PREVIEW to the dialog itself (a later pass).
    virtual void PostUpdatePreview() = 0;
    // Dispatches every waiting message, each first offered to the key table.
    virtual void PumpMessages() = 0;
    // The check box follows the preview flag.
    virtual void SetPreviewCheck(bool on);
    // The preview cursor while bands are processed; false restores the
    // cursor saved at initialisation.
    virtual void SetPreviewCursor(bool preview);
};

class QORDCM_CORE_EXPORT PreviewDialogCore {
public:
    static constexpr int kBandFactor = 40;
    static constexpr const char* kPaletteSection = "ChannelPalette";

    PreviewDialogCore(ImageDialogCore& dialog, PreviewHooks& hooks);
    ~PreviewDialogCore();
    PreviewDialogCore(const PreviewDialogCore&) = delete;
    PreviewDialogCore& operator=(const PreviewDialogCore&) = delete;

    // Before the window exists: the dialog's own histogram sampling (when
    // used) goes onto both images, and with a main window 1170 tells it of
    // the dialog. After the window is gone, EndModeless sends 1171.
    void BeginModeless();
    // The preview's part of OnInitDialog after the base's: the question
    // 7108 for images not held in memory, the views updated, the levels
    // saved.
    void InitPreview();
    // The first paint starts the first preview.
    void OnPaint();
    // The check box changed (after UpdateData).
    void OnChkPreview();
    void StartPreView();
    void EndPreView();
    // One pass (WM_UPDATE_PREVIEW).
    msg::LRESULT OnPreView();
    void OnOK();
    void OnCancel();
    // When the window is destroyed: the general histogram sampling back on
    // both images, 1171 to the main window when it was told of the start.
    void OnDestroy();
    // The key table; true when the key was consumed.
    bool PreviewTranslateKey(int key, unsigned modifiers, bool down);

    void SaveLevel();
    void SetOrgLevel();
    // Cancel: the levels and the history of the image as the dialog found
    // them (a button of the dialog may have recorded a step meanwhile).
    void RestoreOnCancel();
    void CalcHistogram();
    // The message to every view of the preview's target document.
    msg::LRESULT SendMsgToView(std::uint32_t message, msg::WPARAM wParam, msg::LPARAM lParam);
    // The document the main window names on 1050, else the dialog's own.
    CLumivexDocInterface* GetPreviewDoc() const;

    int IsPreView() const noexcept { return previewOn_; }
    void SetPreView(int on) noexcept { previewOn_ = on; }
    int IsRunning() const noexcept { return running_; }
    int PendingClose() const noexcept { return pendingClose_; }
    int IsImageModified() const noexcept { return imageModified_; }
    int IsRefPtOnPreviewOK() const noexcept { return refPtOnPreviewOK_; }
    void SetRefPtOnPreviewOK(int on) noexcept { refPtOnPreviewOK_ = on; }
    void SetUseDialogHistogram(int use) noexcept { useDlgHistogram_ = use; }
    int UsesDialogHistogram() const noexcept { return useDlgHistogram_; }
    void SetBand(int factor, int mode) noexcept { bandFactor_ = factor, bandMode_ = mode; }
    bool MainFrameTold() const noexcept { return mainFrameTold_; }
    const std::array<std::array<double, 3>, 3>& SavedLevels() const noexcept { return levels_; }

    // True while a StartPreView runs anywhere in the process.
    static bool IsStarting() noexcept;

private:
    // PreImageProc when pending, ImageProc, the blend; one rectangle.
    void ProcessRect(const CRect& rect);
    void SetCullParam(const char* ratioName, const char* minName);

    ImageDialogCore& dialog_;
    PreviewHooks& hooks_;
    int previewOn_ = 1;
    int preProcPending_ = 1;
    ImageDialogCore::ImagePtr undoRef_;
    int firstPaint_ = 1;
    int imageModified_ = 0;
    int pendingClose_ = 0;
    int running_ = 0;
    int bandFactor_ = kBandFactor;
    int bandMode_ = 0;
    bool mainFrameTold_ = false;
    int refPtOnPreviewOK_ = 0;
    int useDlgHistogram_ = 0;
    // Minimum, maximum and gamma of up to three planes.
    std::array<std::array<double, 3>, 3> levels_{};
    int savedPlanes_ = 0;
    // The image's newest step when the dialog opened.
    std::shared_ptr<ImageHistoryNode> savedHead_;
};

}  // namespace lumivex
