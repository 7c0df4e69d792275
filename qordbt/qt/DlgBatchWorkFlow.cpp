/*
 * Puts a window around the batch model for workflows: the base class supplies the list and output
 * parts, and model_ does the run. Dialog and model share the frame and the processing_ flag, so
 * both see the same lists and the same running state. OK starts the batch through the base class,
 * or, while one is running, is passed to the model as a request to stop.
 */
#include "qordbt/qt/DlgBatchWorkFlow.h"

#include "TiffQuestion.h"
#include "qordbt/BatchText.h"

#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumivex::bt {

CDlgBatchWorkFlow::CDlgBatchWorkFlow(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : BatchDialogBase(kTemplate, manager, parent), model_(manager, ScriptBatch::Kind::WorkFlow) {
    SetFrame(model_.Frame());
    model_.SetProcessingPtr(&processing_);
    model_.SetTiffQuestion([this] { return AskTiffSaveSettings(this); });
    setWindowTitle(QString::fromUtf8("ワークフロー：バッチ"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeListPart());
    layout->addWidget(MakeOutputPart());
    layout->addWidget(CreateButtonBox(true));
}

CDlgBatchWorkFlow::~CDlgBatchWorkFlow() = default;

bool CDlgBatchWorkFlow::DoDataExchange(bool save) {
    for (int i = 0; i < int(modes_.size()); ++i) {
        // The position in modes_ is the output value itself. If no button is checked, m_nOutput
        // keeps its old value.
        if (save && modes_[std::size_t(i)]->isChecked()) frame_->m_nOutput = i;
        if (!save) modes_[std::size_t(i)]->setChecked(frame_->m_nOutput == i);
    }
    return true;
}

bool CDlgBatchWorkFlow::OnInitDialog() {
    const bool focus = BatchDialogBase::OnInitDialog();
    (void)DoDataExchange(false);
    UpdateStatus();
    return focus;
}

void CDlgBatchWorkFlow::UpdateRegistry(int bSave, const char* section) {
    BatchDialogBase::UpdateRegistry(bSave, section ? section : ScriptBatch::kSection);
    model_.UpdateRegistry(bSave);
}

void CDlgBatchWorkFlow::OnOK() {
    // This test must precede the base call, which would otherwise handle the press as an ordinary
    // OK during a run.
    if (model_.IsRunning()) {
        // The press that reaches the running loop only asks to stop it.
        (void)model_.OnOK();
        SetOkButtonText(model_.OkCaption());
        return;
    }
    BatchDialogBase::OnOK();
}

bool CDlgBatchWorkFlow::RunBatch() {
    // pumping_ is optional; when set, its target is true exactly while Run executes.
    if (pumping_) *pumping_ = true;
    const bool done = model_.Run();
    if (pumping_) *pumping_ = false;
    return done;
}

}  // namespace lumivex::bt
