// The program's catalogue of named operations: every operation the program
// offers by name (to scripts, flows, batch runs and the history replay),
// entered in the one registry of the processing library.
#pragma once

#include "lumivex_app_core/Export.h"

namespace lumivex {

// Registers the program's operations; an operation whose name is taken
// already keeps its registration. Called once at start-up, before any
// operation runs.
LUMIVEX_APP_CORE_EXPORT void FillProgramOperationCatalogue();

}  // namespace lumivex
