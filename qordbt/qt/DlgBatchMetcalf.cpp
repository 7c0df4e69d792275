/*
 * Collects the options of a batch composite in a dialog and hands them to a stacker. options_ is
 * the state that everything shares: the control handlers write it, UpdateRegistry loads and saves
 * it, and RunComposit passes it on. UpdateStatus greys out options that have no effect with the
 * current choice. ConfirmRun reads the controls once more and may ask the user before the methods
 * it counts as slow.
 */
#include "qordbt/qt/DlgBatchMetcalf.h"

#include "qordbt/BatchText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcShift.h"
#include "qordcm/ShiftDialogs.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace lumivex::bt {

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

}  // namespace

CDlgBatchMetcalf::CDlgBatchMetcalf(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CBatchSampleDialog(std::move(manager), 11004, "メトカーフコンポジット：バッチ", kBatchMetcalfSection, parent) {
    auto* points = new QGroupBox(Q("基準点"), this);
    auto* pg = new QHBoxLayout(points);
    trace_ = new QCheckBox(Q("アクティブ画像から指定"), points);
    trace_->setObjectName("trace");
    range_ = new CShiftSpinBox(points);
    range_->setObjectName("range");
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
    // Reading the combo takes the item data, while loading uses the stored method as a row number.
    // The rows must therefore stay in the order of the constants' values, or a saved method would
    // come back as another one.
    method_->addItem(QString::fromStdString(LoadString(IDS_METHOD_ADD)), kMetcalfAdd);
    method_->addItem(QString::fromStdString(LoadString(IDS_METHOD_AVERAGE)), kMetcalfMean);
    method_->addItem(QString::fromStdString(LoadString(IDS_METHOD_MEDIAN)), kMetcalfMedian);
    clip_ = new QCheckBox(Q("範囲外の値を除外"), methodBox);
    clip_->setObjectName("sigmaClipping");
    sigma_ = new CShiftDoubleSpinBox(methodBox);
    sigma_->setObjectName("sigma");
    sigma_->setRange(0.1, 10.0);
    sigma_->setSingleStep(0.1);
    sigma_->setDecimals(1);
    mg->addWidget(method_);
    mg->addWidget(clip_);
    mg->addWidget(new QLabel(Q("範囲："), methodBox));
    mg->addWidget(sigma_);
    mg->addWidget(new QLabel(Q("σ"), methodBox));
    mg->addStretch();
    OptionsLayout()->addWidget(methodBox);

    auto* row = new QHBoxLayout;
    interp_ = new QComboBox(this);
    interp_->setObjectName("interpolation");
    // Row m is interpolation method m, which is why DoDataExchange can store the plain row index.
    for (int m = 0; m <= 4; ++m) interp_->addItem(QString::fromStdString(CInterp::GetString(CInterp::Method(m))));
    settings_ = new QPushButton(Q("メトカーフ法設定(&M)..."), this);
    settings_->setObjectName("shiftSettings");
    row->addWidget(new QLabel(Q("補間："), this));
    row->addWidget(interp_);
    row->addStretch();
    row->addWidget(settings_);
    OptionsLayout()->addLayout(row);

    // Setting a spin box or combo from code fires the same signals as the user does. Without the
    // filling_ test, loading a stored range of 50 while the box still shows 10 would go wrong:
    // setting the method row first would run this handler and copy the 10 over the 50.
    auto read = [this] {
        if (filling_) return;
        (void)DoDataExchange(true);
        UpdateStatus();
    };
    // Connected only now, because adding the first item to a combo moves its index from -1 to 0.
    // The handler would then run before the other widgets exist.
    connect(method_, &QComboBox::currentIndexChanged, this, read);
    connect(interp_, &QComboBox::currentIndexChanged, this, read);
    connect(trace_, &QCheckBox::clicked, this, read);
    connect(clip_, &QCheckBox::clicked, this, read);
    connect(range_, &QSpinBox::valueChanged, this, read);
    connect(sigma_, &QDoubleSpinBox::valueChanged, this, read);
    connect(settings_, &QPushButton::clicked, this, [] {
        CPrcShift shift;  // reads its settings; the window saves them on OK
        (void)shift.Dialog();
    });
}

CDlgBatchMetcalf::~CDlgBatchMetcalf() = default;

void CDlgBatchMetcalf::UpdateStatus() {
    CBatchSampleDialog::UpdateStatus();
    if (RunState().IsBusy()) return;
    const auto active = GetImage();
    const bool points = options_.posFix && options_.fixMethod == 0 && active && active->GetStdPtNum() > 0;
    trace_->setEnabled(points);
    range_->setEnabled(points && trace_->isChecked());
    // The settings window exists only once the program provides one.
    settings_->setEnabled(options_.posFix && GetShiftDialogHost() != nullptr);
    // Clipping applies to the mean alone. The box keeps its check mark under another method, so
    // code that reads sigmaClipping has to look at the method too.
    const bool mean = method_->currentData().toInt() == kMetcalfMean;
    clip_->setEnabled(mean);
    sigma_->setEnabled(mean && clip_->isChecked());
}

bool CDlgBatchMetcalf::DoDataExchange(bool save) {
    if (save) {
        options_.method = method_->currentData().toInt();
        options_.interpolation = interp_->currentIndex();
        options_.trace = trace_->isChecked();
        options_.searchRange = range_->value();
        options_.sigmaClipping = clip_->isChecked();
        options_.sigma = sigma_->value();
    } else {
        filling_ = true;
        // The clamp keeps a row selected whatever the options hold: a method of 7 shows row 2
        // instead of an empty combo.
        method_->setCurrentIndex(std::clamp(options_.method, 0, 2));
        interp_->setCurrentIndex(std::clamp(options_.interpolation, 0, 4));
        trace_->setChecked(options_.trace);
        range_->setValue(options_.searchRange);
        clip_->setChecked(options_.sigmaClipping);
        sigma_->setValue(options_.sigma);
        filling_ = false;
    }
    return true;
}

void CDlgBatchMetcalf::UpdateRegistry(int bSave, const char* section) {
    CBatchSampleDialog::UpdateRegistry(bSave, section);
    // The section argument goes to the base class only; the options below stay in their own fixed
    // section.
    const std::string s = kBatchMetcalfSection;
    // The flags pass through int copies, because the registry calls work on int variables. After a
    // load they are turned back into bool further down; on saving the copies are simply written.
    int posFix = options_.posFix, trace = options_.trace, clip = options_.sigmaClipping;
    (void)UpdateReg(s, "PosFix", 1, posFix, CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(s, "FixMethod", 0, options_.fixMethod, CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(s, "Method", 0, options_.method, CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(s, "Interp", 1, options_.interpolation, CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(s, "RefPos", 0, trace, CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(s, "RefPosRange", 10, options_.searchRange, CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(s, "SigmaClipping", 0, clip, CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(s, "Sigma", 1.0, options_.sigma, bSave);
    (void)UpdateReg(s, "YLine", 100, options_.rowsPerPass, CRegistry::TYPE_INT, bSave);
    if (bSave) SavePlacement();
    if (!bSave) {
        options_.posFix = posFix != 0;
        options_.trace = trace != 0;
        options_.sigmaClipping = clip != 0;
        options_.method = std::clamp(options_.method, 0, 2);
        options_.fixMethod = options_.fixMethod == 1 ? 1 : 0;
        options_.searchRange = std::clamp(options_.searchRange, 0, 3000);
        options_.sigma = std::clamp(options_.sigma, 0.1, 10.0);
        // At least one line per band, so that the band loop ends.
        options_.rowsPerPass = std::max(options_.rowsPerPass, 1);
    }
}

bool CDlgBatchMetcalf::ConfirmRun() {
    (void)DoDataExchange(true);
    // Median and clipped mean are the methods that call for a question. The method is tested along
    // with the clipping flag, since that flag can still be set under the add method.
    const bool banded =
        options_.method == kMetcalfMedian || (options_.method == kMetcalfMean && options_.sigmaClipping);
    // With no file in the image set there is no question. Otherwise any answer but Yes returns
    // false.
    if (!banded || !ImageSet().HasFile()) return true;
    return ShowMessage(LoadString(IDS_SLOW_METHOD), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Returns 1 when the composite was made and 0 when the stacker did not finish.
int CDlgBatchMetcalf::RunComposit(CZylImage& result, int base, const std::vector<int>& order) {
    // The clipping type has no control in this dialog, so it is read from the registry just before
    // the run. It starts as 2, and a stored 9 is limited to 2 as well.
    if (options_.sigmaClipping && options_.method == kMetcalfMean) {
        int type = 2;
        (void)CRegistry::Read(kBatchMetcalfSection, "SigmaCompositType", 2, &type, CRegistry::TYPE_INT);
        options_.sigmaType = std::clamp(type, 0, 2);
    }
    // Placement by centroids: the active image's point 1 at its own.
    const int active = ActiveIndex();
    const bool centroids = options_.posFix && options_.fixMethod == 1;
    if (centroids && active >= 0 && ImageSet().IsUsed(active))
        if (const auto image = GetImage()) {
            double cx = 0, cy = 0;
            image->GetCentroid(cx, cy, static_cast<CRect*>(nullptr));
            image->SetStdPt(0, CfPoint(cx, cy));
        }
    BatchMetcalfStacker stacker(ImageSet(), RunState());
    // Gathered after the centroid step, because that step can replace the active image's first
    // point.
    std::vector<CfPoint> tracked;
    if (const auto active = GetImage())
        for (int k = 0; k < active->GetStdPtNum(); ++k) tracked.push_back(active->GetStdPt(k));
    stacker.SetTrackedPoints(tracked);
    // On failure neither the time cards nor the views are touched.
    if (!stacker.Run(result, base, order, options_)) return 0;
    stacker.SetTimeCards(result, options_.method);
    // Used items without a document are passed over, as there is no view to redraw.
    if (centroids)
        for (int item : order)
            if (ImageSet().IsUsed(item) && ImageSet().GetAt(item).pDoc) ImageSet().GetAt(item).pDoc->UpdateAllViews(0);
    return 1;
}

}  // namespace lumivex::bt
