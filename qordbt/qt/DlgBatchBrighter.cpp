/*
 * Adds the options of a lighten or darken composite to the batch sample dialog and runs the
 * stacker with them. The widgets, options_ and the registry hold the same settings: user edits are
 * read into options_ at once, and DoDataExchange(false) writes them back to the widgets.
 * RunComposit() passes options_ and the active image's reference points to a BatchBrighterStacker,
 * and AfterRun() sets the levels of an additive result. The number of images in use limits both
 * the add option and its count.
 */
#include "qordbt/qt/DlgBatchBrighter.h"

#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace lumivex::bt {

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

}  // namespace

CDlgBatchBrighter::CDlgBatchBrighter(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CBatchSampleDialog(std::move(manager), 11003, "比較明コンポジット：バッチ", kBatchBrighterSection, parent) {
    auto* points = new QGroupBox(Q("基準点"), this);
    auto* pg = new QHBoxLayout(points);
    trace_ = new QCheckBox(Q("アクティブ画像から指定"), points);
    trace_->setObjectName("trace");
    range_ = new CShiftSpinBox(points);
    range_->setObjectName("range");
    // UpdateRegistry() clamps the loaded value to the same 0 to 3000, so both places must change
    // together.
    range_->setRange(0, 3000);
    pg->addWidget(trace_);
    pg->addWidget(new QLabel(Q("検索範囲："), points));
    pg->addWidget(range_);
    pg->addWidget(new QLabel(Q("ピクセル"), points));
    pg->addStretch();
    OptionsLayout()->addWidget(points);

    auto* methodBox = new QGroupBox(Q("合成方法"), this);
    auto* mg = new QHBoxLayout(methodBox);
    method_ = new QComboBox(methodBox);
    method_->setObjectName("method");
    method_->addItem(Q("比較明"), 0);
    method_->addItem(Q("比較暗"), 1);
    add_ = new QCheckBox(Q("加算："), methodBox);
    add_->setObjectName("add");
    addCount_ = new CShiftSpinBox(methodBox);
    addCount_->setObjectName("addCount");
    // The limits 2 and 8 are repeated in ClampAddCount() and UpdateRegistry().
    addCount_->setRange(2, 8);
    mg->addWidget(method_);
    mg->addWidget(add_);
    mg->addWidget(addCount_);
    mg->addWidget(new QLabel(Q("枚"), methodBox));
    mg->addStretch();
    OptionsLayout()->addWidget(methodBox);

    auto read = [this] {
        // While DoDataExchange(false) fills the widgets, their change signals arrive here too.
        // Without this check the first one would copy widgets not yet filled over options_, losing
        // the values still to be shown.
        if (filling_) return;
        (void)DoDataExchange(true);
        UpdateStatus();
    };
    connect(method_, &QComboBox::currentIndexChanged, this, read);
    connect(trace_, &QCheckBox::clicked, this, read);
    connect(add_, &QCheckBox::clicked, this, read);
    connect(range_, &QSpinBox::valueChanged, this, read);
    // ClampAddCount() runs after read() because it may lower the count just stored. It is outside
    // the filling_ check, so a count changed by code is limited as well.
    connect(addCount_, &QSpinBox::valueChanged, this, [this, read] {
        read();
        ClampAddCount();
    });
}

CDlgBatchBrighter::~CDlgBatchBrighter() = default;

void CDlgBatchBrighter::ClampAddCount() {
    // The count stays below the number of images in use, within 2 to 8: 5 images allow 4, 20 allow
    // 8, and 2 images still give the lower limit 2.
    const int most = std::clamp(ImageSet().GetUsedSize() - 1, 2, 8);
    if (addCount_->value() > most) {
        // Blocking the signal stops setValue() from calling this method again through
        // valueChanged. read() is skipped as well, which is why options_.addCount is assigned
        // below.
        const QSignalBlocker block(addCount_);
        addCount_->setValue(most);
    }
    options_.addCount = addCount_->value();
}

void CDlgBatchBrighter::UpdateStatus() {
    CBatchSampleDialog::UpdateStatus();
    if (RunState().IsBusy()) return;
    const auto active = GetImage();
    // Tracing needs an active image with at least one reference point; the search range also needs
    // the trace box checked.
    const bool points = active && active->GetStdPtNum() > 0;
    trace_->setEnabled(points);
    range_->setEnabled(points && trace_->isChecked());
    // Adding is offered only for the kBrighter method with three or more images in use; the count
    // box also needs add_ checked.
    const bool addable = method_->currentData().toInt() == kBrighter && ImageSet().GetUsedSize() >= 3;
    add_->setEnabled(addable);
    addCount_->setEnabled(addable && add_->isChecked());
}

bool CDlgBatchBrighter::DoDataExchange(bool save) {
    if (save) {
        options_.method = method_->currentData().toInt();
        options_.trace = trace_->isChecked();
        options_.searchRange = range_->value();
        options_.add = add_->isChecked();
        options_.addCount = addCount_->value();
    } else {
        filling_ = true;
        // The item data 0 and 1 equal the row positions, so the stored method can serve as the
        // index. A reordered combo would break this.
        method_->setCurrentIndex(std::clamp(options_.method, 0, 1));
        trace_->setChecked(options_.trace);
        range_->setValue(options_.searchRange);
        add_->setChecked(options_.add);
        addCount_->setValue(options_.addCount);
        filling_ = false;
    }
    return true;
}

void CDlgBatchBrighter::UpdateRegistry(int bSave, const char* section) {
    CBatchSampleDialog::UpdateRegistry(bSave, section);
    // The section argument reaches the base class only; the keys below stay in this dialog's own
    // section.
    const std::string s = kBatchBrighterSection;
    // The two bool options pass through int copies, which are converted back after a load.
    int trace = options_.trace, add = options_.add;
    (void)UpdateReg(s, "Method", 0, options_.method, CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(s, "RefPos", 0, trace, CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(s, "RefPosRange", 10, options_.searchRange, CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(s, "AddBright", 0, add, CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(s, "AddBrightNum", 2, options_.addCount, CRegistry::TYPE_INT, bSave);
    if (bSave) SavePlacement();
    if (!bSave) {
        options_.trace = trace != 0;
        options_.add = add != 0;
        // Stored values may lie outside the ranges the widgets accept, so they are limited after a
        // load; a count of 20 becomes 8.
        options_.method = std::clamp(options_.method, 0, 1);
        options_.searchRange = std::clamp(options_.searchRange, 0, 3000);
        options_.addCount = std::clamp(options_.addCount, 2, 8);
    }
}

bool CDlgBatchBrighter::OnInitDialog() { return CBatchSampleDialog::OnInitDialog(); }

int CDlgBatchBrighter::RunComposit(CZylImage& result, int base, const std::vector<int>& order) {
    // Cleared on each run and set again only for an additive one, so an earlier run's value cannot
    // carry over. buffer starts at 0, which leaves the flag off if the read supplies no value.
    options_.bufferImageFile = false;
    if (BatchBrighterStacker::Additive(options_)) {
        int buffer = 0;
        (void)CRegistry::Read(kBatchBrighterSection, "BufferImageFile", 0, &buffer, CRegistry::TYPE_INT);
        options_.bufferImageFile = buffer != 0;
    }
    BatchBrighterStacker stacker(ImageSet(), RunState());
    // Stays empty without an active image, and the stacker is then given an empty list.
    std::vector<CfPoint> tracked;
    if (const auto active = GetImage())
        for (int k = 0; k < active->GetStdPtNum(); ++k) tracked.push_back(active->GetStdPt(k));
    stacker.SetTrackedPoints(tracked);
    return stacker.Composit(result, base, order, options_);
}

void CDlgBatchBrighter::AfterRun(CZylImage& result) {
    if (!BatchBrighterStacker::Additive(options_)) return;
    // The active image supplies the levels, or the first image of the set if none is active. With
    // neither, the result keeps its levels.
    auto levels = GetImage();
    if (!levels) levels = ImageSet().GetImage(0, 0, nullptr, nullptr, 0);
    if (levels) BatchBrighterStacker::SetAdditiveLevels(result, *levels, options_.addCount);
}

}  // namespace lumivex::bt
