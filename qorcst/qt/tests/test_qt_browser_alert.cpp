// The guide-page browser and the desktop alert on the offscreen platform:
// local pages open in the control and links that leave them go to the
// desktop browser (a stub here); the page address of paths with blanks and
// non-ASCII names; the alert's place, auto-close and closed signal.
#include "qorcst/qt/BrowserControl.h"
#include "qorcst/qt/DesktopAlert.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "QtTestMain.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace lumivex;
namespace fs = std::filesystem;

namespace {

fs::path MakeDir(const char* name) {
    const char* base = std::getenv("LUMIVEX_TEST_TMP");
    fs::path dir = (base && *base ? fs::path(base) : fs::temp_directory_path()) /
                   (std::string(name) + "-" + std::to_string(QCoreApplication::applicationPid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

class QtBrowserAlert : public QObject {
    Q_OBJECT
private slots:
    void contentsUriOfBlanksAndNonAsciiNames() {
        const fs::path dir = MakeDir("contents uri 星");
        const fs::path program = dir / "bin";
        fs::create_directories(program / "Guide" / "Gen eral");
        std::ofstream(program / "Guide" / "Gen eral" / "索引.html") << "<html></html>";
        const std::string folder = program.string() + "/";
        const QUrl url(QString::fromStdString(CBrowserControl::GetContentsUri("Guide\\Gen eral\\索引.html", folder)));
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile().toStdString(), (program / "Guide" / "Gen eral" / "索引.html").string());
        const std::string text = CBrowserControl::GetContentsUri("Guide/Gen eral/索引.html", folder);
        QVERIFY(text.rfind("file:///", 0) == 0);
        QVERIFY(text.find(' ') == std::string::npos);
        QVERIFY(text.find("%E7%B4%A2%E5%BC%95.html") != std::string::npos);
        // Missing below the program: the folder above it, not normalised.
        const QUrl up(QString::fromStdString(CBrowserControl::GetContentsUri("Guide\\Proc\\index.html", folder)));
        QCOMPARE(up.toLocalFile().toStdString(), folder + "../Guide/Proc/index.html");
        fs::remove_all(dir);
    }

    void localPagesStayAndRemoteLinksGoOutside() {
        const fs::path dir = MakeDir("guide-pages");
        std::ofstream(dir / "index.html") << "<html><head><title>Guide</title></head><body>"
                                             "<a href=\"next%20page.html\">next</a> "
                                             "<a href=\"https://example.org/x?y=1\">site</a></body></html>";
        std::ofstream(dir / "next page.html") << "<html><head><title>Next</title></head><body>two</body></html>";
        std::vector<QUrl> opened;
        CBrowserControl::SetExternalOpener([&](const QUrl& u) { opened.push_back(u); });
        CBrowserControl browser;
        browser.resize(400, 300);
        browser.show();
        QCOMPARE(browser.get_ReadyState(), CBrowserControl::kReadyUninitialized);
        const QUrl home = QUrl::fromLocalFile(QString::fromStdString((dir / "index.html").string()));
        QCOMPARE(browser.Navigate(home.toString().toStdString()), CBrowserControl::kOk);
        QCOMPARE(browser.get_LocationName(), std::string("Guide"));
        QCOMPARE(browser.get_ReadyState(), CBrowserControl::kReadyComplete);
        QVERIFY(browser.toPlainText().contains("site"));

        emit browser.anchorClicked(QUrl("next%20page.html"));
        QCOMPARE(browser.get_LocationName(), std::string("Next"));
        emit browser.anchorClicked(QUrl("https://example.org/x?y=1"));
        QCOMPARE(browser.get_LocationName(), std::string("Next"));  // stays
        QCOMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened[0].toString(), QString("https://example.org/x?y=1"));
        QCOMPARE(browser.Navigate("http://example.org/"), CBrowserControl::kOk);
        QCOMPARE(opened.size(), std::size_t(2));
        QCOMPARE(browser.get_LocationName(), std::string("Next"));

        QCOMPARE(browser.GoBack(), CBrowserControl::kOk);
        QCOMPARE(browser.get_LocationName(), std::string("Guide"));
        QCOMPARE(browser.GoForward(), CBrowserControl::kOk);
        QCOMPARE(browser.get_LocationName(), std::string("Next"));
        QCOMPARE(browser.GoHome(), CBrowserControl::kOk);
        QCOMPARE(browser.get_LocationURL(), home.toString().toStdString());
        browser.put_Width(321);
        QCOMPARE(browser.get_Width(), 321);
        QCOMPARE(browser.ExecWB(1, 0), CBrowserControl::kNotImplemented);
        QCOMPARE(browser.put_FullScreen(true), CBrowserControl::kNotImplemented);
        CBrowserControl::SetExternalOpener({});
        fs::remove_all(dir);
    }

    void alertSlidesToItsPlaceAndClosesItself() {
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        auto* alert = new CZylDesktopAlertWnd;
        alert->SetAutoCloseTime(50);
        alert->SetCaption("caption");
        auto* body = new QLabel("body text");
        QVERIFY(alert->Create(body));
        const QRect r = alert->FinalGeometry();
        // The default place: the desktop's bottom-right corner.
        QCOMPARE(r.right(), desk.right());
        QCOMPARE(r.bottom(), desk.bottom());
        QSignalSpy closed(alert, &CZylDesktopAlertWnd::alertClosed);
        QPointer<CZylDesktopAlertWnd> alive(alert);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
        QTRY_VERIFY(alive.isNull());  // deleted on close

        auto* placed = new CZylDesktopAlertWnd;
        placed->SetAnimationType(CZylDesktopAlertWnd::NoAnimation);
        QVERIFY(placed->Create(new QLabel("x"), QPoint(30, 40)));
        QCOMPARE(placed->FinalGeometry().topLeft(), QPoint(30, 40));
        QCOMPARE(placed->pos(), QPoint(30, 40));
        QSignalSpy closed2(placed, &CZylDesktopAlertWnd::alertClosed);
        placed->close();
        QCOMPARE(closed2.count(), 1);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtBrowserAlert>(argc, argv, "qt-browser-alert"); }

#include "test_qt_browser_alert.moc"
