// Both builds of each Bayer noise-cut kernel, called directly (outside
// qorimg, with a runtime of this program's own): the shared cases
// (NoiseCutKernelCases.h) with the SSE4.1 build and, where the processor has
// AVX, the AVX build as their doors.
#include "NoiseCutKernelCases.h"
#include "platform/KernelBuildTable.h"

// The builds, from qorimg's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(n, r, q, s) LUMIVEX_KERNEL_BUILDS(n, B, bool, float, bool, float, B)
namespace {
using B = halide_buffer_t*;
}
LUMIVEX_NOISECUT_MEMBERS(LUMIVEX_DECLARE_BUILDS)
#undef LUMIVEX_DECLARE_BUILDS

namespace {
// The direct builds report into this program's own runtime: drop the
// messages (its default handler would end the process).
void IgnoreError(void*, const char*) {}
bool AvxRunnable() { return __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1"); }
}  // namespace

const std::vector<noisecut_cases::Door>& noisecut_cases::NoiseCutDoors() {
    static const std::vector<Door> doors = [] {
        halide_set_error_handler(&IgnoreError);
#define LUMIVEX_NOISECUT_BUILD(n, r, q, s, suffix) n##suffix,
#define LUMIVEX_NOISECUT_SSE41(n, r, q, s) LUMIVEX_NOISECUT_BUILD(n, r, q, s, _sse41)
#define LUMIVEX_NOISECUT_AVX(n, r, q, s) LUMIVEX_NOISECUT_BUILD(n, r, q, s, _avx)
        std::vector<Door> d{{"sse41", {LUMIVEX_NOISECUT_MEMBERS(LUMIVEX_NOISECUT_SSE41)}, nullptr}};
        if (AvxRunnable()) d.push_back({"avx", {LUMIVEX_NOISECUT_MEMBERS(LUMIVEX_NOISECUT_AVX)}, nullptr});
#undef LUMIVEX_NOISECUT_AVX
#undef LUMIVEX_NOISECUT_SSE41
#undef LUMIVEX_NOISECUT_BUILD
        return d;
    }();
    return doors;
}
