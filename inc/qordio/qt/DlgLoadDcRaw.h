// The window of the raw load option dialogs: templates 12002 (every camera
// format) and 12000 (Fujifilm honeycomb data, with the development
// direction and the dynamic range). The window is a face on a
// RawLoadOptionsModel, which it borrows for its life.
#pragma once

#include "qordio/Export.h"

#include "qordio/RawLoadOptionsModel.h"
#include "qorcst/qt/QorDialog.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;

class QORDIO_EXPORT CDlgLoadDcRaw : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 12002;
    static constexpr unsigned kRafTemplate = 12000;

    explicit CDlgLoadDcRaw(lumivex::dio::RawLoadOptionsModel& model, QWidget* parent = nullptr);
    ~CDlgLoadDcRaw() override;

    void accept() override;
    using CQorDialog::UpdateRegistry;
    void UpdateRegistry(int bSave, const char* section) override;

    lumivex::dio::RawLoadOptionsModel& Model() noexcept { return model_; }

    // The dark-frame list's entries again from the model.
    void RefillDarkList();
    // The browse button's file, as if chosen in its dialog.
    void AddDarkFile(const std::string& path);

protected:
    bool OnInitDialog() override;

private:
    void Build();
    void ReadControls();
    void WriteControls();
    void ApplyStates();
    void OnOptionClicked();
    void OnDevelopSettings();
    void OnDarkSelChange(int index);
    void OnDarkBrowse();
    void HideDarkPart();

    lumivex::dio::RawLoadOptionsModel& model_;
    bool started_ = false;
    QButtonGroup* imageMode_ = nullptr;
    QButtonGroup* colorMode_ = nullptr;
    QButtonGroup* colorAdjust_ = nullptr;
    QButtonGroup* direction_ = nullptr;
    QComboBox* range_ = nullptr;
    QComboBox* darkList_ = nullptr;
    QGroupBox* darkGroup_ = nullptr;
};

// Makes these windows the front's dialogs (SetRawLoadDialogRunner), modal
// over the active window.
QORDIO_EXPORT void InstallRawLoadDialogs();
