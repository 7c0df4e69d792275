// The batch composite dialog: the list of the open documents and added
// files, their check marks and reference, the quality evaluation, the
// reference-point alignment of every listed frame against the reference and
// the stacking of the checked frames into a new document.
//
// The long operations (alignment, evaluation, stacking) run on the
// user-interface thread: their button becomes the abort button and the other
// controls are disabled; pending events are let through between frames, and
// the close box and Close are ignored meanwhile.
//
// The alignment runs any of the four methods; a setting changed since the
// last run makes it measure every frame again. The focused frame's
// correction can be edited by hand (edits, direction pad and rotation
// spin). The working document shows the preview of the display mode: the
// focused frame aligned, the average or the largest absolute difference of
// the checked frames; it follows every change of the alignment, checks and
// focus. A star or sky area marked on the preview in a view has every
// frame's FWHM or sky sigma measured there; the two tool buttons put the
// working document's view into its star or sky marking mode. Every listed
// frame can be saved aligned to a file of its own.
//
// The preview draws straight into the working document, which may be any
// image window the user activated while the dialog runs: each document is
// kept as it was before the preview first drew into it (pixels, levels,
// history, title), and Close puts every kept one back.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/BatchAligner.h"
#include "qordbt/BatchRunState.h"
#include "qordbt/BatchStackList.h"
#include "qordbt/BatchStackSave.h"
#include "qordbt/BatchStackSettings.h"
#include "qordbt/ImageSet.h"
#include "qordbt/qt/BatchStackListView.h"
#include "qordcm/qt/QorImageDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace lumivex::bt {

class CDlgBatchStackSave;

