// The self-flat window: the histogram with the LevelHigh marker (the
// marker slider's second thumb), the LevelHigh and radius fields, the radius
// slider and the zoom buttons, with the live preview, bound to a
// SelfFlatModel; the view's eyedropper picks LevelHigh.
#pragma once

#include "qord01/Export.h"

#include "qord01/SelfFlatModel.h"
#include "qord01/qt/Histogram.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QPoint>

#include <functional>

class CPrcSpuit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
namespace lumivex {
class CMinMaxSlider;
}  // namespace lumivex

class QORD01_EXPORT CDlgSelfFlat : public CQorModelessDialog {
    Q_OBJECT
public:
    enum : int {
        kHistogram = 2352,
        kMarker = 2353,
        kHistLow = 2350,
        kHistHigh = 2351,
        kEditLevelHigh = 2348,
        kSpinLevelHigh = 2349,
        kEditRadius = 2346,
        kSpinRadius = 2347,
        kSliderRadius = 2344,
        kZoomIn = 2354,
        kZoomOut = 2355,
    };
    static constexpr unsigned kTemplate = 8053;
    static constexpr std::uint32_t WM_DIALOG_SPUIT = 1148;
    static constexpr std::uint32_t WM_SPUIT_SAMPLE = 1144;
    // The view's eyedropper menu "ヒストグラム".
    static constexpr std::uint32_t WM_SPUIT_MENU = 1208;
    static constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
    static constexpr std::uint32_t WM_NCRBUTTONUP = 0x00A5;
    // The eyedropper's slot of "レベル最大値に設定".
    static constexpr int kPickSlot = 8;

    explicit CDlgSelfFlat(QWidget* parent = nullptr);
    ~CDlgSelfFlat() override;

    lumivex::dlg::SelfFlatModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int PreImageProc(Context* context, int final) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void AfterSet(CPrcSpuit* spuit) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    // Maps a screen point to the view's client point; false outside the
    // view (the default asks the widget under the point).
    void SetViewPointMapper(std::function<bool(QPoint, QPoint&)> mapper) { mapper_ = std::move(mapper); }
    const CHistogram& Histogram() const noexcept { return histogram_; }

    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

protected:
    bool OnInitDialog() override;
    void wheelEvent(QWheelEvent* e) override;

private:
    CZylImage* Measured() const;
    void UpdateSelfFlat(bool preview);
    void UpdateVal(bool preview);
    void RedrawHst(int recalc);
    void ShowValues();
    void PaintHistogram();
    void OnDialogSpuit();
    void OnNcMouseMove(int hitTest, QPoint screen);
    void OnNcRButtonUp(QPoint screen);
    bool ToViewClient(QPoint screen, QPoint& client) const;

    lumivex::dlg::SelfFlatModel model_;
    CHistogram histogram_;
    CPrcSpuit* m_pSpuit = nullptr;
    QWidget* hstArea_ = nullptr;
    lumivex::CMinMaxSlider* marker_ = nullptr;
    QLabel* hstLow_ = nullptr;
    QLabel* hstHigh_ = nullptr;
    QLineEdit* levelHigh_ = nullptr;
    QLineEdit* radius_ = nullptr;
    QSlider* radiusSlider_ = nullptr;
    QPushButton* zoomIn_ = nullptr;
    QPushButton* zoomOut_ = nullptr;
    std::function<bool(QPoint, QPoint&)> mapper_;
    bool filling_ = false;
    bool opened_ = false;
};
