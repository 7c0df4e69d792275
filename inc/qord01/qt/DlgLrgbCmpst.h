// The LRGB composite window with its level and blur sub-dialogs, over an
// LrgbModel: a monochrome luminance image and a colour image chosen among
// the open documents, their placements, the alignment, the overlay check
// display and the live preview into the result document.
#pragma once

#include "qord01/Export.h"

#include "qord01/LrgbModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <array>
#include <memory>
#include <vector>

class CComboImage;
class CCtrlThumbnail;
class ToneCurveWidget;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lumivex {
class CMinMaxSlider;
}

class QORD01_EXPORT CDlgLrgbCmpst : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8023;
    static constexpr std::uint32_t kUpdateRefPoint = 1194;
    static constexpr int kPadL = 1002;
    static constexpr int kPadRgb = 1006;

    explicit CDlgLrgbCmpst(QWidget* parent = nullptr);
    ~CDlgLrgbCmpst() override;

    lumivex::dlg::LrgbModel& Model() noexcept { return model_; }
    void SetMeasure(lumivex::dlg::CompositeMeasure* measure) { measure_ = measure ? measure : &defaultMeasure_; }
    void SetCompose(lumivex::dlg::LrgbCompose* compose) { compose_ = compose ? compose : &defaultCompose_; }
    CComboImage* ChooserL() const { return chooserL_; }
    CComboImage* ChooserRgb() const { return chooserRgb_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int CheckValues(int forPreview) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void OnOK() override;
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

    // The handlers, callable without events; modifiers are the model's bits.
    void OnSelchangeL();
    void OnSelchangeRgb();
    void OnSpinRotation(int which, int delta, int modifiers);
    void OnSpinSize(int delta);
    void OnDirection(int control, int code, int modifiers);
    void OnAutoSize();
    void OnAlign();
    void OnDisplay();
    // The sub-dialogs' results as their OK hands them over.
    void ApplyLevel(double minimum, double maximum, const std::vector<std::vector<float>>& tables, int count);
    void ApplyBlur(double radius);
    void UpdateStatus();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void OnDestroy() override;

private:
    int Modifiers() const;
    void Refill();
    void Restart();
    ImagePtr Take(CComboImage* chooser);
    void FitWindowToL();
    void OnLevel();
    void OnBlur();

    lumivex::dlg::LrgbModel model_;
    lumivex::dlg::CompositeMeasure defaultMeasure_;
    lumivex::dlg::CompositeMeasure* measure_ = &defaultMeasure_;
    lumivex::dlg::LrgbCompose defaultCompose_;
    lumivex::dlg::LrgbCompose* compose_ = &defaultCompose_;
    CLumivexDocInterface* rgbDoc_ = nullptr;
    CComboImage* chooserL_ = nullptr;
    CComboImage* chooserRgb_ = nullptr;
    QLineEdit *lx_ = nullptr, *ly_ = nullptr, *lr_ = nullptr, *rx_ = nullptr, *ry_ = nullptr, *rr_ = nullptr,
              *size_ = nullptr;
    QComboBox* align_ = nullptr;
    QComboBox* interp_ = nullptr;
    QPushButton* autoSize_ = nullptr;
    QCheckBox* overlay_ = nullptr;
    QCheckBox* invert_ = nullptr;
    QCheckBox* levelCut_ = nullptr;
    QRadioButton* kind_[2] = {nullptr, nullptr};
    bool filling_ = false;
};

// The luminance side's level range and tone curve, with thumbnails of the
// result and of a colour image. It changes no image: OK hands the range and
// the curve's tables back.
class QORD01_EXPORT CDlgLrgbCmpstLevel : public CQorImageDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8028;
    explicit CDlgLrgbCmpstLevel(QWidget* parent = nullptr);
    ~CDlgLrgbCmpstLevel() override;

    void Set(CLumivexDocInterface* doc, ImagePtr l, CLumivexDocInterface* rgbDoc, ImagePtr rgb);
    lumivex::dlg::LrgbLevelRange& Range() noexcept { return range_; }
    ToneCurveWidget* Curve() const { return curve_; }
    // Filled by OK: the curve's first NumberOfData values of each table.
    const std::vector<std::vector<float>>& Tables() const noexcept { return result_; }
    int Count() const noexcept { return count_; }
    // The L thumbnail's current picture (the range and curve applied).
    const ImagePtr& DisplayL() const noexcept { return displayL_; }

    void OnSlide(unsigned message, int position);
    void OnSpin(int which, int delta, int modifiers);
    void UpdateImageL();
    void OnOK() override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    ImagePtr Grey(const ImagePtr& image);
    void ShowImageL();
    void ShowImageRgb();

    lumivex::dlg::LrgbLevelRange range_;
    ImagePtr l_, rgb_, displayL_, displayRgb_;
    std::unique_ptr<CZylImage> work_;
    CLumivexDocInterface* rgbDoc_ = nullptr;
    std::vector<std::vector<float>> tables_, result_;
    int count_ = 0;
    CComboImage* chooser_ = nullptr;
    CCtrlThumbnail* thumbL_ = nullptr;
    CCtrlThumbnail* thumbRgb_ = nullptr;
    ToneCurveWidget* curve_ = nullptr;
    lumivex::CMinMaxSlider* slider_ = nullptr;
    QLineEdit *min_ = nullptr, *max_ = nullptr;
    bool filling_ = false;
};

// The colour side's Gaussian blur radius.
class QORD01_EXPORT CDlgLrgbCmpstBlur : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8031;
    static constexpr const char* kSection = "Dialog\\LrgbCmpstBlur";
    explicit CDlgLrgbCmpstBlur(QWidget* parent = nullptr);
    ~CDlgLrgbCmpstBlur() override;

    double radius = 0.0;
    void OnSpin(int delta);
    // Reads the edit: a negative value is taken as 0.
    void ReadEdit();
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    QLineEdit* edit_ = nullptr;
};
