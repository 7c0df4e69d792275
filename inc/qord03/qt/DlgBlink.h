// "ブリンクコンパレータ": shows the open images one after another in the
// current document's views, each aligned onto the current image. The
// frames are prepared once (the views keep them) and shown in turn on a
// timer at the switch time; stopping and closing put the document image
// back.
#pragma once

#include "qord03/Export.h"

#include "qord03/BlinkImageHost.h"
#include "qord03/BlinkModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <memory>
#include <vector>

class CLumivexDocInterface;
class CListTarget;
class CVmManager;
class QLabel;
class QTimer;

namespace lumivex {
class CQorButton;
class CQorCheckBox;
class CQorEdit;
class CQorListBox;
class CQorRadioButton;
}  // namespace lumivex

class QORD03_EXPORT CDlgBlink : public CQorImageDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 10081;
    enum : int {
        kCount = 1000,
        kList = 1001,
        kRemoved = 1002,
        kDelete = 1235,
        kAdd = 1578,
        kAlign = 1236,
        kByPoints = 1237,
        kByCentroid = 1238,
        kByMatching = 1464,
        kMatchingSettings = 1465,
        kTimeEdit = 1418,
        kStart = 1411,
    };

    explicit CDlgBlink(const std::shared_ptr<CVmManager>& manager = {}, QWidget* parent = nullptr);
    ~CDlgBlink() override;

    lumivex::graph::BlinkModel& Model() noexcept { return model_; }
    // The timer of the blink steps (its interval is the switch time).
    QTimer* Timer() const noexcept { return timer_; }

    void UpdateRegistry(int bSave, const char* section) override;

    void OnBtnStart();
    void OnBtnDelImg();
    void OnBtnAddImg();
    void OnBcpChkPos();
    void OnBlink();

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool DoDataExchange(bool save) override;

private:
    lumivex::graph::BlinkImageHost& Host();
    void FillList();
    void UpdateStatus();

    std::shared_ptr<CVmManager> manager_;
    lumivex::graph::BlinkModel model_;
    std::unique_ptr<lumivex::graph::BlinkImageHost> host_;
    std::vector<CLumivexDocInterface*> documents_;  // by entry id
    QLabel* count_ = nullptr;
    lumivex::CQorListBox* list_ = nullptr;
    CListTarget* removed_ = nullptr;
    lumivex::CQorButton *delete_ = nullptr, *add_ = nullptr, *matching_ = nullptr, *start_ = nullptr;
    lumivex::CQorCheckBox* align_ = nullptr;
    lumivex::CQorRadioButton* methods_[3] = {};
    lumivex::CQorEdit* time_ = nullptr;
    QWidget* spin_ = nullptr;
    QTimer* timer_ = nullptr;
    bool filling_ = false;
    bool ended_ = false;
};
