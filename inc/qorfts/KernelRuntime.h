// The Halide runtime of the FITS library qorfts (see platform/KernelRuntime.h):
// qorfts's own copy, with its own thread pool, error handler ("qorfts kernel
// error: ..." on stderr by default) and build choice.
#pragma once

#include "qorfts/Export.h"

#include "platform/KernelRuntime.h"

namespace lumivex {

QORFTS_EXPORT KernelRuntime& FtsKernelRuntime();

}  // namespace lumivex
