/*
 * Corrects light falloff or fog in an image by fitting a surface, either through handles on a
 * thumbnail or through points the user sets, and previewing the result. User input is read from
 * the controls into model_, the views are refreshed from it, and UpdateGraph and StartPreview show
 * the effect. ImageProc goes the other way: Gather collects handles, points and curve factors from
 * the views, then the model prepares the fit and applies it to the target image. The views work on
 * reduced copies held in small_, so these must be built before the views are initialised, and
 * opened_ holds back graph updates and previews until then. Script replay uses the same ImageProc
 * without the open dialog, taking its values from the model alone.
 */
#include "qord01/qt/DlgFlat.h"

#include "qord01/qt/CtrlFlatGraph.h"
#include "qord01/qt/CtrlThumbnail.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qordcm/qt/DlgQorColor.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorios/qt/FileNameDialogs.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>

using lumivex::dlg::FlatModel;

namespace {

using lumivex::WithControlId;

constexpr const char* kFilter = "テキストファイル(*.txt)|*.txt|";
constexpr const char* kNoMemory = "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord01)";
// The proposed name of the next saved parameter file counts over the process.
int g_saveCounter = 1;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Hands the same pointer back, so the call can wrap the construction of a button in one
// expression.
template <class B>
B* Themed(B* button) {
    button->SetColours(0, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    return button;
}

// Corrects by a single turn, which covers inputs from -360 up to but not including 720. The rotate
// buttons move by 5 degrees, so 355 + 5 comes back as 0 and 0 - 5 as 355.
double NormalRoll(double roll) {
    if (roll >= 360.0) roll -= 360.0;
    if (roll < 0.0) roll += 360.0;
    return roll;
}

}  // namespace

// Builds the controls, gives them the ids that UpdateStatus later looks up, and connects the
// handlers. No setting is put into a control here; WriteControls does that once the model has its
// values.
CDlgFlat::CDlgFlat(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("周辺減光/カブリ補正"));
    setSizeGripEnabled(true);
    // A steady clock is used so that a change of the system time cannot stretch or cut the wait
    // after a resize. The unit is milliseconds, the same as that of the settle_ timer.
    clock_ = [] {
        return std::int64_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
    settle_ = new QTimer(this);
    // Starting a running QTimer restarts it, so a burst of resize events ends in one SettleResize
    // after the last of them.
    settle_->setSingleShot(true);
    connect(settle_, &QTimer::timeout, this, [this] { SettleResize(); });

    auto* outer = new QHBoxLayout(this);
    auto* views = new QVBoxLayout;
    auto* kindRow = new QHBoxLayout;
    auto* kindLabel = new lumivex::CQorStatic(Q("補正の種類(&M)："), this);
    method_ = WithControlId(new lumivex::CQorComboBox(this), kMethod);
    method_->addItems({Q("周辺減光"), Q("カブリ"), Q("カスタム")});
    kindLabel->setBuddy(method_);
    point_ = WithControlId(new lumivex::CQorCheckBox(Q("ポイント指定(&O)"), this), kPoint);
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(method_);
    kindRow->addWidget(point_);
    kindRow->addStretch();
    views->addLayout(kindRow);
    guide_ = WithControlId(new lumivex::CQorStatic(QString(), this), kGuide);
    views->addWidget(guide_);
    thumbStack_ = WithControlId(new QStackedWidget(this), kThumbFrame);
    thumbStack_->setMinimumSize(340, 255);
    graphStack_ = WithControlId(new QStackedWidget(this), kGraphFrame);
    graphStack_->setMinimumSize(340, 170);
    // Pages 0 to 3 must end up as the handle views of the four channels and pages 4 to 7 as their
    // point views, because ShowCurrentPair computes the page from this order. An index past the
    // end appends: after channel 0 the stack is handle 0, point 0; handle 1 then goes in at index
    // 1 and pushes point 0 back, and point 1 is appended, which gives the wanted order after the
    // fourth round.
    for (std::size_t c = 0; c < 4; ++c) {
        thumb_[c] = new CCtrlFlatThumbnail(thumbStack_);
        pointThumb_[c] = new CCtrlFlatPointThumbnail(thumbStack_);
        graph_[c] = new CCtrlFlatGraph(graphStack_);
        pointGraph_[c] = new CCtrlFlatPointGraph(graphStack_);
        thumbStack_->insertWidget(int(c), thumb_[c]);
        thumbStack_->insertWidget(int(c) + 4, pointThumb_[c]);
        graphStack_->insertWidget(int(c), graph_[c]);
        graphStack_->insertWidget(int(c) + 4, pointGraph_[c]);
        // Mouse releases on these views pass through eventFilter, which refreshes the graph and
        // the preview.
        for (QWidget* w : {static_cast<QWidget*>(thumb_[c]), static_cast<QWidget*>(pointThumb_[c]),
                           static_cast<QWidget*>(graph_[c])})
            w->installEventFilter(this);
        connect(thumb_[c], &CCtrlThumbnail::handleMoved, this, [this] {
            UpdateGraph();
            StartPreview();
        });
        connect(pointThumb_[c], &CCtrlThumbnail::handleMoved, this, [this] {
            UpdateGraph();
            StartPreview();
        });
        connect(graph_[c], &CCtrlFlatGraph::curveChanged, this, [this] { StartPreview(); });
    }
    views->addWidget(thumbStack_, 3);
    views->addWidget(WithControlId(new lumivex::CQorStatic(Q("レベル値："), this), kLevelLabel));
    views->addWidget(graphStack_, 2);
    outer->addLayout(views, 1);

    auto* side = new QVBoxLayout;
    auto* contourBox = WithControlId(new lumivex::CQorGroupBox(QString(), this), 2099);
    auto* contourRow = new QHBoxLayout(contourBox);
    contour_ = WithControlId(new lumivex::CQorCheckBox(Q("等光度曲線(&N)："), this), kContour);
    auto* stepLabel = WithControlId(new lumivex::CQorStatic(Q("段階(&T)："), this), 2042);
    step_ = WithControlId(new lumivex::CQorEdit(this), kContourStep);
    step_->setMaxLength(7);
    // Read as typed; OK refuses a step without a number like any other.
    lumivex::MarkNumberField(step_, false);
    stepLabel->setBuddy(step_);
    auto* stepSpin = WithControlId(new lumivex::CDeltaSpin(this), kContourSpin);
    contourRow->addWidget(contour_);
    contourRow->addWidget(stepLabel);
    contourRow->addWidget(step_);
    contourRow->addWidget(stepSpin);
    side->addWidget(contourBox);

    auto* custom = WithControlId(new lumivex::CQorGroupBox(Q("カスタム設定："), this), 1055);
    auto* customGrid = new QGridLayout(custom);
    auto* funcLabel = WithControlId(new lumivex::CQorStatic(Q("面(&S)："), this), 1053);
    func_ = WithControlId(new lumivex::CQorComboBox(this), kFunc);
    func_->addItems({Q("平面"), Q("放物面"), Q("3次曲面"), Q("4次曲面")});
    funcLabel->setBuddy(func_);
    customGrid->addWidget(funcLabel, 0, 0);
    customGrid->addWidget(func_, 0, 1, 1, 2);
    customGrid->addWidget(WithControlId(new lumivex::CQorStatic(Q("演算(&L)："), this), 2044), 1, 0);
    // The button ids are the values kept in model_.calc: 0 subtracts, 1 divides.
    calc_ = new QButtonGroup(this);
    auto* sub = WithControlId(new lumivex::CQorRadioButton(Q("減算"), this), kSub);
    auto* div = WithControlId(new lumivex::CQorRadioButton(Q("除算"), this), kDiv);
    calc_->addButton(sub, 0);
    calc_->addButton(div, 1);
    customGrid->addWidget(sub, 1, 1);
    customGrid->addWidget(div, 1, 2);
    side->addWidget(custom);

    auto* graphBox = WithControlId(new lumivex::CQorGroupBox(Q("グラフ(&G)："), this), 1581);
    auto* graphRow = new QHBoxLayout(graphBox);
    // The ids are the values of model_.graphDir: 0 is horizontal, 1 is vertical.
    dir_ = new QButtonGroup(this);
    auto* horz = WithControlId(new lumivex::CQorRadioButton(Q("水平"), this), kHorizontal);
    auto* vert = WithControlId(new lumivex::CQorRadioButton(Q("垂直"), this), kVertical);
    dir_->addButton(horz, 0);
    dir_->addButton(vert, 1);
    graphRow->addWidget(horz);
    graphRow->addWidget(vert);
    side->addWidget(graphBox);

    auto* channelBox = WithControlId(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), this), 2076);
    auto* channelRow = new QHBoxLayout(channelBox);
    // Button id 0 stands for the whole image and 1 to 3 for its planes, the same numbering as
    // small_ and the view arrays. The control ids have to be consecutive from kChannelRgb.
    channel_ = new QButtonGroup(this);
    const char* names[4] = {"RGB", "R", "G", "B"};
    for (int c = 0; c < 4; ++c) {
        auto* radio = WithControlId(new lumivex::CQorRadioButton(Q(names[c]), this), kChannelRgb + c);
        channel_->addButton(radio, c);
        channelRow->addWidget(radio);
    }
    side->addWidget(channelBox);

    auto* viewRow = new QGridLayout;
    auto button = [this](const char* text, int id) {
        return Themed(WithControlId(new lumivex::CQorButton(Q(text), this), id));
    };
    auto* zoomUp = button("＋", kZoomUp);
    auto* zoomDown = button("－", kZoomDown);
    auto* up = button("▲", kRotateUp);
    auto* down = button("▼", kRotateDown);
    auto* right = button("▶", kRotateRight);
    auto* left = button("◀", kRotateLeft);
    viewRow->addWidget(zoomUp, 0, 0);
    viewRow->addWidget(zoomDown, 1, 0);
    viewRow->addWidget(up, 0, 2);
    viewRow->addWidget(left, 1, 1);
    viewRow->addWidget(right, 1, 3);
    viewRow->addWidget(down, 2, 2);
    side->addLayout(viewRow);

    auto* fileRow = new QHBoxLayout;
    auto* load = button("読み込み(&D)...", kLoad);
    auto* save = button("保存(&V)...", kSave);
    fileRow->addWidget(load);
    fileRow->addWidget(save);
    side->addLayout(fileRow);
    side->addWidget(button("色の設定(&R)...", kColour));
    side->addStretch();
    side->addWidget(PreviewCheckBox());
    side->addWidget(CreateButtonBox(true));
    outer->addLayout(side);

    // The signals activated, clicked, idClicked and textEdited come from user actions and not from
    // setCurrentIndex, setChecked or setText, so WriteControls can fill the controls without
    // setting off these handlers.
    connect(method_, &QComboBox::activated, this, [this](int) { OnMethod(); });
    connect(func_, &QComboBox::activated, this, [this](int) { OnFunc(); });
    connect(point_, &QCheckBox::clicked, this, [this] { OnPointMode(); });
    connect(calc_, &QButtonGroup::idClicked, this, [this](int) {
        ReadControls();
        UpdateStatus();
        StartPreview();
        UpdateGraph();
    });
    connect(dir_, &QButtonGroup::idClicked, this, [this](int) {
        // The direction of the cut matters just for the parabolic surface in handle mode, where
        // the graph shows one section through the centre.
        if (model_.point || model_.func != FlatModel::kParabolic) return;
        ReadControls();
        // Horizontal takes 1 for horizontal while graphDir uses 0 for it, hence the inversion. The
        // graphs of all four channels are told, so that a later change of channel shows the same
        // direction.
        for (CCtrlFlatGraph* g : graph_) g->Horizontal(model_.graphDir == 0 ? 1 : 0);
        StartPreview();
        UpdateGraph();
    });
    connect(channel_, &QButtonGroup::idClicked, this, [this](int) { ChangePlane(false, 0); });
    connect(contour_, &QCheckBox::clicked, this, [this] {
        ReadControls();
        ChangeContour();
        UpdateStatus();
    });
    connect(step_, &QLineEdit::textEdited, this, [this] {
        ReadControls();
        ChangeContour();
    });
    connect(stepSpin, &lumivex::CDeltaSpin::deltaPos, this, [this](int delta, bool) {
        ReadControls();
        // A delta below 1 raises the step and a positive one lowers it. The limits apply to the
        // spin alone: a typed 300 is accepted as it is, and the next click in either direction
        // brings it to 256.
        contourStep_ = std::clamp(delta < 1 ? contourStep_ + 1 : contourStep_ - 1, 1, 256);
        WriteControls();
        ChangeContour();
    });
    connect(zoomUp, &QPushButton::clicked, this, [this] {
        if (!model_.point) graph_[std::size_t(model_.channel)]->ZoomUpRange();
    });
    connect(zoomDown, &QPushButton::clicked, this, [this] {
        if (!model_.point) graph_[std::size_t(model_.channel)]->ZoomDownRange();
    });
    connect(up, &QPushButton::clicked, this, [this] { Rotate(5.0, 0.0); });
    connect(down, &QPushButton::clicked, this, [this] { Rotate(-5.0, 0.0); });
    connect(right, &QPushButton::clicked, this, [this] { Rotate(0.0, 5.0); });
    connect(left, &QPushButton::clicked, this, [this] { Rotate(0.0, -5.0); });
    connect(save, &QPushButton::clicked, this, [this] {
        char name[32];
        std::snprintf(name, sizeof name, "flat%d.txt", g_saveCounter);
        lumivex::CDlgFileDialog dialog(false, "txt", name, 6, kFilter, this);
        if (dialog.exec() != QDialog::Accepted) return;
        (void)SaveParamFile(dialog.GetPathName());  // a file not written shows its box
        // Reached after an accepted file dialog, so a cancelled one offers the same number again:
        // flat1.txt stays flat1.txt.
        ++g_saveCounter;
    });
    connect(load, &QPushButton::clicked, this, [this] {
        lumivex::CDlgFileDialog dialog(true, "txt", "", 6, kFilter, this);
        if (dialog.exec() == QDialog::Accepted) (void)LoadParamFile(dialog.GetPathName());
    });
    // The button was created inline without a local name, so it is found again by its control id.
    connect(qobject_cast<QPushButton*>(GetDlgItem(kColour)), &QPushButton::clicked, this, [this] { OnColour(); });
}

