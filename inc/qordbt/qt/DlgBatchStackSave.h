// The window that asks how the aligned frames are saved: the destination
// (the sources' folders or another folder from the recent-folder combo), the
// naming rule with its string or serial number, the file type, the
// interpolation and an optional common canvas. OK passes only when the
// choices pass BatchStackSaveModel::CheckValue.
#pragma once

#include "qordbt/Export.h"

#include "qorcst/qt/QorDialog.h"
#include "qordbt/BatchStackSave.h"
#include "qorios/FileFilters.h"

#include <ctime>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace lumivex::bt {

class CComboDirectory;

class QORDBT_EXPORT CDlgBatchStackSave : public lumivex::CQorDialog {
    Q_OBJECT
public:
    explicit CDlgBatchStackSave(QWidget* parent = nullptr);
    ~CDlgBatchStackSave() override;

    // The common canvas the size fields start with (the reference's size).
    void SetSize(int width, int height);
    // The local time the two name strings are stamped with.
    void SetNow(std::time_t now) { now_ = now; }
    // The choices after OK.
    const BatchStackSaveOptions& Options() const { return model_.options; }
    CComboDirectory* FolderCombo() const { return folder_; }

    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;
    // The controls' values into the model and the enabling after them.
    void TakeValues();

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void UpdateEnabling();
    void ShowValues();

    BatchStackSaveModel model_;
    CFileFilter filter_;
    std::time_t now_ = 0;
    std::vector<QRadioButton*> saveTo_, rules_, sizes_;
    CComboDirectory* folder_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QLineEdit* suffix_ = nullptr;
    QLineEdit* prefix_ = nullptr;
    QSpinBox* start_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* interp_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
};

}  // namespace lumivex::bt
