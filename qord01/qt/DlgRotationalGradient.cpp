/*
 * Applies a rotational gradient or a rotational unsharp mask around a chosen centre, with a
 * preview and threshold protection. Input typically goes through ReadControls into model_, is
 * adjusted there, and comes back through ShowValues before a preview starts; the Update methods
 * also keep the sliders in step. Two flags guard this: filling_ marks changes made by code, and
 * opened_ holds previews back until OnInitDialog has set up the model. The centre can come from
 * the edits, the direction pad or a pick in the view.
 */
#include "qord01/qt/DlgRotationalGradient.h"

#include "qorcst/CustomControls.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using lumivex::dlg::ProtectionSetModel;
using lumivex::dlg::RotationalGradientModel;

namespace {

constexpr int kEditChars = 7;
constexpr int kMinMaxWidth = 280;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The object name is the id in decimal, and UpdateStatus finds widgets by that name. A widget it
// switches by id must therefore be created through here; the spin button kSpinSteps, for instance,
// is stored in no member.
template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

double Read(QLineEdit* e, int negatives) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, negatives, kEditChars);
    return v;
}

// Skipping equal texts matters because ShowValues also runs while the user types. An empty edit
// fails the first test and is written in any case, a zero as "0".
void Show(QLineEdit* e, double v, int negatives) {
    // A text that already reads as the value stays as typed ("12.").
    if (!e->text().isEmpty() && Read(e, negatives) == v) return;
    if (v == 0.0)
        e->setText(QStringLiteral("0"));
    else
        lumivex::DDX_Double(false, e, v, negatives, kEditChars);
}

}  // namespace

