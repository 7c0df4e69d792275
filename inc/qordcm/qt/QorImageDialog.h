// CQorImageDialog, the base of every processing dialog, and
// CQorPreviewDialog and CQorModelessDialog, the bases of the dialogs that
// preview their result live: thin Qt faces over ImageDialogCore and
// PreviewDialogCore, which hold the logic (see their headers).
//
// A derived dialog builds its controls, exchanges their values in
// DoDataExchange and overrides the core's operations (ImageProc, SetCmd,
// ...). The standard buttons end the dialog through OnOK and OnCancel; the
// dialog ends with 1 (OK) or 2 (Cancel), as DoModal and DoModeless return.
//
// DoModeless shows the preview dialog without disabling any other window
// and runs a local event loop until the dialog ends: the user can zoom,
// scroll and switch image windows meanwhile. The main window hears 1170
// before the dialog shows and 1171 when it is hidden. While it runs, the
// CTRL keys of the preview's key table pressed in the dialog go to the
// image window (PreviewDialogCore::PreviewTranslateKey).
#pragma once

#include "qordcm/Export.h"

#include "qordcm/ImageDialogCore.h"
#include "qordcm/PreviewDialogCore.h"

#include "qorcst/qt/QorDialog.h"

#include <QCheckBox>
#include <QPointer>

class QEventLoop;

class QORDCM_EXPORT CQorImageDialog : public lumivex::CQorDialog, public lumivex::ImageDialogCore {
    Q_OBJECT
public:
    explicit CQorImageDialog(unsigned templateId = 0, QWidget* parent = nullptr);
    ~CQorImageDialog() override;

    // Runs the dialog modally; the end code.
    [[nodiscard]] virtual int DoModal();

    // --- Window hooks of the core ---
    [[nodiscard]] int UpdateData(int save) override;
    bool HasWindow() const override { return true; }
    bool IsWindowEnabled() const override { return isEnabled(); }
    void EnableWindow(bool enable) override { setEnabled(enable); }
    void EndDialog(int result) override;
    std::string GetWindowText() const override;
    void SetWindowText(const std::string& text) override;
    void SetOkButtonText(const std::string& text) override;
    bool MapDialogRect(CRect& rect) const override;
    unsigned KeyModifiers() const override;

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    // Moves values between the controls and the members; false refuses a
    // control's value. The base exchanges nothing.
    virtual bool DoDataExchange(bool save);
    bool OnInitDialog() override;
};

class QORDCM_EXPORT CQorPreviewDialog : public CQorImageDialog, public lumivex::PreviewHooks {
    Q_OBJECT
public:
    // Control id of the preview check box.
    static constexpr int kPreviewCheck = 120;

    explicit CQorPreviewDialog(unsigned templateId = 0, QWidget* parent = nullptr);
    ~CQorPreviewDialog() override;

    [[nodiscard]] int DoModeless() override;
    int IsModelessDlg() override { return 1; }
    void OnOK() override { preview_.OnOK(); }
    void OnCancel() override { preview_.OnCancel(); }
    void UpdateRegistry(int bSave, const char* section) override;

    void StartPreView() { preview_.StartPreView(); }
    void EndPreView() { preview_.EndPreView(); }
    int IsPreView() const noexcept { return preview_.IsPreView(); }
    int IsRefPtOnPreviewOK() const noexcept { return preview_.IsRefPtOnPreviewOK(); }
    CLumivexDocInterface* GetPreviewDoc() const { return preview_.GetPreviewDoc(); }
    lumivex::PreviewDialogCore& Preview() noexcept { return preview_; }
    // The themed check box (control 120) that derived dialogs place.
    QCheckBox* PreviewCheckBox() const noexcept { return check_; }

    // The preview does not process the document's image (results go to
    // other documents): the program then updates the views itself.
    virtual int IsImageProcPreviewUsed(int kind);
    virtual std::intptr_t GetResultCount();
    virtual void* GetResultDoc(int index);
    // The image view reports a click in the image while the dialog runs.
    virtual void OnUpdateViewState(int state);
    // The views' messages: the release reaches OnUpdateViewState.
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

    // --- Hooks of the preview core ---
    void PostUpdatePreview() override;
    void PumpMessages() override;
    void SetPreviewCheck(bool on) override;
    void SetPreviewCursor(bool preview) override;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The key table for one key event of the dialog; true when consumed.
    bool PreviewTranslateMessage(QEvent* e);

private:
    lumivex::PreviewDialogCore preview_{*this, *this};
    QCheckBox* check_ = nullptr;
    QPointer<QEventLoop> loop_;
};

class QORDCM_EXPORT CQorModelessDialog : public CQorPreviewDialog {
    Q_OBJECT
public:
    // The kind of a dialog is also the eyedropper menu of the image views
    // while it runs (the slots its entries fill).
    enum Type : int {
        TYPE_NONE = 0,
        TYPE_LEVEL = 1,                // levels, digital development, false colour: level minimum and maximum
        TYPE_BACKGROUND = 2,           // the background maximum (slot 8)
        TYPE_TONE_CURVE = 3,           // the curve's handle
        TYPE_PINPOINT_TONE_CURVE = 4,  // the stretch point, shadow and highlight
        TYPE_HUE = 5,                  // "色相に設定" (slot 10)
        TYPE_SELF_FLAT = 6,            // the level maximum (slot 8), the flat's clipping level
    };

    CQorModelessDialog(Type type, unsigned templateId = 0, QWidget* parent = nullptr);
    ~CQorModelessDialog() override;

    Type GetType() const noexcept { return type_; }
    // The views' menu follows the kind: a dialog that takes picks cannot
    // leave the views on the general menu, whose level entries would change
    // the display behind it.
    int SpuitMenuType() const final { return type_; }
    // The document's first view while the window is shown.
    lumivex::msg::WindowHandle GetView() const noexcept { return view_; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    Type type_;
    lumivex::msg::WindowHandle view_;
};
