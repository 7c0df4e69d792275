// The Fourier transform window on the offscreen platform: the second
// component enabled only for the inverse, the sentence and the component
// labels following the choices, the components off for log-polar, and
// Cancel making no document.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qord01/qt/DlgFourier.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>

using namespace dcmtest;

namespace {

// The pixels are not filled in: the test ends with Cancel, so only the size and the display level
// are given.
std::shared_ptr<CZylImage> MakeImage() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 40, 24, 1, 1.0, 0.0, 1);
    (void)image->SetLevel(0, 0.0, 100.0, 1.0);
    return image;
}

QWidget* Item(const lumivex::CQorDialog& dlg, int id) { return dlg.GetDlgItem(id); }
// The id must belong to a QLabel; for any other widget the cast gives null and the call on it
// would crash.
QString Text(const lumivex::CQorDialog& dlg, int id) { return qobject_cast<QLabel*>(Item(dlg, id))->text(); }

// Rejects a dialog still open when the timer lambda ends, so that DoModal can return.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

}  // namespace

class QtFourierTests : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test slot. Removing the key keeps choices stored by an earlier
    // run from changing the state in which the window opens.
    void init() { (void)lumivex::CRegistry::RemoveRegKey("Dialog\\Fourier"); }

    void controlsFollowTheChoices() {
        FakeMain main;
        FakeDoc doc;
        auto image = MakeImage();
        CDlgFourier dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        // The two flags start as the opposite of what the forward state should show, so a snapshot
        // that was never taken fails.
        struct Seen {
            bool comboOn = true, componentsOn = false;
            QString sentence, first, second;
        } forward, inverse, logPolar;
        // Copies the state at the moment of the call, since the next click changes the same
        // widgets.
        auto look = [&](Seen& s) {
            s.comboOn = Item(dlg, CDlgFourier::kComboSecond)->isEnabled();
            s.componentsOn = Item(dlg, CDlgFourier::kGroupComponents)->isEnabled();
            s.sentence = Text(dlg, CDlgFourier::kStaticSentence);
            s.first = Text(dlg, CDlgFourier::kStaticFirst);
            s.second = Text(dlg, CDlgFourier::kStaticSecond);
        };
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            look(forward);
            QTest::mouseClick(qobject_cast<QRadioButton*>(Item(dlg, CDlgFourier::kRadioInverse)), Qt::LeftButton);
            QTest::mouseClick(qobject_cast<QRadioButton*>(Item(dlg, CDlgFourier::kRadioAmpPhase)), Qt::LeftButton);
            look(inverse);
            // Amplitude and phase is still selected when log-polar is chosen. The choice therefore
            // survives in the model, as the check on components at the end expects, although its
            // group is now disabled.
            QTest::mouseClick(qobject_cast<QRadioButton*>(Item(dlg, CDlgFourier::kRadioLogPolar)), Qt::LeftButton);
            look(logPolar);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), 2);
        QVERIFY(!forward.comboOn);
        QVERIFY(forward.componentsOn);
        QCOMPARE(forward.sentence, QString::fromUtf8("を出力"));
        // QLabel::text returns the ampersand that marks the shortcut key, so it belongs to the
        // expected string.
        QCOMPARE(forward.first, QString::fromUtf8("実部画像(&R)："));
        QVERIFY(inverse.comboOn);
        QCOMPARE(inverse.sentence, QString::fromUtf8("を入力"));
        QCOMPARE(inverse.first, QString::fromUtf8("振幅画像(&A)："));
        QCOMPARE(inverse.second, QString::fromUtf8("位相画像(&P)："));
        QVERIFY(!logPolar.comboOn);
        QVERIFY(!logPolar.componentsOn);
        QCOMPARE(dlg.Model().method, 2);
        QCOMPARE(dlg.Model().components, 1);
        // After Cancel the model still holds the choices and can name an output, but no output
        // image exists.
        QVERIFY(!dlg.Model().FirstOutput());
        // Only the last 8 characters, the length of "_Amp.fts", are compared, so the title must be
        // at least that long. The ending follows the amplitude choice.
        QCOMPARE(dlg.Model().FirstTitle().substr(dlg.Model().FirstTitle().size() - 8), std::string("_Amp.fts"));
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtFourierTests>(argc, argv, "qord01-qt-fourier"); }
#include "test_qt_fourier.moc"
