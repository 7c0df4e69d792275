#include "lumivex/EnvironmentForm.h"

#include "lumivex/FrameCommands.h"

#include <algorithm>

namespace lumivex {

EnvironmentForm MakeEnvironmentForm(const CEnvironment& env, const VMSTATUS& vm, const std::string& userDataFolder,
                                    int processors) {
    EnvironmentForm f;
    f.autoWindowSize = env.m_bAutoWindowSize != 0;
    f.autoLevelOnOpen = env.m_bAutoLevelOnOpen != 0;
    f.fitsBottomUp = env.m_bFitsBottomUp != 0;
    f.thumbnailOpen = env.m_bThumbnailDialog_Open != 0;
    f.thumbnailRef = env.m_bThumbnailDialog_Ref != 0;
    f.undoDefault = env.m_nUndoDefault != 0;
    f.diskLimitMb = vm.disk_limit;
    f.swapFolder = vm.swap_folder;
    f.memoryRatio = vm.memory_ratio;
    f.uiSizeToolbar = env.m_dUISizeToolbar;
    f.uiSizePanel = env.m_dUISizePanel;
    f.defaultCompositDir = userDataFolder;
    f.compositBaseDir = env.GetCompositBaseDir().empty() ? userDataFolder : env.GetCompositBaseDir();
    f.processors = std::max(processors, 1);
    // 0 stands for every processor.
    f.coreNum = env.m_nCoreNum <= 0 ? f.processors : std::clamp(env.m_nCoreNum, 1, f.processors);
    f.coreNumDiffers = f.coreNum != f.processors;
    f.startupMode = env.m_nStartupMode;
    f.updaterMsg = env.m_bUpdaterMsg != 0;
    f.availableSwapMb = vm.available_swap;
    f.minMemoryMb = vm.min_memory;
    return f;
}

std::string ApplyEnvironmentForm(const EnvironmentForm& before, const EnvironmentForm& after, CEnvironment& env,
                                 VMSTATUS& vm) {
    env.m_bAutoWindowSize = after.autoWindowSize ? 1 : 0;
    env.m_bAutoLevelOnOpen = after.autoLevelOnOpen ? 1 : 0;
    env.m_bFitsBottomUp = after.fitsBottomUp ? 1 : 0;
    env.m_bThumbnailDialog_Open = after.thumbnailOpen ? 1 : 0;
    env.m_bThumbnailDialog_Ref = after.thumbnailRef ? 1 : 0;
    env.m_nUndoDefault = after.undoDefault ? 2 : 0;
    env.m_dUISizeToolbar = after.uiSizeToolbar;
    env.m_dUISizePanel = after.uiSizePanel;
    env.SetCompositBaseDir(after.compositBaseDir);
    env.m_nCoreNum = std::clamp(after.coreNum, 1, std::max(after.processors, 1));
    env.m_nStartupMode = after.startupMode;
    env.m_bUpdaterMsg = after.updaterMsg ? 1 : 0;
    vm.disk_limit = after.diskLimitMb;
    vm.swap_folder = after.swapFolder;
    vm.memory_ratio = after.memoryRatio;
    return RestartNote(after.uiSizeToolbar != before.uiSizeToolbar,
                       after.uiSizePanel != before.uiSizePanel || after.compositBaseDir != before.compositBaseDir,
                       after.diskLimitMb != before.diskLimitMb || after.swapFolder != before.swapFolder ||
                           after.memoryRatio != before.memoryRatio);
}

}  // namespace lumivex
