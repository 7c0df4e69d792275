// The pinpoint tone-curve window on the offscreen platform: the opening
// values from the image's levels, a typed strength then OK leaving exactly
// one step with the shown values, Cancel none, and the eyedropper's three
// slots taken in their order with the refusals reported.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qordcm/PrcSpuit.h"
#include "qord01/qt/DlgPinpointToneCurve.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;

namespace {

// Upper limit in milliseconds for the waits on the preview. QTRY_VERIFY_WITH_TIMEOUT returns as
// soon as its condition holds, so the full 20 seconds pass just when the picture does not change.
constexpr int kWait = 20000;

// The manager is a function-local static: the first call creates it and later images share it,
// with its files under the system's temporary directory.
std::shared_ptr<CZylImage> MakeImage() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, 1, 1.0, 0.0, 1);
    // The remainder keeps the values within 0 to 999, inside the level range 0 to 1000 set below.
    // Pixel (3, 3), which the tests watch, holds 111 + 273 = 384. The eyedropper test depends on
    // this formula too, so a change here changes its expected numbers.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float((x * 37 + y * 91) % 1000), 0);
    (void)image->SetLevel(0, 0.0, 1000.0, 1.0);
    return image;
}

// W has to match the control's real class: qobject_cast gives null otherwise, and the callers use
// the result directly.
template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// A failing QCOMPARE or QTRY_VERIFY returns from the lambda at once, before the button that ends
// the window is clicked. The destructor then rejects the window, so DoModeless returns instead of
// waiting on. After a normal OK or Cancel the window is hidden, and the result already given
// stays.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// Adds 0 or 1 per history line, whether the name is found in it once or more often.
int Steps(const CZylImage& image) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("pinpoint_tone_curve_adjustment") != std::string::npos;
    return n;
}

// Selecting the text first makes the first key replace the old value. The keys arrive singly, so
// the window sees the prefixes as well: "2", "2." and then "2.5".
void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

