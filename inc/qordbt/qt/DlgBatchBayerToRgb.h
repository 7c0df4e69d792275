// "ベイヤー・RGB変換：バッチ": the batch dialog that develops a list of
// camera-raw mosaics with one set of development settings, over BayerBatch;
// after a run with records it shows which images needed what.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/BayerBatch.h"
#include "qordbt/qt/BatchDialogBase.h"

#include <array>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace lumivex::bt {

class QORDBT_EXPORT CDlgBatchBayerToRgb : public BatchDialogBase {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 12008;
    enum : int { kCmbPattern = 2713, kBtnSettings = 2731 };

    explicit CDlgBatchBayerToRgb(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgBatchBayerToRgb() override;

    BayerBatch& Model() noexcept { return model_; }
    // The six value labels of "色調整：" (white balance, method, gains,
    // minimum subtraction, gamma, thumbnail colour).
    QString StateText(int index) const;
    // "設定(&S)...": the colour adjustment on the selected target.
    void OnSettings();

    void UpdateStatus() override;
    void UpdateRegistry(int bSave, const char* section) override;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    bool RunBatch() override;
    void DisableOwn() override;
    void ResumeOwn() override;

private:
    void ShowState();

    BayerBatch model_;
    std::vector<QRadioButton*> kind_, filter_, direction_;
    QComboBox* pattern_ = nullptr;
    QPushButton* settings_ = nullptr;
    std::array<QLabel*, 6> state_{};
    std::vector<QWidget*> own_;
};

}  // namespace lumivex::bt
