/*
 * Lets the user enter a selection's shape, position and size as numbers, or switch on its blur and
 * choose the radius. In both dialogs Setup fills the controls, signal handlers keep dependent
 * controls in step, and accept does the last check before the base class closes the dialog. The
 * first keeps its state in fields_ and mirrors it in the edits, while the second has no copy and
 * reads its widgets directly. UpdateRegistry carries the anchor and the radius from one use to the
 * next. Both classes are reached through their interfaces, under the class names registered at the
 * end.
 */
#include "lumivex/qt/SelectionDialogs.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorMessageBox.h"
#include "qorcst/qt/ZylCtrlInfo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lumivex {

CDlgSelectEdit::CDlgSelectEdit(QWidget* parent) : CQtDocumentDialog(kTemplate, parent) {
    setWindowTitle(QString::fromUtf8("選択範囲設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The refusal text goes through a replaceable callable, so accept can report without a message
    // box; an empty callable reports nothing.
    message_ = [this](const std::string& text) { (void)showMessage(this, text, MB_OK | MB_ICONINFORMATION); };
    box_ = new QRadioButton(QString::fromUtf8("矩形"), this);
    ellipse_ = new QRadioButton(QString::fromUtf8("楕円"), this);
    box_->setChecked(true);
    // All four radio buttons share one parent, and Qt treats ungrouped siblings as a single
    // exclusive set. The shapes need their group before topLeft_ is checked below, or that check
    // would clear box_.
    auto* shapes = new QButtonGroup(this);
    shapes->addButton(box_);
    shapes->addButton(ellipse_);
    topLeft_ = new QRadioButton(QString::fromUtf8("左上(&T)："), this);
    centre_ = new QRadioButton(QString::fromUtf8("中心(&C)："), this);
    topLeft_->setChecked(true);
    auto* anchors = new QButtonGroup(this);
    anchors->addButton(topLeft_);
    anchors->addButton(centre_);
    // The index f is also the Field value handed to Edited, so the order left, top, centre x,
    // centre y, width, height must be the same here, in Show and in Edited.
    static const int kIds[6] = {11815, 11816, 11817, 11818, 11819, 11820};
    for (int f = 0; f < 6; ++f) {
        edits_[f] = new QLineEdit(this);
        // Five characters include a minus sign, so typed numbers run from -9999 to 99999.
        edits_[f]->setMaxLength(5);
        edits_[f]->setProperty(kControlIdProperty, kIds[f]);
        connect(edits_[f], &QLineEdit::textEdited, this,
                [this, f] { Edited(static_cast<SelectEditFields::Field>(f)); });
    }
    auto* grid = new QGridLayout;
    grid->addWidget(box_, 0, 0);
    grid->addWidget(ellipse_, 0, 1);
    grid->addWidget(topLeft_, 1, 0);
    grid->addWidget(edits_[SelectEditFields::Left], 1, 1);
    grid->addWidget(edits_[SelectEditFields::Top], 1, 2);
    grid->addWidget(centre_, 2, 0);
    grid->addWidget(edits_[SelectEditFields::CenterX], 2, 1);
    grid->addWidget(edits_[SelectEditFields::CenterY], 2, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("幅："), this), 3, 0);
    grid->addWidget(edits_[SelectEditFields::Width], 3, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("高さ："), this), 4, 0);
    grid->addWidget(edits_[SelectEditFields::Height], 4, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    QDialogButtonBox* buttons = CreateButtonBox(false);
    // Setup changes the text of this button, so the first entry in the box's list has to be the OK
    // button.
    ok_ = qobject_cast<QPushButton*>(buttons->buttons().front());
    all->addWidget(buttons);
    // One connection per pair is enough: the buttons exclude each other, so choosing the other one
    // toggles this one off and stores 0.
    connect(ellipse_, &QRadioButton::toggled, this, [this](bool on) { fields_.shape = on ? 1 : 0; });
    connect(centre_, &QRadioButton::toggled, this, [this](bool on) {
        fields_.anchor = on ? 1 : 0;
        EnableByAnchor();
    });
    // The handler above has not run yet, since centre_ has not been toggled, so the first enabled
    // state is set by hand.
    EnableByAnchor();
}

void CDlgSelectEdit::Setup(const Rect& rect, bool ellipse, int imageWidth, int imageHeight, bool recording) {
    imageWidth_ = imageWidth;
    imageHeight_ = imageHeight;
    // An empty rectangle stands for no selection: the fields then offer the whole image as a box,
    // whatever ellipse says. With a 640 x 480 image, a rectangle of width 0 gives 0, 0, 640, 480.
    // The current anchor is kept in either case.
    const bool none = rect.Width() <= 0 || rect.Height() <= 0;
    fields_ =
        SelectEditFields::FromRect(none ? Rect{0, 0, imageWidth, imageHeight} : rect, !none && ellipse, fields_.anchor);
    (fields_.shape == 1 ? ellipse_ : box_)->setChecked(true);
    ok_->setText(QString::fromUtf8(recording ? "OK (記録中)" : "OK"));
    Show();
}

void CDlgSelectEdit::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, kSection);
    // A local copy takes the value both ways: it is written when saving and overwritten when
    // loading, and is checked before it reaches fields_.
    int anchor = fields_.anchor;
    (void)UpdateReg(kSection, "Anchor", 0, anchor, CRegistry::TYPE_INT, bSave);
    if (!bSave) {
        // Any stored value other than 1 falls back to the top left corner, so a 7 in the registry
        // becomes 0.
        fields_.anchor = anchor == 1 ? 1 : 0;
        (fields_.anchor == 1 ? centre_ : topLeft_)->setChecked(true);
        // setChecked emits toggled only on a change, so the edits are also enabled directly.
        EnableByAnchor();
    }
}

