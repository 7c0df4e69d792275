// The environment settings dialog's values without a toolkit: what it shows,
// taken from the program settings (CEnvironment) and the block memory's
// status (VMSTATUS), and what an accepted dialog stores back, with the note
// of the changes that take effect at the next start.
#pragma once

#include "lumivex_app_core/Export.h"

#include "qordcm/Environment.h"
#include "qorcim/VmManager.h"

#include <cstdint>
#include <string>

namespace lumivex {

struct LUMIVEX_APP_CORE_EXPORT EnvironmentForm {
    bool autoWindowSize = true;
    bool autoLevelOnOpen = true;
    bool fitsBottomUp = false;
    bool thumbnailOpen = false;
    bool thumbnailRef = false;
    bool undoDefault = true;       // UndoDefault not 0
    std::int64_t diskLimitMb = 0;  // the swap files' limit
    std::string swapFolder;        // empty: the default folder
    std::int64_t memoryRatio = 0;  // percent of the memory for images
    double uiSizeToolbar = 1.0;
    double uiSizePanel = 1.0;
    std::string compositBaseDir;     // the user data folder when none is set
    std::string defaultCompositDir;  // the user data folder
    int coreNum = 1;                 // threads in use, 1 to processors
    int processors = 1;
    bool coreNumDiffers = false;  // the count in use is not the processor count
    int startupMode = 0;          // 0 ask, 1 composite panel, 2 nothing
    bool updaterMsg = true;
    // Memory figures shown (megabytes); not stored.
    std::int64_t availableSwapMb = 0;
    std::int64_t minMemoryMb = 0;
};

// The form of the settings as they are; processors is the machine's count
// (at least 1).
LUMIVEX_APP_CORE_EXPORT EnvironmentForm MakeEnvironmentForm(const CEnvironment& env, const VMSTATUS& vm,
                                                            const std::string& userDataFolder, int processors);

// Stores an accepted form: UndoDefault 2 or 0, the swap folder, the thread
// count kept within 1 to processors, the composite base folder and the
// rest; the memory status into vm. Returns the restart note of what changed
// from `before` (empty when nothing that needs a restart changed). The
// caller saves env and vm.
LUMIVEX_APP_CORE_EXPORT std::string ApplyEnvironmentForm(const EnvironmentForm& before, const EnvironmentForm& after,
                                                         CEnvironment& env, VMSTATUS& vm);

}  // namespace lumivex
