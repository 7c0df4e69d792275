// Control of the Halide runtime that a library's kernels run on.
//
// Every pipeline is built twice, for AVX and for SSE4.1, and its dispatcher
// takes the AVX build on its first call when the processor has AVX, keeping
// that choice for the life of the process. A few pipelines have four builds
// (AVX2, AVX, SSE4.1 and plain x86-64); their dispatchers take the most
// capable build the processor can run, the same way. Each library with kernels (qorcim,
// qorimg) links its own copy of the runtime (its own thread pool and error
// handler), hidden from the other libraries, and exports one KernelRuntime
// object that reaches that copy: qorcim's is CimKernelRuntime() (in
// qorcim/KernelRuntime.h), qorimg's ImgKernelRuntime() (qorimg/KernelRuntime.h).
//
// At load each library installs an error handler that reports to stderr and
// returns (the runtime's default one aborts the process), and reads the
// environment variable LUMIVEX_HALIDE_FORCE_SSE41: "1" forces the SSE4.1
// build from the first kernel call on (the AVX and AVX2 builds are refused,
// the SSE4.1 build is granted when the processor has SSE4.1). At unload it shuts its thread pool
// down.
//
// A kernel called from inside an active OpenMP parallel region runs its
// parallel loops on the calling thread: only one pool of threads is ever at
// work for one call (the OpenMP team there, the library's pool elsewhere).
#pragma once

#include <cstdint>

namespace lumivex {

enum class KernelBuild { Avx, Sse41, Avx2, Plain };

// The choices the dispatchers have made so far in this process (a pipeline
// chooses once; threads that make its first call together may each choose).
struct KernelBuildChoices {
    uint64_t avx = 0;
    uint64_t sse41 = 0;
    uint64_t avx2 = 0;   // four-build pipelines only
    uint64_t plain = 0;  // likewise
};

// Receives the runtime's message when a kernel call fails; the call then
// returns its negative error code. Called on the failing thread.
using KernelErrorHandler = void (*)(void* userContext, const char* message);

// One library's runtime. Every function is thread-safe.
class KernelRuntime {
public:
    // The build a dispatcher would take if it chose now.
    virtual KernelBuild CurrentBuild() const = 0;
    // The same for the dispatcher of a pipeline with four builds.
    virtual KernelBuild CurrentFourBuild() const = 0;

    // Makes every dispatcher of the library that has not chosen yet take the
    // SSE4.1 build. Meant for the start of the process, before the first
    // kernel call: a pipeline that has already run keeps its build. Returns
    // false when some dispatcher had already taken the AVX or AVX2 build.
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

    // How many parallel loops of the library's kernels have run on the
    // calling thread so far in this process because the call came from
    // inside an active OpenMP parallel region.
    virtual uint64_t LoopsRunOnCaller() const = 0;

protected:
    ~KernelRuntime() = default;
};

}  // namespace lumivex
