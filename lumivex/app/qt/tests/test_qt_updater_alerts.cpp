// The main window's updater notice on the offscreen platform: the alert's
// texts, its auto-close time from the settings, alerts stacking upwards and
// the default corner after the last closes, and the alert dialog's check box
// and link going back to the main window (the desktop browser is a stub).
#include "UpdaterAlerts.h"

#include "lumivex/UpdateCheck.h"
#include "qorcst/qt/DesktopAlert.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "QtTestMain.h"

using namespace lumivex;

namespace {

// The main window's target: the notices go to the alerts.
struct MainTarget : msg::MessageTarget {
    // Set after construction, because CUpdaterAlerts needs this target's handle first. Until then
    // notices are recorded and answered with 0.
    CUpdaterAlerts* alerts = nullptr;
    std::vector<std::pair<msg::WPARAM, msg::LPARAM>> got;
    msg::LRESULT on_message(std::uint32_t m, msg::WPARAM w, msg::LPARAM l) override {
        if (m != WM_UPDATER_NOTIFY) return 0;
        // Recorded before it is passed on. For an announcement l is the address of a text, kept
        // here only as a number.
        got.emplace_back(w, l);
        return alerts ? alerts->OnUpdaterNotify(w, l) : 0;
    }
};

// Its address travels inside a message parameter; a literal lives as long as the program, so the
// pointer stays valid whenever the message is handled.
const char* kUrl = "http://127.0.0.1:1/products/update-checker/qo10?ver=10.0";

}  // namespace

// Apart from the clamping slot, each builds a visible frame, a MainTarget and a CUpdaterAlerts and
// ties them together. Calls to OnUpdaterNotify act at once, while notices sent by the alert dialog
// or a worker wait in the queue until dispatch_messages() runs, so checks on them must come after
// it.
class QtUpdaterAlerts : public QObject {
    Q_OBJECT
private slots:
    // A missing value gives 5000; a stored one is held between 1 and 100000, so "-20" becomes 1
    // and "250000" becomes 100000. The setting is stored as text.
    void autoCloseTimeIsClamped() {
        const struct {
            const char* text;
            int ms;
        } cases[] = {{nullptr, 5000}, {"0", 1},           {"-20", 1},        {"1", 1},
                     {"777", 777},    {"100000", 100000}, {"250000", 100000}};
        for (const auto& c : cases) {
            if (c.text)
                QVERIFY(CRegistry::Write("General", "PopupAlertAutoCloseTime", std::string(c.text)));
            else
                (void)CRegistry::DeleteValue("General", "PopupAlertAutoCloseTime");
            QCOMPARE(CUpdaterAlerts::AutoCloseTime(), c.ms);
        }
        // Left at the longest time for the slots that follow: their alerts must not close by
        // themselves, and the next slot checks for this very value.
        QVERIFY(CRegistry::Write("General", "PopupAlertAutoCloseTime", std::string("100000")));
    }

    void alertsStackUpwardsAndTheCornerComesBack() {
        QWidget frame;
        frame.show();
        MainTarget target;
        CUpdaterAlerts alerts(&frame, target.handle(), {});
        target.alerts = &alerts;
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        // (-1, -1) means that no place is reserved and the next alert goes to the default corner.
        QCOMPARE(alerts.NextPoint(), QPoint(-1, -1));
        QCOMPARE(alerts.OnUpdaterNotify(kUpdaterAnnounce, reinterpret_cast<msg::LPARAM>(kUrl)), 0);
        auto* first = qobject_cast<CZylDesktopAlertWnd*>(alerts.LastAlert());
        QVERIFY(first);
        QCOMPARE(first->GetAutoCloseTime(), 100000);
        QCOMPARE(first->windowTitle(), QString::fromUtf8("ルミベクス10 アップデータ"));
        auto* dialog = first->findChild<CDlgPopupAlert*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->Kind(), 2);
        QCOMPARE(dialog->findChild<QLabel*>("PopupAlertMessage")->text(),
                 QString::fromUtf8("アップデータが公開されました。"));
        QCOMPARE(dialog->LinkButton()->text(), QString::fromUtf8("アップデータのWEBサイトを開く"));
        QCOMPARE(dialog->CheckBox()->text(), QString::fromUtf8("今後このメッセージを表示しない"));
        const QRect r1 = first->FinalGeometry();
        QCOMPARE(r1.bottom(), desk.bottom());
        // The next alert gets the same left edge and sits one alert height further up: with a top
        // of 900 and a height of 100 it would start at 800.
        QCOMPARE(alerts.NextPoint(), QPoint(r1.left(), r1.top() - r1.height()));

