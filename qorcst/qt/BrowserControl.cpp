#include "qorcst/qt/BrowserControl.h"

#include "qorcst/CommonFile.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace lumivex {

namespace {

std::mutex& OpenerLock() {
    static std::mutex m;
    return m;
}

std::function<void(const QUrl&)>& Opener() {
    static std::function<void(const QUrl&)> opener;
    return opener;
}

void OpenOutside(const QUrl& url) {
    std::function<void(const QUrl&)> opener;
    {
        std::lock_guard lock(OpenerLock());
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
}

std::string CBrowserControl::GetContentsUri(const std::string& relative) {
    return GetContentsUri(relative, CCommonFile::GetModulePath());
}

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

long CBrowserControl::Navigate(const std::string& text) {
    const QUrl url = QUrl(QString::fromStdString(text), QUrl::TolerantMode);
    if (!url.isValid()) return kNotImplemented;
    if (!url.isLocalFile()) {
        OpenOutside(url);
        return kOk;
    }
    if (home_.isEmpty()) home_ = url;
    setSource(url);
    return kOk;
}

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

std::string CBrowserControl::get_LocationURL() const { return source().toString().toStdString(); }

std::string CBrowserControl::get_LocationName() const {
    const QString title = documentTitle();
    return (title.isEmpty() ? QFileInfo(source().path()).fileName() : title).toStdString();
}

}  // namespace lumivex
