// The arithmetic, scroll and soft binning dialogs on the offscreen
// platform: the operator enables the cut, OK subtracts with the cut and
// records the line, a division by zero keeps the dialog open; the scroll
// rolls down by the typed shift; binning by 1 x 1 cancels, its spins stay
// inside 1..10; the rotation's quarter turn swaps the size whatever the
// keep-size box says, and its spin stops at 360; the canvas size pads with
// the background's luminance and an unchanged size cancels; the
// resolution's fixed aspect makes the height follow a typed width.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgCalculate.h"
#include "qord01/qt/DlgResize.h"
#include "qord01/qt/DlgResolution.h"
#include "qord01/qt/DlgRotate.h"
#include "qord01/qt/DlgScrollBinning.h"
#include "qord01/CalculateModel.h"
#include "qord01/ScrollBinningModels.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;

namespace {

// Fills each row alike with ten times the column, so column 0 holds 0, column 3 holds 30 and
// column 7 holds 70. The expected numbers in the tests below follow from this ramp. A test that
// needs the rows to differ has to overwrite pixels itself.
std::shared_ptr<CZylImage> MakeImage() {
    // Built on the first call only and then shared by the images this function makes. Its backing
    // storage goes to the system's temporary folder rather than to the default configuration's
    // drive.
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    // 32-bit float pixels, so negative and fractional results of the arithmetic are kept as they
    // come and can be compared directly.
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, 1, 1.0, 0.0, 1);
    (void)image->SetLevel(0, 0.0, 255.0, 1.0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) image->SetPixelGrayRaw(x, y, static_cast<float>(10 * x), 0);
    return image;
}

// Gives null when the control with this id is of another class than W. Tests that use the result
// at once rely on the id and the class matching; the others check the pointers with QVERIFY first.
template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Guard for the code that drives an open dialog. A failing QVERIFY or QCOMPARE returns from the
// lambda only, which would leave DoModal waiting for a click that no longer comes; the destructor
// then rejects the dialog so that the test ends. After a successful OK the dialog is hidden and
// its result stays untouched.
struct Closer {
    CQorImageDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

}  // namespace

class QtCalculateTests : public QObject {
    Q_OBJECT
private slots:
    // Looks the dialog up in the table by its class name and checks that the row's maker really
    // builds that class. The && and || stop early, so make() runs only for a row with the right
    // name and no longer once one was found; the dialog made is destroyed at the end of the
    // expression.
    void registered() {
        bool found = false;
        for (const auto& row : lumivex::dlg::Dialogs())
            found = found || (std::string(row.dialogClass) == "CDlgCalculate" &&
                              dynamic_cast<CDlgCalculate*>(row.make().get()) != nullptr);
        QVERIFY(found);
    }

