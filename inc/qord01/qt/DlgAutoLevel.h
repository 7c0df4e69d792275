// The automatic-level settings dialog: the settings model's values in
// themed controls, the run button that applies the automatic levels to the
// document's image at once, and OK that only stores the settings.
#pragma once

#include "qord01/Export.h"

#include "qord01/AutoLevelSettingsModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class QORD01_EXPORT CDlgAutoLevel : public CQorImageDialog {
    Q_OBJECT
public:
    enum : int {
        kEditShadow = 1161,
        kEditHighlight = 1163,
        kLabelShadow = 2088,
        kLabelHighlight = 2089,
        kUnitShadow = 2090,
        kUnitHighlight = 2091,
        kCheckColourAdjust = 2098,
        kRun = 1469,
        kReset = 1470,
    };

    explicit CDlgAutoLevel(QWidget* parent = nullptr);
    ~CDlgAutoLevel() override;

    void SetTitle(const std::string& title) { m_strTitle = title; }
    void SetUseChannelPalette(const std::string& section);
    lumivex::dlg::AutoLevelSettingsModel& Model() noexcept { return model_; }

    // The run button changed the image; the caller reads it after the run.
    int m_bRan = 0;

    void OnOK() override;
    void UpdateRegistry(int bSave, const char* section) override;
    void onMethod(int radio);
    void onSpin(lumivex::dlg::AutoLevelSettingsModel::Field field, int delta);
    void onRun();
    void onReset();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void ShowFields();

    lumivex::dlg::AutoLevelSettingsModel model_;
    std::string m_strTitle;
    int m_bChannelPalette = 0;
    QLineEdit* shadow_ = nullptr;
    QLineEdit* highlight_ = nullptr;
    QLabel* shadowLabel_ = nullptr;
    QLabel* highlightLabel_ = nullptr;
    QLabel* shadowUnit_ = nullptr;
    QLabel* highlightUnit_ = nullptr;
    QButtonGroup* method_ = nullptr;
    QButtonGroup* colour_ = nullptr;
    QCheckBox* adjust_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* reset_ = nullptr;
};
