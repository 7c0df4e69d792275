// The small RGB-to-Lab calculator window, run modal; it processes no image.
#pragma once

#include "qord01/Export.h"

#include "qord01/RgbToLabModel.h"
#include "qordcm/qt/QorImageDialog.h"

class QLineEdit;

class QORD01_EXPORT CDlgRgbToLab : public CQorImageDialog {
    Q_OBJECT
public:
    enum : int {
        kEditRed = 4001,
        kEditGreen = 4002,
        kEditBlue = 4003,
        kEditL = 4007,
        kEditA = 4008,
        kEditB = 4009,
        kButtonCalc = 2411,
    };
    static constexpr unsigned kTemplate = 8070;

    explicit CDlgRgbToLab(QWidget* parent = nullptr);
    ~CDlgRgbToLab() override;

    lumivex::dlg::RgbToLabModel& Model() noexcept { return model_; }
    // "RGB > Lab": the values from the edits, converted, shown.
    void OnCalc();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    lumivex::dlg::RgbToLabModel model_;
    QLineEdit* edits_[6] = {};
};
