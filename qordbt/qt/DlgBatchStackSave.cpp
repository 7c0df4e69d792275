/*
 * Builds a dialog that collects the options for saving a batch of images and keeps them in model_.
 * Loaded options reach the widgets through ShowValues; TakeValues copies the widgets back, and
 * UpdateEnabling then greys out whatever the model says the present choice does not use. Clicks on
 * the radio buttons run this round trip at once, while text, numbers and the interpolation wait
 * for the next TakeValues. The file type is tracked apart, in filter_, which follows the combo
 * box. OK collects everything once more and closes only if the model accepts the values.
 */
#include "qordbt/qt/DlgBatchStackSave.h"

#include "qordbt/qt/ComboDirectory.h"
#include "qorimg/ImgInterpolation.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lumivex::bt {

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

}  // namespace

CDlgBatchStackSave::CDlgBatchStackSave(QWidget* parent) : CQorDialog(11009, parent) {
    setWindowTitle(Q("位置合わせ済み画像を保存"));
    auto* layout = new QVBoxLayout(this);

    auto* where = new QGroupBox(Q("保存先"), this);
    auto* whereGrid = new QGridLayout(where);
    for (const char* text : {"元画像と同じフォルダ(&O)", "指定フォルダ(&D)"}) {
        // Qt makes radio buttons exclusive among those with the same parent, so giving each set
        // its own group box keeps the three choices independent. The position in saveTo_ doubles
        // as the option value, the object name suffix and the grid row.
        auto* r = new QRadioButton(Q(text), where);
        r->setObjectName(QString("saveTo%1").arg(saveTo_.size()));
        whereGrid->addWidget(r, int(saveTo_.size()), 0, 1, 3);
        saveTo_.push_back(r);
    }
    folderLabel_ = new QLabel(Q("フォルダ："), where);
    folder_ = new CComboDirectory(where);
    folder_->setObjectName("folder");
    browse_ = new QPushButton(Q("参照(&B)..."), where);
    browse_->setObjectName("browse");
    whereGrid->addWidget(folderLabel_, 2, 0);
    whereGrid->addWidget(folder_, 2, 1);
    whereGrid->addWidget(browse_, 2, 2);
    layout->addWidget(where);

    auto* naming = new QGroupBox(Q("ファイル名"), this);
    auto* nameGrid = new QGridLayout(naming);
    for (const char* text : {"元画像と同じ(&S)", "元画像名＋文字列(&A)", "文字列＋連番(&N)"}) {
        auto* r = new QRadioButton(Q(text), naming);
        r->setObjectName(QString("rule%1").arg(rules_.size()));
        nameGrid->addWidget(r, int(rules_.size()), 0);
        rules_.push_back(r);
    }
    suffix_ = new QLineEdit(naming);
    suffix_->setObjectName("suffix");
    prefix_ = new QLineEdit(naming);
    prefix_->setObjectName("prefix");
    start_ = new QSpinBox(naming);
    start_->setObjectName("start");
    start_->setRange(0, 999999);
    nameGrid->addWidget(suffix_, 1, 1, 1, 3);
    nameGrid->addWidget(prefix_, 2, 1);
    nameGrid->addWidget(new QLabel(Q("開始番号："), naming), 2, 2);
    nameGrid->addWidget(start_, 2, 3);
    layout->addWidget(naming);

    auto* form = new QGridLayout;
    type_ = new QComboBox(this);
    type_->setObjectName("fileType");
    interp_ = new QComboBox(this);
    interp_->setObjectName("interpolation");
    // Items are added in the order of the method numbers 0 to 4, because ShowValues and TakeValues
    // use the combo index itself as options.interpolation. Sorting or skipping an entry would
    // change which method is stored.
    for (int m = 0; m <= 4; ++m) interp_->addItem(QString::fromStdString(CInterp::GetString(CInterp::Method(m))));
    form->addWidget(new QLabel(Q("ファイル形式(&T)："), this), 0, 0);
    form->addWidget(type_, 0, 1);
    form->addWidget(new QLabel(Q("補間(&I)："), this), 1, 0);
    form->addWidget(interp_, 1, 1);
    layout->addLayout(form);

    auto* size = new QGroupBox(Q("画像サイズ"), this);
    auto* sizeGrid = new QGridLayout(size);
    for (const char* text : {"元画像のサイズ(&R)", "サイズ指定(&Z)"}) {
        auto* r = new QRadioButton(Q(text), size);
        r->setObjectName(QString("size%1").arg(sizes_.size()));
        sizeGrid->addWidget(r, int(sizes_.size()), 0);
        sizes_.push_back(r);
    }
    width_ = new QSpinBox(size);
    width_->setObjectName("width");
    height_ = new QSpinBox(size);
    height_->setObjectName("height");
    for (QSpinBox* s : {width_, height_}) s->setRange(1, 99999);
    sizeGrid->addWidget(new QLabel(Q("幅："), size), 1, 1);
    sizeGrid->addWidget(width_, 1, 2);
    sizeGrid->addWidget(new QLabel(Q("高さ："), size), 1, 3);
    sizeGrid->addWidget(height_, 1, 4);
    layout->addWidget(size);
    layout->addWidget(CreateButtonBox(false));

    for (int i = 0; i < 2; ++i)
        connect(saveTo_[std::size_t(i)], &QRadioButton::clicked, this, [this, i] {
            // TakeValues has to come first: ShowValues rewrites every field from the model, so
            // text typed since the last exchange would be lost. ShowValues is needed afterwards to
            // display whatever SetSaveTo changed in the options.
            TakeValues();
            model_.SetSaveTo(i);
            ShowValues();
        });
    // These handlers listen to clicked, which setChecked does not emit. ShowValues can therefore
    // set the buttons without starting a TakeValues halfway through its own updates.
    for (QRadioButton* r : rules_) connect(r, &QRadioButton::clicked, this, [this] { TakeValues(); });
    for (QRadioButton* r : sizes_) connect(r, &QRadioButton::clicked, this, [this] { TakeValues(); });
    connect(browse_, &QPushButton::clicked, this, [this] {
        folder_->SelectDirectory();
        folder_->setToolTip(QString::fromStdString(folder_->GetDirName()));
    });
    connect(folder_, &QComboBox::activated, this,
            [this] { folder_->setToolTip(QString::fromStdString(folder_->GetDirName())); });
    // filter_ holds the selection that TakeValues and OnDestroy read, so the combo box has to
    // report each change here.
    connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) { filter_.SetSelected(index); });
}

