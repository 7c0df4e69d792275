/*
 * Combines the open image with a second one, the target, after optional shifting, rotating,
 * resizing and alignment. The controls and Model() are kept in step by DoDataExchange, and
 * session_ holds the target and does the image work behind ImageProc. A handler typically updates
 * the model, refreshes the controls where needed and restarts the preview. Since which controls
 * make sense depends on the model and on both images, UpdateStatus has to run after a change of
 * target or method. filling_ marks the times when the program, not the user, changes a combo box.
 */
#include "qord01/qt/DlgComposit.h"

#include "qord01/ScriptText.h"

#include "qorcim/Header.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/PrcStarAlign.h"
#include "qordcm/QorDoc.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/Alignment.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::CompositeModel;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// A caption whose mnemonic moves to the control.
lumivex::CQorStatic* Caption(const char* text, QWidget* buddy, QWidget* parent) {
    auto* label = new lumivex::CQorStatic(Q(text), parent);
    label->setBuddy(buddy);
    return label;
}

// An empty edit reads as 0, so the exchange alone leaves a zero unwritten.
void ShowZero(QLineEdit* e, const char* format) {
    if (e->text().isEmpty()) e->setText(Q(lumivex::dlg::EditText(format, 0.0)));
}

// Gives the first top-level QMainWindow, or null if the application has none, which OnAlign allows
// for.
QWidget* MainWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow")) return w;
    return nullptr;
}

}  // namespace

