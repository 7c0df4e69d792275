// Hooks into one library's copy of the Halide runtime (see the header).
#include "KernelRuntimeControl.h"

#include "ParallelLoops.h"

#include <HalideRuntime.h>
#include <omp.h>

#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace lumivex::kernel_runtime {
namespace {

constexpr int kFeatureWords = (halide_target_feature_end + 63) / 64;

constinit std::atomic<const char*> g_libraryName{"lumivex"};
constinit std::atomic<KernelErrorHandler> g_defaultHandler{&ReportToStderr};
constinit std::atomic<KernelErrorHandler> g_errorHandler{&ReportToStderr};
constinit std::atomic<bool> g_forceSse41{false};
constinit std::atomic<uint64_t> g_avxChoices{0};
constinit std::atomic<uint64_t> g_sse41Choices{0};
constinit std::atomic<uint64_t> g_avx2Choices{0};
constinit std::atomic<uint64_t> g_plainChoices{0};
constinit std::atomic<uint64_t> g_loopsOnCaller{0};

// On its first call a two-build dispatcher asks once, for its AVX build
// (SSE4.1 without asking when refused); a four-build dispatcher asks three
// times in a row on one thread, whatever the answers, and takes the last
// build granted: SSE4.1 (plain x86-64 when refused), then AVX, then AVX2. Only that first SSE4.1 test
// tells the two kinds apart, so it opens a four-build choice on the thread
// that the AVX2 test closes; the choice is counted once, when it is known.
struct FourBuildChoice {
    bool open = false;
    bool sse41 = false;
    bool avx = false;
};
thread_local FourBuildChoice t_fourBuild;

bool HasFeature(int count, const uint64_t* words, int feature) {
    const int word = feature / 64;
    return word < count && (words[word] >> (feature % 64) & 1u) != 0;
}

// Every dispatcher asks this for the features of its builds but the one it
// takes without asking. Under the forced SSE4.1 build every AVX and AVX2
// test is refused.
int CanUseTargetFeatures(int count, const uint64_t* features) {
    const bool avx2 = HasFeature(count, features, halide_target_feature_avx2);
    const bool avx = avx2 || HasFeature(count, features, halide_target_feature_avx);
    int ok = 0;
    if (!(g_forceSse41.load(std::memory_order_acquire) && avx)) {
        ok = halide_default_can_use_target_features(count, features);
    }
    FourBuildChoice& four = t_fourBuild;
    if (avx2) {
        if (four.open) {
            std::atomic<uint64_t>& chosen = ok           ? g_avx2Choices
                                            : four.avx   ? g_avxChoices
                                            : four.sse41 ? g_sse41Choices
                                                         : g_plainChoices;
            chosen.fetch_add(1, std::memory_order_relaxed);
        }
        four = {};
    } else if (avx) {
        if (four.open) {
            four.avx = ok != 0;
        } else {
            (ok ? g_avxChoices : g_sse41Choices).fetch_add(1, std::memory_order_relaxed);
        }
    } else {
        four = {true, ok != 0, false};
    }
    return ok;
}

uint64_t FeatureBit(int f) { return uint64_t{1} << (f % 64); }

// Whether the processor has the features that a build needing SSE4.1 and
// `extra` asks for (as the dispatchers ask).
bool Usable(std::initializer_list<int> extra) {
    uint64_t words[kFeatureWords] = {};
    for (int f : {halide_target_feature_sse41, halide_target_feature_strict_float, halide_target_feature_no_runtime})
        words[f / 64] |= FeatureBit(f);
    for (int f : extra) words[f / 64] |= FeatureBit(f);
    return halide_default_can_use_target_features(kFeatureWords, words) != 0;
}

// The runtime holds one plain function pointer; the replaceable handler lives
// in an atomic behind this fixed entry.
void DispatchError(void* userContext, const char* message) {
    g_errorHandler.load(std::memory_order_acquire)(userContext, message);
}

// A kernel's parallel loop. Called from a thread of an active OpenMP team,
// the loop runs on that thread alone: the team already keeps every core
// busy, and handing the loop to the runtime's own pool as well would put
// two pools of workers on the same cores, each waiting on threads the other
// keeps from running. Anywhere else the library's own workers take it
// (ParallelLoops.h: Halide's pool waits badly on a busy machine). The tasks
// of a loop are independent, so either way gives the same results (as one
// thread does).
int DoParFor(void* userContext, halide_task_t task, int min, int size, uint8_t* closure) {
    if (size > 0 && omp_in_parallel()) {
        g_loopsOnCaller.fetch_add(1, std::memory_order_relaxed);
        for (int i = min; i < min + size; ++i)
            if (const int code = task(userContext, i, closure); code != 0) return code;
        return 0;
    }
    return RunParallelLoop(userContext, task, min, size, closure);
}

bool EnvironmentForcesSse41() {
    const char* v = std::getenv("LUMIVEX_HALIDE_FORCE_SSE41");
    return v && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

class Runtime final : public KernelRuntime {
public:
    KernelBuild CurrentBuild() const override {
        if (g_forceSse41.load(std::memory_order_acquire)) return KernelBuild::Sse41;
        return Usable({halide_target_feature_avx}) ? KernelBuild::Avx : KernelBuild::Sse41;
    }

    KernelBuild CurrentFourBuild() const override {
        const bool forced = g_forceSse41.load(std::memory_order_acquire);
        if (!forced && Usable({halide_target_feature_avx, halide_target_feature_avx2})) return KernelBuild::Avx2;
        if (!forced && Usable({halide_target_feature_avx})) return KernelBuild::Avx;
        return Usable({}) ? KernelBuild::Sse41 : KernelBuild::Plain;
    }

    bool ForceSse41Build() override {
        g_forceSse41.store(true, std::memory_order_release);
        return g_avxChoices.load(std::memory_order_relaxed) == 0 && g_avx2Choices.load(std::memory_order_relaxed) == 0;
    }

    bool IsSse41BuildForced() const override { return g_forceSse41.load(std::memory_order_acquire); }

    KernelBuildChoices BuildChoices() const override {
        KernelBuildChoices c;
        c.avx = g_avxChoices.load(std::memory_order_relaxed);
        c.sse41 = g_sse41Choices.load(std::memory_order_relaxed);
        c.avx2 = g_avx2Choices.load(std::memory_order_relaxed);
        c.plain = g_plainChoices.load(std::memory_order_relaxed);
        return c;
    }

    KernelErrorHandler SetErrorHandler(KernelErrorHandler handler) override {
        return g_errorHandler.exchange(handler ? handler : DefaultErrorHandler(), std::memory_order_acq_rel);
    }

    KernelErrorHandler DefaultErrorHandler() const override { return g_defaultHandler.load(std::memory_order_acquire); }

    // Halide's pool still serves the runtime's other parallel entries.
    void ShutdownThreadPool() override {
        StopParallelWorkers();
        halide_shutdown_thread_pool();
    }

    uint64_t LoopsRunOnCaller() const override { return g_loopsOnCaller.load(std::memory_order_relaxed); }

    int SetThreadCount(int threads) override {
        // A running pool keeps its workers busy whatever the new count: it
        // is stopped first, and starts again with the count.
        halide_shutdown_thread_pool();
        (void)halide_set_num_threads(threads < 0 ? 0 : threads);  // the loops' own count below is the answer
        return SetParallelThreadCount(threads < 0 ? 0 : threads);
    }
};

constinit Runtime g_runtime;

}  // namespace

void Install(const char* libraryName, KernelErrorHandler defaultHandler) {
    if (libraryName) g_libraryName.store(libraryName, std::memory_order_release);
    const KernelErrorHandler handler = defaultHandler ? defaultHandler : &ReportToStderr;
    g_defaultHandler.store(handler, std::memory_order_release);
    g_errorHandler.store(handler, std::memory_order_release);
    halide_set_error_handler(&DispatchError);
    halide_set_custom_can_use_target_features(&CanUseTargetFeatures);
    halide_set_custom_do_par_for(&DoParFor);
    if (EnvironmentForcesSse41()) g_forceSse41.store(true, std::memory_order_release);
}

KernelRuntime& Instance() { return g_runtime; }

void ReportToStderr(void*, const char* message) {
    static const char kSuffix[] = " kernel error: ";
    const char* name = g_libraryName.load(std::memory_order_acquire);
    const char* text = message ? message : "";
    size_t len = std::strlen(text);
    while (len > 0 && text[len - 1] == '\n') --len;
    // One writev, so that reports of concurrent failures do not interleave.
    iovec parts[4] = {{const_cast<char*>(name), std::strlen(name)},
                      {const_cast<char*>(kSuffix), sizeof kSuffix - 1},
                      {const_cast<char*>(text), len},
                      {const_cast<char*>("\n"), 1}};
    while (::writev(STDERR_FILENO, parts, 4) < 0 && errno == EINTR) {
    }
}

}  // namespace lumivex::kernel_runtime
