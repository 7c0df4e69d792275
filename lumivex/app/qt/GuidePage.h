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

// The installation's guide folder: share/lumivex/Guide beside the
// program's bin/ folder.
LUMIVEX_APP_EXPORT std::filesystem::path InstalledGuideFolder();

}  // namespace lumivex
