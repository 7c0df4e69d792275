// The Python console dialog offscreen, on an interpreter of its own: its
// texts, Enter from the input line and from the pane, a failure keeping the
// input, and Escape leaving it open.
#include <pybind11/embed.h>

#include "InterpreterDialog.h"
#include "QtTestMain.h"

#include "qorcst/qt/QorControls.h"
#include "zylpyt/Interpreter.h"

#include <QPushButton>
#include <QTest>

#include <memory>

// Drives one dialog through a single test slot, from its first showing to its closing. The dialog,
// its input line and its pane are shared by all the steps, so each step starts from the text the
// one before it left.
class QtConsoleTests : public QObject {
    Q_OBJECT
private slots:
    void runsInputAndKeepsOpen() {
        // Evaluated before the dialog exists, so the pane's first text, ">>> import sys", can only
        // come from what the interpreter ran earlier.
        auto interpreter = std::make_shared<lumivex::CInterpreter>(lumivex::CInterpreter::BuiltinModules{});
        (void)interpreter->evaluate("import sys");
        lumivex::CDlgInterpreter dialog(interpreter);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QString("Python"));
        QCOMPARE(dialog.RunButton()->text(), QString("?"));
        auto* close = qobject_cast<QPushButton*>(dialog.GetDlgItem(lumivex::CQorDialog::IDCANCEL));
        QVERIFY(close);
        QCOMPARE(close->text(), QString::fromUtf8("閉じる(&C)"));
        QVERIFY(dialog.Pane()->isReadOnly());
        QCOMPARE(dialog.Pane()->toPlainText(), QString(">>> import sys\n"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.Input()));
        // QFont() is the application's default font, so the check is relative and holds for any
        // default size.
        QVERIFY(dialog.Pane()->font().pointSizeF() > QFont().pointSizeF());

        struct Row {
            const char* input;
            QWidget* enterIn;
            const char* paneEnd;
            const char* inputAfter;
        };
        // Order matters: the failing row is last because the Run click after the loop works on the
        // "1/0" it leaves in the input. " y = 5 " is echoed without its outer spaces and, being an
        // assignment, adds no result line, while 6*7 adds 42.
        const Row rows[] = {
            {"6*7", dialog.Input(), ">>> 6*7\n42\n", ""},
            {" y = 5 ", dialog.Pane(), ">>> y = 5\n", ""},
            {"1/0", dialog.Input(), "ZeroDivisionError: division by zero\n\n", "1/0"},
        };
        for (const Row& row : rows) {
            dialog.Input()->setText(QString::fromUtf8(row.input));
            QTest::keyClick(row.enterIn, Qt::Key_Return);
            // The pane accumulates output, so only its end is compared; the row's input names the
            // row in a failure message.
            QVERIFY2(dialog.Pane()->toPlainText().endsWith(QString::fromUtf8(row.paneEnd)), row.input);
            QCOMPARE(dialog.Input()->text(), QString::fromUtf8(row.inputAfter));
        }
        QTest::mouseClick(dialog.RunButton(), Qt::LeftButton);
        QVERIFY(dialog.Pane()->toPlainText().endsWith("ZeroDivisionError: division by zero\n\n"));
        // A plain QDialog is rejected by Escape, which would hide it here.
        QTest::keyClick(dialog.Input(), Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtConsoleTests>(argc, argv, "lumivex-app-console"); }
#include "test_qt_console.moc"
