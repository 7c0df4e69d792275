// The header editor, the information window and the font dialog on the
// offscreen platform: the card list's items and columns, edits through the
// line editor, the clipboard texts, the statistics lines, and the font
// dialog's OK and Cancel.
#include "QtTestMain.h"

#include "qorcim/Header.h"
#include "qorcst/Services.h"
#include "qord02/qt/DlgEditHeader.h"
#include "qord02/qt/DlgImageInfo.h"
#include "qord02/qt/DlgTextBox.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>

namespace {

// Plane p holds x + 4y + 100p: 0 to 11 in the first plane, 100 to 111 in the second. The offset
// keeps the planes' statistics apart.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 4, 3, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) image->SetPixelGrayRaw(x, y, float(x + 4 * y + 100 * p), p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 25.6, 1.0);
    return image;
}

// Pads a card to its full 80 characters, the form in which the tests compare cards.
std::string Card(const std::string& text) { return lumivex::dlg::HeaderEditModel::Padded(text); }

// Gives null if the id belongs to something other than a push button.
QPushButton* Button(const lumivex::CQorDialog& d, int id) { return qobject_cast<QPushButton*>(d.GetDlgItem(id)); }

}  // namespace

// The tests queue their actions before exec(), which blocks until the dialog is closed. What is
// seen inside goes into locals and is checked afterwards.
class QtInfoDialogTests : public QObject {
    Q_OBJECT
private slots:
    void headerListEditsAndCopies() {
        CDlgEditHeader dlg;
        dlg.m_header.Add(Card("OBJECT  = 'M42'"));
        dlg.m_header.Add(Card("EXPTIME = 30"));
        dlg.m_header.Add(Card("OBSERVER= 'Me'"));
        // Answers in place of the line editor. An empty value means that a new card was asked for;
        // otherwise the existing card gets a suffix.
        dlg.SetEditorAnswer([](CDlgEditHeaderEdit& editor) {
            editor.m_strValue = editor.m_strValue.empty() ? "FILTER  = 'Ha'" : editor.m_strValue + " / edited";
            return true;
        });
        QString cards, first, separated;
        bool upAtTop = true, editWithTwo = true;
        QTimer::singleShot(0, &dlg, [&] {
            QListWidget* list = dlg.List();
            first = list->item(0)->text();
            list->item(0)->setSelected(true);
            upAtTop = Button(dlg, CDlgEditHeader::kUp)->isEnabled();
            dlg.OnEditHeaderEdit();
            // Adds the third row to the first, which is still selected. Edit works on a single
            // card, so it must be off with two.
            list->item(2)->setSelected(true);
            editWithTwo = Button(dlg, CDlgEditHeader::kEdit)->isEnabled();
            list->clearSelection();
            list->item(2)->setSelected(true);
            // The new card goes in at index 2, before OBSERVER, and one step up brings it to index
            // 1, before EXPTIME. The expected text below depends on this order.
            dlg.OnEditHeaderNew();
            dlg.OnEditHeaderUp();
            // Without a modifier the whole list is copied, although one row is selected.
            dlg.OnEditHeaderCopy(Qt::NoModifier);
            cards = QGuiApplication::clipboard()->text();
            dlg.accept();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QCOMPARE(first.size(), 80);
        QVERIFY(!upAtTop);
        QVERIFY(!editWithTwo);
        QCOMPARE(dlg.Modified(), 1);
        const QString expected =
            QString::fromStdString(Card("OBJECT  = 'M42' / edited") + "\r\n" + Card("FILTER  = 'Ha'") + "\r\n" +
                                   Card("EXPTIME = 30") + "\r\n" + Card("OBSERVER= 'Me'") + "\r\n");
        QCOMPARE(cards, expected);
        // The second column starts after thirty characters of the face.
        const QFontMetrics fm(dlg.List()->font());
        QCOMPARE(CHeaderCardDelegate::SeparatorX(fm), 3 + fm.horizontalAdvance(QString(30, QLatin1Char('0'))));
    }

    // The line editor itself refuses a card the standard cannot parse: the
    // message names the keyword and the editor stays open with the text,
    // which the user completes and OK keeps.
    void headerEditorStaysOpenOnACardOthersReject() {
        std::vector<std::string> messages;
        // The handler holds a reference to the local messages, so it has to be removed before the
        // function returns.
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            messages.push_back(text);
            return 1;
        });
        CDlgEditHeader dlg;
        dlg.m_header.Add(Card("OBJECT  = 'M42'"));
        bool openAfterRefusal = false;
        QString keptText;
        QTimer::singleShot(0, &dlg, [&] {
            // The inner timer is queued first and fires in the event loop of the line editor that
            // OnEditHeaderNew opens. That call doesn't return until the editor closes.
            QTimer::singleShot(0, &dlg, [&] {
                auto* editor = qobject_cast<CDlgEditHeaderEdit*>(QApplication::activeModalWidget());
                if (!editor) return;
                editor->Edit()->setText(QStringLiteral("BADQ    = 'unterminated"));
                editor->accept();
                openAfterRefusal = editor->isVisible() && editor->result() != QDialog::Accepted;
                keptText = editor->Edit()->text();
                // The closing quote completes the string value, so the second accept() goes
                // through.
                editor->Edit()->setText(keptText + QLatin1Char('\''));
                editor->accept();
            });
            dlg.OnEditHeaderNew();
            dlg.accept();
        });
        (void)dlg.exec();
        lumivex::SetMessageHandler({});
        QVERIFY(openAfterRefusal);
        QCOMPARE(keptText, QStringLiteral("BADQ    = 'unterminated"));
        // One message in all: the completed card raised none.
        QCOMPARE(messages.size(), std::size_t(1));
        QVERIFY(messages[0].find("BADQ") != std::string::npos);
        // The refused attempt added nothing, and the accepted card is stored padded.
        QCOMPARE(dlg.m_header.GetCount(), 2);
        QCOMPARE(dlg.m_header.GetAt(1), Card("BADQ    = 'unterminated'"));
    }

