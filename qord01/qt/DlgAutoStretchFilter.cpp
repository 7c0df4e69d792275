/*
 * Manages named sets of filter factors: the user can read one back, delete one, or store the
 * current set under a name. The sets and the selection live in library_, and this dialog passes
 * itself along in the calls that need a window. After a change FillList rebuilds the list and
 * UpdateControl sets the texts and enabled states, in that order. A chosen set goes to the caller
 * through the library's callback, while filter_ holds the caller's current factors for display and
 * saving.
 */
#include "qord01/qt/DlgAutoStretchFilter.h"

#include "qorcst/qt/QorControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using lumivex::dlg::FilterLibrary;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgAutoStretchFilter::CDlgAutoStretchFilter(QWidget* parent) : CQorImageDialog(kTemplate, parent) {
    setWindowTitle(Q("フィルタ係数ライブラリ"));
    auto* layout = new QVBoxLayout(this);
    auto* readBox = WithControlId(new lumivex::CQorGroupBox(Q("フィルタ係数の呼び出し(&L)："), this), 2196);
    auto* rl = new QGridLayout(readBox);
    rl->addWidget(new lumivex::CQorStatic(Q("フィルタ係数リスト："), readBox), 0, 0);
    list_ = WithControlId(new lumivex::CQorListBox(readBox), kList);
    // Spans four rows, so the list stands beside the name and factor labels.
    rl->addWidget(list_, 1, 0, 4, 1);
    rl->addWidget(new lumivex::CQorStatic(Q("選択したフィルタ係数名："), readBox), 1, 1);
    name_ = WithControlId(new lumivex::CQorStatic(QString(), readBox), kSelectedName);
    rl->addWidget(name_, 2, 1);
    rl->addWidget(new lumivex::CQorStatic(Q("選択したフィルタ係数："), readBox), 3, 1);
    selected_ = WithControlId(new lumivex::CQorStatic(QString(), readBox), kSelectedFilter);
    rl->addWidget(selected_, 4, 1);
    auto* buttons = new QHBoxLayout;
    read_ = WithControlId(new lumivex::CQorButton(Q("呼び出し(&R)"), readBox), kButtonRead);
    delete_ = WithControlId(new lumivex::CQorButton(Q("削除(&D)"), readBox), kButtonDelete);
    buttons->addWidget(read_);
    buttons->addWidget(delete_);
    rl->addLayout(buttons, 5, 1);
    layout->addWidget(readBox);

    auto* saveBox = WithControlId(new lumivex::CQorGroupBox(Q("フィルタ係数の登録："), this), 2201);
    auto* sl = new QGridLayout(saveBox);
    sl->addWidget(WithControlId(new lumivex::CQorStatic(Q("登録名(&S)："), saveBox), 2203), 0, 0);
    saveName_ = WithControlId(new lumivex::CQorEdit(saveBox), kEditName);
    sl->addWidget(saveName_, 0, 1);
    sl->addWidget(new lumivex::CQorStatic(Q("現在のフィルタ係数："), saveBox), 1, 0);
    current_ = WithControlId(new lumivex::CQorStatic(QString(), saveBox), kCurrentFilter);
    current_->setAlignment(Qt::AlignCenter);
    sl->addWidget(current_, 1, 1);
    auto* save = WithControlId(new lumivex::CQorButton(Q("登録(&W)..."), saveBox), kButtonSave);
    sl->addWidget(save, 2, 1);
    layout->addWidget(saveBox);

    auto* bottom = new QHBoxLayout;
    // Carries the id IDOK, by which OnInitDialog finds it to give it the focus.
    auto* close = WithControlId(new lumivex::CQorButton(Q("閉じる(&C)"), this), IDOK);
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_) onSelect(row);
    });
    connect(read_, &QPushButton::clicked, this, [this] { onRead(); });
    connect(delete_, &QPushButton::clicked, this, [this] { onDelete(); });
    connect(save, &QPushButton::clicked, this, [this] { onSave(); });
    // Closing sends nothing: the sets reach the caller only through Read.
    connect(close, &QPushButton::clicked, this, [this] { EndDialog(kIdOk); });
}

CDlgAutoStretchFilter::~CDlgAutoStretchFilter() = default;

bool CDlgAutoStretchFilter::OnInitDialog() {
    (void)CQorImageDialog::OnInitDialog();
    // The read list is prepared only if the enumeration succeeded. The display is filled in both
    // cases, so a failure shows whatever library_ then holds.
    if (library_.Enumerate(*this)) library_.UpdateReadList(*this, 0, "");
    FillList();
    UpdateControl();
    if (QWidget* close = GetDlgItem(IDOK)) close->setFocus();
    // False tells the caller that the focus has already been placed, here on the close button.
    return false;
}

void CDlgAutoStretchFilter::FillList() {
    // clear and setCurrentRow emit currentRowChanged, which would otherwise run onSelect and
    // change the selection in library_ while the list is being rebuilt.
    filling_ = true;
    list_->clear();
    for (const std::string& item : library_.Items()) list_->addItem(QString::fromStdString(item));
    list_->setCurrentRow(library_.Selected());
    filling_ = false;
}

void CDlgAutoStretchFilter::UpdateControl() {
    // Three states follow: an empty library disables list and buttons, a filled one without a
    // selection enables only the list, and a selected row enables reading and deleting too.
    const bool any = !library_.Items().empty();
    const bool chosen = any && library_.Selected() >= 0;
    list_->setEnabled(any);
    selected_->setEnabled(chosen);
    read_->setEnabled(chosen);
    delete_->setEnabled(chosen);
    name_->setText(QString::fromStdString(library_.ShownName()));
    selected_->setText(QString::fromStdString(library_.ShownText()));
    current_->setText(QString::fromStdString(FilterLibrary::FilterText(filter_)));
}

void CDlgAutoStretchFilter::onSelect(int row) {
    // The list reports row -1 when no row is current, which must not be used as an index.
    if (row < 0 || row >= static_cast<int>(library_.Items().size())) return;
    library_.UpdateReadList(*this, 1, library_.Items()[static_cast<std::size_t>(row)]);
    UpdateControl();
}

void CDlgAutoStretchFilter::onRead() { (void)library_.Read(*this); }

void CDlgAutoStretchFilter::onSave() {
    // The list is rebuilt only after a successful save, so a refused one leaves it as it is.
    if (library_.Save(*this, saveName_->text().toStdString(), filter_)) FillList();
    UpdateControl();
}

void CDlgAutoStretchFilter::onDelete() {
    (void)library_.Delete(*this);
    // Rebuilt whatever Delete reports, so that the rows match library_ again before the buttons
    // are set.
    FillList();
    UpdateControl();
}

void CDlgAutoStretchFilter::UpdateRegistry(int bSave, const char* /*section*/) {
    // The section passed in is ignored: the window is kept under the library's own section.
    lumivex::CQorDialog::UpdateRegistry(bSave, FilterLibrary::kSection);
}
