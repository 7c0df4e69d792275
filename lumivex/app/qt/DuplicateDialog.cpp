/*
 * Builds a one-field title prompt and vets the entry when OK is pressed. The title passes two
 * gates in order, refusal and then replacement, each working through a callback given to the
 * constructor. m_strTitle changes after both have passed, so a cancelled dialog still holds the
 * proposal.
 */
#include "DuplicateDialog.h"

#include "lumivex/FrameCommands.h"

#include <QFormLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>

namespace lumivex {

CDlgDuplicate::CDlgDuplicate(std::string sourceTitle, std::string folder, const std::string& title, IsOpen isOpen,
                             Message message, Ask ask, QWidget* parent)
    : CQorDialog(kTemplate, parent),
      m_strTitle(title),
      source_(std::move(sourceTitle)),
      folder_(std::move(folder)),
      isOpen_(std::move(isOpen)),
      message_(std::move(message)),
      ask_(std::move(ask)) {
    setObjectName("DlgDuplicate");
    setWindowTitle(QString::fromUtf8("複製"));
    auto* form = new QFormLayout(this);
    // A title longer than the edit holds starts empty rather than cut: the
    // cut title would name a file nobody chose.
    const QString shown = QString::fromStdString(title);
    // Both sides count UTF-16 units, as setMaxLength does: 128 are shown, 129 leave the edit
    // empty.
    edit_ = new QLineEdit(shown.size() <= kTitleLength ? shown : QString(), this);
    edit_->setObjectName("DuplicateTitle");
    edit_->setMaxLength(kTitleLength);
    edit_->setMinimumWidth(260);
    auto* label = new QLabel(QString::fromUtf8("タイトル(&T)："), this);
    label->setBuddy(edit_);
    form->addRow(label, edit_);
    form->addRow(CreateButtonBox(false));
    AttachControls();
    edit_->selectAll();
}

void CDlgDuplicate::accept() {
    const std::string title = edit_->text().toStdString();
    const std::string refusal = DuplicateTitleRefusal(title, source_, folder_, isOpen_);
    if (!refusal.empty()) {
        if (message_) message_(refusal);
        edit_->setFocus();
        return;
    }
    const std::string question = DuplicateReplaceQuestion(title, folder_);
    // Without an ask_ callback the question counts as answered No, so no file is replaced unasked.
    if (!question.empty() && !(ask_ && ask_(question))) {
        edit_->setFocus();
        return;
    }
    m_strTitle = title;
    CQorDialog::accept();
}

// The caller's section is ignored in favour of kSection.
void CDlgDuplicate::UpdateRegistry(int bSave, const char* /*section*/) { CQorDialog::UpdateRegistry(bSave, kSection); }

}  // namespace lumivex
