// qorimg's Bayer noise-cut kernels through its exported entries, dispatchers
// and runtime: the shared cases (NoiseCutKernelCases.h) with the entries as
// their one door.
//
// ctest runs this program a second time with LUMIVEX_HALIDE_FORCE_SSE41=1.
#include "NoiseCutKernelCases.h"
#include "qorimg/KernelRuntime.h"
#include "qorimg/NoiseCutKernels.h"

const std::vector<noisecut_cases::Door>& noisecut_cases::NoiseCutDoors() {
#define LUMIVEX_NOISECUT_ENTRY(n, r, q, s) &lumivex::kernels::n,
    static const std::vector<Door> doors = {
        {"entry", {LUMIVEX_NOISECUT_MEMBERS(LUMIVEX_NOISECUT_ENTRY)}, &lumivex::ImgKernelRuntime()}};
#undef LUMIVEX_NOISECUT_ENTRY
    return doors;
}
