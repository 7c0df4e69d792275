// The lighten and darken batch composite window ("比較明コンポジット：バッチ"):
// the shared batch frame with the method, reference-point tracing with its
// search range and additive lighten with its group size.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/BatchBrighter.h"
#include "qordbt/qt/BatchSampleDialog.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace lumivex::bt {

inline constexpr const char* kBatchBrighterSection = "Dialog\\BatchBrighter";

class QORDBT_EXPORT CDlgBatchBrighter : public CBatchSampleDialog {
    Q_OBJECT
public:
    explicit CDlgBatchBrighter(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgBatchBrighter() override;

    const BrighterOptions& Options() const { return options_; }
    void UpdateStatus() override;
    void UpdateRegistry(int bSave, const char* section) override;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    int RunComposit(CZylImage& result, int base, const std::vector<int>& order) override;
    void AfterRun(CZylImage& result) override;
    void OnCheckedChanged() override { ClampAddCount(); }

private:
    void ClampAddCount();

    BrighterOptions options_;
    QComboBox* method_ = nullptr;
    QCheckBox* trace_ = nullptr;
    QSpinBox* range_ = nullptr;
    QCheckBox* add_ = nullptr;
    QSpinBox* addCount_ = nullptr;
};

}  // namespace lumivex::bt
