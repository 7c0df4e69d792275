/*
 * Shows a Python console over ConsoleModel, which holds the input, the pane's text and the
 * running. Enter, caught by the event filter or by keyPressEvent, and the run button lead to
 * RunInput, which hands the typed text to the model and shows the result. ShowPane copies the
 * model's text into the read-only pane.
 */
#include "InterpreterDialog.h"

#include "qorcst/qt/QorControls.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>

namespace lumivex {

namespace {

// Qt tells the main Return key from the keypad's Enter; both count here.
bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

}  // namespace

// model_ is built from the member interpreter_, not from the parameter, which has been moved from
// by then. This relies on interpreter_ being declared before model_.
CDlgInterpreter::CDlgInterpreter(std::shared_ptr<CInterpreter> interpreter, QWidget* parent)
    : CQorDialog(kTemplate, parent), interpreter_(std::move(interpreter)), model_(interpreter_) {
    setWindowTitle(QStringLiteral("Python"));
    pane_ = new CQorRichEditCtrl(this);
    pane_->setProperty(kControlIdProperty, kPane);
    pane_->setReadOnly(true);
    pane_->setAcceptRichText(false);
    pane_->setFocusPolicy(Qt::ClickFocus);
    pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    input_ = new CQorEdit(this);
    input_->setProperty(kControlIdProperty, kInput);
    run_ = new CQorButton(QStringLiteral("?"), this);
    run_->setProperty(kControlIdProperty, kRun);
    // Neither button may become the dialog's default, or Enter could click it as well as run the
    // input.
    run_->setAutoDefault(false);
    auto* close = new CQorButton(QString::fromUtf8("閉じる(&C)"), this);
    close->setProperty(kControlIdProperty, IDCANCEL);
    close->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(pane_, 0, 0, 1, 3);
    layout->addWidget(input_, 1, 0, 1, 2);
    layout->addWidget(run_, 1, 2);
    layout->addWidget(close, 2, 1, 1, 2, Qt::AlignRight);
    layout->setColumnStretch(0, 1);
    resize(620, 360);

    connect(run_, &QPushButton::clicked, this, [this] { RunInput(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter and Escape are the dialog's wherever the focus is.
    for (QWidget* w : {static_cast<QWidget*>(pane_), pane_->viewport(), static_cast<QWidget*>(input_),
                       static_cast<QWidget*>(run_), static_cast<QWidget*>(close)})
        w->installEventFilter(this);
}

CDlgInterpreter::~CDlgInterpreter() = default;

bool CDlgInterpreter::OnInitDialog() {
    (void)CQorDialog::OnInitDialog();
    (void)AttachControls();
    run_->SetColours(0, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    // A monospaced Japanese face at 1.1 times the pane's height.
    QFont font(QStringLiteral("Noto Sans Mono CJK JP"));
    font.setStyleHint(QFont::Monospace);
    const QFont current = pane_->font();
    // A font sized in pixels reports a point size of -1, so the pixel size is scaled instead. 10
    // points become 11; 13 pixels become 14, as the fraction of 14.3 is cut off.
    if (current.pointSizeF() > 0)
        font.setPointSizeF(current.pointSizeF() * 1.1);
    else
        font.setPixelSize(static_cast<int>(current.pixelSize() * 1.1));
    pane_->setFont(font);
    model_.showHistory();
    ShowPane();
    input_->setFocus();
    return false;
}

// Answering true stops the key there, so the focused widget does not get Enter and the input runs
// once. For Escape the model's answer decides whether it is stopped.
bool CDlgInterpreter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(key)) {
            RunInput();
            return true;
        }
        if (key->key() == Qt::Key_Escape) return ConsoleModel::escape();
    }
    return CQorDialog::eventFilter(watched, event);
}

void CDlgInterpreter::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event)) {
        RunInput();
        return;
    }
    // Swallowed, because QDialog's own handling of Escape would close the dialog.
    if (event->key() == Qt::Key_Escape) return;
    CQorDialog::keyPressEvent(event);
}

// The callback given to enter shows the input in the pane before the result is there. If enter
// answers false, the pane and the input line are left as they are.
void CDlgInterpreter::RunInput() {
    model_.setInput(input_->text().toStdU16String());
    if (!model_.enter([this] {
            // The input shows while it runs.
            ShowPane();
            // Paints at once; an ordinary update would wait for the event loop.
            pane_->repaint();
        }))
        return;
    ShowPane();
    input_->setText(QString::fromStdU16String(model_.input()));
    input_->setFocus();
}

void CDlgInterpreter::ShowPane() {
    // CR LF (the error texts) is one line break, as in any text pane.
    QString text = QString::fromStdU16String(model_.pane());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Replaced only when it differs, which spares resetting the document. The comparison works
    // because toPlainText gives line breaks as a single LF, the form made above.
    if (pane_->toPlainText() != text) pane_->setPlainText(text);
    pane_->moveCursor(QTextCursor::End);
    pane_->ensureCursorVisible();
}

}  // namespace lumivex
