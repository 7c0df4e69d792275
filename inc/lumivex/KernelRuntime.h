// The Halide runtime of the main program (see platform/KernelRuntime.h): the
// one copy the program carries for all its own kernels (display and paste),
// apart from the libraries' copies, with its own thread pool, error handler
// ("lumivex kernel error: ..." on stderr by default; a failed kernel returns
// its code and the program goes on) and build choice
// (LUMIVEX_HALIDE_FORCE_SSE41=1 forces the SSE4.1 builds). The hooks are in
// place before the first kernel call of the program.
#pragma once

#include "platform/KernelRuntime.h"

namespace lumivex {

KernelRuntime& LumivexKernelRuntime();

}  // namespace lumivex
