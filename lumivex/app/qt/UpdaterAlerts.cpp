/*
 * Shows the updater notice and handles what the user does with it, all through one window message.
 * OnUpdaterNotify opens an alert for an announcement; the link and check box inside the alert post
 * the same message back with other kinds, which then open the remembered page or store the
 * setting. An event filter on the frame keeps a shared flag of its visibility, which the update
 * check reads through VisibilityProbe.
 */
#include "UpdaterAlerts.h"

#include "DocumentHost.h"
#include "lumivex/UpdateCheck.h"
#include "qordcm/Environment.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/DesktopAlert.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lumivex {

// Until SetUpdaterMode is called kind_ is -1: the check box then posts nothing and the link only
// closes the alert.
CDlgPopupAlert::CDlgPopupAlert(msg::WindowHandle mainWindow, QWidget* parent) : QWidget(parent), main_(mainWindow) {
    setObjectName("PopupAlert");
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(this);
    message_->setObjectName("PopupAlertMessage");
    link_ = new QPushButton(this);
    link_->setObjectName("PopupAlertLink");
    link_->setFlat(true);
    link_->setCursor(Qt::PointingHandCursor);
    check_ = new QCheckBox(QString::fromUtf8("今後このメッセージを表示しない"), this);
    check_->setObjectName("PopupAlertCheck");
    layout->addWidget(message_);
    layout->addWidget(link_);
    layout->addWidget(check_);
    connect(link_, &QPushButton::clicked, this, [this] {
        if (kind_ == 2) (void)msg::post_message(main_, WM_UPDATER_NOTIFY, kUpdaterLinkUsed, 0);
        // The alert window closes in every case.
        if (QWidget* alert = window()) alert->close();
    });
    connect(check_, &QCheckBox::toggled, this, [this](bool checked) {
        // The box means "do not show this again", so the value is inverted: checked sends 0, which
        // turns the notice off.
        if (kind_ == 2) (void)msg::post_message(main_, WM_UPDATER_NOTIFY, kUpdaterNoticeSetting, checked ? 0 : 1);
    });
}

void CDlgPopupAlert::SetMessageText(const QString& text) { message_->setText(text); }
void CDlgPopupAlert::SetLinkText(const QString& text) { link_->setText(text); }

CUpdaterAlerts::CUpdaterAlerts(QWidget* frame, msg::WindowHandle mainWindow, std::function<void(bool)> setUpdaterMsg)
    : QObject(frame),
      frame_(frame),
      main_(mainWindow),
      setUpdaterMsg_(std::move(setUpdaterMsg)),
      visible_(std::make_shared<std::atomic<bool>>(frame && frame->isVisible())) {
    // The filter sees only later changes, which is why visible_ starts from the frame's present
    // state.
    if (frame_) frame_->installEventFilter(this);
}

CUpdaterAlerts::~CUpdaterAlerts() {
    if (frame_) frame_->removeEventFilter(this);
}

// Only watches: the event goes on to the frame unchanged.
bool CUpdaterAlerts::eventFilter(QObject* watched, QEvent* e) {
    if (watched == frame_ && (e->type() == QEvent::Show || e->type() == QEvent::Hide))
        visible_->store(e->type() == QEvent::Show);
    return QObject::eventFilter(watched, e);
}

std::function<bool()> CUpdaterAlerts::VisibilityProbe() const {
    // The probe holds its own share of the atomic flag, so it can be called from another thread
    // and even after this object is gone.
    return [v = visible_] { return v->load(); };
}

int CUpdaterAlerts::AutoCloseTime() {
    int ms = 5000;
    CRegistry::Read("General", "PopupAlertAutoCloseTime", 5000, &ms, CRegistry::TYPE_INT);
    // A stored 0 becomes 1 ms, and 200000 becomes 100000.
    return std::clamp(ms, 1, 100000);
}

// The meaning of text depends on the kind: a C string pointer, possibly null, for the announcement
// and the network message, and a plain number for the notice setting.
msg::LRESULT CUpdaterAlerts::OnUpdaterNotify(msg::WPARAM kind, msg::LPARAM text) {
    switch (kind) {
        case kUpdaterAnnounce:
            // Copied, since the link may be clicked long after the sender's buffer has gone. A
            // null text leaves the address empty, and the link then opens nothing.
            url_ = text ? reinterpret_cast<const char*>(text) : "";
            OpenAlert();
            return 0;
        case kUpdaterNoticeSetting:
            if (setUpdaterMsg_) setUpdaterMsg_(text != 0);
            return 0;
        case kUpdaterLinkUsed:
            if (!url_.empty()) {
                const QUrl url(QString::fromStdString(url_));
                if (opener_)
                    opener_(url);
                else
                    QDesktopServices::openUrl(url);
            }
            return 0;
        case kUpdaterNetworkUnusable:
            (void)ShowMessage(text ? reinterpret_cast<const char*>(text) : NetworkUnusableText(),
                              MB_OK | MB_ICONWARNING);
            return 0;
        default: return 0;
    }
}

void CUpdaterAlerts::OpenAlert() {
    ++open_;
    auto* alert = new CZylDesktopAlertWnd(frame_);
    alert->SetAnimationType(CZylDesktopAlertWnd::Slide);
    alert->SetAnimationSpeed(30);
    alert->SetTransparency(255);
    alert->SetSmallCaption(true);
    alert->SetAutoCloseTime(AutoCloseTime());
    alert->SetCaption(QString::fromUtf8("ルミベクス10 アップデータ"));
    alert->setWindowIcon(frame_ ? frame_->windowIcon() : QIcon());
    auto* dialog = new CDlgPopupAlert(main_);
    dialog->SetUpdaterMode();
    dialog->SetMessageText(QString::fromUtf8("アップデータが公開されました。"));
    dialog->SetLinkText(QString::fromUtf8("アップデータのWEBサイトを開く"));
    connect(alert, &CZylDesktopAlertWnd::alertClosed, this, [this] {
        // The stacking point is reset only when no alert is left; -1, -1 stands for the default
        // corner.
        if (--open_ <= 0) {
            open_ = 0;
            next_ = QPoint(-1, -1);
        }
    });
    alert->Create(dialog, next_);
    const QRect r = alert->FinalGeometry();
    // The next alert goes directly above this one: with top 900 and height 100 it starts at 800.
    next_ = QPoint(r.left(), r.top() - r.height());
    last_ = alert;
}

// The settings callback refers to env and the message handler to the alerts object, so both must
// live for as long as the host can deliver the message. The handler is installed before the check
// starts, so that an early announcement finds it.
CUpdaterAlerts* StartUpdaterNotice(QWidget* frame, ::CEnvironment& env, CDocumentHost& host, bool noNet) {
    auto* alerts = new CUpdaterAlerts(frame, host.MainWindow(), [&env](bool on) { env.SetUpdaterCheck(on ? 1 : 0); });
    host.SetUpdaterNotifyHandler([alerts](msg::WPARAM w, msg::LPARAM l) { return alerts->OnUpdaterNotify(w, l); });
    if (ShouldStartUpdateCheck(env.IsUpdaterMsg() != 0, noNet)) {
        CStartCheck starter;
        (void)starter.Start(host.MainWindow(), alerts->VisibilityProbe());
    }
    return alerts;
}

}  // namespace lumivex
