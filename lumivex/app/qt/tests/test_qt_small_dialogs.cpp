// The small dialogs offscreen: the duplicate dialog shows the proposal,
// tells why a title is refused and stays open, and closes on a free title;
// the start-mode question answers OK or Cancel and the mode kept; the
// pixel-information settings show and take their options.
#include "AppDialogs.h"
#include "DuplicateDialog.h"
#include "InitialModeDialog.h"
#include "MeasureDialog.h"
#include "PositionEditDialog.h"
#include "NoticeDialog.h"
#include "PrinterDialog.h"
#include "SetPixelInfoDialog.h"
#include "SplashScreen.h"

#include "lumivex/FrameCommands.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/PrcOptics.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QtTestMain.h"
#include "ThemedLook.h"

using namespace lumivex;

// Qt Test runs the private slots in the order they are declared. The slots build their dialogs on
// the stack and drive them through accessors and simulated input, so no dialog passes from one
// slot to the next. What they do share is the registry, which the duplicate, measure and
// pixel-information slots read back to see what a window has kept, and process-wide hooks such as
// the dialog registry and the help handler, which a slot puts back before it ends.
class QtSmallDialogs : public QObject {
    Q_OBJECT
private slots:
    void duplicateRefusesAndKeepsTheDialogOpen() {
        std::vector<std::string> told, asked;
        // Captured by reference in the question callback, so the test can turn the answer from No
        // to Yes while the same dialog stays open.
        bool yes = false;
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("lumivex-duplicate-dialog-" + std::to_string(::getpid()));
        // A failed check returns from the slot before the cleanup at its end, and process ids are
        // reused, so a leftover directory is cleared first.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string d = dir.string();
        // The unnamed stream is closed at the end of this statement, so the file is on disk before
        // the dialog looks for it.
        std::ofstream(dir / "M42-3.fts") << "x";
        // The callbacks take the place of the open documents and the message boxes: the first
        // reports only M42-1.fts as open, the second records refusals, the third records questions
        // and answers with yes.
        CDlgDuplicate dialog(
            "M42.fts", d, "M42-2.fts", [&](const std::string& p) { return p == d + "/M42-1.fts"; },
            [&](const std::string& t) { told.push_back(t); },
            [&](const std::string& q) {
                asked.push_back(q);
                return yes;
            });
        dialog.show();
        QCOMPARE(dialog.TitleEdit()->text(), QString("M42-2.fts"));
        QCOMPARE(dialog.TitleEdit()->maxLength(), 128);
        // The second row differs from the source title only in case, so the comparison has to
        // ignore case. M42-1.fts is not on disk; its refusal comes from the open-document callback
        // alone.
        const char* refused[][2] = {{"", "名前を入力してください。"},
                                    {"m42.FTS", "複製元の画像とは別の名前を入力してください。"},
                                    {"M42-1.fts", "同名の画像が既に開かれています。"}};
        for (const auto& r : refused) {
            // Emptied each round, so the comparison below proves exactly one message per attempt.
            told.clear();
            dialog.TitleEdit()->setText(QString::fromUtf8(r[0]));
            dialog.accept();
            QCOMPARE(told, (std::vector<std::string>{r[1]}));
            QVERIFY(dialog.isVisible());
        }
        // The name of a file there: asked, No keeps the dialog open, Yes
        // takes it.
        told.clear();
        dialog.TitleEdit()->setText("M42-3.fts");
        dialog.accept();
        QCOMPARE(asked, (std::vector<std::string>{DuplicateReplaceQuestion("M42-3.fts", d)}));
        // rfind with start position 0 can match only at the beginning, so this is a starts-with
        // test: the question must open with the full path.
        QVERIFY(asked[0].rfind(d + "/M42-3.fts は既に存在しています。", 0) == 0);
        QVERIFY(dialog.isVisible());
        yes = true;
        dialog.accept();
        // The title is unchanged since the No, yet the question comes again: an earlier answer is
        // not remembered.
        QCOMPARE(asked.size(), std::size_t{2});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.m_strTitle, std::string("M42-3.fts"));
        dialog.show();
        asked.clear();
        dialog.TitleEdit()->setText("M42-7.fts");
        dialog.accept();
        // told was last cleared before the M42-3.fts steps, so this also proves that an existing
        // file leads to a question and never to a refusal message.
        QVERIFY(told.empty());
        QVERIFY(asked.empty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.m_strTitle, std::string("M42-7.fts"));
        // The position is kept for the next time.
        std::string position;
        QCOMPARE(CRegistry::Read("Dialog\\Duplicate", "Position", std::string(), position), 1);
        // The numbers depend on where the window was placed, so only the separator is looked for.
        QVERIFY(position.find(',') != std::string::npos);
        std::filesystem::remove_all(dir);
    }

    void measureWindowFollowsTheLineAndItsSettings() {
        (void)CRegistry::Write(MeasureSettings::kSection, "Unit", 2, CRegistry::TYPE_INT);
        (void)CRegistry::Write(MeasureSettings::kSection, "ImageFlip", 0, CRegistry::TYPE_INT);
        (void)CRegistry::Write(MeasureSettings::kSection, "ImageAngle", 0.0);
        // The constructor reads the settings, so they have to be written before it. Unit and angle
        // are already in the controls while the window is still hidden.
        CMeasureWindow w;
        QVERIFY(!w.isVisible());
        QCOMPARE(w.UnitBox()->currentIndex(), 2);
        QCOMPARE(w.ImageAngleEdit()->text(), QString("0"));
        double ax = 0, ay = 0;
        // The same optics values feed MeasureLine below, so the expected distance follows whatever
        // optics are configured instead of being a fixed text.
        CPrcOptics().GetPixelArcSec(&ax, &ay);
        // Only the address matters: the window may compare the document pointer but must not look
        // behind it, as there is no document there.
        const int fakeDoc = 0;
        const auto* doc = reinterpret_cast<const CLumivexDoc*>(&fakeDoc);
        w.ShowFor(doc, {10, 20}, {13, 24});
        QVERIFY(w.isVisible() && w.IsShownFor(doc));
        // The steps are 3 across and 4 down, so the length is the square root of 9 + 16, which is
        // 5.
        QCOMPARE(w.PointsText()->text(), QString::fromUtf8(" (10, 20) - (13, 24) 5.000 ピクセル"));
        MeasureSettings s;
        s.unit = 2;
        QCOMPARE(w.DistanceText()->text().toStdString(), MeasureLine({10, 20}, {13, 24}, ax, ay, s).distance);
        // Straight up with the image turned by 90 degrees.
        w.SetPoints({5, 9}, {5, 2});
        // Selecting first makes the typed digits replace the "0"; the keys go in one by one, as
        // from a user, and the angle text must follow without a further step.
        w.ImageAngleEdit()->selectAll();
        QTest::keyClicks(w.ImageAngleEdit(), "90");
        QCOMPARE(w.AngleText()->text(), QString(" 90.0000"));
        w.UnitBox()->setCurrentIndex(0);
        s.unit = 0;
        QCOMPARE(w.DistanceText()->text().toStdString(), MeasureLine({5, 9}, {5, 2}, ax, ay, s).distance);
        // The camera choice: only OK reads the optics again.
        int asked = 0;
        // The callback returns false on the first click, as for Cancel, and true on the second, as
        // for OK.
        w.SetChooseOptics([&] { return ++asked == 2; });
        w.CameraButton()->click();
        w.CameraButton()->click();
        QCOMPARE(asked, 2);
        // Another document's close leaves it; its own hides it and the
        // settings are kept.
        const int other = 0;
        // other and fakeDoc are alive at the same time, so their addresses are sure to differ.
        w.HideFor(reinterpret_cast<const CLumivexDoc*>(&other));
        QVERIFY(w.isVisible());
        w.HideFor(doc);
        QVERIFY(!w.isVisible() && !w.IsShownFor(doc));
        // Starts at a value the test never stores, so a read that delivers nothing cannot pass for
        // the kept setting.
        int unit = -1;
        (void)CRegistry::Read(MeasureSettings::kSection, "Unit", -1, &unit, CRegistry::TYPE_INT);
        QCOMPARE(unit, 0);
        double angle = -1;
        (void)CRegistry::Read(MeasureSettings::kSection, "ImageAngle", -1.0, &angle);
        QCOMPARE(angle, 90.0);
        (void)CRegistry::Write(MeasureSettings::kSection, "Unit", 1, CRegistry::TYPE_INT);
        // The registry was changed behind the window's back; the box moves from 0 to 1 only
        // because of this call, and it does so while the window is hidden.
        w.ReloadSettings();
        QCOMPARE(w.UnitBox()->currentIndex(), 1);
    }

    void referencePointsMoveAndAreWrittenOnOk() {
        auto image = std::make_shared<CZylImage>();
        image->SetStdPt(0, CfPoint(12.5, 3.0));
        image->ClearStdPt(1);
        CDlgPositionEdit dlg;
        // The dialog shares the image with the test, which later reads the written points from its
        // own pointer.
        dlg.Setup(image);
        dlg.show();
        QVERIFY(dlg.PointBox(0)->isChecked() && !dlg.PointBox(1)->isChecked());
        QCOMPARE(dlg.XEdit(0)->text(), QString("12.5"));
        QVERIFY(!dlg.XEdit(1)->isEnabled());
        dlg.Move(0, 2, true, true);  // CTRL and SHIFT: a tenth, right
        QCOMPARE(dlg.XEdit(0)->text(), QString("12.6"));
        dlg.Move(0, 0, false, true);  // up by 10 from 3: shown as 0
        QCOMPARE(dlg.YEdit(0)->text(), QString("0"));
        // Direction 1 is down, and without keys the step is 1. The kept position goes from -7 to
        // -6, so it is not held at 0 even though the edit shows 0.
        dlg.Move(0, 1, false, false);
        // Must come before the texts are set: ticking the point is what enables its edits.
        dlg.PointBox(1)->setChecked(true);
        QVERIFY(dlg.XEdit(1)->isEnabled());
        dlg.XEdit(1)->setText("40");
        dlg.YEdit(1)->setText("8.25");
        dlg.accept();
        QVERIFY(image->IsValidStdPt(1));
        QCOMPARE(image->GetStdPt(1).fx, 40.0);
        QCOMPARE(image->GetStdPt(1).fy, 8.25);
        QCOMPARE(image->GetStdPt(0).fx, 12.6);
        // Point 0 went to -7 + 1 = -6 before its edit showed 0 and was read.
        QCOMPARE(image->GetStdPt(0).fy, 0.0);
        // Switched off: cleared.
        CDlgPositionEdit off;
        off.Setup(image);
        off.show();
        off.PointBox(0)->setChecked(false);
        // Both points were valid when this second dialog was set up, so the check below shows that
        // unticking one clears it and leaves the other alone.
        off.accept();
        QVERIFY(!image->IsValidStdPt(0) && image->IsValidStdPt(1));
    }

    void cleaningNoteIsModelessWithItsText() {
        CDlgClean note;
        QCOMPARE(note.windowTitle(), QString::fromUtf8("ルミベクス"));
        QVERIFY(!note.isModal());
        QVERIFY(note.parent() == nullptr);
        const auto labels = note.findChildren<QLabel*>();
        // Checked before front(), which needs a list that is not empty.
        QCOMPARE(labels.size(), qsizetype(1));
        QCOMPARE(labels.front()->text(), QString::fromUtf8("データ削除中..."));
    }

    void pixelInfoSettingsShowAndTakeTheOptions() {
        CDlgSetPixelInfo dialog;
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("ピクセル情報の設定"));
        std::vector<Colour> offered;
        // A value means a colour was picked, an empty optional that the choice was cancelled.
        std::optional<Colour> answer = Colour(0x123456);
        dialog.SetColourChooser([&](Colour start, QWidget*) {
            offered.push_back(start);
            return answer;
        });
        // The order is median, deviation, then colour and count for the upper limit, then colour
        // and count for the lower one. The two ticks differ so that swapped boxes would show.
        dialog.Setup({true, false, 0x3D31E9, 65535.0, 0xF86A49, -0.5});
        dialog.show();
        // One decimal in the C locale, at most ten characters.
        QCOMPARE(dialog.MaximumEdit()->text(), QString("65535.0"));
        QCOMPARE(dialog.MinimumEdit()->text(), QString("-0.5"));
        QCOMPARE(dialog.MaximumEdit()->maxLength(), 10);
        QVERIFY(dialog.MedianBox()->isChecked());
        QVERIFY(!dialog.DeviationBox()->isChecked());
        QCOMPARE(dialog.MaximumEdit()->TextColor(), Colour(0x3D31E9));
        // A chosen colour recolours its edit; a cancelled choice keeps it.
        QTest::mouseClick(dialog.AboveColourButton(), Qt::LeftButton);
        answer.reset();
        QTest::mouseClick(dialog.BelowColourButton(), Qt::LeftButton);
        // Each button offers its own edit's present colour as the start, also when the choice is
        // then cancelled.
        QCOMPARE(offered, (std::vector<Colour>{0x3D31E9, 0xF86A49}));
        QCOMPARE(dialog.MaximumEdit()->TextColor(), Colour(0x123456));
        QCOMPARE(dialog.MinimumEdit()->TextColor(), Colour(0xF86A49));
        dialog.DeviationBox()->setChecked(true);
        dialog.MaximumEdit()->setText("4000.5");
        dialog.MinimumEdit()->setText("12");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const PixelInfoDisplay d = dialog.GetDisplay();
        QVERIFY(d.showMedian && d.showDeviation);
        QCOMPARE(d.overColour, Colour(0x123456));
        QCOMPARE(d.underColour, Colour(0xF86A49));
        QCOMPARE(d.overCount, 4000.5);
        QCOMPARE(d.underCount, 12.0);
        std::string position;
        QCOMPARE(CRegistry::Read("Dialog\\SetPixelInfo", "Position", std::string(), position), 1);
        // The program makes it by class name for the tool.
        RegisterDocumentDialog<ISetPixelInfoDialog, CDlgSetPixelInfo>(ISetPixelInfoDialog::kClassName);
        QVERIFY(DialogRegistry::Make<ISetPixelInfoDialog>(ISetPixelInfoDialog::kClassName) != nullptr);
        // The dialog registry outlives the slot, so the entry is taken out again and later slots
        // do not find it.
        DialogRegistry::Remove(ISetPixelInfoDialog::kClassName);
    }

    void initialModeAnswersAndRememberedMode() {
        // One press of a button: which button, whether the box is ticked, and the expected result
        // and kept mode. Kept modes are 0 for ask again, 1 for automatic and 2 for detailed;
        // without the tick it is 0 whichever button is pressed.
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
            // A new dialog for each row, so no tick or result carries over from the row before.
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
        // QDialog turns a close into a reject, the same result as the detailed button. Only the
        // mode tells them apart: with the box ticked, the button gives 2 and closing gives 0.
        closed.close();
        QCOMPARE(closed.result(), int(QDialog::Rejected));
        QCOMPARE(closed.m_nRememberedMode, 0);
    }

    // The start-mode question and the update notice look as the themed
    // dialogs do: the dark style on every part.
    void plainWindowsTakeTheThemedLook() {
        CDlgInitialMode mode;
        QStringList unthemed = lumivex::test::UnthemedParts(&mode);
        // The parts that miss the style are joined into the failure message, so a failing run
        // names them.
        QVERIFY2(unthemed.isEmpty(), qPrintable(unthemed.join("\n")));
        CDlgNotice notice("https://example.org/notice", 640);
        unthemed = lumivex::test::UnthemedParts(&notice);
        QVERIFY2(unthemed.isEmpty(), qPrintable(unthemed.join("\n")));
    }

    void printerSetUpOffersThePrinterOnly() {
        QPrinter printer;
        // The dialog gets a pointer to the printer, so the printer is declared first and destroyed
        // last.
        CDlgPrinter dialog(&printer);
        QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintSelection));
        QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintPageRange));
        QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintToFile));
        QVERIFY(dialog.testOption(QAbstractPrintDialog::PrintCollateCopies));
        // Its help button and F1 open the printer set-up's topic.
        std::vector<std::uint32_t> topics;
        // The handler is process-wide and refers to the local topics, so it has to be replaced
        // before this slot returns.
        lumivex::SetHelpHandler([&](std::uint32_t topic) { topics.push_back(topic); });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QPushButton* help = dialog.HelpButton();
        QVERIFY(help);
        QVERIFY(help->isVisible() && help->isEnabled());
        QCOMPARE(help->text(), QString::fromUtf8("ヘルプ(&H)"));
        QTest::mouseClick(help, Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_F1);
        lumivex::SetHelpHandler({});
        // Two equal entries, one for the click and one for F1: both ways lead to the same topic,
        // and neither reports twice.
        QCOMPARE(topics, (std::vector<std::uint32_t>{161794u, 161794u}));
        QVERIFY(dialog.isVisible());  // help leaves the choice open
        dialog.reject();
    }

    void noticeShowsALocalPageAndAWebAddressAsALink() {
        const QString dir =
            QString::fromLocal8Bit(std::getenv("LUMIVEX_TEST_TMP") ? std::getenv("LUMIVEX_TEST_TMP") : "/tmp");
        const QString file = dir + "/notice-page.html";
        {
            // The inner block closes the file and so flushes it; otherwise the notice could read
            // an empty page.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html><body><p>News of 10.3</p></body></html>");
        }
        CDlgNotice local(file.toStdString(), 640);
        QVERIFY(local.Page()->toPlainText().contains("News of 10.3"));
        QVERIFY(!local.DontShow());
        local.DontShowBox()->setChecked(true);
        // The answer follows the box at once, without the notice being closed.
        QVERIFY(local.DontShow());
        CDlgNotice web("https://example.org/notice", 640);
        QCOMPARE(web.Page()->toPlainText().trimmed(), QString("https://example.org/notice"));
        // An empty source shows that the address is only displayed as text and was not loaded as a
        // page.
        QVERIFY(web.Page()->source().isEmpty());
        QFile::remove(file);
    }

    // For the first screen, (1280 - 480) / 2 is 400, plus 4 is 404, and clearing three bits gives
    // 400 again. Adding has to come before clearing, or x would end at 404.
    void splashPlaceAndPictures() {
        // Centred, four pixels right with the lowest three bits of x cleared.
        QCOMPARE(CDlgOpening::Position(QRect(0, 0, 1280, 1024), QSize(480, 270)), QPoint(400, 377));
        // An odd remainder and a screen that starts at 1280: 519 / 2 is 259, plus 1280 and 4 is
        // 1543, cleared to 1536. y gets no such rounding: 529 / 2 is 264.
        QCOMPARE(CDlgOpening::Position(QRect(1280, 0, 1000, 800), QSize(481, 271)), QPoint(1536, 264));
        QCOMPARE(CDlgOpening::Picture(1.0).size(), QSize(480, 270));
        QCOMPARE(CDlgOpening::Picture(1.5).size(), QSize(720, 405));
        // Braces are needed: with round brackets the line would declare a function instead of a
        // splash window.
        CDlgOpening splash{QRect()};
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    }
};

// The class with Q_OBJECT lives in a .cpp, so its generated meta-object code has to be included
// below or the program does not link.
int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtSmallDialogs>(argc, argv, "qt-small-dialogs"); }

#include "test_qt_small_dialogs.moc"