CDlgFlat::~CDlgFlat() = default;

// Chooses the pixels that the correction reads: the undo image if it holds any planes, else the
// live image. Reading from the undo image keeps one preview from being corrected again by the
// next. The pointer is not owned by the caller and is null when neither image exists.
CZylImage* CDlgFlat::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

// More than two planes count as colour. This decides whether the channels 1 to 3 exist, so grey
// images stay on channel 0.
bool CDlgFlat::Colour() const {
    const CZylImage* image = GetImage() ? GetImage().get() : Source();
    return image && image->GetPlanes() > 2;
}

lumivex::Colour CDlgFlat::CurveColour() const { return crCurrent_; }

// --- Settings ---

void CDlgFlat::UpdateRegistry(int bSave, const char* /*section*/) {
    // The section passed in is ignored; the base class and the keys below all use the section of
    // the model.
    CQorPreviewDialog::UpdateRegistry(bSave, FlatModel::kSection);
    const char* s = FlatModel::kSection;
    // Flags travel as int because UpdateReg takes them by that type. On loading, the local is
    // overwritten and copied back into the model afterwards.
    int point = model_.point ? 1 : 0;
    CRegistry::UpdateReg(s, "Method", 0, model_.method, CRegistry::TYPE_INT, bSave);
    CRegistry::UpdateReg(s, "Func", 1, model_.func, CRegistry::TYPE_INT, bSave);
    CRegistry::UpdateReg(s, "Calc", 0, model_.calc, CRegistry::TYPE_INT, bSave);
    CRegistry::UpdateReg(s, "Point", 1, point, CRegistry::TYPE_BOOL, bSave);
    CRegistry::UpdateReg(s, "Direction", 0, model_.graphDir, CRegistry::TYPE_INT, bSave);
    // A stored number can be anything, and these values index combo boxes and button groups, so
    // they are brought into range: a Method of 7 becomes 2 and a Direction of 5 becomes 0.
    model_.point = point != 0;
    model_.method = std::clamp(model_.method, 0, 2);
    model_.func = std::clamp(model_.func, 0, 3);
    model_.graphDir = model_.graphDir == 1 ? 1 : 0;
    model_.calc = model_.calc == 1 ? 1 : 0;
    int contour = contourOn_ ? 1 : 0;
    CRegistry::UpdateReg(s, "ParabolicColor", lumivex::Colour(0x0000FF), crParabolic_, bSave);
    CRegistry::UpdateReg(s, "LinearColor", lumivex::Colour(0x00FF00), crLinear_, bSave);
    CRegistry::UpdateReg(s, "PixelColor", lumivex::Colour(0xFFFF00), crPixel_, bSave);
    CRegistry::UpdateReg(s, "Contour", 0, contour, CRegistry::TYPE_BOOL, bSave);
    CRegistry::UpdateReg(s, "ContourStep", 10, contourStep_, CRegistry::TYPE_INT, bSave);
    CRegistry::UpdateReg(s, "Vmag", 1.0, vmag_, bSave);
    CRegistry::UpdateReg(s, "Roll", 45.0, roll_, bSave);
    CRegistry::UpdateReg(s, "Pitch", 45.0, pitch_, bSave);
    CRegistry::UpdateReg(s, "Min", 0.0, levelMin_, bSave);
    CRegistry::UpdateReg(s, "Max", 1000.0, levelMax_, bSave);
    CRegistry::UpdateReg(s, "Level", 0, level_, CRegistry::TYPE_INT, bSave);
    CRegistry::UpdateReg(s, "Value", 2, value_, CRegistry::TYPE_INT, bSave);
    CRegistry::UpdateReg(s, "MaxSize", 1024, maxSize_, CRegistry::TYPE_INT, bSave);
    CRegistry::UpdateReg(s, "Channel", 0, model_.channel, CRegistry::TYPE_INT, bSave);
    contourOn_ = contour != 0;
    maxSize_ = FlatModel::ClampMaxSize(maxSize_);
    contourStep_ = std::max(contourStep_, 0);
    // The channel indexes the arrays of four views and images, so it must stay within 0 to 3.
    model_.channel = std::clamp(model_.channel, 0, 3);
    // The window size is just read here. OnDestroy writes it, from the size the dialog has when it
    // closes.
    if (!bSave) {
        CRegistry::UpdateReg(s, "DialogWidth", -1, storedWidth_, CRegistry::TYPE_INT, 0);
        CRegistry::UpdateReg(s, "DialogHeight", -1, storedHeight_, CRegistry::TYPE_INT, 0);
    }
    // Surfaces other than the plane start with the parabolic colour, since they have no key of
    // their own.
    crCurrent_ = model_.func == FlatModel::kPlanar ? crLinear_ : crParabolic_;
}

