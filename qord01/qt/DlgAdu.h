// The camera selection window of the restoration dialog: makers and their
// models in two lists (CameraSelectModel); a double click on a model is OK.
// Only the restoration dialog opens it, so it stays inside the library.
#pragma once

#include "qord01/CameraSelectModel.h"
#include "qorcst/qt/QorDialog.h"

#include <string>

namespace lumivex {
class CQorListBox;
}

class CDlgAdu : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8033;
    enum : int { kGroup = 1528, kMakers = 1529, kModels = 1530 };

    CDlgAdu();
    ~CDlgAdu() override;

    lumivex::dlg::CameraSelectModel& Model() noexcept { return model_; }
    // The list file; empty for the program's.
    void SetListPath(const std::string& path) { path_ = path; }

    void UpdateRegistry(int bSave, const char* section) override;
    void OnOK();

protected:
    bool OnInitDialog() override;

private:
    void FillModels();

    lumivex::dlg::CameraSelectModel model_;
    std::string path_;
    lumivex::CQorListBox* makers_ = nullptr;
    lumivex::CQorListBox* models_ = nullptr;
    bool filling_ = false;
};
