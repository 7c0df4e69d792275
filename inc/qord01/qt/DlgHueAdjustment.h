// The hue adjustment window: the hue, adjustment and range fields with
// their spins and sliders, the hue bar over the hue slider and the live
// preview, bound to a HueAdjustModel. While it runs it is the eyedropper
// target of kind 5: the pointer's hue shows on the bar, the samples show as
// markers, and the view's "色相に設定" sets the hue.
#pragma once

#include "qord01/Export.h"

#include "qord01/HueAdjustModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>
#include <QPoint>

#include <array>
#include <functional>

class CHueStatic;
class CPrcSpuit;
class QSlider;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgHueAdjustment : public CQorModelessDialog {
    Q_OBJECT
public:
    using Field = lumivex::dlg::HueAdjustModel::Field;

    static constexpr unsigned kTemplate = 8063;
    static constexpr int kHueBar = 2395;
    // Edit, spin and slider ids by field (hue, adjust, range).
    static constexpr std::array<int, 3> kEdit{2386, 2388, 2392};
    static constexpr std::array<int, 3> kSpin{2385, 2389, 2393};
    static constexpr std::array<int, 3> kSlider{2387, 2391, 2394};
    static constexpr std::uint32_t WM_DIALOG_SPUIT = 1148;
    static constexpr std::uint32_t WM_SPUIT_SAMPLE = 1144;
    static constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
    static constexpr std::uint32_t WM_NCRBUTTONUP = 0x00A5;
    // The view's eyedropper menu of kind 5 ("色相補正" with "色相に設定").
    static constexpr int kHueSpuitMenu = 1175;

    explicit CDlgHueAdjustment(QWidget* parent = nullptr);
    ~CDlgHueAdjustment() override;

    lumivex::dlg::HueAdjustModel& Model() noexcept { return model_; }
    CHueStatic& HueBar() noexcept { return *hueBar_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void AfterSet(CPrcSpuit* spuit) override { m_pSpuit = spuit; }
    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    // The view's pick (WM_DIALOG_SPUIT), pointer moves and right button
    // (WM_NCMOUSEMOVE, WM_NCRBUTTONUP).
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

    // Maps a screen point to the view's client point; false outside the
    // view (the default asks the widget under the point).
    void SetViewPointMapper(std::function<bool(QPoint, QPoint&)> mapper) { mapper_ = std::move(mapper); }
    // Shows the view's eyedropper menu (menu id, client point); without one
    // the dialog's own right-button request does nothing.
    void SetSpuitMenuRequest(std::function<void(int, QPoint)> request) { menuRequest_ = std::move(request); }
    // The last pointer position over the view, where a pick puts the
    // cursor back.
    QPoint PointerPosition() const noexcept { return pointer_; }

    void onEdit(Field f, double value);
    void onSpin(Field f, int delta);
    void onSlider(Field f, int pos);

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;

private:
    void UpdateColor(bool preview);
    void OnDialogSpuit();
    void OnNcMouseMove(int hitTest, QPoint screen);
    void OnNcRButtonUp(QPoint screen);
    bool ToViewClient(QPoint screen, QPoint& client) const;
    const CZylImage* Levels() const;

    lumivex::dlg::HueAdjustModel model_;
    CPrcSpuit* m_pSpuit = nullptr;
    CHueStatic* hueBar_ = nullptr;
    std::array<QLineEdit*, 3> edits_{};
    std::array<lumivex::CDeltaSpin*, 3> spins_{};
    std::array<QSlider*, 3> sliders_{};
    std::function<bool(QPoint, QPoint&)> mapper_;
    std::function<void(int, QPoint)> menuRequest_;
    QPoint pointer_;
    bool filling_ = false;
};
