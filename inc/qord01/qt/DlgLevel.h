// The level dialog window: the controls of the display levels bound to a
// LevelModel, with the live preview of the modeless dialog base.
#pragma once

#include "qord01/Export.h"

#include "qord01/LevelModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>
#include <QLineEdit>

class QCheckBox;
class QLabel;
class QPushButton;

class QORD01_EXPORT CDlgLevel : public CQorModelessDialog {
    Q_OBJECT
public:
    // Control ids of the dialog.
    enum : int {
        kEditMin = 1001,
        kEditMax = 1003,
        kEditGamma = 1004,
        kCheckRange = 1447,
        kLabelMax = 1449,
        kRadioRgb = 1052,
        kZoomIn = 1012,
        kZoomOut = 1015,
    };

    // The view's word that a menu command stored an eyedropper sample.
    static constexpr std::uint32_t WM_DIALOG_SPUIT = 1148;

    explicit CDlgLevel(QWidget* parent = nullptr);
    ~CDlgLevel() override;

    lumivex::dlg::LevelModel& Model() noexcept { return model_; }

    void AfterSet(CPrcSpuit* spuit) override { m_pSpuit = spuit; }
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    void UpdateChannel() override;
    void UpdateRegistry(int bSave, const char* section) override;
    void OnOK() override;

    // The handlers, callable without events.
    void onEditChanged(lumivex::dlg::LevelModel::Field field, double value);
    void onSpin(lumivex::dlg::LevelModel::Field field, int delta, unsigned modifiers);
    void onThumb(int thumb, int pos);
    void onChannel(int channel);
    void onUseRange(bool on);
    // The picks of the eyedropper store's minimum and maximum slots.
    void onDialogSpuit();
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;

private:
    void ShowFields();
    void Changed(bool rangeChanged);

    lumivex::dlg::LevelModel model_;
    CPrcSpuit* m_pSpuit = nullptr;
    QLineEdit* min_ = nullptr;
    QLineEdit* max_ = nullptr;
    QLineEdit* gamma_ = nullptr;
    QLabel* maxLabel_ = nullptr;
    QLabel* hstStart_ = nullptr;
    QLabel* hstEnd_ = nullptr;
    QCheckBox* range_ = nullptr;
    QCheckBox* bright_ = nullptr;
    QCheckBox* log_ = nullptr;
    QCheckBox* peak_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    QPushButton* zoomIn_ = nullptr;
    QPushButton* zoomOut_ = nullptr;
    int m_bUseRange = 0;
    int m_bHistogramBright = 0;
    int m_bHistLog = 0;
    int m_bHistPeak = 0;
    bool filling_ = false;
};
