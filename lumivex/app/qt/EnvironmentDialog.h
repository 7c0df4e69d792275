// The program-wide settings dialog ("環境設定", template 1003) over the
// members of EnvironmentForm.h, which the caller fills and stores back. The
// dialog itself checks the entries and writes the channel palette's
// histogram cull ratio and its recent composite folders. On Linux the
// places of the virtual memory are the mounted real file systems and their
// free space is what statvfs gives.
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/EnvironmentDialogModel.h"
#include "lumivex/EnvironmentForm.h"
#include "qorcst/qt/QorDialog.h"

#include <functional>
#include <memory>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace lumivex::bt {
class CComboDirectory;
}

namespace lumivex {

class LUMIVEX_APP_EXPORT CDlgEnvironment : public CQorDialog, public EnvironmentMembers {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1003;
    static constexpr const char* kSection = "Dialog\\Environment";
    enum : int {
        kAutoLevelOnOpen = 10301,
        kAutoWindowSize = 10302,
        kFitsBottomUp = 10303,
        kDriveCheck = 10305,
        kDiskSize = 10309,
        kUndoBeforeDialog = 10310,
        kUndoBeforePreview = 10311,
        kDiskSpin = 10312,
        kMemoryRatio = 10313,
        kDrive = 10314,
        kParallelAuto = 10315,
        kParallelManual = 10316,
        kCoresLabel = 10317,
        kCores = 10318,
        kCoresSpin = 10319,
        kCoresUnit = 10320,
        kCullRatio = 10322,
        kStartupMode = 10323,
        kCompositDir = 10331,
        kBrowse = 10332,
        kOpenFolder = 10333,
        kUpdaterMsg = 10335,
        kThumbnailOpen = 11806,
        kThumbnailRef = 11807,
        kToolbarSize = 219,
        kPanelSize = 224,
    };
    // What the dialog asks of the system, replaceable by tests.
    struct Services {
        std::string mountTable = "/proc/self/mounts";  // the file read for the places
        FreeSpaceFunction freeSpace;                   // empty: statvfs
        std::function<int()> processors;               // empty: CParallel::GetNumProcs
        std::function<void(const std::string&)> message;
        std::function<void(const std::string&)> warning;
        std::function<bool(const std::string&)> openFolder;  // empty: the desktop's file manager
    };

    explicit CDlgEnvironment(const std::shared_ptr<CVmManager>& vm, QWidget* parent = nullptr);
    ~CDlgEnvironment() override;

    void SetServices(Services services);
    // The members from the caller; shown when the dialog opens.
    void SetMembers(const EnvironmentMembers& members) { static_cast<EnvironmentMembers&>(*this) = members; }
    const EnvironmentMembers& Members() const noexcept { return *this; }

    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;
    // The spin notifications of 10312 and 10319.
    void OnSpin(int id, int delta);

    std::shared_ptr<CVmManager> m_vmManager;
    std::string m_strSection = kSection;

    QWidget* Control(int id) const { return GetDlgItem(id); }
    QComboBox* DriveBox() const noexcept { return drive_; }
    QLineEdit* DiskSizeEdit() const noexcept { return diskSize_; }
    QLineEdit* CoresEdit() const noexcept { return cores_; }
    QSlider* CullRatioSlider() const noexcept { return cullRatio_; }
    bt::CComboDirectory* FolderBox() const noexcept { return folder_; }

protected:
    bool OnInitDialog() override;

private:
    void ShowMembers();
    void EnableCores(bool on);
    void OpenFolder();
    int Processors() const;
    std::uint64_t SwapUseMiB() const;

    Services services_;
    QCheckBox* fitsBottomUp_ = nullptr;
    QCheckBox* autoWindowSize_ = nullptr;
    QCheckBox* autoLevel_ = nullptr;
    QCheckBox* thumbnailOpen_ = nullptr;
    QCheckBox* thumbnailRef_ = nullptr;
    QCheckBox* updaterMsg_ = nullptr;
    QButtonGroup* undo_ = nullptr;
    QButtonGroup* parallel_ = nullptr;
    QCheckBox* driveCheck_ = nullptr;
    QComboBox* drive_ = nullptr;
    QLineEdit* diskSize_ = nullptr;
    QComboBox* memoryRatio_ = nullptr;
    QLineEdit* cores_ = nullptr;
    QSlider* cullRatio_ = nullptr;
    QComboBox* startup_ = nullptr;
    QComboBox* toolbarSize_ = nullptr;
    QComboBox* panelSize_ = nullptr;
    bt::CComboDirectory* folder_ = nullptr;
};

}  // namespace lumivex