class QORDBT_EXPORT CDlgBatchStack : public CQorPreviewDialog {
    Q_OBJECT
public:
    explicit CDlgBatchStack(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgBatchStack() override;

    // The number of the next "New%d.fts" result.
    void SetNewWindowNo(int number) { newWindowNo_ = number; }
    int GetNewWindowNo() const { return newWindowNo_; }
    // The image active when the dialog was started (may be null).
    void SetActiveImage(std::shared_ptr<CZylImage> image) { active_ = std::move(image); }
    // The document previews happen in: the host's, or the one made when the
    // first files were added (null: none yet).
    CLumivexDocInterface* GetWorkDocument() const;
    // The working document the dialog made itself (null: none).
    CLumivexDocInterface* GetMadeDocument() const { return madeDoc_; }

    std::intptr_t GetResultCount() override { return static_cast<std::intptr_t>(results_.size()); }
    void* GetResultDoc(int index) override;

    CImageSet& ImageSet() { return set_; }
    BatchStackList& List() { return list_; }
    CBatchStackListView* ListView() const { return view_; }
    const BatchStackSettings& Settings() const { return settings_; }
    BatchRunState& RunState() { return state_; }

    // The button actions (also the tests' entry points).
    void OnAddFiles();
    void OnToggleChecks();
    void OnEvaluate();
    // The run button; CTRL held selects the reference-point variant whose
    // rotation turns about the image centre.
    void OnRunAlign();
    void RunAlign(bool ctrl);
    // The alignment settings dialog.
    void OnAlignSettings();
    // The manual correction of the focused frame: the direction pad (0 up,
    // 1 down, 2 right, 3 left) and the rotation spin's change of position,
    // with the keys held; both put the result in the edits and store it.
    void OnDirection(int direction, Qt::KeyboardModifiers keys);
    void OnRotationSpin(int delta, Qt::KeyboardModifiers keys);
    // The edits' values stored in the focused item as they are.
    void UpdateMove();
    // The item's correction shown in the edits.
    void ShowAlignInfo(int index);
    // The display mode (BatchPreviewMode) and the preview drawn anew.
    void SetDisplayMode(int mode);
    int DisplayMode() const { return displayMode_; }
    void RestartPreview();
    // Posted at the end of the initialisation: the notice about checked
    // documents under history editing, at most once.
    void OnFlowEditingNotice();
    // A view's message: a reference point set in a view (wParam its
    // document) realigns, by the reference-point method, the document
    // items whose points changed.
    static constexpr std::uint32_t kUpdateRefPoint = 1194;
    // A star or a sky area marked in a view: every frame measured there.
    static constexpr std::uint32_t kStarMarked = 1189;
    static constexpr std::uint32_t kSkyMarked = 1190;
    // Sent to the working document's view by the star and sky tool buttons:
    // the view enters its star or sky marking mode.
    static constexpr std::uint32_t kStartStarMarker = 1186;
    static constexpr std::uint32_t kStartSkyMarker = 1187;
    // The tool buttons' action: the message to the first view of the working
    // document (nothing without one); the view's answer.
    lumivex::msg::LRESULT OnMarkerTool(bool sky);
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;
    void OnAlignMethodChanged(int method);
    // Whether the run button can align by the method.
    static bool CanAlign(int method);
    void OnRunComposit();
    // The save button: asks how (CDlgBatchStackSave), builds the paths and
    // writes every listed frame aligned; while that runs, the abort request.
    void OnSaveAligned();
    // Runs the save window; true on OK (by default its modal run).
    using SaveDialogRunner = std::function<bool(CDlgBatchStackSave&)>;
    void SetSaveDialogRunner(SaveDialogRunner runner) { saveRunner_ = std::move(runner); }
    // Writes one aligned frame (tests); by default the file front's writer.
    void SetSaveWriter(BatchStackSaver::Writer writer) { saveWriter_ = std::move(writer); }
    // A click on the reference column of a row: that row's frame becomes the
    // reference once the user agrees (`confirm` false: no question).
    void ChangeReference(int row, bool confirm = true);
    // The enabling of the controls for the current state.
    void UpdateStatus();

    void OnCancel() override;
    void UpdateRegistry(int bSave, const char* section) override;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool DoDataExchange(bool save) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Rebuild(int selectModel);
    int FocusedRow() const;
    int MakeDoc();
    // Reference-point alignment of every item against the reference.
    int CollectAlign();
    void BeginRun(int run, QPushButton* button);
    void EndRun(int run);
    void SetControlsEnabled(bool enabled, QPushButton* except);

    int FocusedIndex() const;
    // The centre the corrections turn about, and the markers' measures.
    CfPoint MarkerCentre() const;
    void MeasureAtMarkers(bool star);
    // The document's image kept before the preview first draws into it;
    // false when there was no memory for the copy (nothing may be drawn).
    bool KeepBeforePreview(CLumivexDocInterface* doc, const std::shared_ptr<CZylImage>& image);
    // Every kept document as it was before the preview.
    void RestoreBeforePreview();

    struct KeptDocument {
        CLumivexDocInterface* doc = nullptr;
        std::shared_ptr<CZylImage> image;
        std::unique_ptr<CZylImage> before;
        std::string title;
    };
    std::vector<KeptDocument> kept_;

    std::shared_ptr<CVmManager> manager_;
    CImageSet set_;
    BatchStackList list_{set_};
    BatchStackSettings settings_;
    BatchRunState state_;
    AlignChangeCache changes_;
    std::shared_ptr<CZylImage> active_;
    CLumivexDocInterface* madeDoc_ = nullptr;
    std::vector<CLumivexDocInterface*> results_;
    int newWindowNo_ = 1;

    CBatchStackTableModel* model_ = nullptr;
    CBatchStackListView* view_ = nullptr;
    QLabel* rows_ = nullptr;
    QLabel* checked_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* eval_ = nullptr;
    QComboBox* alignMethod_ = nullptr;
    QPushButton* align_ = nullptr;
    QPushButton* alignSettings_ = nullptr;
    QWidget* individual_ = nullptr;
    QDoubleSpinBox* editX_ = nullptr;
    QDoubleSpinBox* editY_ = nullptr;
    QDoubleSpinBox* editRot_ = nullptr;
    QSpinBox* rotSpin_ = nullptr;
    int rotSpinValue_ = 0;
    int displayMode_ = 0;
    bool noticeShown_ = false;
    std::vector<QRadioButton*> modes_;
    QWidget* display_ = nullptr;
    QToolButton* starTool_ = nullptr;
    QToolButton* skyTool_ = nullptr;
    QLabel* fwhm_ = nullptr;
    QLabel* skySigma_ = nullptr;
    QComboBox* method_ = nullptr;
    QDoubleSpinBox* sigma_ = nullptr;
    QComboBox* interp_ = nullptr;
    QPushButton* composit_ = nullptr;
    QPushButton* save_ = nullptr;
    QString saveCaption_;
    SaveDialogRunner saveRunner_;
    BatchStackSaver::Writer saveWriter_;
    QPushButton* close_ = nullptr;
    QString alignCaption_, compositCaption_;
};

}  // namespace lumivex::bt
