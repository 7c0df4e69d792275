// The RGB and CMY composite dialog windows: three sources chosen among the
// open documents, each placed by its own shift, rotation and size, the
// alignment, the check displays and the live preview into the result
// document, over a ThreeChannelModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/ThreeChannelModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <array>

class CComboImage;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The control ids of one dialog's template.
struct QORD01_EXPORT ThreeChannelIds {
    std::array<int, 3> group, chooser, pad, shiftX, shiftY, rotation, rotationSpin, size, sizeSpin;
    int alignGroup, align, alignSetting, autoSize, run, displayGroup, display, kindAverage, kindDifference, interp;
};

class QORD01_EXPORT CDlgThreeChannel : public CQorPreviewDialog {
    Q_OBJECT
public:
    // From the image views when reference points were set or cleared.
    static constexpr std::uint32_t kUpdateRefPoint = 1194;

    CDlgThreeChannel(const lumivex::dlg::ThreeChannelSet& set, const ThreeChannelIds& ids, unsigned templateId,
                     QWidget* parent);
    ~CDlgThreeChannel() override;

    lumivex::dlg::ThreeChannelModel& Model() noexcept { return model_; }
    const ThreeChannelIds& Ids() const noexcept { return ids_; }
    // The measuring and composing calls; tests replace them.
    void SetMeasure(lumivex::dlg::CompositeMeasure* measure) { measure_ = measure ? measure : &defaultMeasure_; }
    void SetCompose(lumivex::dlg::ThreeChannelCompose* compose) { compose_ = compose ? compose : &defaultCompose_; }
    CComboImage* Chooser(int c) const { return choosers_[c]; }

    void UpdateRegistry(int bSave, const char* section) override;
    void SetImageParameters(const lumivex::ImageParameters*) override {}
    [[nodiscard]] int CheckValues(int forPreview) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void OnOK() override;
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

    // The handlers, callable without events; modifiers are the model's key
    // bits.
    void OnSelchangeSource(int c);
    void OnSpinRotation(int c, int delta, int modifiers);
    void OnSpinSize(int c, int delta, int modifiers);
    // A pad's message: its control id and the direction.
    void OnDirection(int control, int code, int modifiers);
    void OnAutoSize();
    void OnAlign();
    void OnDisplay();
    void UpdateStatus();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    int Modifiers() const;
    void Refill();
    void Restart();
    ImagePtr SourceOf(int c);
    void ShowInfo(int c);

    lumivex::dlg::ThreeChannelModel model_;
    ThreeChannelIds ids_;
    lumivex::dlg::CompositeMeasure defaultMeasure_;
    lumivex::dlg::CompositeMeasure* measure_ = &defaultMeasure_;
    lumivex::dlg::ThreeChannelCompose defaultCompose_;
    lumivex::dlg::ThreeChannelCompose* compose_ = &defaultCompose_;
    std::array<CComboImage*, 3> choosers_{};
    std::array<QLineEdit*, 3> shiftX_{}, shiftY_{}, rotation_{}, size_{};
    QComboBox* align_ = nullptr;
    QComboBox* interp_ = nullptr;
    QPushButton* autoSize_ = nullptr;
    QCheckBox* display_ = nullptr;
    QRadioButton* kind_[2] = {nullptr, nullptr};
    bool filling_ = false;
};

class QORD01_EXPORT CDlgRgbCmpst : public CDlgThreeChannel {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8004;
    static const ThreeChannelIds& ControlIds();
    explicit CDlgRgbCmpst(QWidget* parent = nullptr);
    ~CDlgRgbCmpst() override;
};

class QORD01_EXPORT CDlgCmyComposit : public CDlgThreeChannel {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8025;
    static const ThreeChannelIds& ControlIds();
    explicit CDlgCmyComposit(QWidget* parent = nullptr);
    ~CDlgCmyComposit() override;
};
