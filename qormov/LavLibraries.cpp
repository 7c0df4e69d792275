/*
 * Opens the four FFmpeg libraries at run time and fills one table of function pointers from them,
 * all or nothing. Load runs LoadOnce a single time and hands out its result; Loaded only reads a
 * flag, so asking it never starts the loading.
 */
#include "LavLibraries.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswscale/version.h>
}

#include <dlfcn.h>

#include <atomic>

namespace lumivex::lav {
namespace {

// These names are also the first arguments in LUMIVEX_LAV_FUNCTIONS and index both kSonames and
// handles, so their order must match kSonames.
enum Library { avutil, avcodec, avformat, swscale, kLibraries };

// The versions the headers describe: a library of another major version has
// other structures.
constexpr const char* kSonames[kLibraries] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
};

std::atomic<bool> g_loaded{false};

const Functions* LoadOnce() {
    void* handles[kLibraries] = {};
    for (int i = 0; i < kLibraries; ++i) {
        // Never closed: decoders and their threads may outlive any one reader.
        handles[i] = ::dlopen(kSonames[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) return nullptr;
    }
    auto* f = new Functions;
    bool whole = true;
// X(avutil, av_reduce) looks up "av_reduce" in handles[avutil]; one missing name leaves `whole`
// false for good.
#define LUMIVEX_LAV_RESOLVE(library, name)                                           \
    f->name = reinterpret_cast<decltype(f->name)>(::dlsym(handles[library], #name)); \
    whole = whole && f->name != nullptr;
    LUMIVEX_LAV_FUNCTIONS(LUMIVEX_LAV_RESOLVE)
#undef LUMIVEX_LAV_RESOLVE
    if (!whole) {
        delete f;
        return nullptr;
    }
    // Reached only with the table complete, so a failed load leaves Loaded false.
    g_loaded.store(true, std::memory_order_release);
    return f;
}

}  // namespace

const Functions* Load() {
    // Threads that arrive during the first call wait here until the initialiser finishes.
    static const Functions* const functions = LoadOnce();
    return functions;
}

bool Loaded() { return g_loaded.load(std::memory_order_acquire); }

}  // namespace lumivex::lav
