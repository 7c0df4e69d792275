// The workflow bar and its dialogs on the offscreen platform: the bar's
// enabling with and without a document, the run button's captions during a
// run and an abort, the open dialog's delete, rename and description, and
// the save dialog's refusals and overwrite question.
#include "qt/ThemedLook.h"
#include "QtTestMain.h"

#include "WorkflowFakes.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorStyle.h"
#include "qorflw/qt/BarWorkFlow.h"
#include "qorflw/qt/WorkflowDialogs.h"
#include "qorimg/ZylImage.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace wf = lumivex::wf;
using dcmtest::Prompter;

// Needs LUMIVEX_TEST_RUN_DIR to be set. Each test passes a stem of its own, so their files don't
// mix; a folder that already exists is fine.
fs::path Folder(const char* stem) {
    fs::path p = fs::path(std::getenv("LUMIVEX_TEST_RUN_DIR")) / stem;
    fs::create_directories(p);
    return p;
}

// Binary mode keeps the \r\n in the test texts from being changed on Windows. The temporary stream
// is closed at the end of the statement, so the file is complete on return.
void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A document with an image and a separate preview image, which is enough for the image commands to
// be enabled.
class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image = std::make_shared<CZylImage>();
    ImagePtr second = std::make_shared<CZylImage>();
    ImagePtr GetImage() override { return image; }
    ImagePtr GetPreviewImage() override { return second; }
};