// Creates the widgets first and connects the signals at the end. Adding the first item to an empty
// combo box changes its index, so handlers connected earlier would run on a half-built dialog.
CDlgComposit::CDlgComposit(QWidget* parent) : CQorPreviewDialog(kTemplate, parent), session_(*this) {
    setWindowTitle(Q("コンポジット"));
    // Reference points may be set in the document's own window meanwhile.
    Preview().SetRefPtOnPreviewOK(1);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    window_ = WithControlId(new CComboImage(nullptr, this), kComboWindow);
    method_ = WithControlId(new lumivex::CQorComboBox(this), kComboMethod);
    // The list position is not the method's own value: reading and showing go through
    // Index2MethodType and MethodType2Index, which must agree with this order.
    for (int i = 0; i < CompositeModel::kMethodCount; ++i)
        method_->addItem(Q(CompositeModel::DisplayName(CompositeModel::Index2MethodType(i))));
    rate_ = WithControlId(new lumivex::CQorEdit(this), kEditRate);
    rate_->setMaxLength(kEditChars);
    rateSpin_ = WithControlId(new lumivex::CDeltaSpin(this), kSpinRate);
    ratePercent_ = WithControlId(new lumivex::CQorStatic(Q("%"), this), kStaticRate);
    auto* windowLabel = new lumivex::CQorStatic(Q("ウィンドウ(&W)："), this);
    windowLabel->setBuddy(window_);
    top->addWidget(windowLabel, 0, 0);
    top->addWidget(window_, 0, 1, 1, 3);
    auto* methodLabel = new lumivex::CQorStatic(Q("合成方法(&C)："), this);
    methodLabel->setBuddy(method_);
    top->addWidget(methodLabel, 1, 0);
    top->addWidget(method_, 1, 1);
    top->addWidget(rate_, 1, 2);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(rateSpin_);
    rateRow->addWidget(ratePercent_);
    top->addLayout(rateRow, 1, 3);
    layout->addLayout(top);

    auto* alignBox = WithControlId(new lumivex::CQorGroupBox(Q("位置合わせ(&G)："), this), 2145);
    auto* ag = new QGridLayout(alignBox);
    align_ = WithControlId(new lumivex::CQorComboBox(alignBox), kComboAlign);
    // Here the list position is the alignment value itself, so the four items must match the 0 to
    // 3 range that DoDataExchange clamps to.
    for (int a = 0; a <= 3; ++a) align_->addItem(Q(CAlignment::GetString(a)));
    auto* alignSetting = WithControlId(new lumivex::CQorButton(Q("詳細(&D)..."), alignBox), kButtonAlignSetting);
    auto* pad = WithControlId(new lumivex::CDirectionButton(alignBox), kPad);
    shiftX_ = WithControlId(new lumivex::CQorEdit(alignBox), kEditShiftX);
    shiftY_ = WithControlId(new lumivex::CQorEdit(alignBox), kEditShiftY);
    rotation_ = WithControlId(new lumivex::CQorEdit(alignBox), kEditRotation);
    rotationSpin_ = WithControlId(new lumivex::CDeltaSpin(alignBox), kSpinRotation);
    size_ = WithControlId(new lumivex::CQorEdit(alignBox), kEditSize);
    sizeSpin_ = WithControlId(new lumivex::CDeltaSpin(alignBox), kSpinSize);
    for (QLineEdit* e : {shiftX_, shiftY_, rotation_, size_}) e->setMaxLength(kEditChars);
    autoSize_ = WithControlId(new lumivex::CQorButton(Q("サイズ調整(&Z)"), alignBox), kButtonAutoSize);
    auto* run = WithControlId(new lumivex::CQorButton(Q("実行(&E)"), alignBox), kButtonAlign);
    ag->addWidget(new lumivex::CQorStatic(Q("方法："), alignBox), 0, 0);
    ag->addWidget(align_, 0, 1, 1, 2);
    ag->addWidget(alignSetting, 0, 3);
    ag->addWidget(new lumivex::CQorStatic(Q("移動："), alignBox), 1, 0);
    ag->addWidget(pad, 1, 1, 2, 1);
    ag->addWidget(Caption("X(&X)：", shiftX_, alignBox), 1, 2);
    ag->addWidget(shiftX_, 1, 3);
    ag->addWidget(Caption("Y(&Y)：", shiftY_, alignBox), 2, 2);
    ag->addWidget(shiftY_, 2, 3);
    ag->addWidget(Caption("回転(&R)：", rotation_, alignBox), 3, 0);
    ag->addWidget(rotation_, 3, 1);
    ag->addWidget(rotationSpin_, 3, 2);
    ag->addWidget(new lumivex::CQorStatic(Q("度  +Shift：10\n+Ctrl：0.1"), alignBox), 3, 3);
    ag->addWidget(Caption("サイズ(&S)：", size_, alignBox), 4, 0);
    ag->addWidget(size_, 4, 1);
    ag->addWidget(sizeSpin_, 4, 2);
    ag->addWidget(new lumivex::CQorStatic(Q("倍  +Shift：0.01\n+Ctrl：0.0001"), alignBox), 4, 3);
    ag->addWidget(autoSize_, 5, 1, 1, 2);
    ag->addWidget(run, 5, 3);
    layout->addWidget(alignBox);

    auto* options = new QGridLayout;
    interp_ = WithControlId(new lumivex::CQorComboBox(this), kComboInterp);
    // The model stores the list position as the interpolation, so the items have to keep this
    // order, and the clamp to 0..4 in DoDataExchange has to fit the length of this list.
    for (int m = CInterp::BILINEAR; m <= CInterp::NEAREST; ++m)
        interp_->addItem(Q(CInterp::GetString(static_cast<CInterp::Method>(m))));
    options->addWidget(Caption("ピクセル補間(&I)：", interp_, this), 0, 0);
    options->addWidget(interp_, 0, 1);
    level_ = WithControlId(new lumivex::CQorCheckBox(Q("レベル調整した値を使う(&L)"), this), kCheckLevel);
    keepPositive_ = WithControlId(new lumivex::CQorCheckBox(Q("0以下を切り捨てる(&T)"), this), kCheckKeepPositive);
    options->addWidget(level_, 1, 0, 1, 2);
    options->addWidget(keepPositive_, 2, 0, 1, 2);
    layout->addLayout(options);

    nbr_ = WithControlId(new lumivex::CQorGroupBox(Q("ノンブルーミング回転："), this), kGroupNbr);
    auto* ng = new QGridLayout(nbr_);
    saturation_ = WithControlId(new lumivex::CQorEdit(nbr_), kEditSaturation);
    auto* saturationSpin = WithControlId(new lumivex::CDeltaSpin(nbr_), kSpinSaturation);
    darkBand_ = WithControlId(new lumivex::CQorEdit(nbr_), kEditDarkBand);
    auto* darkBandSpin = WithControlId(new lumivex::CDeltaSpin(nbr_), kSpinDarkBand);
    for (QLineEdit* e : {saturation_, darkBand_}) e->setMaxLength(kEditChars);
    ng->addWidget(WithControlId(Caption("飽和レベル(&S)：", saturation_, nbr_), 1565), 0, 0);
    ng->addWidget(saturation_, 0, 1);
    ng->addWidget(saturationSpin, 0, 2);
    ng->addWidget(WithControlId(new lumivex::CQorStatic(Q("%"), nbr_), 1568), 0, 3);
    ng->addWidget(WithControlId(Caption("ダークバンド幅(&K)：", darkBand_, nbr_), 1566), 1, 0);
    ng->addWidget(darkBand_, 1, 1);
    ng->addWidget(darkBandSpin, 1, 2);
    ng->addWidget(WithControlId(new lumivex::CQorStatic(Q("ピクセル"), nbr_), 1567), 1, 3);
    layout->addWidget(nbr_);

    auto* bottom = new QHBoxLayout;
    auto* autoLevel = WithControlId(new lumivex::CQorButton(Q("自動レベル調整(&A)"), this), kButtonAutoLevel);
    bottom->addWidget(autoLevel);
    bottom->addWidget(PreviewCheckBox());
    layout->addLayout(bottom);
    layout->addWidget(CreateButtonBox(true));

    connect(window_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) OnSelchangeWindow();
    });
    connect(method_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) OnSelchangeMethod();
    });
    // Choosing an alignment only records it, with -1 (nothing selected) stored as 0. No preview
    // starts, because the images are not aligned until OnAlign runs.
    connect(align_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_) return;
        Model().alignment = std::max(i, 0);
        UpdateStatus();
    });
    connect(interp_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) Changed();
    });
    // clicked is sent for user clicks and not for setChecked, so this handler needs no filling_
    // test. It reads the whole dialog, since both boxes feed the same exchange.
    for (QCheckBox* c : {level_, keepPositive_})
        connect(c, &QCheckBox::clicked, this, [this] {
            (void)UpdateData(1);
            UpdateStatus();
            if (GetImage()) StartPreView();
        });
    // These four edits share one handler that reads them together, and the text is not written
    // back, so a half-typed number is not disturbed.
    for (QLineEdit* e : {shiftX_, shiftY_, rotation_, size_})
        connect(e, &QLineEdit::textEdited, this, [this] {
            (void)UpdateData(1);
            if (GetImage()) StartPreView();
        });
    // Passes the typed rate through ClampRateEdit and stores that one field, without reading the
    // other controls. The two edits below work the same way with their own limits.
    connect(rate_, &QLineEdit::textEdited, this, [this] {
        double v = 0.0;
        lumivex::DDX_Double(true, rate_, v, 0, kEditChars);
        Model().rate = CompositeModel::ClampRateEdit(v);
        if (GetImage()) StartPreView();
    });
    connect(saturation_, &QLineEdit::textEdited, this, [this] {
        double v = 0.0;
        lumivex::DDX_Double(true, saturation_, v, 0, kEditChars);
        Model().saturationLevel = CompositeModel::ClampSaturationEdit(v);
        if (GetImage()) StartPreView();
    });
    // The band width is an integer, so it goes through DDX_Int, unlike the rate and the saturation
    // level.
    connect(darkBand_, &QLineEdit::textEdited, this, [this] {
        int v = 0;
        lumivex::DDX_Int(true, darkBand_, v, 0, kEditChars);
        Model().darkBandWidth = CompositeModel::ClampDarkBandEdit(v);
        if (GetImage()) StartPreView();
    });
    // One table serves the five spins, so a new spin needs an entry here and a case in OnSpin.
    const struct {
        lumivex::CDeltaSpin* spin;
        int id;
    } spins[] = {{rateSpin_, kSpinRate},
                 {rotationSpin_, kSpinRotation},
                 {sizeSpin_, kSpinSize},
                 {saturationSpin, kSpinSaturation},
                 {darkBandSpin, kSpinDarkBand}};
    // The id is copied into the lambda because the table is gone once the constructor returns. The
    // signal's own shift flag is ignored, as Modifiers() reports both Shift and Ctrl.
    for (const auto& s : spins)
        connect(s.spin, &lumivex::CDeltaSpin::deltaPos, this,
                [this, id = s.id](int delta, bool) { OnSpin(id, delta, Modifiers()); });
    connect(pad, &lumivex::CDirectionButton::Notify, this,
            [this](unsigned, int, int value, int) { OnDirection(value, Modifiers()); });
    connect(autoSize_, &QPushButton::clicked, this, [this] { OnAutoSize(); });
    connect(run, &QPushButton::clicked, this, [this] { OnAlign(); });
    // The settings dialog works on its own object, so nothing in this dialog is refreshed after it
    // closes.
    connect(alignSetting, &QPushButton::clicked, this, [] {
        CPrcAlignSetting settings;
        (void)settings.Dialog();
    });
    connect(autoLevel, &QPushButton::clicked, this, [this] { OnAutoLevel(); });
}

