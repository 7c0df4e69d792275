/*
 * Shows local pages in a text browser and hands other addresses to an outside opener, behind
 * methods that return status codes. Clicked links arrive in OnAnchor, while dropped files and
 * addresses from callers go through Navigate; both load local pages with setSource and pass the
 * rest to OpenOutside, which does nothing when offline_ is set. ExecWB runs numbered commands
 * after QueryStatusWB has said whether they are available. The outside opener is shared by all
 * controls and guarded by a mutex.
 */
#include "qorcst/qt/BrowserControl.h"

#include "qorcst/CommonFile.h"

#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace lumivex {

namespace {

// Built on first use, as is the opener below, so both are ready even for a call made during static
// initialisation.
std::mutex& OpenerLock() {
    static std::mutex m;
    return m;
}

std::function<void(const QUrl&)>& Opener() {
    static std::function<void(const QUrl&)> opener;
    return opener;
}

void OpenWithOpener(const QUrl& url) {
    std::function<void(const QUrl&)> opener;
    {
        std::lock_guard lock(OpenerLock());
        // Copied under the lock and called after it is released: an opener that itself calls
        // SetExternalOpener would otherwise deadlock.
        opener = Opener();
    }
    if (opener)
        opener(url);
    else
        QDesktopServices::openUrl(url);
}

}  // namespace

CBrowserControl::CBrowserControl(QWidget* parent) : QTextBrowser(parent) {
    // Every link comes here first: local pages stay, the rest go outside.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &CBrowserControl::OnAnchor);
    // The browser's status text follows the link under the pointer.
    connect(this, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
            [this](const QUrl& url) { statusText_ = url.isEmpty() ? std::string() : url.toString().toStdString(); });
    setAcceptDrops(registerAsDropTarget_);
    // The size before any zoom; Zoom scales from this one, so repeated zooms do not add up.
    baseFontSize_ = font().pointSizeF();
}

std::string CBrowserControl::GetContentsUri(const std::string& relative) {
    return GetContentsUri(relative, CCommonFile::GetModulePath());
}

