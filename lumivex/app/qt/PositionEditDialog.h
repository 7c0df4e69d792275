// The reference-point dialog (template 1021 "基準点設定"): the image's two
// reference points, each with its switch, its two coordinates and a
// direction pad that moves it by 1, 10 with SHIFT or 0.1 with CTRL. OK
// writes the switched-on points to the image and clears the others.
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/DialogRegistry.h"
#include "lumivex/qt/QorDialogAdaptor.h"

#include <memory>

class QCheckBox;
class QLineEdit;

namespace lumivex {

class CDirectionButton;

class LUMIVEX_APP_EXPORT CDlgPositionEdit : public CQtDocumentDialog<IPositionEditDialog> {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1021;
    static constexpr const char* kSection = "Dialog\\PositionEdit";

    explicit CDlgPositionEdit(QWidget* parent = nullptr);

    void Setup(std::shared_ptr<CZylImage> image) override;
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;
    // The pad of point 0 or 1 pressed in a direction (0 up, 1 down, 2 right,
    // 3 left) with the keys held.
    void Move(int point, int direction, bool ctrl, bool shift);

    QCheckBox* PointBox(int point) const noexcept { return on_[point]; }
    QLineEdit* XEdit(int point) const noexcept { return x_[point]; }
    QLineEdit* YEdit(int point) const noexcept { return y_[point]; }

private:
    void Show(int point);
    void Enable(int point);

    std::shared_ptr<CZylImage> image_;
    double px_[2] = {}, py_[2] = {};
    QCheckBox* on_[2] = {};
    QLineEdit* x_[2] = {};
    QLineEdit* y_[2] = {};
    CDirectionButton* pad_[2] = {};
};

}  // namespace lumivex