    void subtractWithCutRecordsTheLine() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(8, 6, 1);
        doc.views.push_back(&view);
        auto image = MakeImage();
        CDlgCalculate dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        // Queued before DoModal, which blocks; the lambda runs as soon as the dialog's own event
        // loop starts. The other tests here drive their dialogs in the same way. With dlg as the
        // context the call is dropped if the dialog is gone by then.
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* value = Item<QLineEdit>(dlg, CDlgCalculate::kEditValue);
            auto* op = Item<QComboBox>(dlg, CDlgCalculate::kComboOperator);
            auto* cut = Item<QCheckBox>(dlg, CDlgCalculate::kCheckCut);
            QVERIFY(value && op && cut);
            // Of the four operators only index 1, the subtraction, can go below zero through a
            // positive value, and the cut box is enabled for it alone.
            for (int i = 0; i < 4; ++i) {
                op->setCurrentIndex(i);
                QCOMPARE(cut->isEnabled(), i == 1);
            }
            // The loop ended on index 3, where the cut is disabled, so the subtraction has to be
            // chosen again before the box is ticked.
            op->setCurrentIndex(1);
            cut->setChecked(true);
            // The field opens with a stored value; selecting it all makes the typed digits replace
            // it instead of being added to it.
            value->selectAll();
            QTest::keyClicks(value, "25");
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        // DoModal gives 1 when OK ran the operation and 2 when the dialog was cancelled, as the
        // resize and binning tests show.
        QCOMPARE(dlg.DoModal(), 1);
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("Calc Value=25 Operator=Sub NegativeToZero=True"));
        QCOMPARE(QString::fromStdString(dlg.GetCmdText()), QString::fromUtf8("演算 値=25 方法=減算 0以下=切り捨て"));
        // Column 2 gives 20 - 25 = -5 and is cut to 0, column 3 gives 5 and column 7 gives 45. One
        // row is enough, since the rows of the test image are alike.
        for (int x = 0; x < 8; ++x) QCOMPARE(image->GetPixel(x, 2, 0), std::max(10.0 * x - 25.0, 0.0));
    }

    void divisionByZeroKeepsTheDialogOpen() {
        Prompter prompter;
        FakeDoc doc;
        auto image = MakeImage();
        CDlgCalculate dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        // Set inside the lambda and checked only after DoModal has returned, because a failed
        // check inside the lambda would end the lambda and not the test.
        bool stayed = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            Item<QComboBox>(dlg, CDlgCalculate::kComboOperator)->setCurrentIndex(3);
            auto* value = Item<QLineEdit>(dlg, CDlgCalculate::kEditValue);
            value->selectAll();
            QTest::keyClicks(value, "0");
            auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK));
            QTest::mouseClick(ok, Qt::LeftButton);
            // Read between the two presses of OK: it tells whether the refused division left the
            // dialog on the screen.
            stayed = dlg.isVisible();
            // The second try needs a valid divisor, or the dialog would stay open again and
            // DoModal would end through the guard with another result than 1.
            value->selectAll();
            QTest::keyClicks(value, "2");
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), 1);
        QVERIFY(stayed);
        // Exactly one text: the division by 0 gave it, the division by 2 gave none.
        QCOMPARE(int(prompter.texts.size()), 1);
        QCOMPARE(QString::fromStdString(prompter.texts[0]), QString::fromUtf8("0で割ることはできません。"));
        // Column 3 held 30, and 30 / 2 = 15. A refused press that had still touched the pixels
        // would show here.
        QCOMPARE(image->GetPixel(3, 1, 0), 15.0);
    }

    // The value shows as it is stored, 0 included: at the first opening,
    // after a run with 0 and after a run with 1000.
    void valueShowsWhatTheLastRunUsed() {
        // Puts a known 0 into the settings, so the first opening does not depend on what an
        // earlier test or run stored.
        QVERIFY(lumivex::CRegistry::Write(lumivex::dlg::CalculateModel::kSection, "Value", 0.0) == 1);
        // Operator 0 is the addition, for which 0 is a valid value. With a stored division the run
        // with 0 would be refused and the dialog would stay open.
        QVERIFY(lumivex::CRegistry::Write(lumivex::dlg::CalculateModel::kSection, "Operator", 0,
                                          lumivex::CRegistry::TYPE_INT) == 1);
        FakeDoc doc;
        // Each run types the next row's value; the first row is the stored 0.
        const char* const typed[] = {"", "0", "1000"};
        const char* const shown[] = {"0", "0", "1000"};
        // Pass n checks shown[n] and then types typed[n + 1] for the next pass, so typed[0] is not
        // read. The openings show 0, 0 and 1000 in turn.
        for (int row = 0; row < 3; ++row) {
            auto image = MakeImage();
            // A new dialog in each pass: the number it shows cannot come from a member left over
            // from the run before.
            CDlgCalculate dlg;
            dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
            QString text;
            QTimer::singleShot(0, &dlg, [&] {
                Closer closer{dlg};
                auto* value = Item<QLineEdit>(dlg, CDlgCalculate::kEditValue);
                text = value->text();
                // The last pass has no next value to type; it presses OK on the 1000 it was opened
                // with.
                if (row + 1 < 3) {
                    value->selectAll();
                    QTest::keyClicks(value, typed[row + 1]);
                }
                QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)),
                                  Qt::LeftButton);
            });
            QCOMPARE(dlg.DoModal(), 1);
            QVERIFY2(text == QString::fromUtf8(shown[row]),
                     qPrintable(QStringLiteral("opening %1 showed \"%2\"").arg(row + 1).arg(text)));
        }
    }

    // A value field left empty or holding only a sign or a point is refused
    // at OK with the framework's text for a real; the field keeps the
    // keyboard, so the number typed next goes into it and runs.
    void aValueWithoutANumberIsRefusedAtOk() {
        // With the addition stored, the 7 typed at the end must turn the 30 of column 3 into 37.
        QVERIFY(lumivex::CRegistry::Write(lumivex::dlg::CalculateModel::kSection, "Operator", 0,
                                          lumivex::CRegistry::TYPE_INT) == 1);
        for (const char* partial : {"", "-", ".", "-."}) {
            Prompter prompter;
            FakeDoc doc;
            auto image = MakeImage();
            CDlgCalculate dlg;
            dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
            bool stayed = false, focused = false;
            QTimer::singleShot(0, &dlg, [&] {
                Closer closer{dlg};
                auto* value = Item<QLineEdit>(dlg, CDlgCalculate::kEditValue);
                auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK));
                value->selectAll();
                // Clears the field by key, because typing the empty text of the first case sends
                // no key at all and would leave the old value standing.
                QTest::keyClick(value, Qt::Key_Delete);
                QTest::keyClicks(value, partial);
                // Moves the focus away from the field on purpose. Only then does finding it there
                // after the refusal prove that the dialog put it back.
                ok->setFocus();
                QTest::mouseClick(ok, Qt::LeftButton);
                stayed = dlg.isVisible();
                // The whole text has to be selected as well as focused, so that the 7 replaces it.
                // Otherwise "-" followed by 7 would give -7 and "." would give .7.
                focused = dlg.focusWidget() == value && value->selectedText() == value->text();
                QTest::keyClicks(value, "7");
                QTest::mouseClick(ok, Qt::LeftButton);
            });
            const QString row = QStringLiteral("text \"%1\"").arg(partial);
            QVERIFY2(dlg.DoModal() == 1, qPrintable(row));
            QVERIFY2(stayed && focused, qPrintable(row));
            // One text in all: the first OK was refused and the second passed without a message.
            QVERIFY2(prompter.texts == std::vector<std::string>{"数値を入力してください。"}, qPrintable(row));
            // The blank after the 7 belongs to the check: it ends the number, so Value=70 or
            // Value=7.5 would not pass.
            QVERIFY2(QString::fromStdString(dlg.GetScript()).startsWith(QStringLiteral("Calc Value=7 ")),
                     qPrintable(row + QStringLiteral(": ") + QString::fromStdString(dlg.GetScript())));
            QVERIFY2(image->GetPixel(3, 1, 0) == 37.0, qPrintable(row));
        }
    }

    void scrollDownRollsByTheTypedShift() {
        FakeDoc doc;
        auto image = MakeImage();
        // The rows of the test image are alike, so a vertical roll would not show in them. Column
        // 0 gets its own row number instead: after rolling down by 2, row 0 must hold 4, row 1
        // must hold 5 and row 2 must hold 0.
        for (int y = 0; y < 6; ++y) image->SetPixelGrayRaw(0, y, static_cast<float>(y), 0);
        CDlgScroll dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            Item<QRadioButton>(dlg, CDlgScroll::kRadioDown)->click();
            auto* shift = Item<QLineEdit>(dlg, CDlgScroll::kEditShift);
            shift->selectAll();
            QTest::keyClicks(shift, "1");
            // The spin has to start from the number just typed, not from the one the dialog opened
            // with: 1 typed and one step up give 2.
            Item<QSpinBox>(dlg, CDlgScroll::kSpinShift)->stepUp();  // one more pixel
            QCOMPARE(shift->text(), QStringLiteral("2"));
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), 1);
        QCOMPARE(QString::fromStdString(dlg.GetScript()), QStringLiteral("Scroll Toward=Bottom Pixel=2"));
        // Down by 2: line y shows the source's line y - 2 (cyclically).
        for (int y = 0; y < 6; ++y) QCOMPARE(image->GetPixel(0, y, 0), double((y + 4) % 6));
    }

    // A shift of 0 shows as "0" the moment the dialog opens, not as an
    // empty box, and OK runs with it.
    void scrollShowsAZeroShiftAtOnce() {
        // Stores the 0 beforehand, so that it is the value the dialog loads when it opens.
        QVERIFY(lumivex::CRegistry::Write(lumivex::dlg::ScrollModel::kSection, "Shift", 0,
                                          lumivex::CRegistry::TYPE_INT) == 1);
        FakeDoc doc;
        auto image = MakeImage();
        CDlgScroll dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString shown;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // Read before the first click, since a later event could fill in a box that had opened
            // empty.
            shown = Item<QLineEdit>(dlg, CDlgScroll::kEditShift)->text();
            Item<QRadioButton>(dlg, CDlgScroll::kRadioRight)->click();
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), 1);
        QCOMPARE(shown, QStringLiteral("0"));
        QCOMPARE(QString::fromStdString(dlg.GetScript()), QStringLiteral("Scroll Toward=Right Pixel=0"));
    }

    void rotationQuarterTurnAndSpinBound() {
        FakeDoc doc;
        auto image = MakeImage();
        CDlgRotate dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* angle = Item<QLineEdit>(dlg, CDlgRotate::kEditAngle);
            angle->selectAll();
            QTest::keyClicks(angle, "359.5");
            // Two steps up from 359.5 must end at 360.000, so the angle neither passes the bound
            // nor wraps round to 0.
            Item<QSpinBox>(dlg, CDlgRotate::kSpinAngle)->stepUp();
            Item<QSpinBox>(dlg, CDlgRotate::kSpinAngle)->stepUp();
            QCOMPARE(angle->text(), QStringLiteral("360.000"));
            angle->selectAll();
            QTest::keyClicks(angle, "90");
            // The typed angle stays positive; the direction comes from this button and shows in
            // the recorded line as the minus sign of -90.
            Item<QRadioButton>(dlg, CDlgRotate::kRadioCounter)->click();
            // Ticked so that the result proves the box has no say in a quarter turn: the 8 x 6
            // image still becomes 6 x 8.
            Item<QCheckBox>(dlg, CDlgRotate::kCheckKeepSize)->setChecked(true);
            Item<QComboBox>(dlg, CDlgRotate::kComboInterp)->setCurrentIndex(3);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), 1);
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("Rotate Angle=-90 KeepSize=True Interp=Lanczos3"));
        QCOMPARE(image->GetWidth(), 6);
        QCOMPARE(image->GetHeight(), 8);
        // Counter-clockwise: the last column comes to the top line.
        QCOMPARE(image->GetPixel(0, 0, 0), 70.0);
    }

    void resizePadsAndUnchangedSizeCancels() {
        // The first pass types a new size, the second presses OK on the size the dialog opened
        // with and must get the cancel result 2 with the image left 8 wide.
        for (const bool change : {true, false}) {
            FakeDoc doc;
            auto image = MakeImage();
            CDlgResize dlg;
            // The colour keeps red in its lowest byte.
            dlg.SetBackColor(0x0000FF);  // red
            dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
            QTimer::singleShot(0, &dlg, [&] {
                Closer closer{dlg};
                auto* width = Item<QLineEdit>(dlg, CDlgResize::kEditWidth);
                QCOMPARE(width->text(), QStringLiteral("8"));
                if (change) {
                    width->selectAll();
                    QTest::keyClicks(width, "9");
                    // Typing 9 and one step up make 10, so the test covers both ways of entering a
                    // width.
                    Item<QSpinBox>(dlg, CDlgResize::kSpinWidth)->stepUp();
                }
                QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)),
                                  Qt::LeftButton);
            });
            QCOMPARE(dlg.DoModal(), change ? 1 : 2);
            QCOMPARE(image->GetWidth(), change ? 10 : 8);
            if (!change) continue;
            QCOMPARE(QString::fromStdString(dlg.GetScript()),
                     QStringLiteral("Resize Width=10 Height=6 Orientation=Center"));
            // Centred: one column of fill on each side, the red's luminance.
            QCOMPARE(image->GetPixel(0, 3, 0), double(static_cast<float>(0.299 * 255)));
            // The fill is stored as a 32-bit float, so the expected 0.299 * 255 = 76.245 goes
            // through float as well; compared as a plain double it would differ in the last
            // digits.
            QCOMPARE(image->GetPixel(9, 3, 0), double(static_cast<float>(0.299 * 255)));
            // Two more columns, centred, move the old image right by one: column 2 now holds the
            // old column 1, which is 10.
            QCOMPARE(image->GetPixel(2, 3, 0), 10.0);
        }
    }

    void resolutionFollowsTheTypedWidth() {
        // The manager in MakeImage is local to that function and its image has a fixed size, so
        // this test builds its own for an image of 100 x 50.
        static auto manager = [] {
            auto c = CVmManagerConfiguration::DefaultConfiguration();
            c->vm_drive = std::filesystem::temp_directory_path().string();
            return CVmManager::Create(std::move(c));
        }();
        auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 100, 50, 1, 1.0, 0.0, 1);
        (void)image->SetLevel(0, 0.0, 255.0, 1.0);
        FakeDoc doc;
        CDlgResolution dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // The three first entries are pixels as the unit, the fixed aspect and the bilinear
            // method, as the recorded line below names them.
            Item<QComboBox>(dlg, CDlgResolution::kComboUnit)->setCurrentIndex(0);
            Item<QComboBox>(dlg, CDlgResolution::kComboAspect)->setCurrentIndex(0);
            Item<QComboBox>(dlg, CDlgResolution::kComboMethod)->setCurrentIndex(0);
            auto* width = Item<QLineEdit>(dlg, CDlgResolution::kEditWidth);
            // The unit decides which of the two width boxes is shown; with pixels the one for
            // percent has to be hidden.
            QVERIFY(width->isVisible());
            QVERIFY(!Item<QLineEdit>(dlg, CDlgResolution::kEditWidthPercent)->isVisible());
            width->selectAll();
            QTest::keyClicks(width, "50");
            // The image is twice as wide as high, so 50 wide gives 25 high. The next check makes
            // sure that setting the height did not write back into the box being typed in.
            QCOMPARE(Item<QLineEdit>(dlg, CDlgResolution::kEditHeight)->text(), QStringLiteral("25"));
            QCOMPARE(width->text(), QStringLiteral("50"));
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), 1);
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("Resolution Width=50 Height=25 Unit=Pixel AspectRatio=Fix Method=Bilinear"));
        QCOMPARE(image->GetWidth(), 50);
        QCOMPARE(image->GetHeight(), 25);
    }

    void binningByOneCancelsAndSpinsStayInRange() {
        FakeDoc doc;
        auto image = MakeImage();
        CDlgSoftBinning dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* x = Item<QLineEdit>(dlg, CDlgSoftBinning::kEditX);
            x->selectAll();
            QTest::keyClicks(x, "10");
            // A step up at the upper bound has to leave the 10 as it is.
            Item<QSpinBox>(dlg, CDlgSoftBinning::kSpinX)->stepUp();
            QCOMPARE(x->text(), QStringLiteral("10"));
            x->selectAll();
            QTest::keyClicks(x, "1");
            auto* y = Item<QLineEdit>(dlg, CDlgSoftBinning::kEditY);
            y->selectAll();
            QTest::keyClicks(y, "1");
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        // OK was pressed, yet the result is that of a cancelled dialog, because 1 x 1 would change
        // nothing.
        QCOMPARE(dlg.DoModal(), 2);
        QCOMPARE(image->GetWidth(), 8);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtCalculateTests>(argc, argv, "qord01-qt-calc"); }
#include "test_qt_calculate.moc"
