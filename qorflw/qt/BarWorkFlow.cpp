/*
 * Shows the workflow model in a Qt bar and turns clicks into calls on it. A click goes through Do,
 * or through DoOnImage for commands on the image, which runs a handler of the model and then has
 * Refresh write the model's state back into the widgets. The list's signals also fire during those
 * writes, so Refresh raises refreshing_ and the two list handlers return while it is set. During a
 * run, Pump refreshes the bar and lets waiting clicks in, so one action can start while another is
 * still on the stack.
 */
#include "qorflw/qt/BarWorkFlow.h"

#include "qorflw/qt/WorkflowDialogs.h"

#include "qorcst/Theme.h"
#include "qorcst/qt/QorDialog.h"
#include "qorcst/qt/QorStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using lumivex::wf::BarControl;

namespace {

// The model's strings are UTF-8, which is what fromStdString expects; the Japanese captions depend
// on it.
QString U(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CBarWorkFlow::CBarWorkFlow(CPrcWorkFlow& flow, QWidget* parent) : QWidget(parent), model_(flow, *this) {
    setObjectName("CBarWorkFlow");
    auto* top = new QVBoxLayout(this);
    // Creates a push button and files it in buttons_ under the control's number. The connections
    // below and Refresh use buttons_[...] without a check, and for a control not made here that
    // would insert a null pointer.
    auto button = [this](BarControl id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString("btn%1").arg(int(id)));
        buttons_[int(id)] = b;
        return b;
    };
    auto* files = new QGroupBox(QString::fromUtf8("ファイル(&F)："), this);
    auto* fileRow = new QHBoxLayout(files);
    fileRow->addWidget(button(BarControl::New, "新規作成"));
    fileRow->addWidget(button(BarControl::Open, "開く..."));
    fileRow->addWidget(button(BarControl::Save, "保存..."));
    top->addWidget(files);

    auto* previewBox = new QGroupBox(this);
    auto* previewRow = new QHBoxLayout(previewBox);
    preview_ = new QCheckBox(QString::fromUtf8("プレビュー(&P)："), previewBox);
    all_ = new QRadioButton(QString::fromUtf8("最終結果"), previewBox);
    upToSel_ = new QRadioButton(QString::fromUtf8("選択行まで"), previewBox);
    previewRow->addWidget(preview_);
    previewRow->addWidget(all_);
    previewRow->addWidget(upToSel_);
    top->addWidget(previewBox);

    top->addWidget(new QLabel(QString::fromUtf8("処理工程："), this));
    auto* listRow = new QHBoxLayout;
    steps_ = new QListWidget(this);
    steps_->setSelectionMode(QAbstractItemView::SingleSelection);
    listRow->addWidget(steps_, 1);
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(button(BarControl::Up, "▲"));
    arrows->addWidget(button(BarControl::Down, "▼"));
    arrows->addStretch();
    listRow->addLayout(arrows);
    top->addLayout(listRow, 1);

    auto* editRow = new QHBoxLayout;
    editRow->addWidget(button(BarControl::Edit, "編集"));
    editRow->addWidget(button(BarControl::Delete, "削除"));
    editRow->addStretch();
    top->addLayout(editRow);
    command_ = new QLabel(this);
    top->addWidget(command_);
    properties_ = new QTreeWidget(this);
    properties_->setColumnCount(2);
    properties_->setHeaderLabels({QString::fromUtf8("プロパティ"), QString::fromUtf8("値")});
    properties_->setRootIsDecorated(false);
    top->addWidget(properties_, 1);

    auto* runRow = new QHBoxLayout;
    runRow->addWidget(button(BarControl::Record, "記録開始"));
    runRow->addWidget(button(BarControl::Run, "実行"));
    runRow->addWidget(button(BarControl::BatchRun, "バッチ実行"));
    top->addLayout(runRow);

    // The lambdas capture m by reference, which binds them to the member model_ and not to this
    // local name, so they stay valid after the constructor returns.
    auto& m = model_;
    connect(buttons_[int(BarControl::New)], &QPushButton::clicked, this, [this, &m] { Do([&m] { m.OnBtnClear(); }); });
    connect(buttons_[int(BarControl::Open)], &QPushButton::clicked, this, [this, &m] { Do([&m] { m.OnBtnOpen(); }); });
    connect(buttons_[int(BarControl::Save)], &QPushButton::clicked, this,
            [this, &m] { Do([&m] { (void)m.DoBtnSave(); }); });
    connect(buttons_[int(BarControl::Up)], &QPushButton::clicked, this, [this, &m] { Do([&m] { m.OnBtnUp(); }); });
    connect(buttons_[int(BarControl::Down)], &QPushButton::clicked, this, [this, &m] { Do([&m] { m.OnBtnDown(); }); });
    // Edit, Record, Run and the preview controls go through DoOnImage, so the main window gets the
    // keyboard back afterwards. The file, move and delete buttons use plain Do and leave the
    // active window alone.
    connect(buttons_[int(BarControl::Edit)], &QPushButton::clicked, this,
            [this, &m] { DoOnImage([&m] { m.OnBtnEdit(); }); });
    connect(buttons_[int(BarControl::Delete)], &QPushButton::clicked, this,
            [this, &m] { Do([&m] { m.OnBtnDelete(); }); });
    connect(buttons_[int(BarControl::Record)], &QPushButton::clicked, this,
            [this, &m] { DoOnImage([&m] { m.OnBtnRec(); }); });
    connect(buttons_[int(BarControl::Run)], &QPushButton::clicked, this,
            [this, &m] { DoOnImage([&m] { m.OnBtnOk(); }); });
    // A batch run is handed to the callback batch_; with none set the press does nothing. It
    // bypasses Do, so no Refresh follows from here.
    connect(buttons_[int(BarControl::BatchRun)], &QPushButton::clicked, this, [this] {
        if (batch_) batch_();
    });
    // clicked, unlike toggled, is not emitted by setChecked, so the writes in Refresh don't come
    // back here as commands. The same holds for the two radio buttons.
    connect(preview_, &QCheckBox::clicked, this,
            [this, &m](bool on) { DoOnImage([&m, on] { m.OnChkPreview(on ? 1 : 0); }); });
    connect(all_, &QRadioButton::clicked, this, [this, &m] { DoOnImage([&m] { m.OnRdPreviewAll(); }); });
    connect(upToSel_, &QRadioButton::clicked, this, [this, &m] { DoOnImage([&m] { m.OnRdPreviewSel(); }); });
    // These two signals do fire on changes made by code, which is why their handlers test
    // refreshing_.
    connect(steps_, &QListWidget::itemChanged, this, &CBarWorkFlow::OnItemChanged);
    connect(steps_, &QListWidget::currentRowChanged, this, &CBarWorkFlow::OnCurrentRowChanged);
    connect(steps_, &QListWidget::itemDoubleClicked, this, [this, &m] {
        if (m.IsRecWorkFlow() || m.IsWorkFlowEmpty() || !m.IsDlgUsedInSelectedItem()) return;
        Do([&m] { m.OnBtnEdit(); });
    });
    // The program's colour scheme, and the labels' mnemonic marks shown as
    // underlined letters that move to their fields, as the themed dialogs
    // and bars have them.
    lumivex::LinkLabelBuddies(this);
    lumivex::ApplyScheme(this, lumivex::theme::ReadColorScheme());
    // Comes last, because Refresh writes through the widget pointers and the buttons_ entries set
    // above.
    Refresh();
}

CBarWorkFlow::~CBarWorkFlow() = default;

void CBarWorkFlow::Init(const std::string& folder) {
    model_.SetWorkFlowPath(folder);
    model_.Init();
    TitleChanged(model_.Title());
    Refresh();
}

// Returns null for a control that has no push button, such as Preview or Range. find is used so
// that a lookup adds no entry to the map.
QPushButton* CBarWorkFlow::Button(BarControl control) const {
    const auto it = buttons_.find(int(control));
    return it == buttons_.end() ? nullptr : it->second;
}

// Refresh follows whatever the action did, so handlers needn't report changes. Calls can nest: a
// press handled inside Pump runs its own Do before the outer action has returned.
void CBarWorkFlow::Do(const std::function<void()>& action) {
    action();
    Refresh();
}

// The action and its Refresh finish before the window is activated. The search stops at the
// nearest QMainWindow above the bar; a bar without such a parent simply keeps the focus where it
// is.
void CBarWorkFlow::DoOnImage(const std::function<void()>& action) {
    Do(action);
    // The bar floats in a window of its own: the main window it belongs to
    // is made active again, so the keys reach the image, not the bar.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            main->activateWindow();
            return;
        }
}

