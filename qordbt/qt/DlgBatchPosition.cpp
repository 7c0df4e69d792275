/*
 * Sets the reference points of the active image on a list of open images, one after another. The
 * model holds two lists, the targets and the pool of documents that can still be added, and Show
 * rebuilds the list widget from the targets after each change. OK runs the model inside the event
 * handler; events are still processed meanwhile, so a second press of OK can set abort_. running_
 * guards every way in which the user could change the list or close the dialog during that time.
 */
#include "qordbt/qt/DlgBatchPosition.h"

#include "qordbt/BatchText.h"
#include "qordbt/qt/BatchSampleDialog.h"  // CShiftSpinBox

#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace lumivex::bt {

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

}  // namespace

CDlgBatchPosition::CDlgBatchPosition(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CQorImageDialog(11002, parent), manager_(std::move(manager)) {
    setWindowTitle(Q("基準点指定：バッチ"));
    auto* layout = new QVBoxLayout(this);
    count_ = new QLabel(this);
    count_->setObjectName("count");
    list_ = new QListWidget(this);
    list_->setObjectName("list");
    list_->setMinimumSize(360, 200);
    remove_ = new QPushButton(Q("リストから削除(&T)"), this);
    remove_->setObjectName("remove");
    add_ = new QPushButton(Q("リストに追加(&A)..."), this);
    add_->setObjectName("add");
    rangeSpin_ = new CShiftSpinBox(this);
    rangeSpin_->setObjectName("range");
    rangeSpin_->setRange(0, 3000);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(count_);
    buttons->addStretch();
    buttons->addWidget(remove_);
    buttons->addWidget(add_);
    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(Q("検索範囲："), this));
    range->addWidget(rangeSpin_);
    range->addWidget(new QLabel(Q("ピクセル"), this));
    range->addStretch();
    layout->addWidget(new QLabel(Q("アクティブ画像の基準点を、リストの画像に順に設定します。"), this));
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    layout->addLayout(range);
    QDialogButtonBox* box = CreateButtonBox(false);
    layout->addWidget(box);
    ok_ = box->button(QDialogButtonBox::Ok);
    cancel_ = box->button(QDialogButtonBox::Cancel);
    if (ok_) ok_->setObjectName("ok");

    connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { UpdateStatus(); });
    // This also fires when DoDataExchange(false) sets the box, and then only writes the same value
    // back to range_.
    connect(rangeSpin_, &QSpinBox::valueChanged, this, [this] { (void)DoDataExchange(true); });
}

CDlgBatchPosition::~CDlgBatchPosition() = default;

// Row i of the widget is target i of the model, so row numbers can go straight to the model. A
// select outside the list, such as -1, sets no current row.
void CDlgBatchPosition::Show(int select) {
    list_->clear();
    for (const auto& row : model_.Targets()) list_->addItem(QString::fromStdString(row.text));
    if (select >= 0 && select < list_->count()) list_->setCurrentRow(select);
    UpdateStatus();
}

void CDlgBatchPosition::UpdateStatus() {
    const auto e = model_.GetEnabling(list_->currentRow());
    // The longest int takes 11 characters and the counter word three bytes in UTF-8, so the text
    // needs at most 19 of the 32 bytes, including its terminator.
    char text[32];
    std::snprintf(text, sizeof text, "[ %d枚 ]", int(model_.Targets().size()));
    count_->setText(QString::fromUtf8(text));
    // The run moves the current row, and each move calls this method. Returning here keeps Remove
    // and Add disabled until the run is over.
    if (running_) return;
    remove_->setEnabled(e.remove);
    add_->setEnabled(e.add);
    if (ok_) ok_->setEnabled(e.ok);
}

bool CDlgBatchPosition::DoDataExchange(bool save) {
    if (save)
        range_ = rangeSpin_->value();
    else
        rangeSpin_->setValue(range_);
    return true;
}

