// The dialogs' labels mark their Alt letter as the templates mean: the
// letter shows underlined and Alt with it moves to the field that follows.
#include "DialogFakes.h"
#include "QtTestMain.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgSharp.h"
#include "qorimg/ZylImage.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <filesystem>

using namespace dcmtest;

namespace {

// Pixels lie in 1000..1299 and each plane gets the level 1000..5000, so the dialogs receive an
// image with a usable display range.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float(1000 + (x * 37 + y * 91) % 300), p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 1000.0, 5000.0, 1.0);
    return image;
}

// The labels that show an "&": a plain-text label draws its marks as
// mnemonics only when it has a buddy.
QStringList LiteralAmpersands(const QWidget& dialog) {
    // Gathers the offending texts instead of stopping at the first, so one failure names all the
    // labels of a dialog. Labels hidden within the dialog are passed over, and so is rich text,
    // where "&" begins an entity and is not a mnemonic mark.
    QStringList out;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&dialog) || !label->text().contains(u'&')) continue;
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (rich) continue;
        if (!label->buddy()) out << label->text();
    }
    return out;
}

}  // namespace

class QtMnemonicTests : public QObject {
    Q_OBJECT
private slots:
    void noDialogShowsALiteralAmpersand() {
        // The fakes are declared before any dialog, so they outlive each one that works on them.
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        Prompter prompter;
        int checked = 0;
        for (const auto& row : lumivex::dlg::Dialogs()) {
            std::unique_ptr<CQorImageDialog> dlg = row.make();
            // A row may make nothing; it is skipped and not counted.
            if (!dlg) continue;
            // Every dialog gets a new three-plane image, so nothing an earlier dialog did to its
            // pixels carries over.
            dlg->Set(&doc, MakeImage(3), std::make_shared<CZylImage>(), nullptr, 0, 1);
            dlg->show();
            const QStringList shown = LiteralAmpersands(*dlg);
            // The message carries the class name and the label texts, since the loop alone would
            // not tell which dialog failed.
            QVERIFY2(shown.isEmpty(), qPrintable(QString::fromUtf8(row.dialogClass) + ": " + shown.join(" | ")));
            dlg->hide();
            ++checked;
        }
        // The question dialogs are made and shown without a document or image.
        for (const auto& row : lumivex::dlg::Questions()) {
            std::unique_ptr<lumivex::CQorDialog> dlg = row.make();
            if (!dlg) continue;
            dlg->show();
            const QStringList shown = LiteralAmpersands(*dlg);
            QVERIFY2(shown.isEmpty(), qPrintable(QString::fromUtf8(row.dialogClass) + ": " + shown.join(" | ")));
            dlg->hide();
            ++checked;
        }
        // Guards against an empty pass: with empty tables, or rows that make nothing, both loops
        // would succeed without having looked at a single label.
        QVERIFY(checked > 50);
    }

    // Alt with a label's letter moves the focus to its field.
    void altLetterMovesToTheLabelledField() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        Prompter prompter;
        CDlgSharp dlg;
        dlg.Set(&doc, MakeImage(1), std::make_shared<CZylImage>(), nullptr, 0, 1);
        dlg.show();
        dlg.activateWindow();
        // Focus and Alt shortcuts work only in the active window, so the test waits for activation
        // before it sends keys.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto* radius = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgSharp::kEditRadius));
        auto* weight = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgSharp::kEditWeight));
        // The radius field has the focus at the start. That is why W comes first in the cases: by
        // the time R is pressed the focus is elsewhere, and its return to radius is a real move.
        QTRY_VERIFY(radius->hasFocus());
        const struct {
            Qt::Key key;
            QWidget* field;
        } cases[] = {{Qt::Key_W, weight}, {Qt::Key_R, radius}, {Qt::Key_F, dlg.GetDlgItem(CDlgSharp::kComboMethod)}};
        for (const auto& c : cases) {
            // The key goes to whichever widget has the focus at that moment, as a real key press
            // would, and not to the target field.
            QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
            QTRY_COMPARE(QApplication::focusWidget(), c.field);
        }
        // The caption shows its letter, not the mark.
        const QLabel* caption = nullptr;
        // The caption is found through its buddy link, which is also what makes Alt with the
        // letter reach the field.
        for (const QLabel* l : dlg.findChildren<QLabel*>())
            if (l->buddy() == radius) caption = l;
        QVERIFY(caption);
        // text() returns the string with its mark. With a buddy set, the label draws the R
        // underlined and leaves the "&" out.
        QCOMPARE(caption->text(), QString::fromUtf8("半径(&R)："));
        dlg.reject();
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtMnemonicTests>(argc, argv, "qt-mnemonics"); }

#include "test_qt_mnemonics.moc"
