// The RGB and CMY composite windows on the offscreen platform: each
// template's control ids, the spins, pads and edits refilled through the
// edit text, the enabling of the display kinds and of the size button, and
// an OK that is refused while a source is missing.
#include "QtTestMain.h"

#include "ImageTestSupport.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgRgbCmpst.h"
#include "qord01/qt/DlgRgbToLab.h"
#include "qorimg/ZylImage.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace {

// Builds the composite windows and the RGB to Lab calculator without showing them. The tests call
// the handlers directly and read the outcome back from the edits, the enabled states or the model.
// Controls are looked up by their template id, so a wrong id in a window's table shows up as a
// missing control. The composite tests that need sources put small images straight into the model.
QWidget* Control(QWidget& dialog, int id) {
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if (w->property(lumivex::kControlIdProperty).toInt() == id) return w;
    return nullptr;
}

// A missing edit gives a text of its own instead of a null access, so the comparison fails with a
// readable message.
QString Text(QWidget& dialog, int id) {
    auto* e = qobject_cast<QLineEdit*>(Control(dialog, id));
    return e ? e->text() : QStringLiteral("<none>");
}

// A negative x leaves that reference point unset, which allows images with two points, one or
// none.
std::shared_ptr<CZylImage> Image(double x1, double y1, double x2, double y2) {
    static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy(0));
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, 1, 1.0, 0.0, 1);
    if (x1 >= 0) image->SetStdPt(0, CfPoint(x1, y1));
    if (x2 >= 0) image->SetStdPt(1, CfPoint(x2, y2));
    return image;
}

}  // namespace

class RgbCompositeDialogTest : public QObject {
    Q_OBJECT
private slots:
    void registeredUnderTheirClassNames() {
        int found = 0;
        // Every row is visited, so a class registered twice makes the count 3 and fails just as a
        // missing one does.
        for (const auto& row : lumivex::dlg::Dialogs()) {
            const std::string name = row.dialogClass;
            if (name == "CDlgRgbCmpst") found += dynamic_cast<CDlgRgbCmpst*>(row.make().get()) != nullptr;
            if (name == "CDlgCmyComposit") found += dynamic_cast<CDlgCmyComposit*>(row.make().get()) != nullptr;
        }
        QCOMPARE(found, 2);
    }

    void templatesCarryTheirIds() {
        CDlgRgbCmpst rgb;
        CDlgCmyComposit cmy;
        QCOMPARE(rgb.windowTitle(), QStringLiteral("RGB合成"));
        QCOMPARE(cmy.windowTitle(), QStringLiteral("CMY合成"));
        // The channel groups' captions and one id of each role.
        const struct {
            CDlgThreeChannel* dialog;
            int group[3];
            const char* names[3];
            int align, autoSize, display;
        } rows[] = {
            {&rgb, {2077, 2078, 2079}, {"赤(&R)：", "緑(&G)：", "青(&B)："}, 2151, 2154, 2157},
            {&cmy, {2081, 2082, 2083}, {"シアン(&C)：", "マゼンタ(&M)：", "イエロー(&Y)："}, 2159, 2341, 2164},
        };
        for (const auto& r : rows) {
            for (int c = 0; c < 3; ++c) {
                auto* box = qobject_cast<QGroupBox*>(Control(*r.dialog, r.group[c]));
                QVERIFY(box);
                QCOMPARE(box->title(), QString::fromUtf8(r.names[c]));
                // Eight id tables with one entry per channel, so 24 controls are looked up for
                // each window. A failure names the id that was not found.
                for (const auto* ids :
                     {&r.dialog->Ids().chooser, &r.dialog->Ids().pad, &r.dialog->Ids().shiftX, &r.dialog->Ids().shiftY,
                      &r.dialog->Ids().rotation, &r.dialog->Ids().rotationSpin, &r.dialog->Ids().size,
                      &r.dialog->Ids().sizeSpin})
                    QVERIFY2(Control(*r.dialog, (*ids)[c]), qPrintable(QString::number((*ids)[c])));
            }
            for (const int id : {r.align, r.autoSize, r.display}) QVERIFY(Control(*r.dialog, id));
        }
        // Fixed numbers tie the tables to the templates: the loop above only shows that an id
        // exists, not that it is the right one for its role.
        QCOMPARE(CDlgRgbCmpst::ControlIds().size[2], 1010);
        QCOMPARE(CDlgCmyComposit::ControlIds().size[2], 2339);
    }