void CDlgBatchPosition::UpdateRegistry(int bSave, const char* section) {
    if (bSave)
        (void)BatchPositionModel::SaveRange(range_);
    else
        range_ = std::clamp(BatchPositionModel::LoadRange(), 0, 3000);
    CQorImageDialog::UpdateRegistry(bSave, section ? section : kBatchPositionSection);
}

bool CDlgBatchPosition::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    std::vector<CLumivexDocInterface*> docs;
    // Without a document factory the model starts from an empty set of documents.
    if (IQorDocFactory* factory = CQorDoc::GetDocumentFactory()) docs = factory->GetDocuments();
    model_.Collect(docs, GetDoc());
    (void)DoDataExchange(false);
    Show(0);
    return focus;
}

void CDlgBatchPosition::OnRemove() {
    if (running_) return;
    // Remove answers with the row to select next, which Show then applies to the rebuilt list.
    Show(model_.Remove(list_->currentRow()));
}

void CDlgBatchPosition::OnAdd() {
    if (running_ || model_.Pool().empty()) return;
    // This hidden list only feeds the selection dialog. It is declared before the dialog that
    // points to it, and so is destroyed after it.
    CListTarget pool(manager_, this);
    pool.hide();
    for (const auto& row : model_.Pool()) pool.AddImage(row.doc);
    CDlgAddList ask(manager_, &pool);
    if (ask.exec() != QDialog::Accepted) return;
    int index = -1;
    CLumivexDocInterface* doc = nullptr;
    std::string text;
    ask.GetSelectedItem(&index, &doc, &text);
    // The choice is matched by document and not by the returned index. If no entry matches,
    // nothing is added. The loop ends right after Add, which may change the pool being walked.
    for (int i = 0; i < int(model_.Pool().size()); ++i)
        if (model_.Pool()[std::size_t(i)].doc == doc) {
            (void)model_.Add(i);
            break;
        }
    // The current row is read before Show clears the list, so the selection survives the rebuild.
    Show(list_->currentRow());
}

void CDlgBatchPosition::OnOK() {
    // This branch is reached from inside Run, when its event processing delivers another press of
    // the button. It only leaves a mark, which the callback below reports to the model.
    if (running_) {
        abort_ = true;
        return;
    }
    if (model_.HasFlowEditingDocument()) {
        (void)ShowMessage(kPositionFlowEditingText, MB_OK | MB_ICONWARNING);
        return;
    }
    (void)DoDataExchange(true);
    running_ = true;
    abort_ = false;
    // OK is missing from this list because it serves as the abort button during the run.
    for (QWidget* w : std::initializer_list<QWidget*>{list_, remove_, add_, rangeSpin_, cancel_})
        if (w) w->setEnabled(false);
    if (ok_) ok_->setText(QString::fromStdString(LoadString(IDS_ABORT)));
    // The first callback handles waiting events for up to 10 ms and then tells the model whether
    // to stop. The second moves the selection to the row being worked on.
    const int done = model_.Run(
        range_,
        [this] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return abort_;
        },
        [this](int row) { list_->setCurrentRow(row); });
    // Must be cleared before UpdateStatus, which would otherwise return early and leave Remove,
    // Add and OK without their proper state.
    running_ = false;
    abort_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{list_, remove_, add_, rangeSpin_, cancel_})
        if (w) w->setEnabled(true);
    if (ok_) ok_->setText(Q("OK"));
    UpdateStatus();
    // With a result of 0 the dialog stays open, and the user can start again.
    if (done) EndDialog(kIdOk);
}

void CDlgBatchPosition::OnCancel() {
    // The dialog has to stay open until Run returns, since OnOK goes on using its members
    // afterwards.
    if (running_) return;
    CQorImageDialog::OnCancel();
}

void CDlgBatchPosition::closeEvent(QCloseEvent* e) {
    // Closing the window by its frame is refused during a run for the same reason as Cancel.
    if (running_) {
        e->ignore();
        return;
    }
    CQorImageDialog::closeEvent(e);
}

}  // namespace lumivex::bt
