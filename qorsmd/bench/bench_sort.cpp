// Speed of the AVX2 float sort against std::sort on uniformly random floats
// and on floats of 16 distinct values (many equal keys, as the pixels of a
// dark frame or of a thresholded image give). Every iteration sorts a fresh
// copy of the same input; the copy is not timed.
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

std::vector<float> FewDistinctFloats(std::size_t n) {
    std::mt19937 rng(42);
    std::vector<float> v(n);
    for (float& x : v) x = static_cast<float>(rng() % 16) * 0.5f;
    return v;
}

template <class Sort>
void SortCopies(benchmark::State& state, Sort sort, std::vector<float> (*make)(std::size_t) = &RandomFloats) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<float> input = make(n);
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

void BM_StdSortFewDistinct(benchmark::State& state) {
    SortCopies(
        state, [](float* data, std::size_t n) { std::sort(data, data + n); }, &FewDistinctFloats);
}

void BM_QsortFloatAvx2FewDistinct(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("the processor has no AVX2");
        return;
    }
    SortCopies(
        state, [](float* data, std::size_t n) { qsort_float_avx2(data, n); }, &FewDistinctFloats);
}

BENCHMARK(BM_StdSort)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QsortFloatAvx2)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortFewDistinct)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QsortFloatAvx2FewDistinct)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