class QtPinpointTests : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function, so the opening values do not depend on settings
    // left by an earlier window.
    void init() { (void)lumivex::CRegistry::RemoveRegKey("Dialog\\PinpointToneCurve"); }

    void typedStrengthThenOkLeavesOneStep() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage();
        const float before = float(image->GetPixel(3, 3, 0));
        CDlgPinpointToneCurve dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        dlg.AfterSet(nullptr);
        QString sp, lp, hp, low, high;
        int columns = 0;
        // Queued before DoModeless, the lambda runs inside the window's event loop. Values that
        // are compared later are copied into outer variables, because a failed check in here
        // leaves the lambda and not the test function.
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            sp = Item<QLineEdit>(dlg, CDlgPinpointToneCurve::kEditStretchPoint)->text();
            lp = Item<QLineEdit>(dlg, CDlgPinpointToneCurve::kEditShadow)->text();
            hp = Item<QLineEdit>(dlg, CDlgPinpointToneCurve::kEditHighlight)->text();
            low = Item<QLabel>(dlg, CDlgPinpointToneCurve::kLevelMin)->text();
            high = Item<QLabel>(dlg, CDlgPinpointToneCurve::kLevelMax)->text();
            columns = dlg.Model().columns;
            // Beyond its range: the value stays as typed; the slider keeps
            // the "1" typed on the way.
            Type(Item<QLineEdit>(dlg, CDlgPinpointToneCurve::kEditStrength), "12");
            // The slider counts thousandths: strength 1 is 1000 and 2.5 is 2500. Typing "12"
            // passes through 1, which moves the slider, and then 12, which does not.
            const int track = Item<QSlider>(dlg, CDlgPinpointToneCurve::kSliderStrength)->value();
            QCOMPARE(dlg.Model().strength, 12.0);
            QCOMPARE(track, 1000);
            Type(Item<QLineEdit>(dlg, CDlgPinpointToneCurve::kEditStrength), "2.5");
            QCOMPARE(Item<QSlider>(dlg, CDlgPinpointToneCurve::kSliderStrength)->value(), 2500);
            // The preview reaches the image some time after the typing, so the test keeps events
            // running until pixel (3, 3) differs from its first value.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(3, 3, 0)) != before, kWait);
            Type(Item<QLineEdit>(dlg, CDlgPinpointToneCurve::kEditStretchPoint), "300");
            // OK follows the typed 300 with no wait, so the step must carry that value whether or
            // not a preview with it has been shown.
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        // The stretch point opens midway between the levels, (0 + 1000) / 2 = 500, with shadow and
        // highlight at the two ends.
        QCOMPARE(sp, QStringLiteral("500"));
        QCOMPARE(lp, QStringLiteral("0"));
        QCOMPARE(hp, QStringLiteral("1000"));
        QCOMPARE(low, QStringLiteral("0"));
        QCOMPARE(high, QStringLiteral("1000"));
        QCOMPARE(columns, 300);
        // Several strengths and a second stretch point were entered, yet the history gains a
        // single step holding the last values, 2.5 and 300.
        QCOMPARE(Steps(*image), 1);
        const auto& p = image->HistoryNode()->params();
        QCOMPARE(p.get("strength").get_float64(), 2.5);
        QCOMPARE(p.get("stretch_point").get_float64(), 300.0);
        QCOMPARE(
            QString::fromStdString(dlg.GetScript()),
            QStringLiteral("PinpointToneCurve PinpointD=2.5 PinpointB=0 PinpointSP=300 PinpointLP=0 PinpointHP=1000"));
    }

    void cancelLeavesNoStep() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage();
        const float before = float(image->GetPixel(3, 3, 0));
        CDlgPinpointToneCurve dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // On the slider's scale of thousandths this is strength 3. It has to alter the picture
            // first, or the check after Cancel would prove nothing.
            Item<QSlider>(dlg, CDlgPinpointToneCurve::kSliderStrength)->setValue(3000);
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(3, 3, 0)) != before, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 2);
        // Both checks read the undo image: no step was added, and pixel (3, 3) has its value from
        // before the preview.
        QCOMPARE(Steps(*dlg.GetUndoImage()), 0);
        QCOMPARE(float(dlg.GetUndoImage()->GetPixel(3, 3, 0)), before);
    }

    void eyedropperSlotsInOrder() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage();
        CDlgPinpointToneCurve dlg;
        CPrcSpuit spuit;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        dlg.AfterSet(&spuit);
        std::vector<int> messages;
        dlg.SetMessageSink([&](int id) { messages.push_back(id); });
        // None of the expected results is -1, so a lambda that did not run shows up as a failure.
        double sp = -1, lp = -1, hp = -1;
        bool cleared = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // (1, 0) holds 37, (5, 0) 185, (9, 1) 424: the stretch point
            // 185 first, then a shadow 424 above it is refused, a
            // highlight 37 below it too.
            spuit.Set(*image, CPoint{5, 0}, 1, 2, 9);
            // Slot 9 feeds the stretch point, 7 the shadow and 8 the highlight. They are filled
            // together and handled by one message, so the order of handling matters: against the
            // opening stretch point of 500 a shadow of 424 would fit, and it is refused just
            // because 185 has been taken first.
            spuit.Set(*image, CPoint{9, 1}, 1, 2, 7);
            spuit.Set(*image, CPoint{1, 0}, 1, 2, 8);
            (void)dlg.OnViewMessage(CDlgPinpointToneCurve::WM_DIALOG_SPUIT, 0, 0);
            sp = dlg.Model().stretchPoint, lp = dlg.Model().shadow, hp = dlg.Model().highlight;
            // Refused picks have to be emptied as well as the accepted one, so that the next
            // message does not meet them again.
            cleared = !spuit.Exist(9) && !spuit.Exist(7) && !spuit.Exist(8);
            // With the stretch point now at 185, a shadow of 37 lies below it and is accepted, in
            // the model and in the field.
            spuit.Set(*image, CPoint{1, 0}, 1, 2, 7);
            (void)dlg.OnViewMessage(CDlgPinpointToneCurve::WM_DIALOG_SPUIT, 0, 0);
            QCOMPARE(dlg.Model().shadow, 37.0);
            QCOMPARE(Item<QLineEdit>(dlg, CDlgPinpointToneCurve::kEditShadow)->text(), QStringLiteral("37"));
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 2);
        QCOMPARE(sp, 185.0);
        QCOMPARE(lp, 0.0);
        QCOMPARE(hp, 1000.0);
        QVERIFY(cleared);
        // One report per refusal, shadow before highlight; the accepted 185 and the later 37 add
        // none.
        QCOMPARE(messages, (std::vector<int>{8282, 8283}));
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtPinpointTests>(argc, argv, "qord01-qt-pinpoint"); }
#include "test_qt_pinpoint.moc"
