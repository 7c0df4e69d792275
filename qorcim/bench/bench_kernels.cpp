// qorcim's byte kernels against plain loops on 100 MiB.
// Run with LUMIVEX_HALIDE_FORCE_SSE41=1 for the SSE4.1 build.
#include "qorcim/Kernels.h"
#include "qorcim/KernelRuntime.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace {

// Measures byte-order reversal and block copying by the library's kernels, each next to a simple
// CPU counterpart doing the same work. All rows read one shared input and overwrite one shared
// output, so no row depends on what an earlier one left behind. The size is a multiple of 8, so 2,
// 4 and 8 byte groups all fit without a remainder.
constexpr int64_t kBytes = int64_t{100} << 20;

struct Data {
    std::vector<uint8_t> in, out;
    // Both vectors are written in full here, so the first timed pass does not pay for first-touch
    // page faults.
    Data() : in(size_t(kBytes)), out(size_t(kBytes)) { std::iota(in.begin(), in.end(), uint8_t{0}); }
};

Data& Shared() {
    static Data d;
    return d;
}

// Reverses the bytes within each U, so 0 1 2 3 becomes 3 2 1 0 for uint32_t. bytes must be a
// multiple of sizeof(U), or the last step runs past both buffers.
template <typename U>
void PlainLoop(const uint8_t* src, uint8_t* dst, int64_t bytes) {
    for (int64_t k = 0; k < bytes; k += int64_t{sizeof(U)}) {
        U v;
        // memcpy loads the value without alignment or aliasing trouble.
        std::memcpy(&v, src + k, sizeof(U));
        if constexpr (sizeof(U) == 2) v = __builtin_bswap16(v);
        if constexpr (sizeof(U) == 4) v = __builtin_bswap32(v);
        if constexpr (sizeof(U) == 8) v = __builtin_bswap64(v);
        std::memcpy(dst + k, &v, sizeof(U));
    }
}

void BM_ReverseByteOrderKernel(benchmark::State& state) {
    Data& d = Shared();
    const int group = int(state.range(0));
    for (auto _ : state) {
        if (lumivex::kernels::ReverseByteOrder(d.in.data(), d.out.data(), kBytes, group) != 0) {
            state.SkipWithError("kernel failed");
            break;
        }
        // Makes the compiler treat the output as observed, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    state.SetLabel(lumivex::CurrentKernelBuild() == lumivex::KernelBuild::Avx ? "avx" : "sse41");
}

void BM_ReverseByteOrderPlainLoop(benchmark::State& state) {
    Data& d = Shared();
    const int group = int(state.range(0));
    for (auto _ : state) {
        switch (group) {
            case 2: PlainLoop<uint16_t>(d.in.data(), d.out.data(), kBytes); break;
            case 4: PlainLoop<uint32_t>(d.in.data(), d.out.data(), kBytes); break;
            // Takes group 8, the only other size registered below.
            default: PlainLoop<uint64_t>(d.in.data(), d.out.data(), kBytes); break;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// A block of 100 MiB as 10240 lines of 10 KiB.
void BM_CopyKernel(benchmark::State& state) {
    Data& d = Shared();
    for (auto _ : state) {
        // 104857600 / 10240 is again 10240, so the lines cover the block exactly.
        if (lumivex::kernels::CopyBytes2D(d.in.data(), d.out.data(), 10240, kBytes / 10240) != 0) {
            state.SkipWithError("kernel failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_CopyMemcpy(benchmark::State& state) {
    Data& d = Shared();
    for (auto _ : state) {
        std::memcpy(d.out.data(), d.in.data(), size_t(kBytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

}  // namespace

// Wall-clock time is used because the main thread's CPU time would leave out work done on other
// threads.
BENCHMARK(BM_ReverseByteOrderKernel)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReverseByteOrderPlainLoop)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
