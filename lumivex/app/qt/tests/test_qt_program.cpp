// The program's Qt face on the offscreen platform: the status bar as the
// target of WM_PROGRESS, ESC as the cancel key, and the guard that drops
// input while an operation runs; printing; the close checks of a
// document's child frame.
#include "AppDialogs.h"
#include "qordcm/ImageDialogCore.h"
#include "DocumentHost.h"
#include "FrameProgress.h"
#include "FullScreen.h"
#include "LumivexApp.h"
#include "Printing.h"
#include "ScriptingHost.h"
#include "ThemedLook.h"

#include "lumivex/qt/FrameBars.h"
#include "lumivex/qt/ImageView.h"
#include "lumivex/qt/MainFrame.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/Progress.h"
#include "qorcim/VmManager.h"
#include "qorcim/WindowMessage.h"
#include "qorcst/Services.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylColor.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageWriters.h"
#include "qorreg/Registry.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "QtTestMain.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace lumivex;

namespace {

// The text's address travels as the number in LPARAM, so the string must live until the call
// returns; the literals used here do. Leaving text out sends 0, which is how the tests send a null
// caption or message. The result is the receiver's answer, used below for the cancel queries.
msg::LRESULT Send(const CFrameProgress& p, int code, const char* text = nullptr) {
    return msg::send_message(p.handle(), WM_PROGRESS, static_cast<msg::WPARAM>(code),
                             reinterpret_cast<msg::LPARAM>(text));
}
// The number goes into the same LPARAM that carries a text pointer in Send. A function of its own
// name keeps a position such as 40 from ever being passed where a pointer is expected.
msg::LRESULT SendNumber(const CFrameProgress& p, int code, int value) {
    return msg::send_message(p.handle(), WM_PROGRESS, static_cast<msg::WPARAM>(code), value);
}

// Keeps just the last text and position it was given, so a test can tell whether a code reached
// the dialog or the status bar. The test sets cancelled by hand to play the user pressing the
// dialog's cancel button.
class FakeDialog : public ProgressDialogSink {
public:
    std::string text;
    // -1 lies outside the positions the tests send, so it means that no position has arrived yet.
    int position = -1;
    bool cancelled = false;
    void set_text(const std::string& t) override { text = t; }
    void set_position(int p) override { position = p; }
    // Handles no events, so nothing but the test's own calls can change the state between two
    // checks.
    void pump_messages() override {}
    bool is_cancelled() const override { return cancelled; }
};

// A float image whose planes hold the rows of values given (x along a
// row), with levels min..max on every plane.
std::shared_ptr<CZylImage> MakeImage(const std::vector<std::vector<float>>& planes, int width, double min, double max) {
    // Images hold their manager weakly: it lives as long as the program.
    static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
    // One row high, one plane for each inner vector. The pixel type has to stay the 32-bit float
    // type, because the loop below copies raw floats into the pixel addresses.
    auto image =
        std::make_shared<CZylImage>(manager, DataTypeReal32, width, 1, static_cast<int>(planes.size()), 1.0, 0.0, 1);
    // Every inner vector must hold at least width values, as the loop reads planes[p][x] for each
    // x below width without asking for the size. The colour page, for instance, passes three
    // planes of eight values with a width of 8.
    for (std::size_t p = 0; p < planes.size(); ++p) {
        for (int x = 0; x < width; ++x) {
            std::memcpy(image->GetVmImage()->GetImageAdr(x, 0, static_cast<int>(p), false, false), &planes[p][x],
                        sizeof(float));
        }
        (void)image->SetLevel(static_cast<int>(p), min, max);
    }
    return image;
}

// Prints the document as a PDF page at 100 DPI and reads the page back
// through pdftoppm at the same resolution.
QImage PrintAndRasterise(const PrintSource& doc, const QString& dir, const QString& name) {
    // Gives a null image when printing or the conversion fails, so a caller tells failure from a
    // blank page with isNull(). The PDF and the PNG share the base name in dir; two calls with the
    // same name would overwrite each other's files.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir + "/" + name + ".pdf");
    // Must equal the -r value given to pdftoppm below. With both at 100, one printer pixel becomes
    // one pixel of the image read back, and the tests can count sizes directly.
    printer.setResolution(100);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The four margins are equal, so the middle of the printable area is also the middle of the
    // sheet. The centring check on the grey page compares with the whole page's middle and depends
    // on this.
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    if (!RunPrint(nullptr, printer, doc, true)) return {};
    QProcess pdftoppm;
    // With -singlefile pdftoppm adds no page number to the output name, so the result is exactly
    // name.png, which is the file loaded afterwards.
    pdftoppm.start("pdftoppm", {"-r", "100", "-png", "-singlefile", printer.outputFileName(), dir + "/" + name});
    // Waits up to 30 seconds. A program that cannot be started also ends here, since
    // waitForFinished then returns false.
    if (!pdftoppm.waitForFinished(30000) || pdftoppm.exitCode() != 0) return {};
    return QImage(dir + "/" + name + ".png").convertToFormat(QImage::Format_RGB888);
}

// The box of the page's pixels that are not white.
QRect InkBox(const QImage& page) {
    // Starts as a null rectangle, which a union ignores, so the first inked pixel alone sets the
    // box. A page without ink gives the null rectangle back.
    QRect box;
    // The mask drops the alpha byte before the comparison, as QImage::pixel reports an opaque
    // pixel with alpha 255. Pure white alone counts as paper: a pixel of 254, 255, 255 already
    // widens the box.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
    return box;
}

// Answers the document's questions from a script and records them.
class ScriptedPrompter : public IDocPrompter {
public:
    // Consumed from the front, one for each question, whatever kind of question it is. A test that
    // sets two answers expects them to be used in the order in which the questions come.
    std::vector<int> answers;
    // Grows over the whole test unless the test clears it, so the counts checked below are totals:
    // one question before and one now give 2.
    std::vector<std::string> asked;
    // Records the question before looking for an answer, so a question nobody scripted still shows
    // up in asked. With the script used up it answers Cancel, which refuses the action instead of
    // waiting for a user.
    int Next(const std::string& question) {
        asked.push_back(question);
        if (answers.empty()) return kAnswerCancel;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    int MessageBox(const std::string& text, unsigned, unsigned) override { return Next(text); }
    int AskHistoryTarget() override { return Next("history"); }
    int AskCloseMessage(const std::string& question, bool) override { return Next(question); }
    bool AskNewImage(NewImageRequest&) override { return false; }
    bool AskNewImageWithSize(NewImageRequest&, const std::string&) override { return false; }
    // Notes the proposed path before replacing it, so a test sees the name the program suggested,
    // as in "save New2.fts". While saveName is empty the call returns false, which plays a
    // cancelled file dialog and leaves path alone.
    bool GetSaveImageFileName(std::string& path, bool) override {
        asked.push_back("save " + path);
        if (saveName.empty()) return false;
        path = saveName;
        return true;
    }
    // Stays set until the test changes it, unlike answers, so every later save dialog gets the
    // same name.
    std::string saveName;
    void FileioMsgBox(int, const std::string& file, unsigned) override { asked.push_back("fileio " + file); }
    void DocumentCreationFailed() override { asked.push_back("creation failed"); }
};

// Allows each channel to be off by 2, for the rounding on the way through the PDF and the
// rasteriser. The greys compared lie much further apart than that: 51, 112 and 234.
bool Near(QRgb c, int r, int g, int b) {
    return std::abs(qRed(c) - r) <= 2 && std::abs(qGreen(c) - g) <= 2 && std::abs(qBlue(c) - b) <= 2;
}

}  // namespace

// Qt Test calls each private slot as a test, with init before and cleanup after it, so every test
// has its own main window and progress receiver. Settings outside these two objects, such as
// registry values, environment variables, the message handler and the file-write hooks, are shared
// by the process. A test that changes one of them has to put it back for the tests that follow.
class QtProgram : public QObject {
    Q_OBJECT
private:
    // Declared before progress_, which is built from this window's pointer. Members go in reverse
    // order, so the receiver is destroyed while its window still exists.
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CFrameProgress> progress_;

    QString Pane(int i) const { return frame_->GetStatusBar()->PaneText(i); }

private slots:
    // A QVERIFY that fails here makes Qt Test skip the test function, so the tests may use frame_
    // and progress_ without checking them. The window is shown because later checks ask about the
    // visibility of its bars, children and image windows.
    void init() {
        frame_ = std::make_unique<CMainFrame>();
        QVERIFY(frame_->Create());
        frame_->show();
        progress_ = std::make_unique<CFrameProgress>(frame_.get());
    }
    // Qt Test also runs this after a failed test, so the next one starts with a new window. The
    // receiver goes first because it was given a pointer to the frame.
    void cleanup() {
        progress_.reset();
        frame_.reset();
    }