CDlgComposit::~CDlgComposit() = default;

// Translates the dialog's key bits into the model's, so the model needs no knowledge of the
// dialog's flags. With both keys held, both bits are set in the result.
int CDlgComposit::Modifiers() const {
    const unsigned bits = KeyModifiers();
    int m = 0;
    if (bits & kModShift) m |= CompositeModel::kShiftKey;
    if (bits & kModCtrl) m |= CompositeModel::kControlKey;
    return m;
}

// The section argument is not used: the base class is given the model's section instead.
void CDlgComposit::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, CompositeModel::kSection);
    Model().UpdateRegistry(bSave);
}

// Picks a default target, loads the controls and sets up the preview. The levels are saved before
// a target is chosen, and the controls are filled after the last change to the model.
bool CDlgComposit::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    session_.SaveLevels();
    // A fresh start clears the shifts and the rotation, but the size keeps its present value.
    if (fresh_) Model().shiftX = Model().shiftY = Model().rotation = 0.0;
    std::vector<CLumivexDocInterface*> documents;
    if (IQorDocFactory* factory = CQorDoc::GetDocumentFactory()) documents = factory->GetDocuments();
    // Collecting the images and moving the selection change the combo box index, which would
    // otherwise call OnSelchangeWindow in the middle of the set-up.
    filling_ = true;
    window_->CollectImage(documents, GetDoc());
    bool chosen = false;
    // With at least two entries and the dialog's own document selected, the selection moves on, so
    // that the default target is a different image. If that fails or gives no image, the fallback
    // below applies.
    if (window_->count() >= 2 && window_->Model().GetDocument() == GetDoc() && window_->SetNextSel(GetDoc())) {
        TakeTargetFromChooser();
        chosen = session_.Target() != nullptr;
    }
    filling_ = false;
    if (!chosen) {
        // Without another image the target is the undo image, that is, the open image's own
        // buffer. OnOK tests for this case before it merges headers.
        session_.SetTarget(GetUndoImage());
        if (GetDoc()) session_.SetTargetPath(GetDoc()->GetPathName());
    }
    const CZylImage* image = GetImage().get();
    const CZylImage* target = session_.Target().get();
    // When both images already carry points, the first alignment entry is preselected. This must
    // come before the exchange, or the list would show the old choice.
    if (image && target && image->GetStdPtNum() > 0 && target->GetStdPtNum() > 0) Model().alignment = 0;
    (void)DoDataExchange(false);
    UpdateStatus();
    session_.ClearUndoStatistics();
    // The band arguments depend on how the image is allocated; a missing image is treated like a
    // fixed-size one.
    if (image && image->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
        Preview().SetBand(512, 1);
    else
        Preview().SetBand(40, 0);
    return focus;
}

