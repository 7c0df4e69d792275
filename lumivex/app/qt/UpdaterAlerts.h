// The main window's updater notice: WM_UPDATER_NOTIFY kind 1 opens a desktop
// alert with the alert dialog (its text, its link to the updater page and
// its check box), kind 2 keeps the check box in the UpdaterMsg setting, kind
// 3 opens the remembered checker page in the desktop browser, and kind 4
// shows the network message on this thread. Alerts that arrive while others
// are open stack upwards; when the last one closes the next opens at the
// default corner again.
#pragma once

#include "lumivex_app/Export.h"

#include "qorcim/WindowMessage.h"

#include <QPoint>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CEnvironment;
class QCheckBox;
class QLabel;
class QPushButton;

namespace lumivex {

class CZylDesktopAlertWnd;

// The dialog inside the alert. In the updater mode its link posts kind 3 and
// its check box kind 2 (0 when checked) to the main window.
class LUMIVEX_APP_EXPORT CDlgPopupAlert : public QWidget {
    Q_OBJECT
public:
    CDlgPopupAlert(msg::WindowHandle mainWindow, QWidget* parent = nullptr);
    void SetUpdaterMode() { kind_ = 2; }
    int Kind() const { return kind_; }
    void SetMessageText(const QString& text);
    void SetLinkText(const QString& text);
    QPushButton* LinkButton() const { return link_; }
    QCheckBox* CheckBox() const { return check_; }

private:
    msg::WindowHandle main_;
    int kind_ = -1;
    QLabel* message_ = nullptr;
    QPushButton* link_ = nullptr;
    QCheckBox* check_ = nullptr;
};

class LUMIVEX_APP_EXPORT CUpdaterAlerts : public QObject {
    Q_OBJECT
public:
    // frame: the main window (owner of the alerts); mainWindow: its message
    // target; setUpdaterMsg: keeps kind 2's value in the program settings.
    CUpdaterAlerts(QWidget* frame, msg::WindowHandle mainWindow, std::function<void(bool)> setUpdaterMsg);
    ~CUpdaterAlerts() override;

    // PopupAlertAutoCloseTime (General), 5000 by default, clamped to 1..100000.
    static int AutoCloseTime();
    // Where the remembered page opens (empty: the desktop browser).
    void SetOpener(std::function<void(const QUrl&)> opener) { opener_ = std::move(opener); }

    // The handler of WM_UPDATER_NOTIFY.
    msg::LRESULT OnUpdaterNotify(msg::WPARAM kind, msg::LPARAM text);

    // Whether the main window is shown; callable from any thread.
    std::function<bool()> VisibilityProbe() const;

    int OpenAlerts() const noexcept { return open_; }
    QPoint NextPoint() const noexcept { return next_; }
    const std::string& RememberedUrl() const noexcept { return url_; }
    // The last alert opened while it is open; null after it closed.
    QWidget* LastAlert() const { return last_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void OpenAlert();

    QWidget* frame_;
    msg::WindowHandle main_;
    std::function<void(bool)> setUpdaterMsg_;
    std::function<void(const QUrl&)> opener_;
    std::shared_ptr<std::atomic<bool>> visible_;
    std::string url_;
    int open_ = 0;
    QPoint next_{-1, -1};
    QPointer<QWidget> last_;
};

class CDocumentHost;

// Installs the notice's handler on the main window's target and starts the
// update check when the network is usable, UpdaterMsg is on and /NONET was
// not given. The alerts belong to the frame.
LUMIVEX_APP_EXPORT CUpdaterAlerts* StartUpdaterNotice(QWidget* frame, ::CEnvironment& env, CDocumentHost& host,
                                                      bool noNet);

}  // namespace lumivex
