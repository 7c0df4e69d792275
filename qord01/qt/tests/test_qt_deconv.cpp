// The image restoration window on the offscreen platform: enabling per
// method, the edits' filters, the checks at OK, the sample's first place,
// "表示" and "元に戻す" on the sample only, the zoom buttons and keys with
// injected modifiers, the painted sample at 100 % and 400 %, and OK
// leaving one step of the method's identifier.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/qt/DlgDeconv.h"
#include "qorimg/ImgWiener.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;

namespace {

// One manager for the whole program, built on first use. The test images and the dialogs are given
// the same one.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    return manager;
}

// A field of round stars, one in each 40 × 40 tile with its peak at (20, 20), on a background that
// climbs from 200 to 248 every 17 columns. At (20, 20) the value is 200 + 3 × 3 + 3000 = 3209, and
// no pixel exceeds 3248, so the levels 150 to 3500 cover them all.
std::shared_ptr<CZylImage> Stars(int w, int h) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 200.0 + (x % 17) * 3.0;
            // The squared distance to the tile's centre. Three pixels away it is 9, and the star
            // adds 3000 × exp(-1.5), about 669.
            const double d2 = double((x % 40) - 20) * ((x % 40) - 20) + double((y % 40) - 20) * ((y % 40) - 20);
            s += 3000.0 * std::exp(-d2 / 6.0);
            image->SetPixelGrayRaw(x, y, float(s), 0);
        }
    (void)image->SetLevel(0, 150.0, 3500.0, 1.0);
    return image;
}

// Modifier keys as the test holds them.
class Deconv : public CDlgDeconv {
public:
    using CDlgDeconv::CDlgDeconv;
    // Set by the test before it sends a key, and kept until changed, like keys that stay held
    // down.
    unsigned mods = 0;
    // Replaces the dialog's query for held keys, so the result does not depend on the real
    // keyboard.
    unsigned KeyModifiers() const override { return mods; }
    // Calls the protected handlers directly, so neither focus nor event delivery matters. The
    // event itself carries no modifier; the dialog has to learn of CTRL and ALT through
    // KeyModifiers().
    void Key(int key, bool down) {
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
        if (down)
            keyPressEvent(&e);
        else
            keyReleaseEvent(&e);
    }
};

// Looks a control up by its object name, which is the control id in decimal. The result is null if
// no child has that name and class.
template <class W>
W* Item(QWidget& dlg, int id) {
    return dlg.findChild<W*>(QString::number(id));
}

}  // namespace

// The callbacks run while exec() is open and just collect values. The comparisons wait until it
// has returned, because a failed QCOMPARE inside a lambda would leave the lambda and not the test.
class QtDeconvTests : public QObject {
    Q_OBJECT
private slots:
    // Clears the stored settings before each test function, so the dialogs open with their default
    // values.
    void init() { (void)lumivex::CRegistry::RemoveRegKey("Dialog\\Deconv"); }

