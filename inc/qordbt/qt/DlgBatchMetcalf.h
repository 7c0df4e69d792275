// The moving-object batch composite window ("メトカーフコンポジット：バッチ"):
// the shared batch frame with the method (add, mean, median), the
// interpolation, the exclusion of out-of-range values with its range, the
// reference-point tracing and the button of the moving-object settings
// (enabled while the program provides that settings window).
#pragma once

#include "qordbt/Export.h"

#include "qordbt/BatchMetcalf.h"
#include "qordbt/qt/BatchSampleDialog.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace lumivex::bt {

class QORDBT_EXPORT CDlgBatchMetcalf : public CBatchSampleDialog {
    Q_OBJECT
public:
    explicit CDlgBatchMetcalf(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgBatchMetcalf() override;

    const MetcalfOptions& Options() const { return options_; }
    void UpdateStatus() override;
    void UpdateRegistry(int bSave, const char* section) override;

protected:
    bool DoDataExchange(bool save) override;
    bool ConfirmRun() override;
    int RunComposit(CZylImage& result, int base, const std::vector<int>& order) override;

private:
    MetcalfOptions options_;
    QComboBox* method_ = nullptr;
    QComboBox* interp_ = nullptr;
    QCheckBox* trace_ = nullptr;
    QSpinBox* range_ = nullptr;
    QCheckBox* clip_ = nullptr;
    QDoubleSpinBox* sigma_ = nullptr;
    QPushButton* settings_ = nullptr;
};

}  // namespace lumivex::bt