    void statusBarFollowsTheCodes() {
        QCOMPARE(Pane(0), QString::fromUtf8(IdlePrompt()));
        // Setting the header is a step of its own: the header is put in front of the caption that
        // the next begin brings, which gives "[1/2] 読込".
        Send(*progress_, PROGRESS_SET_HEADER, "[1/2] ");
        Send(*progress_, PROGRESS_BEGIN, "読込");
        QCOMPARE(Pane(0), QString::fromUtf8("[1/2] 読込"));
        QVERIFY(frame_->GetStatusBar()->IsProgressShown());
        // Starting the progress may already have set the control, so the count is taken here and
        // the test below looks at the difference only.
        const int sets = progress_->ProgressSets();
        SendNumber(*progress_, PROGRESS_POS, 40);
        SendNumber(*progress_, PROGRESS_POS, 40);
        SendNumber(*progress_, PROGRESS_POS, 140);
        // 140 is past the end of the bar and shows as 100. It differs from the 40 before it, so it
        // counts as the second of the two sets.
        QCOMPARE(frame_->GetStatusBar()->Progress()->value(), 100);
        QCOMPARE(progress_->ProgressSets(), sets + 2);  // the repeated 40 set the control once
        // A null caption keeps pane 0 and empties pane 1.
        frame_->GetStatusBar()->SetPaneText(1, "x");
        // Clearing the header does not rewrite the pane. The text composed earlier, header
        // included, therefore still stands after the begin without a caption.
        Send(*progress_, PROGRESS_CLEAR_HEADER);
        Send(*progress_, PROGRESS_BEGIN);
        QCOMPARE(Pane(0), QString::fromUtf8("[1/2] 読込"));
        QCOMPARE(Pane(1), QString());
        // Frozen: the end leaves the text; thawed, a null message is the
        // idle prompt again.
        Send(*progress_, PROGRESS_LOCK_TEXT);
        // The lock holds back the text only. The end still takes the progress bar away, and "済"
        // never reaches the pane.
        Send(*progress_, PROGRESS_END, "済");
        QCOMPARE(Pane(0), QString::fromUtf8("[1/2] 読込"));
        QVERIFY(!frame_->GetStatusBar()->IsProgressShown());
        Send(*progress_, PROGRESS_UNLOCK_TEXT);
        Send(*progress_, PROGRESS_MESSAGE);
        QCOMPARE(Pane(0), QString::fromUtf8(IdlePrompt()));
    }

    void escapeCancelsOnlyAfterCancellingIsEnabled() {
        Send(*progress_, PROGRESS_BEGIN, "a");
        QTest::keyClick(frame_.get(), Qt::Key_Escape);  // before code 9: forgotten
        Send(*progress_, PROGRESS_ENABLE_CANCEL);
        // Enabling clears whatever was pressed before, so the first ESC gives no cancel here.
        // Without that, an old key press would stop the next operation at its first query.
        QCOMPARE(Send(*progress_, PROGRESS_QUERY_CANCEL), msg::LRESULT{0});
        QTest::keyClick(frame_.get(), Qt::Key_Escape);
        // Asking does not use the request up: the query after the end answers 1 again. A loop may
        // therefore ask as often as it likes.
        QCOMPARE(Send(*progress_, PROGRESS_QUERY_CANCEL), msg::LRESULT{1});
        // The flag stays, past the end, until cancelling is set up again.
        Send(*progress_, PROGRESS_END);
        QCOMPARE(Send(*progress_, PROGRESS_QUERY_CANCEL), msg::LRESULT{1});
        QCOMPARE(Send(*progress_, PROGRESS_DISABLE_CANCEL), msg::LRESULT{0});
        (void)EscapeMonitor::consume();  // the press also reached the library loops' monitor
    }

    // The record and the hold the program checks ask for: nothing without
    // the variables; with them, each start, each ESC taken while busy and
    // each end with whether a cancel request was taken meanwhile, and a
    // start held, the events handled, while the hold file names its
    // caption.
    void progressRecordAndHoldOnlyWhenAsked() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString record = dir.filePath("progress.jsonl");
        const QString hold = dir.filePath("hold");
        // Reads the file afresh on each call. A file that does not exist gives an empty list, and
        // SkipEmptyParts drops the empty piece after the last line's newline.
        const auto lines = [&record] {
            QFile file(record);
            if (!file.open(QIODevice::ReadOnly)) return QStringList();
            return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        };
        {
            // Without the record variable nothing is written, nor held.
            CFrameProgress idle(frame_.get());
            // Only the hold variable is set at this point. The first begin and end show that it
            // does nothing by itself and that no record file appears.
            qputenv("LUMIVEX_PROGRESS_HOLD", hold.toUtf8());
            Send(idle, PROGRESS_BEGIN, "a");
            Send(idle, PROGRESS_END);
            QVERIFY(!QFile::exists(record));
        }
        // Set before the second receiver is built, so that one has the record variable in place
        // for its whole life.
        qputenv("LUMIVEX_PROGRESS_REPORT", record.toUtf8());
        // Clears both variables when the test function is left. The Qt Test macros return from the
        // function on a failure, so a destructor does the work where a call at the end would be
        // skipped, and later tests would go on recording.
        struct Unset {
            ~Unset() {
                qunsetenv("LUMIVEX_PROGRESS_REPORT");
                qunsetenv("LUMIVEX_PROGRESS_HOLD");
            }
        } unset;
        CFrameProgress recorded(frame_.get());
        Send(recorded, PROGRESS_BEGIN, "a");
        QTest::keyClick(frame_.get(), Qt::Key_Escape);
        // Taking the request is what makes the following end say "cancelled":true. An ESC that
        // nobody consumed is not the same as a cancelled operation.
        QVERIFY(EscapeMonitor::consume());  // the operation takes the request
        Send(recorded, PROGRESS_END);
        // A hold for another caption lets this one run.
        {
            // The inner block closes the file, so its content is on disk before the next begin
            // compares the caption with it. The file holds "b" and the caption is "a", so that
            // operation runs straight through.
            QFile file(hold);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("b");
        }
        Send(recorded, PROGRESS_BEGIN, "a");
        Send(recorded, PROGRESS_END);
        // Held until the file goes: the key pressed meanwhile is taken.
        QTimer::singleShot(50, frame_.get(), [this, hold] {
            // Runs inside the held begin, which handles events while it waits. The key comes
            // before the file is removed, so the record shows the escape between held and
            // released.
            QTest::keyClick(frame_.get(), Qt::Key_Escape);
            QFile::remove(hold);
        });
        // Does not return until the timer above has removed the hold file. A hold that did not
        // handle events would never let that timer fire.
        Send(recorded, PROGRESS_BEGIN, "b");
        QVERIFY(!QFile::exists(hold));
        (void)EscapeMonitor::consume();
        Send(recorded, PROGRESS_END);
        // The first run gives three lines, with its escape and a cancelled end. The second gives
        // two, with no key pressed and so "cancelled":false. The held run gives the last five. The
        // strings are compared whole, so the order of the keys inside each object matters too.
        QCOMPARE(lines(), QStringList({
                              R"({"caption":"a","event":"begin"})",
                              R"({"event":"escape"})",
                              R"({"cancelled":true,"event":"end"})",
                              R"({"caption":"a","event":"begin"})",
                              R"({"cancelled":false,"event":"end"})",
                              R"({"caption":"b","event":"begin"})",
                              R"({"caption":"b","event":"held"})",
                              R"({"event":"escape"})",
                              R"({"caption":"b","event":"released"})",
                              R"({"cancelled":true,"event":"end"})",
                          }));
    }

    // While a dialog is attached, text, position and the cancel answer all go through it, and the
    // status bar stays as it was.
    void attachedDialogTakesTheProgressOver() {
        FakeDialog dialog;
        Send(*progress_, PROGRESS_ENABLE_CANCEL);
        // The pointer is turned into the base class pointer before it becomes a number. The
        // receiver sees only the number and can read it back only as the type that was put in,
        // here ProgressDialogSink.
        QCOMPARE(msg::send_message(progress_->handle(), WM_PROGRESS, PROGRESS_ATTACH_DIALOG,
                                   reinterpret_cast<msg::LPARAM>(static_cast<ProgressDialogSink*>(&dialog))),
                 msg::LRESULT{0});
        const QString before = Pane(0);
        Send(*progress_, PROGRESS_BEGIN, "file.fits");
        SendNumber(*progress_, PROGRESS_POS, 70);
        QCOMPARE(dialog.text, std::string("file.fits"));
        QCOMPARE(dialog.position, 70);
        QCOMPARE(Pane(0), before);
        QVERIFY(!frame_->GetStatusBar()->IsProgressShown());
        QTest::keyClick(frame_.get(), Qt::Key_Escape);  // ESC does nothing here
        // Cancelling was enabled before the dialog was attached, yet the key does not count: the
        // answer now comes from the dialog's is_cancelled, which is still false.
        QCOMPARE(Send(*progress_, PROGRESS_QUERY_CANCEL), msg::LRESULT{0});
        dialog.cancelled = true;
        QCOMPARE(Send(*progress_, PROGRESS_QUERY_CANCEL), msg::LRESULT{1});
        // Detached before the local dialog goes out of scope. The receiver lives on until cleanup
        // and would otherwise keep the address of a destroyed object.
        Send(*progress_, PROGRESS_DETACH_DIALOG);
        Send(*progress_, PROGRESS_DISABLE_CANCEL);
        (void)EscapeMonitor::consume();
    }

