/*
 * Shows the progress of long work in two windows and passes on the user's wish to stop.
 * CDlgProgress announces itself to the main window in Create() and withdraws when it is hidden or
 * destroyed; the working code reports percentages and calls MessagingProcess() so that the window
 * can paint and react. Its cancel button asks first, then sets a flag. CDlgDisposing is simpler:
 * its cancel button sends or posts a message chosen by the owner, and each time it is shown its
 * place is checked against the screens.
 */
#include "qordcm/qt/DlgProgress.h"

#include "qordcm/DialogMessages.h"
#include "qordcm/DialogText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QShowEvent>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QRect ToQ(const lumivex::Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// QRect::right() and bottom() name the last pixel inside, while this Rect has its edges one past
// it. A QRect at left 10 with width 100 has right() 109 and becomes right 110.
lumivex::Rect FromQ(const QRect& r) { return lumivex::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// Holds the one provider shared by all windows, made at first use and returned by reference so
// that it can be replaced. While it is empty, RefreshPos() asks Qt for the real screens.
std::function<std::vector<lumivex::Rect>()>& ScreenProvider() {
    static std::function<std::vector<lumivex::Rect>()> provider;
    return provider;
}

}  // namespace

// --- CDlgProgress ---

CDlgProgress::CDlgProgress(QWidget* parent) : CDlgProgress(kTemplate, parent) {}

CDlgProgress::CDlgProgress(unsigned, QWidget* parent) : QDialog(parent) {}

// Detaching has to happen here: once the base destructor hides the window, this class's
// hideEvent() is no longer reached.
CDlgProgress::~CDlgProgress() { Detach(); }

// Gives null for an unknown id, also before Create(). The setters pass the result through
// qobject_cast, which accepts null, and then do nothing.
QWidget* CDlgProgress::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

bool CDlgProgress::Create(unsigned style, QWidget* parent, unsigned) {
    // The controls are built once; a second call changes nothing and reports false.
    if (!controls_.empty()) return false;
    // Setting a parent without flags would make this a child area inside it, so Qt::Dialog is
    // given again to keep a window of its own.
    if (parent) setParent(parent, windowFlags() | Qt::Dialog);
    style_ = style;
    firstUpdate_ = 0;
    cancelled_ = 0;
    setWindowTitle(QStringLiteral("処理中"));
    using L = lumivex::ProgressLayout;
    const QFontMetrics fm(font());
    const auto layout = L::Arrange(L::Template(fm.averageCharWidth(), fm.height()), style);
    // Places one control by the layout, which is computed from the font size and the style.
    // Controls the style hides are created too, so every id passed here can be found later.
    const auto make = [&](int id, QWidget* w) {
        w->setProperty(lumivex::kControlIdProperty, id);
        w->setGeometry(ToQ(layout.controls.at(id)));
        w->setVisible(!layout.hidden.count(id));
        controls_[id] = w;
    };
    make(L::kDrawArea, new QLabel(QStringLiteral("描画領域"), this));
    make(L::kMessage, new QLabel(QStringLiteral("処理を実行中です (#/#)"), this));
    make(L::kRestTime, new QLabel(this));
    make(L::kTotalLabel, new QLabel(QStringLiteral("全ﾌｧｲﾙ："), this));
    make(L::kTotalBar, new QProgressBar(this));
    make(L::kFileLabel, new QLabel(QStringLiteral("処理中ﾌｧｲﾙ："), this));
    make(L::kFileBar, new QProgressBar(this));
    make(L::kFileName, new QLabel(this));
    auto* cancel = new QPushButton(QStringLiteral("中断"), this);
    connect(cancel, &QPushButton::clicked, this, &CDlgProgress::reject);
    make(L::kCancel, cancel);
    for (int id : {L::kTotalBar, L::kFileBar}) static_cast<QProgressBar*>(controls_[id])->setRange(0, 100);
    setFixedSize(layout.client.cx, layout.client.cy);
    // Centres the window on its parent. With the parent's centre at (500, 400) and a window of 300
    // by 100, whose own centre is (149, 49), the corner goes to (351, 351).
    if (QWidget* p = parentWidget()) move(p->geometry().center() - rect().center());

    (void)lumivex::dcm::SendToMain(
        lumivex::WM_PROGRESS, lumivex::PROGRESS_ATTACH_DIALOG,
        reinterpret_cast<lumivex::msg::LPARAM>(static_cast<lumivex::ProgressDialogSink*>(this)));
    // The main window has now been given this object's address as a ProgressDialogSink. The flag
    // makes sure that one withdrawal follows, however the window ends.
    attached_ = true;
    // No percentage has been shown yet; with -1 even a first report of 0 counts as a change and is
    // drawn.
    shown0_ = shown1_ = -1;
    time_.Start();
    static_cast<QLabel*>(controls_[L::kRestTime])->setText(Q(lumivex::dcm::LoadString(lumivex::dcm::IDS_REST_UNKNOWN)));
    show();
    return true;
}

