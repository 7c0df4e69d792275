#include "lumivex/EnvironmentForm.h"

#include "lumivex/FrameCommands.h"
#include "qorsys/QorSys.h"

#include <algorithm>

namespace lumivex {

EnvironmentForm MakeEnvironmentForm(const CEnvironment& env, const VMSTATUS& vm, const std::string& userDataFolder,
                                    int processors) {
    EnvironmentForm f;
    f.autoWindowSize = env.IsAutoWindowSize() != 0;
    f.autoLevelOnOpen = env.IsAutoLevelOnOpen() != 0;
    f.fitsBottomUp = env.IsBottomUpFits() != 0;
    f.thumbnailOpen = env.IsThumbnailOpen() != 0;
    f.thumbnailRef = env.IsThumbnailRef() != 0;
    f.undoDefault = env.GetUndoDefaultType() != 0;
    f.diskLimitMb = vm.disk_limit;
    f.swapFolder = vm.swap_folder;
    f.memoryRatio = vm.memory_ratio;
    f.uiSizeToolbar = env.GetUISizeToolbar();
    f.uiSizePanel = env.GetUISizePanel();
    f.defaultCompositDir = userDataFolder;
    f.compositBaseDir = env.GetCompositBaseDir().empty() ? userDataFolder : env.GetCompositBaseDir();
    f.processors = std::max(processors, 1);
    // The thread limit in force, which the settings' CoreNum set at start.
    f.coreNum = std::clamp(CParallel::GetMaxThreads(), 1, f.processors);
    f.coreNumDiffers = f.coreNum != f.processors;
    f.startupMode = env.GetStartupMode();
    f.updaterMsg = env.IsUpdaterMsg() != 0;
    f.availableSwapMb = vm.available_swap;
    f.minMemoryMb = vm.min_memory;
    return f;
}

std::string ApplyEnvironmentForm(const EnvironmentForm& before, const EnvironmentForm& after, CEnvironment& env,
                                 VMSTATUS& vm) {
    env.SetAutoWindowSize(after.autoWindowSize);
    env.SetAutoLevelOnOpen(after.autoLevelOnOpen);
    env.SetBottomUpFits(after.fitsBottomUp);
    env.SetThumbnailOpen(after.thumbnailOpen);
    env.SetThumbnailRef(after.thumbnailRef);
    env.SetUndoDefaultType(after.undoDefault ? 2 : 0);
    env.SetUISizeToolbar(after.uiSizeToolbar);
    env.SetUISizePanel(after.uiSizePanel);
    env.SetCompositBaseDir(after.compositBaseDir);
    // The thread limit takes effect at once; Save stores the one in force.
    CParallel::SetMaxThreads(std::clamp(after.coreNum, 1, std::max(after.processors, 1)));
    env.SetStartupMode(after.startupMode);
    env.SetUpdaterCheck(after.updaterMsg);
    vm.disk_limit = after.diskLimitMb;
    vm.swap_folder = after.swapFolder;
    vm.memory_ratio = after.memoryRatio;
    return RestartNote(after.uiSizeToolbar != before.uiSizeToolbar,
                       after.uiSizePanel != before.uiSizePanel || after.compositBaseDir != before.compositBaseDir,
                       after.diskLimitMb != before.diskLimitMb || after.swapFolder != before.swapFolder ||
                           after.memoryRatio != before.memoryRatio);
}

}  // namespace lumivex
