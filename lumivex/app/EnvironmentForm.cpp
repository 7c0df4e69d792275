/*
 * Carries the environment settings between their stores and the dialog's plain members, one
 * function for each direction. Loading gathers the values from the environment object, the virtual
 * memory status and the running thread limit, bringing the numeric limits into range. Storing
 * writes the edited members back and compares them with the set loaded earlier, so the caller has
 * to keep that first set unchanged until then. The text returned names what needs a restart and is
 * empty when nothing does.
 */
#include "lumivex/EnvironmentForm.h"

#include "lumivex/FrameCommands.h"
#include "qorsys/QorSys.h"

#include <algorithm>
#include <limits>

namespace lumivex {

EnvironmentMembers LoadEnvironmentMembers(const CEnvironment& env, const VMSTATUS& vm, const std::string& vmDrive,
                                          const std::string& defaultCompositDir, int processors) {
    EnvironmentMembers m;
    m.m_bFitsBottomUp = env.IsBottomUpFits() != 0;
    m.m_bAutoWindowSize = env.IsAutoWindowSize() != 0;
    m.m_nUndoTiming = env.GetUndoDefaultType() != 0 ? 1 : 0;
    m.m_bAutoLevelOnOpen = env.IsAutoLevelOnOpen() != 0;
    m.m_bThumbnailOpen = env.IsThumbnailOpen() != 0;
    m.m_bThumbnailRef = env.IsThumbnailRef() != 0;
    m.m_nProcessors = std::max(processors, 1);
    // The thread limit in force, which the settings' CoreNum set at start.
    m.m_nCores = std::clamp(CParallel::GetMaxThreads(), 1, m.m_nProcessors);
    // Mode 1 means a limit below the processor count: with 8 processors a limit of 6 gives 1, a
    // limit of 8 gives 0. Storing reads only the core count, not this mode.
    m.m_nParallelMode = m.m_nCores != m.m_nProcessors ? 1 : 0;
    m.m_nStartupMode = env.GetStartupMode();
    m.m_dToolbarSize = env.GetUISizeToolbar();
    m.m_dPanelSize = env.GetUISizePanel();
    m.m_bUpdaterMsg = env.IsUpdaterMsg() != 0;
    m.m_strVmDrive = vmDrive;
    // Clamped before the cast, since a negative or larger 64-bit limit would wrap to an unrelated
    // size.
    m.m_nMaxDiskMB = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(vm.disk_limit, 0, std::numeric_limits<std::uint32_t>::max()));
    m.m_nMemoryRatio = static_cast<int>(std::clamp<std::int64_t>(vm.memory_ratio, 0, 100));
    m.m_nMaxDiskLimit = kMaxDiskLimitMiB;
    m.m_strDefaultCompositDir = defaultCompositDir;
    m.m_strCompositDir = env.GetCompositBaseDir().empty() ? defaultCompositDir : env.GetCompositBaseDir();
    return m;
}

std::string StoreEnvironmentMembers(const EnvironmentMembers& before, const EnvironmentMembers& after,
                                    CEnvironment& env, VMSTATUS& vm) {
    env.SetBottomUpFits(after.m_bFitsBottomUp != 0);
    env.SetAutoWindowSize(after.m_bAutoWindowSize != 0);
    // The form's 1 is written as type 2; loading turns a non-zero type back into 1.
    env.SetUndoDefaultType(after.m_nUndoTiming == 1 ? 2 : 0);
    env.SetAutoLevelOnOpen(after.m_bAutoLevelOnOpen != 0);
    env.SetThumbnailOpen(after.m_bThumbnailOpen != 0);
    env.SetThumbnailRef(after.m_bThumbnailRef != 0);
    // The thread limit takes effect at once; Save stores the one in force.
    CParallel::SetMaxThreads(std::clamp(after.m_nCores, 1, std::max(after.m_nProcessors, 1)));
    env.SetStartupMode(after.m_nStartupMode);
    env.SetUISizeToolbar(after.m_dToolbarSize);
    env.SetUISizePanel(after.m_dPanelSize);
    env.SetUpdaterCheck(after.m_bUpdaterMsg != 0);
    // An emptied folder field stores the default folder, matching the fallback used when loading.
    env.SetCompositBaseDir(after.m_strCompositDir.empty() ? after.m_strDefaultCompositDir : after.m_strCompositDir);
    vm.swap_drive = after.m_strVmDrive;
    vm.disk_limit = after.m_nMaxDiskMB;
    vm.memory_ratio = after.m_nMemoryRatio;
    return RestartNote(after.m_dToolbarSize != before.m_dToolbarSize,
                       after.m_dPanelSize != before.m_dPanelSize || after.m_strCompositDir != before.m_strCompositDir,
                       after.m_nMaxDiskMB != before.m_nMaxDiskMB || after.m_strVmDrive != before.m_strVmDrive ||
                           after.m_nMemoryRatio != before.m_nMemoryRatio);
}

}  // namespace lumivex
