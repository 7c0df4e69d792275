// The faces of the RC-Astro bridge: the small progress window of a run
// with its "中断" button, the scope that shows it for the runs of one
// operation, the captioned message box, the program's run host, and the
// BlurXTerminator, NoiseXTerminator and StarXTerminator dialogs bound to
// their models (RcAstroDialogModel.h).
//
// While a tool runs the dialog pumps events; nothing closes it meanwhile.
#pragma once

#include "qord01/Export.h"

#include "qord01/RcAstro.h"
#include "qord01/RcAstroDialogModel.h"
#include "qorcst/qt/QorDialog.h"
#include "qorcst/qt/QorMessageBox.h"
#include "qordcm/qt/QorImageDialog.h"

#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;

namespace lumivex {
class CDeltaSpin;
}

namespace lumivex::rcastro {

class QORD01_EXPORT RcAstroProgressDlg : public CQorDialog {
    Q_OBJECT
public:
    static constexpr int kMessageId = 1000, kBarId = 1001, kCancelId = 2;
    static constexpr const char* kCancelling = "処理を中断しています...";

    RcAstroProgressDlg(const std::string& title, const std::string& message, QWidget* owner);
    ~RcAstroProgressDlg() override;

    void SetText(const std::string& text);
    void SetPos(int position);
    // The "中断" button and ESC: the first time freezes the text and
    // disables the button.
    void OnCancel();
    bool CancelRequested() const noexcept { return cancelRequested_; }
    QLabel* Message() const noexcept { return message_; }
    QProgressBar* Bar() const noexcept { return bar_; }
    QPushButton* CancelButton() const noexcept { return cancel_; }

    void reject() override { OnCancel(); }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* message_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool cancelRequested_ = false;
};

// The progress window being shown; null when none.
QORD01_EXPORT RcAstroProgressDlg* CurrentRcAstroProgressDlg();
QORD01_EXPORT void SetRcAstroProgressText(const std::string& text);
QORD01_EXPORT void SetRcAstroProgressPos(int position);

// Shows the progress window centred over the main window for its life;
// restores the window shown before (scopes nest).
class QORD01_EXPORT RcAstroProgressScope {
public:
    RcAstroProgressScope(const std::string& caption, const std::string& title);
    ~RcAstroProgressScope();
    RcAstroProgressScope(const RcAstroProgressScope&) = delete;
    RcAstroProgressScope& operator=(const RcAstroProgressScope&) = delete;
    RcAstroProgressDlg* Dialog() const noexcept { return dialog_.get(); }

private:
    std::unique_ptr<RcAstroProgressDlg> dialog_;
    RcAstroProgressDlg* previous_ = nullptr;
};

// A message box whose caption, when not empty, replaces the program's name.
class QORD01_EXPORT RcAstroMessageBox : public CQorMessageBox {
    Q_OBJECT
public:
    RcAstroMessageBox(QWidget* owner, const std::string& text, unsigned type, std::string caption);
    ~RcAstroMessageBox() override;

protected:
    bool OnInitDialog() override;

private:
    std::string caption_;
};

QORD01_EXPORT int ShowRcAstroMessage(const std::string& text, unsigned type, const std::string& caption,
                                     QWidget* owner = nullptr);

// The run host of the program: events pumped, the progress window of the
// runs, the message boxes.
class QORD01_EXPORT QtRunHost : public IRcAstroRunHost {
public:
    ~QtRunHost() override;
    bool PumpAndTestCancel(Progress* progress) override;
    void SetProgressText(const std::string& text) override { SetRcAstroProgressText(text); }
    void SetProgressPos(int position) override { SetRcAstroProgressPos(position); }
    void EnableEscCancel(bool on) override { escCancel_ = on; }
    int MessageBox(const std::string& text, unsigned type, const std::string& caption) override;
    void BeginRuns(const std::string& caption, const std::string& title) override;
    void EndRuns() override;

private:
    std::vector<std::unique_ptr<RcAstroProgressScope>> scopes_;
    bool escCancel_ = false;
};

// Installs the program's host (once).
QORD01_EXPORT void InstallQtRunHost();

}  // namespace lumivex::rcastro

// The frame the three tool dialogs share.
class QORD01_EXPORT CDlgRcAstroTool : public CQorImageDialog {
    Q_OBJECT
public:
    ~CDlgRcAstroTool() override;
    lumivex::dlg::RcAstroDialogModel& ToolModel() noexcept { return *model_; }
    bool Running() const noexcept { return running_; }