void CDlgFlat::OnDestroy() {
    int w = width(), h = height();
    CRegistry::UpdateReg(FlatModel::kSection, "DialogWidth", -1, w, CRegistry::TYPE_INT, 1);
    CRegistry::UpdateReg(FlatModel::kSection, "DialogHeight", -1, h, CRegistry::TYPE_INT, 1);
    CQorPreviewDialog::OnDestroy();
}

// --- Controls ---

bool CDlgFlat::DoDataExchange(bool save) {
    if (save)
        ReadControls();
    else
        WriteControls();
    return CQorPreviewDialog::DoDataExchange(save);
}

// Copies the controls into the model and the contour members. Several methods call it first,
// UpdateGraph among them, so a value changed in the model by code has to go through WriteControls
// before the next read or it is lost.
void CDlgFlat::ReadControls() {
    // WriteControls sets the controls one after another. A read in the middle would carry the old
    // state of those not yet set back into the model.
    if (filling_) return;
    // A combo box without a selection reports -1, which becomes 0 here; the button groups below do
    // the same for no checked button.
    model_.method = std::max(method_->currentIndex(), 0);
    model_.func = std::max(func_->currentIndex(), 0);
    model_.point = point_->isChecked();
    model_.calc = calc_->checkedId() == 1 ? 1 : 0;
    model_.graphDir = dir_->checkedId() == 1 ? 1 : 0;
    model_.channel = Colour() ? std::max(channel_->checkedId(), 0) : 0;
    contourOn_ = contour_->isChecked();
    bool ok = false;
    const int v = step_->text().toInt(&ok);
    // Empty text, text that is no number and negative numbers leave the last good step in place
    // while the user is still typing.
    if (ok && v >= 0) contourStep_ = v;
}