// The builder lambdas capture by reference and are used only while the constructor runs. The slots
// they connect outlive it, so those copy onSpin and handler by value.
CDlgRotationalGradient::CDlgRotationalGradient(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("コロナ処理"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    auto edit = [&](int id) {
        auto* e = WithId(new lumivex::CQorEdit(this), id);
        e->setMaxLength(kEditChars);
        return e;
    };
    auto spin = [&](int id, auto onSpin) {
        auto* s = WithId(new lumivex::CDeltaSpin(this), id);
        connect(s, &lumivex::CDeltaSpin::deltaPos, this, [this, onSpin](int delta, bool) {
            if (!filling_) onSpin(delta);
        });
        return s;
    };
    auto onText = [&](QLineEdit* e, auto handler) {
        connect(e, &QLineEdit::textEdited, this, [this, handler] {
            if (!filling_) handler();
        });
    };
    auto readAndPreview = [this] {
        ReadControls();
        StartPreviewNow();
    };

    top->addWidget(new lumivex::CQorStatic(Q("種類(&F)："), this), 0, 0);
    kind_ = WithId(new lumivex::CQorComboBox(this), kComboKind);
    for (const char* item : {"ローテーショナル・グラディエント", "回転アンシャープマスク"}) kind_->addItem(Q(item));
    top->addWidget(kind_, 0, 1, 1, 3);
    // activated is emitted for a choice by the user, not for setCurrentIndex. UpdateStatus is
    // needed because the steps and mask controls depend on the kind.
    connect(kind_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (filling_) return;
        ReadControls();
        UpdateStatus();
        PreviewIfOn();
    });

    angle_ = edit(kEditAngle);
    strength_ = edit(kEditStrength);
    angleSlider_ = WithId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderAngle);
    // Slider positions are tenths: 0 to 100 stands for 0.0 to 10.0 here, and 0 to 50 for 0.0 to
    // 5.0 on the strength slider.
    angleSlider_->setRange(0, 100);
    strengthSlider_ = WithId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderStrength);
    strengthSlider_->setRange(0, 50);
    top->addWidget(new lumivex::CQorStatic(Q("回転角(&R)："), this), 1, 0);
    top->addWidget(angle_, 1, 1);
    top->addWidget(spin(kSpinAngle,
                        [this](int d) {
                            // Typed text is read before the step, so the step starts from what the
                            // edits show. The other spin handlers do the same.
                            ReadControls();
                            model_.SpinAngle(d);
                            UpdateAngle(true);
                        }),
                   1, 2);
    top->addWidget(angleSlider_, 1, 3);
    top->addWidget(new lumivex::CQorStatic(Q("強度(&S)："), this), 2, 0);
    top->addWidget(strength_, 2, 1);
    top->addWidget(spin(kSpinStrength,
                        [this](int d) {
                            ReadControls();
                            model_.SpinStrength(d);
                            UpdateMag(true);
                        }),
                   2, 2);
    top->addWidget(strengthSlider_, 2, 3);
    onText(angle_, [this] {
        ReadControls();
        UpdateAngle(true);
    });
    onText(strength_, [this] {
        ReadControls();
        UpdateMag(true);
    });
    connect(angleSlider_, &QSlider::valueChanged, this, [this](int pos) {
        if (filling_) return;
        model_.angle = pos * 0.1;
        UpdateAngle(true);
    });
    connect(strengthSlider_, &QSlider::valueChanged, this, [this](int pos) {
        if (filling_) return;
        model_.strength = pos * 0.1;
        UpdateMag(true);
    });
    top->addWidget(WithId(new lumivex::CQorStatic(Q("段階(&E)："), this), kStaticSteps), 3, 0);
    steps_ = edit(kEditSteps);
    top->addWidget(steps_, 3, 1);
    top->addWidget(spin(kSpinSteps,
                        [this](int d) {
                            ReadControls();
                            model_.SpinSteps(d);
                            ShowValues();
                            StartPreviewNow();
                        }),
                   3, 2);
    onText(steps_, readAndPreview);
    prom_ = WithId(new lumivex::CQorCheckBox(Q("プロミネンス偽色マスク(&M)"), this), kCheckProm);
    top->addWidget(prom_, 4, 0, 1, 4);
    connect(prom_, &QCheckBox::clicked, this, [this] {
        if (filling_) return;
        ReadControls();
        PreviewIfOn();
    });
    layout->addLayout(top);

    auto* centre = WithId(new lumivex::CQorGroupBox(Q("中心："), this), kGroupCentre);
    auto* cgrid = new QGridLayout(centre);
    cgrid->addWidget(new lumivex::CQorStatic(Q("移動："), centre), 0, 0);
    auto* pad = WithId(new lumivex::CDirectionButton(centre), kPad);
    pad->setFixedSize(pad->sizeHint());
    connect(pad, &lumivex::CDirectionButton::Notify, this, [this](unsigned message, int, int direction, int) {
        if (message == lumivex::kDirectionMessage) OnDirection(direction);
    });
    cgrid->addWidget(pad, 0, 1, 2, 1);
    x_ = edit(kEditX);
    y_ = edit(kEditY);
    radius_ = edit(kEditRadius);
    cgrid->addWidget(new lumivex::CQorStatic(Q("X(&C)："), centre), 0, 2);
    cgrid->addWidget(x_, 0, 3);
    cgrid->addWidget(new lumivex::CQorStatic(Q("Y(&Y)："), centre), 1, 2);
    cgrid->addWidget(y_, 1, 3);
    cgrid->addWidget(new lumivex::CQorStatic(Q("半径(&A)："), centre), 2, 2);
    cgrid->addWidget(radius_, 2, 3);
    cgrid->addWidget(spin(kSpinRadius,
                          [this](int d) {
                              ReadControls();
                              model_.SpinRadius(d);
                              ShowValues();
                              StartPreviewNow();
                          }),
                     2, 4);
    for (QLineEdit* e : {x_, y_, radius_}) onText(e, readAndPreview);
    centreLines_ = WithId(new lumivex::CQorCheckBox(Q("中心線表示(&N)"), centre), kCheckCentreLines);
    cgrid->addWidget(centreLines_, 3, 0, 1, 5);
    connect(centreLines_, &QCheckBox::clicked, this, [this, readAndPreview] {
        if (!filling_) readAndPreview();
    });
    layout->addWidget(centre);

    auto* box = WithId(new lumivex::CQorGroupBox(Q("しきい値(レベル)(&T)："), this), kGroupThreshold);
    auto* grid = new QGridLayout(box);
    minMax_ = WithId(new lumivex::CMinMaxSlider(box), kMinMaxSlider);
    minMax_->setFixedSize(kMinMaxWidth, minMax_->sizeHint().height());
    grid->addWidget(minMax_, 0, 0, 1, 6);
    connect(minMax_, &lumivex::CMinMaxSlider::Notify, this, [this](unsigned message, int, int value, int) {
        if (filling_) return;
        if (message == lumivex::kSliderMessage1) {
            // The low 16 bits carry the position. ShowValues is called here as well, because
            // UpdateThresholdMin returns without showing anything when CoupleMin gives false.
            model_.protection.dark = value & 0xFFFF;
            ShowValues();
            UpdateThresholdMin(true, false);
        } else if (message == lumivex::kSliderMessage2) {
            model_.protection.high = value & 0xFFFF;
            ShowValues();
            UpdateThresholdMax(true, false);
        }
    });
    auto check = [&](int id, const char* text) {
        auto* c = WithId(new lumivex::CQorCheckBox(Q(text), box), id);
        connect(c, &QCheckBox::clicked, this, [this] {
            if (filling_) return;
            ReadControls();
            UpdateStatus();
            PreviewIfOn();
        });
        return c;
    };
    // Builds one threshold row and stores its widgets through the reference parameters, so the
    // minimum and maximum rows share their code. isMin decides whether the handlers work on dark
    // and darkBuf or on high and highBuf.
    auto threshold = [&](int r, const char* caption, const char* bufCaption, int bufCaptionId, QCheckBox*& use,
                         int checkId, QLineEdit*& value, int editId, int spinId, QLineEdit*& buf, int bufId,
                         int bufSpinId, bool isMin) {
        use = check(checkId, "");
        value = edit(editId);
        buf = edit(bufId);
        grid->addWidget(new lumivex::CQorStatic(Q(caption), box), r, 0);
        grid->addWidget(use, r, 1);
        grid->addWidget(value, r, 2);
        grid->addWidget(spin(spinId,
                             [this, isMin](int d) {
                                 ReadControls();
                                 auto& p = model_.protection;
                                 if (isMin) {
                                     p.dark = ProtectionSetModel::Spin1(p.dark, d);
                                     ShowValues();
                                     UpdateThresholdMin(true, false);
                                 } else {
                                     p.high = ProtectionSetModel::Spin1(p.high, d);
                                     ShowValues();
                                     UpdateThresholdMax(true, false);
                                 }
                             }),
                        r, 3);
        grid->addWidget(WithId(new lumivex::CQorStatic(Q(bufCaption), box), bufCaptionId), r, 4);
        auto* bufRow = new QHBoxLayout;
        bufRow->addWidget(buf);
        bufRow->addWidget(spin(bufSpinId, [this, isMin](int d) {
            ReadControls();
            double& b = isMin ? model_.protection.darkBuf : model_.protection.highBuf;
            // A buffer width cannot be stepped below zero: a result of -1 is stored as 0.
            b = std::max(0.0, ProtectionSetModel::Spin1(b, d));
            ShowValues();
            StartPreviewNow();
        }));
        grid->addLayout(bufRow, r, 5);
        onText(value, [this, isMin] {
            ReadControls();
            // The last argument, fromEdit, is true here and false for the slider and spin button,
            // so that the coupling can tell typing apart.
            if (isMin)
                UpdateThresholdMin(true, true);
            else
                UpdateThresholdMax(true, true);
        });
        onText(buf, [this] {
            ReadControls();
            ShowValues();
            StartPreviewNow();
        });
    };
    threshold(1, "最小値(&I)：", "緩衝幅(&B)：", kStaticMinBuf, useMin_, kCheckMin, min_, kEditMin, kSpinMin, minBuf_,
              kEditMinBuf, kSpinMinBuf, true);
    threshold(2, "最大値(&X)：", "緩衝幅(&U)：", kStaticMaxBuf, useMax_, kCheckMax, max_, kEditMax, kSpinMax, maxBuf_,
              kEditMaxBuf, kSpinMaxBuf, false);
    useBrighter_ = check(kCheckBrighter, "黒縁抑制(&L)：");
    brighter_ = edit(kEditBrighter);
    grid->addWidget(useBrighter_, 3, 0, 1, 2);
    grid->addWidget(brighter_, 3, 2);
    grid->addWidget(spin(kSpinBrighter,
                         [this](int d) {
                             auto& p = model_.protection;
                             p.brighter = ProtectionSetModel::SpinBrighter(p.brighter, d);
                             ShowValues();
                             PreviewIfOn();
                         }),
                    3, 3);
    grid->addWidget(WithId(new lumivex::CQorStatic(Q("%"), box), kStaticPercent), 3, 4);
    onText(brighter_, [this] {
        ReadControls();
        PreviewIfOn();
    });
    layout->addWidget(box);
    layout->addWidget(PreviewCheckBox());
    // The centre lines are drawn only while previewing.
    connect(PreviewCheckBox(), &QCheckBox::toggled, this, [this] {
        // toggled also reports changes made by code. Before opened_ is set the controls do not
        // show the model yet, and reading them would overwrite it.
        if (filling_ || !opened_) return;
        ReadControls();
        UpdateStatus();
    });
    layout->addWidget(CreateButtonBox(true));
}

