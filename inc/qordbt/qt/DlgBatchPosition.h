// The batch reference-point window ("基準点指定：バッチ"): the list of open
// images the active image's reference points are traced through, with
// removal into a pool and adding back, and the search range. OK traces;
// pressed again while tracing ("中断"), it stops after the current image.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/BatchPosition.h"
#include "qordcm/qt/QorImageDialog.h"

#include <memory>

class CVmManager;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace lumivex::bt {

class QORDBT_EXPORT CDlgBatchPosition : public CQorImageDialog {
    Q_OBJECT
public:
    explicit CDlgBatchPosition(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgBatchPosition() override;

    BatchPositionModel& Model() { return model_; }
    QListWidget* List() const { return list_; }
    int SearchRange() const { return range_; }

    void OnRemove();
    // Offers the pool (CDlgAddList); the chosen image returns to the list.
    void OnAdd();
    void UpdateStatus();
    void OnOK() override;
    void OnCancel() override;
    void UpdateRegistry(int bSave, const char* section) override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Show(int select);

    std::shared_ptr<CVmManager> manager_;
    BatchPositionModel model_;
    int range_ = 10;
    bool running_ = false;
    bool abort_ = false;
    QListWidget* list_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* add_ = nullptr;
    QSpinBox* rangeSpin_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace lumivex::bt
