// The Halide runtime of the image class library qorcim (see
// platform/KernelRuntime.h): its control object, and the same through plain
// functions.
#pragma once

#include "platform/KernelRuntime.h"
#include "qorcim/Export.h"

namespace lumivex {

// qorcim's runtime.
QORCIM_EXPORT KernelRuntime& CimKernelRuntime();

// A handler that drops the message (failures show in the return codes only).
QORCIM_EXPORT void IgnoreKernelError(void* userContext, const char* message);

// qorcim's runtime through plain functions, as CimKernelRuntime() does.
QORCIM_EXPORT KernelBuild CurrentKernelBuild();
QORCIM_EXPORT bool ForceSse41KernelBuild();
QORCIM_EXPORT bool IsSse41KernelBuildForced();
QORCIM_EXPORT KernelBuildChoices GetKernelBuildChoices();
QORCIM_EXPORT KernelErrorHandler SetKernelErrorHandler(KernelErrorHandler handler);
// qorcim's default handler: "qorcim kernel error: <message>" on stderr.
QORCIM_EXPORT void ReportKernelErrorToStderr(void* userContext, const char* message);
QORCIM_EXPORT void ShutdownKernelThreadPool();

}  // namespace lumivex
