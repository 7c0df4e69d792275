// The operation catalogue: every open, generate, save and processing
// operation of the program registered by name in the processing library's
// registry, with its parameter sets and executor, the enumerations their
// parameters name, and the rule that brings older history scripts up to
// date.
//
// SetupSpec runs once on the start-up thread, after the process-wide memory
// manager exists and before any operation runs; the registry is only read
// afterwards. A name registered twice throws std::runtime_error(name +
// " is already implemented.") out of SetupSpec, uncaught, so that start-up
// stops at the first duplicate.
#pragma once

#include "qorspi/Export.h"

#include <memory>

class CVmManager;

QORSPI_EXPORT void SetupSpec(const std::shared_ptr<CVmManager>& manager);

namespace lumivex {

// The manager SetupSpec was given (empty before); every reader an executor
// calls allocates its image there.
QORSPI_EXPORT const std::shared_ptr<CVmManager>& spec_vm_manager();

}  // namespace lumivex