CDlgBatchStackSave::~CDlgBatchStackSave() = default;

// The size goes to the model only. ShowValues brings it to the spin boxes, and UpdateRegistry
// keeps it when options are loaded.
void CDlgBatchStackSave::SetSize(int width, int height) {
    model_.options.width = width;
    model_.options.height = height;
}

void CDlgBatchStackSave::UpdateRegistry(int bSave, const char* section) {
    CQorDialog::UpdateRegistry(bSave, section ? section : kBatchStackSaveSection);
    if (bSave) {
        (void)model_.Save();
    } else {
        // Load works on the whole model, so the size given through SetSize is put aside and
        // restored. The images at hand thus decide the size, not the stored settings.
        const int width = model_.options.width, height = model_.options.height;
        model_.Load();
        model_.options.width = width, model_.options.height = height;
    }
    folder_->UpdateReg(kBatchStackSaveSection, "SaveFolder", bSave);
}

bool CDlgBatchStackSave::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    // A now_ other than zero replaces the clock, which gives InitStrings a fixed time to work
    // with.
    model_.InitStrings(now_ ? now_ : std::time(nullptr));
    filter_.Init(0, 1);
    filter_.LoadSelectedExtension(kBatchStackSaveSection);
    {
        // Without the blocker, clear() and the first addItem would emit currentIndexChanged, and
        // the handler would overwrite the selection that LoadSelectedExtension has just fetched.
        const QSignalBlocker block(type_);
        type_->clear();
        for (int i = 0; i < filter_.GetExtCount(); ++i) type_->addItem(QString::fromStdString(filter_.GetExtName(i)));
        // A stored selection may not fit the current list. With three extensions, -1 or 3 falls
        // back to 0, while 2 is kept.
        if (filter_.GetSelected() < 0 || filter_.GetSelected() >= filter_.GetExtCount()) filter_.SetSelected(0);
        type_->setCurrentIndex(filter_.GetSelected());
    }
    folder_->setToolTip(QString::fromStdString(folder_->GetDirName()));
    ShowValues();
    return focus;
}

