// Dialogs 1044 and 1022 on the offscreen platform: texts, buttons in their
// order, the enabled state of "No to all" and the results of every way out.
#include "QtTestMain.h"
#include "lumivex/qt/DocumentDialogs.h"
#include "qordcm/qt/NameDialogs.h"

#include <QApplication>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <QFontMetrics>
#include <QLabel>

#include <functional>

using lumivex::CDlgCloseMsg;
using lumivex::CDlgCreateNew;
using lumivex::CDlgHistory3State;
using lumivex::CDlgNewImageWithSize;
using lumivex::CQtDocPrompter;
using lumivex::NewImageRequest;

namespace {

// Runs the dialog modally and performs `act` once it shows.
int RunWith(QDialog& dialog, const std::function<void()>& act) {
    // A zero timer fires only once an event loop runs, so act is queued before exec and runs
    // inside it. It has to close the dialog, or exec does not return.
    QTimer::singleShot(0, &dialog, act);
    return dialog.exec();
}

// Acts on the modal dialog the prompter opens, once it shows.
template <class Dialog>
void WhenShown(const std::function<void(Dialog&)>& act) {
    // The prompter creates its dialog itself, so the test finds it as the active modal widget. The
    // lambda copies act, because the caller's function object may be gone when the timer fires. If
    // another kind of dialog is active, act is skipped and nothing closes that dialog.
    QTimer::singleShot(0, [act] {
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) act(*d);
    });
}

}  // namespace

class DocumentDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void historyTargetButtonsAndResults() {
        // Each result gets a fresh dialog, since a click ends the run.
        for (const int id : {6, 7, 2}) {
            CDlgHistory3State dialog;
            QCOMPARE(dialog.windowTitle(), QString::fromUtf8("ルミベクス"));
            const auto* text = qobject_cast<QLabel*>(dialog.GetDlgItem(CDlgHistory3State::kTextId));
            QVERIFY(text);
            QCOMPARE(text->text(), QString::fromUtf8("新しい画像処理を追加します。\n現在のウィンドウを残したまま、"
                                                     "新しい画像ウィンドウに複製して処理を追加しますか？"));
            QVERIFY(dialog.GetDlgItem(CDlgHistory3State::kIconId));
            QCOMPARE(dialog.Button(6)->text(), QString::fromUtf8("新しいウィンドウで処理を追加する(&Y)"));
            QCOMPARE(dialog.Button(7)->text(), QString::fromUtf8("現在の画像の最後に処理を追加する(&N)"));
            QCOMPARE(dialog.Button(2)->text(), QString::fromUtf8("キャンセル(&C)"));
            for (const int b : {6, 7, 2}) {
                // Push buttons in a QDialog are autoDefault unless told otherwise. Both properties
                // must be off so that Enter does not pick an answer by accident.
                QVERIFY(!dialog.Button(b)->isDefault());
                QVERIFY(!dialog.Button(b)->autoDefault());
            }
            // Shown: one row, in this order.
            bool row = false;
            // Positions are settled only when the dialog is laid out for showing, so they are read
            // inside the run. The outcome is kept in row and checked afterwards, because a QVERIFY
            // in the lambda would leave only the lambda.
            QCOMPARE(RunWith(dialog,
                             [&] {
                                 row = dialog.Button(6)->x() < dialog.Button(7)->x() &&
                                       dialog.Button(7)->x() < dialog.Button(2)->x() &&
                                       dialog.Button(6)->y() == dialog.Button(2)->y();
                                 dialog.Button(id)->click();
                             }),
                     id);
            QVERIFY(row);
        }
        // The close box and Esc cancel.
        CDlgHistory3State closed;
        // Neither way out presses a button, yet both must give 2, the id of the cancel button.
        QCOMPARE(RunWith(closed, [&] { closed.close(); }), 2);
        CDlgHistory3State escaped;
        QCOMPARE(RunWith(escaped, [&] { QTest::keyClick(&escaped, Qt::Key_Escape); }), 2);
    }

    void closeMessageOffersNoToAllOnlyWhenAllowed() {
        const std::string question = "a.fits への変更を保存しますか?";
        for (const bool allowed : {true, false}) {
            CDlgCloseMsg dialog(question, allowed);
            QCOMPARE(dialog.Question(), QString::fromStdString(question));
            QCOMPARE(dialog.Button(6)->text(), QString::fromUtf8("はい(&Y)"));
            QCOMPARE(dialog.Button(7)->text(), QString::fromUtf8("いいえ(&N)"));
            QCOMPARE(dialog.Button(23015)->text(), QString::fromUtf8("すべていいえ(&A)"));
            QCOMPARE(dialog.Button(2)->text(), QString::fromUtf8("キャンセル"));
            // The button and its text are there in both cases; only its enabled state follows the
            // flag.
            QCOMPARE(dialog.Button(23015)->isEnabled(), allowed);
        }
        for (const int id : {6, 7, 23015, 2}) {
            CDlgCloseMsg dialog(question, true);
            QCOMPARE(RunWith(dialog, [&] { dialog.Button(id)->click(); }), id);
        }
        CDlgCloseMsg closed(question, true);
        QCOMPARE(RunWith(closed, [&] { closed.close(); }), 2);
    }

    void closeMessageBreaksALongQuestionAndGrows() {
        CDlgCloseMsg shortOne("a.fits への変更を保存しますか?", true);
        // The label's size with a one-line question is the unit for the height checks below.
        const QSize base = shortOne.TextLabel()->size();
        QVERIFY(!shortOne.Question().contains('\n'));
        // A question of well over 600 pixels in the static's font.
        const QFontMetrics fm(shortOne.TextLabel()->font());
        std::string path;
        while (fm.horizontalAdvance(QString::fromStdString(path)) < 700) path += "/長い名前のフォルダ";
        const std::string question = path + "/a.fits への変更を保存しますか?";
        CDlgCloseMsg longOne(question, true);
        QCOMPARE(longOne.TextLabel()->width(), 600);
        QCOMPARE(longOne.TextLabel()->height(), 2 * base.height());
        const QStringList lines = longOne.Question().split('\n');
        // Joining the lines without a separator must give back the question: breaking only inserts
        // newlines and loses no character, not even at the break.
        QCOMPARE(lines.join(QString()), QString::fromStdString(question));
        QVERIFY(lines.size() >= 2);
        QVERIFY(fm.horizontalAdvance(lines.front()) <= 600);
        // Together with the check above this pins the break to the last possible place: the first
        // line fits in 600 pixels, and one more character would not.
        QVERIFY(fm.horizontalAdvance(lines.front() + lines.at(1).left(1)) > 600);
        shortOne.show();
        longOne.show();
        // The dialog has to grow with its label, or the second line would have no room. Half a
        // line is the least growth accepted, which leaves some play for the layout.
        QVERIFY(longOne.height() >= shortOne.height() + base.height() / 2);
        QVERIFY(longOne.width() > 600);
    }

    void newImageDialogTakesAndGivesTheRequest() {
        CDlgCreateNew blank;
        // The values go in through the members before show, and the edits are expected to hold
        // them once the dialog is visible.
        blank.m_strTitle = "New1.fts";
        blank.m_nWidth = 640;
        blank.m_nHeight = 480;
        blank.m_bColor = 1;
        blank.show();
        QCOMPARE(blank.TitleEdit()->text(), QString("New1.fts"));
        QCOMPARE(blank.WidthEdit()->text(), QString("640"));
        QCOMPARE(blank.HeightEdit()->text(), QString("480"));
        QVERIFY(blank.ColourButton()->isChecked());
        CDlgNewImageWithSize sized;
        sized.m_strTitle = "a_map.fts";
        sized.m_strCaption = "投影後のサイズ";
        sized.m_nWidth = 16;
        sized.m_nHeight = 12;
        sized.show();
        // In the sized form the caption given by the caller becomes the window title.
        QCOMPARE(sized.windowTitle(), QString::fromUtf8("投影後のサイズ"));
        QCOMPARE(sized.WidthEdit()->text(), QString("16"));
    }

    void prompterAsksThroughTheDialogs() {
        CQtDocPrompter prompter;
        // The click must be queued before the question is asked, since AskCloseMessage blocks
        // until its dialog closes.
        WhenShown<CDlgCloseMsg>([](CDlgCloseMsg& d) { d.Button(23015)->click(); });
        QCOMPARE(prompter.AskCloseMessage("q", true), 23015);
        WhenShown<CDlgHistory3State>([](CDlgHistory3State& d) { d.Button(7)->click(); });
        QCOMPARE(prompter.AskHistoryTarget(), 7);

        // OK takes the dialog's values; Cancel leaves the request alone.
        NewImageRequest request{640, 480, false, "New1.fts"};
        WhenShown<CDlgCreateNew>([](CDlgCreateNew& d) {
            d.WidthEdit()->setText("100");
            d.HeightEdit()->setText("50");
            d.ColourButton()->setChecked(true);
            d.TitleEdit()->setText("sky.fts");
            d.accept();
        });
        // True means accepted, and only then are the dialog's values copied into the request.
        QVERIFY(prompter.AskNewImage(request));
        QCOMPARE(request.width, 100);
        QCOMPARE(request.height, 50);
        QVERIFY(request.colour);
        QCOMPARE(request.title, std::string("sky.fts"));
        WhenShown<CDlgCreateNew>([](CDlgCreateNew& d) {
            d.WidthEdit()->setText("7");
            d.reject();
        });
        QVERIFY(!prompter.AskNewImage(request));
        // The 7 typed before reject is dropped, so the width is still the 100 from the accepted
        // run above.
        QCOMPARE(request.width, 100);

        // The sized form takes title and size; the colour stays the caller's.
        NewImageRequest sized{16, 12, true, "a_map.fts"};
        WhenShown<CDlgNewImageWithSize>([](CDlgNewImageWithSize& d) {
            d.WidthEdit()->setText("32");
            d.TitleEdit()->setText("b_map.fts");
            d.accept();
        });
        QVERIFY(prompter.AskNewImageWithSize(sized, "投影後のサイズ"));
        QCOMPARE(sized.width, 32);
        // The height was not edited, so the 12 that went into the dialog has to come back
        // unchanged.
        QCOMPARE(sized.height, 12);
        // The request starts with colour on, so a form that reset it to the default would be
        // noticed here.
        QVERIFY(sized.colour);
        QCOMPARE(sized.title, std::string("b_map.fts"));
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<DocumentDialogsTest>(argc, argv, "document-dialogs");
}

#include "test_document_dialogs.moc"
