// The RAW-development panel's file area: five panes (light, dark, flat,
// dark for flats, defects) side by side, each with its caption band, add
// button, library control and image-file list, under a header row that
// changes the number of visible panes and the lists' character size and
// opens the processing-output folder.
#pragma once

#include <QListWidget>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qorpnl/Export.h"
#include "qorpnl/RawDevFilePanes.h"
#include "qorpnl/qt/Panels.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;

namespace lumivex::pnl {

class QORPNL_EXPORT CPanelRawDevFile : public QWidget {
    Q_OBJECT
public:
    explicit CPanelRawDevFile(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    // Writes the two settings and the five lists.
    ~CPanelRawDevFile() override;

    CFileListGroup& Group() noexcept { return *group_; }
    CImageFileListBox* List(int type) const;
    QLabel* Band(int type) const;
    QPushButton* AddButton(int type) const;
    // The push button or check box of a pane with a library (else null).
    QAbstractButton* LibraryControl(int type) const;
    QPushButton* MoreButton() const noexcept { return more_; }
    QPushButton* FewerButton() const noexcept { return fewer_; }
    QPushButton* FolderButton() const noexcept { return folder_; }
    QSlider* SizeSlider() const noexcept { return slider_; }
    const FilePaneRects& Rects() const noexcept { return rects_; }

    int PaneCount() const noexcept { return settings_.paneCount; }
    void SetPaneCount(int count);
    void SetCharSize(int index);
    // The library controls are enabled only while the folder is known.
    void SetUserFolder(const std::string& folder);
    void SetGuideDrawFlag(const int* flag);

    // One file into the list of its type, its thumbnail queued; false for
    // a type outside 0 to 4, a file type that cannot be listed or a file
    // that cannot be read.
    bool AddFile(int type, const std::string& path, bool checked);
    // Several files (a dialog's or a drop's) with the report of those that
    // failed, named by file name or by full path.
    void AddFiles(int type, const std::vector<std::string>& paths, bool fullPathsInReport);
    // -1 outside 0 to 4; 0 while the pane uses its library.
    int GetFileCount(int type, bool checkedOnly) const;
    bool GetExposure(int type, int index, double* out) const;
    bool UsesLibrary(int type) const;

    void SaveLists() const;
    void RestoreLists();
    void UpdateBands();

    // The frame's entry point (code, first, second).
    std::function<bool(int code, void* first, void* second)> proc;
    // The add buttons' file choice, the library picks, the folder opener and
    // the report of files that could not be added (tests give their own).
    std::function<std::vector<std::string>(int type)> chooseFiles;
    std::function<std::string(int type)> pickFromLibrary;
    std::function<void(const std::string& folder)> openFolder;
    std::function<void(const std::string& message)> report;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    bool Proc(int code, void* first = nullptr, void* second = nullptr);
    void Relayout();
    void ShowPanes();
    void Progress(bool show, int position = 0);

    std::shared_ptr<CVmManager> manager_;
    CFileListGroup* group_ = nullptr;
    FilePaneSettings settings_;
    std::string userFolder_;
    std::array<CImageFileListBox*, kPaneCount> lists_{};
    std::array<QLabel*, kPaneCount> bands_{};
    std::array<QPushButton*, kPaneCount> adds_{};
    std::array<QAbstractButton*, kPaneCount> libraries_{};
    QLabel* listBand_ = nullptr;
    QPushButton* more_ = nullptr;
    QPushButton* fewer_ = nullptr;
    QPushButton* folder_ = nullptr;
    QSlider* slider_ = nullptr;
    FilePaneRects rects_;
    bool restored_ = false;
};

}  // namespace lumivex::pnl

#include "qorbtc/ImgRawDev.h"
#include "qorbtc/RawDevLog.h"
#include "qorimp/AstrometryInterface.h"
#include "qorpnl/RawDevFrameCommands.h"
#include "qorpnl/RawDevRun.h"
#include "qorpnl/RawDevSettings.h"

namespace lumivex::pnl {

// The result list of the RAW-development control dialog: the right-click
// menu deletes the selected result or all of them through the owner.
class QORPNL_EXPORT CRawDevResultListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CRawDevResultListBox(QWidget* parent = nullptr);
    // The menu for the list's state.
    QMenu* BuildMenu(QWidget* parent) const;
    // Runs a menu command as if chosen.
    void RunMenuCommand(int id);
    // The owner's deletion: an entry, or every entry for -1.
    std::function<void(int index)> deleteResults;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class CDlgPanelRawDevCtrl;

// The RAW-development and stacking panel: the frame base with the file
// area, the engine with its log, the settings of "PanelRawDevFrame", the
// frame's commands and the run.
class QORPNL_EXPORT CPanelRawDevFrame : public CPanelFrameBase {
    Q_OBJECT
public:
    CPanelRawDevFrame(std::shared_ptr<CVmManager> manager, CDlgPanelCtrlBase* ctrl, QWidget* parent = nullptr);
    // Writes the settings back.
    ~CPanelRawDevFrame() override;

