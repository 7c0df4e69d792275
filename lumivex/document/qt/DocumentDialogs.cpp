/*
 * Puts the document code's questions to the user as modal dialogs and returns the answers. The
 * prompter builds a dialog on the stack, runs it and passes on its result; for the two question
 * dialogs here that result is the id of the pressed button. For a new image, the request is copied
 * into the dialog and copied back just when the user has confirmed, so a cancelled dialog leaves
 * it unchanged. File names and file errors go on to shared functions.
 */
#include "lumivex/qt/DocumentDialogs.h"

#include "lumivex/CloseMessageLayout.h"
#include "qordcm/qt/NameDialogs.h"

#include "qorcst/qt/ButtonMnemonics.h"
#include "qorcst/qt/QorMessageBox.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qorios/FileIoUi.h"
#include "qorios/qt/FileNameDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// A row of buttons none of which is a default button, so that Enter
// chooses nothing by itself.
QPushButton* AddButton(QDialog* dialog, QHBoxLayout* row, const char* text, int id) {
    auto* b = new QPushButton(QString::fromUtf8(text), dialog);
    // The id is stored on the button as well as captured below, because Find looks buttons up by
    // this property.
    b->setProperty(kControlIdProperty, id);
    // Push buttons in a QDialog are auto-default unless told otherwise, so clearing the default
    // flag alone would not be enough.
    b->setAutoDefault(false);
    b->setDefault(false);
    // The id itself becomes the result of exec(), with no mapping to accepted or rejected.
    QObject::connect(b, &QPushButton::clicked, dialog, [dialog, id] { dialog->done(id); });
    row->addWidget(b);
    return b;
}

// Gives null for an id that no button has; empty slots are skipped.
QPushButton* Find(QPushButton* const* buttons, int count, int id) {
    for (int i = 0; i < count; ++i)
        if (buttons[i] && buttons[i]->property(kControlIdProperty).toInt() == id) return buttons[i];
    return nullptr;
}

}  // namespace

CDlgHistory3State::CDlgHistory3State(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(QString::fromUtf8("ルミベクス"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setProperty(kControlIdProperty, kIconId);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(32, 32));
    auto* text = new QLabel(QString::fromUtf8("新しい画像処理を追加します。\n現在のウィンドウを残したまま、新しい"
                                              "画像ウィンドウに複製して処理を追加しますか？"),
                            this);
    text->setProperty(kControlIdProperty, kTextId);
    // Plain text keeps Qt from guessing at markup in the message; the line break in it still
    // works.
    text->setTextFormat(Qt::PlainText);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text, 1);
    auto* row = new QHBoxLayout;
    buttons_[0] = AddButton(this, row, "新しいウィンドウで処理を追加する(&Y)", kNewWindow);
    buttons_[1] = AddButton(this, row, "現在の画像の最後に処理を追加する(&N)", kAtEnd);
    buttons_[2] = AddButton(this, row, "キャンセル(&C)", kCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(row);
}

QPushButton* CDlgHistory3State::Button(int id) const { return Find(buttons_, 3, id); }

CDlgCloseMsg::CDlgCloseMsg(const std::string& question, bool allowNoToAll, QWidget* parent)
    : CQorDialog(kTemplate, parent) {
    setWindowTitle(QString::fromUtf8("ルミベクス"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* icon = new QLabel(this);
    icon->setProperty(kControlIdProperty, kIconId);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(32, 32));
    text_ = new QLabel(this);
    text_->setProperty(kControlIdProperty, kTextId);
    // The question comes from the caller, so it is shown literally even if it looks like markup.
    text_->setTextFormat(Qt::PlainText);
    // The line breaks are worked out below; wrapping by Qt could break the text in other places
    // than those the size was computed for.
    text_->setWordWrap(false);
    // The static holds two lines of a short question; a longer one is
    // measured in the static's font and the static grows to hold it.
    const QFontMetrics fm(text_->font());
    // The starting size is 300 pixels by two lines; with a line spacing of 18 that is 300 by 36.
    const Rect base{0, 0, 300, 2 * fm.lineSpacing()};
    // Widths are measured one code point at a time. Going through fromUcs4 keeps a character
    // beyond U+FFFF whole, where a single QChar would hold half of it.
    const CloseMessageText broken = BreakCloseMessage(
        question, [&fm](char32_t c) { return fm.horizontalAdvance(QString::fromUcs4(&c, 1)); }, fm.leading());
    const CloseMessageGeometry g = LayOutCloseMessage(broken.width, base);
    // If the layout kept the starting rectangle, the question is shown as it came; the text with
    // added breaks is used just when the rectangle has changed.
    text_->setText(QString::fromStdString(g.text == base ? question : broken.text));
    text_->setFixedSize(g.text.right - g.text.left, g.text.bottom - g.text.top);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text_, 1);
    auto* row = new QHBoxLayout;
    buttons_[0] = AddButton(this, row, "はい(&Y)", kYes);
    buttons_[1] = AddButton(this, row, "いいえ(&N)", kNo);
    buttons_[2] = AddButton(this, row, "すべていいえ(&A)", kNoToAll);
    buttons_[3] = AddButton(this, row, "キャンセル", kCancel);
    // The button stays in its place but is greyed out when there is nothing to apply the answer to
    // all for.
    buttons_[2]->setEnabled(allowNoToAll);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(row);
}

// Sounds as the dialog is being initialised, before the base class does its part.
bool CDlgCloseMsg::OnInitDialog() {
    QApplication::beep();
    return CQorDialog::OnInitDialog();
}

bool CDlgCloseMsg::event(QEvent* e) {
    // F1 is taken at both stages. Accepting the ShortcutOverride stops Qt from running a shortcut
    // bound to the key, and the key press that follows is then swallowed here, so it does not
    // reach the base class.
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
            e->accept();
            return true;
        }
    }
    // The answers' letters without ALT, as in the message boxes.
    if (e->type() == QEvent::KeyPress && PressButtonMnemonic(this, static_cast<QKeyEvent*>(e))) return true;
    return CQorDialog::event(e);
}