// The folder must end with a slash, since the parts are simply joined. For "/app/bin/" and
// "help\a.html" it tries "/app/bin/help/a.html", then settles for "/app/bin/../help/a.html"
// without checking that it exists.
std::string CBrowserControl::GetContentsUri(const std::string& relative, const std::string& folder) {
    std::string rel = relative;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    std::string path = folder + rel;
    if (!CCommonFile::DoesFileExist(path)) path = folder + "../" + rel;
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

void CBrowserControl::SetExternalOpener(std::function<void(const QUrl&)> opener) {
    std::lock_guard lock(OpenerLock());
    Opener() = std::move(opener);
}

void CBrowserControl::OnAnchor(const QUrl& link) {
    const QUrl url = source().resolved(link);
    if (url.isLocalFile() || url.scheme().isEmpty()) {
        setSource(url);
        return;
    }
    OpenOutside(url);
}

// Local pages must be given as file: URLs, the form GetContentsUri returns. A bare path has no
// scheme, so it is treated as an outside address, unlike in OnAnchor. Empty text is not a valid
// URL and gives kNotImplemented.
long CBrowserControl::Navigate(const std::string& text) {
    const QUrl url = QUrl(QString::fromStdString(text), QUrl::TolerantMode);
    if (!url.isValid()) return kNotImplemented;
    if (!url.isLocalFile()) {
        if (offline_) return kFail;
        OpenOutside(url);
        return kOk;
    }
    // The first local page opened here becomes home and later ones leave it alone. Clicked links
    // do not pass through here, so they never set it.
    if (home_.isEmpty()) home_ = url;
    setSource(url);
    return kOk;
}

// Without an earlier page nothing happens, and the result is still kOk.
long CBrowserControl::GoBack() {
    backward();
    return kOk;
}

long CBrowserControl::GoForward() {
    forward();
    return kOk;
}

long CBrowserControl::GoHome() {
    if (home_.isEmpty()) return kNotImplemented;
    setSource(home_);
    return kOk;
}

long CBrowserControl::Refresh() {
    reload();
    return kOk;
}

long CBrowserControl::Refresh2(int) { return Refresh(); }

long CBrowserControl::Stop() { return kOk; }  // pages load at once

void CBrowserControl::OpenOutside(const QUrl& url) const {
    // Offline, nothing leaves the local pages.
    if (!offline_) OpenWithOpener(url);
}

long CBrowserControl::GoSearch() {
    // Without a search page the home page stands in. With neither, the result is kFail, not the
    // kNotImplemented that GoHome would give.
    if (searchPage_.empty()) return home_.isEmpty() ? kFail : GoHome();
    return Navigate(searchPage_);
}

long CBrowserControl::get_ToolBar(int* value) const {
    if (!value) return kInvalidArgument;
    *value = toolBar_;
    return kOk;
}

long CBrowserControl::put_ToolBar(int value) {
    toolBar_ = value;
    return kOk;
}

void CBrowserControl::ApplyWindowMode() {
    // Embedded in another window the modes are only kept: the window that
    // holds the control decides its own size.
    if (!isWindow()) return;
    // Both modes share one window state, so turning one off keeps the window full screen while the
    // other is on. Only that bit changes, which preserves others such as maximised.
    if (fullScreen_ || theaterMode_)
        setWindowState(windowState() | Qt::WindowFullScreen);
    else
        setWindowState(windowState() & ~Qt::WindowFullScreen);
}

long CBrowserControl::put_FullScreen(bool on) {
    fullScreen_ = on;
    ApplyWindowMode();
    return kOk;
}

long CBrowserControl::put_TheaterMode(bool on) {
    theaterMode_ = on;
    ApplyWindowMode();
    return kOk;
}

long CBrowserControl::put_RegisterAsDropTarget(bool on) {
    registerAsDropTarget_ = on;
    setAcceptDrops(on);
    return kOk;
}

long CBrowserControl::get_StatusText(std::string* text) const {
    if (!text) return kInvalidArgument;
    *text = statusText_;
    return kOk;
}

// The text lasts only until the pointer next enters or leaves a link, as the highlight handler
// overwrites it.
long CBrowserControl::put_StatusText(const std::string& text) {
    statusText_ = text;
    return kOk;
}

void CBrowserControl::Zoom(int percent) {
    zoomPercent_ = percent;
    QFont f = font();
    // A font sized in pixels reports a point size of -1; then only the percentage is recorded.
    // From a base of 10 points, 150 gives 15, and 70 after that gives 7.
    if (baseFontSize_ > 0) {
        f.setPointSizeF(baseFontSize_ * percent / 100.0);
        setFont(f);
    }
}

long CBrowserControl::ExecWB(int command, int option, int* value) {
    int status = 0;
    (void)QueryStatusWB(command, &status);
    // An unknown command leaves status at 0 and stops here, while a known one that cannot run now,
    // such as copy without a selection, gives kCommandDisabled.
    if (!(status & kStatusSupported)) return kCommandNotSupported;
    if (!(status & kStatusEnabled)) return kCommandDisabled;
    // The text-size steps of the browser: 0 smallest, 2 medium, 4 largest.
    static constexpr int kZoomSteps[] = {70, 85, 100, 120, 150};
    switch (command) {
        case kCmdPrint: {
            QPrinter printer;
            if (option != kExecDontPromptUser) {
                QPrintDialog dialog(&printer, this);
                if (dialog.exec() != QDialog::Accepted) return kOk;  // the user's choice, not a failure
            }
            document()->print(&printer);
            return kOk;
        }
        case kCmdCopy: copy(); return kOk;
        case kCmdSelectAll: selectAll(); return kOk;
        case kCmdClearSelection: {
            // textCursor returns a copy, so the change shows only after it is set back.
            QTextCursor c = textCursor();
            c.clearSelection();
            setTextCursor(c);
            return kOk;
        }
        case kCmdZoom: {
            if (!value) return kInvalidArgument;
            if (*value < 0 || *value > 4) {
                // Without a level the call asks for the current one.
                int nearest = 0;
                // The strict comparison keeps the lower step on a tie: at 110 percent, 100 and 120
                // are equally near and the answer is 2.
                for (int i = 1; i < 5; ++i)
                    if (std::abs(kZoomSteps[i] - zoomPercent_) < std::abs(kZoomSteps[nearest] - zoomPercent_))
                        nearest = i;
                *value = nearest;
                return kOk;
            }
            Zoom(kZoomSteps[*value]);
            return kOk;
        }
        // The lowest level goes in the low 16 bits and the highest above them: 0 and 4 give
        // 0x00040000.
        case kCmdGetZoomRange:
            if (!value) return kInvalidArgument;
            *value = 0 | (4 << 16);
            return kOk;
        case kCmdOpticalZoom:
            if (!value) return kInvalidArgument;
            // These limits must agree with the range kCmdOpticalGetZoomRange reports.
            if (*value < 10 || *value > 1000) return kInvalidArgument;
            Zoom(*value);
            return kOk;
        // Packed in the same way: 10 and 1000 give 0x03E8000A.
        case kCmdOpticalGetZoomRange:
            if (!value) return kInvalidArgument;
            *value = 10 | (1000 << 16);
            return kOk;
        case kCmdRefresh: return Refresh();
        case kCmdStop: return Stop();
        default: return kCommandNotSupported;
    }
}

// ExecWB relies on this table, so a new command needs a case in both switches. An unknown command
// is not an error here: it returns kOk with status 0.
long CBrowserControl::QueryStatusWB(int command, int* status) const {
    if (!status) return kInvalidArgument;
    const int on = kStatusSupported | kStatusEnabled;
    switch (command) {
        case kCmdPrint: *status = document()->isEmpty() ? kStatusSupported : on; break;
        case kCmdCopy: *status = textCursor().hasSelection() ? on : kStatusSupported; break;
        case kCmdSelectAll:
        case kCmdClearSelection:
        case kCmdZoom:
        case kCmdGetZoomRange:
        case kCmdOpticalZoom:
        case kCmdOpticalGetZoomRange:
        case kCmdRefresh:
        case kCmdStop: *status = on; break;
        default: *status = 0; break;
    }
    return kOk;
}

long CBrowserControl::PutProperty(const std::string& name, const std::string& value) {
    properties_[name] = value;
    return kOk;
}

long CBrowserControl::GetProperty(const std::string& name, std::string* value) const {
    if (!value) return kInvalidArgument;
    const auto it = properties_.find(name);
    *value = it == properties_.end() ? std::string() : it->second;
    return kOk;
}

long CBrowserControl::Quit() {
    // This is the outermost window around the control, or the control itself when it stands alone,
    // so quitting closes everything in that window. With holder as context, the queued call is
    // dropped if the window is destroyed first.
    QWidget* holder = window();
    // Closed after the caller's own call has returned: the window may be
    // deleted on close.
    QMetaObject::invokeMethod(
        holder, [holder] { holder->close(); }, Qt::QueuedConnection);
    return kOk;
}

// Gives the first local file among the dragged URLs, or an empty URL to refuse. All three drag
// handlers ask here, so what is accepted while hovering is also accepted on the drop.
QUrl CBrowserControl::DroppedPage(const QMimeData* data) const {
    if (!registerAsDropTarget_ || !data || !data->hasUrls()) return {};
    for (const QUrl& u : data->urls())
        if (u.isLocalFile()) return u;
    return {};
}

void CBrowserControl::dragEnterEvent(QDragEnterEvent* e) {
    if (DroppedPage(e->mimeData()).isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
}

void CBrowserControl::dragMoveEvent(QDragMoveEvent* e) {
    if (DroppedPage(e->mimeData()).isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
}

void CBrowserControl::dropEvent(QDropEvent* e) {
    const QUrl page = DroppedPage(e->mimeData());
    if (page.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    (void)Navigate(page.toString().toStdString());
}

std::string CBrowserControl::get_LocationURL() const { return source().toString().toStdString(); }

std::string CBrowserControl::get_LocationName() const {
    const QString title = documentTitle();
    return (title.isEmpty() ? QFileInfo(source().path()).fileName() : title).toStdString();
}

}  // namespace lumivex
