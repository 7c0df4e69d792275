// The selection's two dialogs as small themed stand-ins until the tool
// panels' dialogs are built: the edit dialog (position and size with a shape
// choice) and the blur dialog (a switch and a radius). The program registers
// them under their class names (RegisterSelectionDialogs).
#pragma once

#include "lumivex_document/Export.h"

#include "lumivex/DialogRegistry.h"
#include "lumivex/qt/QorDialogAdaptor.h"

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

namespace lumivex {

class LUMIVEX_DOCUMENT_EXPORT CDlgSelectEdit : public CQtDocumentDialog<ISelectEditDialog> {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1031;
    explicit CDlgSelectEdit(QWidget* parent = nullptr);

    void Setup(const Rect& rect, bool ellipse, int imageWidth, int imageHeight, bool recording) override;
    Rect GetRect() const override;
    bool IsEllipse() const override;

    QSpinBox* LeftBox() const noexcept { return left_; }
    QSpinBox* TopBox() const noexcept { return top_; }
    QSpinBox* WidthBox() const noexcept { return width_; }
    QSpinBox* HeightBox() const noexcept { return height_; }
    QRadioButton* EllipseButton() const noexcept { return ellipse_; }

private:
    QSpinBox* left_ = nullptr;
    QSpinBox* top_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QRadioButton* box_ = nullptr;
    QRadioButton* ellipse_ = nullptr;
};

class LUMIVEX_DOCUMENT_EXPORT CDlgSelectBlur : public CQtDocumentDialog<ISelectBlurDialog> {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1030;
    explicit CDlgSelectBlur(QWidget* parent = nullptr);

    void Setup(bool blur, double radius) override;
    bool IsBlur() const override;
    double GetRadius() const override;

    QCheckBox* BlurBox() const noexcept { return blur_; }
    QDoubleSpinBox* RadiusBox() const noexcept { return radius_; }

private:
    QCheckBox* blur_ = nullptr;
    QDoubleSpinBox* radius_ = nullptr;
};

// Registers both under their class names (replacing earlier makers).
LUMIVEX_DOCUMENT_EXPORT void RegisterSelectionDialogs();

}  // namespace lumivex
