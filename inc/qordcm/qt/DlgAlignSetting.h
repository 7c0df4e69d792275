// The Qt faces of the two alignment settings dialogs over their models
// (AlignSettingModels.h), and the hooks through which the star alignment and
// the alignment settings open them.
#pragma once

#include "qordcm/Export.h"

#include "qorcst/qt/QorDialog.h"
#include "qordcm/AlignSettingModels.h"

#include <functional>

class QLineEdit;

namespace lumivex {

class CQorCheckBox;
class CQorComboBox;
class CQorSpinButton;

// "位置合わせ設定": the reference point, the automatic alignment and the
// image matching, with the sky box of the star alignment.
class QORDCM_EXPORT CDlgAlignSetting : public CQorDialog {
    Q_OBJECT
public:
    explicit CDlgAlignSetting(const AlignSettingDialogData& data, QWidget* parent = nullptr);
    ~CDlgAlignSetting() override;

    // The members; after OK the size limit follows the chosen entry.
    [[nodiscard]] const AlignSettingDialogData& Data() const noexcept { return model_.Data(); }
    // Whether SHIFT is held; the keyboard's state unless a test sets one.
    void SetShiftProbe(std::function<bool()> probe) { shift_ = std::move(probe); }

    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void DoDataExchange(bool save);
    void ApplyEnabling();
    void OnSpin(int spin, int value);
    void OnEditChange(int edit);

    AlignSettingModel model_;
    std::function<bool()> shift_;
    CQorCheckBox* refPos_ = nullptr;
    QLineEdit* range_ = nullptr;
    CQorSpinButton* rangeSpin_ = nullptr;
    CQorComboBox* limit_ = nullptr;
    CQorCheckBox* rotate_ = nullptr;
    CQorCheckBox* sky_ = nullptr;
    QLineEdit* gap_ = nullptr;
    CQorSpinButton* gapSpin_ = nullptr;
    CQorCheckBox* subpixel_ = nullptr;
    bool exchanging_ = false;
};

// "自動位置合わせ設定": the size limit of the automatic alignment.
class QORDCM_EXPORT CDlgStarAlignSetting : public CQorDialog {
    Q_OBJECT
public:
    explicit CDlgStarAlignSetting(const StarAlignDialogData& data, QWidget* parent = nullptr);
    ~CDlgStarAlignSetting() override;

    [[nodiscard]] const StarAlignDialogData& Data() const noexcept { return model_.Data(); }
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    StarAlignSettingModel model_;
    CQorComboBox* limit_ = nullptr;
};

// Lets CPrcStarAlign::Dialog and CPrcAlignSetting::Dialog open these
// dialogs (modal, over the application's active window). The library does
// this when it is loaded; a program that removed the hooks calls it again.
QORDCM_EXPORT void InstallAlignSettingDialogs();

}  // namespace lumivex

using lumivex::CDlgAlignSetting;
using lumivex::CDlgStarAlignSetting;
