// The lighten and darken batch composite window ("比較明コンポジット：バッチ"):
// the list of open documents and added files with their check marks, times
// and evaluation (row numbers beside it), the sample of the focused frame,
// the method, reference-point tracing with its search range and additive
// lighten with its group size. OK makes the new document and runs the
// composite; pressed again while it runs, it asks the run to stop.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/BatchBrighter.h"
#include "qordbt/BatchRunState.h"
#include "qordbt/ImageSet.h"
#include "qordcm/qt/QorPropertySheet.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace lumivex::bt {

inline constexpr const char* kBatchBrighterSection = "Dialog\\BatchBrighter";

class QORDBT_EXPORT CDlgBatchBrighter : public CQorSampleDialog {
    Q_OBJECT
public:
    explicit CDlgBatchBrighter(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgBatchBrighter() override;

    void SetNewDocumentTitle(const std::string& title) { title_ = title; }
    // The document the run made (null: none, or discarded).
    CLumivexDocInterface* GetResultDocument() const { return resultDoc_; }

    CImageSet& ImageSet() { return set_; }
    BatchRunState& RunState() { return state_; }
    const BrighterOptions& Options() const { return options_; }
    QTableWidget* List() const { return list_; }
    // The model indexes in list order.
    std::vector<int> Order() const;

    void OnAddFiles();
    void OnCheckAll();
    void OnEvaluate();
    void UpdateStatus();
    void OnOK() override;
    void OnCancel() override;
    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int CheckValue() override;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool DoDataExchange(bool save) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Rebuild();
    void ShowSample();
    int ActiveIndex() const;
    void ClampAddCount();

    std::shared_ptr<CVmManager> manager_;
    CImageSet set_;
    BatchRunState state_;
    BrighterOptions options_;
    std::string title_;
    CLumivexDocInterface* resultDoc_ = nullptr;
    std::shared_ptr<CZylImage> result_;
    int base_ = -1;
    int zoom_ = 0;
    bool filling_ = false;

    QTableWidget* list_ = nullptr;
    QLabel* rows_ = nullptr;
    QLabel* checked_ = nullptr;
    QLabel* zoomText_ = nullptr;
    QPushButton* zoomIn_ = nullptr;
    QPushButton* zoomOut_ = nullptr;
    QPushButton* addFiles_ = nullptr;
    QPushButton* checkAll_ = nullptr;
    QPushButton* eval_ = nullptr;
    QComboBox* method_ = nullptr;
    QCheckBox* trace_ = nullptr;
    QSpinBox* range_ = nullptr;
    QCheckBox* add_ = nullptr;
    QSpinBox* addCount_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace lumivex::bt