void CDlgFlat::WriteControls() {
    filling_ = true;
    method_->setCurrentIndex(model_.method);
    func_->setCurrentIndex(model_.func);
    point_->setChecked(model_.point);
    if (auto* b = calc_->button(model_.calc)) b->setChecked(true);
    if (auto* b = dir_->button(model_.graphDir)) b->setChecked(true);
    if (auto* b = channel_->button(model_.channel)) b->setChecked(true);
    contour_->setChecked(contourOn_);
    // The text is replaced when its value differs, not its spelling, so a typed 010 with step 10
    // is left alone and the cursor does not jump. Empty text reads as 0 and would pass for a step
    // of 0, so it is tested on its own.
    if (step_->text().toInt() != contourStep_ || step_->text().isEmpty()) step_->setText(QString::number(contourStep_));
    filling_ = false;
}

// Takes the method, surface and point mode from the controls but the contour flag from its member,
// so callers bring both up to date first.
void CDlgFlat::UpdateStatus() {
    const int kind = method_->currentIndex(), surface = func_->currentIndex();
    // Cubic and higher surfaces are worked with points, so their point box is disabled and the
    // user cannot leave that mode.
    const bool high = kind == FlatModel::kCustom && surface >= FlatModel::kCubic;
    const bool point = point_->isChecked();
    auto enable = [this](int id, bool on) {
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
    };
    enable(kPoint, !high);
    for (int id : {1581, int(kHorizontal), int(kVertical)}) enable(id, !point && surface == FlatModel::kParabolic);
    for (int id : {1055, 1053, int(kFunc), 2044, int(kSub), int(kDiv)}) enable(id, kind == FlatModel::kCustom);
    for (int id : {int(kRotateUp), int(kRotateDown), int(kRotateLeft), int(kRotateRight)}) enable(id, point);
    for (int id : {int(kZoomUp), int(kZoomDown)}) enable(id, !point);
    for (int id : {int(kContourStep), int(kContourSpin), 2042}) enable(id, contourOn_);
    for (int id = 2076; id <= 2080; ++id) enable(id, Colour());
}

void CDlgFlat::StartPreview() {
    // Keeps changes made while the dialog is being set up from starting a preview before the views
    // hold an image.
    if (opened_ && GetImage()) StartPreView();
}

void CDlgFlat::OnMethod() {
    const int before = model_.method;
    const int chosen = std::max(method_->currentIndex(), 0);
    // The activated signal also comes when the user picks the entry already shown. Leaving here
    // keeps such a pick from resetting the current settings.
    if (chosen == before) return;
    ReadControls();
    // ReadControls has just stored the new method. The old one is put back so that SelectMethod
    // sees the change from the old kind to the new one with the other settings up to date.
    model_.method = before;
    model_.SelectMethod(chosen);
    WriteControls();
    InitThumbGraph(false);
    UpdateGraph();
    UpdateStatus();
    ShowCurrentPair();
    StartPreview();
}

