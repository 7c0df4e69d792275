// Control of the Halide runtime that a library's kernels run on.
//
// Every pipeline is built twice, for AVX and for SSE4.1, and its dispatcher
// takes the AVX build on its first call when the processor has AVX, keeping
// that choice for the life of the process. Each library with kernels (qorcim,
// qorimg) links its own copy of the runtime (its own thread pool and error
// handler), hidden from the other libraries, and exports one KernelRuntime
// object that reaches that copy: qorcim's is CimKernelRuntime() (below),
// qorimg's ImgKernelRuntime() (ImgKernels.h).
//
// At load each library installs an error handler that reports to stderr and
// returns (the runtime's default one aborts the process), and reads the
// environment variable LUMIVEX_HALIDE_FORCE_SSE41: "1" forces the SSE4.1
// build from the first kernel call on. At unload it shuts its thread pool
// down.
#pragma once

#include <cstdint>

namespace lumivex {

enum class KernelBuild { Avx, Sse41 };

// The choices the dispatchers have made so far in this process (a pipeline
// chooses once; threads that make its first call together may each choose).
struct KernelBuildChoices {
    uint64_t avx = 0;
    uint64_t sse41 = 0;
};

// Receives the runtime's message when a kernel call fails; the call then
// returns its negative error code. Called on the failing thread.
using KernelErrorHandler = void (*)(void* userContext, const char* message);

// One library's runtime. Every function is thread-safe.
class KernelRuntime {
public:
    // The build a dispatcher would take if it chose now.
    virtual KernelBuild CurrentBuild() const = 0;

    // Makes every dispatcher of the library that has not chosen yet take the
    // SSE4.1 build. Meant for the start of the process, before the first
    // kernel call: a pipeline that has already run keeps its build. Returns
    // false when some dispatcher had already taken the AVX build.
    virtual bool ForceSse41Build() = 0;
    virtual bool IsSse41BuildForced() const = 0;

    virtual KernelBuildChoices BuildChoices() const = 0;

    // Replaces the handler for every later failure; nullptr restores the
    // library's default handler. Returns the previous handler.
    virtual KernelErrorHandler SetErrorHandler(KernelErrorHandler handler) = 0;

    // The library's default handler: one line "<library> kernel error:
    // <message>" on stderr.
    virtual KernelErrorHandler DefaultErrorHandler() const = 0;

    // Stops the worker threads of the library's thread pool; the next
    // parallel kernel starts them again. Must not be called while a kernel of
    // the library runs.
    virtual void ShutdownThreadPool() = 0;

    // Sets how many threads the library's parallel kernels use from the next
    // call on; 0 restores the default (HL_NUM_THREADS, else one per
    // processor). Returns the previous count. Stops the thread pool as
    // ShutdownThreadPool does, and like it must not be called while a kernel
    // of the library runs.
    virtual int SetThreadCount(int threads) = 0;

protected:
    ~KernelRuntime() = default;
};

// qorcim's runtime.
KernelRuntime& CimKernelRuntime();

// A handler that drops the message (failures show in the return codes only).
void IgnoreKernelError(void* userContext, const char* message);

// qorcim's runtime through plain functions, as CimKernelRuntime() does.
KernelBuild CurrentKernelBuild();
bool ForceSse41KernelBuild();
bool IsSse41KernelBuildForced();
KernelBuildChoices GetKernelBuildChoices();
KernelErrorHandler SetKernelErrorHandler(KernelErrorHandler handler);
// qorcim's default handler: "qorcim kernel error: <message>" on stderr.
void ReportKernelErrorToStderr(void* userContext, const char* message);
void ShutdownKernelThreadPool();

}  // namespace lumivex
