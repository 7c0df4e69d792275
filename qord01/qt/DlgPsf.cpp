/*
 * Shows the count, median and mean of a PSF measurement and lets the user take over the median or
 * the mean. The three texts have to be set before the dialog opens, because OnInitDialog copies
 * them into the labels. An apply button is enabled only if the model can use its text. The model
 * does the applying in UpdatePsfRegistry, and its answer is shown as a message.
 */
#include "qord01/qt/DlgPsf.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using lumivex::dlg::PsfResultModel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

CDlgPsf::CDlgPsf(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("PSF測定"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    count_ = WithId(new lumivex::CQorStatic({}, this), kCount);
    median_ = WithId(new lumivex::CQorStatic({}, this), kMedian);
    mean_ = WithId(new lumivex::CQorStatic({}, this), kMean);
    applyMedian_ = WithId(new lumivex::CQorButton(Q("適用(&D)"), this), kApplyMedian);
    applyMean_ = WithId(new lumivex::CQorButton(Q("適用(&A)"), this), kApplyMean);
    for (auto* b : {applyMedian_, applyMean_}) b->SetColours(0x000000, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    grid->addWidget(new lumivex::CQorStatic(Q("有効データ数："), this), 0, 0);
    grid->addWidget(count_, 0, 1);
    grid->addWidget(new lumivex::CQorStatic(Q("PSF中央値："), this), 1, 0);
    grid->addWidget(median_, 1, 1);
    grid->addWidget(applyMedian_, 1, 2);
    grid->addWidget(new lumivex::CQorStatic(Q("PSF平均値："), this), 2, 0);
    grid->addWidget(mean_, 2, 1);
    grid->addWidget(applyMean_, 2, 2);
    layout->addLayout(grid);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    close_ = WithId(new lumivex::CQorButton(Q("閉じる(&C)"), this), kClose);
    auto* help = WithId(new lumivex::CQorButton(Q("ヘルプ(&H)"), this), 57670);
    bottom->addWidget(close_);
    bottom->addWidget(help);
    layout->addLayout(bottom);
    // Closing counts as accepting; there is nothing here to cancel, since a value is applied at
    // the click of its own button.
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    connect(applyMedian_, &QPushButton::clicked, this, [this] { OnPsfMedianApply(); });
    connect(applyMean_, &QPushButton::clicked, this, [this] { OnPsfMeanApply(); });
}

CDlgPsf::~CDlgPsf() = default;

// The section argument is ignored in favour of the model's own section.
void CDlgPsf::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, PsfResultModel::kSection); }

bool CDlgPsf::OnInitDialog() {
    (void)CQorDialog::OnInitDialog();
    count_->setText(QString::fromStdString(m_strCount));
    mean_->setText(QString::fromStdString(m_strMean));
    median_->setText(QString::fromStdString(m_strMedian));
    // "－" (no value measured) cannot become a radius.
    applyMedian_->setEnabled(PsfResultModel::Usable(m_strMedian));
    applyMean_->setEnabled(PsfResultModel::Usable(m_strMean));
    // Close is both the default button and the focused one, so Enter closes the dialog and does
    // not apply a value.
    close_->setDefault(true);
    close_->setFocus();
    // False reports that the focus has already been placed here, so it is not moved to the first
    // control.
    return false;
}

// An empty answer from the model means there is nothing to tell, and no box appears. Otherwise the
// text goes to sink_ when one is set, and to a message box when not.
void CDlgPsf::UpdatePsfRegistry(const std::string& text) {
    const std::string message = PsfResultModel::Apply(text);
    if (message.empty()) return;
    if (sink_)
        sink_(message);
    else
        (void)lumivex::ShowMessage(message, lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
}
