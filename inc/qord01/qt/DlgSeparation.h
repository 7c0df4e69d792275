// The RGB and CMY separation window: three title edits proposed from the
// document's title; OK refuses titles already open or repeated, else makes
// the three one-plane documents. Bound to a SeparationModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/SeparationModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

#include <array>
#include <memory>

class QLabel;
class CVmManager;

class QORD01_EXPORT CDlgSeparation : public CQorImageDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8017;
    static constexpr std::array<int, 3> kEdit{1293, 1294, 1296};
    static constexpr std::array<int, 3> kLabel{1295, 1297, 1298};

    explicit CDlgSeparation(const std::shared_ptr<CVmManager>& manager, QWidget* parent = nullptr);
    ~CDlgSeparation() override;

    lumivex::dlg::SeparationModel& Model() noexcept { return model_; }
    // 1: red, green and blue (the default); 0: cyan, magenta and yellow.
    void SetRgb(int rgb) noexcept { model_.rgb = rgb; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int CheckValue() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;

private:
    lumivex::dlg::SeparationModel model_;
    std::shared_ptr<CVmManager> manager_;
    std::array<QLineEdit*, 3> edits_{};
    std::array<QLabel*, 3> labels_{};
};