class QtWorkflowTests : public QObject {
    Q_OBJECT
private slots:
    void barEnablingFollowsTheDocument() {
        wftest::FakeDialogs fakes;
        CPrcWorkFlow flow(nullptr);
        CBarWorkFlow bar(flow);
        bar.Init(Folder("bar").string() + "/");
        QStringList unthemed = lumivex::test::UnthemedParts(&bar);
        QVERIFY2(unthemed.isEmpty(), qPrintable(unthemed.join("\n")));
        // With no steps and no document, opening is possible, but there is nothing to save and no
        // image to record on.
        QVERIFY(bar.Button(wf::BarControl::Open)->isEnabled());
        QVERIFY(!bar.Button(wf::BarControl::Record)->isEnabled());
        QVERIFY(!bar.Button(wf::BarControl::Save)->isEnabled());
        bar.Model().AddCmd("a", "Sharp Value=1", nullptr, 1);
        // The step went straight into the model, past Do, so the bar has to be told to show it.
        bar.Refresh();
        QCOMPARE(bar.Steps()->count(), 1);
        QCOMPARE(bar.Steps()->item(0)->checkState(), Qt::Checked);
        // One step is enough for Save, while Run and the preview also wait for a document.
        QVERIFY(bar.Button(wf::BarControl::Save)->isEnabled());
        QVERIFY(!bar.Button(wf::BarControl::Run)->isEnabled());
        QVERIFY(!bar.PreviewCheck()->isEnabled());
        Doc doc;
        bar.Model().OnActiveDocChanged(&doc);
        bar.Refresh();
        QVERIFY(bar.Button(wf::BarControl::Run)->isEnabled());
        QVERIFY(bar.Button(wf::BarControl::Record)->isEnabled());
        QVERIFY(bar.PreviewCheck()->isEnabled());
        QCOMPARE(bar.windowTitle(), QString::fromUtf8("ワークフロー"));
        bar.Button(wf::BarControl::Record)->click();
        QCOMPARE(bar.Button(wf::BarControl::Record)->text(), QString::fromUtf8("記録終了"));
        // Opening another workflow is blocked while recording.
        QVERIFY(!bar.Button(wf::BarControl::Open)->isEnabled());
        QCOMPARE(bar.windowTitle(), QString::fromUtf8("ワークフロー - 記録中... workflow1"));
        // Unchecking a step through its check box reaches the step list.
        bar.Button(wf::BarControl::Record)->click();
        // setCheckState emits itemChanged just as a user's click does. No Refresh is in progress,
        // so OnItemChanged passes the change on to the model.
        bar.Steps()->item(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(flow.GetAt(0).bCheck, 0);
    }

    // In the program the bar has the dark style under the light palette of
    // its window, and in the dark scheme the dark palette: under both, every
    // enabled button's label and the file group's caption stand out from
    // what they are drawn on (a contrast ratio of 4.5 at least).
    void textIsReadableUnderBothPalettes() {
        wftest::FakeDialogs fakes;
        CPrcWorkFlow flow(nullptr);
        CBarWorkFlow bar(flow);
        bar.Init(Folder("contrast").string() + "/");
        bar.Model().AddCmd("a", "Sharp Value=1", nullptr, 1);
        bar.Model().AddCmd("b", "Sharp Value=2", nullptr, 1);
        bar.Refresh();
        bar.resize(360, 660);
        bar.show();
        // Buttons count as visible only once the bar is shown, and the loop below skips those that
        // aren't.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // Relative luminance (sRGB) and the contrast of the extremes in a rect.
        const auto luminance = [](QRgb c) {
            // Undoes the sRGB curve for one channel: 0 gives 0 and 255 gives 1, with a straight
            // segment for very dark values.
            const auto lin = [](int v) {
                const double s = v / 255.0;
                return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            // The weights add up to 1, so black has luminance 0 and white 1.
            return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
        };
        // Compares the lightest with the darkest pixel, taking text and background to be these
        // extremes. Black on white gives 1.05 / 0.05 = 21, and a blank area gives 1. lo and hi
        // start at opposite ends so the first pixel replaces both.
        const auto contrast = [&](const QImage& image, const QRect& r) {
            double lo = 1.0, hi = 0.0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const double l = luminance(image.pixel(x, y));
                    lo = std::min(lo, l);
                    hi = std::max(hi, l);
                }
            return (hi + 0.05) / (lo + 0.05);
        };
        const QPalette light = QApplication::style()->standardPalette();
        for (const QPalette& palette : {light, lumivex::DarkPalette()}) {
            bar.setPalette(palette);
            // Lets the palette change be handled before pictures are taken.
            QApplication::processEvents();
            int checked = 0;
            for (QPushButton* b : bar.findChildren<QPushButton*>()) {
                // Disabled buttons are drawn dimmed on purpose, so the ratio isn't asked of them.
                if (!b->isVisible() || !b->isEnabled() || b->text().isEmpty()) continue;
                const QImage shot = b->grab().toImage();
                // Cuts 6 pixels from each side, so that the button's border can't supply the
                // contrast its label lacks.
                const QRect label = shot.rect().adjusted(6, 6, -6, -6);
                QVERIFY2(contrast(shot, label) >= 4.5,
                         qPrintable(QString("%1: %2").arg(b->text()).arg(contrast(shot, label))));
                ++checked;
            }
            // Guards against a loop that passes because it skipped the buttons.
            QVERIFY(checked >= 3);
            // The caption "ファイル(F)：" inside its group's frame, clear of the
            // frame's lines.
            auto* files = qobject_cast<QGroupBox*>(bar.Button(wf::BarControl::New)->parentWidget());
            QVERIFY(files);
            const QImage group = files->grab().toImage();
            // Measured without the & of the real caption, since the mark itself isn't drawn.
            const int cx = files->fontMetrics().horizontalAdvance(QString::fromUtf8("ファイル(F)："));
            // Starts 8 pixels in and 2 down, and is 4 pixels smaller than the text each way, so it
            // lies within the caption.
            const QRect caption(8, 2, cx - 4, files->fontMetrics().height() - 4);
            QVERIFY2(contrast(group, caption) >= 4.5, qPrintable(QString::number(contrast(group, caption))));
        }
    }

    void runButtonCaptionsDuringARunAndAnAbort() {
        wftest::FakeDialogs fakes;
        CPrcWorkFlow flow(nullptr);
        // Gives the test a hook inside a run: Pump is where the bar lets events in, so a press
        // made there stands for a user's press during the run.
        struct Bar : CBarWorkFlow {
            using CBarWorkFlow::CBarWorkFlow;
            std::function<void()> onPump;
            void Pump() override {
                // The base call comes first, so the hook sees the captions that Refresh has just
                // written.
                CBarWorkFlow::Pump();
                // Empty until the test sets it, so a Pump before that does no more than the base
                // class.
                if (onPump) onPump();
            }
        } bar(flow);
        bar.Init(Folder("run").string() + "/");
        Doc doc;
        flow.SetActiveDoc(&doc);
        // Several steps, so that the abort comes while there is still work left.
        for (int i = 0; i < 3; ++i) bar.Model().AddCmd("s", "Sharp Value=1", nullptr, 1);
        bar.Refresh();
        // Supplies the Yes to the question whether to stop.
        Prompter prompter({lumivex::IDYES});
        QStringList captions;
        int pumps = 0;
        bar.onPump = [&] {
            captions << bar.Button(wf::BarControl::Run)->text();
            QVERIFY(bar.Button(wf::BarControl::Run)->isEnabled());
            // Only the first call presses the button. That click runs a nested Do, whose Refresh
            // has changed the caption by the time it is read again.
            if (++pumps == 1) {
                bar.Button(wf::BarControl::Run)->click();  // asks; Yes
                captions << bar.Button(wf::BarControl::Run)->text();
            }
        };
        // Returns when the run is over; the hook above is called from within this click.
        bar.Button(wf::BarControl::Run)->click();
        // The first caption is the one shown while running, the second the one shown after Yes,
        // while the abort is pending.
        QCOMPARE(captions, (QStringList{QString::fromUtf8("中断"), QString::fromUtf8("中断中")}));
        // A single call shows that the run stopped after the abort and didn't go on through the
        // other steps.
        QCOMPARE(pumps, 1);
        QCOMPARE(bar.Button(wf::BarControl::Run)->text(), QString::fromUtf8("実行"));
        // One message in all: the question about stopping. Starting the run asked nothing.
        QCOMPARE(prompter.texts.size(), std::size_t(1));
    }

    // The bar floats in a window of its own; its commands on the image give
    // the keyboard back to the main window.
    void imageCommandsGiveTheKeyboardBackToTheMainWindow() {
        wftest::FakeDialogs fakes;
        CPrcWorkFlow flow(nullptr);
        QMainWindow main;
        main.resize(400, 300);
        auto* dock = new QDockWidget(QString::fromUtf8("ワークフロー"), &main);
        // The bar sits in the dock and the dock in the main window. This chain of parents still
        // holds when the dock floats, and DoOnImage climbs it.
        auto* bar = new CBarWorkFlow(flow, dock);
        dock->setWidget(bar);
        main.addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->setFloating(true);
        bar->Init(Folder("focus").string() + "/");
        Doc doc;
        flow.SetActiveDoc(&doc);
        // Run and Record are disabled without a document, and a disabled button ignores click().
        bar->Model().OnActiveDocChanged(&doc);
        bar->Model().AddCmd("s", "Sharp Value=1", nullptr, 1);
        bar->Refresh();
        main.show();
        dock->show();
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        // Run, and recording switched on and off again.
        for (const wf::BarControl control : {wf::BarControl::Run, wf::BarControl::Record, wf::BarControl::Record}) {
            // The dock is made active again in each round, so the main window can only become
            // active through the click being tested.
            dock->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dock));
            QPushButton* b = bar->Button(control);
            QVERIFY(b && b->isEnabled());
            b->click();
            // Activation arrives as an event, so the comparison is repeated until it holds or time
            // runs out.
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&main));
        }
    }

    void openDialogDeleteRenameAndDescription() {
        const fs::path dir = Folder("open");
        // Four entries, of which two may be listed: b has a description with an escaped line
        // break, a.v2 has none and a dot in its name, c.txt has another extension and d.lvs is a
        // folder.
        Write(dir / "b.lvs", "# Lumivex Script 10.0\r\n# eins\\nzwei\r\nSharp\r\n");
        Write(dir / "a.v2.lvs", "# Lumivex Script 10.0\r\nSharp\r\n");
        Write(dir / "c.txt", "x");
        fs::create_directory(dir / "d.lvs");
        CDlgOpenWorkFlow dialog(dir.string() + "/");
        dialog.show();
        // In the themed dialogs' look, the list's label with its access key.
        const QStringList unthemed = lumivex::test::UnthemedParts(&dialog);
        QVERIFY2(unthemed.isEmpty(), qPrintable(unthemed.join("\n")));
        QCOMPARE(dialog.List()->count(), 2);
        // Only the last extension is cut off, so the dot in the name survives.
        QCOMPARE(dialog.List()->item(0)->text(), QString("a.v2"));
        QVERIFY(!dialog.OpenButton()->isEnabled());
        QVERIFY(!dialog.DeleteButton()->isEnabled());
        // Selecting row 1, which is b, runs OnSelectionChanged; this loads the description and
        // enables the Open button.
        dialog.List()->setCurrentRow(1);
        QCOMPARE(dialog.Description()->toPlainText(), QString("eins\nzwei"));
        QVERIFY(dialog.OpenButton()->isEnabled());

        // Rename: a forbidden name is refused and edited again; Escape keeps
        // the old name; Enter commits once.
        Prompter prompter;
        dialog.RenameButton()->click();
        QVERIFY(dialog.RenameEditor());
        dialog.RenameEditor()->setText("x*y");
        QTest::keyClick(dialog.RenameEditor(), Qt::Key_Return);
        // Return closes the first editor at once, and the name is checked from a zero timer. The
        // wait is therefore for the second editor, opened after the refusal.
        QVERIFY(QTest::qWaitFor([&] { return dialog.RenameEditor() != nullptr; }));
        QCOMPARE(prompter.texts.size(), std::size_t(1));
        QVERIFY(fs::exists(dir / "b.lvs"));
        QTest::keyClick(dialog.RenameEditor(), Qt::Key_Escape);
        QVERIFY(!dialog.RenameEditor());
        QCOMPARE(dialog.List()->item(1)->text(), QString("x*y"));  // the row shows what was typed
        // Reads the names from the folder again, where b is still unchanged, so row 1 is b once
        // more.
        dialog.FillList();
        dialog.List()->setCurrentRow(1);
        dialog.RenameButton()->click();
        dialog.RenameEditor()->setText("Mond");
        // Tab commits as Return does, instead of moving the focus.
        QTest::keyClick(dialog.RenameEditor(), Qt::Key_Tab);
        QVERIFY(QTest::qWaitFor([&] { return fs::exists(dir / "Mond.lvs"); }));
        QVERIFY(!fs::exists(dir / "b.lvs"));
        // OnRenameDone refills the list and selects the entry by its new name.
        QCOMPARE(dialog.List()->currentItem()->text(), QString("Mond"));

        // Delete: Cancel keeps the file, OK removes it and its row.
        Prompter answers({lumivex::IDCANCEL, lumivex::IDOK});
        dialog.DeleteButton()->click();
        QVERIFY(fs::exists(dir / "Mond.lvs"));
        dialog.DeleteButton()->click();
        QVERIFY(!fs::exists(dir / "Mond.lvs"));
        // The entry that remains is a.v2.
        QCOMPARE(dialog.List()->count(), 1);
        QCOMPARE(answers.texts.front(), std::string("ワークフロー： Mond\nを削除します。"));
    }

    void saveDialogRefusalsAndOverwrite() {
        const fs::path dir = Folder("save");
        Write(dir / "Mond.lvs", "# Lumivex Script 10.0\r\n# alt\\nalt2\r\nSharp\r\n");
        {
            // An existing file's description is filled in.
            CDlgSaveWorkFlow dialog(dir.string() + "/", "Mond", "");
            // The description passed in was empty, so this text can only come from the file, with
            // the escaped break shown as a real one.
            QCOMPARE(dialog.DescriptionEdit()->toPlainText(), QString("alt\nalt2"));
        }
        CDlgSaveWorkFlow dialog(dir.string() + "/", "無題", "");
        dialog.show();
        const QStringList unthemed = lumivex::test::UnthemedParts(&dialog);
        QVERIFY2(unthemed.isEmpty(), qPrintable(unthemed.join("\n")));
        // One answer for each message to come: the empty name, the forbidden character, then No
        // and Yes to the overwrite question.
        Prompter prompter({lumivex::IDOK, lumivex::IDOK, lumivex::IDNO, lumivex::IDYES});
        // Blanks are trimmed away, so this counts as an empty name and gets its own message, not
        // the one about forbidden characters.
        dialog.NameEdit()->setText("   ");
        dialog.accept();
        dialog.NameEdit()->setText("a|b");
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(prompter.texts.size(), std::size_t(2));
        QCOMPARE(prompter.texts[0], std::string("名前を入力してください。"));
        // rfind with position 0 matches at the start only, so the test doesn't depend on the rest
        // of the message.
        QCOMPARE(prompter.texts[1].rfind("ワークフロー名には次の文字は使用できません。", 0), std::size_t(0));
        // Trimmed, this is the name of the file written above, so the overwrite question comes up.
        dialog.NameEdit()->setText("  Mond ");
        dialog.DescriptionEdit()->setPlainText("neu\nzwei");
        dialog.accept();  // No: stays
        QVERIFY(dialog.isVisible());
        QCOMPARE(prompter.texts[2], std::string("ワークフロー： Mond\nは既に存在します。上書きしますか？"));
        // After No the field still holds what was typed, blanks included; only the returned name
        // is trimmed.
        QCOMPARE(dialog.NameEdit()->text(), QString("  Mond "));
        dialog.accept();  // Yes
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Name(), std::string("Mond"));
        // The \n of the text box has become the \r\n used in workflow files.
        QCOMPARE(dialog.DescriptionText(), std::string("neu\r\nzwei"));
    }
};

}  // namespace

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtWorkflowTests>(argc, argv, "qorflw-qt"); }

#include "test_qt_workflow.moc"
