// Work memory of the deconvolution cores: malloc or calloc through the
// thread's allocation-failure seam (FailCoreAllocationAfter).
#pragma once

#include <cstddef>

namespace lumivex::deconv {

void* CoreTake(std::size_t bytes, bool zero);

inline float* CoreTakeFloats(std::size_t n, bool zero) {
    return static_cast<float*>(CoreTake(n * sizeof(float), zero));
}

}  // namespace lumivex::deconv