void CDlgSelectEdit::Show() {
    // While updating_ is set, Edited returns at once, so text written by the program is not taken
    // for typing.
    updating_ = true;
    const int values[6] = {fields_.left, fields_.top, fields_.centerX, fields_.centerY, fields_.width, fields_.height};
    for (int f = 0; f < 6; ++f) edits_[f]->setText(QString::number(values[f]));
    updating_ = false;
}

void CDlgSelectEdit::EnableByAnchor() {
    // Only the pair that belongs to the anchor can be typed into; the other pair just shows the
    // coupled values. Width and height stay enabled throughout.
    const bool corner = fields_.anchor == 0;
    edits_[SelectEditFields::Left]->setEnabled(corner);
    edits_[SelectEditFields::Top]->setEnabled(corner);
    edits_[SelectEditFields::CenterX]->setEnabled(!corner);
    edits_[SelectEditFields::CenterY]->setEnabled(!corner);
}

void CDlgSelectEdit::Edited(SelectEditFields::Field f) {
    if (updating_) return;
    int* fieldOf[6] = {&fields_.left,    &fields_.top,   &fields_.centerX,
                       &fields_.centerY, &fields_.width, &fields_.height};
    const std::optional<int> v = ParseSelectEditNumber(edits_[f]->text().toStdString());
    if (!v) {
        // Not a number: the field is emptied and counts as 0.
        updating_ = true;
        edits_[f]->clear();
        updating_ = false;
    }
    *fieldOf[f] = v.value_or(0);
    // Changed is given only the field's index, so the new number must already be stored in
    // fields_.
    fields_.Changed(f);
    // Only the coupled field is written back; the edited one keeps its text.
    const SelectEditFields::Field coupled[6] = {
        SelectEditFields::CenterX,
        SelectEditFields::CenterY,
        SelectEditFields::Left,
        SelectEditFields::Top,
        fields_.anchor == 0 ? SelectEditFields::CenterX : SelectEditFields::Left,
        fields_.anchor == 0 ? SelectEditFields::CenterY : SelectEditFields::Top};
    updating_ = true;
    // Typing a width rewrites the centre x while the top left corner is the anchor, and the left
    // edge while the centre is.
    edits_[coupled[f]]->setText(QString::number(*fieldOf[coupled[f]]));
    updating_ = false;
}

