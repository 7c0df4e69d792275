// The level dialog window: the controls of the display levels bound to a
// LevelModel, with the live preview of the modeless dialog base.
#pragma once

#include "qord01/Export.h"

#include "qord01/LevelModel.h"
#include "qord01/qt/Histogram.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>
#include <QLineEdit>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace lumivex {
class CMinMaxSlider;
}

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
        kSlider = 1005,
        kHistogram = 1033,
        kAutoLevel = 1150,
        kWhiteByMode = 1151,
        kWhiteByAverage = 1152,
        kCheckBright = 1450,
        kCheckLog = 2075,
        kCheckPeak = 2129,
    };

    // The view's word that a menu command stored an eyedropper sample.
    static constexpr std::uint32_t WM_DIALOG_SPUIT = 1148;
    // To the view: sample the pixel at a client point into the store
    // (wParam CPrcSpuit*, lParam the point); show the level eyedropper menu
    // at a client point (lParam).
    static constexpr std::uint32_t WM_SPUIT_SAMPLE = 1144;
    static constexpr std::uint32_t WM_SPUIT_MENU = 1145;
    // From the view: the pointer moved (wParam the hit-test code, 1 the
    // client area; lParam the screen point), the right button was released.
    static constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
    static constexpr std::uint32_t WM_NCRBUTTONUP = 0x00A5;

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
    // The pixel-value indicator and the eyedropper menu over the view.
    void onNcMouseMove(int hitTest, QPoint screen);
    void onNcRButtonUp(QPoint screen);
    // Automatic levels and the two white balances on the image.
    void onAutoLevel();
    void onWhiteBalance(bool byMode);
    // The histogram's own check boxes: brightness, logarithmic, peak.
    void onHistogramFlags(bool bright, bool log, bool peak);
    // The view's client point of a screen point; false outside the view.
    // The default looks the view's widget up under the point.
    void SetViewPointMapper(std::function<bool(QPoint, QPoint&)> mapper) { mapper_ = std::move(mapper); }

    CHistogram& Histogram() noexcept { return histogram_; }
    lumivex::CMinMaxSlider* Slider() const noexcept { return slider_; }
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;

private:
    void ShowFields();
    void Changed(bool rangeChanged);
    // The histogram with the current levels; recomputed when asked.
    void PaintHistogram();
    void RedrawHst(bool recompute);
    void PlaceThumbs();
    bool ToViewClient(QPoint screen, QPoint& client) const;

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
    CHistogram histogram_;
    QWidget* hstArea_ = nullptr;
    lumivex::CMinMaxSlider* slider_ = nullptr;
    QPushButton* autoLevel_ = nullptr;
    QPushButton* whiteMode_ = nullptr;
    QPushButton* whiteAverage_ = nullptr;
    QWidget* whiteGroup_ = nullptr;
    std::string m_strHstStart, m_strHstEnd;
    std::function<bool(QPoint, QPoint&)> mapper_;
};
