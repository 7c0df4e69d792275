// The monitor gamma window (template 8014, "モニタ補正"): the on switch, the
// grey gamma and three colour values by mode, each as an edit, a spin and a
// slider, over a GammaModel. Every change goes into the program's monitor
// gamma set at once and the document's views redraw band by band, one band
// per view per queued call, so the window stays responsive; OK and Cancel
// pressed while a pass runs take effect at the pass's next call.
#pragma once

#include "qord01/Export.h"

#include "qord01/GammaModel.h"
#include "qorcst/qt/QorDialog.h"

#include <array>
#include <functional>

class CGamma;
class CLumivexDocInterface;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSlider;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgGamma : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8014;
    static constexpr int kGroup = 2097;
    static constexpr int kOn = 1196;
    static constexpr std::array<int, 3> kMode{1192, 1193, 1194};
    // Grey gamma, red, green, blue.
    static constexpr std::array<int, 4> kEdit{1168, 1183, 1189, 1186};
    static constexpr std::array<int, 4> kSpin{1169, 1197, 1198, 1199};
    static constexpr std::array<int, 4> kSlider{1170, 1182, 1188, 1185};

    explicit CDlgGamma(QWidget* parent = nullptr);
    ~CDlgGamma() override;

    // Before the run: the document whose views show the set (may be null),
    // the set, and what makes the document's image take the changed set.
    void SetDoc(CLumivexDocInterface* doc) noexcept { doc_ = doc; }
    void SetGamma(CGamma* gamma) noexcept { gamma_ = gamma; }
    void SetApply(std::function<void()> apply) { apply_ = std::move(apply); }

    // Runs the window modally: 1 OK, 2 Cancel.
    [[nodiscard]] int DoModal();

    const lumivex::dlg::GammaModel& Model() const noexcept { return model_; }
    bool IsBusy() const noexcept { return busy_; }
    int EndRequest() const noexcept { return endRequest_; }

    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;
    void reject() override;

    void onEdit(int field, int value);
    void onSpin(int field, int delta);
    void onSlider(int field, int pos);
    void onMode(int mode);
    void onSwitch(bool on);

protected:
    bool OnInitDialog() override;

private:
    void ShowFields();
    void EnableControls();
    void UpdateGamma();
    void Changed();
    void StartPreview();
    void PostStep();
    void Step();
    void RedrawAll();
    void Finish();

    lumivex::dlg::GammaModel model_;
    CLumivexDocInterface* doc_ = nullptr;
    CGamma* gamma_ = nullptr;
    std::function<void()> apply_;
    QCheckBox* on_ = nullptr;
    QButtonGroup* modes_ = nullptr;
    std::array<QLineEdit*, 4> edits_{};
    std::array<lumivex::CDeltaSpin*, 4> spins_{};
    std::array<QSlider*, 4> sliders_{};
    std::array<QWidget*, 5> labels_{};
    bool filling_ = false;
    bool busy_ = false;
    int endRequest_ = 0;
};
