// The selection's two dialogs: the typed selection (shape, top-left or
// centre anchor, position and size kept coupled, refused with the dialog's
// messages while it stays open) and the blur dialog (a switch and a
// radius). The program registers them under their class names
// (RegisterSelectionDialogs).
#pragma once

#include "lumivex_document/Export.h"

#include "lumivex/DialogRegistry.h"
#include "lumivex/SelectionDialogRules.h"
#include "lumivex/qt/QorDialogAdaptor.h"

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QDoubleSpinBox;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace lumivex {

class LUMIVEX_DOCUMENT_EXPORT CDlgSelectEdit : public CQtDocumentDialog<ISelectEditDialog> {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1031;
    static constexpr const char* kSection = "Dialog\\SelectEdit";
    // Shows an information message (the program's message box by default).
    using Message = std::function<void(const std::string&)>;

    explicit CDlgSelectEdit(QWidget* parent = nullptr);

    void Setup(const Rect& rect, bool ellipse, int imageWidth, int imageHeight, bool recording) override;
    Rect GetRect() const override { return fields_.GetRect(); }
    bool IsEllipse() const override { return fields_.shape == 1; }
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;

    void SetMessage(Message message) { message_ = std::move(message); }
    // Left, top, centre x, centre y, width, height.
    QLineEdit* Field(SelectEditFields::Field f) const noexcept { return edits_[f]; }
    QRadioButton* EllipseButton() const noexcept { return ellipse_; }
    QRadioButton* CentreButton() const noexcept { return centre_; }
    QPushButton* OkButton() const noexcept { return ok_; }

private:
    void Edited(SelectEditFields::Field f);
    void Show();
    void EnableByAnchor();

    SelectEditFields fields_;
    int imageWidth_ = 0, imageHeight_ = 0;
    bool updating_ = false;
    Message message_;
    QLineEdit* edits_[6] = {};
    QRadioButton* box_ = nullptr;
    QRadioButton* ellipse_ = nullptr;
    QRadioButton* topLeft_ = nullptr;
    QRadioButton* centre_ = nullptr;
    QPushButton* ok_ = nullptr;
};

class LUMIVEX_DOCUMENT_EXPORT CDlgSelectBlur : public CQtDocumentDialog<ISelectBlurDialog> {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1030;
    static constexpr const char* kSection = "Dialog\\SelectBlur";
    explicit CDlgSelectBlur(QWidget* parent = nullptr);

    // The switch; the radius shown is the one last confirmed ("Size"),
    // read when the dialog shows (the given one until then).
    void Setup(bool blur, double radius) override;
    bool IsBlur() const override;
    double GetRadius() const override;
    void UpdateRegistry(int bSave, const char* section) override;
    // Writes "Size" and closes.
    void accept() override;

    QCheckBox* BlurBox() const noexcept { return blur_; }
    QDoubleSpinBox* RadiusBox() const noexcept { return radius_; }
    QSlider* RadiusSlider() const noexcept { return slider_; }

private:
    QCheckBox* blur_ = nullptr;
    QDoubleSpinBox* radius_ = nullptr;
    QSlider* slider_ = nullptr;
};

// Registers both under their class names (replacing earlier makers).
LUMIVEX_DOCUMENT_EXPORT void RegisterSelectionDialogs();

}  // namespace lumivex
