/*
 * Pairs the active image with a second open image chosen from a list and hands both to a model,
 * which does the checking and the run. OnInitDialog fills the list from the open documents before
 * the model is initialised; from then on a change of the list is passed straight to the model.
 * Settings, checks and the run are forwarded in the same way, and a document produced by the run
 * is kept in newDoc_.
 */
#include "qord01/qt/DlgPhaseOnly.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

CDlgPhaseOnly::CDlgPhaseOnly(const std::shared_ptr<CVmManager>& manager, QWidget* parent)
    : CQorImageDialog(kTemplate, parent), manager_(manager) {
    setWindowTitle(Q("位相限定相関法"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new lumivex::CQorStatic(Q("画像1(&1)："), this), 0, 0);
    grid->addWidget(WithId(new lumivex::CQorStatic(Q("（アクティブ画像）"), this), kStaticActive), 0, 1);
    auto* label2 = new lumivex::CQorStatic(Q("画像2(&2)："), this);
    chooser_ = WithId(new CComboImage(manager_, this), kComboImage);
    chooser_->setMinimumWidth(260);
    label2->setBuddy(chooser_);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(chooser_, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(CreateButtonBox(true));
    // currentIndexChanged also fires when code fills the list, so the handler stays silent while
    // filling_ is set.
    connect(chooser_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) OnCbnSelchangePocCmbImgB();
    });
}

CDlgPhaseOnly::~CDlgPhaseOnly() = default;

bool CDlgPhaseOnly::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    std::vector<CLumivexDocInterface*> documents;
    if (IQorDocFactory* factory = CQorDoc::GetDocumentFactory()) documents = factory->GetDocuments();
    filling_ = true;
    chooser_->CollectImage(documents, GetDoc());
    filling_ = false;
    model_.Init(*this);
    return focus;
}

void CDlgPhaseOnly::OnCbnSelchangePocCmbImgB() { model_.SetSecondImage(*this, chooser_->Model().GetImage()); }

void CDlgPhaseOnly::UpdateRegistry(int bSave, const char* /*section*/) {
    model_.UpdateRegistry(bSave);
    CQorDialog::UpdateRegistry(bSave, lumivex::dlg::PhaseOnlyModel::kSection);
}

// A failed data exchange ends the check with 0 before the model is asked.
int CDlgPhaseOnly::CheckValue() {
    if (!UpdateData(1)) return 0;
    return model_.Check(*this);
}

int CDlgPhaseOnly::ImageProc(Context* /*context*/, int final) {
    CLumivexDocInterface* doc = nullptr;
    const int result = model_.Run(*this, manager_, &doc, final);
    // newDoc_ keeps its earlier value when the run delivers no document.
    if (doc) newDoc_ = doc;
    return result;
}

int CDlgPhaseOnly::ScriptProc(std::string& /*param*/) { return 1; }

// No script line: nothing is recorded into a workflow.
int CDlgPhaseOnly::SetCmd() {
    script_.clear();
    cmdText_.clear();
    return 1;
}