QPushButton* CDlgCloseMsg::Button(int id) const { return Find(buttons_, 4, id); }

QString CDlgCloseMsg::Question() const { return text_->text(); }

int CQtDocPrompter::MessageBox(const std::string& text, unsigned type, unsigned /*helpId*/) {
    return showMessage(parent_, text, type);
}

// The result is the id given to AddButton: kNewWindow, kAtEnd or kCancel.
int CQtDocPrompter::AskHistoryTarget() {
    CDlgHistory3State dialog(parent_);
    return dialog.exec();
}

int CQtDocPrompter::AskCloseMessage(const std::string& question, bool allowNoToAll) {
    CDlgCloseMsg dialog(question, allowNoToAll, parent_);
    return dialog.exec();
}

bool CQtDocPrompter::AskNewImage(NewImageRequest& request) {
    CDlgCreateNew dialog(parent_);
    dialog.m_strTitle = request.title;
    dialog.m_nWidth = request.width;
    dialog.m_nHeight = request.height;
    // The dialog keeps the colour choice as an integer; it is turned back into a bool after OK,
    // where any nonzero value counts as colour.
    dialog.m_bColor = request.colour ? 1 : 0;
    if (dialog.exec() != CQorDialog::IDOK) return false;
    request.title = dialog.m_strTitle;
    request.width = dialog.m_nWidth;
    request.height = dialog.m_nHeight;
    request.colour = dialog.m_bColor != 0;
    return true;
}

// Asks for title and size and shows the note as a caption. The colour setting of the request is
// neither shown nor changed.
bool CQtDocPrompter::AskNewImageWithSize(NewImageRequest& request, const std::string& note) {
    CDlgNewImageWithSize dialog(parent_);
    dialog.m_strTitle = request.title;
    dialog.m_strCaption = note;
    dialog.m_nWidth = request.width;
    dialog.m_nHeight = request.height;
    // The dialog's OK takes any values; the size is asked again until it
    // is one an image can have.
    for (;;) {
        // Cancel ends the loop on any round, before anything has been written to the request.
        if (dialog.exec() != CQorDialog::IDOK) return false;
        if (dialog.CheckValue() != 0) break;
    }
    request.title = dialog.m_strTitle;
    request.width = dialog.m_nWidth;
    request.height = dialog.m_nHeight;
    return true;
}

// The lumivex:: in the call is needed: the plain name would find this method first, not the free
// function. The same holds for FileioMsgBox below.
bool CQtDocPrompter::GetSaveImageFileName(std::string& path, bool /*saveableFormat*/) {
    // The front's save dialog completes the extension and asks before an
    // existing file is replaced.
    return lumivex::GetSaveImageFileName(path) != 0;
}

void CQtDocPrompter::FileioMsgBox(int code, const std::string& file, unsigned icon) {
    lumivex::FileioMsgBox(msg::WindowHandle(), code, ApplicationName(), file, icon);
}

void CQtDocPrompter::DocumentCreationFailed() {
    (void)showMessage(parent_, "空のドキュメントを作成できませんでした。", MB_OK | MB_ICONWARNING);
}

}  // namespace lumivex
