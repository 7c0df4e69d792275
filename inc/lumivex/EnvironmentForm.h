// The environment settings dialog's members without a toolkit: filled from
// the program settings (CEnvironment), the block memory's status (VMSTATUS)
// and the stored virtual-memory place, and stored back after OK, with the
// note of the changes that take effect at the next start. The dialog
// (CDlgEnvironment) edits these members.
#pragma once

#include "lumivex_app_core/Export.h"

#include "qordcm/Environment.h"
#include "qorcim/VmManager.h"

#include <cstdint>
#include <string>

namespace lumivex {

struct LUMIVEX_APP_CORE_EXPORT EnvironmentMembers {
    int m_bFitsBottomUp = 0;     // IO\FitsBottomUp
    int m_bAutoWindowSize = 0;   // General\AutoWindowSize
    int m_nUndoTiming = -1;      // radio 0 or 1 (General\UndoDefault 0 or 2)
    int m_bAutoLevelOnOpen = 0;  // General\AutoLevelOnOpen
    int m_bThumbnailOpen = 0;    // General\ThumbnailDialog_Open
    int m_bThumbnailRef = 0;     // General\ThumbnailDialog_Ref
    int m_nParallelMode = 0;     // 0 automatic, 1 manual
    int m_nProcessors = 1;       // set by the dialog
    int m_nCores = 1;            // the thread limit (General\CoreNum)
    int m_nStartupMode = 0;      // 0 ask, 1 automatic processing, 2 detailed editing
    double m_dToolbarSize = 1.0;
    double m_dPanelSize = 1.0;
    int m_bUpdaterMsg = 1;
    // The chosen place of the virtual memory, a mount point (VMManager\VMDrive;
    // empty: none, the value removed), and the mount point of the block
    // memory's swap folder.
    std::string m_strVmDrive;
    std::string m_strSwapDrive;
    std::uint32_t m_nMaxDiskMB = 0;  // VMManager\MaxDiskSize
    int m_nMemoryRatio = 0;          // VMManager\MemoryRatio: 80, 70 or 50
    int m_nMaxDiskLimit = 0;         // the largest disk size accepted (MiB)
    std::string m_strCompositDir;    // General\CompositBaseDir
    std::string m_strDefaultCompositDir;
};

// The disk size limit: what the seven-digit edit holds.
inline constexpr int kMaxDiskLimitMiB = 9999999;

// The members as the settings are; vmDrive is the stored place (the value
// VMDrive, empty when none), processors the machine's count.
LUMIVEX_APP_CORE_EXPORT EnvironmentMembers LoadEnvironmentMembers(const CEnvironment& env, const VMSTATUS& vm,
                                                                  const std::string& vmDrive,
                                                                  const std::string& defaultCompositDir,
                                                                  int processors);

// Stores the members of an accepted dialog: UndoDefault 2 or 0, the thread
// count kept within 1 to processors and applied at once, the composite
// folder and the rest; the memory settings into vm. Returns the restart
// note of what changed from `before` (empty when nothing that needs a
// restart changed). The caller saves env and vm.
LUMIVEX_APP_CORE_EXPORT std::string StoreEnvironmentMembers(const EnvironmentMembers& before,
                                                            const EnvironmentMembers& after, CEnvironment& env,
                                                            VMSTATUS& vm);

}  // namespace lumivex
