// The Lab colour adjustment windows: four chroma factors (red, green,
// blue, yellow) with edits, spins and sliders and the live preview on a Lab
// work image made once at opening, bound to a LabEnhanceModel. The second
// form adds each direction's chroma histogram, redrawn with its factor.
#pragma once

#include "qord01/Export.h"

#include "qord01/LabEnhanceModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QImage>
#include <QLineEdit>

#include <array>
#include <memory>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgLabColorEnhance : public CQorPreviewDialog {
    Q_OBJECT
public:
    using Factor = lumivex::dlg::LabEnhanceModel::Factor;
    static constexpr unsigned kTemplate = 8016;
    // Edit, spin and slider ids by factor (red, green, yellow, blue).
    static constexpr std::array<int, 4> kEdit{1218, 1221, 1230, 1224};
    static constexpr std::array<int, 4> kSpin{1219, 1222, 1231, 1225};
    static constexpr std::array<int, 4> kSlider{1220, 1223, 1232, 1226};

    explicit CDlgLabColorEnhance(QWidget* parent = nullptr);
    ~CDlgLabColorEnhance() override;

    lumivex::dlg::LabEnhanceModel& Model() noexcept { return model_; }
    // The Lab image the previews read; null when none could be made.
    const std::shared_ptr<CZylImage>& WorkImage() const noexcept { return lab_; }

    void UpdateRegistry(int bSave, const char* section) override;
    // Without a Lab image no preview runs and OK is refused (string 8190).
    [[nodiscard]] int CheckValues(int forPreview) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    void onEdit(Factor f, double value);
    void onSpin(Factor f, int delta);
    void onSlider(Factor f, int pos);

protected:
    CDlgLabColorEnhance(unsigned templateId, QWidget* parent);
    bool OnInitDialog() override;
    void OnDestroy() override;
    // The Lab image of the source (or target); the histogram form also
    // counts its chroma.
    virtual void MakeWorkImg();
    void DeleteWorkImg() { lab_.reset(); }
    // After a factor changed.
    virtual void FactorChanged() {}
    // The grid of rows the histogram form adds to.
    QGridLayout* Grid() const noexcept { return grid_; }
    int RowOf(Factor f) const { return rows_[static_cast<std::size_t>(f)]; }

    std::shared_ptr<CZylImage> lab_;

private:
    void Build();
    void UpdateColor(bool preview);

    lumivex::dlg::LabEnhanceModel model_;
    QGridLayout* grid_ = nullptr;
    std::array<int, 4> rows_{};
    std::array<QLineEdit*, 4> edits_{};
    std::array<lumivex::CDeltaSpin*, 4> spins_{};
    std::array<QSlider*, 4> sliders_{};
    bool filling_ = false;
};

class QORD01_EXPORT CDlgLabColorEnhanceHg : public CDlgLabColorEnhance {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8414;
    // The histogram statics by factor (red, green, yellow, blue).
    static constexpr std::array<int, 4> kHistogram{4001, 4000, 4003, 4002};
    static constexpr int kTestButton = 2411;
    static constexpr int kHistogramWidth = 200;
    static constexpr int kHistogramHeight = 48;

    explicit CDlgLabColorEnhanceHg(QWidget* parent = nullptr);
    ~CDlgLabColorEnhanceHg() override;

    // The histogram of a factor as last painted.
    QImage HistogramImage(Factor f) const;
    // Bins of a* > 0, a* <= 0, b* > 0, b* <= 0; empty without a Lab image.
    const std::array<std::vector<int>, 4>& Bins() const noexcept { return bins_; }
    // The test button: the RGB-to-Lab value converter, modal.
    void OnBnClickedLceBtnTest();

protected:
    void MakeWorkImg() override;
    void FactorChanged() override { PaintHistograms(); }

private:
    void PaintHistograms();

    std::array<std::vector<int>, 4> bins_;
    std::array<QLabel*, 4> histograms_{};
    QPushButton* test_ = nullptr;
};
