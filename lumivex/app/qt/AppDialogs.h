// The program's own small dialogs: the environment settings (template 1003,
// settings "Dialog\Environment") over the values of EnvironmentForm.h, and
// the note shown while the /CLEAN reset runs (template 1043).
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/EnvironmentForm.h"
#include "qorcst/qt/QorDialog.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace lumivex {

class LUMIVEX_APP_EXPORT CDlgEnvironment : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1003;

    explicit CDlgEnvironment(const EnvironmentForm& form, QWidget* parent = nullptr);
    // The values as the controls hold them.
    EnvironmentForm Form() const;
    void UpdateRegistry(int bSave, const char* section) override;

    QCheckBox* Check(int index) const { return checks_[index]; }  // 0 window size ... 5 undo, 6 updater
    QSpinBox* DiskLimitBox() const noexcept { return diskLimit_; }
    QSpinBox* MemoryRatioBox() const noexcept { return memoryRatio_; }
    QLineEdit* SwapFolderEdit() const noexcept { return swapFolder_; }
    QDoubleSpinBox* ToolBarSizeBox() const noexcept { return toolBarSize_; }
    QDoubleSpinBox* PanelSizeBox() const noexcept { return panelSize_; }
    QLineEdit* CompositFolderEdit() const noexcept { return composit_; }
    QSpinBox* CoreBox() const noexcept { return cores_; }
    QComboBox* StartupBox() const noexcept { return startup_; }

private:
    EnvironmentForm form_;
    QCheckBox* checks_[7] = {};
    QSpinBox* diskLimit_ = nullptr;
    QSpinBox* memoryRatio_ = nullptr;
    QLineEdit* swapFolder_ = nullptr;
    QDoubleSpinBox* toolBarSize_ = nullptr;
    QDoubleSpinBox* panelSize_ = nullptr;
    QLineEdit* composit_ = nullptr;
    QSpinBox* cores_ = nullptr;
    QComboBox* startup_ = nullptr;
};

// Shown, modeless, while the user settings are being removed.
class LUMIVEX_APP_EXPORT CDlgClean : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1043;
    explicit CDlgClean(QWidget* parent = nullptr);
};

}  // namespace lumivex