CDlgRotationalGradient::~CDlgRotationalGradient() = default;

bool CDlgRotationalGradient::Colour() const { return GetImage() && GetImage()->IsColor(); }

// The model comes before the controls: image size, gap and given parameters go into model_, then
// ShowValues fills the controls. UpdateStatus follows because it reads the check boxes.
bool CDlgRotationalGradient::OnInitDialog() {
    (void)CQorPreviewDialog::OnInitDialog();
    angleSlider_->setRange(0, 100);
    strengthSlider_->setRange(0, 50);
    // Every opening starts at the image's centre, whatever was stored.
    const CZylImage* image = GetImage().get();
    // remembered_ keeps the address of the image OpenOn was last called for, so opening the same
    // dialog object again on that image skips the call.
    if (image && image != remembered_) {
        model_.OpenOn(image->GetWidth(), image->GetHeight());
        remembered_ = image;
    }
    minMax_->CustomSetSliderRange(0, 255, 0);
    minMax_->CustomSetSliderPos1(0, 0);
    minMax_->CustomSetSliderPos2(255, 0);
    minMax_->CustomShowSliderScale(1, 0);
    minMax_->CustomSetSliderStyle(1, 0);
    // The gap depends on the slider's width, which the constructor fixed at kMinMaxWidth. It must
    // be known before the thresholds are coupled below.
    model_.gap = ProtectionSetModel::ThresholdGap(minMax_->width());
    // Applied after OpenOn, so that given parameters can replace what was set there.
    if (HasParameters()) model_.SetImageParameters(m_pszOperation, GetParameters());
    opened_ = true;
    ShowValues();
    // These four calls bring sliders and edits into line; false keeps them from starting a
    // preview.
    UpdateAngle(false);
    UpdateMag(false);
    UpdateThresholdMin(false, false);
    UpdateThresholdMax(false, false);
    UpdateStatus();
    // The active view picks the centre from now on.
    (void)SendMessageToView(RotationalGradientModel::kMsgCentreTool, 0, 0);
    angle_->setFocus();
    angle_->selectAll();
    return false;
}

