// The program's Qt face on the offscreen platform: the status bar as the
// target of WM_PROGRESS, ESC as the cancel key, and the guard that drops
// input while an operation runs.
#include "FrameProgress.h"

#include "lumivex/MainFrame.h"

#include "qorcim/Progress.h"
#include "qorcim/WindowMessage.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "QtTestMain.h"

#include <memory>

using namespace lumivex;

namespace {

// The text travels as a raw pointer in the LPARAM, so it must stay valid for the whole call; the
// tests pass literals. The null default is itself a case under test: BEGIN and MESSAGE sent
// without a text behave differently from those with one.
msg::LRESULT Send(const CFrameProgress& p, int code, const char* text = nullptr) {
    return msg::send_message(p.handle(), WM_PROGRESS, static_cast<msg::WPARAM>(code),
                             reinterpret_cast<msg::LPARAM>(text));
}
// Here the LPARAM is the number itself. The code alone tells the receiver how to read it, so a
// code that expects a text must go through Send, or the number would be taken for an address.
msg::LRESULT SendNumber(const CFrameProgress& p, int code, int value) {
    return msg::send_message(p.handle(), WM_PROGRESS, static_cast<msg::WPARAM>(code), value);
}

// Keeps the last text and position it was given. The test sets the cancel state directly, so a
// cancel query can be checked without any dialog on screen.
class FakeDialog : public ProgressDialogSink {
public:
    std::string text;
    // -1 tells a position that was never set from a real 0.
    int position = -1;
    bool cancelled = false;
    void set_text(const std::string& t) override { text = t; }
    void set_position(int p) override { position = p; }
    void pump_messages() override {}
    bool is_cancelled() const override { return cancelled; }
};

}  // namespace

// Qt Test runs each private slot as a test, with init and cleanup around each one. Q_OBJECT in a
// source file also needs the .moc include at the end.
class QtProgram : public QObject {
    Q_OBJECT
private:
    // Declared before progress_, which is built on this frame's raw pointer, so that default
    // destruction also drops progress_ first.
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CFrameProgress> progress_;

    QString Pane(int i) const { return frame_->GetStatusBar()->PaneText(i); }

private slots:
    // A new frame and progress for each test, so no header, text lock or cancel flag carries over
    // from the one before.
    void init() {
        frame_ = std::make_unique<CMainFrame>();
        QVERIFY(frame_->Create());
        frame_->show();
        progress_ = std::make_unique<CFrameProgress>(frame_.get());
    }
    void cleanup() {
        progress_.reset();
        frame_.reset();
    }

    void statusBarFollowsTheCodes() {
        QCOMPARE(Pane(0), QString::fromUtf8(IdlePrompt()));
        // The header's trailing space is part of the text: pane 0 is header and caption joined
        // with nothing added between them.
        Send(*progress_, PROGRESS_SET_HEADER, "[1/2] ");
        Send(*progress_, PROGRESS_BEGIN, "読込");
        QCOMPARE(Pane(0), QString::fromUtf8("[1/2] 読込"));
        QVERIFY(frame_->GetStatusBar()->IsProgressShown());
        // Taken after BEGIN, so that only the three positions below count. 40 sets the control,
        // the second 40 does not, and 140 does, ending at 100.
        const int sets = progress_->ProgressSets();
        SendNumber(*progress_, PROGRESS_POS, 40);
        SendNumber(*progress_, PROGRESS_POS, 40);
        SendNumber(*progress_, PROGRESS_POS, 140);
        QCOMPARE(frame_->GetStatusBar()->Progress()->value(), 100);
        QCOMPARE(progress_->ProgressSets(), sets + 2);  // the repeated 40 set the control once
        // A null caption keeps pane 0 and empties pane 1.
        frame_->GetStatusBar()->SetPaneText(1, "x");
        // Clearing the header does not rewrite the pane, so the old "[1/2] " still shows after the
        // BEGIN without a caption.
        Send(*progress_, PROGRESS_CLEAR_HEADER);
        Send(*progress_, PROGRESS_BEGIN);
        QCOMPARE(Pane(0), QString::fromUtf8("[1/2] 読込"));
        QCOMPARE(Pane(1), QString());
        // Frozen: the end leaves the text; thawed, a null message is the
        // idle prompt again.
        Send(*progress_, PROGRESS_LOCK_TEXT);
        // The lock holds back only the text: the progress bar still disappears at the end.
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
        QCOMPARE(Send(*progress_, PROGRESS_QUERY_CANCEL), msg::LRESULT{0});
        QTest::keyClick(frame_.get(), Qt::Key_Escape);
        QCOMPARE(Send(*progress_, PROGRESS_QUERY_CANCEL), msg::LRESULT{1});
        // The flag stays, past the end, until cancelling is set up again.
        Send(*progress_, PROGRESS_END);
        QCOMPARE(Send(*progress_, PROGRESS_QUERY_CANCEL), msg::LRESULT{1});
        QCOMPARE(Send(*progress_, PROGRESS_DISABLE_CANCEL), msg::LRESULT{0});
        (void)EscapeMonitor::consume();  // the press also reached the library loops' monitor
    }

    void attachedDialogTakesTheProgressOver() {
        FakeDialog dialog;
        Send(*progress_, PROGRESS_ENABLE_CANCEL);
        // The cast to the base comes first because the address crosses as a plain integer, and the
        // receiver can only turn it back into the type it was made from.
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
        QCOMPARE(Send(*progress_, PROGRESS_QUERY_CANCEL), msg::LRESULT{0});
        // With a dialog attached, the answer to the query comes from the dialog's own state.
        dialog.cancelled = true;
        QCOMPARE(Send(*progress_, PROGRESS_QUERY_CANCEL), msg::LRESULT{1});
        // The dialog lives on this test's stack, so it must be detached before the slot returns.
        Send(*progress_, PROGRESS_DETACH_DIALOG);
        Send(*progress_, PROGRESS_DISABLE_CANCEL);
        (void)EscapeMonitor::consume();
    }

    void busyGuardDropsInputButTheAbortControl() {
        QPushButton other("other", frame_.get());
        QPushButton abort("abort", frame_.get());
        other.move(10, 100);
        abort.move(120, 100);
        other.show();
        abort.show();
        QSignalSpy otherClicks(&other, &QPushButton::clicked);
        QSignalSpy abortClicks(&abort, &QPushButton::clicked);
        progress_->AllowWhileBusy(&abort);

        progress_->EnterBusy();
        QTest::mouseClick(&other, Qt::LeftButton);
        QTest::mouseClick(&abort, Qt::LeftButton);
        // Space presses a push button from the keyboard, so the zero below covers keys as well as
        // the mouse.
        QTest::keyClick(&other, Qt::Key_Space);
        QCOMPARE(otherClicks.count(), 0);
        QCOMPARE(abortClicks.count(), 1);
        progress_->LeaveBusy();

        QTest::mouseClick(&other, Qt::LeftButton);
        // One click, not more: input dropped while busy is lost, not replayed afterwards.
        QCOMPARE(otherClicks.count(), 1);
        // A running progress is busy by itself.
        Send(*progress_, PROGRESS_BEGIN, "x");
        // No EnterBusy was called here; BEGIN and END alone switch the state.
        QVERIFY(progress_->Busy());
        QTest::mouseClick(&other, Qt::LeftButton);
        QCOMPARE(otherClicks.count(), 1);
        Send(*progress_, PROGRESS_END);
        QVERIFY(!progress_->Busy());
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtProgram>(argc, argv, "program-run"); }

#include "test_qt_program.moc"