void CDlgSelectEdit::accept() {
    // An empty string means the fields are acceptable. Otherwise the dialog stays open with the
    // user's input. The image size comes from Setup, which has to run first.
    const std::string refusal = CheckSelectEdit(fields_, imageWidth_, imageHeight_);
    if (!refusal.empty()) {
        if (message_) message_(refusal);
        return;
    }
    CQorDialog::accept();
}

CDlgSelectBlur::CDlgSelectBlur(QWidget* parent) : CQtDocumentDialog(kTemplate, parent) {
    setWindowTitle(QString::fromUtf8("選択範囲をぼかす"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    blur_ = new QCheckBox(QString::fromUtf8("選択範囲をぼかす(&B)："), this);
    // The radius stays within 0.1 ... 50 as it is typed or stepped.
    radius_ = new QDoubleSpinBox(this);
    radius_->setRange(kBlurMinRadius, kBlurMaxRadius);
    radius_->setDecimals(1);
    radius_->setSingleStep(0.1);
    radius_->setValue(kBlurMinRadius);
    slider_ = new QSlider(Qt::Horizontal, this);
    // There are 500 positions, one for each 0.1 step of the radius from 0.1 to 50.
    slider_->setRange(1, 500);
    slider_->setTickInterval(100);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setValue(BlurSliderPosition(radius_->value()));
    auto* form = new QFormLayout;
    form->addRow(blur_);
    form->addRow(QString::fromUtf8("半径(&R)："), radius_);
    form->addRow(slider_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(CreateButtonBox(false));
    connect(blur_, &QCheckBox::toggled, this, [this](bool on) {
        radius_->setEnabled(on);
        slider_->setEnabled(on);
    });
    connect(radius_, &QDoubleSpinBox::valueChanged, this, [this](double r) {
        // Without the blocker the slider would answer with its own valueChanged and write the
        // radius back; the handler below blocks the other direction.
        const QSignalBlocker block(slider_);
        // A tenth such as 0.3 is stored slightly below its decimal value. The tiny addition keeps
        // a conversion that cuts off decimals from landing one position too low.
        slider_->setValue(BlurSliderPosition(r + 1e-9));
    });
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        const QSignalBlocker block(radius_);
        radius_->setValue(BlurRadiusOfSlider(position));
    });
    radius_->setEnabled(false);
    slider_->setEnabled(false);
}

void CDlgSelectBlur::Setup(bool blur, double radius) {
    blur_->setChecked(blur);
    // Set directly because toggled is not emitted when the check box already has this state.
    radius_->setEnabled(blur);
    slider_->setEnabled(blur);
    // A radius of 0 or less leaves the present one, for instance the one loaded from the registry.
    // A positive one is brought into range, so 80 becomes 50.
    if (radius > 0.0) radius_->setValue(ClampBlurRadius(radius));
}

void CDlgSelectBlur::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, kSection);
    if (bSave) return;  // "Size" only at OK
    // Starts from the box's value and is replaced by the stored one, which is clamped before it is
    // shown.
    double size = radius_->value();
    (void)UpdateReg(kSection, "Size", kBlurMinRadius, size, 0);
    radius_->setValue(ClampBlurRadius(size));
}

void CDlgSelectBlur::accept() {
    double size = radius_->value();
    (void)CheckBlurRadius(size);  // the box keeps it in range
    (void)UpdateReg(kSection, "Size", kBlurMinRadius, size, 1);
    CQorDialog::accept();
}

bool CDlgSelectBlur::IsBlur() const { return blur_->isChecked(); }

// Returns the number even when the check box is off, so callers must ask IsBlur first.
double CDlgSelectBlur::GetRadius() const { return radius_->value(); }

void RegisterSelectionDialogs() {
    RegisterDocumentDialog<ISelectEditDialog, CDlgSelectEdit>(ISelectEditDialog::kClassName);
    RegisterDocumentDialog<ISelectBlurDialog, CDlgSelectBlur>(ISelectBlurDialog::kClassName);
}

}  // namespace lumivex