// Reads the whole dialog, not just the control that changed. The model must have been shown
// before, or its values are replaced by whatever the controls happen to hold.
void CDlgRotationalGradient::ReadControls() {
    auto& m = model_;
    m.kind = kind_->currentIndex();
    m.angle = Read(angle_, 1);
    m.strength = Read(strength_, 1);
    lumivex::DDX_Int(true, steps_, m.steps, 1, kEditChars);
    m.promMask = prom_->isChecked() ? 1 : 0;
    m.cx = Read(x_, 1);
    m.cy = Read(y_, 1);
    m.radius = Read(radius_, 0);
    m.centreLines = centreLines_->isChecked() ? 1 : 0;
    auto& p = m.protection;
    p.useDark = useMin_->isChecked() ? 1 : 0;
    p.dark = Read(min_, 1);
    p.darkBuf = Read(minBuf_, 0);
    p.useHigh = useMax_->isChecked() ? 1 : 0;
    p.high = Read(max_, 1);
    p.highBuf = Read(maxBuf_, 0);
    p.useBrighter = useBrighter_->isChecked() ? 1 : 0;
    p.brighter = Read(brighter_, 0);
}

// filling_ ends as false whatever it was on entry, so a caller that goes on setting controls has
// to raise it again, as UpdateAngle and UpdateMag do.
void CDlgRotationalGradient::ShowValues() {
    filling_ = true;
    const auto& m = model_;
    kind_->setCurrentIndex(std::clamp(m.kind, 0, 1));
    Show(angle_, m.angle, 1);
    Show(strength_, m.strength, 1);
    // DDX_Int can write to its argument and m is const, hence the copy.
    int steps = m.steps;
    lumivex::DDX_Int(false, steps_, steps, 1, kEditChars);
    prom_->setChecked(m.promMask != 0);
    Show(x_, m.cx, 1);
    Show(y_, m.cy, 1);
    Show(radius_, m.radius, 0);
    centreLines_->setChecked(m.centreLines != 0);
    const auto& p = m.protection;
    useMin_->setChecked(p.useDark != 0);
    Show(min_, p.dark, 1);
    Show(minBuf_, p.darkBuf, 0);
    useMax_->setChecked(p.useHigh != 0);
    Show(max_, p.high, 1);
    Show(maxBuf_, p.highBuf, 0);
    useBrighter_->setChecked(p.useBrighter != 0);
    Show(brighter_, p.brighter, 0);
    filling_ = false;
}