void CDlgBatchStackSave::OnDestroy() {
    CQorDialog::OnDestroy();
    filter_.SaveSelectedExtension(kBatchStackSaveSection);
}

// The options index the button vectors directly, so saveTo must be 0 or 1 and nameRule 0 to 2.
// commonSize may be any number, since it is reduced to 0 or 1 first.
void CDlgBatchStackSave::ShowValues() {
    const BatchStackSaveOptions& o = model_.options;
    saveTo_[std::size_t(o.saveTo)]->setChecked(true);
    rules_[std::size_t(o.nameRule)]->setChecked(true);
    sizes_[std::size_t(o.commonSize ? 1 : 0)]->setChecked(true);
    suffix_->setText(QString::fromStdString(o.suffix));
    prefix_->setText(QString::fromStdString(o.prefix));
    start_->setValue(o.startNum);
    interp_->setCurrentIndex(o.interpolation);
    // A size of zero or less counts as not set and leaves the spin box at its current value. The
    // next TakeValues then writes that value, which is at least 1, into the options.
    if (o.width > 0) width_->setValue(o.width);
    if (o.height > 0) height_->setValue(o.height);
    UpdateEnabling();
}

void CDlgBatchStackSave::TakeValues() {
    BatchStackSaveOptions& o = model_.options;
    o.saveTo = saveTo_[1]->isChecked() ? kSaveToOtherFolder : kSaveToSourceFolder;
    // Writes nameRule only for a checked button, so the old rule stays if none of the three is
    // checked.
    for (int i = 0; i < 3; ++i)
        if (rules_[std::size_t(i)]->isChecked()) o.nameRule = i;
    o.commonSize = sizes_[1]->isChecked() ? 1 : 0;
    o.suffix = suffix_->text().toStdString();
    o.prefix = prefix_->text().toStdString();
    o.startNum = start_->value();
    o.interpolation = interp_->currentIndex();
    o.width = width_->value();
    o.height = height_->value();
    o.folder = folder_->GetDirName();
    o.extension = filter_.GetSelectedExtension();
    UpdateEnabling();
}

void CDlgBatchStackSave::UpdateEnabling() {
    // Enabling is worked out from the model and not from the widgets, which is why TakeValues
    // stores all values before calling this. The start number shares the prefix flag, as both
    // belong to the numbered naming rule.
    const auto e = model_.GetEnabling();
    for (QWidget* w : std::initializer_list<QWidget*>{folderLabel_, folder_, browse_}) w->setEnabled(e.folder);
    rules_[0]->setEnabled(e.keepName);
    suffix_->setEnabled(e.suffix);
    prefix_->setEnabled(e.prefix);
    start_->setEnabled(e.prefix);
    width_->setEnabled(e.size);
    height_->setEnabled(e.size);
}

void CDlgBatchStackSave::accept() {
    TakeValues();
    // When the check fails the dialog stays open, with the entered values already in the model.
    if (!model_.CheckValue()) return;
    CQorDialog::accept();
}

}  // namespace lumivex::bt