    void busyGuardDropsInputButTheAbortControl() {
        // The buttons are children of the frame but live on the stack. They are destroyed at the
        // end of the test, before cleanup deletes the frame, so the frame finds no child of its
        // own left to delete there.
        QPushButton other("other", frame_.get());
        QPushButton abort("abort", frame_.get());
        other.move(10, 100);
        abort.move(120, 100);
        other.show();
        abort.show();
        QSignalSpy otherClicks(&other, &QPushButton::clicked);
        QSignalSpy abortClicks(&abort, &QPushButton::clicked);
        // Names the one widget whose input passes while busy. Without this call the abort click
        // below would be dropped like the other button's.
        progress_->AllowWhileBusy(&abort);

        progress_->EnterBusy();
        QTest::mouseClick(&other, Qt::LeftButton);
        QTest::mouseClick(&abort, Qt::LeftButton);
        // The keyboard is tried as well as the mouse, since Space also presses a push button. The
        // count of 0 covers both.
        QTest::keyClick(&other, Qt::Key_Space);
        QCOMPARE(otherClicks.count(), 0);
        QCOMPARE(abortClicks.count(), 1);
        progress_->LeaveBusy();

        // The same click now arrives, which shows that the zero above came from the guard and not
        // from a button that could not be clicked.
        QTest::mouseClick(&other, Qt::LeftButton);
        QCOMPARE(otherClicks.count(), 1);
        // A running progress is busy by itself.
        Send(*progress_, PROGRESS_BEGIN, "x");
        QVERIFY(progress_->Busy());
        QTest::mouseClick(&other, Qt::LeftButton);
        QCOMPARE(otherClicks.count(), 1);
        Send(*progress_, PROGRESS_END);
        QVERIFY(!progress_->Busy());
    }

