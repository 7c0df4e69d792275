// qorcim's hooks into its private copy of the Halide runtime: the shared
// control code, linked into qorcim, under qorcim's exported names.
#include "qorcim/KernelRuntime.h"

#include "KernelRuntimeControl.h"
#include "KernelRuntimeInternal.h"

namespace lumivex {

KernelRuntime& CimKernelRuntime() { return kernel_runtime::Instance(); }

void IgnoreKernelError(void*, const char*) {}

KernelBuild CurrentKernelBuild() { return kernel_runtime::Instance().CurrentBuild(); }
bool ForceSse41KernelBuild() { return kernel_runtime::Instance().ForceSse41Build(); }
bool IsSse41KernelBuildForced() { return kernel_runtime::Instance().IsSse41BuildForced(); }
KernelBuildChoices GetKernelBuildChoices() { return kernel_runtime::Instance().BuildChoices(); }

KernelErrorHandler SetKernelErrorHandler(KernelErrorHandler handler) {
    return kernel_runtime::Instance().SetErrorHandler(handler);
}

void ReportKernelErrorToStderr(void* userContext, const char* message) {
    kernel_runtime::ReportToStderr(userContext, message);
}

void ShutdownKernelThreadPool() { kernel_runtime::Instance().ShutdownThreadPool(); }

namespace detail {

void InstallKernelRuntime() { kernel_runtime::Install("qorcim", &ReportKernelErrorToStderr); }

}  // namespace detail
}  // namespace lumivex
