// The frame the lighten/darken and the moving-object batch windows share,
// on the sample dialog: the list of open documents and added files with
// check marks, times and evaluation (row numbers beside it), the sample of
// the focused frame with its zoom, check-all, evaluation, adding files, the
// new document made from the base frame, and the run control (OK becomes
// "中断" while the composite runs; an aborted or failed run offers to discard
// the new image). A window adds its own option controls and its composite.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/BatchRunState.h"
#include "qordbt/ImageSet.h"
#include "qordcm/qt/QorPropertySheet.h"

#include <QDoubleSpinBox>
#include <QPointer>
#include <QSpinBox>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace lumivex::bt {

// A spin box whose arrows step ten times as far with SHIFT held.
class QORDBT_EXPORT CShiftSpinBox : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
    void stepBy(int steps) override;
    // The step the keys give: steps, or ten times them with SHIFT.
    void StepWith(int steps, bool shift) { QSpinBox::stepBy(shift ? steps * 10 : steps); }
};

class QORDBT_EXPORT CShiftDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    void stepBy(int steps) override;
    void StepWith(int steps, bool shift) { QDoubleSpinBox::stepBy(shift ? steps * 10 : steps); }
};

class QORDBT_EXPORT CBatchSampleDialog : public CQorSampleDialog {
    Q_OBJECT
public:
    CBatchSampleDialog(std::shared_ptr<CVmManager> manager, unsigned templateId, const char* caption,
                       const char* section, QWidget* parent = nullptr);
    ~CBatchSampleDialog() override;

    void SetNewDocumentTitle(const std::string& title) { title_ = title; }
    // The preview background colour, which the image set gets at OK.
    void SetPreviewBKColor(std::uint32_t colour) { background_ = colour; }
    // The document the run made (null: none, or discarded).
    CLumivexDocInterface* GetResultDocument() const { return resultDoc_; }

    CImageSet& ImageSet() { return set_; }
    BatchRunState& RunState() { return state_; }
    QTableWidget* List() const { return list_; }
    // The model indexes in list order.
    std::vector<int> Order() const;
    // The item of the dialog's target image (-1: none).
    int ActiveIndex() const;

    void OnAddFiles();
    void OnCheckAll();
    void Zoom(int step);
    // Shows or hides the sample pane ("DlgExtend").
    void SetPaneShown(bool shown);
    bool IsPaneShown() const { return paneShown_; }
    void OnEvaluate();
    virtual void UpdateStatus();
    void OnOK() override;
    void OnCancel() override;
    [[nodiscard]] int CheckValue() override;

protected:
    // The window's own controls go here, below the list.
    QVBoxLayout* OptionsLayout() const { return options_; }
    // Asked before the run (false: no run).
    virtual bool ConfirmRun() { return true; }
    // The composite into result (a copy of the base frame, item base).
    virtual int RunComposit(CZylImage& result, int base, const std::vector<int>& order) = 0;
    // After a completed run, before the window closes.
    virtual void AfterRun(CZylImage&) {}
    // The checked count changed.
    virtual void OnCheckedChanged() {}
    // After a run that failed or was stopped: by default asks once whether
    // to discard the new document.
    virtual void AfterFailedRun();
    // Controls that stay enabled during a run (run) or an evaluation.
    virtual std::vector<QWidget*> KeptEnabled(bool /*run*/) const { return {}; }
    // Disables every control but OK and the kept ones; gives those it
    // turned off, for RestoreControls.
    std::vector<QPointer<QWidget>> DisableControls(bool run);
    // Makes the frame of model index item the selected, current row, in view.
    void ShowFrameRow(int item);
    static void RestoreControls(const std::vector<QPointer<QWidget>>& off);
    // Closes the new document and forgets it; while a run is in progress the
    // image it writes into is kept until the run has returned.
    void DiscardResult();

    bool OnInitDialog() override;
    void OnDestroy() override;
    void closeEvent(QCloseEvent* e) override;
    // CTRL with + or - (or, with ALT too, Up or Down) zooms the sample; the
    // keys, pressed or released, are taken whatever happens and before the
    // focused control sees them.
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void UpdateRegistry(int bSave, const char* section) override;
    // The window placement after the window's own values: left, top,
    // width, height, maximised, minimised.
    void SavePlacement() const;
    const char* Section() const { return section_; }
    bool filling_ = false;

private:
    bool ZoomKey(QKeyEvent* e, bool press);
    void Rebuild();
    void ShowSample();

    std::shared_ptr<CVmManager> manager_;
    const char* section_;
    CImageSet set_;
    BatchRunState state_;
    std::string title_;
    CLumivexDocInterface* resultDoc_ = nullptr;
    std::shared_ptr<CZylImage> result_;
    int base_ = -1;
    int zoom_ = 0;
    bool paneShown_ = false;
    int panelWidth_ = 0;
    std::uint32_t background_ = 0;
    QPushButton* pane_ = nullptr;

    QTableWidget* list_ = nullptr;
    QVBoxLayout* options_ = nullptr;
    QLabel* rows_ = nullptr;
    QLabel* checked_ = nullptr;
    QLabel* zoomText_ = nullptr;
    QPushButton* zoomIn_ = nullptr;
    QPushButton* zoomOut_ = nullptr;
    QPushButton* addFiles_ = nullptr;
    QPushButton* checkAll_ = nullptr;
    QPushButton* eval_ = nullptr;

protected:
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace lumivex::bt