void CDlgProgress::Detach() {
    if (!attached_) return;
    // Cleared before the message goes out, so a hide followed by the destructor, or a call from
    // within the handling, does not withdraw twice.
    attached_ = false;
    (void)lumivex::dcm::SendToMain(lumivex::WM_PROGRESS, lumivex::PROGRESS_DETACH_DIALOG, 0);
}

void CDlgProgress::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    // A spontaneous hide comes from the window system, as when the window is minimised, and the
    // work goes on. Only a hide by the program ends the attachment.
    if (!e->spontaneous()) Detach();
}

void CDlgProgress::SetTitle(const std::string& caption) { setWindowTitle(Q(caption)); }

void CDlgProgress::SetMessage(const std::string& text) {
    if (auto* l = qobject_cast<QLabel*>(Control(lumivex::ProgressLayout::kMessage))) l->setText(Q(text));
}

void CDlgProgress::SetFileName(const std::string& text) {
    if (!(style_ & lumivex::ProgressLayout::kShowFileName)) return;
    if (auto* l = qobject_cast<QLabel*>(Control(lumivex::ProgressLayout::kFileName))) l->setText(Q(text));
}

void CDlgProgress::SetProgressTitle(int which, const std::string& text) {
    using L = lumivex::ProgressLayout;
    // For a total title without kShowTotal, or for another number, the id stays 0, and the text is
    // set only if a label is found.
    int id = 0;
    if (which == 0) id = L::kFileLabel;
    if (which == 1 && (style_ & L::kShowTotal)) id = L::kTotalLabel;
    if (auto* l = qobject_cast<QLabel*>(Control(id))) l->setText(Q(text));
}

void CDlgProgress::UpdateTimeRest(int percent) {
    if (auto* l = qobject_cast<QLabel*>(Control(lumivex::ProgressLayout::kRestTime)))
        l->setText(Q(time_.Update(percent)));
}

// Takes the position of the file bar (0) or the total bar (1); after a cancel, reports are
// ignored. The raw value is kept while the bar is limited: 120 is stored as 120 and shown as 100.
// A repeated percentage skips the drawing.
void CDlgProgress::SetProgressPos(int which, int percent) {
    using L = lumivex::ProgressLayout;
    if (cancelled_) return;
    if (which == 0) {
        filePos_ = percent;
        if (percent != shown0_) {
            // The remaining time follows just one bar: the total when it is shown, otherwise the
            // file. Feeding both into the same estimate would mix two different scales.
            if (!(style_ & L::kShowTotal)) UpdateTimeRest(percent);
            if (auto* b = qobject_cast<QProgressBar*>(Control(L::kFileBar))) b->setValue(std::clamp(percent, 0, 100));
            shown0_ = percent;
        }
    } else if (which == 1) {
        totalPos_ = percent;
        if ((style_ & L::kShowTotal) && percent != shown1_) {
            UpdateTimeRest(percent);
            if (auto* b = qobject_cast<QProgressBar*>(Control(L::kTotalBar))) b->setValue(std::clamp(percent, 0, 100));
            shown1_ = percent;
        }
    }
}

