// The two Lab colour adjustment windows on the offscreen platform: the
// table makes both; edits, spins and sliders with their clamps; OK leaving
// one step whose pixels are the operation's on the Lab image; the
// histograms painted with the factor's stretch; the test button's
// converter; without a Lab image the message, OK refused and no step.
#include "DialogFakes.h"
#include "QtFieldInput.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcst/Services.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgLabColorEnhance.h"
#include "qord01/qt/DlgRgbToLab.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QApplication>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;
using lumivex::dlg::LabEnhanceModel;

namespace {

// The planes differ by column: a pixel whose plane equals x / 8 gets 3000 + 40 * y, the others 300
// + 37 * x + 11 * p. At x = 10, y = 2, plane 1 holds 3080 while planes 0 and 2 hold 670 and 692,
// so with three planes each third of the width has its own strong colour. The highest value, 3440,
// stays inside the levels 0 to 4000.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    // Created on the first call and shared by the later images of this program.
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 24, 12, planes, 1.0, 0.0, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            for (int p = 0; p < planes; ++p)
                image->SetPixelGrayRaw(x, y, float(p == x / 8 ? 3000 + 40 * y : 300 + 37 * x + 11 * p), p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 4000.0, 1.0);
    return image;
}

template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    // Null when the control is missing or of another class; the callers use the pointer unchecked,
    // so a wrong id ends in a crash rather than a failed check.
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Declared first in the timer lambdas, so it runs on leaving them by whatever path. If OK did not
// close the window, this rejects it, and DoModeless returns 2 instead of waiting forever.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

int Steps(const CZylImage& image) {
    int n = 0;
    // A line counts once however often it holds the name, because the comparison adds 0 or 1.
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("lab_color_adjustment") != std::string::npos;
    return n;
}

void Type(QLineEdit* edit, const char* text) {
    // With the old text selected the typed keys replace it instead of being inserted into it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    lumivex::test::LeaveField(edit);
}

// The rightmost column holding a pixel of the curve's colour.
int CurveEnd(const QImage& image, QColor colour) {
    // Stays -1 when no pixel has exactly this colour; a blended shade does not count. Columns are
    // scanned from left to right, so the last match wins.
    int end = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour) end = x;
    return end;
}

}  // namespace

class QtLabEnhanceTests : public QObject {
    Q_OBJECT
private slots:
    void tableMakesBothForms() {
        const auto& rows = lumivex::dlg::Dialogs();
        auto find = [&rows](const char* name) {
            const auto it = std::find_if(rows.begin(), rows.end(),
                                         [name](const auto& r) { return std::string(r.dialogClass) == name; });
            // A missing row gives a null pointer, and dynamic_cast of null is null, so the test
            // fails cleanly instead of calling make on the end iterator.
            return it == rows.end() ? nullptr : it->make();
        };
        QVERIFY(dynamic_cast<CDlgLabColorEnhance*>(find("CDlgLabColorEnhance").get()) != nullptr);
        QVERIFY(dynamic_cast<CDlgLabColorEnhanceHg*>(find("CDlgLabColorEnhanceHg").get()) != nullptr);
    }

