// "ピクセルマッピング：バッチ": the batch pixel mapping over the batch
// frame, with the map chosen from a file or the pixel-mapping library and
// the colour-filter choice following the first row.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/BatchPixelMapping.h"
#include "qordbt/qt/BatchDialogBase.h"

#include <memory>
#include <vector>

class CPrcPixelMappingLibrary;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace lumivex::bt {

class QORDBT_EXPORT CDlgBatchPixelMapping : public BatchDialogBase {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 12007;
    // The ids are written out one by one because they are not consecutive: 2611 is followed by
    // 2613, so letting the enum count by itself would shift kChkCFA and everything after it.
    enum : int {
        kEdtMap = 2609,
        kBtnLibrary = 2610,
        kBtnFile = 2611,
        kChkCFA = 2613,
        kRdAuto = 2614,
        kRdManual = 2615,
        kCmbPattern = 2616
    };

    CDlgBatchPixelMapping(std::shared_ptr<CVmManager> manager, CPrcPixelMappingLibrary* library,
                          QWidget* parent = nullptr);
    ~CDlgBatchPixelMapping() override;

    BatchPixelMapping& Model() noexcept { return model_; }
    // Only overwrites the pointer: no control is refreshed here, and the previous library is not
    // deleted.
    void SetLibrary(CPrcPixelMappingLibrary* library) noexcept { library_ = library; }

    void UpdateStatus() override;
    void UpdateRegistry(int bSave, const char* section) override;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    bool RunBatch() override;
    void DisableOwn() override;
    void ResumeOwn() override;

private:
    BatchPixelMapping model_;
    CPrcPixelMappingLibrary* library_ = nullptr;
    // The control pointers start null, so code that can run before they are assigned must test
    // them.
    QLineEdit* map_ = nullptr;
    QCheckBox* cfa_ = nullptr;
    QRadioButton *auto_ = nullptr, *manual_ = nullptr;
    QComboBox* pattern_ = nullptr;
    // Plain pointers: destroying or clearing the vector does not delete the widgets.
    std::vector<QWidget*> own_;
};

}  // namespace lumivex::bt