// Takes most of its state from the controls and not from model_, so they must be filled first.
void CDlgRotationalGradient::UpdateStatus() {
    kind_->setEnabled(!model_.historyLock);
    // Entry 1 is the rotational unsharp mask, the kind for which the steps are enabled. The
    // prominence mask needs a colour image as well.
    const bool usm = kind_->currentIndex() == 1;
    for (int id : {kStaticSteps, kEditSteps, kSpinSteps})
        if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(usm);
    prom_->setEnabled(usm && Colour());
    centreLines_->setEnabled(PreviewCheckBox()->isChecked());
    auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(on);
    };
    enable({kEditMin, kSpinMin, kStaticMinBuf, kEditMinBuf, kSpinMinBuf}, useMin_->isChecked());
    enable({kEditMax, kSpinMax, kStaticMaxBuf, kEditMaxBuf, kSpinMaxBuf}, useMax_->isChecked());
    enable({kStaticPercent, kEditBrighter, kSpinBrighter}, useBrighter_->isChecked());
}

// Nothing happens without an image or before OnInitDialog sets opened_, so a slot firing during
// setup cannot start a run.
void CDlgRotationalGradient::StartPreviewNow() {
    if (opened_ && GetImage()) StartPreView();
}

// Restarts a preview only if it is switched on; StartPreviewNow makes no such test. This one
// serves the kind, the mask, the threshold check boxes and the brighter value.
void CDlgRotationalGradient::PreviewIfOn() {
    if (IsPreView()) StartPreviewNow();
}

