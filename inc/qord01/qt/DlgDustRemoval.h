// The smart repair window: the rectangle and ellipse selection tool buttons,
// an edit, a spin and a slider for the sampling radius, the blur radius and
// the blur weight, with the live preview over the selected area, bound to a
// DustRemovalModel. The parameters and OK wait for a finished selection.
#pragma once

#include "qord01/Export.h"

#include "qord01/DustRemovalModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

#include <array>

class QPushButton;
class QSlider;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgDustRemoval : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8067;
    static constexpr int kBoxTool = 2415;
    static constexpr int kEllipseTool = 2416;
    static constexpr int kNote = 2417;
    // Sampling radius, blur radius, blur weight.
    static constexpr std::array<int, 3> kLabel{2418, 2422, 2426};
    static constexpr std::array<int, 3> kEdit{2419, 2423, 2427};
    static constexpr std::array<int, 3> kSpin{2420, 2424, 2428};
    static constexpr std::array<int, 3> kSlider{2421, 2425, 2429};

    explicit CDlgDustRemoval(QWidget* parent = nullptr);
    ~CDlgDustRemoval() override;

    // The document's selection, before Set and DoModeless; the dialog does
    // not own it.
    void SetSelectionPtr(lumivex::dlg::DustSelection* selection) noexcept { selection_ = selection; }
    lumivex::dlg::DustRemovalModel& Model() noexcept { return model_; }
    const lumivex::dlg::DustTools& Tools() const noexcept { return tools_; }
    bool IsSelected() const noexcept { return selected_; }
    // Tests: the operation's arguments instead of the operation.
    void SetCalls(lumivex::dlg::DustRemovalCalls* calls) noexcept { calls_ = calls; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

    void onEdit(int field, double value);
    void onSpin(int field, int delta);
    void onSlider(int field, int pos);
    void onBoxTool();
    void onEllipseTool();

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void UpdateValues(bool preview);
    void UpdateStatus();
    bool TakeSelected() const;
    // Sends to the document's first view; null without one.
    lumivex::dlg::DustTools::Send ViewSend();

    lumivex::dlg::DustRemovalModel model_;
    lumivex::dlg::DustTools tools_;
    lumivex::dlg::DustSelection* selection_ = nullptr;
    lumivex::dlg::DustRemovalCalls* calls_ = nullptr;
    bool selected_ = false;
    bool toolsOpen_ = false;
    std::array<QLineEdit*, 3> edits_{};
    std::array<lumivex::CDeltaSpin*, 3> spins_{};
    std::array<QSlider*, 3> sliders_{};
    std::array<QWidget*, 3> labels_{};
    QPushButton* boxTool_ = nullptr;
    QPushButton* ellipseTool_ = nullptr;
    bool filling_ = false;
};
