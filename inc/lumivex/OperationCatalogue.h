// The program's catalogue of named operations: every operation the program
// offers by name (to scripts, flows, batch runs and the history replay),
// entered in the one registry of the processing library.
#pragma once

#include "lumivex_app_core/Export.h"

#include <memory>

class CVmManager;

namespace lumivex {

// Registers the program's operations, the catalogue's first, with the
// process-wide memory manager the readers allocate in. Called once at
// start-up, before any operation runs.
LUMIVEX_APP_CORE_EXPORT void FillProgramOperationCatalogue(const std::shared_ptr<CVmManager>& manager);

}  // namespace lumivex