        alerts.OnUpdaterNotify(kUpdaterAnnounce, reinterpret_cast<msg::LPARAM>(kUrl));
        auto* second = qobject_cast<CZylDesktopAlertWnd*>(alerts.LastAlert());
        QVERIFY(second && second != first);
        QCOMPARE(second->FinalGeometry().topLeft(), QPoint(r1.left(), r1.top() - r1.height()));
        QCOMPARE(alerts.OpenAlerts(), 2);
        first->close();
        QCOMPARE(alerts.OpenAlerts(), 1);
        // Closing the lower alert does not bring the corner back while another is open; only the
        // last close does.
        QVERIFY(alerts.NextPoint() != QPoint(-1, -1));
        second->close();
        QCOMPARE(alerts.OpenAlerts(), 0);
        QCOMPARE(alerts.NextPoint(), QPoint(-1, -1));
        alerts.OnUpdaterNotify(kUpdaterAnnounce, reinterpret_cast<msg::LPARAM>(kUrl));
        auto* third = qobject_cast<CZylDesktopAlertWnd*>(alerts.LastAlert());
        QVERIFY(third);
        // The same rectangle as the very first alert, so the stack really starts over.
        QCOMPARE(third->FinalGeometry(), r1);
        third->close();
    }

    void checkBoxAndLinkGoBackToTheMainWindow() {
        QWidget frame;
        frame.show();
        MainTarget target;
        std::vector<bool> kept;
        CUpdaterAlerts alerts(&frame, target.handle(), [&](bool on) { kept.push_back(on); });
        target.alerts = &alerts;
        std::vector<QUrl> opened;
        // Set before any click on the link, so the address is collected here and no browser
        // starts.
        alerts.SetOpener([&](const QUrl& u) { opened.push_back(u); });
        // The link before any notice opens nothing.
        alerts.OnUpdaterNotify(kUpdaterLinkUsed, 0);
        QVERIFY(opened.empty());
        alerts.OnUpdaterNotify(kUpdaterAnnounce, reinterpret_cast<msg::LPARAM>(kUrl));
        // QPointer turns null when the widget is destroyed, which lets the end of this slot wait
        // for the alert to go.
        QPointer<QWidget> alert = alerts.LastAlert();
        auto* dialog = alert->findChild<CDlgPopupAlert*>();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->CheckBox(), Qt::LeftButton);
        QTest::mouseClick(dialog->CheckBox(), Qt::LeftButton);
        msg::dispatch_messages();
        // The announcement was handed to the alerts directly and did not pass the target, so only
        // the two clicks are counted.
        QCOMPARE(target.got.size(), std::size_t(2));
        QCOMPARE(target.got[0], (std::pair<msg::WPARAM, msg::LPARAM>(kUpdaterNoticeSetting, 0)));
        QCOMPARE(target.got[1], (std::pair<msg::WPARAM, msg::LPARAM>(kUpdaterNoticeSetting, 1)));
        // The box says not to show the message again, so the setting is its opposite: ticking
        // gives false, unticking gives true.
        QCOMPARE(kept, (std::vector<bool>{false, true}));
        QTest::mouseClick(dialog->LinkButton(), Qt::LeftButton);
        msg::dispatch_messages();
        // The link notice carries no address; the one opened below is remembered from the
        // announcement.
        QCOMPARE(target.got.back(), (std::pair<msg::WPARAM, msg::LPARAM>(kUpdaterLinkUsed, 0)));
        QCOMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened[0].toString().toStdString(), std::string(kUrl));
        QTRY_VERIFY(alert.isNull());  // the link closes the alert
        QCOMPARE(alerts.OpenAlerts(), 0);
    }

    void workerNoticeReachesTheAlertsThroughTheQueue() {
        QWidget frame;
        frame.show();
        MainTarget target;
        CUpdaterAlerts alerts(&frame, target.handle(), {});
        target.alerts = &alerts;
        // The probe follows the frame: true while it is shown, false once hidden.
        QVERIFY(alerts.VisibilityProbe()());
        frame.hide();
        QVERIFY(!alerts.VisibilityProbe()());
        frame.show();
        // Joining before the dispatch makes sure the message is queued. The worker only posts; the
        // alert widget is made in this thread, as Qt requires for widgets.
        std::thread([h = target.handle()] {
            (void)msg::post_message_text(h, WM_UPDATER_NOTIFY, kUpdaterAnnounce, kUrl);
        }).join();
        msg::dispatch_messages();
        QCOMPARE(alerts.RememberedUrl(), std::string(kUrl));
        QCOMPARE(alerts.OpenAlerts(), 1);
        alerts.LastAlert()->close();
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtUpdaterAlerts>(argc, argv, "qt-updater-alerts"); }

#include "test_qt_updater_alerts.moc"
