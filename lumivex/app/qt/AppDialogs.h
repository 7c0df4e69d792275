// The program's own small dialogs until the dialog library brings its own:
// the environment settings (template 1003, settings "Dialog\Environment")
// over the values of EnvironmentForm.h, the monitor gamma (template 8014,
// settings "Dialog\Gamma") over GammaForm.h, and the note shown while the
// /CLEAN reset runs (template 1043).
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/EnvironmentForm.h"
#include "lumivex/GammaForm.h"
#include "qorcst/qt/QorDialog.h"

#include <functional>

class CGamma;
class QButtonGroup;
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

// Edits the monitor gamma set in place: every change goes into the set at
// once and the preview handler shows it; OK stores the set, Cancel reads
// the stored one back.
class LUMIVEX_APP_EXPORT CDlgGamma : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8014;

    CDlgGamma(CGamma& set, std::function<void()> preview, QWidget* parent = nullptr);
    GammaForm Form() const;
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;
    void reject() override;

    QCheckBox* OnBox() const noexcept { return on_; }
    QSpinBox* GammaBox() const noexcept { return gamma_; }
    QButtonGroup* ModeGroup() const noexcept { return mode_; }
    QSpinBox* ColourBox(int c) const { return colours_[c]; }

private:
    void Show(const GammaForm& form);
    void Changed();
    void EnableControls();

    CGamma& set_;
    std::function<void()> preview_;
    QCheckBox* on_ = nullptr;
    QSpinBox* gamma_ = nullptr;
    QButtonGroup* mode_ = nullptr;
    QSpinBox* colours_[3] = {};
    bool showing_ = false;
};

// Shown, modeless, while the user settings are being removed.
class LUMIVEX_APP_EXPORT CDlgClean : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1043;
    explicit CDlgClean(QWidget* parent = nullptr);
};

}  // namespace lumivex
