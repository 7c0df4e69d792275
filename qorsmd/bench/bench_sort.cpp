// Speed of the AVX2 float sort against std::sort on uniformly random floats.
// Every iteration sorts a fresh copy of the same input; the copy is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "qorsmd/QorSmd.h"

namespace {

std::vector<float> RandomFloats(std::size_t n) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> d(-1.0e6f, 1.0e6f);
    std::vector<float> v(n);
    for (float& x : v) x = d(rng);
    return v;
}

template <class Sort>
void SortCopies(benchmark::State& state, Sort sort) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<float> input = RandomFloats(n);
    std::vector<float> work(n);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), work.begin());
        state.ResumeTiming();
        sort(work.data(), n);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

void BM_StdSort(benchmark::State& state) {
    SortCopies(state, [](float* data, std::size_t n) { std::sort(data, data + n); });
}

void BM_QsortFloatAvx2(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("the processor has no AVX2");
        return;
    }
    SortCopies(state, [](float* data, std::size_t n) { qsort_float_avx2(data, n); });
}

BENCHMARK(BM_StdSort)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QsortFloatAvx2)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
