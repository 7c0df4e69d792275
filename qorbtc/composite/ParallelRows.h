// The rows of a frame over the OpenMP team, for per-pixel work whose rows do
// not depend on one another.
#pragma once

#include "qorimg/ImgSupport.h"

#include <cstdint>

namespace lumivex::composite {

// f(plane, row) for every row of every plane. Each pixel's result keeps the
// order of its own operations, so the values equal those of a plain loop;
// the first exception a row throws comes out after the loop, as it would
// from a plain one (later rows are skipped).
template <class F>
void EachRowParallel(int planes, int height, F f) {
    const std::int64_t rows = std::int64_t(planes) * height;
    lumivex::img::ParallelExceptions errors;
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < rows; ++i) {
        if (errors.Failed()) continue;
        errors.Run([&] { f(int(i / height), int(i % height)); });
    }
    errors.Rethrow();
}

}  // namespace lumivex::composite