void CDlgRotationalGradient::UpdateAngle(bool notify) {
    ShowValues();
    // ShowValues has just cleared the flag. Without raising it again, setValue would trigger the
    // slider's slot, which stores whole tenths: with the slider at 31, a typed 3.14 would become
    // 3.1.
    filling_ = true;
    angleSlider_->setValue(RotationalGradientModel::AnglePos(model_.angle));
    filling_ = false;
    if (notify) StartPreviewNow();
}

void CDlgRotationalGradient::UpdateMag(bool notify) {
    ShowValues();
    // Same guard as in UpdateAngle; the slot would cut the strength down to a whole tenth.
    filling_ = true;
    strengthSlider_->setValue(RotationalGradientModel::StrengthPos(model_.strength));
    filling_ = false;
    if (notify) StartPreviewNow();
}

// Stops if CoupleMin returns false: no slider move, no refresh, no preview. The slider takes whole
// numbers, so 100.7 puts the handle at 100 while the model keeps the fraction.
void CDlgRotationalGradient::UpdateThresholdMin(bool notify, bool fromEdit) {
    if (!ProtectionSetModel::CoupleMin(model_.protection, model_.gap, fromEdit)) return;
    minMax_->CustomSetSliderPos1(static_cast<int>(std::trunc(model_.protection.dark)), 1);
    ShowValues();
    if (notify) StartPreviewNow();
}

// Counterpart of UpdateThresholdMin for the upper limit, using CoupleMax and the second slider
// handle.
void CDlgRotationalGradient::UpdateThresholdMax(bool notify, bool fromEdit) {
    if (!ProtectionSetModel::CoupleMax(model_.protection, model_.gap, fromEdit)) return;
    minMax_->CustomSetSliderPos2(static_cast<int>(std::trunc(model_.protection.high)), 1);
    ShowValues();
    if (notify) StartPreviewNow();
}

void CDlgRotationalGradient::OnDirection(int direction) {
    if (!model_.Pad(direction, KeyModifiers())) return;
    ShowValues();
    StartPreviewNow();
}

// Takes over a centre picked in the view. The image supplies both the point and whether it is
// valid; if Pick returns false, the edits and the preview stay as they are. Calls before the
// dialog has opened are ignored.
void CDlgRotationalGradient::OnUpdateViewState(int /*state*/) {
    const CZylImage* image = GetImage().get();
    if (!image || !opened_) return;
    const CPoint p = image->GetCenterPt();
    if (!model_.Pick(image->IsValidCenterPt(), p.x, p.y)) return;
    ShowValues();
    StartPreviewNow();
}

// Returns 1 when the model accepts the values. Otherwise the user is told and 0 is returned, for a
// preview as well as for the final run.
int CDlgRotationalGradient::CheckValues(int /*forPreview*/) {
    if (model_.CheckValues()) return 1;
    (void)lumivex::ShowMessage("しきい値の最小値、最大値の大小関係に誤りがあります。",
                               lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
    return 0;
}

void CDlgRotationalGradient::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, RotationalGradientModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgRotationalGradient::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Reads from the undo image when it has planes, so that repeated previews do not build on the
    // last result. Otherwise the current image is both source and target.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    // Used unless calls_ points to a replacement; the local object lives until Apply has returned.
    lumivex::dlg::RotationalCalls real;
    return model_.Apply(*GetImage(), source, context, final, KeyModifiers(), calls_ ? *calls_ : real);
}

void CDlgRotationalGradient::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgRotationalGradient::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // The base gets the parameters even when there is no image, but the replay needs one and 0 is
    // returned without it.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgRotationalGradient::ScriptToCmd(std::string& script, std::string& display) {
    display = RotationalGradientModel::ScriptToCmd(script);
}

int CDlgRotationalGradient::SetCmd() {
    script_ = model_.ScriptLine();
    // With an empty line there is no command to describe: 0 is returned and cmdText_ keeps its old
    // text, while script_ is already empty.
    if (script_.empty()) return 0;
    ScriptToCmd(script_, cmdText_);
    return 1;
}
