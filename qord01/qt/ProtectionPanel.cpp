/*
 * Builds the threshold controls inside a group box and translates user actions into calls on
 * host_. Typed text and clicked switches are read into the host's set before it is told to update,
 * spins change that set and show it again, and slider moves pass a bare position. Read and Show
 * carry a ProtectionSet from and to the controls. Handlers do nothing while the host is filling
 * the controls, so programmatic changes do not come back as user input. In the paired arrays index
 * 0 is the dark side and index 1 the highlight side.
 */
#include "qord01/qt/ProtectionPanel.h"

#include "qorcst/CustomControls.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {
namespace {

constexpr int kEditChars = 7;
constexpr int kMinMaxWidth = 280;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Stores the identifier twice, as a property and as the object name, and returns the same pointer
// so that creation can be wrapped in one expression.
template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

double ReadValue(QLineEdit* e) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 0, kEditChars);
    return v;
}

// Emptiness is tested first, so a blank field still gets its 0 even if it would read as 0.
void ShowValue(QLineEdit* e, double v) {
    // A text that already reads as the value stays as typed ("12.").
    if (!e->text().isEmpty() && ReadValue(e) == v) return;
    if (v == 0.0)
        e->setText(QStringLiteral("0"));
    else
        lumivex::DDX_Double(false, e, v, 0, kEditChars);
}

}  // namespace

ProtectionPanel::ProtectionPanel(QWidget* dialog, ProtectionHost& host, const ProtectionIds& ids)
    : ids_(ids), host_(host) {
    auto* box = new lumivex::CQorGroupBox(Q("しきい値(レベル)(&T)："), dialog);
    box->setProperty(lumivex::kControlIdProperty, ids_.group);
    box_ = box;
    auto* grid = new QGridLayout(box_);
    minMax_ = WithId(new lumivex::CMinMaxSlider(box_), ids_.slider);
    minMax_->setFixedSize(kMinMaxWidth, minMax_->sizeHint().height());
    grid->addWidget(minMax_, 0, 0, 1, 6);
    // box_ is the context object, so the connection ends with the box. The lambdas keep this, so
    // the panel must stay at its address while the box can send signals.
    QObject::connect(minMax_, &lumivex::CMinMaxSlider::Notify, box_, [this](unsigned message, int, int value, int) {
        if (host_.IsFilling()) return;
        if (message == lumivex::kSliderMessage1)
            host_.OnSlideMin(value & 0xFFFF);
        else if (message == lumivex::kSliderMessage2)
            host_.OnSlideMax(value & 0xFFFF);
    });
    Row(1, true, "最小値(&I)：", "緩衝幅(&B)：");
    Row(2, false, "最大値(&X)：", "緩衝幅(&U)：");
    // Without the ring its three pointers stay null, and Read, Show and UpdateEnabling test
    // useBrighter_ for that.
    if (ids_.checkBrighter == 0) return;
    useBrighter_ = Check(ids_.checkBrighter, "黒縁抑制(&L)：");
    brighter_ = Edit(ids_.editBrighter);
    grid->addWidget(useBrighter_, 3, 0, 1, 2);
    grid->addWidget(brighter_, 3, 2);
    // Steps the stored value directly; the textEdited handler below has already taken in anything
    // typed.
    brighterSpin_ = Spin(ids_.spinBrighter, [this](int d) {
        auto& p = host_.CurrentProtection();
        p.brighter = ProtectionSetModel::SpinBrighter(p.brighter, d);
        RingChanged();
    });
    grid->addWidget(brighterSpin_, 3, 3);
    grid->addWidget(new lumivex::CQorStatic(Q("%"), box_), 3, 4);
    // textEdited fires for typing but not for setText, so the field can be rewritten from here
    // without a loop.
    QObject::connect(brighter_, &QLineEdit::textEdited, box_, [this] {
        if (host_.IsFilling()) return;
        host_.ReadControls();
        auto& p = host_.CurrentProtection();
        p.brighter = ProtectionSetModel::ClampBrighter(p.brighter);
        RingChanged();
    });
}

QLineEdit* ProtectionPanel::Edit(int id) {
    auto* e = WithId(new lumivex::CQorEdit(box_), id);
    e->setMaxLength(kEditChars);
    return e;
}

CDeltaSpin* ProtectionPanel::Spin(int id, std::function<void(int)> onSpin) {
    auto* s = WithId(new lumivex::CDeltaSpin(box_), id);
    // The filling check sits here, so the onSpin callbacks need none of their own.
    QObject::connect(s, &lumivex::CDeltaSpin::deltaPos, box_, [this, onSpin = std::move(onSpin)](int delta, bool) {
        if (!host_.IsFilling()) onSpin(delta);
    });
    return s;
}

QCheckBox* ProtectionPanel::Check(int id, const char* text) {
    auto* c = WithId(new lumivex::CQorCheckBox(Q(text), box_), id);
    // clicked is not emitted by setChecked, so Show does not trigger this. The controls are read
    // before the set is stored, so that the new switch state is part of it.
    QObject::connect(c, &QCheckBox::clicked, box_, [this] {
        if (host_.IsFilling()) return;
        host_.ReadControls();
        host_.StoreCurrent();
        host_.UpdateStatus();
        host_.PreviewIfOn();
    });
    return c;
}