// Makes the chooser's current entry the target. The image is set before InitTargetImage works on
// it, and an entry without a document gets its path from GetImageFile.
void CDlgComposit::TakeTargetFromChooser() {
    session_.SetTarget(window_->Model().GetImage());
    session_.InitTargetImage();
    std::string path;
    if (CLumivexDocInterface* d = window_->Model().GetDocument())
        path = d->GetPathName();
    else
        (void)window_->Model().GetImageFile(path);
    session_.SetTargetPath(path);
    window_->setToolTip(Q(path));
}

// Copies the controls to the model if save is set, otherwise the model to the controls, and ends
// with the base class's own exchange either way.
bool CDlgComposit::DoDataExchange(bool save) {
    CompositeModel& m = Model();
    if (save) {
        m.useLevel = level_->isChecked() ? 1 : 0;
        m.keepPositive = keepPositive_->isChecked() ? 1 : 0;
        m.method = CompositeModel::Index2MethodType(method_->currentIndex());
        // An empty selection gives -1, which is stored as 0 so that the model holds a usable
        // index.
        m.interpolation = std::max(interp_->currentIndex(), 0);
        m.alignment = std::max(align_->currentIndex(), 0);
        lumivex::DDX_DoubleFmt(true, shiftX_, m.shiftX, "%.2f", kEditChars);
        lumivex::DDX_DoubleFmt(true, shiftY_, m.shiftY, "%.2f", kEditChars);
        lumivex::DDX_DoubleFmt(true, rotation_, m.rotation, "%.2f", kEditChars);
        // The size keeps four decimals because Ctrl steps it by 0.0001. A value such as 12.3456
        // just fits the seven characters of the edit.
        lumivex::DDX_DoubleFmt(true, size_, m.size, "%.4f", kEditChars);
        lumivex::DDX_Double(true, rate_, m.rate, 0, kEditChars);
        lumivex::DDX_Double(true, saturation_, m.saturationLevel, 0, kEditChars);
        lumivex::DDX_Int(true, darkBand_, m.darkBandWidth, 0, kEditChars);
        return CQorPreviewDialog::DoDataExchange(save);
    }
    // filling_ is a plain flag and not a counter: it is cleared at the end even if a caller had
    // set it. Callers therefore have to close their own filling_ section first, as OnInitDialog
    // does.
    filling_ = true;
    level_->setChecked(m.useLevel != 0);
    keepPositive_->setChecked(m.keepPositive != 0);
    // A method missing from the list falls back to the first entry instead of clearing the
    // selection.
    method_->setCurrentIndex(std::max(CompositeModel::MethodType2Index(m.method), 0));
    interp_->setCurrentIndex(std::clamp(m.interpolation, 0, 4));
    align_->setCurrentIndex(std::clamp(m.alignment, 0, 3));
    lumivex::DDX_DoubleFmt(false, shiftX_, m.shiftX, "%.2f", kEditChars);
    lumivex::DDX_DoubleFmt(false, shiftY_, m.shiftY, "%.2f", kEditChars);
    lumivex::DDX_DoubleFmt(false, rotation_, m.rotation, "%.2f", kEditChars);
    lumivex::DDX_DoubleFmt(false, size_, m.size, "%.4f", kEditChars);
    lumivex::DDX_Double(false, rate_, m.rate, 0, kEditChars);
    lumivex::DDX_Double(false, saturation_, m.saturationLevel, 0, kEditChars);
    lumivex::DDX_Int(false, darkBand_, m.darkBandWidth, 0, kEditChars);
    // These calls have to follow the exchange, since they look for edits that it left empty.
    ShowZero(darkBand_, "%.0f");
    ShowZero(rate_, "%f");
    ShowZero(saturation_, "%f");
    filling_ = false;
    return CQorPreviewDialog::DoDataExchange(save);
}