    void infoListsStatisticsAndCopy() {
        auto image = MakeImage(3);
        image->SetSourceType(SourceTypeReal32);
        CDlgImageInfo dlg;
        dlg.m_pImage = image.get();
        dlg.m_strTitle = "sample";
        QString copied;
        int before = 0, after = 0;
        bool pixelAfter = true;
        QTimer::singleShot(0, &dlg, [&] {
            before = dlg.ImageList()->count();
            dlg.OnInformationPixel();
            after = dlg.ImageList()->count();
            pixelAfter = dlg.GetDlgItem(CDlgImageInfo::kPixel)->isEnabled();
            dlg.OnInformationCopy();
            copied = QGuiApplication::clipboard()->text();
            dlg.accept();
        });
        (void)dlg.exec();
        // One statistics line for each of the three planes.
        QCOMPARE(after - before, 3);
        QVERIFY(!pixelAfter);
        QVERIFY(dlg.windowTitle().endsWith(QStringLiteral(" [ sample ]")));
        QVERIFY(copied.startsWith(QString::fromUtf8("■ファイル情報\r\n")));
        // 0..11 over four by three pixels: mean 5.5, σ sqrt(143 / 12).
        QVERIFY(copied.contains(QString::fromUtf8("ピクセル(R)    最小:0.0 最大:11.0 平均:5.5 σ:3.4521\r\n")));
        QVERIFY(copied.endsWith(QStringLiteral("\r\n")));
        // Measuring and copying leave the header flag alone; a changed header sets it.
        QCOMPARE(dlg.m_bHeaderChanged, 0);
    }

    void fontDialogOkAndCancel() {
        LOGFONTW start;
        start.lfHeight = -24;
        start.lfWeight = 700;
        // Cancel comes first, then OK. Each round builds its dialog anew from the same starting
        // font.
        for (const bool ok : {false, true}) {
            CDlgTextBox dlg(&start);
            dlg.m_strText = "caller";
            dlg.m_bAntialias = 1;
            QString shownText;
            QTimer::singleShot(0, &dlg, [&] {
                shownText = dlg.TextEdit()->text();
                dlg.TextEdit()->setText(QStringLiteral("M 42"));
                dlg.AntialiasBox()->setChecked(false);
                // Entry 1 is italic at normal weight, so the bold 700 from the start must come
                // back as 400.
                dlg.StyleBox()->setCurrentIndex(1);
                if (ok)
                    dlg.accept();
                else
                    dlg.reject();
            });
            (void)dlg.exec();
            QCOMPARE(shownText, QStringLiteral("caller"));
            // Cancel has to leave the caller's text and antialias flag in the members despite the
            // edits in the controls.
            QCOMPARE(QString::fromStdString(dlg.m_strText), ok ? QStringLiteral("M 42") : QStringLiteral("caller"));
            QCOMPARE(dlg.m_bAntialias, ok ? 0 : 1);
            if (ok) {
                const LOGFONTW f = dlg.Font();
                // The height passes through the size box as 24 and regains its sign.
                QCOMPARE(f.lfHeight, -24);
                QCOMPARE(f.lfWeight, 400);
                QCOMPARE(int(f.lfItalic), 1);
                QVERIFY(!f.lfFaceName.empty());
            }
        }
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtInfoDialogTests>(argc, argv, "qord02-qt"); }
#include "test_qt_info_dialogs.moc"
