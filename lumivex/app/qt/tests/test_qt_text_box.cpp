// The text tool's text box on the offscreen platform: the dialog of qord02
// shows the text, switch and font it is given, and after OK gives back what
// the user changed and, field by field, the stored font for what the user
// left as shown (a stored face this machine lacks is shown as Qt's
// substitute and must not replace the setting). Cancel changes nothing.
#include "QtTestMain.h"
#include "TextBoxDialog.h"

#include "platform/Utf16Text.h"
#include "qord02/qt/DlgTextBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTimer>

#include <functional>

using lumivex::LogFont;
using lumivex::TextBoxDialog;

namespace {

std::string Face(const LogFont& f) { return lumivex::text::utf16_to_utf8(f.FaceName()); }

// A family the face box offers other than the one it shows.
QString OtherFamily(const QString& shown) {
    for (const QString& family : QFontDatabase::families())
        if (family != shown && !QFontDatabase::isPrivateFamily(family)) return family;
    return {};
}

}  // namespace

class QtTextBoxTests : public QObject {
    Q_OBJECT
private slots:
    void givesBackWhatTheUserChanged() {
        const LogFont stored = lumivex::DefaultTextFont();
        struct Case {
            const char* name;
            std::function<void(CDlgTextBox&)> edit;
            bool ok;
            std::function<void(LogFont&, const CDlgTextBox&)> expect;  // applied to the stored font
        };
        QString otherFace;
        const Case cases[] = {
            {"untouched", [](CDlgTextBox&) {}, true, [](LogFont&, const CDlgTextBox&) {}},
            {"size", [](CDlgTextBox& d) { d.SizeBox()->setCurrentText("20"); }, true,
             [](LogFont& f, const CDlgTextBox&) {
                 f.lfHeight = -20;
                 f.lfWidth = 0;
             }},
            {"bold italic", [](CDlgTextBox& d) { d.StyleBox()->setCurrentIndex(3); }, true,
             [](LogFont& f, const CDlgTextBox&) {
                 f.lfWeight = 700;
                 f.lfItalic = 1;
             }},
            {"face",
             [&otherFace](CDlgTextBox& d) {
                 otherFace = OtherFamily(d.FaceBox()->currentFont().family());
                 d.FaceBox()->setCurrentFont(QFont(otherFace));
             },
             true,
             [](LogFont& f, const CDlgTextBox& d) {
                 f.SetFaceName(lumivex::text::utf8_to_utf16(d.FaceBox()->currentFont().family().toStdString()));
             }},
            {"cancelled", [](CDlgTextBox& d) { d.SizeBox()->setCurrentText("30"); }, false,
             [](LogFont&, const CDlgTextBox&) {}},
        };
        for (const Case& c : cases) {
            LogFont expected = stored;
            bool shownAsGiven = false;
            TextBoxDialog box([&](CDlgTextBox& d) {
                QTimer::singleShot(0, &d, [&] {
                    shownAsGiven = d.TextEdit()->text() == QStringLiteral("Orion") && d.AntialiasBox()->isChecked();
                    c.edit(d);
                    d.TextEdit()->setText(QStringLiteral("M 42"));
                    d.AntialiasBox()->setChecked(false);
                    c.expect(expected, d);
                    if (c.ok)
                        d.accept();
                    else
                        d.reject();
                });
                return d.exec() == QDialog::Accepted;
            });
            box.SetFont(stored);
            box.SetAntialias(true);
            box.SetText("Orion");
            QCOMPARE(box.DoModal(), c.ok ? TextBoxDialog::kOk : TextBoxDialog::kCancel);
            QVERIFY2(shownAsGiven, c.name);
            QCOMPARE(box.GetText(), std::string(c.ok ? "M 42" : "Orion"));
            QCOMPARE(box.GetAntialias(), !c.ok);
            const LogFont got = box.GetCurrentFont();
            QVERIFY2(got == expected, (std::string(c.name) + ": " + Face(got) + " " + std::to_string(got.lfHeight) +
                                       " " + std::to_string(got.lfWeight))
                                          .c_str());
        }
        QVERIFY(!otherFace.isEmpty());
    }

    void isTheTextToolsDialog() {
        lumivex::RegisterTextBoxDialog();
        auto made = lumivex::DialogRegistry::Make<lumivex::ITextBoxDialog>(lumivex::ITextBoxDialog::kClassName);
        QVERIFY(dynamic_cast<TextBoxDialog*>(made.get()));
        lumivex::DialogRegistry::Remove(lumivex::ITextBoxDialog::kClassName);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtTextBoxTests>(argc, argv, "lumivex-app-text-box");
}
#include "test_qt_text_box.moc"
