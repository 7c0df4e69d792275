// The LRGB composite window and its sub-dialogs on the offscreen platform:
// the registration by class name, the refusal without a monochrome image,
// the blur radius's spin and typed bounds, and the level sub-dialog's range,
// slider and returned tables, which leave the handed-over image unchanged.
#include "QtTestMain.h"

#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "qorcst/CustomControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgLrgbCmpst.h"
#include "qorcve/qt/ToneCurveWidget.h"
#include "qorimg/ZylImage.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace {

// Searches the dialog's whole child tree for the line edit whose control-id property equals the
// id. It gives null when no edit carries that id, so a caller either checks the result first or
// relies on the id being there.
QLineEdit* Edit(QWidget& dialog, int id) {
    for (QLineEdit* w : dialog.findChildren<QLineEdit*>())
        if (w->property(lumivex::kControlIdProperty).toInt() == id) return w;
    return nullptr;
}

// A one-plane ramp of 50 * x + 10 * y, so every pixel can be worked out by hand: (3, 2) holds 150
// + 20 = 170. The level is set to 0..1000, from which the level dialog derives its range. The
// manager is static, so all images of the run share one.
std::shared_ptr<CZylImage> Image(int w, int h) {
    static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy(0));
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, float(50 * x + 10 * y), 0);
    (void)image->SetLevel(0, 0.0, 1000.0);
    return image;
}

}  // namespace

class LrgbDialogTest : public QObject {
    Q_OBJECT
private slots:
    void registeredUnderItsClassName() {
        int found = 0;
        // A row counts only if its name matches and the object it makes really is that class, so a
        // total of 1 also rules out a double entry.
        for (const auto& row : lumivex::dlg::Dialogs())
            if (std::string(row.dialogClass) == "CDlgLrgbCmpst")
                found += dynamic_cast<CDlgLrgbCmpst*>(row.make().get()) != nullptr;
        QCOMPARE(found, 1);
    }

    void refusedWithoutAMonochromeImage() {
        // Has to exist before show(), since the refusal text is raised while the window is being
        // shown.
        dcmtest::Prompter prompter;
        CDlgLrgbCmpst dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("LRGB/WCMY合成"));
        dlg.show();
        QCOMPARE(prompter.texts.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(prompter.texts[0]),
                 QStringLiteral("モノクロ画像が開かれていないため、LRGB合成を行えません。"));
        QCOMPARE(dlg.GetResult(), 2);
        QCOMPARE(dlg.CheckValues(0), 0);
    }

    void blurRadiusStaysWithinItsBounds() {
        CDlgLrgbCmpstBlur dlg;
        dlg.radius = 4.85;
        dlg.show();
        QLineEdit* edit = Edit(dlg, 1505);
        QVERIFY(edit);
        // A negative delta raises the radius. Five steps from 4.85 would pass the upper bound, so
        // the value must stop at exactly 5.0.
        for (int i = 0; i < 5; ++i) dlg.OnSpin(-1);
        QCOMPARE(dlg.radius, 5.0);
        // A typed value below the range is read as 0.0, and a further downward step from there
        // stays at 0.0.
        edit->setText(QStringLiteral("-3"));
        dlg.ReadEdit();
        QCOMPARE(dlg.radius, 0.0);
        dlg.OnSpin(1);
        QCOMPARE(dlg.radius, 0.0);
        dlg.hide();
    }

    void levelDialogReturnsItsRangeAndOneTable() {
        auto l = Image(40, 30);
        CDlgLrgbCmpstLevel dlg;
        // Just one of the images is given, which is why a single table is expected after OK.
        dlg.Set(nullptr, l, nullptr, nullptr);
        dlg.show();
        auto& r = dlg.Range();
        QCOMPARE(r.minimum, 0.0);
        QCOMPARE(r.maximum, 1000.0);
        QCOMPARE(r.low, -500.0);
        QCOMPARE(r.step, 10.0);
        // Slider positions count from r.low: 2000 would mean -500 + 2000 = 1500, above the
        // maximum, so the minimum is held one step below it at 1000 - 10 = 990. Position 750 gives
        // -500 + 750 = 250 and needs no cut.
        dlg.OnSlide(lumivex::kSliderMessage1, 2000);
        QCOMPARE(r.minimum, 990.0);
        QCOMPARE(Edit(dlg, 1456)->text().toDouble(), 990.0);
        dlg.OnSlide(lumivex::kSliderMessage1, 750);
        QCOMPARE(r.minimum, 250.0);
        // The thumbnail shows a work copy with the new range; the image
        // handed over keeps its pixels and level.
        QVERIFY(dlg.DisplayL());
        QVERIFY(dlg.DisplayL() != l);
        QCOMPARE(dlg.DisplayL()->GetLevelMin(0), 250.0);
        QCOMPARE(l->GetLevelMin(0), 0.0);
        QCOMPARE(l->GetPixelGrayRaw(3, 2, 0), 170.0f);
        dlg.OnOK();
        QCOMPARE(dlg.GetResult(), 1);
        QCOMPARE(dlg.Tables().size(), std::size_t(1));
        QCOMPARE(dlg.Count(), dlg.Curve()->GetNumberOfData());
        QCOMPARE(int(dlg.Tables()[0].size()), dlg.Count());
        // The identity curve.
        QCOMPARE(dlg.Tables()[0].front(), 0.0f);
        QCOMPARE(dlg.Tables()[0].back(), 1.0f);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<LrgbDialogTest>(argc, argv, "qord01-qt-lrgb"); }
#include "test_qt_lrgb.moc"
