// "ホット/クールピクセル除去：バッチ": the open images of the list corrected
// in place, with the thresholds of the hot and the cool side and the
// colour-filter choice ruled by the image the dialog was opened on.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/BatchNoiseCut.h"
#include "qordbt/qt/BatchDialogBase.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace lumivex::bt {

class QORDBT_EXPORT CDlgBatchNoiseCut : public BatchDialogBase {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 11001;
    enum : int {
        kChkHot = 1107,
        kSldHot = 1109,
        kEdtHot = 1110,
        kChkCool = 1114,
        kSldCool = 1116,
        kEdtCool = 1117,
        kChkCFA = 1121,
        kRdAuto = 1122,
        kRdManual = 1123,
        kCmbPattern = 1124,
    };

    explicit CDlgBatchNoiseCut(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgBatchNoiseCut() override;

    BatchNoiseCut& Model() noexcept { return model_; }

    void UpdateStatus() override;
    void UpdateRegistry(int bSave, const char* section) override;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    bool CheckBatch() override { return model_.CheckValue(); }
    bool RunBatch() override { return model_.Run(); }
    void DisableOwn() override;
    void ResumeOwn() override;

private:
    void ShowThresholds();
    void SelectPattern();

    BatchNoiseCut model_;
    QCheckBox *hot_ = nullptr, *cool_ = nullptr, *cfa_ = nullptr;
    QSlider *hotSlider_ = nullptr, *coolSlider_ = nullptr;
    QLineEdit *hotEdit_ = nullptr, *coolEdit_ = nullptr;
    QRadioButton *auto_ = nullptr, *manual_ = nullptr;
    QComboBox* pattern_ = nullptr;
    std::vector<QWidget*> hotControls_, coolControls_;
    bool showing_ = false;
};

}  // namespace lumivex::bt