void CDlgFlat::OnFunc() {
    ReadControls();
    // Runs after the read; the other way round, the read would put the state of the radio buttons
    // back over whatever it sets.
    model_.InitCalc();
    if (model_.PointForced()) model_.point = true;
    // The values set by code must reach the controls before UpdateGraph, which reads them again
    // and would otherwise restore the old choice.
    WriteControls();
    InitThumbGraph(false);
    ShowCurrentPair();
    UpdateGraph();
    UpdateStatus();
    StartPreview();
}

void CDlgFlat::OnPointMode() {
    ReadControls();
    // For a surface that needs points, a click that clears the box is undone here, and
    // WriteControls ticks it again.
    if (model_.PointForced()) model_.point = true;
    WriteControls();
    ShowCurrentPair();
    InitThumbGraph(false);
    UpdateGraph();
    UpdateStatus();
    StartPreview();
}

void CDlgFlat::ChangeContour() {
    const std::size_t c = std::size_t(model_.channel);
    if (model_.point)
        pointThumb_[c]->SetContour(contourOn_, contourStep_, 0);
    else
        thumb_[c]->SetContour(contourOn_, contourStep_, 0);
}

// Serves both directions: with fromCode the channel comes from the argument and the radio buttons
// follow, otherwise it comes from the radio button the user clicked.
void CDlgFlat::ChangePlane(bool fromCode, int channel) {
    const int before = model_.channel;
    if (fromCode) {
        model_.channel = Colour() ? std::clamp(channel, 0, 3) : 0;
        WriteControls();
    } else {
        ReadControls();
    }
    // Without a change nothing is rebuilt. This also ends a round trip: if the palette told below
    // answers through UpdateChannel, the channel is already the same and the call stops here.
    if (model_.channel == before) return;
    ShowCurrentPair();
    InitThumbGraph(false);
    UpdateGraph();
    StartPreview();
    SetDispChannelPalette(model_.channel, 0);
}

void CDlgFlat::UpdateChannel() { ChangePlane(true, GetDispChannelPalette()); }

// Turns the drawn surface and not the correction, so the graph is redrawn but no preview is
// started.
void CDlgFlat::Rotate(double pitch, double roll) {
    pitch_ += pitch;
    roll_ = NormalRoll(roll_ + roll);
    UpdateGraph();
}

void CDlgFlat::OnColour() {
    CDlgQorColor dialog(crCurrent_, nullptr);
    if (dialog.exec() != QDialog::Accepted) return;
    crCurrent_ = dialog.GetColor();
    ReadControls();
    // The plane and the parabolic surface keep their colour in a member of their own, which
    // UpdateRegistry stores. A colour chosen for a cubic or quartic surface goes into crCurrent_
    // alone and is not stored.
    if (model_.func == FlatModel::kPlanar || model_.func == FlatModel::kParabolic) {
        (model_.func == FlatModel::kPlanar ? crLinear_ : crParabolic_) = crCurrent_;
        for (std::size_t c = 0; c < 4; ++c) {
            thumb_[c]->SetFittingFunc(model_.func, crCurrent_);
            graph_[c]->SetFittingFunc(model_.func, crCurrent_);
        }
    }
    // The point views can show any of the surfaces, so they take the colour whatever the current
    // one is.
    for (std::size_t c = 0; c < 4; ++c) {
        pointThumb_[c]->SetFittingFunc(model_.func, crCurrent_);
        pointGraph_[c]->SetFittingFunc(model_.func, crCurrent_);
    }
    UpdateGraph();
}

// --- Views ---

bool CDlgFlat::CreateSmallImage() {
    // Fills small_ with the images the views work on: index 0 is the whole image, reduced if it is
    // large, and 1 to 3 are single planes of a colour image. Returns false, with a message if
    // memory ran out, when there is nothing to show.
    CZylImage* source = Source();
    if (!source || source->IsEmpty()) return false;
    try {
        const int w = source->GetWidth(), h = source->GetHeight();
        model_.ratio = FlatModel::ReductionRatio(w, h, maxSize_);
        std::shared_ptr<CZylImage> reduced;
        // With a ratio of 0.25 a 6000 x 4000 image becomes 1500 x 1000. The lower limit of 1 keeps
        // a very narrow image from vanishing: 3 pixels give 0.75, which would be cut to 0.
        if (model_.ratio < 1.0) {
            CImgResolution resized;
            static_cast<CZylImage&>(resized) = *source;
            if (!resized.Do(source, std::max(1, int(w * model_.ratio)), std::max(1, int(h * model_.ratio)), 1))
                throw std::bad_alloc();
            // Copies just the image part out of the resizing object, so the views share a plain
            // image after that object is gone.
            reduced = std::make_shared<CZylImage>(static_cast<const CZylImage&>(resized));
        } else {
            reduced = std::make_shared<CZylImage>(*source);
        }
        // Cleared before filling, so a grey image leaves 1 to 3 null. DoInitThumbGraph,
        // UpdateGraph and Gather test for that.
        small_ = {};
        small_[0] = reduced;
        if (source->GetPlanes() > 2) {
            const int rw = reduced->GetWidth(), rh = reduced->GetHeight();
            // Channel c takes plane c - 1, since 0 is used for the whole image: channel 3 reads
            // plane 2. The level range of that plane is copied as well.
            for (int c = 1; c <= 3; ++c) {
                auto plane = std::make_shared<CZylImage>(reduced->VmManager(), DataTypeReal32, rw, rh, 1, 1.0, 0.0, 1);
                for (int y = 0; y < rh; ++y)
                    for (int x = 0; x < rw; ++x) plane->SetPixelGrayRaw(x, y, reduced->GetPixelGrayRaw(x, y, c - 1), 0);
                (void)plane->SetLevel(0, reduced->GetLevelMin(c - 1), reduced->GetLevelMax(c - 1));
                small_[std::size_t(c)] = plane;
            }
        }
    } catch (const std::bad_alloc&) {
        (void)lumivex::ShowMessage(kNoMemory, 0x30);
        // A set built halfway is dropped, so the views find either all the channels or none.
        small_ = {};
        return false;
    }
    return true;
}

