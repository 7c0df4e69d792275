// The colour adjustment dialog on the offscreen platform: busy until the
// first preview (controls off, close box ignored), a gain-less source shows
// "自動", typing develops again only after the debounce timer and only when
// a value changed, a spin at its end develops nothing, and the camera
// section changes only at OK. The Bayer-to-RGB dialog's "設定(&S)..." opens it.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qord01/qt/DlgBayerToRgb.h"
#include "qord01/qt/DlgBayerToRgbCorrect.h"
#include "qorcim/Header.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using lumivex::CRegistry;
using Value = lumivex::dlg::RawColorAdjustModel::Value;

namespace {

// This is the key given to SetRegKey followed by the dialog's own subsection. Changing one without
// the other would make the tests read values the dialog does not use.
const std::string kSection = "Dialog\\LoadTestCamera\\BayerToRgbCorrect";

// Creates the manager on first use and hands out the same one afterwards. The images need it, and
// so does the dialog that loads its preview from a file and has no source image.
const std::shared_ptr<CVmManager>& Manager() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    return manager;
}

// Builds a 64 x 48 mosaic whose diagonals cycle through 200, 1100 and 2000. Its header is given no
// shooting gains, so a test that wants them has to set them before it opens the dialog.
std::shared_ptr<CZylImage> MakeMosaic() {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 64, 48, 1, 1.0, 0.0, 1);
    (void)image->SetLevel(0, 0.0, 4095.0, 1.0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) image->SetPixelGrayRaw(x, y, static_cast<float>(200 + 900 * ((x + y) % 3)), 0);
    image->SetBayerImage(true);
    return image;
}

template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// A dialog shown without an event loop: its queued first preview has not
// run yet, so every step below is the test's own.
struct Opened {
    // Held by reference, so the image must outlive this object. The tests declare the image first
    // for that reason.
    CZylImage& source;
    // Declared before dlg, so it is destroyed after it. The dialog's development hook counts here
    // through this and must not outlive the counter.
    int developments = 0;
    CDlgBayerToRgbCorrect dlg;
    explicit Opened(CZylImage& s) : source(s) {
        dlg.SetRegKey("Dialog\\LoadTestCamera");
        dlg.SetZylImage(&source);
        dlg.SetCFA(CFAPattern::RGGB, 0);
        // Counts the developments and still performs them, so the previews are real. The hook
        // captures this, which means an Opened object must stay where it was built.
        dlg.Developer().bayerDo = [this](CZylImage& target, const tagBayerStruct& args, CZylImage* from) {
            ++developments;
            return lumivex::LentImage<CImgBayerToRgb>(target)->Do(args, from, 0);
        };
        // show returns at once, unlike exec, which would run an event loop and deliver the queued
        // first preview before the test could look at the busy state.
        dlg.show();
    }
    ~Opened() {
        if (dlg.isVisible()) dlg.reject();
    }
};

}  // namespace