    void UpdateRegistry(int bSave, const char* section) override;
    void SetImageParameters(const lumivex::ImageParameters* params) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    void accept() override;
    void reject() override;

protected:
    CDlgRcAstroTool(unsigned templateId, std::unique_ptr<lumivex::dlg::RcAstroDialogModel> model, QWidget* parent);
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void closeEvent(QCloseEvent* e) override;
    // Controls into the model; the model into the controls; enabling.
    virtual void ReadControls() = 0;
    virtual void ShowValues() = 0;
    virtual void UpdateStatus() = 0;
    // Edits, sliders and spins of the amounts by slider index.
    void BindAmount(int index, QLineEdit* edit, lumivex::CDeltaSpin* spin, QSlider* slider, int negatives);
    void ShowAmounts();
    QWidget* AddDefaultButton(int id);
    void AddBottom(QLayout* layout);

    struct Amount {
        int index;
        QLineEdit* edit;
        QSlider* slider;
        int negatives;
    };
    std::vector<Amount> amounts_;
    std::unique_ptr<lumivex::dlg::RcAstroDialogModel> model_;
    bool running_ = false;
};

class QORD01_EXPORT CDlgBlurXTerminator : public CDlgRcAstroTool {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8071;
    explicit CDlgBlurXTerminator(QWidget* parent = nullptr);
    ~CDlgBlurXTerminator() override;
    lumivex::dlg::BxtModel& Model() noexcept { return static_cast<lumivex::dlg::BxtModel&>(*model_); }

    bool GetCorrctOnly();
    bool GetAutoNonstellarRadius();
    std::int32_t GetSliderValue(int index);
    std::int32_t GetSliderValue(int index, double value) { return Model().GetSliderValue(index, value); }
    double GetRealValue(int index, int position) { return Model().GetRealValue(index, position); }

protected:
    void ReadControls() override;
    void ShowValues() override;
    void UpdateStatus() override;

private:
    QCheckBox* sharpen_ = nullptr;
    QCheckBox* round_ = nullptr;
    QButtonGroup* radiusMode_ = nullptr;
    std::vector<QWidget*> amountBlock_;
    std::vector<QWidget*> radiusRow_;
};

class QORD01_EXPORT CDlgNoiseXTerminator : public CDlgRcAstroTool {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8073;
    static constexpr int kModeList = 3501;
    // The first group box of each mode's block.
    static constexpr int kBlockIds[4] = {3502, 3512, 3526, 3544};
    explicit CDlgNoiseXTerminator(QWidget* parent = nullptr);
    ~CDlgNoiseXTerminator() override;
    lumivex::dlg::NxtModel& Model() noexcept { return static_cast<lumivex::dlg::NxtModel&>(*model_); }

    std::int32_t GetSliderValue(int index);
    std::int32_t GetSliderValue(int index, double value) { return Model().GetSliderValue(index, value); }
    double GetRealValue(int index, int position) { return Model().GetRealValue(index, position); }
    QWidget* Block(int mode) const;

protected:
    bool OnInitDialog() override;
    void ReadControls() override;
    void ShowValues() override;
    void UpdateStatus() override;

private:
    // Shows the current mode's block alone, shrinks the window to it and
    // keeps it where it opened (centred on the full window when no
    // position was stored).
    void UpdateControlPos();

    QComboBox* mode_ = nullptr;
    QCheckBox* round_ = nullptr;
    QGroupBox* blocks_[4] = {};
    QLineEdit* counts_[4] = {};
    QSlider* countSliders_[4] = {};
    bool hadPosition_ = false;
    bool placed_ = false;
    QPoint openedAt_;
    int fullHeight_ = 0;
};

class QORD01_EXPORT CDlgStarXTerminator : public CDlgRcAstroTool {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8072;
    explicit CDlgStarXTerminator(QWidget* parent = nullptr);
    ~CDlgStarXTerminator() override;
    lumivex::dlg::SxtModel& Model() noexcept { return static_cast<lumivex::dlg::SxtModel&>(*model_); }

protected:
    void ReadControls() override;
    void ShowValues() override;
    void UpdateStatus() override;

private:
    QCheckBox* stars_ = nullptr;
    QCheckBox* unscreen_ = nullptr;
    QCheckBox* round_ = nullptr;
};