    // Input as the window system delivers it: to the toolkit window first,
    // then to the widget. While busy, the abort control takes its click and
    // a modal box that the busy scope opens takes its answer; a dialog that
    // was open before the scope began takes nothing.
    void busyGuardLetsTheBusyScopesOwnBoxAnswer() {
        // The events below are sent to the toolkit window, which must exist and be on screen
        // before windowHandle() can take them.
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
        QPushButton abort("abort", frame_.get());
        abort.move(120, 100);
        abort.show();
        QSignalSpy abortClicks(&abort, &QPushButton::clicked);
        progress_->AllowWhileBusy(&abort);
        // Opened before EnterBusy on purpose, so it is not a box of the busy scope and has to lose
        // its input, although it is modal and active.
        QDialog earlier(frame_.get());
        auto* earlierEdit = new QLineEdit(&earlier);
        earlier.setModal(true);
        earlier.show();
        earlier.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&earlier));
        earlierEdit->setFocus();

        progress_->EnterBusy();
        // Sent to the window and not to the line edit, so the key takes the usual route through
        // the application to the focused widget. The edit staying empty shows that it was stopped
        // on the way.
        QTest::keyClick(earlier.windowHandle(), Qt::Key_A);
        QCOMPARE(earlierEdit->text(), QString());
        // Hidden before the click on the frame. While a modal dialog is showing, Qt itself blocks
        // the window behind it, and the abort click would fail for a reason other than the guard.
        earlier.hide();
        // The point is given in the frame's coordinates: 5, 5 inside a button at 120, 100 is 125,
        // 105 in the frame.
        QTest::mouseClick(frame_->windowHandle(), Qt::LeftButton, {}, abort.mapTo(frame_.get(), QPoint(5, 5)));
        QCOMPARE(abortClicks.count(), 1);

        QMessageBox box(QMessageBox::Warning, "box", "text", QMessageBox::Ok, frame_.get());
        bool sent = false;
        // exec() below blocks, so the answer has to come from a timer that fires in the box's own
        // event loop. With the box as context the timer dies together with it.
        QTimer::singleShot(0, &box, [&] {
            (void)QTest::qWaitForWindowActive(&box, 5000);
            QTest::keyClick(box.windowHandle(), Qt::Key_Return);
            sent = true;
        });
        // A box that ignored the key would wait here: this ends it.
        QTimer::singleShot(20000, &box, [&] { box.done(-1); });
        // The return key gives Ok, the default button. The fallback timer ends the box with -1, so
        // a lost key shows up as a wrong answer and not as a test that hangs.
        const int answer = box.exec();
        progress_->LeaveBusy();
        // Tells the two ways of leaving the box apart: true only when the key was really sent.
        QVERIFY(sent);
        QCOMPARE(answer, int(QMessageBox::Ok));
    }

    void printingToPdfAtTheScaleWithTheBrightness() {
        QTemporaryDir dir;
        std::vector<std::string> messages;
        // The handler holds a reference to the local messages, so it is taken out again at the end
        // of the test, while the vector still exists.
        SetMessageHandler([&](const std::string& text, unsigned) {
            messages.push_back(text);
            return 1;
        });
        // Grey: the black level and three steps; each pixel covers 25 x 25
        // printer pixels.
        auto grey = MakeImage({{100.f, 400.f, 700.f, 1000.f}}, 4, 100.0, 1100.0);
        // Scale first, in hundredths of a percent, then brightness. 250000 is 2500 %, which at
        // this resolution makes 25 printer pixels of each image pixel.
        PrintSettings greySettings{250000, 64};
        // Keeps the address of the settings and not a copy, so the settings must outlive the
        // source. It also lets printing write values back, which the colour page relies on.
        const PrintSource doc{grey, &greySettings};
        const QImage page = PrintAndRasterise(doc, dir.path(), "grey");
        QVERIFY(!page.isNull());
        const QRect box = InkBox(page);
        // Four pixels of 25 give 100 across and one row gives 25 down, each within one pixel for
        // rounding. No value reaches the maximum of 1100, so no part of the image prints white and
        // the ink box covers all of it.
        QVERIFY2(std::abs(box.width() - 100) <= 1 && std::abs(box.height() - 25) <= 1,
                 qPrintable(QString("box %1 x %2").arg(box.width()).arg(box.height())));
        QVERIFY(std::abs(box.center().x() - page.width() / 2) <= 2);
        QVERIFY(std::abs(box.center().y() - page.height() / 2) <= 2);
        // Brightness 64 lowers the minimum by 250 for the page, the maximum
        // staying: the black level prints as 51, 400 as 112, 1000 as 234.
        const int y = box.center().y();
        // 12, 37 and 87 are the middles of the first, second and fourth 25-pixel squares, well
        // away from their edges. With the levels running from -150 to 1100, the value 100 gives
        // 250 / 1250 * 255 = 51, 400 gives 112 and 1000 gives 234.
        QVERIFY(Near(page.pixel(box.left() + 12, y), 51, 51, 51));
        QVERIFY(Near(page.pixel(box.left() + 37, y), 112, 112, 112));
        QVERIFY(Near(page.pixel(box.left() + 87, y), 234, 234, 234));
        // The lowered minimum belongs to the printed page only. The image on screen keeps its
        // levels, so its minimum is still 100 and its range 1100 - 100 = 1000.
        QCOMPARE(grey->GetLevelMin(0), 100.0);
        QCOMPARE(grey->GetLevelRange(0), 1000.0);
        // -1 is both the start value and the default handed to the registry, so a value that was
        // never stored cannot pass for the expected 64.
        int stored = -1;
        CRegistry::Read("Print", "LowLevelAdjust", -1, &stored, CRegistry::TYPE_INT);
        QCOMPARE(stored, 64);

        // Colour: plane 0 is red; the stored brightness (0 now) applies. The
        // halves are four pixels wide: the PDF may hold the page as JPEG,
        // whose colour samples then stay within one half.
        QVERIFY(CRegistry::Write("Print", "LowLevelAdjust", 0, CRegistry::TYPE_INT) == 1);
        const std::vector<float> left = {1000, 1000, 1000, 1000, 0, 0, 0, 0};
        const std::vector<float> right = {0, 0, 0, 0, 1000, 1000, 1000, 1000};
        // The middle plane is all zero, so the left half should print pure red and the right half
        // pure blue. A swapped plane order would exchange the two and fail the checks below.
        auto colour = MakeImage({left, std::vector<float>(8, 0.f), right}, 8, 0.0, 1000.0);
        // 125000 is 1250 %, so eight pixels of 12.5 give a width of 100 and one row gives 12.5,
        // checked as 13 with one to spare. The brightness of 30 is there to be replaced by the
        // stored 0.
        PrintSettings colourSettings{125000, 30};
        const PrintSource cdoc{colour, &colourSettings};
        const QImage cpage = PrintAndRasterise(cdoc, dir.path(), "colour");
        const QRect cbox = InkBox(cpage);
        QVERIFY(std::abs(cbox.width() - 100) <= 1 && std::abs(cbox.height() - 13) <= 1);
        // 25 and 75 are the middles of the two 50-pixel halves, as far as possible from the border
        // between the colours.
        const QRgb red = cpage.pixel(cbox.left() + 25, cbox.center().y());
        const QRgb blue = cpage.pixel(cbox.left() + 75, cbox.center().y());
        QVERIFY2(qRed(red) > 240 && qGreen(red) < 16 && qBlue(red) < 16, qPrintable(QString::number(red, 16)));
        QVERIFY2(qRed(blue) < 16 && qGreen(blue) < 16 && qBlue(blue) > 240, qPrintable(QString::number(blue, 16)));
        // Printing wrote the stored value over the 30 in colourSettings, so after a print the
        // caller's own settings have changed.
        QCOMPARE(cdoc.Print().brightness, 0);

        // A scale that is not positive prints nothing and says why.
        QVERIFY(messages.empty());
        // Print() hands out the settings themselves, so this changes colourSettings and with it
        // the next page drawn.
        cdoc.Print().scale = 0;
        QImage blank(10, 10, QImage::Format_RGB888);
        QPainter painter(&blank);
        // Called directly with a painter on a small image, so the refusal is tested without a
        // printer. The drawing function itself checks the scale and reports through the message
        // handler.
        QVERIFY(!DrawDocumentPage(painter, blank.rect(), cdoc, false));
        QCOMPARE(messages, std::vector<std::string>{ScaleNotPositiveText()});
        SetMessageHandler({});
    }

    void dialogLibrariesMakeDocumentsThroughTheDocumentList() {
        static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
        // Declared before the host in this and the other tests, because the host keeps its
        // address. Locals go in reverse order, so the prompter is still there when the host is
        // destroyed.
        ScriptedPrompter prompter;
        {
            // Building the host registers its document list as the factory that CQorDoc uses, and
            // leaving the block takes it out again. The check after the block shows that no
            // pointer to the gone list stays behind.
            CDocumentHost host(*frame_, progress_->handle(), manager);
            host.SetPrompter(&prompter);
            QCOMPARE(CQorDoc::GetDocumentFactory(), static_cast<IQorDocFactory*>(&host.Documents()));
            CLumivexDocInterface* doc = nullptr;
            std::shared_ptr<CZylImage> image;
            // Answers 1 for success and hands the document and the image back through the two
            // output parameters. Both start empty, so the next check shows that the call filled
            // them.
            QCOMPARE(
                CQorDoc::MakeNewDocument(manager, DataTypeReal32, 5, 4, 3, QORDOC_IMAGEREAD_NORMAL, &doc, image, 1), 1);
            QVERIFY(doc && image);
            QCOMPARE(frame_->MdiArea()->subWindowList().size(), 1);
            QCOMPARE(CDocumentHost::DocumentOf(frame_->MdiArea()->subWindowList().front()), doc);
            QCOMPARE(doc->GetTitle(), std::string("NewImage.fts"));
            QCOMPARE(doc->GetImage(), image);
            // Titles are compared without regard to case, so "newimage.FTS" collides with the open
            // "NewImage.fts" and the answer is 0.
            QCOMPARE(CQorDoc::IsUniqueTitle("newimage.FTS"), 0);
            // A taken title gets a number in front of its extension: NewImage.fts becomes
            // NewImage1.fts.
            QCOMPARE(CQorDoc::MakeTitle("NewImage.fts", "", ""), std::string("NewImage1.fts"));
            doc->SetModifiedFlag(false);
        }
        QCOMPARE(CQorDoc::GetDocumentFactory(), static_cast<IQorDocFactory*>(nullptr));
    }

    // sub->close() is what the window's close button leads to. It must go through the document,
    // which can refuse, so that no window vanishes while its document is still needed.
    void closingAChildFrameGoesThroughItsDocument() {
        static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
        ScriptedPrompter prompter;
        CDocumentHost host(*frame_, progress_->handle(), manager);
        host.SetPrompter(&prompter);
        std::shared_ptr<CZylImage> image;
        const auto doc = host.Documents().MakeNewDocument(manager, DataTypeReal32, 8, 6, 1, "a.fts", image);
        QVERIFY(doc);
        QMdiArea* area = frame_->MdiArea();
        QCOMPARE(area->subWindowList().size(), 1);
        // Becomes null by itself once the window is deleted. A plain pointer could not show that,
        // and the checks after the closing would read freed memory.
        QPointer<QMdiSubWindow> sub = area->subWindowList().front();
        QVERIFY(qobject_cast<ImageView*>(sub->widget()));
        QCOMPARE(CDocumentHost::DocumentOf(sub), doc.get());
        doc->SetModifiedFlag(true);

        // A busy document refuses without a question.
        {
            // The document is busy for as long as this object lives. The braces end it before the
            // later closes, which are meant to get as far as the question.
            const CLumivexDoc::BusyScope busy(doc);
            QVERIFY(!sub->close());
            QVERIFY(prompter.asked.empty());
        }
        // The refused close left the document in the list and its window visible. A close event
        // handled only by the window would have hidden it.
        QCOMPARE(host.Documents().GetDocumentCount(), 1);
        QVERIFY(sub && sub->isVisible());

        // Modified: the save question; Cancel keeps frame and document.
        prompter.answers = {kAnswerCancel};
        QVERIFY(!sub->close());
        QCOMPARE(prompter.asked.size(), std::size_t{1});
        QVERIFY(prompter.asked[0].find("a.fts") != std::string::npos);
        QCOMPARE(host.Documents().GetDocumentCount(), 1);
        QVERIFY(sub && sub->isVisible());

        // No: closed without saving, the frame leaves at once.
        prompter.answers = {kAnswerNo};
        (void)sub->close();
        // Two in total: the cancelled question and this one. The document leaves the list and the
        // window leaves the area at once, before the window object itself is deleted.
        QCOMPARE(prompter.asked.size(), std::size_t{2});
        QCOMPARE(host.Documents().GetDocumentCount(), 0);
        QVERIFY(area->subWindowList().isEmpty());
        // The window is deleted through a deferred delete event, and no event loop runs here that
        // would deliver it. Sending just that kind of event deletes the window now, so the check
        // after it can expect null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!sub);
        // The test's own pointer keeps the document alive after the list has dropped it. Its view
        // list must be empty by then, or it would still name a view that was deleted with its
        // window.
        QVERIFY(doc->GetViews().empty());
    }

    // A frame far larger than the window opens zoomed out until it fits;
    // the caption shows that zoom, not the one the view started at.
    void theCaptionShowsTheZoomOfTheFirstFit() {
        static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
        ScriptedPrompter prompter;
        CDocumentHost host(*frame_, progress_->handle(), manager);
        host.SetPrompter(&prompter);
        // Turns on the automatic fit for new windows. It has to be set before the document is
        // made, since the test looks at the zoom that the opening itself chose.
        frame_->Environment().SetAutoWindowSize(1);
        frame_->resize(900, 700);
        std::shared_ptr<CZylImage> image;
        const auto doc = host.Documents().MakeNewDocument(manager, DataTypeReal32, 6000, 4000, 1, "big.fts", image);
        QVERIFY(doc);
        QMdiSubWindow* sub = frame_->MdiArea()->subWindowList().front();
        auto* view = qobject_cast<ImageView*>(sub->widget());
        QVERIFY(view);
        const double scale = view->ViewInfo().Scale();
        // A 6000 pixel wide image in a 900 pixel wide window fits at 900 / 6000 = 0.15 at the
        // most, so anything from 0.3 up means that no fit took place.
        QVERIFY2(scale < 0.3, qPrintable(QString::number(scale)));
        // Takes the number out of the percentage in brackets in the caption: "(12.5%)" gives
        // "12.5".
        const QRegularExpressionMatch m = QRegularExpression(R"(\(([0-9.]+)%\))").match(sub->windowTitle());
        QVERIFY2(m.hasMatch(), qPrintable(sub->windowTitle()));
        // A caption rounded to one decimal may be off by 0.05. The limit of 0.06 allows that and
        // still catches a caption left at the starting zoom.
        QVERIFY2(std::abs(m.captured(1).toDouble() - scale * 100.0) < 0.06, qPrintable(sub->windowTitle()));
        // With the flag set, closing would ask about saving, and the empty script would answer
        // Cancel, so CloseDocument would fail.
        doc->SetModifiedFlag(false);
        QVERIFY(doc->CloseDocument());
    }

    void closingTheRecordedImageAsksAndStopsTheRecording() {
        static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
        // A bar that records on the document it is given.
        struct Bar : IWorkFlowBar {
            // The host compares this with the document being closed, so the test must point it at
            // the new document before the first close.
            const CLumivexDocInterface* doc = nullptr;
            // Both start switched on, so that their being off at the end can only come from the
            // close.
            bool recording = true, preview = true;
            bool IsInitialized() const override { return true; }
            bool IsRecWorkFlow() const override { return recording; }
            bool IsPreviewChecked() const override { return preview; }
            const CLumivexDocInterface* GetActiveDoc() const override { return doc; }
            // 0 switches off and any other number switches on, so the host stops the recording by
            // calling this with 0.
            void OnBtnRec(int on) override { recording = on != 0; }
            void OnChkPreview(int on) override { preview = on != 0; }
        } bar;
        ScriptedPrompter prompter;
        CDocumentHost host(*frame_, progress_->handle(), manager);
        host.SetPrompter(&prompter);
        host.SetWorkFlowBar(&bar);
        std::shared_ptr<CZylImage> image;
        const auto doc = host.Documents().MakeNewDocument(manager, DataTypeReal32, 8, 6, 1, "a.fts", image);
        QVERIFY(doc);
        bar.doc = doc.get();
        doc->SetModifiedFlag(false);  // no save question
        QPointer<QMdiSubWindow> sub = frame_->MdiArea()->subWindowList().front();

        // No keeps the image and the recording.
        prompter.answers = {kAnswerNo};
        // The recording question alone decides here. No keeps everything: the frame, the document,
        // the recording and the preview.
        QVERIFY(!sub->close());
        QCOMPARE(prompter.asked,
                 std::vector<std::string>{"ワークフローを記録中です。記録を終了して画像を閉じますか？"});
        QVERIFY(bar.recording && bar.preview);
        QCOMPARE(host.Documents().GetDocumentCount(), 1);

        // Yes stops recording and preview, and the image closes.
        prompter.answers = {kAnswerYes};
        (void)sub->close();
        // Yes switches both off, and the close then goes on without a second question because the
        // document is not modified.
        QVERIFY(!bar.recording && !bar.preview);
        QCOMPARE(host.Documents().GetDocumentCount(), 0);
        host.SetWorkFlowBar(nullptr);
    }

    void drawingToolsUseTheFramesColourAndPenSettings() {
        static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
        CDocumentHost host(*frame_, progress_->handle(), manager);
        std::shared_ptr<CZylImage> image;
        const auto doc = host.Documents().MakeNewDocument(manager, DataTypeReal32, 8, 6, 1, "p.fts", image);
        QVERIFY(doc);
        // Set on the frame and read through the host, as the drawing tools take their colour from
        // there. Three different channel values make a swapped order visible in the history check
        // below.
        frame_->SetDrawColor(MakeColour(10, 20, 30));
        QCOMPARE(host.GetDrawColor(), MakeColour(10, 20, 30));
        // The pen's commands are routed commands with actions of their own.
        for (int id = 22916; id <= 22920; ++id) QVERIFY(frame_->CommandAction(id));
        // The pen type is changed for the test and given back at the end through the same settings
        // object.
        const int kept = host.GetPenSettings()->GetPenType();
        doc->OnPenType(CPrcPen::FORE);
        QVERIFY(doc->IsPenTypeChecked(CPrcPen::FORE));
        QVERIFY(!doc->IsPenTypeChecked(CPrcPen::MEAN));
        // The point is collected first, and the history gets its step at the end of the stroke.
        // One stroke of many points is thus one step to undo.
        doc->PenPoint(CPoint{2, 2});
        doc->EndPenStroke();
        QCOMPARE(doc->m_pImage->HistoryNode()->name(), std::string("draw_points"));
        // The history step carries the colour it was drawn with. 10 and 30 are the red and blue of
        // the colour set on the frame above.
        QCOMPARE(doc->m_pImage->HistoryNode()->params().get("red").as_int32(), 10);
        QCOMPARE(doc->m_pImage->HistoryNode()->params().get("blue").as_int32(), 30);
        // DrawRectangle works on the current selection, so one has to be made first. Selecting
        // everything needs the view as well as the document.
        doc->m_SelRectangle.SelectAll(CDocumentHost::ViewOf(frame_->MdiArea()->subWindowList().front()));
        doc->DrawRectangle();
        QCOMPARE(doc->m_pImage->HistoryNode()->name(), std::string("draw_rectangle"));
        host.GetPenSettings()->SetPenType(kept);
    }

    void closeAllAsksEachModifiedDocumentUntilCancelled() {
        static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
        ScriptedPrompter prompter;
        CDocumentHost host(*frame_, progress_->handle(), manager);
        host.SetPrompter(&prompter);
        // The local pointer ends with each turn of the loop. The documents live on in the host's
        // list, which is what CloseAllDocuments walks through.
        for (const char* title : {"a.fts", "b.fts", "c.fts"}) {
            std::shared_ptr<CZylImage> image;
            const auto doc = host.Documents().MakeNewDocument(manager, DataTypeReal32, 4, 4, 1, title, image);
            QVERIFY(doc);
            doc->SetModifiedFlag(true);
        }
        // Cancel on the first ends the run with everything kept.
        prompter.answers = {kAnswerCancel};
        QVERIFY(!host.Documents().CloseAllDocuments());
        QCOMPARE(prompter.asked.size(), std::size_t{1});
        QCOMPARE(frame_->MdiArea()->subWindowList().size(), 3);
        // The closing-all state must end on a cancelled run too. Left on, it would make a later
        // single close behave like part of a run.
        QVERIFY(!host.IsClosingAll());
        // No, then No to all: the third is not asked.
        prompter.answers = {kAnswerNo, kAnswerNoToAll};
        QVERIFY(host.Documents().CloseAllDocuments());
        // One question from the cancelled run and two from this one. "No to all" answers for the
        // third document, so three modified documents cost two questions here.
        QCOMPARE(prompter.asked.size(), std::size_t{3});
        QVERIFY(frame_->MdiArea()->subWindowList().isEmpty());
        QCOMPARE(host.Documents().GetDocumentCount(), 0);
    }

    void previewStartAndEndKeepTheProcessingDialogState() {
        static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
        ScriptedPrompter prompter;
        CDocumentHost host(*frame_, progress_->handle(), manager);
        host.SetPrompter(&prompter);
        std::shared_ptr<CZylImage> image;
        const auto doc = host.Documents().MakeNewDocument(manager, DataTypeReal32, 4, 4, 1, "p.fts", image);
        QVERIFY(doc);
        QMdiSubWindow* sub = frame_->MdiArea()->subWindowList().front();
        // The system menu's close, marked as such: its shortcut is the
        // File menu's.
        auto closeItem = [sub] {
            // Searches by a property set on the action, so neither the item's text nor its place
            // in the menu matters. The menu is looked through again on each call and so gives the
            // item's present state.
            for (QAction* a : sub->systemMenu()->actions())
                if (a->property(CChildFrame::kSystemCloseProperty).toBool()) return a;
            // The cast gives both returns the same type, QAction*, which the lambda needs to have
            // its return type deduced. A bare nullptr would not compile.
            return static_cast<QAction*>(nullptr);
        };
        QVERIFY(closeItem() && closeItem()->isEnabled());
        // The main window's handle passes progress on to the status bar.
        (void)msg::send_message(host.MainWindow(), WM_PROGRESS, PROGRESS_MESSAGE,
                                reinterpret_cast<msg::LPARAM>("via the main window"));
        QCOMPARE(Pane(0), QString("via the main window"));

        // 1 is an address that is never followed. It only shows that the handler really wrote a
        // null, which a variable that started as null could not show.
        CLumivexDocInterface* target = reinterpret_cast<CLumivexDocInterface*>(1);
        (void)msg::send_message(host.MainWindow(), WM_GET_PREVIEW_TARGET_DOC, reinterpret_cast<msg::WPARAM>(&target),
                                0);
        QCOMPARE(target, static_cast<CLumivexDocInterface*>(nullptr));
        // The running dialog as message 1170 announces it: its base.
        lumivex::ImageDialogCore dialog;
        // From this message on, the host counts the dialog as running and keeps its address, so
        // the end message has to be sent before the dialog is destroyed.
        QCOMPARE(
            msg::send_message(host.MainWindow(), WM_PREVIEW_DIALOG_BEGIN, reinterpret_cast<msg::WPARAM>(&dialog), 0),
            msg::LRESULT{0});
        QVERIFY(host.IsPreviewDialogOpen());
        QVERIFY(doc->IsPreviewDialogOpen());
        QCOMPARE(host.PreviewDialog(), static_cast<void*>(&dialog));
        // No image window activated since the start: the dialog keeps to
        // its own document.
        target = reinterpret_cast<CLumivexDocInterface*>(1);
        (void)msg::send_message(host.MainWindow(), WM_GET_PREVIEW_TARGET_DOC, reinterpret_cast<msg::WPARAM>(&target),
                                0);
        QCOMPARE(target, static_cast<CLumivexDocInterface*>(nullptr));
        // The close item is greyed and a close refused without a question;
        // saving waits too.
        QVERIFY(!closeItem()->isEnabled());
        // Marked modified so that an ordinary close would ask about saving. No question in the
        // record means the running dialog stopped the close before that point.
        doc->SetModifiedFlag(true);
        QVERIFY(!sub->close());
        QVERIFY(prompter.asked.empty());
        QVERIFY(!doc->OnUpdateFileSaveAs());
        QCOMPARE(host.Documents().GetDocumentCount(), 1);
        // The end gives everything back.
        (void)msg::send_message(host.MainWindow(), WM_PREVIEW_DIALOG_END, 0, 0);
        // The end message carries no dialog: the host forgets the one it kept, enables the close
        // item again and lets saving through.
        QVERIFY(!host.IsPreviewDialogOpen());
        QCOMPARE(host.PreviewDialog(), static_cast<void*>(nullptr));
        QVERIFY(closeItem()->isEnabled());
        QVERIFY(doc->OnUpdateFileSaveAs());
        doc->SetModifiedFlag(false);
    }

    void scriptsReachTheProgramsDocumentsThroughTheHost() {
        static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
        ScriptedPrompter prompter;
        CDocumentHost host(*frame_, progress_->handle(), manager);
        host.SetPrompter(&prompter);
        std::vector<std::string> opened;
        // The host of the scripts opens files through this callback only. Noting each path lets
        // the test count real reads and tell a file opened anew from one found among the open
        // documents.
        CScriptingHost app(host, [&](const std::string& path) {
            opened.push_back(path);
            return host.Open(path) != nullptr;
        });
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        // Reads one value from the first row of plane 0, which is enough because the images made
        // here are one row high.
        auto value = [](const std::shared_ptr<CZylImage>& im, int x) { return im->GetPixelGrayRaw(x, 0, 0); };

        QCOMPARE(app.GetImageCount(), 0);
        QVERIFY(app.Documents().empty() && !app.ActiveDocument());

        // New documents: a copy of the image, the next new title or the
        // one given, the path made absolute, modified, active.
        const auto source = MakeImage({{1.f, 2.f, 3.f, 4.f}}, 4, 0.0, 4.0);
        const DocumentPtr untitled = app.NewDocument(*source, "");
        QVERIFY(untitled && untitled->IsOpen());
        const std::string title = untitled->GetTitle();
        // The number depends on how many new titles were given out before, so just the form is
        // checked. "New" and ".fts" are seven characters, and a length above 7 means that
        // something stands between them, as in New1.fts.
        QVERIFY2(title.rfind("New", 0) == 0 && title.size() > 7 && title.substr(title.size() - 4) == ".fts",
                 title.c_str());
        QCOMPARE(untitled->GetPathName(), (std::filesystem::current_path() / title).string());
        const DocumentPtr made = app.NewDocument(*source, "made.fts");
        QCOMPARE(made->GetTitle(), std::string("made.fts"));
        QCOMPARE(made->GetPathName(), (std::filesystem::current_path() / "made.fts").string());
        QCOMPARE(app.GetImageCount(), 2);
        QCOMPARE(app.ActiveDocument()->GetTitle(), std::string("made.fts"));
        // A different object with the same pixels: the script's own image may change or go without
        // touching the document.
        QVERIFY(made->GetImageRef().get() != source.get());
        QCOMPARE(value(made->GetImageRef(), 3), 4.f);
        QVERIFY(host.Documents().Documents().back()->IsModified());
        // An image without any content makes no document, and the returned pointer is null.
        QVERIFY(!app.NewDocument(CZylImage(), "empty.fts"));

        // PutImage: the content and size taken, modified, the view sized.
        CLumivexDoc& doc = *host.Documents().Documents().back();
        // Cleared so that the modified state checked after PutImage can only come from PutImage.
        doc.SetModifiedFlag(false);
        const auto wide = MakeImage({{5.f, 6.f, 7.f, 8.f, 9.f, 10.f}}, 6, 0.0, 10.0);
        made->PutImage(*wide);
        QCOMPARE(made->GetImageRef()->GetWidth(), 6);
        QCOMPARE(value(made->GetImageRef(), 5), 10.f);
        QVERIFY(doc.IsModified());
        // The document's own image is put into itself. The copy must not clear its target before
        // reading the source, or the 5 at the start would be lost.
        made->PutImage(*made->GetImageRef());
        QCOMPARE(value(made->GetImageRef(), 0), 5.f);

        // Zoom steps reach the first view.
        ImageView* view = CDocumentHost::ViewOf(frame_->MdiArea()->activeSubWindow());
        QVERIFY(view);
        const int zoom = view->ViewInfo().m_nZoom;
        made->ZoomUp();
        QCOMPARE(view->ViewInfo().m_nZoom, zoom + 1);
        made->ZoomDown();
        QCOMPARE(view->ViewInfo().m_nZoom, zoom);

        // SaveAs: a copy keeps the path; over-writing takes it. Save of a
        // new document asks for a name, and a cancel saves nothing.
        const std::string copy = folder + "/copy.fts";
        const std::string over = folder + "/over.fts";
        // The file-write hooks are shared by the process, so the old ones are kept here and put
        // back once the saving is tested.
        const FileWriteUi before = GetFileWriteUi();
        FileWriteUi ui;
        // Plays the FITS options dialog: it chooses 32-bit float pixels and answers 1 for OK.
        // Floats keep the pixel values exact, so the 10 read from the copy further down can be
        // compared without a tolerance.
        ui.askSaveFits = [](const CImage&, SaveFitsChoice& c) {
            c.bitsPixel = DataTypeReal32;
            return 1;
        };
        SetFileWriteUi(ui);
        QVERIFY(made->SaveAs(copy, false));
        QVERIFY(std::filesystem::exists(copy));
        QCOMPARE(made->GetPathName(), (std::filesystem::current_path() / "made.fts").string());
        // With true the document moves to the new file: path and title follow it and the modified
        // flag is cleared. The copy saved before left all of that alone.
        QVERIFY(made->SaveAs(over, true));
        QCOMPARE(made->GetPathName(), over);
        QCOMPARE(made->GetTitle(), std::string("over.fts"));
        QVERIFY(!doc.IsModified());
        // Emptied so that the count after Save covers that call only.
        prompter.asked.clear();
        // The document was never saved and so has no file of its own to write to. It asks for a
        // name, gets none while saveName is empty, and reports failure.
        QVERIFY(!untitled->Save());
        QCOMPARE(prompter.asked.size(), std::size_t(1));
        QVERIFY(prompter.asked.front().rfind("save ", 0) == 0);
        SetFileWriteUi(before);

        // Open: a file read once; an open one is found again, its window
        // activated, without another read.
        const DocumentPtr first = app.Open(copy);
        QVERIFY(first);
        QCOMPARE(opened, std::vector<std::string>{copy});
        QCOMPARE(first->GetTitle(), std::string("copy.fts"));
        QCOMPARE(value(first->GetImageRef(), 5), 10.f);
        // Brings another window to the front first. Otherwise copy.fts would still be active and
        // the check after the second open would prove nothing.
        frame_->MdiArea()->activatePreviousSubWindow();
        QVERIFY(app.ActiveDocument()->GetTitle() != "copy.fts");
        // The same file written another way. The paths have to be brought to one form before they
        // are compared, or "/./" would open a second document on the file.
        const DocumentPtr again = app.Open(folder + "/./copy.fts");
        QVERIFY(again);
        QCOMPARE(opened.size(), std::size_t(1));
        QCOMPARE(app.ActiveDocument()->GetTitle(), std::string("copy.fts"));
        // This file is open already, because the document made.fts took it over in SaveAs. It is
        // found among the open documents and adds none.
        QCOMPARE(app.Open(over)->GetTitle(), std::string("over.fts"));
        QVERIFY(!app.Open(folder + "/missing.fts"));
        // untitled, over.fts and copy.fts. The failed open of the missing file leaves no empty
        // document behind.
        QCOMPARE(app.GetImageCount(), 3);

        // A closed document's object says so and reaches nothing.
        const std::shared_ptr<CZylImage> shared = first->GetImageRef();
        // The temporary pointer ends with this statement, and the host's list keeps the document
        // alive. The plain pointer is good until OnCloseDocument and is not used after it.
        CLumivexDoc* copyDoc = host.Documents().FindByTitle("copy.fts").get();
        QVERIFY(copyDoc);
        copyDoc->SetModifiedFlag(false);
        copyDoc->OnCloseDocument();
        // Two script objects stand for this one document, and both must learn that it is closed,
        // not just the one used last.
        QVERIFY(!first->IsOpen() && !again->IsOpen());
        QVERIFY(made->IsOpen());
        QCOMPARE(app.GetImageCount(), 2);
        QCOMPARE(value(shared, 5), 10.f);
        // Documents still open at the end get their modified flag cleared, since this test has
        // changed them and nobody will save them.
        for (const auto& d : host.Documents().Documents()) d->SetModifiedFlag(false);
    }

    void imagesHandedOverBecomeDocuments() {
        static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
        ScriptedPrompter prompter;
        CDocumentHost host(*frame_, progress_->handle(), manager);
        host.SetPrompter(&prompter);
        QTemporaryDir dir;
        const auto source = MakeImage({{1.f, 2.f, 3.f, 4.f}}, 4, 0.0, 4.0);
        auto value = [](const CZylImage& im, int x) { return im.GetPixelGrayRaw(x, 0, 0); };

        // 1139: a modified document under the name, with a copy of the image.
        const std::string named = (dir.path() + "/named.fts").toStdString();
        // The name goes as a plain C string and the image as a bare pointer. The sender keeps
        // both, so the document has to take copies, as the checks below confirm.
        QCOMPARE(msg::send_message(host.MainWindow(), WM_MAKE_DOCUMENT_FROM_IMAGE,
                                   reinterpret_cast<msg::WPARAM>(named.c_str()),
                                   reinterpret_cast<msg::LPARAM>(source.get())),
                 msg::LRESULT{0});
        QCOMPARE(host.Documents().GetDocumentCount(), 1);
        const auto made = host.Documents().Documents().back();
        QCOMPARE(made->GetPathName(), named);
        QVERIFY(made->IsModified());
        QVERIFY(made->GetImage().get() != source.get());
        QCOMPARE(value(*made->GetImage(), 3), 4.f);

        // 1204 with the source of an open document: a copy goes there.
        const auto result = MakeImage({{9.f, 8.f, 7.f, 6.f}}, 4, 0.0, 9.0);
        // Cleared so that the flag seen afterwards comes from the next message and not from the
        // making of the document.
        made->SetModifiedFlag(false);
        // The message carries the address of this shared pointer, so its type must be exactly a
        // shared pointer to CImage. One to the derived class has another type, and the receiver
        // could not read it through the address.
        std::shared_ptr<CImage> shown = made->GetImage();
        QCOMPARE(msg::send_message(host.MainWindow(), WM_OUTPUT_IMAGE_TO_DOCUMENT,
                                   reinterpret_cast<msg::WPARAM>(result.get()), reinterpret_cast<msg::LPARAM>(&shown)),
                 msg::LRESULT{0});
        // Still one document: the result went into the one that shows the source image, and no
        // second one was opened.
        QCOMPARE(host.Documents().GetDocumentCount(), 1);
        QVERIFY(made->IsModified());
        QCOMPARE(value(*made->GetImage(), 0), 9.f);
        QVERIFY(made->GetImage().get() != result.get());
        // A source no longer open: a new image with the next new title.
        std::shared_ptr<CImage> gone = MakeImage({{0.f}}, 1, 0.0, 1.0);
        QCOMPARE(msg::send_message(host.MainWindow(), WM_OUTPUT_IMAGE_TO_DOCUMENT,
                                   reinterpret_cast<msg::WPARAM>(result.get()), reinterpret_cast<msg::LPARAM>(&gone)),
                 msg::LRESULT{0});
        // The source belongs to no open document, so the result could not go back to one and
        // became the second document.
        QCOMPARE(host.Documents().GetDocumentCount(), 2);
        const auto fresh = host.Documents().Documents().back();
        QCOMPARE(fresh->GetTitle(), std::string("New1.fts"));
        QVERIFY(fresh->IsModified());
        QCOMPARE(fresh->GetImage()->GetOrgFileFormat(), std::string("(新規画像)"));
        // The pixels could be saved, but there is no file behind the image yet: the format check
        // says yes and the file check says no.
        QVERIFY(fresh->GetImage()->IsSaveableFormat());
        QVERIFY(!fresh->GetImage()->IsSaveableFile());
        QCOMPARE(frame_->MdiArea()->subWindowList().size(), 2);

        // 1205: cancelled, then saved as FITS; the working document goes
        // either way.
        const FileWriteUi before = GetFileWriteUi();
        FileWriteUi ui;
        ui.askSaveFits = [](const CImage&, SaveFitsChoice& c) {
            c.bitsPixel = DataTypeReal32;
            return 1;
        };
        SetFileWriteUi(ui);
        // saveName is still empty, so the file dialog counts as cancelled and the answer is 1. In
        // this message 0 means saved.
        QCOMPARE(msg::send_message(host.MainWindow(), WM_SAVE_IMAGE_AS_NEW_FILE,
                                   reinterpret_cast<msg::WPARAM>(result.get()), 0),
                 msg::LRESULT{1});
        // New1.fts is taken by the document made above, so the proposal is the next number.
        QCOMPARE(prompter.asked.back(), std::string("save New2.fts"));
        prompter.saveName = (dir.path() + "/saved.fts").toStdString();
        QCOMPARE(msg::send_message(host.MainWindow(), WM_SAVE_IMAGE_AS_NEW_FILE,
                                   reinterpret_cast<msg::WPARAM>(result.get()), 0),
                 msg::LRESULT{0});
        SetFileWriteUi(before);
        // Saving works through a document of its own, which must be gone after the cancelled call
        // and after the successful one, with its window.
        QCOMPARE(host.Documents().GetDocumentCount(), 2);
        QCOMPARE(frame_->MdiArea()->subWindowList().size(), 2);
        QVERIFY(QFile::exists(QString::fromStdString(prompter.saveName)));
        QProcess verify;
        // Checks the written file with a tool that shares nothing with the program's own FITS
        // code. Any exit code other than 0 fails the test.
        verify.start("fitsverify", {"-q", QString::fromStdString(prompter.saveName)});
        QVERIFY(verify.waitForFinished(30000));
        QCOMPARE(verify.exitCode(), 0);
        // A null image is refused.
        QCOMPARE(msg::send_message(host.MainWindow(), WM_SAVE_IMAGE_AS_NEW_FILE, 0, 0), msg::LRESULT{1});
        for (const auto& d : host.Documents().Documents()) d->SetModifiedFlag(false);
    }

    void backgroundChosenCentresTheFirstView() {
        static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
        ScriptedPrompter prompter;
        CDocumentHost host(*frame_, progress_->handle(), manager);
        host.SetPrompter(&prompter);
        std::shared_ptr<CZylImage> image;
        QVERIFY(host.Documents().MakeNewDocument(manager, DataTypeReal32, 3000, 2000, 1, "sky.fts", image));
        const auto doc = host.Documents().Documents().back();
        QVERIFY(!doc->DocViews().empty());
        auto* view = dynamic_cast<ImageView*>(doc->DocViews().front());
        QVERIFY(view);
        // Lets the events queued by the opening run first, so a late first layout does not undo
        // the zoom set next.
        QCoreApplication::processEvents();
        view->SetZoom(1);
        // The view writes its rectangle into r through the address in WPARAM, and r is read as
        // soon as the call returns. The rectangle is in image pixels, so it can be compared with
        // the background rectangles.
        const auto visible = [&] {
            Rect r{};
            (void)msg::send_message(view->handle(), WM_GET_VISIBLE_RECT, reinterpret_cast<msg::WPARAM>(&r), 0);
            return r;
        };
        // Edges that coincide count as inside, so a rectangle holds itself.
        const auto holds = [](const Rect& outer, const Rect& inner) {
            return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
                   outer.bottom >= inner.bottom;
        };
        // 128 by 128 pixels near the top left corner of the 3000 by 2000 image.
        const Rect sky{200, 150, 328, 278};
        const Rect first = visible();
        // Makes sure that the view has to move. Centred at 1500 and less than 2000 wide, it begins
        // to the right of 500, while the rectangle ends at 328. If it were visible already, the
        // later check would pass without any scrolling.
        QVERIFY2(first.Width() < 2000 && !holds(first, sky), "the view shows the image's middle at 100 %");
        // An empty rectangle is ignored.
        const Rect empty{5, 5, 5, 9};
        QCOMPARE(msg::send_message(host.MainWindow(), WM_BKG_RECT_CHOSEN, 0, reinterpret_cast<msg::LPARAM>(&empty)),
                 msg::LRESULT{0});
        // The rectangle from 5 to 5 has no width, so neither the image nor the view may take
        // anything from it.
        QVERIFY(!doc->GetImage()->IsValidBkgRect(0));
        QCOMPARE(visible(), first);
        // A found one: the view moves onto it and it becomes the image's
        // background rectangle.
        QCOMPARE(msg::send_message(host.MainWindow(), WM_BKG_RECT_CHOSEN, 0, reinterpret_cast<msg::LPARAM>(&sky)),
                 msg::LRESULT{0});
        QVERIFY(doc->GetImage()->IsValidBkgRect(0));
        QCOMPARE(doc->GetImage()->GetBkgRect(0), sky);
        QVERIFY2(holds(visible(), sky), "the view shows the rectangle");
        // Another image window activated while the dialog runs: the
        // rectangle found on the dialog's image goes to that image's
        // document, never to the active one.
        std::shared_ptr<CZylImage> otherImage;
        // Making the second document also activates it, and that sets up the case: the rectangle
        // belongs to an image that is no longer in front.
        QVERIFY(host.Documents().MakeNewDocument(manager, DataTypeReal32, 3000, 2000, 1, "other.fts", otherImage));
        const auto other = host.Documents().Documents().back();
        QCOMPARE(host.ActiveDocument(), other);
        auto* otherView = dynamic_cast<ImageView*>(other->DocViews().front());
        QVERIFY(otherView);
        QCoreApplication::processEvents();
        otherView->SetZoom(1);
        const auto visibleIn = [](ImageView* v) {
            Rect r{};
            (void)msg::send_message(v->handle(), WM_GET_VISIBLE_RECT, reinterpret_cast<msg::WPARAM>(&r), 0);
            return r;
        };
        const Rect otherFirst = visibleIn(otherView);
        const Rect corner{2700, 1750, 2764, 1814};
        // Both views must start away from the corner, or it could not be seen which of them moved.
        QVERIFY(!holds(visible(), corner) && !holds(otherFirst, corner));
        // WPARAM now names the image on which the rectangle was found. The earlier messages sent 0
        // there, while sky.fts was the only document open.
        QCOMPARE(msg::send_message(host.MainWindow(), WM_BKG_RECT_CHOSEN,
                                   reinterpret_cast<msg::WPARAM>(doc->GetImage().get()),
                                   reinterpret_cast<msg::LPARAM>(&corner)),
                 msg::LRESULT{0});
        QCOMPARE(doc->GetImage()->GetBkgRect(0), corner);
        QVERIFY2(holds(visible(), corner), "the dialog's image's view shows the rectangle");
        QVERIFY2(!other->GetImage()->IsValidBkgRect(0), "the active image got the rectangle");
        // The view in front has not moved by a pixel, which shows that the message did not reach
        // it.
        QCOMPARE(visibleIn(otherView), otherFirst);
        other->SetModifiedFlag(false);
        doc->SetModifiedFlag(false);
    }

    // A window made over the active image and then closed, or sent "next"
    // (the mask maker's window does both), gives the front back to the image
    // that was active before it, not to the oldest window.
    void aWindowMadeOverTheActiveOneGivesItBack() {
        static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
        ScriptedPrompter prompter;
        CDocumentHost host(*frame_, progress_->handle(), manager);
        host.SetPrompter(&prompter);
        // A new document's window becomes the active one, so the active window is the one just
        // made. Null means that no document could be made.
        const auto make = [&](const char* title) {
            std::shared_ptr<CZylImage> image;
            const auto doc = host.Documents().MakeNewDocument(manager, DataTypeReal32, 4, 4, 1, title, image);
            return doc ? frame_->MdiArea()->activeSubWindow() : nullptr;
        };
        QMdiArea* area = frame_->MdiArea();
        QMdiSubWindow* a = make("a.fts");
        QMdiSubWindow* b = make("b.fts");
        QVERIFY(a && b && area->activeSubWindow() == b);
        // Two rounds over the same start: first the new window is sent behind with "next", then
        // another one is closed. After both, b must be in front.
        for (const bool close : {false, true}) {
            QMdiSubWindow* made = make(close ? "closed.fts" : "next.fts");
            QVERIFY(made && made != b);
            if (close) {
                CDocumentHost::DocumentOf(made)->OnCloseDocument();
                QCOMPARE(area->subWindowList().size(), 2);
            } else {
                (void)msg::send_message(host.MainWindow(), WM_MDINEXT, 0, 0);
                // The made window went behind the others.
                QCOMPARE(area->subWindowList(QMdiArea::StackingOrder).front(), made);
            }
            QCOMPARE(area->activeSubWindow(), b);
            // In the first round the window is still open behind the others. Closing it leaves
            // just a and b for the second round, and must not change the front either.
            if (!close) CDocumentHost::DocumentOf(made)->OnCloseDocument();
            QCOMPARE(area->activeSubWindow(), b);
        }
        // Sent again and again, "next" brings every window to the front in
        // turn.
        QMdiSubWindow* c = make("c.fts");
        std::vector<QMdiSubWindow*> fronts;
        for (int i = 0; i < 3; ++i) {
            (void)msg::send_message(host.MainWindow(), WM_MDINEXT, 0, 0);
            fronts.push_back(area->activeSubWindow());
        }
        // The stack starts as a, b, c from bottom to top, and each "next" puts the front window at
        // the bottom. c goes down and b shows, b goes down and a shows, a goes down and c is back
        // in front.
        QCOMPARE(fronts, (std::vector<QMdiSubWindow*>{b, a, c}));
        for (const auto& d : host.Documents().Documents()) d->SetModifiedFlag(false);
    }

    void fullScreenGivesBackTheBarsAndTheChildWindowsState() {
        static const std::shared_ptr<CVmManager> manager = CVmManager::Create();
        ScriptedPrompter prompter;
        CDocumentHost host(*frame_, progress_->handle(), manager);
        host.SetPrompter(&prompter);
        for (const char* title : {"a.fts", "b.fts"}) {
            std::shared_ptr<CZylImage> image;
            QVERIFY(host.Documents().MakeNewDocument(manager, DataTypeReal32, 4, 4, 1, title, image));
        }
        QMdiArea* area = frame_->MdiArea();
        QMdiSubWindow* a = area->subWindowList()[0];
        QMdiSubWindow* b = area->subWindowList()[1];
        // One bar is shown and one hidden before the switch. Simply showing all bars at the end
        // would bring back the hidden one and fail.
        QToolBar* shownBar = frame_->ToolBar(0);
        QToolBar* hiddenBar = frame_->ToolBar(1);
        shownBar->show();
        hiddenBar->hide();
        // Compared whole at the end, because full screen paints the area black for its time.
        const QBrush background = area->background();
        CFullScreen full(*frame_);
        struct Case {
            QMdiSubWindow* active;
            bool maximisedBefore;
        };
        // One window starts in normal size and one maximised, since both look the same in full
        // screen. On the way back the first must shrink and the second must stay maximised.
        for (const Case& c : {Case{a, false}, Case{b, true}}) {
            if (c.maximisedBefore) c.active->showMaximized();
            area->setActiveSubWindow(c.active);
            full.Toggle();
            QVERIFY(full.IsOn());
            QVERIFY(c.active->isMaximized());
            QVERIFY(!shownBar->isVisible());
            QVERIFY(!frame_->statusBar()->isVisible());
            QCOMPARE(area->background().color(), QColor(Qt::black));
            // The same call switches back, so the state kept by the first call has to be there for
            // the second, and the next turn of the loop starts clean.
            full.Toggle();
            QVERIFY(!full.IsOn());
            QCOMPARE(c.active->isMaximized(), c.maximisedBefore);
            QVERIFY(shownBar->isVisible());
            QVERIFY(!hiddenBar->isVisible());
            QVERIFY(frame_->statusBar()->isVisible());
            QCOMPARE(area->background(), background);
        }
    }

    void webPagesComeFromTheSettingsAndTheUpdatePageCarriesTheVersion() {
        const QUrl update = WebPageUrl(23304);
        // The test has not written a version yet, so this is the value used without a setting.
        QCOMPARE(QUrlQuery(update).queryItemValue("ver"), QString("10.0"));
        // The value holds a space, a letter outside ASCII, and "&" and "=". Put into the address
        // unescaped, "&x=1" would end the version there and start a query item called x.
        QVERIFY(CRegistry::Write("General", "Updater", std::string("10.2 β&x=1")) == 1);
        // The address already has a query of its own. The version must be added to it, so lang=ja
        // has to survive.
        QVERIFY(CRegistry::Write("General", "UpdatePageUrl", std::string("https://updates.test/check?lang=ja")) == 1);
        const QUrl changed = WebPageUrl(23304);
        QCOMPARE(changed.host(), QString("updates.test"));
        // The value is one query item, whatever characters it holds.
        QCOMPARE(QUrlQuery(changed).queryItemValue("ver", QUrl::FullyDecoded), QString::fromUtf8("10.2 β&x=1"));
        QCOMPARE(QUrlQuery(changed).queryItemValue("lang"), QString("ja"));
        QVERIFY(!QUrlQuery(changed).hasQueryItem("x"));
        QVERIFY(WebPageUrl(23300).isValid());
        // Only the update page gets the version. This one is a plain address without that item.
        QVERIFY(!QUrlQuery(WebPageUrl(23300)).hasQueryItem("ver"));
        // A number that belongs to no page gives an empty address and not some default page.
        QVERIFY(WebPageUrl(1).isEmpty());
        (void)CRegistry::DeleteValue("General", "Updater");
        (void)CRegistry::DeleteValue("General", "UpdatePageUrl");
    }

    void pageSetupDialogKeepsItsFieldsApartAndRefusesBadScales() {
        // Two pixels wide and one high, so at 100 % the page shows it 0.2 mm by 0.1 mm.
        auto grey = MakeImage({{0.f, 1.f}}, 2, 0.0, 1.0);
        PrintSettings settings;
        const PrintSource doc{grey, &settings};
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(254);  // 10 printer pixels a millimetre
        CLumivexPageSetupDialog dialog(doc, printer);
        // In the themed dialogs' look.
        const QStringList unthemed = lumivex::test::UnthemedParts(&dialog);
        QVERIFY2(unthemed.isEmpty(), qPrintable(unthemed.join("\n")));
        // The default scale of 10000 in the settings shows as 100, since the setting counts
        // hundredths of a percent.
        QCOMPARE(dialog.ScaleEdit()->text(), QString("100"));
        dialog.WidthEdit()->clear();
        // Typed key by key as a user would do it, because a field changed by typing updates the
        // other two. The field being typed in must not be rewritten meanwhile, or the cursor and
        // the digits would jump.
        QTest::keyClicks(dialog.WidthEdit(), "10");
        // 10 mm over a 0.2 mm wide image: 5000 %; the 0.1 mm height follows,
        // the width keeps what was typed.
        QCOMPARE(dialog.ScaleEdit()->text(), QString("5000"));
        // 0.1 mm at 5000 % is 5.0 mm. The computed field shows a decimal, while the typed one
        // keeps its plain 10.
        QCOMPARE(dialog.HeightEdit()->text(), QString("5.0"));
        QCOMPARE(dialog.WidthEdit()->text(), QString("10"));

        std::vector<std::string> messages;
        SetMessageHandler([&](const std::string& text, unsigned) {
            messages.push_back(text);
            return 1;
        });
        dialog.ScaleEdit()->setText("0");
        // The dialog has to be visible first: the check after accept() tells a refusal from an
        // accepted dialog by whether the window is still open.
        dialog.show();
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(messages, std::vector<std::string>{ScaleRangeText()});
        // Neither the 5000 worked out from the width nor the refused 0 has reached the settings.
        // They are written only when the dialog is accepted with a scale in range.
        QCOMPARE(settings.scale, 10000);
        dialog.ScaleEdit()->setText("12.5");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // 12.5 % is stored as 1250 hundredths, so the fraction is not lost in the whole number.
        QCOMPARE(settings.scale, 1250);
        SetMessageHandler({});
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtProgram>(argc, argv, "program-run"); }

#include "test_qt_program.moc"
