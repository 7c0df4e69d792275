#include "lumivex/qt/DocumentDialogs.h"

#include "qorcst/qt/QorMessageBox.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qorios/FileIoUi.h"
#include "qorios/qt/FileNameDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// A row of buttons none of which is a default button, so that Enter
// chooses nothing by itself.
QPushButton* AddButton(QDialog* dialog, QHBoxLayout* row, const char* text, int id) {
    auto* b = new QPushButton(QString::fromUtf8(text), dialog);
    b->setProperty(kControlIdProperty, id);
    b->setAutoDefault(false);
    b->setDefault(false);
    QObject::connect(b, &QPushButton::clicked, dialog, [dialog, id] { dialog->done(id); });
    row->addWidget(b);
    return b;
}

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
    text_ = new QLabel(QString::fromStdString(question), this);
    text_->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout;
    buttons_[0] = AddButton(this, row, "はい(&Y)", kYes);
    buttons_[1] = AddButton(this, row, "いいえ(&N)", kNo);
    buttons_[2] = AddButton(this, row, "すべていいえ(&A)", kNoToAll);
    buttons_[3] = AddButton(this, row, "キャンセル", kCancel);
    buttons_[2]->setEnabled(allowNoToAll);
    auto* all = new QVBoxLayout(this);
    all->addWidget(text_);
    all->addLayout(row);
}

QPushButton* CDlgCloseMsg::Button(int id) const { return Find(buttons_, 4, id); }

QString CDlgCloseMsg::Question() const { return text_->text(); }

CDlgCreateNew::CDlgCreateNew(const NewImageRequest& request, bool withSize, const std::string& note, QWidget* parent)
    : CQorDialog(withSize ? 7006 : 7008, parent) {
    setWindowTitle(QString::fromUtf8(withSize ? "新規画像サイズ" : "新規作成"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    title_ = new QLineEdit(QString::fromStdString(request.title), this);
    width_ = new QSpinBox(this);
    height_ = new QSpinBox(this);
    for (QSpinBox* box : {width_, height_}) box->setRange(1, kMaxSide);
    width_->setValue(request.width);
    height_->setValue(request.height);
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("タイトル(&T)"), title_);
    form->addRow(QString::fromUtf8("幅(&W)"), width_);
    form->addRow(QString::fromUtf8("高さ(&H)"), height_);
    if (withSize) {
        note_ = new QLabel(QString::fromStdString(note), this);
        note_->setTextFormat(Qt::PlainText);
        form->addRow(note_);
    } else {
        colour_ = new QCheckBox(QString::fromUtf8("カラー(&C)"), this);
        colour_->setChecked(request.colour);
        form->addRow(colour_);
    }
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(CreateButtonBox(false));
}

NewImageRequest CDlgCreateNew::Request() const {
    NewImageRequest r;
    r.title = title_->text().toStdString();
    r.width = width_->value();
    r.height = height_->value();
    r.colour = colour_ && colour_->isChecked();
    return r;
}

int CQtDocPrompter::MessageBox(const std::string& text, unsigned type, unsigned /*helpId*/) {
    return showMessage(parent_, text, type);
}

int CQtDocPrompter::AskHistoryTarget() {
    CDlgHistory3State dialog(parent_);
    return dialog.exec();
}

int CQtDocPrompter::AskCloseMessage(const std::string& question, bool allowNoToAll) {
    CDlgCloseMsg dialog(question, allowNoToAll, parent_);
    return dialog.exec();
}

bool CQtDocPrompter::AskNewImage(NewImageRequest& request) {
    CDlgCreateNew dialog(request, false, std::string(), parent_);
    if (dialog.exec() != QDialog::Accepted) return false;
    request = dialog.Request();
    return true;
}

bool CQtDocPrompter::AskNewImageWithSize(NewImageRequest& request, const std::string& note) {
    CDlgCreateNew dialog(request, true, note, parent_);
    if (dialog.exec() != QDialog::Accepted) return false;
    const bool colour = request.colour;
    request = dialog.Request();
    request.colour = colour;
    return true;
}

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
