// The side bar's operation guide: the installation's guide pages in a
// browser without scripting. A link of the scheme "lumivex-cmd:" runs its
// command string ("lumivex-cmd:proc:invert"), but only on a page loaded
// from the guide folder; links to other places open in the user's browser.
// Keys go on to the main window.
#pragma once

#include "lumivex_app/Export.h"

#include <filesystem>
#include <functional>
#include <string>

#include <QPointer>
#include <QWidget>

class QTextBrowser;
class QUrl;

namespace lumivex {

class LUMIVEX_APP_EXPORT CDlgSidGuide : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kScheme = "lumivex-cmd";
    using RunCommand = std::function<int(const std::string&)>;

    // guideFolder: the installation's "Guide" folder; keys: the window that
    // receives the keys (null: none).
    CDlgSidGuide(std::filesystem::path guideFolder, RunCommand run, QWidget* keys, QWidget* parent = nullptr);
    ~CDlgSidGuide() override;

    // The start page of the guide ("General/index.html").
    std::filesystem::path StartPage() const;
    // The guide's page for a help topic: the panel's page for a panel's
    // topic when the page is installed, else the start page.
    std::filesystem::path TopicPage(unsigned topic) const;
    // Loads the page of a help topic.
    void ShowTopic(unsigned topic);
    // Loads a page (the first showing loads the start page).
    void Navigate(const QUrl& url);
    // What a click on a link does.
    void OnLinkClicked(const QUrl& url);
    QTextBrowser* Browser() const noexcept { return browser_; }
    // Whether the page shown now lies inside the guide folder.
    bool IsGuidePageShown() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::filesystem::path folder_;
    RunCommand run_;
    QWidget* keys_ = nullptr;
    QTextBrowser* browser_ = nullptr;
    bool navigated_ = false;
};

// The program's help: a help topic opens the guide's page for it. While no
// modal dialog holds the input, the side bar's guide page shows it; over a
// modal dialog (whose Help button asked) a guide window of the dialog shows
// it, so that it can be read and scrolled while the dialog stays open. That
// window runs no commands: the dialog's operation is still going on.
class LUMIVEX_APP_EXPORT CGuideHelp {
public:
    // sideGuide: brings the side bar's guide page to view and returns it;
    // null when there is none.
    using SideGuide = std::function<CDlgSidGuide*()>;
    CGuideHelp(std::filesystem::path guideFolder, SideGuide sideGuide);
    ~CGuideHelp();

    void Show(unsigned topic);
    // The guide window over the modal dialog of the last request; null when
    // none is open.
    CDlgSidGuide* WindowGuide() const { return windowGuide_; }

private:
    std::filesystem::path folder_;
    SideGuide side_;
    QPointer<QWidget> window_;
    QPointer<CDlgSidGuide> windowGuide_;
};

// The installation's guide folder: share/lumivex/Guide beside the
// program's bin/ folder.
LUMIVEX_APP_EXPORT std::filesystem::path InstalledGuideFolder();

}  // namespace lumivex
