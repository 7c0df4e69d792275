// The RC-Astro faces on the offscreen platform: the progress window's two
// presses and ESC, nested scopes, the message box caption, the enabling
// rules and clamps of the tool dialogs, the noise dialog's layout per mode,
// and the settings written after Cancel.
#include "DialogFakes.h"
#include "QtFieldInput.h"
#include "QtTestMain.h"

#include "qord01/qt/DlgRcAstro.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;
using lumivex::rcastro::RcAstroProgressDlg;

namespace {

// The pixels run from 100 at (0, 0) to 126 at (15, 11). These tests look at the windows and not at
// processed pixels, so any simple content will do.
std::shared_ptr<CZylImage> MakeImage() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, 1, 1.0, 0.0, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float(100 + x + y), 0);
    return image;
}

// The controls are asked for by number, and W must be a class the control really has or derives
// from; otherwise the cast gives null.
template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Replaces the old text and then leaves the field, since the callers expect the finished value:
// the blur test types 0.9 and reads back 0.7.
void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
    lumivex::test::LeaveField(edit);
}

}  // namespace

class QtRcAstroTests : public QObject {
    Q_OBJECT
private slots:
    // The blur and noise tests read these settings back after Cancel, so values from an earlier
    // run must not be there to satisfy them.
    void init() {
        for (const char* s : {"Dialog\\BlurXTerminator", "Dialog\\NoiseXTerminator", "Dialog\\StarXTerminator"})
            (void)lumivex::CRegistry::RemoveRegKey(s);
    }

    void progressWindowCancelsOnceByButtonOrEsc() {
        RcAstroProgressDlg dlg("BlurXTerminator", "BlurXTerminator 実行中...", nullptr);
        dlg.show();
        // The second press finds the button already disabled. The request has to remain set, and
        // the text must stay the cancelling one.
        QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
        QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
        QVERIFY(dlg.CancelRequested());
        QVERIFY(!dlg.CancelButton()->isEnabled());
        QCOMPARE(dlg.Message()->text(), QString::fromUtf8(RcAstroProgressDlg::kCancelling));
        // Later events still move the bar, not the text.
        dlg.SetText("BlurXTerminator 実行中... 80%");
        // The bar goes on to 80 although cancelling was asked for, while the text given just
        // before is dropped.
        dlg.SetPos(80);
        QCOMPARE(dlg.Message()->text(), QString::fromUtf8(RcAstroProgressDlg::kCancelling));
        QCOMPARE(dlg.Bar()->value(), 80);
        // Nothing but the button and ESC ends it.
        QVERIFY(!dlg.close());
        QVERIFY(dlg.isVisible());

        RcAstroProgressDlg esc("NoiseXTerminator", "NoiseXTerminator 実行中...", nullptr);
        esc.show();
        // A plain QDialog would close on ESC. Here the key has to do what the button does, record
        // the request and leave the window visible.
        QTest::keyClick(&esc, Qt::Key_Escape);
        QVERIFY(esc.CancelRequested());
        QVERIFY(esc.isVisible());
        QVERIFY(!(esc.windowFlags() & Qt::WindowCloseButtonHint));
    }

    void scopesNestAndRestoreTheWindowShown() {
        // Also shows that no scope from another test is still open.
        QCOMPARE(lumivex::rcastro::CurrentRcAstroProgressDlg(), nullptr);
        {
            // The scope takes the running text first and the window title second, as the title
            // check below confirms.
            lumivex::rcastro::RcAstroProgressScope outer("A 実行中...", "A");
            RcAstroProgressDlg* a = lumivex::rcastro::CurrentRcAstroProgressDlg();
            QVERIFY(a && a->isVisible());
            QCOMPARE(a->windowTitle(), QStringLiteral("A"));
            {
                lumivex::rcastro::RcAstroProgressScope inner("B 実行中...", "B");
                QCOMPARE(lumivex::rcastro::CurrentRcAstroProgressDlg()->windowTitle(), QStringLiteral("B"));
                // The position goes to the window of the innermost scope, here B.
                lumivex::rcastro::SetRcAstroProgressPos(30);
                QCOMPARE(inner.Dialog()->Bar()->value(), 30);
            }
            // Leaving the inner scope must bring back the same window object, and not a new one
            // with the same title.
            QCOMPARE(lumivex::rcastro::CurrentRcAstroProgressDlg(), a);
        }
        QCOMPARE(lumivex::rcastro::CurrentRcAstroProgressDlg(), nullptr);
    }

