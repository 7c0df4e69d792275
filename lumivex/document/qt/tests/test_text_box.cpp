// The text tool's stand-in text box on the offscreen platform: what it
// shows of the font, text and switch it is given, what it gives back after
// OK, the font button over a scripted font dialog (the stored face kept
// when the dialog hands back Qt's substitute) and its registration.
#include "QtTestMain.h"
#include "lumivex/qt/DlgTextBox.h"

#include "platform/Utf16Text.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>

using lumivex::CDlgTextBox;
using lumivex::LogFont;

namespace {

std::string Face(const LogFont& f) { return lumivex::text::utf16_to_utf8(f.FaceName()); }

}  // namespace

class TextBoxTest : public QObject {
    Q_OBJECT
private slots:
    void showsWhatItIsGivenAndGivesBackTheEntries() {
        CDlgTextBox box;
        box.SetFont(lumivex::DefaultTextFont());
        box.SetAntialias(true);
        box.SetText("Orion");
        QCOMPARE(box.TextEdit()->text(), QStringLiteral("Orion"));
        QVERIFY(box.AntialiasBox()->isChecked());
        // 12 pixels at 96 dots per inch are 9 points.
        // In the "C" locale's number form whatever the user's locale.
        QCOMPARE(box.FontButton()->text(), QString::fromUtf8("ＭＳ Ｐゴシック, 9.0 pt"));
        QTimer::singleShot(0, &box, [&box] {
            box.TextEdit()->setText(QStringLiteral("M 42"));
            box.AntialiasBox()->setChecked(false);
            box.accept();
        });
        QCOMPARE(box.DoModal(), lumivex::IDocumentDialog::kOk);
        QCOMPARE(box.GetText(), std::string("M 42"));
        QVERIFY(!box.GetAntialias());
        QVERIFY(box.GetCurrentFont() == lumivex::DefaultTextFont());
        QTimer::singleShot(0, &box, [&box] { box.reject(); });
        QCOMPARE(box.DoModal(), lumivex::IDocumentDialog::kCancel);
    }

    void theFontButtonTakesTheFontDialogsChoice() {
        CDlgTextBox box;
        box.SetFont(lumivex::DefaultTextFont());
        QFont offered;
        std::optional<QFont> answer;
        box.SetFontChooser([&](const QFont& initial, QWidget*) {
            offered = initial;
            return answer;
        });
        // Cancelled: nothing changes.
        box.FontButton()->click();
        QCOMPARE(offered.family(), QString::fromUtf8("ＭＳ Ｐゴシック"));
        QVERIFY(box.GetCurrentFont() == lumivex::DefaultTextFont());

        // A face other than the one Qt shows for the stored face.
        const QString substitute = QFontInfo(CDlgTextBox::ToQFont(lumivex::DefaultTextFont(), 96)).family();
        QString other;
        for (const QString& family : QFontDatabase::families())
            if (family != substitute && other.isEmpty()) other = family;
        QVERIFY(!other.isEmpty());
        QFont bold(other);
        bold.setPixelSize(20);
        bold.setWeight(QFont::Bold);
        bold.setItalic(true);
        answer = bold;
        box.FontButton()->click();
        const LogFont f = box.GetCurrentFont();
        QCOMPARE(f.lfHeight, -20);
        QCOMPARE(f.lfWeight, 700);
        QCOMPARE(int(f.lfItalic), 1);
        QCOMPARE(Face(f), other.toStdString());
        // The fields the font dialog does not set stay.
        QCOMPARE(int(f.lfCharSet), 128);
        QCOMPARE(int(f.lfPitchAndFamily), 0x30);
        QVERIFY(box.FontButton()->text().startsWith(other + QStringLiteral(", ")));
    }

    void aSubstituteFaceTakenAsItWasOfferedKeepsTheStoredFace() {
        CDlgTextBox box;
        box.SetFont(lumivex::DefaultTextFont());
        box.SetFontChooser([](const QFont& initial, QWidget*) {
            // What a font dialog returns when the user only confirms: the
            // face it could show for the stored one, now in points.
            QFont shown(QFontInfo(initial).family());
            shown.setPointSizeF(15.0);
            return std::optional<QFont>(shown);
        });
        box.FontButton()->click();
        const LogFont f = box.GetCurrentFont();
        QCOMPARE(Face(f), std::string("ＭＳ Ｐゴシック"));
        QCOMPARE(f.lfHeight, lumivex::LogFontHeightFromPoints(15.0, 96));
    }

    void pointsAndHeightsConvertAsTheFontDialogsDo() {
        struct Row {
            double points;
            int dpi;
            std::int32_t height;
        };
        // -MulDiv(10 p, dpi, 720), halves away from zero.
        for (const Row r : {Row{9.0, 96, -12}, Row{12.0, 96, -16}, Row{10.5, 96, -14}, Row{11.0, 96, -15},
                            Row{10.0, 120, -17}, Row{0.0, 96, 0}}) {
            QCOMPARE(lumivex::LogFontHeightFromPoints(r.points, r.dpi), r.height);
        }
        QCOMPARE(lumivex::PointsFromLogFontHeight(-16, 96), 12.0);
        QCOMPARE(lumivex::PointsFromLogFontHeight(12, 96), 9.0);
        QCOMPARE(lumivex::PointsFromLogFontHeight(0, 96), 12.0);
        const QFont q = CDlgTextBox::ToQFont(lumivex::DefaultTextFont(), 96);
        QCOMPARE(q.pointSizeF(), 9.0);
        QCOMPARE(q.weight(), 400);
    }

    void itsPlaceIsKeptUnderItsOwnSection() {
        (void)CRegistry::RemoveRegKey("Dialog\\TextBox");
        {
            CDlgTextBox box;
            QTimer::singleShot(0, &box, [&box] {
                box.move(123, 77);
                box.accept();
            });
            QCOMPARE(box.DoModal(), lumivex::IDocumentDialog::kOk);
        }
        std::string stored;
        QCOMPARE(CRegistry::Read("Dialog\\TextBox", "Position", std::string(), stored), 1);
        QVERIFY(!stored.empty());
    }

    void theStandInIsTheRegisteredTextBox() {
        QVERIFY(!lumivex::DialogRegistry::Make<lumivex::ITextBoxDialog>(lumivex::ITextBoxDialog::kClassName));
        lumivex::RegisterTextBoxStandIn();
        auto made = lumivex::DialogRegistry::Make<lumivex::ITextBoxDialog>(lumivex::ITextBoxDialog::kClassName);
        QVERIFY(made);
        QVERIFY(dynamic_cast<CDlgTextBox*>(made.get()));
        lumivex::DialogRegistry::Remove(lumivex::ITextBoxDialog::kClassName);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<TextBoxTest>(argc, argv, "text-box"); }

#include "test_text_box.moc"
