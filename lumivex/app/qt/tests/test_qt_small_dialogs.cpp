// The small dialogs offscreen: the duplicate dialog shows the proposal,
// tells why a title is refused and stays open, and closes on a free title;
// the start-mode question answers OK or Cancel and the mode kept.
#include "DuplicateDialog.h"
#include "InitialModeDialog.h"
#include "NoticeDialog.h"
#include "PrinterDialog.h"
#include "SplashScreen.h"

#include <QCheckBox>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>

#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

#include "QtTestMain.h"

using namespace lumivex;

class QtSmallDialogs : public QObject {
    Q_OBJECT
private slots:
    void duplicateRefusesAndKeepsTheDialogOpen() {
        std::vector<std::string> told;
        CDlgDuplicate dialog(
            "M42.fts", "/d", "M42-2.fts", [](const std::string& p) { return p == "/d/M42-1.fts"; },
            [&](const std::string& t) { told.push_back(t); });
        dialog.show();
        QCOMPARE(dialog.TitleEdit()->text(), QString("M42-2.fts"));
        QCOMPARE(dialog.TitleEdit()->maxLength(), 128);
        const char* refused[][2] = {{"", "名前を入力してください。"},
                                    {"m42.FTS", "複製元の画像とは別の名前を入力してください。"},
                                    {"M42-1.fts", "同名の画像が既に開かれています。"}};
        for (const auto& r : refused) {
            told.clear();
            dialog.TitleEdit()->setText(QString::fromUtf8(r[0]));
            dialog.accept();
            QCOMPARE(told, (std::vector<std::string>{r[1]}));
            QVERIFY(dialog.isVisible());
        }
        told.clear();
        dialog.TitleEdit()->setText("M42-7.fts");
        dialog.accept();
        QVERIFY(told.empty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.m_strTitle, std::string("M42-7.fts"));
    }

    void initialModeAnswersAndRememberedMode() {
        struct Row {
            bool automatic;
            bool ticked;
            int result;
            int remembered;
        };
        const Row rows[] = {{true, false, QDialog::Accepted, 0},
                            {true, true, QDialog::Accepted, 1},
                            {false, false, QDialog::Rejected, 0},
                            {false, true, QDialog::Rejected, 2}};
        for (const Row& r : rows) {
            CDlgInitialMode dialog;
            dialog.show();
            dialog.RememberBox()->setChecked(r.ticked);
            QTest::mouseClick(r.automatic ? dialog.AutomaticButton() : dialog.DetailedButton(), Qt::LeftButton);
            QCOMPARE(dialog.result(), r.result);
            QCOMPARE(dialog.m_nRememberedMode, r.remembered);
        }
        // Closing the window asks again next time.
        CDlgInitialMode closed;
        closed.show();
        closed.RememberBox()->setChecked(true);
        closed.close();
        QCOMPARE(closed.result(), int(QDialog::Rejected));
        QCOMPARE(closed.m_nRememberedMode, 0);
    }

    void printerSetUpOffersThePrinterOnly() {
        QPrinter printer;
        CDlgPrinter dialog(&printer);
        QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintSelection));
        QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintPageRange));
        QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintToFile));
        QVERIFY(dialog.testOption(QAbstractPrintDialog::PrintCollateCopies));
    }

    void noticeShowsALocalPageAndAWebAddressAsALink() {
        const QString dir =
            QString::fromLocal8Bit(std::getenv("LUMIVEX_TEST_TMP") ? std::getenv("LUMIVEX_TEST_TMP") : "/tmp");
        const QString file = dir + "/notice-page.html";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html><body><p>News of 10.3</p></body></html>");
        }
        CDlgNotice local(file.toStdString(), 640);
        QVERIFY(local.Page()->toPlainText().contains("News of 10.3"));
        QVERIFY(!local.DontShow());
        local.DontShowBox()->setChecked(true);
        QVERIFY(local.DontShow());
        CDlgNotice web("https://example.org/notice", 640);
        QCOMPARE(web.Page()->toPlainText().trimmed(), QString("https://example.org/notice"));
        QVERIFY(web.Page()->source().isEmpty());
        QFile::remove(file);
    }

    void splashPlaceAndPictures() {
        // Centred, four pixels right with the lowest three bits of x cleared.
        QCOMPARE(CDlgOpening::Position(QRect(0, 0, 1280, 1024), QSize(480, 270)), QPoint(400, 377));
        QCOMPARE(CDlgOpening::Position(QRect(1280, 0, 1000, 800), QSize(481, 271)), QPoint(1536, 264));
        QCOMPARE(CDlgOpening::Picture(1.0).size(), QSize(480, 270));
        QCOMPARE(CDlgOpening::Picture(1.5).size(), QSize(720, 405));
        CDlgOpening splash{QRect()};
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtSmallDialogs>(argc, argv, "qt-small-dialogs"); }

#include "test_qt_small_dialogs.moc"
