// The manual composite dialog of movie frames: the frames the movie dialog
// read, listed with their numbers, times and values beside a row header of
// positions; the user sorts and checks them, looks at the focused one in the
// zoomable sample view, picks alignment, method, interpolation and sigma,
// and OK composites the checked frames into a new image (the run of
// ManualCompositeRun). While it runs, OK reads "中断" and aborts; the close
// box and Cancel are ignored.
//
// The result goes to the owner's document sink under its title when the run
// succeeds, or when an aborted or failed run's result is kept.
#pragma once

#include "qormov/Export.h"

#include "qormov/ManualComposite.h"

#include "qordcm/qt/QorPropertySheet.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class CMovie;
class CMovieCtrl;
class CZylImage;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QCheckBox;
class QGroupBox;
namespace lumivex {
class CQorListTargetCtrl;
class CRowHeaderCtrl;
}  // namespace lumivex

class QORMOV_EXPORT CDlgBatchEvalComposit : public CQorSampleDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 2301;
    enum : int {
        kLabelPreview = 1030,
        kZoomIn = 1031,
        kZoomOut = 1032,
        kLabelMag = 1037,
        kLabelList = 1508,
        kRowCount = 1010,
        kCheckedCount = 1011,
        kRowHeader = 2027,
        kList = 2018,
        kCheckAll = 2019,
        kToggle = 1035,
        kCheckPos = 1236,
        kRadioCentroid = 1238,
        kRadioMatching = 1464,
        kMatching = 1465,
        kGroupMethod = 2022,
        kComboMethod = 1242,
        kCheckSigma = 1593,
        kLabelSigma = 1594,
        kEditSigma = 1396,
        kSpinSigma = 1397,
        kLabelSigmaUnit = 1598,
        kLabelInterp = 2030,
        kComboInterp = 2031,
    };
    using DocumentSink = std::function<bool(const CZylImage& image, const std::string& title)>;

    CDlgBatchEvalComposit(std::shared_ptr<CVmManager> manager, CMovieCtrl* ctrl, CMovie* movie,
                          QWidget* parent = nullptr);
    ~CDlgBatchEvalComposit() override;

    int GetNewWindowNo() const noexcept { return m_nWindowNo; }
    void SetNewWindowNo(int no) noexcept { m_nWindowNo = no; }
    void SetDocumentSink(DocumentSink sink) { m_Sink = std::move(sink); }
    void SetTitleCheck(std::function<bool(const std::string&)> unique) { m_Unique = std::move(unique); }
    // Replaces the title dialog (tests); false is its cancel.
    void SetTitleAsker(std::function<bool(std::string&)> ask) { m_AskTitle = std::move(ask); }
    // Runs between the steps of a run, after the events (tests).
    void SetStepHook(std::function<void()> hook) { m_StepHook = std::move(hook); }

    const ManualCompositeListModel& List() const noexcept { return m_List; }
    const ManualCompositeSettings& Settings() const noexcept { return m_Set; }
    lumivex::CQorListTargetCtrl* ListCtrl() const noexcept { return m_pList; }
    lumivex::CRowHeaderCtrl* RowHeader() const noexcept { return m_pRowHeader; }
    QPushButton* OkButton() const;
    int PreviewRow() const noexcept { return m_nPreviewRow; }
    bool IsProcessing() const noexcept { return m_bProcessing; }
    // The frame shown in the preview.
    const CZylImage& FrameImage() const;

    // The list's header click, the check-all button, the preview toggle and
    // the zoom buttons, as the controls run them.
    void SortColumn(int column);
    void CheckAllSelected();
    void ToggleSample();
    void ZoomIn();
    void ZoomOut();
    void ShowRow(int row);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void UpdateRegistry(int bSave, const char* section) override;
    bool DoDataExchange(bool save) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Build();
    void FillList();
    void UpdateStatus();
    void UpdateCheckedNumber();
    void UpdateSampleImage();
    void ResizeDlg();
    void DisableStatus();
    void ResumeStatus();
    void Pump();
    void SigmaSpin(bool up);

    std::shared_ptr<CVmManager> m_pManager;
    CMovieCtrl* m_pCtrl;
    CMovie* m_pMovie;
    ManualCompositeListModel m_List;
    ManualCompositeSettings m_Set;
    std::unique_ptr<CZylImage> m_pFrame;
    ManualCompositeRun* m_pRun = nullptr;
    DocumentSink m_Sink;
    std::function<bool(const std::string&)> m_Unique;
    std::function<bool(std::string&)> m_AskTitle;
    std::function<void()> m_StepHook;
    int m_nWindowNo = 0;
    int m_nPreviewRow = -1;
    bool m_bProcessing = false, m_bAbort = false, m_bFilling = false;
    int m_nPreviewWidth = 0;

    QWidget* m_pPartA = nullptr;
    lumivex::CQorListTargetCtrl* m_pList = nullptr;
    lumivex::CRowHeaderCtrl* m_pRowHeader = nullptr;
    QLabel *m_pRowCount = nullptr, *m_pChecked = nullptr, *m_pMag = nullptr;
    QPushButton *m_pCheckAll = nullptr, *m_pToggle = nullptr, *m_pMatching = nullptr;
    QPushButton *m_pZoomIn = nullptr, *m_pZoomOut = nullptr, *m_pSpinUp = nullptr, *m_pSpinDown = nullptr;
    QCheckBox *m_pPos = nullptr, *m_pSigma = nullptr;
    QRadioButton *m_pCentroid = nullptr, *m_pMatch = nullptr;
    QComboBox *m_pMethod = nullptr, *m_pInterp = nullptr;
    QLineEdit* m_pSigmaEdit = nullptr;
    QLabel *m_pSigmaLabel = nullptr, *m_pSigmaUnit = nullptr;
    QGroupBox* m_pMethodGroup = nullptr;
    QWidget* m_pSpin = nullptr;
};
