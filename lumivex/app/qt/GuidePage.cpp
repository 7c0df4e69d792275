/*
 * Shows the guide's pages in a text browser and decides what a clicked link may do. A help topic
 * enters through CGuideHelp::Show, which picks the side page or a window of its own and calls
 * ShowTopic; that maps the topic to a page and loads it through Navigate. Clicks come back to
 * OnLinkClicked, where the link's scheme and the location test of Inside decide between running a
 * command, loading a page and handing the link to the desktop.
 */
#include "GuidePage.h"

#include "lumivex/FrameRules.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <system_error>

namespace lumivex {

namespace fs = std::filesystem;

namespace {

// The canonical form of an existing path; empty when it has none.
fs::path Canonical(const fs::path& p) {
    // The error_code form reports a missing path through ec instead of throwing.
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? fs::path() : c;
}

bool Inside(const fs::path& folder, const fs::path& file) {
    const fs::path f = Canonical(folder), p = Canonical(file);
    if (f.empty() || p.empty()) return false;
    auto fi = f.begin(), pi = p.begin();
    for (; fi != f.end(); ++fi, ++pi)
        if (pi == p.end() || *fi != *pi) return false;
    return pi != p.end();
}

}  // namespace

fs::path InstalledGuideFolder() {
    const fs::path bin = QCoreApplication::applicationDirPath().toStdString();
    return bin / ".." / "share" / "lumivex" / "Guide";
}

CDlgSidGuide::CDlgSidGuide(fs::path guideFolder, RunCommand run, QWidget* keys, QWidget* parent)
    : QWidget(parent), folder_(std::move(guideFolder)), run_(std::move(run)), keys_(keys) {
    setObjectName("SidGuide");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("GuideBrowser");
    // Every link comes here first; nothing is followed by the browser itself.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->installEventFilter(this);
    browser_->viewport()->installEventFilter(this);
    layout->addWidget(browser_);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OnLinkClicked(url); });
}

CDlgSidGuide::~CDlgSidGuide() = default;

fs::path CDlgSidGuide::StartPage() const { return folder_ / "General" / "index.html"; }

fs::path CDlgSidGuide::TopicPage(unsigned topic) const {
    struct TopicFolder {
        unsigned topic;
        const char* folder;
    };
    static constexpr TopicFolder kPages[] = {
        {kHelpPanel1Topic, "PanelRawDev"},
        {kHelpPanel2Topic, "PanelProc"},
    };
    for (const TopicFolder& t : kPages) {
        if (t.topic != topic) continue;
        const fs::path page = folder_ / t.folder / "index.html";
        std::error_code ec;
        // A panel page that is not installed lets the loop run out, and the start page is returned
        // instead.
        if (fs::is_regular_file(page, ec)) return page;
    }
    return StartPage();
}

void CDlgSidGuide::ShowTopic(unsigned topic) {
    Navigate(QUrl::fromLocalFile(QString::fromStdString(TopicPage(topic).string())));
}

void CDlgSidGuide::Navigate(const QUrl& url) {
    // Set before loading, so that a first showEvent coming later does not replace a topic's page
    // with the start page.
    navigated_ = true;
    browser_->setSource(url);
}

bool CDlgSidGuide::IsGuidePageShown() const {
    const QUrl source = browser_->source();
    return source.isLocalFile() && Inside(folder_, source.toLocalFile().toStdString());
}

void CDlgSidGuide::OnLinkClicked(const QUrl& url) {
    if (url.scheme() == QLatin1String(kScheme)) {
        // Only the program's own pages may run commands.
        if (!IsGuidePageShown() || !run_) return;
        // The scheme has 11 characters and the colon one more, so lumivex-cmd:proc:invert is cut
        // from index 12 and gives proc:invert.
        const QString whole = url.toString(QUrl::FullyDecoded);
        (void)run_(whole.mid(int(std::char_traits<char>::length(kScheme)) + 1).toStdString());
        return;
    }
    // A relative link is resolved against the current page first, because the folder test needs a
    // full path.
    const QUrl target = browser_->source().resolved(url);
    if (target.isLocalFile() && Inside(folder_, target.toLocalFile().toStdString())) {
        browser_->setSource(target);
        return;
    }
    // Anywhere else is the user's browser's business; the program fetches
    // nothing.
    (void)QDesktopServices::openUrl(target);
}

void CDlgSidGuide::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!navigated_) Navigate(QUrl::fromLocalFile(QString::fromStdString(StartPage().string())));
}

bool CDlgSidGuide::eventFilter(QObject* watched, QEvent* e) {
    // Without a key window the events take the normal way, and the browser handles its own keys.
    if (keys_ &&
        (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride)) {
        // The main window's keyboard commands work while the guide has the
        // focus; the page itself sees no keys.
        if (e->type() != QEvent::ShortcutOverride) QCoreApplication::sendEvent(keys_, e);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

CGuideHelp::CGuideHelp(fs::path guideFolder, SideGuide sideGuide)
    : folder_(std::move(guideFolder)), side_(std::move(sideGuide)) {}

// The pointer is null when the window was closed or went with its dialog, and deleting null does
// nothing.
CGuideHelp::~CGuideHelp() { delete window_.data(); }

void CGuideHelp::Show(unsigned topic) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        if (CDlgSidGuide* guide = side_ ? side_() : nullptr) {
            guide->ShowTopic(topic);
            return;
        }
    }
    // One window per dialog; it goes with its dialog.
    if (window_ && window_->parentWidget() != modal) delete window_.data();
    if (!window_) {
        // As a child of the modal dialog the window stays usable, since Qt blocks the other
        // windows but not the dialog's own children. With neither a dialog nor a side page the
        // parent is null and the window stands alone.
        window_ = new QWidget(modal, Qt::Window);
        window_->setObjectName("GuideWindow");
        window_->setWindowTitle(QString::fromUtf8("操作ガイド"));
        window_->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        // The null run command makes OnLinkClicked ignore command links, and the null key window
        // leaves the keys to the page for scrolling.
        windowGuide_ = new CDlgSidGuide(folder_, nullptr, nullptr, window_);
        layout->addWidget(windowGuide_);
        window_->resize(420, 520);
    }
    windowGuide_->ShowTopic(topic);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace lumivex