void CBarWorkFlow::Refresh() {
    refreshing_ = true;
    // Items are reused rather than cleared. Surplus ones go from the end: with 5 items and 3 rows,
    // item 4 and then item 3 is removed. takeItem gives up the list's ownership, hence the delete.
    const auto& rows = model_.Rows();
    while (steps_->count() > static_cast<int>(rows.size())) delete steps_->takeItem(steps_->count() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // item() gives null past the end, and an item constructed with the list as parent appends
        // itself. With 1 item and 3 rows, the passes for i = 1 and i = 2 each add one.
        QListWidgetItem* item = steps_->item(static_cast<int>(i));
        if (!item) {
            item = new QListWidgetItem(steps_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
        item->setText(U(rows[i].text));
        item->setCheckState(rows[i].checked ? Qt::Checked : Qt::Unchecked);
    }
    steps_->setCurrentRow(model_.GetCurSel());
    for (const auto& [id, b] : buttons_) b->setEnabled(model_.IsEnabled(static_cast<BarControl>(id)));
    // A run keeps its button usable: a second press asks to stop it.
    if (model_.IsProcessing()) buttons_[int(BarControl::Run)]->setEnabled(true);
    buttons_[int(BarControl::Run)]->setText(U(model_.RunCaption()));
    buttons_[int(BarControl::Record)]->setText(U(model_.RecCaption()));
    // Must precede setChecked, which has no effect on a button that isn't checkable. The click has
    // already toggled the button itself, so the next line puts it back to what the model says.
    buttons_[int(BarControl::Record)]->setCheckable(true);
    buttons_[int(BarControl::Record)]->setChecked(model_.IsRecWorkFlow());
    preview_->setChecked(model_.IsInPreview());
    preview_->setEnabled(model_.IsEnabled(BarControl::Preview));
    // Range 0 is the final result and 1 is up to the selected row. The two radio buttons share a
    // parent and are exclusive, so checking one unchecks the other.
    all_->setChecked(model_.PreviewRange() == 0);
    upToSel_->setChecked(model_.PreviewRange() == 1);
    all_->setEnabled(model_.IsEnabled(BarControl::Range));
    upToSel_->setEnabled(model_.IsEnabled(BarControl::Range));
    command_->setText(U(model_.SelectedCommand()));
    properties_->clear();
    for (const auto& [key, value] : model_.SelectedProperties())
        new QTreeWidgetItem(properties_, QStringList{U(key), U(value)});
    refreshing_ = false;
    // Called once refreshing_ is down again, so list changes made by this callback reach the model
    // like a user's.
    if (state_) state_();
}

// Reached by a change of a step's check mark. The row is looked up before Do, since SetCheck takes
// an index and not an item.
void CBarWorkFlow::OnItemChanged(QListWidgetItem* item) {
    if (refreshing_) return;
    const int row = steps_->row(item);
    Do([this, row, item] { model_.SetCheck(row, item->checkState() == Qt::Checked); });
}

// Qt reports row -1 when no row is current, for instance when the list becomes empty; that isn't
// passed on as a selection.
void CBarWorkFlow::OnCurrentRowChanged(int row) {
    if (refreshing_ || row < 0) return;
    Do([this, row] { model_.SelectRow(row); });
}

void CBarWorkFlow::LockOtherWindows(bool lock) {
    if (lock_) lock_(lock);
}

// Refresh comes first so the captions are up to date before events are handled. Without
// processEvents a second press of the run button couldn't arrive until the run was over.
void CBarWorkFlow::Pump() {
    Refresh();
    QApplication::processEvents();
}

// name goes in as the proposal and comes out as the choice; description is output only, as the
// dialog is started with an empty one. On cancel both arguments stay untouched.
bool CBarWorkFlow::RunSaveDialog(const std::string& folder, std::string& name, std::string& description) {
    CDlgSaveWorkFlow dialog(folder, name, std::string(), this);
    if (dialog.exec() != QDialog::Accepted) return false;
    name = dialog.Name();
    description = dialog.DescriptionText();
    return true;
}

bool CBarWorkFlow::RunOpenDialog(const std::string& folder, std::string& name) {
    CDlgOpenWorkFlow dialog(folder, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    name = dialog.Name();
    return true;
}

// The title goes to the bar's own window title and, if title_ is set, to that callback as well.
void CBarWorkFlow::TitleChanged(const std::string& title) {
    setWindowTitle(U(title));
    if (title_) title_(U(title));
}
