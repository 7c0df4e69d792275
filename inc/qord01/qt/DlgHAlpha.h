// The solar H-alpha correction window: threshold and brightness with edits,
// spins and sliders, the automatic level switch with its factor, and the
// live preview, bound to an HAlphaModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/HAlphaModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

#include <array>

class QCheckBox;
class QLabel;
class QSlider;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgHAlpha : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8062;
    // Threshold, brightness, level factor.
    static constexpr std::array<int, 3> kEdit{2142, 2146, 2149};
    static constexpr std::array<int, 3> kSpin{2143, 2147, 2150};
    // Two entries against three edits and spins: the level factor has no slider, so field 2 pairs
    // edit 2149 with spin 2150 and must not index this array. Field 1 pairs slider 2145 with edit
    // 2146 and spin 2147.
    static constexpr std::array<int, 2> kSlider{2141, 2145};
    static constexpr int kAutoLevel = 2129;
    static constexpr int kLevelText = 2156;
    static constexpr int kTimesText = 2300;

    explicit CDlgHAlpha(QWidget* parent = nullptr);
    ~CDlgHAlpha() override;

    // Hands out the live model, not a copy: a change made through the reference bypasses onEdit,
    // onSpin and onSlider, and this accessor refreshes no control.
    lumivex::dlg::HAlphaModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int PreImageProc(Context* context, int final) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    void onEdit(int field, double value);
    void onSpin(int field, int delta);
    // Fields 0 and 1 alone have a slider id; the position arrives as an integer, while onEdit
    // takes a double.
    void onSlider(int field, int pos);
    void onAutoLevel(bool on);

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;

private:
    void UpdateValues(bool preview);
    CZylImage* Source() const;

    lumivex::dlg::HAlphaModel model_;
    // The empty braces null the pointers of all three arrays; without them the entries would start
    // indeterminate and a null test would mean nothing.
    std::array<QLineEdit*, 3> edits_{};
    std::array<lumivex::CDeltaSpin*, 3> spins_{};
    std::array<QSlider*, 2> sliders_{};
    QCheckBox* autoLevel_ = nullptr;
    QLabel* levelText_ = nullptr;
    QLabel* timesText_ = nullptr;
    bool filling_ = false;
    bool replaying_ = false;
};
