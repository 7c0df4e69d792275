// The pixel-mapping window: the mapping file named or chosen, the colour
// filter of an undeveloped mosaic (detected or chosen pattern) and the live
// preview; bound to a PixelMappingModel. Modeless.
#pragma once

#include "qord01/Export.h"

#include "qord01/PixelMappingModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <functional>
#include <memory>
#include <string>

class CPrcPixelMappingLibrary;
class CVmManager;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class QORD01_EXPORT CDlgPixelMapping : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8413;
    static constexpr const char* kFileFilter = "FITS ファイル (*.fts; *.fit; *.fits)|*.fts;*.fit;*.fits||";
    enum : int {
        kGroupFile = 2500,
        kStaticFile = 2501,
        kEditFile = 2502,
        kLibrary = 2503,
        kBrowse = 2504,
        kGroupCfa = 2505,
        kCheckCfa = 2506,
        kRadioAuto = 2507,
        kRadioManual = 2508,
        kComboPattern = 2509
    };

    explicit CDlgPixelMapping(const std::shared_ptr<CVmManager>& manager = {},
                              CPrcPixelMappingLibrary* library = nullptr, QWidget* parent = nullptr);
    ~CDlgPixelMapping() override;

    lumivex::dlg::PixelMappingModel& Model() noexcept { return model_; }
    void SetLibrary(CPrcPixelMappingLibrary* library) noexcept { library_ = library; }
    // The library button: the library's chooser in its select mode, modal;
    // on OK its file becomes the mapping file.
    void OnBnClickedPxmBtnDataFileLibrary();
    // The file chooser (replaced in tests); empty when cancelled.
    std::function<std::string()> choosePath;

    void OnOK() override;
    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

protected:
    bool OnInitDialog() override;

private:
    void ReadControls();
    void ShowValues();
    void UpdateStatus();
    void UpdateOkBtn();
    void Changed();

    lumivex::dlg::PixelMappingModel model_;
    std::shared_ptr<CVmManager> manager_;
    CPrcPixelMappingLibrary* library_ = nullptr;
    QLineEdit* file_ = nullptr;
    QPushButton* libraryButton_ = nullptr;
    QCheckBox* cfaOn_ = nullptr;
    QRadioButton* auto_ = nullptr;
    QRadioButton* manual_ = nullptr;
    QComboBox* pattern_ = nullptr;
    bool filling_ = false;
    bool opened_ = false;
};