    // A window outside the modal tool dialog's family would be blocked by
    // it, and its button with it.
    void theProgressWindowBelongsToTheModalToolDialog() {
        // The scope is opened from inside the modal dialog's event loop, because the progress
        // window has to find its parent while that dialog is active. owner starts as null, so the
        // final comparison fails if the lambda does not run.
        QDialog modal;
        QWidget* owner = nullptr;
        QTimer::singleShot(0, &modal, [&] {
            lumivex::rcastro::RcAstroProgressScope scope("A 実行中...", "A");
            owner = scope.Dialog()->parentWidget();
            modal.reject();
        });
        (void)modal.exec();
        // By now the scope has ended, so the progress window's parent was noted beforehand and
        // just the pointer is compared.
        QCOMPARE(owner, &modal);
    }

    void messageBoxCaptionReplacesTheTitleOnlyWhenGiven() {
        // Reads the title while the box is up and then rejects it. The timer is queued first
        // because DoModal does not return until the box is closed.
        auto titleOf = [](lumivex::CQorMessageBox& box) {
            QString title;
            QTimer::singleShot(0, &box, [&] {
                title = box.windowTitle();
                box.reject();
            });
            (void)box.DoModal();
            return title;
        };
        lumivex::CQorMessageBox plain(nullptr, "text", lumivex::MB_OK);
        // The ordinary box supplies the reference title, so the test need not spell it out. An
        // empty caption has to give the same title.
        const QString programTitle = titleOf(plain);
        lumivex::rcastro::RcAstroMessageBox empty(nullptr, "text", lumivex::MB_OK, "");
        QCOMPARE(titleOf(empty), programTitle);
        lumivex::rcastro::RcAstroMessageBox captioned(nullptr, "text", lumivex::MB_OK, "RC-Astro");
        QCOMPARE(titleOf(captioned), QStringLiteral("RC-Astro"));
    }

    void blurEnablingClampAndSettingsAfterCancel() {
        FakeMain main;
        FakeDoc doc;
        auto image = MakeImage();
        CDlgBlurXTerminator dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        // Collects the states in the order read. With sharpening off, 3302, 3318 and 3320 are
        // disabled and 3322 stays enabled. With sharpening back on and the radius set to manual,
        // 3320 is enabled and both getters return false.
        QList<bool> seen;
        QString clamped;
        int slider = -1;
        QTimer::singleShot(0, &dlg, [&] {
            Item<QAbstractButton>(dlg, 3301)->click();  // sharpening off
            seen << Item<QWidget>(dlg, 3302)->isEnabled() << Item<QWidget>(dlg, 3318)->isEnabled()
                 << Item<QWidget>(dlg, 3320)->isEnabled() << Item<QWidget>(dlg, 3322)->isEnabled();
            // Sharpening has to come back on first, since 3318 is disabled without it and would
            // ignore the click.
            Item<QAbstractButton>(dlg, 3301)->click();
            Item<QAbstractButton>(dlg, 3318)->click();  // manual radius
            seen << Item<QWidget>(dlg, 3320)->isEnabled() << dlg.GetCorrctOnly() << dlg.GetAutoNonstellarRadius();
            // 0.9 lies above the field's limit and comes back as 0.7. The slider counts hundredths
            // and must follow to 70.
            Type(Item<QLineEdit>(dlg, 3305), "0.9");
            clamped = Item<QLineEdit>(dlg, 3305)->text();
            slider = Item<QSlider>(dlg, 3304)->value();
            dlg.reject();
        });
        QCOMPARE(dlg.DoModal(), 2);
        QCOMPARE(seen, (QList<bool>{false, false, false, true, true, false, false}));
        QCOMPARE(clamped, QStringLiteral("0.7"));
        QCOMPARE(slider, 70);
        // A fresh model reads the stored settings, so these values come from the registry and not
        // from the window. Although the window was cancelled, they hold the clamped 0.7 and radius
        // mode 1, the manual one.
        lumivex::dlg::BxtModel stored;
        stored.UpdateRegistryValue(0);
        QCOMPARE(stored.sharpenStars, 0.7);
        QCOMPARE(stored.radiusMode, 1);
    }

