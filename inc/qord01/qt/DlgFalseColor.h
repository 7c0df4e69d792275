// The pseudo-colour window: the histogram with the two-thumb slider of the
// mapped interval, the minimum, maximum, palette and repeat fields and the
// shown-range buttons with the live preview, bound to a PseudoColorModel;
// the view's eyedropper picks either end of the interval.
#pragma once

#include "qord01/Export.h"

#include "qord01/PseudoColorModel.h"
#include "qord01/qt/Histogram.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>
#include <QPoint>

#include <functional>

class CPrcSpuit;
class QComboBox;
class QLabel;
class QPushButton;
namespace lumivex {
class CMinMaxSlider;
}  // namespace lumivex

class QORD01_EXPORT CDlgFalseColor : public CQorModelessDialog {
    Q_OBJECT
public:
    enum : int {
        kHistogram = 1129,
        kSlider = 1130,
        kHistLow = 1174,
        kHistHigh = 1175,
        kEditMin = 1131,
        kSpinMin = 1132,
        kEditMax = 1133,
        kSpinMax = 1134,
        kComboPalette = 1136,
        kEditRepeat = 1137,
        kSpinRepeat = 1138,
        kZoomIn = 1139,
        kZoomOut = 1140,
    };
    static constexpr unsigned kTemplate = 8011;
    static constexpr std::uint32_t WM_DIALOG_SPUIT = 1148;
    static constexpr std::uint32_t WM_SPUIT_SAMPLE = 1144;
    // The view's level eyedropper menu.
    static constexpr std::uint32_t WM_SPUIT_MENU = 1145;
    static constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
    static constexpr std::uint32_t WM_NCRBUTTONUP = 0x00A5;
    // The eyedropper's slots of the minimum and maximum picks.
    static constexpr int kMinSlot = 7;
    static constexpr int kMaxSlot = 8;

    explicit CDlgFalseColor(QWidget* parent = nullptr);
    ~CDlgFalseColor() override;

    lumivex::dlg::PseudoColorModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int CheckValue() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void AfterSet(CPrcSpuit* spuit) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int AfterScriptProc() override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    // Maps a screen point to the view's client point; false outside the
    // view (the default asks the widget under the point).
    void SetViewPointMapper(std::function<bool(QPoint, QPoint&)> mapper) { mapper_ = std::move(mapper); }
    const CHistogram& Histogram() const noexcept { return histogram_; }

    // The view's eyedropper pick (WM_DIALOG_SPUIT), pointer moves and
    // right button (WM_NCMOUSEMOVE, WM_NCRBUTTONUP).
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

protected:
    bool OnInitDialog() override;

private:
    CZylImage* Source() const;
    void UpdateVal();
    void UpdateButtonStatus();
    void RedrawHst();
    void ShowValues();
    void PaintHistogram();
    void ReadRepeat();
    void OnDialogSpuit();
    void OnNcMouseMove(int hitTest, QPoint screen);
    void OnNcRButtonUp(QPoint screen);
    bool ToViewClient(QPoint screen, QPoint& client) const;

    lumivex::dlg::PseudoColorModel model_;
    CHistogram histogram_;
    CPrcSpuit* m_pSpuit = nullptr;
    QWidget* hstArea_ = nullptr;
    lumivex::CMinMaxSlider* slider_ = nullptr;
    QLabel* hstLow_ = nullptr;
    QLabel* hstHigh_ = nullptr;
    QLineEdit* min_ = nullptr;
    QLineEdit* max_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QComboBox* palette_ = nullptr;
    QPushButton* zoomIn_ = nullptr;
    QPushButton* zoomOut_ = nullptr;
    std::function<bool(QPoint, QPoint&)> mapper_;
    bool filling_ = false;
    bool opened_ = false;
};