void CDlgFlat::Init() {
    // The layout is brought up to date first because DoInitThumbGraph measures both stacks and
    // sizes the views from them.
    if (layout()) layout()->activate();
    if (!CreateSmallImage()) return;
    // The full pass gives the views their images and sizes. The lighter InitThumbGraph after it
    // sets the colour and guide text that belong to the current surface.
    for (int c = 0; c < Channels(); ++c) DoInitThumbGraph(c, true);
    ShowCurrentPair();
    InitThumbGraph(false);
    UpdateGraph();
}

void CDlgFlat::InitThumbGraph(bool full) {
    // A cubic or quartic surface matches neither branch and keeps the colour in use so far.
    if (model_.func == FlatModel::kPlanar)
        crCurrent_ = crLinear_;
    else if (model_.func == FlatModel::kParabolic)
        crCurrent_ = crParabolic_;
    QString guide;
    if (model_.point)
        guide = Q("補正面が通る点を%1点以上指定してください：").arg(FlatModel::MinPoints(model_.func));
    else if (model_.func == FlatModel::kParabolic)
        guide = Q("補正面の位置：");
    else if (model_.func == FlatModel::kPlanar)
        guide = Q("カブリの最大変化方向：");
    guide_->setText(guide);
    for (int c = 0; c < Channels(); ++c) DoInitThumbGraph(c, full);
}

void CDlgFlat::DoInitThumbGraph(int channel, bool full) {
    const std::size_t c = std::size_t(channel);
    const auto& image = small_[c];
    if (!image) return;
    if (full) {
        // QStackedWidget lays out just the page on show, so the hidden views are given the size of
        // the stack by hand before Init uses it.
        const lumivex::Rect area{0, 0, thumbStack_->width(), thumbStack_->height()};
        thumb_[c]->resize(thumbStack_->size());
        pointThumb_[c]->resize(thumbStack_->size());
        graph_[c]->resize(graphStack_->size());
        pointGraph_[c]->resize(graphStack_->size());
        thumb_[c]->Init(image, model_.ratio, 0, arrow_, area);
        graph_[c]->Init(image, model_.graphDir == 0 ? 1 : 0, arrow_);
        pointThumb_[c]->Init(image, model_.ratio, 0, arrow_, area, this, [this] {
            UpdateGraph();
            StartPreview();
        });
        pointGraph_[c]->Init(image, model_.ratio, arrow_, CRect{0, 0, graphStack_->width(), graphStack_->height()});
    }
    thumb_[c]->SetFittingFunc(model_.func, crCurrent_);
    graph_[c]->SetFittingFunc(model_.func, crCurrent_);
    pointThumb_[c]->SetFittingFunc(model_.func, crCurrent_);
    pointGraph_[c]->SetFittingFunc(model_.func, crCurrent_);
    // Contours are sent to the view on show, in the mode that is active, which spares the hidden
    // channels the work. With contours off, a light refresh sends nothing.
    if (channel == model_.channel && (full || contourOn_)) {
        if (model_.point)
            pointThumb_[c]->SetContour(contourOn_, contourStep_, 0);
        else
            thumb_[c]->SetContour(contourOn_, contourStep_, 0);
    }
}

void CDlgFlat::ShowCurrentPair() {
    // Channel 2 is page 2 with handles and page 6 with points. Both stacks use the same order, so
    // the thumbnail and the graph belong together.
    const int page = model_.channel + (model_.point ? 4 : 0);
    thumbStack_->setCurrentIndex(page);
    graphStack_->setCurrentIndex(page);
}

// Brings the graph of the current channel in line with its thumbnail. In handle mode it passes on
// the centre or the two ends; in point mode it fits the surface to the points and draws it with
// the current roll and pitch.
void CDlgFlat::UpdateGraph() {
    if (!opened_) return;
    ReadControls();
    const std::size_t c = std::size_t(model_.channel);
    const auto& image = small_[c];
    if (!image) return;
    if (!model_.point) {
        CCtrlFlatGraph* graph = graph_[c];
        if (model_.func == FlatModel::kParabolic) {
            CPoint centre;
            // Without a valid handle position the graph keeps what it showed before.
            if (!thumb_[c]->GetThumbnailPt(centre)) return;
            graph->Horizontal(model_.graphDir == 0 ? 1 : 0);
            graph->SetPoint(centre);
        } else if (model_.func == FlatModel::kPlanar) {
            CPoint a, b;
            if (!thumb_[c]->GetThumbnailPt(a, b)) return;
            graph->SetPointLinear(a, b);
        }
        return;
    }
    CCtrlFlatPointGraph* graph = pointGraph_[c];
    std::vector<CPoint> points;
    (void)pointThumb_[c]->GetPoints(points);
    graph->SetPoints(points, model_.ratio);
    graph->CalcFitting();
    const CPoint corner{image->GetWidth(), image->GetHeight()};
    // Done once per channel: the surface is first computed at magnification 1 to measure its
    // bounds, then scaled to fit the stack. Later calls skip this, so turning the surface does not
    // change its size.
    if (viewInit_[c]) {
        graph->SetLevel(level_);
        graph->SetLevelMinMax(levelMin_, levelMax_);
        graph->SetValue(value_);
        graph->SetMag(1.0);
        graph->SetVmag(vmag_);
        graph->SetRoll(NormalRoll(roll_));
        graph->SetPitch(pitch_);
        CRect bounds{};
        graph->Calc(CPoint{0, 0}, corner, &bounds);
        // An empty extent gives a factor of 1.0 and not a division by zero. The smaller factor
        // wins so that both sides fit: bounds of 200 x 100 in a stack of 400 x 170 give 2.0 and
        // 1.7, so 1.7 is used.
        const double byHeight = bounds.Height() > 0 ? double(graphStack_->height()) / bounds.Height() : 1.0;
        const double byWidth = bounds.Width() > 0 ? double(graphStack_->width()) / bounds.Width() : 1.0;
        graph->SetMag(std::min(byHeight, byWidth));
        viewInit_[c] = false;
    }
    roll_ = NormalRoll(roll_);
    graph->SetShiftX(0);
    graph->SetShiftY(0);
    graph->SetRoll(roll_);
    graph->SetPitch(pitch_);
    graph->Calc(CPoint{0, 0}, corner, nullptr);
    graph->update();
}

