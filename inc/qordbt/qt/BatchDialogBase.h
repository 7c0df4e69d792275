// The Qt face of the batch dialog frame, the base of the list-based batch
// dialogs: the target list with its remove, add-back and add-file buttons,
// the count label, the output radio group with the output folder chooser,
// and OK, Cancel and Help. OK checks and runs the frame's loop inside its own
// handler; during the run OK is captioned "中断" and a second press requests
// the abort, which the loop sees after the current target (pending events go
// through between targets). While it runs the dialog ignores its close box
// and Cancel, and the controls that would change the run's data are
// disabled.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/BatchFrame.h"
#include "qordcm/qt/QorImageDialog.h"

#include <memory>
#include <string>
#include <vector>

class CListTarget;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace lumivex::bt {

class QORDBT_EXPORT BatchDialogBase : public CQorImageDialog {
    Q_OBJECT
public:
    // Control ids shared by the batch dialogs.
    enum : int {
        kLblList = 1500,
        kLblCount = 1501,
        kLstTarget = 1502,
        kLstRemoved = 1503,
        kBtnDel = 1504,
        kBtnAdd = 1505,
        kBtnAddFile = 1506,
        kGrpOutput = 1547,
        kRdOpen = 1548,
        kRdOverwrite = 1549,
        kRdFolder = 1550,
        kLblFolder = 1551,
        kCmbFolder = 1552,
        kBtnFolder = 1553,
    };

    BatchDialogBase(unsigned templateId, std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~BatchDialogBase() override;

    void SetPreviewBKColor(std::uint32_t colour) { frame_->SetPreviewBKColor(colour); }
    BatchFrame& Frame() noexcept { return *frame_; }
    CListTarget* TargetList() const noexcept { return list_; }

    // The button actions (also the tests' entry points).
    void OnBtnDel();
    void OnBtnAdd();
    void OnBtnAddFile();
    void OnBtnSaveDir();
    // Adds a folder to the chooser and chooses it.
    void AddOutputFolder(const std::string& folder);
    virtual void UpdateStatus();

    void OnOK() override;
    void OnCancel() override;

protected:
    // The derived dialog's frame, given once its model exists: it takes the
    // window's lists and lets pending events through between targets.
    void SetFrame(BatchFrame& frame);
    // The frame's controls; a derived dialog adds its own between them.
    QWidget* MakeListPart();
    QWidget* MakeOutputPart();
    bool OnInitDialog() override;
    // Dialog-specific: the checks before the frame's, the capture at OK and
    // the run; the run's result tells whether every target was visited.
    virtual bool CheckBatch() { return frame_->CheckValue(); }
    virtual void CaptureStates() {}
    virtual bool RunBatch() = 0;
    // The dialog's own controls switched off for a run and on again after.
    virtual void DisableOwn() {}
    virtual void ResumeOwn() {}
    void DisableStatus();
    void ResumeStatus();
    void FillFolders();
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    std::shared_ptr<CVmManager> manager_;
    BatchFrame* frame_ = nullptr;
    CListTarget* list_ = nullptr;
    CListTarget* removed_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* del_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* addFile_ = nullptr;
    QGroupBox* output_ = nullptr;
    std::vector<QRadioButton*> modes_;
    QLabel* folderLabel_ = nullptr;
    QComboBox* folders_ = nullptr;
    QPushButton* folderButton_ = nullptr;
};

}  // namespace lumivex::bt
