// The side bar's guide page offscreen: the start page is loaded on the
// first showing, a command link runs only on a page of the guide folder
// (not on one outside it, nor through a link that leaves it), other links
// go to the user's browser, and keys go on to the main window. The help:
// a dialog's Help button and a panel's topic reach the guide's pages.
#include "GuidePage.h"

#include "lumivex/FrameRules.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QtTestMain.h"

using namespace lumivex;
namespace fs = std::filesystem;

namespace {

fs::path TestRoot(const std::string& name) {
    const char* tmp = std::getenv("LUMIVEX_TEST_TMP");
    return fs::path(tmp ? tmp : "/tmp") / (name + "-" + std::to_string(::getpid()));
}

void Page(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "<html><body>" << body << "</body></html>";
}

class KeyTarget : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

}  // namespace

class UrlSink : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

class QtGuidePage : public QObject {
    Q_OBJECT
private slots:
    void commandLinksRunOnlyOnTheGuidesOwnPages() {
        const fs::path root = TestRoot("guide");
        fs::remove_all(root);
        const fs::path guide = root / "Guide";
        const std::string link = "<a href=\"lumivex-cmd:proc:invert\">invert</a>";
        Page(guide / "General" / "index.html", link + " <a href=\"../PanelProc/index.html\">panel</a>");
        Page(guide / "PanelProc" / "index.html", link);
        Page(root / "elsewhere" / "index.html", link);
        fs::create_directories(guide / "Linked");
        fs::create_symlink(root / "elsewhere" / "index.html", guide / "Linked" / "index.html");

        std::vector<std::string> ran;
        KeyTarget main;
        CDlgSidGuide page(
            guide,
            [&](const std::string& c) {
                ran.push_back(c);
                return 1;
            },
            &main);
        page.resize(300, 400);
        page.show();
        QCOMPARE(page.Browser()->source(), QUrl::fromLocalFile(QString::fromStdString(page.StartPage().string())));
        QVERIFY(page.IsGuidePageShown());
        page.OnLinkClicked(QUrl("lumivex-cmd:proc:invert"));
        page.OnLinkClicked(QUrl("lumivex-cmd:menu:ID_ZOOM_UP"));
        QCOMPARE(ran, (std::vector<std::string>{"proc:invert", "menu:ID_ZOOM_UP"}));
        // A relative link inside the guide is followed in the page.
        page.OnLinkClicked(QUrl("../PanelProc/index.html"));
        QVERIFY(page.Browser()->source().toLocalFile().endsWith("PanelProc/index.html"));
        page.OnLinkClicked(QUrl("lumivex-cmd:proc:invert"));
        QCOMPARE(ran.size(), std::size_t(3));

        // Pages outside the folder, also through a link inside it, run nothing.
        ran.clear();
        for (const fs::path& p : {root / "elsewhere" / "index.html", guide / "Linked" / "index.html"}) {
            page.Navigate(QUrl::fromLocalFile(QString::fromStdString(p.string())));
            QVERIFY(!page.IsGuidePageShown());
            page.OnLinkClicked(QUrl("lumivex-cmd:proc:invert"));
        }
        QVERIFY(ran.empty());

        // A web address goes to the user's browser, and nothing is loaded.
        UrlSink sink;
        QDesktopServices::setUrlHandler("https", &sink, "open");
        page.Navigate(QUrl::fromLocalFile(QString::fromStdString(page.StartPage().string())));
        page.OnLinkClicked(QUrl("https://example.org/guide"));
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(sink.opened.size(), std::size_t(1));
        QCOMPARE(sink.opened[0], QUrl("https://example.org/guide"));
        QVERIFY(page.IsGuidePageShown());

        // Keys go to the main window.
        QTest::keyClick(page.Browser(), Qt::Key_F5);
        QTest::keyClick(page.Browser()->viewport(), Qt::Key_A);
        QCOMPARE(main.keys, (std::vector<int>{Qt::Key_F5, Qt::Key_A}));
        fs::remove_all(root);
    }

    void helpShowsTheTopicsGuidePage() {
        const fs::path root = TestRoot("guide-help");
        fs::remove_all(root);
        const fs::path guide = root / "Guide";
        Page(guide / "General" / "index.html", "<a href=\"lumivex-cmd:proc:invert\">invert</a>");
        Page(guide / "PanelProc" / "index.html", "proc");  // the raw panel's page is not installed
        const QString start = QString::fromStdString((guide / "General" / "index.html").string());
        const QString proc = QString::fromStdString((guide / "PanelProc" / "index.html").string());

        std::vector<std::string> ran;
        CDlgSidGuide side(
            guide,
            [&](const std::string& c) {
                ran.push_back(c);
                return 1;
            },
            nullptr);
        int sideAsked = 0;
        CGuideHelp help(guide, [&] {
            ++sideAsked;
            return &side;
        });
        SetHelpHandler([&](std::uint32_t topic) { help.Show(topic); });

        // Without a modal dialog the side bar's page shows the topic's page.
        struct Case {
            unsigned topic;
            QString page;
        };
        for (const Case& c :
             {Case{kHelpPanel2Topic, proc}, Case{kHelpPanel1Topic, start}, Case{kHelpDefaultTopic, start},
              Case{kHelpPanel2Topic, proc}, Case{kHelpTopicOffset + 1234, start}}) {
            ShowHelp(c.topic - kHelpTopicOffset);
            QCOMPARE(side.Browser()->source(), QUrl::fromLocalFile(c.page));
        }
        QCOMPARE(sideAsked, 5);
        QVERIFY(!help.WindowGuide());

        // A modal dialog's Help button opens the guide in a window of the
        // dialog, which stays with the dialog while it is open and runs no
        // commands.
        auto* dialog = new CQorDialog();
        dialog->SetHelpContext(1234);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(dialog->CreateButtonBox(true));
        dialog->open();
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        auto* button = qobject_cast<QPushButton*>(dialog->GetDlgItem(CQorDialog::IDHELP));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        CDlgSidGuide* window = help.WindowGuide();
        QVERIFY(window);
        QCOMPARE(window->window()->parentWidget(), dialog);
        QVERIFY(window->isVisible());
        QCOMPARE(window->Browser()->source(), QUrl::fromLocalFile(start));
        QVERIFY(window->IsGuidePageShown());
        window->OnLinkClicked(QUrl("lumivex-cmd:proc:invert"));
        QVERIFY(ran.empty());
        // The side bar's page is left at the page it showed last.
        QCOMPARE(sideAsked, 5);
        QCOMPARE(side.Browser()->source(), QUrl::fromLocalFile(start));
        // Asked again, the same window shows the topic's page.
        ShowHelp(kHelpPanel2Topic - kHelpTopicOffset);
        QCOMPARE(help.WindowGuide(), window);
        QCOMPARE(window->Browser()->source(), QUrl::fromLocalFile(proc));
        // The window goes with its dialog.
        dialog->reject();
        delete dialog;
        QVERIFY(!help.WindowGuide());

        SetHelpHandler({});
        fs::remove_all(root);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtGuidePage>(argc, argv, "qt-guide-page"); }

#include "test_qt_guide_page.moc"