    void valuesThenOkLeaveTheOperationsStep() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(24, 12, 3);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        // Same pixels and levels as image, but never given to the dialog: the operation runs on it
        // directly for comparison.
        auto direct = MakeImage(3);
        CDlgLabColorEnhance dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString redShown;
        int redSlider = 0;
        double green = -1, yellow = -1;
        // Queued before DoModeless and run once its event loop turns. Most results go into locals
        // that are checked after the loop, because a failing QCOMPARE in here would leave only the
        // lambda, not the test.
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // Above the upper limit: the edit has to come back as 2 and the slider as 200, a
            // slider unit being 0.01 of the factor.
            Type(Item<QLineEdit>(dlg, CDlgLabColorEnhance::kEdit[0]), "2.5");
            redShown = Item<QLineEdit>(dlg, CDlgLabColorEnhance::kEdit[0])->text();
            redSlider = Item<QSlider>(dlg, CDlgLabColorEnhance::kSlider[0])->value();
            // So close to zero that the step down below would pass it without the clamp.
            Type(Item<QLineEdit>(dlg, CDlgLabColorEnhance::kEdit[1]), "0.02");
            auto* spin = Item<lumivex::CDeltaSpin>(dlg, CDlgLabColorEnhance::kSpin[1]);
            emit spin->deltaPos(1, false);  // down, held at 0
            green = dlg.Model().factor[LabEnhanceModel::kGreen];
            // The slider is the source this time: 37 becomes the factor 0.37.
            Item<QSlider>(dlg, CDlgLabColorEnhance::kSlider[2])->setValue(37);
            yellow = dlg.Model().factor[LabEnhanceModel::kYellow];
            Type(Item<QLineEdit>(dlg, CDlgLabColorEnhance::kEdit[3]), "1.25");
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(redShown, QStringLiteral("2"));
        QCOMPARE(redSlider, 200);
        QCOMPARE(green, 0.0);
        QCOMPARE(yellow, 0.37);
        QCOMPARE(Steps(*image), 1);
        const auto& p = image->HistoryNode()->params();
        // The edits are ordered red, green, yellow, blue and land in ap, am, bp and bm.
        QCOMPARE(p.get("ap").get_float64(), 2.0);
        QCOMPARE(p.get("am").get_float64(), 0.0);
        QCOMPARE(p.get("bp").get_float64(), 0.37);
        QCOMPARE(p.get("bm").get_float64(), 1.25);
        // The script names blue before yellow, unlike the order of the controls, so 1.25 from the
        // fourth edit comes third.
        QCOMPARE(QString::fromStdString(dlg.GetScript()), QStringLiteral("Lab R=2 G=0 B=1.25 Y=0.37"));
        auto lab = direct->MakeLabPlane();
        QVERIFY(lab);
        // The arguments follow ap, am, bp, bm, with the clamped 2.0 rather than the typed 2.5. The
        // loops below then compare all three planes; QCOMPARE on floats allows a tiny relative
        // difference.
        lumivex::LentImage<CImgLabColorEnhance>(*direct)->Do(lab.get(), 2.0, 0.0, 0.37, 1.25, nullptr, 0);
        for (int pl = 0; pl < 3; ++pl)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 24; ++x)
                    QCOMPARE(image->GetPixelGrayRaw(x, y, pl), direct->GetPixelGrayRaw(x, y, pl));
    }

    void histogramsStretchWithTheirFactor() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(24, 12, 3);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        CDlgLabColorEnhanceHg dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        int endAtOne = -1, endAtTwo = -1;
        bool grid = false, binsMade = false;
        QString converter;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            binsMade = !dlg.Bins()[0].empty();
            const QColor red(255, 128, 128);
            QImage one = dlg.HistogramImage(LabEnhanceModel::kRed);
            endAtOne = CurveEnd(one, red);
            // Either of the two top rows will do, so a grid line with gaps still passes.
            grid = one.pixelColor(150, 0) == QColor(128, 128, 128) || one.pixelColor(150, 1) == QColor(128, 128, 128);
            // The test button runs the RGB-to-Lab converter over the dialog
            // (before any change of a factor, so that no preview pass waits).
            QTimer::singleShot(0, &dlg, [&] {
                // The click below does not return while the converter's modal loop runs, so its
                // closing must be queued beforehand. The comparison with dlg keeps the lambda from
                // closing the dialog under test.
                if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &dlg) {
                    if (qobject_cast<CDlgRgbToLab*>(modal)) converter = modal->windowTitle();
                    modal->close();
                }
            });
            QTest::mouseClick(Item<QPushButton>(dlg, CDlgLabColorEnhanceHg::kTestButton), Qt::LeftButton);
            Type(Item<QLineEdit>(dlg, CDlgLabColorEnhance::kEdit[0]), "2");
            endAtTwo = CurveEnd(dlg.HistogramImage(LabEnhanceModel::kRed), red);
            dlg.reject();
        });
        QCOMPARE(dlg.DoModeless(), 2);
        QVERIFY(binsMade);
        QVERIFY(grid);
        QVERIFY(endAtOne >= 0);
        // Factor 2 must carry the red curve further right than factor 1. The check for endAtOne
        // comes first, since -1 would make this one pass without a curve.
        QVERIFY(endAtTwo > endAtOne);
        QCOMPARE(converter, QStringLiteral("RGB > Lab"));
        QCOMPARE(Steps(*image), 0);
    }

    void withoutALabImageOkIsRefused() {
        std::vector<std::string> boxes;
        // The handler refers to boxes, so it must not outlive that vector.
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            boxes.push_back(text);
            return lumivex::IDOK;
        });
        FakeMain main;
        FakeDoc doc;
        FakeView view(24, 12, 3);
        doc.views.push_back(&view);
        // One plane is what leaves this dialog without a Lab image.
        auto image = MakeImage(1);
        const float before = image->GetPixelGrayRaw(3, 3, 0);
        CDlgLabColorEnhance dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        bool stayed = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            Type(Item<QLineEdit>(dlg, CDlgLabColorEnhance::kEdit[0]), "0.5");
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
            // Read straight after the click and before the reject, which would hide the window
            // anyway.
            stayed = dlg.isVisible();
            dlg.reject();
        });
        QCOMPARE(dlg.DoModeless(), 2);
        lumivex::SetMessageHandler({});
        QVERIFY(stayed);
        QVERIFY(!dlg.WorkImage());
        QVERIFY(boxes.size() >= 2);
        // Only the beginning of the text is fixed; whatever follows it may vary.
        for (const auto& b : boxes) QVERIFY(b.find("メモリが不足しています") == 0);
        QCOMPARE(Steps(*image), 0);
        QCOMPARE(image->GetPixelGrayRaw(3, 3, 0), before);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtLabEnhanceTests>(argc, argv, "qord01-qt-lab-enhance");
}
#include "test_qt_lab_enhance.moc"
