// The two progress windows of long work on the user-interface thread.
//
// CDlgProgress is the batch progress dialog: message, remaining time, an
// optional bar over all files, the bar of the current file, an optional
// file name and a cancel button, laid out per style flags
// (ProgressLayout.h). While it exists the main frame shows its progress in
// it (WM_PROGRESS codes 16 and 17 attach and detach it) and asks it whether
// the user cancelled. Positions are percentages; the remaining time is
// estimated from the current file's bar (or the total bar with style 4).
//
// CDlgDisposing is the small "処理中" window with a message, a bar and a
// cancel button that sends or posts a message of its owner's choice to a
// message target. It keeps its position relative to its parent in the
// settings and, whenever it is shown, moves back onto the monitor nearest
// to its parent when it would open off that monitor.
#pragma once

#include "qordcm/Export.h"

#include "qordcm/ProgressLayout.h"
#include "qordcm/RemainingTime.h"

#include "qorcim/ProgressReceiver.h"
#include "qorcim/WindowMessage.h"
#include "qorcst/qt/QorDialog.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QORDCM_EXPORT CDlgProgress : public QDialog, public lumivex::ProgressDialogSink {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7025;

    explicit CDlgProgress(QWidget* parent = nullptr);
    CDlgProgress(unsigned templateId, QWidget* parent);
    ~CDlgProgress() override;

    // Builds and shows the window for the style flags, attached to the main
    // window; false when it exists already.
    [[nodiscard]] bool Create(unsigned style, QWidget* parent = nullptr, unsigned templateId = kTemplate);
    void SetTitle(const std::string& caption);
    void SetMessage(const std::string& text);
    void SetFileName(const std::string& text);
    // 0 the current-file label, 1 the total label (style 4 only).
    void SetProgressTitle(int which, const std::string& text);
    // Bar 0 the current file, 1 the total; ignored once cancelled.
    void SetProgressPos(int which, int percent);
    // Paints the window once at its first call, then dispatches every
    // waiting event and message of the thread.
    void MessagingProcess();
    int IsCanceled() const noexcept { return cancelled_; }
    void SendCancelProgress() noexcept { cancelled_ = 1; }
    double GetProgressElapse() const { return time_.Elapsed(); }

    // The estimate's clock, for the tests (milliseconds).
    void SetClock(lumivex::RemainingTime::Clock clock) { time_ = lumivex::RemainingTime(std::move(clock)); }
    QWidget* Control(int id) const;
    unsigned Style() const noexcept { return style_; }

    // --- ProgressDialogSink ---
    void set_text(const std::string& text) override { SetMessage(text); }
    void set_position(int percent) override { SetProgressPos(0, percent); }
    void pump_messages() override { MessagingProcess(); }
    bool is_cancelled() const override { return cancelled_ != 0; }

    void reject() override;

protected:
    void UpdateTimeRest(int percent);
    void hideEvent(QHideEvent* e) override;

private:
    void Detach();

    int filePos_ = 0;
    int totalPos_ = 0;
    unsigned style_ = 0;
    int firstUpdate_ = 0;
    int cancelled_ = 0;
    int shown0_ = -1;
    int shown1_ = -1;
    bool attached_ = false;
    lumivex::RemainingTime time_;
    std::map<int, QWidget*> controls_;
};

struct tagCancelMessage {
    int bSend = 1;  // TRUE: sent, FALSE: posted
    lumivex::msg::WPARAM wParam = 0;
    lumivex::msg::LPARAM lParam = 0;
};

class QORDCM_EXPORT CDlgDisposing : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7024;
    enum Control : int { kMessage = 3100, kBar = 3101, kCancel = 3102 };

    explicit CDlgDisposing(QWidget* parent = nullptr);
    ~CDlgDisposing() override;

    // Builds the window over the parent; the cancel message (0: none) goes
    // to `cancelTarget`. An empty key stores no position.
    [[nodiscard]] bool Create(QWidget* parent, const std::string& registryKey, unsigned cancelMessage,
                              lumivex::msg::WindowHandle cancelTarget = {});
    void SetTitleCaption(const std::string& caption);
    void SetDispCaption(const std::string& text);
    void SetRange(int low, int high);
    void SetPos(int position);
    void VisibleCancelButton(bool show);
    void CancelMessageSetting(const tagCancelMessage& setting) { cancelSetting_ = setting; }
    // Back onto the monitor nearest to the parent when off it.
    void RefreshPos(QWidget* parent);

    // The monitors' rectangles; the tests give a list of their own (empty
    // function: the screens of the application).
    static void SetScreenProvider(std::function<std::vector<lumivex::Rect>()> provider);

    QLabel* Message() const noexcept { return message_; }
    QProgressBar* Bar() const noexcept { return bar_; }
    QPushButton* CancelButton() const noexcept { return cancel_; }
    bool CancelVisible() const noexcept { return cancelVisible_; }

    void reject() override;
    void UpdateRegistry(int bSave, const char* section) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OnCancelButton();

    QLabel* message_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::string key_;
    unsigned cancelMessage_ = 0;
    lumivex::msg::WindowHandle cancelTarget_;
    tagCancelMessage cancelSetting_;
    bool cancelVisible_ = true;
    QWidget* parent_ = nullptr;
};
