// The multi-band sharpening windows on the offscreen platform: the six band
// rows and their switches, the power-law strength slider with a stored
// exponent, the smart window's sliders, reset and the step it records
// itself, the wavelet window's delayed preview and decomposition cache;
// previews then OK leave one step, Cancel none.
#include "DialogFakes.h"
#include "QtFieldInput.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/qt/DlgMultiBandSharp.h"
#include "qord01/qt/DlgSmartMBUSM.h"
#include "qord01/qt/DlgWavelet.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;

namespace {

// Milliseconds, as an upper limit for waiting on previews. The waits end as soon as their
// condition holds, so a large value costs time only on failure.
constexpr int kWait = 20000;

// A low pattern in 1000..1299, shifted by 13 per plane so that the planes differ, with the level
// set to 1000..5000 in each.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                image->SetPixelGrayRaw(x, y, float(1000 + (x * 37 + y * 91 + p * 13) % 300), p);
    // One bright point far above its surroundings. Sharpening changes it clearly, so the tests
    // watch (8, 6) to learn that a preview has reached the image.
    for (int p = 0; p < planes; ++p) image->SetPixelGrayRaw(8, 6, 4800.0f, p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 1000.0, 5000.0, 1.0);
    return image;
}

template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    // Gives null for an absent id as well as for a control of another class, which the row count
    // below relies on.
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Counts the script lines of the image's history that contain the name anywhere. A short name
// therefore also matches longer ones: "multiband_sharp" is found in "smart_multiband_sharp" too.
int Steps(const CZylImage& image, const char* name) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode())) n += l.find(name) != std::string::npos;
    return n;
}

// Sends real key events, one per character, so the window sees each intermediate text as it would
// from a user; the selection makes the first key replace the old value.
void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
    lumivex::test::LeaveField(edit);
}

}  // namespace

