/*
 * Asks for the title of a new image and keeps it in m_strTitle. DoDataExchange moves the text
 * between the edit box and that string and rejects one that is too long. CheckValue goes further
 * and applies the title rules, including a test that the title is not yet taken, whereas accept
 * repeats the length check before closing.
 */
#include "qordbt/qt/DlgBcpNewImage.h"

#include "qordbt/BatchText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/NameDialogModels.h"
#include "qordcm/QorDoc.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>

namespace lumivex::bt {

namespace {

constexpr const char* kTooLong = "タイトルは 128 文字以内で入力してください。";

}  // namespace

CDlgBcpNewImage::CDlgBcpNewImage(QWidget* parent) : CDlgBcpNewImage(kTemplate, parent) {}

CDlgBcpNewImage::CDlgBcpNewImage(unsigned templateId, QWidget* parent) : CQorDialog(templateId, parent) {
    setWindowTitle(QString::fromStdString(LoadString(IDS_NEW_IMAGE)));
    auto* grid = new QGridLayout(this);
    auto* label = new lumivex::CQorStatic(QString::fromUtf8("タイトル(&T)："), this);
    label->setProperty(lumivex::kControlIdProperty, int(kStcTitle));
    edit_ = new lumivex::CQorEdit(this);
    edit_->setProperty(lumivex::kControlIdProperty, int(kEdtTitle));
    edit_->setMinimumWidth(240);
    label->setBuddy(edit_);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edit_, 0, 1);
    grid->addWidget(CreateButtonBox(true), 1, 0, 1, 2);
}

CDlgBcpNewImage::~CDlgBcpNewImage() = default;

bool CDlgBcpNewImage::DoDataExchange(bool save) {
    if (!save) {
        edit_->setText(QString::fromStdString(m_strTitle));
        return true;
    }
    const QString text = edit_->text();
    // size() counts UTF-16 units, not the UTF-8 bytes stored below: ten kanji count as 10 here but
    // take 30 bytes in m_strTitle. On failure m_strTitle keeps its former value.
    if (text.size() > kMaxTitle) {
        (void)ShowMessage(kTooLong, MB_OK | MB_ICONWARNING);
        edit_->setFocus();
        return false;
    }
    m_strTitle = text.toStdString();
    return true;
}

// Returns 1 to accept and 0 to refuse. A length failure has already shown its message, so it ends
// here without a second one.
int CDlgBcpNewImage::CheckValue() {
    if (!DoDataExchange(true)) return 0;
    // A caller may supply unique_ to replace the lookup among the documents.
    const DialogVerdict verdict = NewImageRules::CheckTitle(
        m_strTitle, unique_ ? unique_ : [](const std::string& t) { return CQorDoc::IsUniqueTitle(t) != 0; });
    if (verdict.Accepted()) return 1;
    (void)ShowMessage(verdict.text, MB_OK);
    return 0;
}

void CDlgBcpNewImage::UpdateRegistry(int bSave, const char* section) {
    CQorDialog::UpdateRegistry(bSave, section ? section : kSection);
}

bool CDlgBcpNewImage::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    (void)AttachControls();
    // A caption set by the caller takes the place of the constructor's default title.
    if (!m_strCaption.empty()) setWindowTitle(QString::fromStdString(m_strCaption));
    (void)DoDataExchange(false);
    // Selecting the text lets the first keystroke replace the suggested title.
    edit_->selectAll();
    return focus;
}

void CDlgBcpNewImage::accept() {
    if (!DoDataExchange(true)) return;
    CQorDialog::accept();
}

}  // namespace lumivex::bt