// Lets the user interface run in the middle of the work. The first call paints at once, so the
// window has content before the work continues. Clicks are delivered in here, so reject() may run
// before this returns.
void CDlgProgress::MessagingProcess() {
    if (!firstUpdate_) {
        firstUpdate_ = 1;
        repaint();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    (void)lumivex::msg::dispatch_messages();
}

void CDlgProgress::reject() {
    // The window stays until its owner destroys it; the work stops at its
    // next cancel query.
    if (lumivex::ShowMessage(lumivex::dcm::LoadString(lumivex::dcm::IDS_ASK_CANCEL),
                             lumivex::MB_YESNO | lumivex::MB_ICONQUESTION) == lumivex::IDYES) {
        // From now on SetProgressPos() ignores reports, and the disabled window takes no second
        // click on the button.
        cancelled_ = 1;
        setEnabled(false);
    }
}

// --- CDlgDisposing ---

CDlgDisposing::CDlgDisposing(QWidget* parent) : CQorDialog(kTemplate, parent) {}

CDlgDisposing::~CDlgDisposing() = default;

void CDlgDisposing::SetScreenProvider(std::function<std::vector<lumivex::Rect>()> provider) {
    ScreenProvider() = std::move(provider);
}

bool CDlgDisposing::Create(QWidget* parent, const std::string& registryKey, unsigned cancelMessage,
                           lumivex::msg::WindowHandle cancelTarget) {
    // The label doubles as the sign that the window is built; a second call leaves everything
    // alone and returns false.
    if (message_) return false;
    key_ = registryKey;
    if (parent) setParent(parent, windowFlags() | Qt::Dialog);
    parent_ = parent;
    setWindowTitle(QStringLiteral("処理中"));
    const QFontMetrics fm(font());
    const int bx = fm.averageCharWidth(), by = fm.height();
    // Converts dialog units to pixels: a quarter of the average character width across, an eighth
    // of the font height down. With a font of 8 by 16, the bar's (7, 20, 150, 10) becomes (14, 40,
    // 300, 20).
    const auto px = [&](int l, int t, int w, int h) {
        return QRect(lumivex::MulDiv(l, bx, 4), lumivex::MulDiv(t, by, 8), lumivex::MulDiv(w, bx, 4),
                     lumivex::MulDiv(h, by, 8));
    };
    message_ = new QLabel(this);
    message_->setProperty(lumivex::kControlIdProperty, int(kMessage));
    message_->setGeometry(px(7, 7, 150, 10));
    bar_ = new QProgressBar(this);
    bar_->setProperty(lumivex::kControlIdProperty, int(kBar));
    bar_->setGeometry(px(7, 20, 150, 10));
    cancel_ = new QPushButton(QStringLiteral("中断"), this);
    cancel_->setProperty(lumivex::kControlIdProperty, int(kCancel));
    cancel_->setGeometry(px(57, 35, 50, 14));
    // The themed dialogs' standard button colours: text, face, frame.
    cancel_->setStyleSheet(
        QStringLiteral("QPushButton { color: #C4C4C4; background: #6B6B6B; border: 1px solid "
                       "#C4C4C4; }"));
    connect(cancel_, &QPushButton::clicked, this, &CDlgDisposing::OnCancelButton);
    setFixedSize(lumivex::MulDiv(164, bx, 4), lumivex::MulDiv(56, by, 8));
    cancelMessage_ = cancelMessage;
    cancelTarget_ = cancelTarget;
    // These setters do nothing until the label and the bar exist, so the starting values can only
    // be given at this point.
    SetDispCaption(lumivex::dcm::kProcessing);
    SetRange(0, 100);
    SetPos(0);
    cancelVisible_ = true;
    return true;
}

void CDlgDisposing::UpdateRegistry(int bSave, const char* section) {
    (void)section;  // the window's own key, relative to its parent
    // An empty key means that nothing is stored or restored for this window.
    if (!key_.empty()) CQorDialog::UpdateRegistry(bSave, key_.c_str(), parent_);
}

void CDlgDisposing::SetTitleCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

void CDlgDisposing::SetDispCaption(const std::string& text) {
    if (message_) message_->setText(Q(text));
}

void CDlgDisposing::SetRange(int low, int high) {
    if (bar_) bar_->setRange(low, high);
}

void CDlgDisposing::SetPos(int position) {
    if (bar_) bar_->setValue(position);
}

void CDlgDisposing::VisibleCancelButton(bool show) {
    // Compared with a flag of its own, since isVisible() is false for every control until the
    // window is shown. The check also keeps a repeated call from changing the height twice.
    if (!cancel_ || show == cancelVisible_) return;
    const int h = cancel_->height();
    const QPoint topLeft = pos();
    // The window gives up or regains exactly the button's height: with a font 16 high it goes from
    // 112 to 84 and back. The corner noted before is then restored.
    setFixedSize(width(), height() + (show ? h : -h));
    move(topLeft);
    cancel_->setVisible(show);
    cancelVisible_ = show;
}

void CDlgDisposing::OnCancelButton() {
    // Without a message number or a target nobody is told, and the click has no effect. In either
    // case the window stays open; closing it is up to its owner.
    if (!cancelMessage_ || !cancelTarget_) return;
    if (cancelSetting_.bSend)
        (void)lumivex::msg::send_message(cancelTarget_, cancelMessage_, cancelSetting_.wParam, cancelSetting_.lParam);
    else
        (void)lumivex::msg::post_message(cancelTarget_, cancelMessage_, cancelSetting_.wParam,
                                         cancelSetting_.lParam);  // a gone target only misses the request
}

// Escape and the close box arrive here as well and count as a click on the button. The base
// version is not called, because it would hide the window while the work goes on.
void CDlgDisposing::reject() { OnCancelButton(); }

void CDlgDisposing::RefreshPos(QWidget* parent) {
    std::vector<lumivex::Rect> screens;
    if (ScreenProvider()) {
        screens = ScreenProvider()();
    } else {
        for (QScreen* s : QGuiApplication::screens()) screens.push_back(FromQ(s->geometry()));
    }
    // Without a parent the window's own frame takes that role, so it is checked against the screen
    // it is on.
    const lumivex::Rect parentRect = parent ? FromQ(parent->frameGeometry()) : FromQ(frameGeometry());
    const lumivex::Rect self = FromQ(frameGeometry());
    const lumivex::Rect placed = lumivex::KeepOnParentScreen(self, parentRect, screens);
    // The comparison uses the frame's geometry and move() also places the frame, so both agree. A
    // window already well placed is not moved.
    if (!(placed == self)) move(placed.left, placed.top);
}

// The base handler goes first, so the check sees the position it leaves behind.
void CDlgDisposing::showEvent(QShowEvent* e) {
    CQorDialog::showEvent(e);
    RefreshPos(parent_);
}