// The tests share one pattern: set the window up, queue the user's actions with a zero timer, and
// let DoModeless() run them in its event loop until a button ends it. What the actions see is kept
// in locals and compared afterwards.
class QtMultiBandTests : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and clears what the three windows may have stored, so that each opens
    // with its built-in values.
    void init() {
        (void)lumivex::CRegistry::RemoveRegKey("Dialog\\MultiBandSharp");
        (void)lumivex::CRegistry::RemoveRegKey("Dialog\\SmartMBUSM");
        (void)lumivex::CRegistry::RemoveRegKey("Dialog\\MultiBandWavelet");
    }

    void bandsPowerSliderAndOk() {
        // The exponent has to be in the registry before the window is opened. Both slider checks
        // below depend on its being 3.
        double power = 3.0;
        (void)lumivex::CRegistry::UpdateReg("Dialog\\MultiBandSharp", "SliderWeightPower", 2.0, power, 1);
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        doc.channel = 2;  // a grey image still works on record 0
        Prompter prompter;
        auto image = MakeImage(1);
        // The preview writes into this same image, so the value before it is kept for comparison.
        const float before = float(image->GetPixel(8, 6, 0));
        CDlgMultiBandSharp dlg;
        dlg.SetSliderWidth(200);
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        int rows = 0, slider1 = -1, radiusSlider6 = -1;
        QString weight2, radius3;
        bool offDisabled = false, channelOff = false;
        QTimer::singleShot(0, &dlg, [&] {
            // Each chain of pointers adds 1 only if all four controls of the row exist with the
            // expected class, so 6 means six complete rows.
            for (int k = 0; k < 6; ++k)
                rows += Item<QCheckBox>(dlg, CDlgMultiBandSharp::kCheck[k]) &&
                        Item<QLineEdit>(dlg, CDlgMultiBandSharp::kEditRadius[k]) &&
                        Item<QSlider>(dlg, CDlgMultiBandSharp::kSliderWeight[k]) &&
                        Item<lumivex::CDeltaSpin>(dlg, CDlgMultiBandSharp::kSpinWeight[k]);
            radiusSlider6 = Item<QSlider>(dlg, CDlgMultiBandSharp::kSliderRadius[5])->value();
            // With a single plane there is no choice of channel, so the radio button is off
            // although the document asks for channel 2.
            channelOff = !dlg.GetDlgItem(CDlgMultiBandSharp::kRadioRgb)->isEnabled();
            Type(Item<QLineEdit>(dlg, CDlgMultiBandSharp::kEditWeight[0]), "64");
            slider1 = Item<QSlider>(dlg, CDlgMultiBandSharp::kSliderWeight[0])->value();
            // The reverse of the typed case: position 50 gives (50 / 100)^3 = 0.125, shown as
            // 12.5.
            Item<QSlider>(dlg, CDlgMultiBandSharp::kSliderWeight[1])->setValue(50);
            weight2 = Item<QLineEdit>(dlg, CDlgMultiBandSharp::kEditWeight[1])->text();
            // The signal is emitted by hand, so one call delivers a delta of -5 where clicks would
            // come singly. The edit reads 4.5 afterwards.
            emit Item<lumivex::CDeltaSpin>(dlg, CDlgMultiBandSharp::kSpinRadius[2])->deltaPos(-5, false);
            radius3 = Item<QLineEdit>(dlg, CDlgMultiBandSharp::kEditRadius[2])->text();
            // click() flips the box and emits clicked, as a user would. Switching band 6 off
            // disables its edit and slider but not the box itself, which must stay usable to
            // switch the band on again.
            Item<QCheckBox>(dlg, CDlgMultiBandSharp::kCheck[5])->click();
            offDisabled = !dlg.GetDlgItem(CDlgMultiBandSharp::kEditRadius[5])->isEnabled() &&
                          !dlg.GetDlgItem(CDlgMultiBandSharp::kSliderWeight[5])->isEnabled() &&
                          dlg.GetDlgItem(CDlgMultiBandSharp::kCheck[5])->isEnabled();
            // OK may come only after a preview has changed the image. Otherwise the single history
            // step found later would not show that the preview leaves no step of its own.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(8, 6, 0)) != before, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(rows, 6);
        QCOMPARE(radiusSlider6, 320);
        QVERIFY(channelOff);
        QCOMPARE(slider1, 86);  // trunc(0.64^(1/3) × 100)
        QCOMPARE(weight2, QStringLiteral("12.5"));
        QCOMPARE(radius3, QStringLiteral("4.5"));
        QVERIFY(offDisabled);
        QVERIFY(prompter.texts.empty());
        QCOMPARE(Steps(*image, "multiband_sharp"), 1);
        const auto& p = image->HistoryNode()->params();
        QCOMPARE(p.get("weight1").get_float64(), 64.0);
        QCOMPARE(p.get("radius3").is_float64(), false);  // strength 0: not recorded
        // The script differs from the history step: band 3 is written with its strength of 0,
        // while band 6 is missing because it was switched off.
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("MBSharp Radius1=1 Weight1=64 Radius2=2 Weight2=12.5 Radius3=4.5 Weight3=0 "
                                "Radius4=8 Weight4=0 Radius5=16 Weight5=0"));
        // The exponent is read, never written back.
        double stored = 0.0;
        (void)lumivex::CRegistry::Read("Dialog\\MultiBandSharp", "SliderWeightPower", 0.0, &stored);
        QCOMPARE(stored, 3.0);
    }

    void smartSlidersResetAndOk() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        doc.channel = 0;
        Prompter prompter;
        auto image = MakeImage(3);
        const float before = float(image->GetPixel(8, 6, 0));
        CDlgSmartMBUSM dlg;
        dlg.SetSliderWidth(200);
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        int weightPos = -1, radiusPos = -1, detailAfterReset = -1;
        QString weightText, radiusAfterReset;
        QTimer::singleShot(0, &dlg, [&] {
            // Read before anything is typed, so this is the opening position.
            radiusPos = Item<QSlider>(dlg, CDlgSmartMBUSM::kSliderRadius)->value();
            Type(Item<QLineEdit>(dlg, CDlgSmartMBUSM::kEditDetail), "1.5");
            Type(Item<QLineEdit>(dlg, CDlgSmartMBUSM::kEditRadius), "4");
            // 300 lies above the limit and is cut to 200 when the field is left, which puts the
            // slider at 500.
            Type(Item<QLineEdit>(dlg, CDlgSmartMBUSM::kEditWeight), "300");
            weightText = Item<QLineEdit>(dlg, CDlgSmartMBUSM::kEditWeight)->text();
            weightPos = Item<QSlider>(dlg, CDlgSmartMBUSM::kSliderWeight)->value();
            // Reset brings the radius from 4 back to 32 but leaves the typed detail of 1.5 alone;
            // its slider then stands at 150, a hundred positions to the unit.
            Item<QPushButton>(dlg, CDlgSmartMBUSM::kReset)->click();
            radiusAfterReset = Item<QLineEdit>(dlg, CDlgSmartMBUSM::kEditRadius)->text();
            detailAfterReset = Item<QSlider>(dlg, CDlgSmartMBUSM::kSliderDetail)->value();
            // These are typed after the reset, and they are the values the step and the script
            // must hold, together with the detail kept from before.
            Type(Item<QLineEdit>(dlg, CDlgSmartMBUSM::kEditRadius), "2");
            Type(Item<QLineEdit>(dlg, CDlgSmartMBUSM::kEditWeight), "2.5");
            // Waits for a preview to reach the image, so that the one recorded step is proved for
            // a preview followed by OK.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(8, 6, 0)) != before, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(radiusPos, 320);
        QCOMPARE(weightText, QStringLiteral("200"));
        QCOMPARE(weightPos, 500);
        QCOMPARE(radiusAfterReset, QStringLiteral("32"));
        QCOMPARE(detailAfterReset, 150);  // reset keeps the detail
        QVERIFY(prompter.texts.empty());
        QCOMPARE(Steps(*image, "smart_multiband_sharp"), 1);
        // "multiband_sharp(" is also part of "smart_multiband_sharp(", so the difference counts
        // the plain steps alone: 1 - 1 = 0, meaning that the window records its own step and no
        // ordinary one beside it.
        QCOMPARE(Steps(*image, "multiband_sharp(") - Steps(*image, "smart_multiband_sharp("), 0);
        const auto& p = image->HistoryNode()->params();
        QCOMPARE(p.get("weight").get_float64(), 2.5);
        QCOMPARE(p.get("detail").get_float64(), 1.5);
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("SmartMBUSM Radius=2 Weight=2.5 Details=1.5 "));
    }

    void waveletDelayCacheAndOk() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 1);  // one band: the whole image, as the amount asks
        doc.views.push_back(&view);
        Prompter prompter;
        auto image = MakeImage(1);
        // Taken before the window changes the image, to measure at the end how far the result has
        // moved.
        auto original = std::make_shared<CZylImage>(*image);
        // Counts the decompositions and passes each on to the real one, so the previews still
        // compute actual results. It is declared before the window and so outlives it.
        struct Counter : lumivex::dlg::WaveletCalls {
            int decompositions = 0;
            int Decompose(CZylImage& b, int levels) override {
                ++decompositions;
                return WaveletCalls::Decompose(b, levels);
            }
        } spy;
        CDlgWavelet dlg;
        dlg.SetCalls(&spy);
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        int startsAfterKeys = -1, pendingAfterKeys = -1, pendingAfterSlide = -1, slider3 = -1, slider4 = -1;
        int decompositionsAfterDepth = -1, decompositionsAfterType = -1, pendingAfterType = -1;
        QTimer::singleShot(0, &dlg, [&] {
            // The opening preview makes the first decomposition. The count of starts is taken
            // after it, so the comparisons below are relative to a settled beginning.
            QTRY_VERIFY_WITH_TIMEOUT(spy.decompositions >= 1, kWait);
            const int starts = dlg.PreviewStarts();
            // Three keys: the edit's timer re-armed each time, no preview yet.
            Type(Item<QLineEdit>(dlg, CDlgWavelet::kEditDepth[0]), "150");
            startsAfterKeys = dlg.PreviewStarts() - starts;
            // Pending() gives the id of the control whose timer is running, or 0 when none is.
            pendingAfterKeys = dlg.Delay().Pending();
            // The three keys together lead to exactly one preview once the delay has run out.
            QTRY_COMPARE_WITH_TIMEOUT(dlg.PreviewStarts(), starts + 1, kWait);
            // A later control replaces the pending one.
            Type(Item<QLineEdit>(dlg, CDlgWavelet::kEditDepth[1]), "50");
            // Moving the slider takes the timer over from the edit typed just before, so the
            // pending id becomes 1047, the third slider.
            Item<QSlider>(dlg, CDlgWavelet::kSliderDepth[2])->setValue(300);
            pendingAfterSlide = dlg.Delay().Pending();
            // The slider ends at 500 and shows 500 for a typed 700, but the value itself is not
            // cut: the recorded step below has 700.
            Type(Item<QLineEdit>(dlg, CDlgWavelet::kEditDepth[3]), "700");
            slider3 = Item<QSlider>(dlg, 1047)->value();
            slider4 = Item<QSlider>(dlg, 1046)->value();
            // The two edits and the slider move all fall within one delay, so they add a single
            // preview start.
            QTRY_COMPARE_WITH_TIMEOUT(dlg.PreviewStarts(), starts + 2, kWait);
            // The count is read only when the preview has finished, since a decomposition made
            // late in the run would otherwise be missed.
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.Preview().IsRunning(), kWait);
            decompositionsAfterDepth = spy.decompositions;
            // The type acts at once, cancels the timer and decomposes again.
            Type(Item<QLineEdit>(dlg, CDlgWavelet::kEditDepth[4]), "90");
            auto* combo = Item<QComboBox>(dlg, CDlgWavelet::kComboType);
            // setCurrentIndex() does not emit activated, which Qt sends only for a choice by the
            // user, so the signal is emitted by hand.
            combo->setCurrentIndex(0);
            emit combo->activated(0);
            // Read straight after the signal, before the event loop can run: the timer left by the
            // fifth edit must already be cancelled, not merely have expired.
            pendingAfterType = dlg.Delay().Pending();
            // First the new decomposition has to begin, then the preview has to end. Waiting for
            // the end alone could succeed before the new preview had started.
            QTRY_VERIFY_WITH_TIMEOUT(spy.decompositions > decompositionsAfterDepth, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.Preview().IsRunning(), kWait);
            decompositionsAfterType = spy.decompositions;
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(startsAfterKeys, 0);
        QCOMPARE(pendingAfterKeys, CDlgWavelet::kEditDepth[0]);
        QCOMPARE(pendingAfterSlide, 1047);
        QCOMPARE(slider3, 300);
        QCOMPARE(slider4, 500);
        QCOMPARE(decompositionsAfterDepth, 1);  // depth changes only recompose
        QCOMPARE(pendingAfterType, 0);
        QVERIFY(decompositionsAfterType >= 2);
        QVERIFY(prompter.texts.empty());
        QCOMPARE(Steps(*image, "multiband_wavelet"), 1);
        const auto& p = image->HistoryNode()->params();
        QCOMPARE(p.get("depth1").get_int32(), 150);
        QCOMPARE(p.get("depth4").get_int32(), 700);
        // Index 0 of the type list is stored in the step by name, as Haar.
        QCOMPARE(QString::fromStdString(p.get("type").get_enum_value_name()), QStringLiteral("Haar"));
        // The largest change of any pixel. It must exceed 1, which shows that OK left a real
        // change in the image and not only a history entry.
        float diff = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                diff = std::max(diff, std::abs(image->GetPixelGrayRaw(x, y, 0) - original->GetPixelGrayRaw(x, y, 0)));
        QVERIFY(diff > 1.f);
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("MBWavelet Method=Haar Weight1=150 Weight2=50 Weight3=300 Weight4=700 Weight5=90 "
                                "EraseLowestFreq=False"));
    }

    // Both windows work on the same image one after the other, each in its own block, so the first
    // is destroyed before the second opens.
    void cancelLeavesNoStep() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        Prompter prompter;
        auto image = MakeImage(3);
        {
            CDlgMultiBandSharp dlg;
            dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
            QTimer::singleShot(0, &dlg, [&] {
                // A changed strength gives the window something to preview. Cancel follows at
                // once, without waiting for the preview to arrive.
                Type(Item<QLineEdit>(dlg, CDlgMultiBandSharp::kEditWeight[0]), "30");
                QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
            });
            QCOMPARE(dlg.DoModeless(), 2);
        }
        {
            CDlgSmartMBUSM dlg;
            dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
            QTimer::singleShot(0, &dlg, [&] {
                Type(Item<QLineEdit>(dlg, CDlgSmartMBUSM::kEditWeight), "30");
                QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
            });
            QCOMPARE(dlg.DoModeless(), 2);
        }
        // The name also matches the smart window's step, so this one count covers both windows.
        QCOMPARE(Steps(*image, "multiband_sharp"), 0);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtMultiBandTests>(argc, argv, "qord01-qt-multiband");
}
#include "test_qt_multiband.moc"