// Copies handles, points and curve factors of the channels in use from the views into the model;
// Push is the way back. While the dialog is not open it does nothing, so values read from a script
// stay as they are.
void CDlgFlat::Gather() {
    if (!opened_) return;
    for (int k = 0; k < Channels(); ++k) {
        const std::size_t c = std::size_t(k);
        lumivex::dlg::FlatChannel& ch = model_.channels[c];
        thumb_[c]->Model().GetAllHandleImagePoint(ch.handles);
        if (small_[c]) graph_[c]->SettleCurve();
        graph_[c]->GetFactor(ch.graphFactor.data());
        std::vector<CPoint> points;
        (void)pointThumb_[c]->GetPoints(points);
        ch.points = points;
        // UpdateGraph fits the current channel alone, so the others are fitted here before their
        // coefficients are read.
        if (model_.point && small_[c]) {
            pointGraph_[c]->SetPoints(points, model_.ratio);
            pointGraph_[c]->CalcFitting();
        }
        // The second argument is the number of coefficients asked for, so the two arrays in the
        // model must hold at least 4 and 15 values.
        pointGraph_[c]->GetFactor(ch.pointCoef.data(), 4);
        pointGraph_[c]->GetFactor(ch.polyCoef.data(), 15);
    }
}

// Writes the model back into the views. Callers run InitThumbGraph before it, so the views already
// have the right surface, and UpdateGraph after it to redraw the graph.
void CDlgFlat::Push() {
    for (int k = 0; k < Channels(); ++k) {
        const std::size_t c = std::size_t(k);
        const lumivex::dlg::FlatChannel& ch = model_.channels[c];
        thumb_[c]->Model().SetAllHandleImagePoint(ch.handles);
        (void)pointThumb_[c]->SetPoints(ch.points);
        graph_[c]->SetFactor(ch.graphFactor.data());
        pointGraph_[c]->SetFactor(ch.pointCoef.data());
        thumb_[c]->update();
        pointThumb_[c]->update();
    }
}

bool CDlgFlat::OnInitDialog() {
    // Override cursors stack in Qt, so the restore near the end has to be reached; an early return
    // added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // A grey image has just channel 0. For colour with a document, the channel of the display
    // palette takes the place of the stored one.
    if (!Colour())
        model_.channel = 0;
    else if (GetDoc())
        model_.channel = std::clamp(GetDispChannelPalette(), 0, 3);
    if (model_.PointForced()) model_.point = true;
    if (fresh_) model_.InitCalc();
    // The source keeps the original while previews write the image.
    if (!PrepareUndoBuf(0)) ShowOutOfMemory();
    if (CZylImage* source = Source()) {
        source->CalcMinMax();
        // Three minima are filled in any case; a grey image repeats that of plane 0.
        for (int p = 0; p < 3; ++p) model_.imageMin[p] = source->GetMinPixel(source->GetPlanes() > 2 ? p : 0);
    }
    // Must come before Init, whose UpdateGraph reads the controls and would otherwise overwrite
    // the model with their unset state.
    WriteControls();
    // The stored size, within the work area, before the views are measured.
    if (QScreen* screen = this->screen()) {
        const QRect work = screen->availableGeometry();
        const auto size = lumivex::dlg::FlatLayoutModel::Restore(
            storedWidth_, storedHeight_, {sizeHint().width(), sizeHint().height()}, {work.width(), work.height()});
        resize(std::max(size.width, minimumSizeHint().width()), std::max(size.height, minimumSizeHint().height()));
    }
    // Set before Init, because UpdateGraph returns at once while it is false.
    opened_ = true;
    Init();
    // Parameters that came with the image are taken after Init, and WriteControls follows so that
    // the next read of the controls keeps them.
    if (HasParameters() && !operation_.empty()) {
        if (model_.SetImageParameters(operation_, GetParameters(), Colour())) scriptRead_ = true;
        WriteControls();
    }
    // Also true when SetScriptParam ran before the dialog opened. In both cases the model is newer
    // than the views, so they are filled from it.
    if (scriptRead_) {
        ShowCurrentPair();
        InitThumbGraph(false);
        Push();
    }
    UpdateStatus();
    WriteControls();
    UpdateGraph();
    QApplication::restoreOverrideCursor();
    StartPreview();
    return focus;
}

// --- Resizing ---

void CDlgFlat::resizeEvent(QResizeEvent* event) {
    CQorPreviewDialog::resizeEvent(event);
    if (!opened_) return;
    if (layout_.Resized(clock_())) {
        for (std::size_t c = 0; c < 4; ++c) {
            thumb_[c]->SetWindowSizeChanging();
            pointThumb_[c]->SetWindowSizeChanging();
            graph_[c]->SetWindowSizeChanging();
            pointGraph_[c]->SetWindowSizeChanging();
        }
    }
    settle_->start(int(lumivex::dlg::FlatLayoutModel::kSettleMs));
}