    void stepsRefillTheEdits() {
        using M = lumivex::dlg::ThreeChannelModel;
        CDlgRgbCmpst dlg;
        // The arguments are channel, direction and keys. Direction 0 goes up, to 2.0000; direction
        // 1 with Ctrl then takes off 0.0001, giving 1.9999.
        dlg.OnSpinSize(1, 0, 0);
        QCOMPARE(Text(dlg, 1006), QStringLiteral("2.0000"));
        dlg.OnSpinSize(1, 1, M::kControlKey);
        QCOMPARE(Text(dlg, 1006), QStringLiteral("1.9999"));
        // Channel 2 downwards with Shift lands on -10.00, so this edit accepts negative angles.
        dlg.OnSpinRotation(2, 1, M::kShiftKey);
        QCOMPARE(Text(dlg, 1034), QStringLiteral("-10.00"));
        // The pad of the blue group, down with both keys.
        dlg.OnDirection(1029, 1, M::kShiftKey | M::kControlKey);
        QCOMPARE(Text(dlg, 1236), QStringLiteral("0.10"));
        // The pad moves along one axis only; the other shift edit of the group keeps its 0.00.
        QCOMPARE(Text(dlg, 1232), QStringLiteral("0.00"));
        // An unknown pad or direction changes nothing.
        dlg.OnDirection(1231, 1, 0);
        dlg.OnDirection(1002, 7, 0);
        QCOMPARE(Text(dlg, 1232), QStringLiteral("0.00"));
        // Channel 1 was marked by its size steps, channel 2 by the rotation and the pad. Channel 0
        // stays 0, so the ignored calls leave no mark either.
        QCOMPARE(dlg.Model().changed, (std::array<int, 3>{0, 1, 1}));
    }

    void enablingFollowsTheDisplayAndThePoints() {
        CDlgCmyComposit dlg;
        auto* display = qobject_cast<QAbstractButton*>(Control(dlg, 2164));
        QVERIFY(display);
        dlg.UpdateStatus();
        QVERIFY(!Control(dlg, 2165)->isEnabled());
        QVERIFY(!Control(dlg, 2166)->isEnabled());
        // The click alone must enable the two dependent controls; UpdateStatus is not called again
        // here.
        display->click();
        QVERIFY(Control(dlg, 2165)->isEnabled());
        QVERIFY(Control(dlg, 2166)->isEnabled());
        // The size button does not depend on the display kind; it needs reference points in the
        // sources.
        QVERIFY(!Control(dlg, 2341)->isEnabled());
        // The point distances are 4, 2 and 3. The automatic size then gives 2 / 4 = 0.5000 for the
        // second channel and 3 / 4 = 0.7500 for the third, relative to the first.
        dlg.Model().sources = {Image(0, 0, 4, 0), Image(1, 1, 1, 3), Image(2, 2, 2, 5)};
        // Writing to the model does not touch the controls, so the enabled states have to be
        // refreshed by hand.
        dlg.UpdateStatus();
        QVERIFY(Control(dlg, 2341)->isEnabled());
        dlg.OnAutoSize();
        QCOMPARE(Text(dlg, 2337), QStringLiteral("0.5000"));
        QCOMPARE(Text(dlg, 2339), QStringLiteral("0.7500"));
    }

    void okIsRefusedWhileASourceIsMissing() {
        CDlgRgbCmpst dlg;
        QCOMPARE(dlg.CheckValues(0), 0);
        dlg.OnOK();
        // The result stays 0, so OK was turned down and the window not finished.
        QCOMPARE(dlg.GetResult(), 0);
        // Images without any reference points are enough for OK; the points matter only for the
        // size button.
        dlg.Model().sources = {Image(-1, -1, -1, -1), Image(-1, -1, -1, -1), Image(-1, -1, -1, -1)};
        QCOMPARE(dlg.CheckValues(0), 1);
    }

    // The calculator: black is 0, 0, 0 and white the white point; values
    // above 255 are taken as typed.
    void rgbToLabBlackAndWhite() {
        CDlgRgbToLab dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("RGB > Lab"));
        const struct {
            const char *r, *g, *b;
            const char *L, *a, *bb;
        } rows[] = {
            {"0", "0", "0", "0", "0", "0"},
            {"255", "255", "255", "100", "0", "0"},
        };
        for (const auto& row : rows) {
            qobject_cast<QLineEdit*>(Control(dlg, CDlgRgbToLab::kEditRed))->setText(row.r);
            qobject_cast<QLineEdit*>(Control(dlg, CDlgRgbToLab::kEditGreen))->setText(row.g);
            qobject_cast<QLineEdit*>(Control(dlg, CDlgRgbToLab::kEditBlue))->setText(row.b);
            // The calculation is started explicitly after all three fields are set, so no result
            // comes from a half-filled row.
            dlg.OnCalc();
            QCOMPARE(Text(dlg, CDlgRgbToLab::kEditL), QString::fromUtf8(row.L));
            QCOMPARE(Text(dlg, CDlgRgbToLab::kEditA), QString::fromUtf8(row.a));
            QCOMPARE(Text(dlg, CDlgRgbToLab::kEditB), QString::fromUtf8(row.bb));
        }
        // A negative value held by the model reads as 0.
        lumivex::dlg::RgbToLabModel negative;
        // Set on a model of its own, without passing through an edit. Convert also writes the
        // corrected 0 back to red.
        negative.red = -7;
        negative.Convert();
        QCOMPARE(negative.red, 0);
        QCOMPARE(negative.L, 0);
        // Green and blue still hold 255 from the last row, so only red lies outside the usual
        // range.
        qobject_cast<QLineEdit*>(Control(dlg, CDlgRgbToLab::kEditRed))->setText("300");
        dlg.OnCalc();
        QCOMPARE(dlg.Model().red, 300);
        QVERIFY(dlg.Model().L > 0);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<RgbCompositeDialogTest>(argc, argv, "qord01-qt-rgb-composite");
}
#include "test_qt_rgb_composite.moc"