void CDlgComposit::Changed() {
    (void)UpdateData(1);
    if (GetImage()) StartPreView();
}

// The controls are refreshed after the session has taken the new target. UpdateStatus is needed
// too, because the number of points in the target helps decide what is enabled.
void CDlgComposit::OnSelchangeWindow() {
    TakeTargetFromChooser();
    (void)DoDataExchange(false);
    UpdateStatus();
    if (GetImage()) StartPreView();
}

void CDlgComposit::OnSelchangeMethod() {
    Model().method = CompositeModel::Index2MethodType(method_->currentIndex());
    UpdateStatus();
    if (GetImage()) StartPreView();
}

// Steps start from the model and not from the edit's text. That works because typing stores each
// value at once. An unknown id returns without touching the controls or the preview.
void CDlgComposit::OnSpin(int control, int delta, int modifiers) {
    CompositeModel& m = Model();
    switch (control) {
        case kSpinRate: m.StepRate(delta, modifiers); break;
        case kSpinRotation: m.StepRotation(delta, modifiers); break;
        case kSpinSize: m.StepSize(delta, modifiers); break;
        case kSpinSaturation: m.StepSaturation(delta, modifiers); break;
        // The band width has one step size, so the modifier keys are not passed on.
        case kSpinDarkBand: m.StepDarkBand(delta); break;
        default: return;
    }
    (void)DoDataExchange(false);
    if (GetImage()) StartPreView();
}

void CDlgComposit::OnDirection(int code, int modifiers) {
    Model().Pad(code, modifiers);
    (void)DoDataExchange(false);
    if (GetImage()) StartPreView();
}