    // The user-data folder (with its separator): the engine's library and
    // temporary folders lie below it. False when the engine refuses them.
    bool SetDataFolder(const std::string& folder);
    bool Proc(int code, void* first, void* second) override;
    void OnDisposingCancel() override { cancel_ = 1, solverCancel_ = true; }
    // Develops (and unless `developOnly` stacks) the checked files.
    RunOutcome RawDevRun(bool developOnly);
    // Adds files to the light list, checked.
    void AddFile(const std::vector<std::string>& paths);

    CImgRawDev& Engine() noexcept { return engine_; }
    const std::shared_ptr<CVmManager>& Manager() const noexcept { return manager_; }
    // The control bar when it is the RAW-development one (else null).
    CDlgPanelRawDevCtrl* RawDevCtrl() const noexcept { return rawCtrl_; }
    // The main window's answers for the bar's hand-over: 1205 (0 saved),
    // 1204 (0 done), 1210 (the panel menu at a screen point); the host's
    // panel change (mode and its record).
    std::function<int(const CZylImage*)> saveImage;
    std::function<int(const CZylImage*, const std::shared_ptr<CZylImage>*)> editImage;
    std::function<void(QPoint)> showMenu;
    std::function<void(int mode, const void* record)> panelChange;
    RawDevSettings& Settings() noexcept { return settings_; }
    RawDevFrameCommands& Commands() noexcept { return commands_; }
    bool DevelopPending() const noexcept { return commands_.DevelopPending(); }
    // The results listed (path and line) until the control dialog holds
    // them.
    const std::vector<std::pair<std::string, std::string>>& Results() const noexcept { return results_; }
    // The composite folder (tests give their own) and the question asked.
    std::function<std::string()> compositFolder;
    std::function<bool(const std::string& question)> askYesNo;
    std::function<void(const std::string& text)> inform;

    // The moving-object alignment: the reference at the middle shooting
    // time, the object's motion then, and the plate solution of the
    // developed reference stored in the shift and optics settings. 0 after
    // telling the user why not.
    int MetcalfMatching();
    // Solves the image and stores the solution; 0 when it is not solved.
    // The wait keeps the user interface serving its events; the processing
    // dialog's cancel stops the solver.
    int MatchingImg(CZylImage* image);
    // The plate solver (tests give their own) and the star catalogue.
    std::function<std::unique_ptr<CAstrometryInterface>()> makeSolver;
    std::string gscActPath;
    // A warning box (tests watch).
    std::function<void(const std::string& text)> warn;

    // The engine's progress records (kinds 2 and 3) to the processing
    // dialog's line and bar.
    void OnProgress(int kind, const tagImgRawDevProgress& record);
    int ProgressCalls() const noexcept { return progressCalls_; }

private:
    class Host;
    class Progress;
    const ProcessedRecord* Processed(const std::string& path);

    std::shared_ptr<CVmManager> manager_;
    CImgRawDevLog log_;
    CImgRawDev engine_;
    RawDevSettings settings_;
    RawDevFrameCommands commands_;
    std::int32_t cancel_ = 0;
    bool solverCancel_ = false;
    std::unique_ptr<Progress> progress_;
    int progressCalls_ = 0;
    std::vector<std::pair<std::string, std::string>> results_;
    ProcessedRecord lastProcessed_;
    CDlgPanelRawDevCtrl* rawCtrl_ = nullptr;
};

}  // namespace lumivex::pnl
