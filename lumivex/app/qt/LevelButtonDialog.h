// The channel palette's level-button settings dialog: the six buttons with
// their titles and a summary of their automatic-level settings, renamed in
// place, each set through the automatic-level dialog on its own section,
// reset to the defaults by the palette, and all put back by Cancel.
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/DialogRegistry.h"
#include "lumivex/LevelButtons.h"
#include "lumivex/qt/QorDialogAdaptor.h"

#include <array>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class CDlgAutoLevel;

namespace lumivex {

class LUMIVEX_APP_EXPORT CDlgCPLevelBtnSetting : public CQtDocumentDialog<ILevelButtonSettingsDialog> {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1034;
    static constexpr const char* kSection = "Dialog\\CPLevelBtnSetting";
    // Row i's controls are these ids plus 10 x i.
    enum : int {
        kGroup = 11873,
        kTitleEdit = 11874,
        kMethod = 11875,
        kShadow = 11876,
        kShadowUnit = 11877,
        kHighlight = 11878,
        kHighlightUnit = 11879,
        kColour = 11880,
        kCorrection = 11881,
        kSettings = 11882,
        kReset = 11933,
    };
    // Runs the automatic-level dialog of a row modally (replaceable by tests).
    using AutoLevelRunner = std::function<void(CDlgAutoLevel& dialog)>;

    // The palette receives the reset message through its message target;
    // without one the dialog rewrites the sections itself.
    explicit CDlgCPLevelBtnSetting(QWidget* palette = nullptr, msg::WindowHandle paletteTarget = {});
    ~CDlgCPLevelBtnSetting() override;

    void Setup(msg::WindowHandle palette) override { palette_ = palette; }

    void SetAutoLevelRunner(AutoLevelRunner run) { runner_ = std::move(run); }
    void UpdateRegistry(int bSave, const char* section) override;
    void reject() override;

    QLineEdit* TitleEdit(int row) const { return rows_[static_cast<std::size_t>(row)].title; }
    QLabel* Summary(int row, int column) const;  // 0 method ... 6 correction
    QPushButton* SettingsButton(int row) const { return rows_[static_cast<std::size_t>(row)].settings; }
    QPushButton* ResetButton() const noexcept { return reset_; }

protected:
    bool OnInitDialog() override;

private:
    struct Row {
        QLineEdit* title = nullptr;
        std::array<QLabel*, 7> texts{};
        QPushButton* settings = nullptr;
    };
    void ShowRows();
    void EditSettings(int row);
    void ResetAll();

    msg::WindowHandle palette_;
    LevelButtonSettingsModel model_;
    AutoLevelRunner runner_;
    std::array<Row, kLevelButtonCount> rows_{};
    QPushButton* reset_ = nullptr;
    bool showing_ = false;
};

}  // namespace lumivex
