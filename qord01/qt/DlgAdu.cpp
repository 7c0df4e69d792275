/*
 * Lets the user pick a camera from two linked lists, makers on the left and the models of the
 * chosen maker on the right. A row picked by the user goes to model_ through the currentRowChanged
 * handlers, and filling_ mutes those handlers while the code itself fills the lists. The OK button
 * and a double click on a model both end in OnOK, where model_ accepts before the dialog closes.
 */
#include "DlgAdu.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>

using lumivex::dlg::CameraSelectModel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

CDlgAdu::CDlgAdu() : CQorDialog(kTemplate, nullptr) {
    setWindowTitle(Q("カメラ選択"));
    auto* layout = new QVBoxLayout(this);
    auto* group = WithId(new lumivex::CQorGroupBox(Q("カメラ(&C)："), this), kGroup);
    auto* grid = new QGridLayout(group);
    makers_ = WithId(new lumivex::CQorListBox(group), kMakers);
    models_ = WithId(new lumivex::CQorListBox(group), kModels);
    for (auto* list : {makers_, models_}) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    grid->addWidget(new lumivex::CQorStatic(Q("メーカー："), group), 0, 0);
    grid->addWidget(new lumivex::CQorStatic(Q("機種："), group), 0, 1);
    grid->addWidget(makers_, 1, 0);
    grid->addWidget(models_, 1, 1);
    layout->addWidget(group);
    QDialogButtonBox* box = CreateButtonBox(true);
    // Drops every connection already made to accepted, so that OK runs OnOK alone and the dialog
    // is not closed before model_.Accept().
    disconnect(box, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(box, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    layout->addWidget(box);
    connect(makers_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_) return;
        // FillModels reads model_.maker, so the new row has to be stored first.
        model_.maker = row;
        FillModels();
        model_.ChangeMaker(row);
    });
    connect(models_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_) model_.TakeSelected(row);
    });
    connect(models_, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

CDlgAdu::~CDlgAdu() = default;

void CDlgAdu::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, CameraSelectModel::kSection); }

void CDlgAdu::FillModels() {
    filling_ = true;
    models_->clear();
    for (const std::string& name : model_.Models(model_.maker)) models_->addItem(QString::fromStdString(name));
    if (models_->count() > 0) models_->setCurrentRow(0);
    filling_ = false;
}

bool CDlgAdu::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    model_.taken = false;
    (void)model_.Open(path_);
    filling_ = true;
    makers_->clear();
    for (const std::string& name : model_.Makers()) makers_->addItem(QString::fromStdString(name));
    makers_->setCurrentRow(model_.maker >= 0 && model_.maker < makers_->count() ? model_.maker : -1);
    filling_ = false;
    // FillModels highlights row 0 and lowers filling_ again, so filling_ is raised a second time
    // for the remembered row. With 5 models a remembered 7 gives row -1, no selection.
    const int wanted = model_.model;
    FillModels();
    filling_ = true;
    models_->setCurrentRow(wanted >= 0 && wanted < models_->count() ? wanted : -1);
    filling_ = false;
    // The handlers were muted during the fill, so the final row, or -1, is handed over here.
    model_.TakeSelected(models_->currentRow());
    return focus;
}

void CDlgAdu::OnOK() {
    model_.Accept();
    accept();
}