class QtBayerCorrectTests : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, so values saved by one test do not reach the
    // next. The stored source 0 means as shot; the tests further down see 2 for manual.
    void init() {
        // As shot, manual gains 1.5 / 1 / 1, gamma off.
        QVERIFY(CRegistry::Write(kSection, "WBGainValue", 0, CRegistry::TYPE_INT));
        QVERIFY(CRegistry::Write(kSection, "WBGainValueR", 1.5));
        QVERIFY(CRegistry::Write(kSection, "WBGainValueG", 1.0));
        QVERIFY(CRegistry::Write(kSection, "WBGainValueB", 1.0));
        QVERIFY(CRegistry::Write(kSection, "Gamma", 0, CRegistry::TYPE_BOOL));
    }

    void busyUntilTheFirstPreviewThenAutomaticWithoutShootingGains() {
        auto image = MakeMosaic();
        Opened o(*image);
        QVERIFY(o.dlg.Busy());
        QVERIFY(!o.dlg.GetDlgItem(lumivex::CQorDialog::IDOK)->isEnabled());
        QVERIFY(!Item<QRadioButton>(o.dlg, CDlgBayerToRgbCorrect::kValueAuto)->isEnabled());
        // The close request must be ignored while the first preview is pending, so the dialog is
        // still visible on the next line.
        o.dlg.close();
        QVERIFY(o.dlg.isVisible());

        // Runs by hand the step that the event loop would otherwise deliver. It ends the busy
        // state and makes the first development.
        o.dlg.OnBayerToRgbCorrectFirst();
        QVERIFY(!o.dlg.Busy());
        QVERIFY(o.dlg.GetDlgItem(lumivex::CQorDialog::IDOK)->isEnabled());
        QCOMPARE(o.developments, 1);
        QVERIFY(o.dlg.PreviewReady());
        QVERIFY(!o.dlg.PreviewPicture().isNull());
        // The registry says as shot, but this image has no shooting gains. The dialog therefore
        // falls back to automatic and disables the as-shot choice.
        QVERIFY(Item<QRadioButton>(o.dlg, CDlgBayerToRgbCorrect::kValueAuto)->isChecked());
        QVERIFY(!Item<QRadioButton>(o.dlg, CDlgBayerToRgbCorrect::kValueAsShot)->isEnabled());
        // The manual gains stay off until "手動" is chosen.
        auto* red = Item<QLineEdit>(o.dlg, CDlgBayerToRgbCorrect::kEdit[1]);
        QVERIFY(!red->isEnabled());
        // Choosing manual enables the gain fields and develops at once, which takes the count from
        // 1 to 2.
        Item<QRadioButton>(o.dlg, CDlgBayerToRgbCorrect::kValueManual)->click();
        QVERIFY(red->isEnabled());
        QCOMPARE(o.developments, 2);

        // Opening on a gain-less source left the stored value source alone.
        o.dlg.reject();
        // Neither the initial -1 nor the default of 9 is a value the test expects, so reading 0
        // proves that the stored entry itself was found unchanged.
        int stored = -1;
        QVERIFY(CRegistry::Read(kSection, "WBGainValue", 9, &stored, CRegistry::TYPE_INT));
        QCOMPARE(stored, 0);
    }

    void typingDevelopsAfterTheTimerOnlyWhenAValueChanged() {
        auto image = MakeMosaic();
        Opened o(*image);
        o.dlg.OnBayerToRgbCorrectFirst();
        Item<QRadioButton>(o.dlg, CDlgBayerToRgbCorrect::kValueManual)->click();
        // Taken after the click on manual, because that click develops too and would otherwise be
        // counted as typing.
        const int before = o.developments;
        auto* red = Item<QLineEdit>(o.dlg, CDlgBayerToRgbCorrect::kEdit[1]);
        red->selectAll();
        QTest::keyClicks(red, "9");
        QVERIFY(o.dlg.PreviewTimer()->isActive());
        QCOMPARE(o.dlg.PreviewTimer()->interval(), 750);
        QCOMPARE(o.developments, before);
        // The handler is called directly instead of waiting out the 750 ms. It stops the timer,
        // brings the typed 9 down to the upper limit of 3, writes that back to the field and
        // develops once.
        o.dlg.OnPreviewTimer();
        QVERIFY(!o.dlg.PreviewTimer()->isActive());
        QCOMPARE(red->text(), QString("3"));
        QCOMPARE(o.developments, before + 1);

        // Typing the limit itself leaves the value at 3, so the handler finds no change and the
        // count stays.
        red->selectAll();
        QTest::keyClicks(red, "3");
        o.dlg.OnPreviewTimer();
        QCOMPARE(o.developments, before + 1);
    }

    void spinsStepAndStopAtTheirEnds() {
        struct Case {
            const char* text;
            int delta;
            bool ctrl;
            const char* after;
            int developed;
        };
        // A negative delta raises the value and a positive one lowers it. The plain step is 0.1,
        // so 1.78 becomes 1.88; with Ctrl it is 0.01, so 1.78 becomes 1.77. At the upper end of 5
        // the value cannot rise, and nothing is developed.
        const Case cases[] = {{"1.78", -1, false, "1.88", 1}, {"1.78", 1, true, "1.77", 1}, {"5", -1, false, "5", 0}};
        for (const Case& c : cases) {
            auto image = MakeMosaic();
            Opened o(*image);
            o.dlg.OnBayerToRgbCorrectFirst();
            auto* curve = Item<QLineEdit>(o.dlg, CDlgBayerToRgbCorrect::kEdit[0]);
            curve->setText(QString::fromLatin1(c.text));
            // Read after the text is set, so that the difference covers the spin alone.
            const int before = o.developments;
            o.dlg.OnSpin(Value::Curve, c.delta, c.ctrl);
            QCOMPARE(curve->text(), QString::fromLatin1(c.after));
            QCOMPARE(o.developments - before, c.developed);
        }
    }

    void onlyOkWritesTheCameraSection() {
        auto image = MakeMosaic();
        {
            Opened o(*image);
            o.dlg.OnBayerToRgbCorrectFirst();
            Item<QRadioButton>(o.dlg, CDlgBayerToRgbCorrect::kValueManual)->click();
            // Cancel after a real change of the value source: the stored 0 must survive, although
            // the dialog itself had already switched to manual.
            o.dlg.reject();
        }
        int stored = -1;
        QVERIFY(CRegistry::Read(kSection, "WBGainValue", 9, &stored, CRegistry::TYPE_INT));
        QCOMPARE(stored, 0);
        {
            Opened o(*image);
            o.dlg.OnBayerToRgbCorrectFirst();
            Item<QRadioButton>(o.dlg, CDlgBayerToRgbCorrect::kValueManual)->click();
            // The text goes in without the debounce handler being called. OK must take the field
            // as it stands, since the test then expects 2.25 in the registry.
            Item<QLineEdit>(o.dlg, CDlgBayerToRgbCorrect::kEdit[3])->setText("2.25");
            o.dlg.OnOK();
            QVERIFY(!o.dlg.isVisible());
        }
        QVERIFY(CRegistry::Read(kSection, "WBGainValue", 9, &stored, CRegistry::TYPE_INT));
        QCOMPARE(stored, 2);
        double blue = 0;
        QVERIFY(CRegistry::Read(kSection, "WBGainValueB", 0.0, &blue));
        QCOMPARE(blue, 2.25);
    }

    // The slider works in hundredths of the curve value: its range of 20 to 500 stands for 0.20 to
    // 5.00, and position 321 shows as 3.21.
    void aSliderDevelopsAtTheEndOfItsDrag() {
        auto image = MakeMosaic();
        Opened o(*image);
        o.dlg.OnBayerToRgbCorrectFirst();
        auto* slider = Item<QSlider>(o.dlg, CDlgBayerToRgbCorrect::kSlider[0]);
        auto* curve = Item<QLineEdit>(o.dlg, CDlgBayerToRgbCorrect::kEdit[0]);
        QCOMPARE(slider->minimum(), 20);
        QCOMPARE(slider->maximum(), 500);
        const int before = o.developments;
        // While the slider is held down the text follows its movements but nothing is developed.
        // Letting go gives one development for the whole drag, however many positions it passed.
        slider->setSliderDown(true);
        slider->setValue(250);
        slider->setValue(321);
        QCOMPARE(curve->text(), QString("3.21"));
        QCOMPARE(o.developments, before);
        slider->setSliderDown(false);
        QCOMPARE(o.developments, before + 1);
        // A step without a drag is its own end.
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(curve->text(), QString("3.22"));
        QCOMPARE(o.developments, before + 2);
    }

    void shootingGainButtonTakesTheSitesOfThePattern() {
        struct Case {
            CFAPattern pattern;
            const char *red, *green, *blue;
            bool refused;
        };
        // Stored gains 1.5 / 1 / 1 stay when the pattern is unknown.
        const Case cases[] = {{CFAPattern::RGGB, "2", "1", "1.5", false},
                              {CFAPattern::GBRG, "1", "1.75", "1", false},
                              {CFAPattern::NONE, "1.5", "1", "1", true}};
        for (const Case& c : cases) {
            // Replaces the as-shot source written by init, so that the dialog opens with the
            // manual gains in use.
            QVERIFY(CRegistry::Write(kSection, "WBGainValue", 2, CRegistry::TYPE_INT));
            dcmtest::Prompter prompter;
            auto image = MakeMosaic();
            CHeader* h = image->GetHeader();
            QVERIFY(h);
            const double gains[4] = {2.0, 1.0, 1.0, 1.5};
            // The header is filled before the dialog opens, because it decides there whether the
            // as-shot choice and this button are enabled.
            h->SetWBShootingGain(1);
            h->SetWBShootingGainBayer(gains);
            Opened o(*image);
            // Overrides the RGGB set by Opened, and does so before the first preview runs.
            o.dlg.SetCFA(c.pattern, 0);
            o.dlg.OnBayerToRgbCorrectFirst();
            auto* button = Item<QPushButton>(o.dlg, CDlgBayerToRgbCorrect::kButtonShooting);
            QVERIFY(button->isEnabled());
            QVERIFY(Item<QRadioButton>(o.dlg, CDlgBayerToRgbCorrect::kValueAsShot)->isEnabled());
            // Drops whatever was reported while opening, so that the count below belongs to the
            // button.
            prompter.texts.clear();
            button->click();
            QCOMPARE(Item<QLineEdit>(o.dlg, CDlgBayerToRgbCorrect::kEdit[1])->text(), QString(c.red));
            QCOMPARE(Item<QLineEdit>(o.dlg, CDlgBayerToRgbCorrect::kEdit[2])->text(), QString(c.green));
            QCOMPARE(Item<QLineEdit>(o.dlg, CDlgBayerToRgbCorrect::kEdit[3])->text(), QString(c.blue));
            QCOMPARE(prompter.texts.size(), std::size_t(c.refused ? 1 : 0));
        }
    }

    void automaticGainButtonBalancesTheSites() {
        QVERIFY(CRegistry::Write(kSection, "WBGainValue", 2, CRegistry::TYPE_INT));
        auto image = MakeMosaic();
        // RGGB with red 400, greens 800 and blue 1600 on every cell.
        const float site[4] = {400.0f, 800.0f, 800.0f, 1600.0f};
        // The index (y % 2) * 2 + x % 2 walks the cell row by row: (0, 0) is red, (1, 0) and (0,
        // 1) are green, and (1, 1) is blue.
        for (int y = 0; y < image->GetHeight(); ++y)
            for (int x = 0; x < image->GetWidth(); ++x) image->SetPixelGrayRaw(x, y, site[(y % 2) * 2 + x % 2], 0);
        Opened o(*image);
        o.dlg.OnBayerToRgbCorrectFirst();
        auto* method = Item<QComboBox>(o.dlg, CDlgBayerToRgbCorrect::kComboSubMin);
        method->setCurrentIndex(0);
        auto* button = Item<QPushButton>(o.dlg, CDlgBayerToRgbCorrect::kButtonAuto);
        QVERIFY(button->isEnabled());
        button->click();
        auto value = [&](std::size_t k) {
            return Item<QLineEdit>(o.dlg, CDlgBayerToRgbCorrect::kEdit[k])->text().toDouble();
        };
        // Guards the divisions that follow, which would say nothing with a green gain of zero.
        QVERIFY(value(2) > 0);
        // Balancing needs gains in inverse ratio to the site values: 800 / 400 = 2 for red and 800
        // / 1600 = 0.5 for blue. Only the ratios are checked, so the common scale of the gains is
        // left open.
        QCOMPARE(value(1) / value(2), 2.0);
        QCOMPARE(value(3) / value(2), 0.5);
    }

    // A three-plane image is no mosaic to develop, so the dialog reports once that there is no
    // preview. It must still leave the busy state with OK enabled, because the settings can be
    // saved without a picture.
    void colourSourceHasNoPreviewButStillSaves() {
        dcmtest::Prompter prompter;
        CZylImage colour(Manager(), DataTypeReal32, 32, 24, 3, 1.0, 0.0, 1);
        Opened o(colour);
        o.dlg.OnBayerToRgbCorrectFirst();
        QVERIFY(!o.dlg.PreviewReady());
        QCOMPARE(o.developments, 0);
        QCOMPARE(prompter.texts, std::vector<std::string>{CDlgBayerToRgbCorrect::kNoPreview});
        QVERIFY(o.dlg.GetDlgItem(lumivex::CQorDialog::IDOK)->isEnabled());
        Item<QRadioButton>(o.dlg, CDlgBayerToRgbCorrect::kValueManual)->click();
        o.dlg.OnOK();
        int stored = -1;
        QVERIFY(CRegistry::Read(kSection, "WBGainValue", 9, &stored, CRegistry::TYPE_INT));
        QCOMPARE(stored, 2);
    }

    void filePreviewReadsTheFileOrSaysItCannot() {
        // A 16-bit mosaic file of 64 x 48.
        const std::filesystem::path dir = std::filesystem::path(std::getenv("LUMIVEX_TEST_RUN_DIR"));
        const std::string file = (dir / "mosaic.fits").string();
        {
            std::string header;
            for (const char* card :
                 {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
                  "NAXIS1  =                   64", "NAXIS2  =                   48", "END"}) {
                // A FITS header card is 80 characters padded with blanks, and header and data each
                // fill whole blocks of 2880 bytes. The pixels take 64 * 48 * 2 = 6144 bytes, which
                // need three blocks.
                std::string c = card;
                c.resize(80, ' ');
                header += c;
            }
            header.resize(2880, ' ');
            std::string data(64 * 48 * 2, '\0');
            // FITS stores 16-bit values with the high byte first, so just the even bytes are set.
            // The pixels are multiples of 256 from 256 to 1792; byte 2, for example, holds 3 and
            // gives 768.
            for (std::size_t i = 0; i < data.size(); i += 2) data[i] = static_cast<char>(1 + i % 7);
            data.resize(2880 * 3, '\0');
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the dialog opens it.
            std::ofstream(file, std::ios::binary) << header << data;
        }
        for (const bool readable : {true, false}) {
            dcmtest::Prompter prompter;
            int developments = 0;
            CDlgBayerToRgbCorrect dlg;
            dlg.SetRegKey("Dialog\\LoadTestCamera");
            // There is no source image here to bring a manager along, so the dialog is given one
            // for the image it loads.
            dlg.SetVmManager(Manager());
            dlg.SetPreviewFile(1);
            dlg.SetPreviewPath(readable ? file : (dir / "missing.fits").string());
            // No dark image: the dark correction is dropped.
            dlg.SetDarkCorrect(1);
            dlg.SetCFA(CFAPattern::RGGB, 0);
            dlg.Developer().bayerDo = [&](CZylImage& target, const tagBayerStruct& args, CZylImage* from) {
                ++developments;
                return lumivex::LentImage<CImgBayerToRgb>(target)->Do(args, from, 0);
            };
            dlg.show();
            dlg.OnBayerToRgbCorrectFirst();
            // A file that cannot be read must also end the busy state. It gives one message and no
            // development, where the readable file gives one development and no message.
            QVERIFY(!dlg.Busy());
            QCOMPARE(dlg.PreviewReady(), readable);
            QCOMPARE(developments, readable ? 1 : 0);
            QVERIFY(!dlg.DarkCorrect());
            QCOMPARE(prompter.texts.size(), readable ? std::size_t{0} : std::size_t{1});
            dlg.reject();
        }
    }

    void bayerDialogOpensIt() {
        dcmtest::FakeDoc doc;
        auto image = MakeMosaic();
        CDlgBayerToRgb dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString title;
        dlg.SetCorrectHook([&](CDlgBayerToRgbCorrect& c) {
            // The zero timer waits for the event loop to run again, by which time the colour
            // dialog is open. Using that dialog as context ties the call to its lifetime.
            QTimer::singleShot(0, &c, [&c, &title] {
                title = c.windowTitle();
                // The dialog's own first preview is queued as well and may or may not have run by
                // now. Running it here if it is still pending makes the radio button usable in
                // either order.
                if (c.Busy()) c.OnBayerToRgbCorrectFirst();
                Item<QRadioButton>(c, CDlgBayerToRgbCorrect::kValueManual)->click();
                c.OnOK();
            });
        });
        // Opens the colour adjustment from inside the running Bayer dialog, then rejects that
        // dialog so that exec returns.
        QTimer::singleShot(0, &dlg, [&] {
            auto* button = Item<QPushButton>(dlg, CDlgBayerToRgb::kSettingsButton);
            QVERIFY(button && button->isEnabled());
            button->click();
            dlg.reject();
        });
        dlg.exec();
        QCOMPARE(title, QString::fromUtf8("色調整"));
        // The run takes what the colour adjustment saved.
        QVERIFY(dlg.Model().Settings().WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::MANUAL);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtBayerCorrectTests>(argc, argv, "qord01-qt-bayer-correct");
}
#include "test_qt_bayer_correct.moc"