void CDlgFlat::SettleResize() {
    const std::int64_t now = clock_();
    // If the quiet time is not over yet, the timer runs again for the rest: due at 1200 and now
    // 1150 waits 50 ms. The minimum of 1 keeps a due time already reached from giving a zero or
    // negative interval.
    if (!layout_.Tick(now)) {
        if (layout_.Resizing()) settle_->start(int(std::max<std::int64_t>(layout_.Due() - now, 1)));
        return;
    }
    // Init sets the views up again at the new size. Gathering before it and pushing after it
    // carries the user's handles, points and factors across.
    Gather();
    for (std::size_t c = 0; c < 4; ++c) {
        thumb_[c]->SetWindowSizeChanged();
        pointThumb_[c]->SetWindowSizeChanged();
        graph_[c]->SetWindowSizeChanged();
        pointGraph_[c]->SetWindowSizeChanged();
    }
    Init();
    Push();
    UpdateGraph();
    update();
}

bool CDlgFlat::eventFilter(QObject* watched, QEvent* event) {
    // A click or a drag's end on a view refits and redraws the graph.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // An event filter runs before the view gets the event. The zero timer delays the work
        // until control is back in the event loop, when the view has dealt with the release
        // itself, and passing this drops the call if the dialog is gone by then.
        QTimer::singleShot(0, this, [this] {
            UpdateGraph();
            StartPreview();
        });
    }
    return CQorPreviewDialog::eventFilter(watched, event);
}

// --- Processing ---

int CDlgFlat::ImageProc(Context* context, int final) {
    CZylImage* target = GetImage().get();
    CZylImage* source = Source();
    if (!target || !source) return 0;
    std::unique_ptr<CZylImage> own;
    // Without an undo image the source and the target are the same object. A clone is read
    // instead, so the correction does not take in pixels it has already changed; own keeps it
    // alive until the end.
    if (source == target) {
        own = source->Clone();
        if (!own) return 0;
        source = own.get();
    }
    Gather();
    model_.Prepare(target->GetWidth(), target->GetHeight(), target->GetPlanes() > 2, replay_);
    const char* operation = FlatModel::Operation(model_.point, model_.func);
    // No usable fit or no matching operation counts as no correction: the target is set back to
    // the source, which clears an earlier preview, and the call still succeeds. With a clone the
    // target has not been written yet, so no copy is needed.
    if (!model_.fitValid || !*operation) {
        if (!own) (void)target->CopyImage(*source, {}, nullptr);
        return 1;
    }
    // Prepared before the pixels change, but commit is called after Apply has succeeded, so a run
    // that fails leaves by the return above it.
    lumivex::ImageHistoryCommitter committer =
        lumivex::make_unary_history_committer(target, operation, source, model_.params, context);
    lumivex::dlg::ImgFlatCorrector corrector(*target);
    if (!model_.Apply(corrector, source, context, final ? 1 : 0)) {
        if (!own) (void)target->CopyImage(*source, {}, nullptr);
        return 1;
    }
    committer.commit();
    return 1;
}

// --- Script ---

void CDlgFlat::SetScriptParam(std::string& param) {
    CZylImage* target = GetImage().get();
    if (!target) return;
    const bool colour = target->GetPlanes() > 2;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    // The model expects three level ranges, so a grey image repeats that of plane 0.
    for (int p = 0; p < 3; ++p) {
        lo[p] = target->GetLevelMin(colour ? p : 0);
        hi[p] = target->GetLevelMax(colour ? p : 0);
    }
    model_.SetScriptParam(param, target->GetWidth(), target->GetHeight(), colour, lo, hi);
    // In a replay no reduced image has been built, so the ratio is worked out from the recorded
    // size and the size of the target.
    if (replay_)
        model_.ratio = FlatModel::ReplayRatio(model_.recordedWidth, model_.recordedHeight, target->GetWidth(),
                                              target->GetHeight());
    // Tells OnInitDialog to push these values into the views if the dialog is opened afterwards.
    scriptRead_ = true;
}

int CDlgFlat::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    // SetScriptParam and ImageProc look at this flag, so it is raised before the replay and
    // lowered after it; left on, later previews would be prepared as replays.
    replay_ = true;
    const int result = ReplayImageProc(param);
    replay_ = false;
    return result;
}

void CDlgFlat::ScriptToCmd(std::string& script, std::string& display) { display = FlatModel::ScriptToCmd(script); }

int CDlgFlat::SetCmd() {
    CZylImage* target = GetImage().get();
    if (!target) return 0;
    // The views may hold newer handles or points than the model, so they are gathered before the
    // script line is written.
    Gather();
    script_ = model_.ScriptLine(target->GetWidth(), target->GetHeight(), target->GetPlanes() > 2);
    ScriptToCmd(script_, cmdText_);
    return 1;
}

// --- Parameter files ---

int CDlgFlat::SaveParamFile(const std::string& path) {
    // Reads the controls and the views first, so the file holds what is on the screen. The writing
    // is done by a temporary host that works on a copy of the model.
    ReadControls();
    Gather();
    lumivex::dlg::FlatHost host;
    host.Set(nullptr, GetImage(), GetUndoImage(), nullptr, 0, 1);
    host.Model() = model_;
    return host.SaveParamFile(path);
}

int CDlgFlat::LoadParamFile(const std::string& path) {
    ReadControls();
    Gather();
    lumivex::dlg::FlatHost host;
    host.Set(nullptr, GetImage(), GetUndoImage(), nullptr, 0, 1);
    host.Model() = model_;
    // The host loads into its own copy, so a failed load leaves the model, the controls and the
    // views with the current settings.
    if (!host.LoadParamFile(path)) return 0;
    model_ = host.Model();
    // The controls come first because UpdateGraph reads them back into the model. Push follows
    // InitThumbGraph, so the loaded factors meet views already set to the loaded surface.
    WriteControls();
    ShowCurrentPair();
    InitThumbGraph(false);
    Push();
    UpdateStatus();
    UpdateGraph();
    StartPreview();
    return 1;
}