    // One long session in a fixed order: the opening state, the sample buttons, Richardson-Lucy,
    // the edit filters, the zoom, a refused OK and an accepted one. Later steps build on earlier
    // ones, for instance the zoom steps on the 100 % at the start.
    void enablingSampleZoomAndOk() {
        FakeMain main;
        FakeDoc doc;
        Prompter prompter;
        auto image = Stars(300, 260);
        // The peak of a star, where sharpening has a clear effect. The value is used twice: it
        // must be the same after the sample button and different after OK.
        const float before = float(image->GetPixel(20, 20, 0));
        Deconv dlg(Manager());
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        // The selection spans 100 to 140 in x, so its middle is 120, and the sample's left edge is
        // expected half a sample width before that.
        dlg.SetSelectionRect(CRect{100, 100, 140, 120});
        std::vector<int> messages;
        // Collects the message ids, so that the test can check which message was raised and how
        // often.
        dlg.SetMessageSink([&](int id) { messages.push_back(id); });
        bool gammaOn = false, noiseOff = false, cameraOn = false, gammaOffLucy = false, outOff = false;
        QString sigmaShown, iterationShown, zoomAfterKeys, zoomAtTop;
        bool sampleChanged = false, sampleBack = false, docUntouched = false;
        int posX = -1;
        QImage at100, at400;
        QTimer::singleShot(0, &dlg, [&] {
            gammaOn = dlg.GetDlgItem(CDlgDeconv::kEditGamma)->isEnabled();
            noiseOff = !dlg.GetDlgItem(CDlgDeconv::kEditVariance)->isEnabled();
            // At the opening zoom of 100 % there is nothing smaller to go to, so the zoom-out
            // button is off.
            outOff = !dlg.GetDlgItem(CDlgDeconv::kZoomDown)->isEnabled();
            posX = dlg.Sample().PosX();
            at100 = dlg.SamplePicture();
            // "表示" changes the sample only; "元に戻す" puts it back.
            Item<QPushButton>(dlg, CDlgDeconv::kButtonTest)->click();
            sampleChanged = dlg.SamplePicture() != at100;
            // Compares the document's own pixel while the processed sample is still showing,
            // before the reset button is pressed.
            docUntouched = float(image->GetPixel(20, 20, 0)) == before;
            Item<QPushButton>(dlg, CDlgDeconv::kButtonReset)->click();
            sampleBack = dlg.SamplePicture() == at100;
            // Richardson-Lucy: the camera group on, gamma off.
            auto* combo = Item<QComboBox>(dlg, CDlgDeconv::kComboMethod);
            combo->setCurrentIndex(2);
            // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice by
            // the user. Calling the handler directly runs the method's enabling whichever signal
            // is connected.
            dlg.OnSelchangeComboMethod();
            cameraOn = dlg.GetDlgItem(CDlgDeconv::kEditAdu)->isEnabled() &&
                       dlg.GetDlgItem(CDlgDeconv::kButtonCamera)->isEnabled();
            gammaOffLucy = !dlg.GetDlgItem(CDlgDeconv::kEditGamma)->isEnabled();
            // The filters: a minus sign dropped, a point dropped in the count.
            auto* sigma = Item<QLineEdit>(dlg, CDlgDeconv::kEditSigma);
            sigma->setText("-2");
            // setText() does not emit textEdited(), so the signal is sent by hand to run the
            // filter, which writes the corrected text back: "-2" becomes "2".
            emit sigma->textEdited(sigma->text());
            sigmaShown = sigma->text();
            auto* iteration = Item<QLineEdit>(dlg, CDlgDeconv::kEditIteration);
            iteration->setText("2.5");
            // The count is a whole number. The filter drops the point and keeps the digits around
            // it, so "2.5" turns into "25" and is not rounded.
            emit iteration->textEdited(iteration->text());
            iterationShown = iteration->text();
            // Keys: CTRL+Up alone does nothing, CTRL+ALT+Up and CTRL+plus
            // zoom in.
            dlg.mods = lumivex::ImageDialogCore::kModCtrl;
            // Leaves the zoom at 100 %. If this key worked with CTRL alone, the label read below
            // would show 400 % instead of 300 %.
            dlg.Key(Qt::Key_Up, true);
            dlg.Key(Qt::Key_Up, false);
            dlg.Key(Qt::Key_Plus, true);
            // Adds ALT to the CTRL already held. CTRL+plus has gone from 100 % to 200 %, and the
            // next key goes to 300 %.
            dlg.mods |= lumivex::ImageDialogCore::kModAlt;
            dlg.Key(Qt::Key_Up, true);
            zoomAfterKeys = Item<QLabel>(dlg, CDlgDeconv::kLabelZoom)->text();
            dlg.OnBtnZoomUp();
            zoomAtTop = Item<QLabel>(dlg, CDlgDeconv::kLabelZoom)->text();
            at400 = dlg.SamplePicture();
            dlg.mods = 0;
            // Gamma 0 stops OK whatever the method.
            dlg.Model().gamma = 0;
            // Richardson-Lucy has switched the gamma edit off, so it is enabled by hand before the
            // 0 is put in.
            dlg.GetDlgItem(CDlgDeconv::kEditGamma)->setEnabled(true);
            Item<QLineEdit>(dlg, CDlgDeconv::kEditGamma)->setText("0");
            // This OK must be refused: it raises the one message expected below and leaves the
            // dialog open for the corrected values and the second accept().
            dlg.accept();
            Item<QLineEdit>(dlg, CDlgDeconv::kEditGamma)->setText("0.001");
            // Back to the first method, which is the Wiener filter the history and the script must
            // name.
            combo->setCurrentIndex(0);
            dlg.OnSelchangeComboMethod();
            Item<QLineEdit>(dlg, CDlgDeconv::kEditSigma)->setText("1.5");
            dlg.accept();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY(gammaOn);
        QVERIFY(noiseOff);
        QVERIFY(outOff);
        QVERIFY(cameraOn);
        QVERIFY(gammaOffLucy);
        // The sample starts centred on the selection.
        QCOMPARE(posX, 120 - dlg.Sample().SampleWidth() / 2);
        QVERIFY(sampleChanged);
        QVERIFY(sampleBack);
        QVERIFY(docUntouched);
        QCOMPARE(sigmaShown, QString("2"));
        QCOMPARE(iterationShown, QString("25"));
        QCOMPARE(zoomAfterKeys, QString("300%"));
        QCOMPARE(zoomAtTop, QString("400%"));
        // At 400 % a sample pixel covers 4 × 4 painted pixels.
        QCOMPARE(at400.pixel(0, 0), at400.pixel(3, 3));
        QVERIFY(at400 != at100);
        // Exactly one message, from the gamma of 0. The second OK must raise none.
        QCOMPARE(messages, (std::vector<int>{8132}));
        const auto head = image->HistoryNode();
        QVERIFY(head);
        QCOMPARE(QString::fromStdString(head->name()), QString("deconvolution_wiener"));
        // The sigma edit's 1.5 is stored under the name "radius" and appears in the script as
        // PSFRadius.
        QCOMPARE(head->params().get("radius").get_float64(), 1.5);
        QVERIFY(float(image->GetPixel(20, 20, 0)) != before);
        QCOMPARE(QString::fromStdString(dlg.GetScript()), QString("Deconv Method=Wiener PSFRadius=1.5 Gamma=0.001 "
                                                                  "AutoLevel=True"));
        QVERIFY(dlg.ZoomIconSize().width() >= 14);
        // The icon keeps a shape of 14 to 18. Multiplying crosswise avoids a rounding division: 28
        // × 36 passes, as 36 × 14 and 28 × 18 are both 504.
        QCOMPARE(dlg.ZoomIconSize().height() * 14, dlg.ZoomIconSize().width() * 18);
    }

    // Opening from a recorded step: the values come from its parameters, and the method cannot be
    // changed, so the edited step keeps its operation.
    void historyStepLocksTheMethod() {
        FakeMain main;
        FakeDoc doc;
        auto image = Stars(120, 100);
        lumivex::ImageParameters p;
        // No automatic level is among the parameters, and the box is expected unticked, unlike the
        // dialog above, whose script ends with AutoLevel=True.
        p.set("radius", 2.5).set("gamma", 0.02);
        Deconv dlg(Manager());
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), &p, 0, 1);
        // Names the recorded operation once the parameters are in and before the dialog runs. The
        // combo box is expected to be disabled as a result.
        dlg.SetOperation("deconvolution_wiener");
        bool comboOff = false, autoOff = false;
        QString sigma;
        QTimer::singleShot(0, &dlg, [&] {
            comboOff = !dlg.GetDlgItem(CDlgDeconv::kComboMethod)->isEnabled();
            autoOff = !Item<QCheckBox>(dlg, CDlgDeconv::kCheckAutoLevel)->isChecked();
            sigma = Item<QLineEdit>(dlg, CDlgDeconv::kEditSigma)->text();
            dlg.reject();
        });
        (void)dlg.exec();
        QVERIFY(comboOff);
        QVERIFY(autoOff);
        QCOMPARE(sigma, QString("2.5"));
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtDeconvTests>(argc, argv, "qord01-qt-deconv"); }
#include "test_qt_deconv.moc"