// Builds one side, with isMin choosing identifiers, array slot and set fields. The constructor
// must have given box_ its grid before this runs, because the layout is cast unchecked.
void ProtectionPanel::Row(int row, bool isMin, const char* caption, const char* bufCaption) {
    auto* grid = static_cast<QGridLayout*>(box_->layout());
    const int side = isMin ? 0 : 1;
    use_[side] = Check(isMin ? ids_.checkMin : ids_.checkMax, "");
    value_[side] = Edit(isMin ? ids_.editMin : ids_.editMax);
    buf_[side] = Edit(isMin ? ids_.editMinBuf : ids_.editMaxBuf);
    grid->addWidget(new lumivex::CQorStatic(Q(caption), box_), row, 0);
    grid->addWidget(use_[side], row, 1);
    grid->addWidget(value_[side], row, 2);
    spin_[side] = Spin(isMin ? ids_.spinMin : ids_.spinMax, [this, isMin](int d) {
        // Typed text is read first so that the step starts from what the field shows.
        host_.ReadControls();
        auto& p = host_.CurrentProtection();
        double& v = isMin ? p.dark : p.high;
        v = ProtectionSetModel::Spin1(v, d);
        host_.ShowValues();
        if (isMin)
            host_.UpdateThresholdMin(true, false);
        else
            host_.UpdateThresholdMax(true, false);
    });
    grid->addWidget(spin_[side], row, 3);
    grid->addWidget(new lumivex::CQorStatic(Q(bufCaption), box_), row, 4);
    auto* bufRow = new QHBoxLayout;
    bufRow->addWidget(buf_[side]);
    bufSpin_[side] = Spin(isMin ? ids_.spinMinBuf : ids_.spinMaxBuf, [this, isMin](int d) {
        host_.ReadControls();
        auto& p = host_.CurrentProtection();
        double& b = isMin ? p.darkBuf : p.highBuf;
        // A buffer width stops at 0, so a step that gives -1 is stored as 0. The threshold spin
        // above adds no such floor.
        b = std::max(0.0, ProtectionSetModel::Spin1(b, d));
        host_.ShowValues();
        host_.UpdateBuf();
    });
    bufRow->addWidget(bufSpin_[side]);
    grid->addLayout(bufRow, row, 5);
    QObject::connect(value_[side], &QLineEdit::textEdited, box_, [this, isMin] {
        if (host_.IsFilling()) return;
        host_.ReadControls();
        if (isMin)
            host_.UpdateThresholdMin(true, true);
        else
            host_.UpdateThresholdMax(true, true);
    });
    QObject::connect(buf_[side], &QLineEdit::textEdited, box_, [this] {
        if (host_.IsFilling()) return;
        host_.ReadControls();
        host_.UpdateBuf();
    });
}

void ProtectionPanel::RingChanged() {
    host_.StoreCurrent();
    host_.ShowValues();
    host_.PreviewIfOn();
}

void ProtectionPanel::InitSlider() {
    minMax_->CustomSetSliderRange(0, 255, 0);
    minMax_->CustomSetSliderPos1(0, 0);
    minMax_->CustomSetSliderPos2(255, 0);
    minMax_->CustomShowSliderScale(1, 0);
    minMax_->CustomSetSliderStyle(1, 0);
}

int ProtectionPanel::SliderWidth() const { return minMax_->width(); }

// The slider takes whole positions, so fractions are cut toward zero: 12.9 moves the knob to 12.
void ProtectionPanel::MoveMin(double dark) { minMax_->CustomSetSliderPos1(static_cast<int>(std::trunc(dark)), 1); }

void ProtectionPanel::MoveMax(double high) { minMax_->CustomSetSliderPos2(static_cast<int>(std::trunc(high)), 1); }

// Without the ring controls, the ring fields of set keep the values they came with.
void ProtectionPanel::Read(ProtectionSet& set) const {
    set.useDark = use_[0]->isChecked() ? 1 : 0;
    set.dark = ReadValue(value_[0]);
    set.darkBuf = ReadValue(buf_[0]);
    set.useHigh = use_[1]->isChecked() ? 1 : 0;
    set.high = ReadValue(value_[1]);
    set.highBuf = ReadValue(buf_[1]);
    if (!useBrighter_) return;
    set.useBrighter = useBrighter_->isChecked() ? 1 : 0;
    set.brighter = ReadValue(brighter_);
}

void ProtectionPanel::Show(const ProtectionSet& set) {
    use_[0]->setChecked(set.useDark != 0);
    ShowValue(value_[0], set.dark);
    ShowValue(buf_[0], set.darkBuf);
    use_[1]->setChecked(set.useHigh != 0);
    ShowValue(value_[1], set.high);
    ShowValue(buf_[1], set.highBuf);
    if (!useBrighter_) return;
    useBrighter_->setChecked(set.useBrighter != 0);
    ShowValue(brighter_, set.brighter);
}

void ProtectionPanel::UpdateEnabling() {
    // The switch itself stays enabled, or it could not be turned on again. Read still takes the
    // values of disabled fields.
    for (int side = 0; side < 2; ++side) {
        const bool on = use_[side]->isChecked();
        for (QWidget* w : {static_cast<QWidget*>(value_[side]), static_cast<QWidget*>(spin_[side]),
                           static_cast<QWidget*>(buf_[side]), static_cast<QWidget*>(bufSpin_[side])})
            w->setEnabled(on);
    }
    if (!useBrighter_) return;
    brighter_->setEnabled(useBrighter_->isChecked());
    brighterSpin_->setEnabled(useBrighter_->isChecked());
}

}  // namespace lumivex::dlg
