// SIMD level and process facts for the processing library's start-up.
//
// The SIMD flags come from the setting SIMD of the section General (through
// the default configuration object): missing or -1 means "detect from the
// processor", any other value is used as the flags exactly as stored (0
// switches every SIMD path off). Detection here includes AVX2, which decides
// whether the vectorised float sort is loaded.
#pragma once

#include "qorsys/Export.h"

#include <cstdint>

namespace lumivex {

class QORSYS_EXPORT System {
public:
    enum SIMDFlags : std::uint32_t {
        SIMD_NONE = 0,
        SIMD_MMX = 0x01,
        SIMD_SSE = 0x02,
        SIMD_SSE2 = 0x04,
        SIMD_SSE3 = 0x08,
        // 0x10 is not used.
        SIMD_AVX2 = 0x20,
    };

    // Computed on the first call, exactly once even when the first calls come
    // from several threads at the same time; later calls return the same
    // flags without reading the setting again.
    static SIMDFlags SIMD();

    // Always false: there is no 32-bit emulation layer to run under.
    static bool IsWow64() noexcept;
};

}  // namespace lumivex
