// One library's control of its private copy of the Halide runtime.
//
// Each shared library with kernels links this archive privately, next to its
// own runtime; the linker hides both inside the library, so every library
// gets its own copy of this state, bound to its own runtime. The library
// installs the hooks from its load-time entry, exports the KernelRuntime
// object (inc/platform/KernelRuntime.h) under a name of its own, and shuts the thread
// pool down from its unload.
#pragma once

#include "platform/KernelRuntime.h"

namespace lumivex::kernel_runtime {

// Installs the error handler and the build-choice hook into the runtime and
// applies LUMIVEX_HALIDE_FORCE_SSE41. `libraryName` (a string literal) opens
// every line of the built-in stderr report ("<name> kernel error: ...");
// `defaultHandler` replaces that report as the library's default when not
// null. Call once, before the library's first kernel call.
void Install(const char* libraryName, KernelErrorHandler defaultHandler = nullptr);

// The control object of this library's runtime.
KernelRuntime& Instance();

// The built-in default handler: one line "<name> kernel error: <message>" on
// stderr, written with a single system call.
void ReportToStderr(void* userContext, const char* message);

}  // namespace lumivex::kernel_runtime
