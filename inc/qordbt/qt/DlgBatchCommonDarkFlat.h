// "共通ダーク/フラット補正：バッチ": the batch dialog that calibrates every
// target with the same dark and flat frames (or frames of the dark library),
// over CommonDarkFlatBatch.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/CommonDarkFlatBatch.h"
#include "qordbt/qt/BatchDialogBase.h"

#include <array>
#include <map>
#include <memory>
#include <string>

class CComboImage;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace lumivex::bt {

// Binds the shared batch dialog to model_: the base's handler for OK calls the virtual hooks
// below, and the check and the run are passed straight on to the model.
class QORDBT_EXPORT CDlgBatchCommonDarkFlat : public BatchDialogBase {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 11005;
    // These ids share one range with the base's, filling 1510 to 1545 between its 1506 and 1547; a
    // new id must avoid both sets.
    enum : int {
        kCmbDark = 1510,
        kBtnDark = 1511,
        kCmbFlat = 1523,
        kBtnFlat = 1524,
        kCmbDarkOfFlat = 1528,
        kBtnDarkOfFlat = 1529,
        kSldGamma = 1539,
        kEdtGamma = 1540,
        kSpnGamma = 1541,
        kSldOffset = 1543,
        kEdtOffset = 1544,
        kSpnOffset = 1545,
    };

    explicit CDlgBatchCommonDarkFlat(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgBatchCommonDarkFlat() override;

    // The user-data folder of the dark library's list.
    void SetAppDataPath(const std::string& path) { appDataPath_ = path; }
    CommonDarkFlatBatch& Model() noexcept { return model_; }
    // Null until the combo box is created; the pointer lends access only.
    CComboImage* DarkCombo() const noexcept { return cmbDark_; }
    CComboImage* FlatCombo() const noexcept { return cmbFlat_; }
    CComboImage* DarkOfFlatCombo() const noexcept { return cmbDarkOfFlat_; }

    void UpdateStatus() override;
    void UpdateRegistry(int bSave, const char* section) override;
    // A chooser's selection changed: its information lines and tool tip.
    void OnSelchangeDark();
    void OnSelchangeDarkOfFlat();

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    // Replaces the base default, frame_->CheckValue(), so the model's check alone decides here.
    bool CheckBatch() override { return model_.CheckValue(); }
    void CaptureStates() override;
    // Blocks inside the OK handler while events pass between targets, so other handlers can run
    // before it returns.
    bool RunBatch() override { return model_.Run(); }
    void DisableOwn() override;
    void ResumeOwn() override;

private:
    void ShowValues();

    // Constructed after the base and destroyed before it, so the base constructor and destructor
    // must not reach into it.
    CommonDarkFlatBatch model_;
    std::string appDataPath_;
    // Look up with find: operator[] on an absent key would insert a null pointer.
    std::map<int, QCheckBox*> checks_;
    CComboImage* cmbDark_ = nullptr;
    CComboImage* cmbFlat_ = nullptr;
    CComboImage* cmbDarkOfFlat_ = nullptr;
    // The braces null the pointers, which would otherwise start indeterminate.
    std::array<QLabel*, 3> darkInfo_{}, darkOfFlatInfo_{};
    QSlider* sldGamma_ = nullptr;
    QSlider* sldOffset_ = nullptr;
    QLineEdit* edtGamma_ = nullptr;
    QLineEdit* edtOffset_ = nullptr;
    bool filling_ = false;
};

}  // namespace lumivex::bt