// MagSize derives the size from the two images; the exchange then puts the result into the edit.
void CDlgComposit::OnAutoSize() {
    Model().size = CompositeModel::MagSize(GetImage().get(), session_.Target().get());
    (void)DoDataExchange(false);
    if (GetImage()) StartPreView();
}

// Runs the chosen alignment and shows its result. The controls are read first, so the run uses
// what is on screen.
void CDlgComposit::OnAlign() {
    (void)UpdateData(1);
    if (!GetImage() || !session_.Target()) return;
    // The alignment works on the undo image, so that buffer has to exist before the run; the image
    // on show may already contain a preview.
    if (!PrepareUndoBuf(0)) {
        ShowOutOfMemory();
        return;
    }
    QWidget* main = MainWidget();
    // The earlier enabled states are remembered, so a window that was already disabled is not
    // switched on afterwards.
    const bool mainEnabled = main && main->isEnabled();
    const bool enabled = isEnabled();
    CZylImage* target = session_.Target().get();
    (void)Model().RunAlignment(GetUndoImage().get(), target, *measure_, [&](bool on) {
        if (main) main->setEnabled(on ? mainEnabled : false);
        setEnabled(on ? enabled : false);
    });
    (void)DoDataExchange(false);
    if (GetImage()) StartPreView();
}

// Changes the levels of the open image, not of the target, so the model and its controls need no
// refresh.
void CDlgComposit::OnAutoLevel() {
    if (!GetImage()) return;
    CPrcAutoLevel::Do(GetImage().get(), nullptr, nullptr);
    if (GetImage()) StartPreView();
}

// A missing image counts as having no points. The decision itself is the model's; the rate edit,
// its spin and its percent sign share one flag so that they switch together.
void CDlgComposit::UpdateStatus() {
    const CZylImage* image = GetImage().get();
    const CZylImage* target = session_.Target().get();
    const auto e = Model().Enabled(image ? image->GetStdPtNum() : 0, target ? target->GetStdPtNum() : 0);
    level_->setEnabled(e.useLevel);
    keepPositive_->setEnabled(e.keepPositive);
    nbr_->setEnabled(e.nbr);
    rate_->setEnabled(e.rate);
    rateSpin_->setEnabled(e.rate);
    ratePercent_->setEnabled(e.rate);
    autoSize_->setEnabled(e.autoSize);
}

int CDlgComposit::ImageProc(Context* context, int final) { return session_.ImageProc(context, final); }

void CDlgComposit::SetScriptParam(std::string& param) { session_.SetScriptParam(param); }

// Repeats the session set-up that OnInitDialog does for the interactive case, then replays the
// step and drops the target.
int CDlgComposit::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    session_.SaveLevels();
    session_.ClearUndoStatistics();
    const int ok = ReplayImageProc(param);
    // Has to be read after the replay and before the target is deleted. A run that ended without a
    // target returns 0 even if the replay reported success.
    const bool hadTarget = session_.Target() != nullptr;
    session_.DeleteTargetImage();
    return hadTarget ? ok : 0;
}

void CDlgComposit::ScriptToCmd(std::string& script, std::string& display) {
    display = CompositeModel::ScriptToCmd(script);
}

int CDlgComposit::SetCmd() { return session_.MakeCmd(script_, cmdText_); }

// Accepts the dialog once the controls are read. While recording, a step that cannot be written as
// a command cancels the dialog, so no unrecorded change is applied.
void CDlgComposit::OnOK() {
    if (!UpdateData(1)) return;
    if (IsRecording() && !SetCmd()) {
        OnCancel();
        return;
    }
    CZylImage* image = GetImage().get();
    const CZylImage* target = session_.Target().get();
    // Headers are merged just for a separate target. If the target is the image or its undo
    // buffer, the observation would be merged with itself.
    if (image && target && target != image && target != GetUndoImage().get())
        (void)Model().MergeObservation(image->GetHeader(), target->GetHeader());
    CQorPreviewDialog::OnOK();
}

lumivex::msg::LRESULT CDlgComposit::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                  lumivex::msg::LPARAM lParam) {
    // A change of reference points goes to the session and ends here with 0; other messages go on
    // to the base class.
    if (message == kUpdateRefPoint) {
        session_.OnUpdateRefPoint();
        return 0;
    }
    return CQorPreviewDialog::OnViewMessage(message, wParam, lParam);
}