    void noiseShowsOneBlockAndKeepsItsPlace() {
        FakeMain main;
        FakeDoc doc;
        auto image = MakeImage();
        CDlgNoiseXTerminator dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        QList<bool> shown;
        int full = 0, two = 0, twoAgain = 0, zero = 0;
        QPoint at, atAgain;
        QTimer::singleShot(0, &dlg, [&] {
            auto* mode = Item<QComboBox>(dlg, CDlgNoiseXTerminator::kModeList);
            // Adds up the heights of the four blocks. A window that kept room for the hidden
            // blocks would be at least this tall, which is why the height in mode 2 must be
            // smaller.
            for (int m = 0; m < 4; ++m) full += dlg.Block(m)->sizeHint().height();
            mode->setCurrentIndex(2);
            // isVisible is true just while the window itself is shown, so the blocks are checked
            // inside its event loop.
            for (int m = 0; m < 4; ++m) shown << dlg.Block(m)->isVisible();
            two = dlg.height();
            at = dlg.pos();
            // Going to the shorter mode 0 and back to 2 must restore both height and position; a
            // window that grew or drifted with each change would fail here.
            mode->setCurrentIndex(0);
            zero = dlg.height();
            mode->setCurrentIndex(2);
            twoAgain = dlg.height();
            atAgain = dlg.pos();
            dlg.reject();
        });
        QCOMPARE(dlg.DoModal(), 2);
        QCOMPARE(shown, (QList<bool>{false, false, true, false}));
        QVERIFY(two < full);
        QVERIFY(zero < two);
        QCOMPARE(twoAgain, two);
        QCOMPARE(atAgain, at);
        // Neither -1 nor the default 0 is the expected value, so reading 2 shows that the last
        // mode chosen was stored despite Cancel.
        int stored = -1;
        lumivex::CRegistry::UpdateReg("Dialog\\NoiseXTerminator", "Mode", 0, stored, lumivex::CRegistry::TYPE_INT, 0);
        QCOMPARE(stored, 2);
    }

    void starUnscreenFollowsStars() {
        FakeMain main;
        FakeDoc doc;
        auto image = MakeImage();
        CDlgStarXTerminator dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        QList<bool> enabled;
        QTimer::singleShot(0, &dlg, [&] {
            // 3402 starts disabled and is enabled by the click on 3401, so the two readings must
            // be false and then true.
            enabled << Item<QWidget>(dlg, 3402)->isEnabled();
            Item<QAbstractButton>(dlg, 3401)->click();
            enabled << Item<QWidget>(dlg, 3402)->isEnabled();
            dlg.reject();
        });
        QCOMPARE(dlg.DoModal(), 2);
        QCOMPARE(enabled, (QList<bool>{false, true}));
        // Read after the window has closed: the dialog object still answers for its options once
        // Cancel has ended it.
        QCOMPARE(dlg.IsOtherImageWindowOpen(), 1);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtRcAstroTests>(argc, argv, "qord01-qt-rcastro"); }
#include "test_qt_rcastro.moc"
