// The guide-page browser and the desktop alert on the offscreen platform:
// local pages open in the control and links that leave them go to the
// desktop browser (a stub here); the page address of paths with blanks and
// non-ASCII names; the alert's place, auto-close and closed signal.
#include "qorcst/qt/BrowserControl.h"
#include "qorcst/qt/DesktopAlert.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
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

// Gives a new, empty directory, below LUMIVEX_TEST_TMP if that is set and not empty. The process
// id keeps parallel runs apart: "guide-pages" in process 4242 becomes "guide-pages-4242". What an
// earlier run left under the same name is removed first.
fs::path MakeDir(const char* name) {
    const char* base = std::getenv("LUMIVEX_TEST_TMP");
    fs::path dir = (base && *base ? fs::path(base) : fs::temp_directory_path()) /
                   (std::string(name) + "-" + std::to_string(QCoreApplication::applicationPid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

// Qt Test runs the private slots as separate tests. The external opener is static and so outlives
// a single browser, which is why the tests that set it also clear it at their end.
class QtBrowserAlert : public QObject {
    Q_OBJECT
private slots:
    void contentsUriOfBlanksAndNonAsciiNames() {
        const fs::path dir = MakeDir("contents uri 星");
        const fs::path program = dir / "bin";
        fs::create_directories(program / "Guide" / "Gen eral");
        std::ofstream(program / "Guide" / "Gen eral" / "索引.html") << "<html></html>";
        // The slash at the end matters to the last check of this test, which expects the "../"
        // part to be joined straight onto this text.
        const std::string folder = program.string() + "/";
        const QUrl url(QString::fromStdString(CBrowserControl::GetContentsUri("Guide\\Gen eral\\索引.html", folder)));
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile().toStdString(), (program / "Guide" / "Gen eral" / "索引.html").string());
        // The text itself is checked too, because QUrl's tolerant parsing would accept a raw blank
        // and hide a missing escape. The name 索引 is E7 B4 A2 E5 BC 95 in UTF-8, hence the six
        // percent escapes.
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
        // The stub records addresses instead of starting a browser. It holds a reference to the
        // local vector, so it has to be replaced before the vector goes out of scope.
        CBrowserControl::SetExternalOpener([&](const QUrl& u) { opened.push_back(u); });
        CBrowserControl browser;
        browser.resize(400, 300);
        browser.show();
        QCOMPARE(browser.get_ReadyState(), CBrowserControl::kReadyUninitialized);
        const QUrl home = QUrl::fromLocalFile(QString::fromStdString((dir / "index.html").string()));
        // No events are processed between this call and the checks after it, so the page must be
        // loaded, with its title read, by the time Navigate returns.
        QCOMPARE(browser.Navigate(home.toString().toStdString()), CBrowserControl::kOk);
        QCOMPARE(browser.get_LocationName(), std::string("Guide"));
        QCOMPARE(browser.get_ReadyState(), CBrowserControl::kReadyComplete);
        QVERIFY(browser.toPlainText().contains("site"));

        // Emitting the signal stands in for a mouse click, with no need to find the link on
        // screen. The relative address has to be resolved against index.html and its %20 decoded
        // to reach "next page.html".
        emit browser.anchorClicked(QUrl("next%20page.html"));
        QCOMPARE(browser.get_LocationName(), std::string("Next"));
        emit browser.anchorClicked(QUrl("https://example.org/x?y=1"));
        QCOMPARE(browser.get_LocationName(), std::string("Next"));  // stays
        QCOMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened[0].toString(), QString("https://example.org/x?y=1"));
        // An outside address counts as success although the page shown does not change; the
        // opener's second entry is the sign that it was passed on.
        QCOMPARE(browser.Navigate("http://example.org/"), CBrowserControl::kOk);
        QCOMPARE(opened.size(), std::size_t(2));
        QCOMPARE(browser.get_LocationName(), std::string("Next"));

        // Going back from Next reaches Guide at once, so the two outside addresses must not have
        // become history entries.
        QCOMPARE(browser.GoBack(), CBrowserControl::kOk);
        QCOMPARE(browser.get_LocationName(), std::string("Guide"));
        QCOMPARE(browser.GoForward(), CBrowserControl::kOk);
        QCOMPARE(browser.get_LocationName(), std::string("Next"));
        // The test sets no home page; the first page navigated to is expected to serve as one.
        QCOMPARE(browser.GoHome(), CBrowserControl::kOk);
        QCOMPARE(browser.get_LocationURL(), home.toString().toStdString());
        browser.put_Width(321);
        QCOMPARE(browser.get_Width(), 321);
        CBrowserControl::SetExternalOpener({});
        fs::remove_all(dir);
    }

    void barsModesPropertiesAndCommandsOfThePage() {
        const fs::path dir = MakeDir("guide-members");
        std::ofstream(dir / "index.html") << "<html><head><title>Guide</title></head><body>"
                                             "<p>alpha beta</p><a href=\"https://example.org/\">site</a></body></html>";
        std::ofstream(dir / "dropped.html") << "<html><head><title>Dropped</title></head><body>x</body></html>";
        std::vector<QUrl> opened;
        CBrowserControl::SetExternalOpener([&](const QUrl& u) { opened.push_back(u); });
        // Allocated with new because WA_DeleteOnClose makes Qt delete the control when it closes,
        // which must not happen to an object on the stack. The QPointer lets the end of the test
        // see that deletion.
        auto* browser = new CBrowserControl;
        browser->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<CBrowserControl> alive(browser);
        browser->resize(400, 300);
        browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        const QUrl home = QUrl::fromLocalFile(QString::fromStdString((dir / "index.html").string()));
        QCOMPARE(browser->Navigate(home.toString().toStdString()), CBrowserControl::kOk);

        // Every flag reads back what was put, both ways.
        using Get = long (CBrowserControl::*)(bool*) const;
        using Put = long (CBrowserControl::*)(bool);
        // Getters and setters return a status code, and the value read comes back through the
        // pointer, so one table of member pointers can drive all ten flags.
        const std::pair<Get, Put> flags[] = {
            {&CBrowserControl::get_StatusBar, &CBrowserControl::put_StatusBar},
            {&CBrowserControl::get_MenuBar, &CBrowserControl::put_MenuBar},
            {&CBrowserControl::get_AddressBar, &CBrowserControl::put_AddressBar},
            {&CBrowserControl::get_Silent, &CBrowserControl::put_Silent},
            {&CBrowserControl::get_RegisterAsBrowser, &CBrowserControl::put_RegisterAsBrowser},
            {&CBrowserControl::get_Resizable, &CBrowserControl::put_Resizable},
            {&CBrowserControl::get_TheaterMode, &CBrowserControl::put_TheaterMode},
            {&CBrowserControl::get_FullScreen, &CBrowserControl::put_FullScreen},
            {&CBrowserControl::get_Offline, &CBrowserControl::put_Offline},
            {&CBrowserControl::get_RegisterAsDropTarget, &CBrowserControl::put_RegisterAsDropTarget},
        };
        // Trying true before false leaves each flag off after the loop, so the steps below start
        // with a control that is online and not in full screen.
        for (const auto& [get, put] : flags)
            for (bool value : {true, false}) {
                // Starts as the opposite of the expected value, so a getter that reports success
                // without writing anything fails the comparison.
                bool read = !value;
                QCOMPARE((browser->*put)(value), CBrowserControl::kOk);
                QCOMPARE((browser->*get)(&read), CBrowserControl::kOk);
                QCOMPARE(read, value);
            }
        QCOMPARE(browser->get_StatusBar(nullptr), CBrowserControl::kInvalidArgument);
        int toolBar = -1;
        // The tool bar value is an int, unlike the flags above; 2 would come back as 1 if it were
        // squeezed through a bool.
        QCOMPARE(browser->put_ToolBar(2), CBrowserControl::kOk);
        QCOMPARE(browser->get_ToolBar(&toolBar), CBrowserControl::kOk);
        QCOMPARE(toolBar, 2);
        std::string status;
        QCOMPARE(browser->put_StatusText("読み込み完了"), CBrowserControl::kOk);
        QCOMPARE(browser->get_StatusText(&status), CBrowserControl::kOk);
        QCOMPARE(status, std::string("読み込み完了"));

        // Full screen applies to the control's own window.
        QCOMPARE(browser->put_FullScreen(true), CBrowserControl::kOk);
        QVERIFY(browser->windowState() & Qt::WindowFullScreen);
        QCOMPARE(browser->put_FullScreen(false), CBrowserControl::kOk);
        QVERIFY(!(browser->windowState() & Qt::WindowFullScreen));

        // Offline, nothing goes outside.
        QCOMPARE(browser->put_Offline(true), CBrowserControl::kOk);
        // A click while offline is dropped without an error, whereas Navigate reports kFail. The
        // count of 1 after going online again shows that the first click was not kept for later.
        emit browser->anchorClicked(QUrl("https://example.org/"));
        QCOMPARE(browser->Navigate("https://example.org/"), CBrowserControl::kFail);
        QVERIFY(opened.empty());
        QCOMPARE(browser->put_Offline(false), CBrowserControl::kOk);
        emit browser->anchorClicked(QUrl("https://example.org/"));
        QCOMPARE(opened.size(), std::size_t(1));

        // The property bag.
        std::string value = "stale";
        QCOMPARE(browser->GetProperty("Topic", &value), CBrowserControl::kOk);
        QCOMPARE(value, std::string());
        QCOMPARE(browser->PutProperty("Topic", "161794"), CBrowserControl::kOk);
        // A second name is stored before Topic is read back, so a bag that kept only the latest
        // value would fail.
        QCOMPARE(browser->PutProperty("Other", "x"), CBrowserControl::kOk);
        QCOMPARE(browser->GetProperty("Topic", &value), CBrowserControl::kOk);
        QCOMPARE(value, std::string("161794"));

        // Commands: their states follow the page, and they act on it.
        int state = -1;
        // The state is a set of bits: without a selection Copy is supported but not enabled, and
        // executing it gives kCommandDisabled. Select All then adds the enabled bit.
        QCOMPARE(browser->QueryStatusWB(CBrowserControl::kCmdCopy, &state), CBrowserControl::kOk);
        QCOMPARE(state, CBrowserControl::kStatusSupported);  // nothing selected
        QCOMPARE(browser->ExecWB(CBrowserControl::kCmdCopy, 0), CBrowserControl::kCommandDisabled);
        QCOMPARE(browser->ExecWB(CBrowserControl::kCmdSelectAll, 0), CBrowserControl::kOk);
        QVERIFY(browser->textCursor().selectedText().contains("alpha beta"));
        QCOMPARE(browser->QueryStatusWB(CBrowserControl::kCmdCopy, &state), CBrowserControl::kOk);
        QCOMPARE(state, CBrowserControl::kStatusSupported | CBrowserControl::kStatusEnabled);
        // Emptied first, so that the text found afterwards can only come from this Copy.
        QApplication::clipboard()->clear();
        QCOMPARE(browser->ExecWB(CBrowserControl::kCmdCopy, 0), CBrowserControl::kOk);
        QVERIFY(QApplication::clipboard()->text().contains("alpha beta"));
        QCOMPARE(browser->ExecWB(CBrowserControl::kCmdClearSelection, 0), CBrowserControl::kOk);
        QVERIFY(!browser->textCursor().hasSelection());
        // Taken before any zooming, as the reference for both zoom commands.
        const qreal medium = browser->font().pointSizeF();
        int level = 4;
        QCOMPARE(browser->ExecWB(CBrowserControl::kCmdZoom, 0, &level), CBrowserControl::kOk);
        QVERIFY(browser->font().pointSizeF() > medium);
        // Here -1 acts as a query: the argument is overwritten with the current level, the 4 set
        // above.
        level = -1;
        QCOMPARE(browser->ExecWB(CBrowserControl::kCmdZoom, 0, &level), CBrowserControl::kOk);
        QCOMPARE(level, 4);
        int range = 0;
        QCOMPARE(browser->ExecWB(CBrowserControl::kCmdGetZoomRange, 0, &range), CBrowserControl::kOk);
        // Both ends of the range share one int: 4 in the high word and 0 in the low word, 0x40000
        // in all. The level 4 used above is therefore the top of the range.
        QCOMPARE(range, 4 << 16);
        // 5 percent is refused, while 100 percent brings back the exact starting size even though
        // the text zoom was at 4, so both commands act on the same font size.
        int percent = 5;
        QCOMPARE(browser->ExecWB(CBrowserControl::kCmdOpticalZoom, 0, &percent), CBrowserControl::kInvalidArgument);
        percent = 100;
        QCOMPARE(browser->ExecWB(CBrowserControl::kCmdOpticalZoom, 0, &percent), CBrowserControl::kOk);
        QCOMPARE(browser->font().pointSizeF(), medium);
        QCOMPARE(browser->ExecWB(32, 0), CBrowserControl::kCommandNotSupported);  // find: no find bar here
        // Asking about an unsupported command is no error in itself; the answer is a state with no
        // bits set, while ExecWB returns a code of its own for it.
        QCOMPARE(browser->QueryStatusWB(32, &state), CBrowserControl::kOk);
        QCOMPARE(state, 0);

        // Search goes to the search page, else home.
        const QUrl dropped = QUrl::fromLocalFile(QString::fromStdString((dir / "dropped.html").string()));
        browser->SetSearchPage(dropped.toString().toStdString());
        QCOMPARE(browser->GoSearch(), CBrowserControl::kOk);
        QCOMPARE(browser->get_LocationName(), std::string("Dropped"));
        browser->SetSearchPage("");
        QCOMPARE(browser->GoSearch(), CBrowserControl::kOk);
        QCOMPARE(browser->get_LocationName(), std::string("Guide"));

        // A local page dropped on the control is shown, unless it is no
        // drop target.
        auto drop = [&](const QUrl& url) {
            QMimeData data;
            data.setUrls({url});
            const QPoint at(20, 20);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(browser->viewport(), &enter);
            QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(browser->viewport(), &event);
            return event.isAccepted();
        };
        // The refusal is tried while Guide is shown, so an unchanged title proves that the dropped
        // page was not loaded.
        QCOMPARE(browser->put_RegisterAsDropTarget(false), CBrowserControl::kOk);
        QVERIFY(!drop(dropped));
        QCOMPARE(browser->get_LocationName(), std::string("Guide"));
        QCOMPARE(browser->put_RegisterAsDropTarget(true), CBrowserControl::kOk);
        QVERIFY(drop(dropped));
        QCOMPARE(browser->get_LocationName(), std::string("Dropped"));

        QCOMPARE(browser->ShowBrowserBar("{30D02401-6A81-11D0-8274-00C04FD5AE38}", true),
                 CBrowserControl::kNotImplemented);
        // Quit closes the control's window.
        QCOMPARE(browser->Quit(), CBrowserControl::kOk);
        // Deletion on close goes through deleteLater, so the event loop has to run before the
        // pointer turns null.
        QTRY_VERIFY(alive.isNull());
        CBrowserControl::SetExternalOpener({});
        fs::remove_all(dir);
    }

    void alertSlidesToItsPlaceAndClosesItself() {
        // The available area leaves out panels and task bars, so it can be smaller than the
        // screen.
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        auto* alert = new CZylDesktopAlertWnd;
        alert->SetAutoCloseTime(50);
        alert->SetCaption("caption");
        auto* body = new QLabel("body text");
        QVERIFY(alert->Create(body));
        // The place where the alert comes to rest, which may differ from pos() while it still
        // slides. Both sides of the comparisons below are QRects, so their inclusive right and
        // bottom edges match without a correction.
        const QRect r = alert->FinalGeometry();
        // The default place: the desktop's bottom-right corner.
        QCOMPARE(r.right(), desk.right());
        QCOMPARE(r.bottom(), desk.bottom());
        // Attached before the test goes back to the event loop, so that the close is not missed.
        // The spy keeps its count after the alert is deleted.
        QSignalSpy closed(alert, &CZylDesktopAlertWnd::alertClosed);
        QPointer<CZylDesktopAlertWnd> alive(alert);
        // The limit of 10000 ms is far above the close time set earlier, to leave room for the
        // animation and for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
        QTRY_VERIFY(alive.isNull());  // deleted on close

        auto* placed = new CZylDesktopAlertWnd;
        // Without animation the window must already be at its final place when Create returns, so
        // pos() can be compared directly. The point passed to Create replaces the default corner.
        placed->SetAnimationType(CZylDesktopAlertWnd::NoAnimation);
        QVERIFY(placed->Create(new QLabel("x"), QPoint(30, 40)));
        QCOMPARE(placed->FinalGeometry().topLeft(), QPoint(30, 40));
        QCOMPARE(placed->pos(), QPoint(30, 40));
        QSignalSpy closed2(placed, &CZylDesktopAlertWnd::alertClosed);
        // Closing by hand must also send the signal, and from within close() itself, as the count
        // is read with no event loop in between.
        placed->close();
        QCOMPARE(closed2.count(), 1);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtBrowserAlert>(argc, argv, "qt-browser-alert"); }

#include "test_qt_browser_alert.moc"
