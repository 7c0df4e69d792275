#include "lumivex/qt/SelectionDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lumivex {

CDlgSelectEdit::CDlgSelectEdit(QWidget* parent) : CQtDocumentDialog(kTemplate, parent) {
    setWindowTitle(QString::fromUtf8("選択範囲設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    left_ = new QSpinBox(this);
    top_ = new QSpinBox(this);
    width_ = new QSpinBox(this);
    height_ = new QSpinBox(this);
    box_ = new QRadioButton(QString::fromUtf8("矩形(&R)"), this);
    ellipse_ = new QRadioButton(QString::fromUtf8("楕円(&E)"), this);
    box_->setChecked(true);
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("X(&X)"), left_);
    form->addRow(QString::fromUtf8("Y(&Y)"), top_);
    form->addRow(QString::fromUtf8("幅(&W)"), width_);
    form->addRow(QString::fromUtf8("高さ(&H)"), height_);
    auto* shapes = new QHBoxLayout;
    shapes->addWidget(box_);
    shapes->addWidget(ellipse_);
    form->addRow(shapes);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(CreateButtonBox(false));
}

void CDlgSelectEdit::Setup(const Rect& rect, bool ellipse, int imageWidth, int imageHeight, bool /*recording*/) {
    // Entries that stay inside the image: a position leaves at least one
    // pixel, a size at most the image.
    left_->setRange(0, std::max(imageWidth - 1, 0));
    top_->setRange(0, std::max(imageHeight - 1, 0));
    width_->setRange(1, std::max(imageWidth, 1));
    height_->setRange(1, std::max(imageHeight, 1));
    const bool none = rect.Width() <= 0 || rect.Height() <= 0;
    left_->setValue(none ? 0 : rect.left);
    top_->setValue(none ? 0 : rect.top);
    width_->setValue(none ? imageWidth : rect.Width());
    height_->setValue(none ? imageHeight : rect.Height());
    (ellipse ? ellipse_ : box_)->setChecked(true);
}

Rect CDlgSelectEdit::GetRect() const {
    return {left_->value(), top_->value(), left_->value() + width_->value(), top_->value() + height_->value()};
}

bool CDlgSelectEdit::IsEllipse() const { return ellipse_->isChecked(); }

CDlgSelectBlur::CDlgSelectBlur(QWidget* parent) : CQtDocumentDialog(kTemplate, parent) {
    setWindowTitle(QString::fromUtf8("選択範囲をぼかす"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    blur_ = new QCheckBox(QString::fromUtf8("ぼかす(&B)"), this);
    radius_ = new QDoubleSpinBox(this);
    radius_->setRange(0.1, 1000.0);
    radius_->setDecimals(1);
    radius_->setValue(10.0);
    auto* form = new QFormLayout;
    form->addRow(blur_);
    form->addRow(QString::fromUtf8("半径(&R)"), radius_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(CreateButtonBox(false));
    connect(blur_, &QCheckBox::toggled, radius_, &QWidget::setEnabled);
    radius_->setEnabled(false);
}

void CDlgSelectBlur::Setup(bool blur, double radius) {
    blur_->setChecked(blur);
    radius_->setEnabled(blur);
    if (radius > 0.0) radius_->setValue(radius);
}

bool CDlgSelectBlur::IsBlur() const { return blur_->isChecked(); }

double CDlgSelectBlur::GetRadius() const { return radius_->value(); }

void RegisterSelectionDialogs() {
    RegisterDocumentDialog<ISelectEditDialog, CDlgSelectEdit>(ISelectEditDialog::kClassName);
    RegisterDocumentDialog<ISelectBlurDialog, CDlgSelectBlur>(ISelectBlurDialog::kClassName);
}

}  // namespace lumivex
