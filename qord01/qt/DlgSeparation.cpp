#include "qord01/qt/DlgSeparation.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorimg/ZylImage.h"

#include "qordcm/LumivexDocInterface.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

using lumivex::dlg::SeparationModel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgSeparation::CDlgSeparation(const std::shared_ptr<CVmManager>& manager, QWidget* parent)
    : CQorImageDialog(kTemplate, parent), manager_(manager) {
    // The separation only reads its target: an undo copy made at OK would
    // exchange the target's pixels for a blank that the separation then
    // reads, and that stays in the document.
    EnableUndo(0);
    setWindowTitle(Q("RGB3色分解"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new lumivex::CQorStatic(Q("タイトル"), this));
    auto* fields = new QGridLayout;
    const char* captions[] = {"R(&R)：", "G(&G)：", "B(&B)："};
    for (std::size_t i = 0; i < 3; ++i) {
        labels_[i] = WithControlId(new lumivex::CQorStatic(Q(captions[i]), this), kLabel[i]);
        edits_[i] = WithControlId(new lumivex::CQorEdit(this), kEdit[i]);
        // The edit takes no more than a title may hold.
        edits_[i]->setMaxLength(int(SeparationModel::kMaxTitle));
        edits_[i]->setMinimumWidth(260);
        fields->addWidget(labels_[i], int(i), 0);
        fields->addWidget(edits_[i], int(i), 1);
    }
    layout->addLayout(fields);
    layout->addWidget(CreateButtonBox(true));
}

CDlgSeparation::~CDlgSeparation() = default;

bool CDlgSeparation::OnInitDialog() {
    // Before the base's initialisation, which appends the document's title
    // to the caption.
    if (!model_.rgb) {
        setWindowTitle(Q("CMY3色分解"));
        const char* captions[] = {"C(&C)：", "M(&M)：", "Y(&Y)："};
        for (std::size_t i = 0; i < 3; ++i) labels_[i]->setText(Q(captions[i]));
    }
    const bool focus = CQorImageDialog::OnInitDialog();
    model_.Propose(GetDoc() ? GetDoc()->GetTitle() : GetTitle());
    UpdateData(0);
    return focus;
}

bool CDlgSeparation::DoDataExchange(bool save) {
    if (!CQorImageDialog::DoDataExchange(save)) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!save) {
            edits_[i]->setText(QString::fromStdString(model_.titles[i]));
            continue;
        }
        model_.titles[i] = edits_[i]->text().toStdString();
    }
    return true;
}

void CDlgSeparation::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, model_.Section());
}

int CDlgSeparation::CheckValue() {
    if (!UpdateData(1)) return 0;
    const std::string list = model_.Refused();
    if (list.empty()) return 1;
    (void)lumivex::ShowMessage(SeparationModel::RefusalText(list), lumivex::MB_ICONINFORMATION);
    return 0;
}

int CDlgSeparation::ImageProc(Context* /*context*/, int final) {
    if (!GetImage()) return 0;
    return model_.Separate(*GetImage(), manager_, final) ? 1 : 0;
}
