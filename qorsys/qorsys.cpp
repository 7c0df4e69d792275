// The system library: processor counts, SIMD flags and system tests.
//
// Numbers never depend on the process locale here (the library leaves the
// locale alone), and nothing runs at load time: the settings are read on
// first use, after the program (or a test) has chosen its settings files.
#include "qorsys/QorSys.h"
#include "qorsys/System.h"

#include "qorreg/Config.h"
#include "qorreg/Registry.h"
#include "SystemDetail.h"
#include "SystemFacts.h"

#include <omp.h>

#include <atomic>

namespace {

using lumivex::System;

// MMX, SSE, SSE2 and SSE3 of the processor.
std::uint32_t DetectBaseFlags() noexcept {
    const auto f = lumivex::platform::DetectCpuFeatures();
    std::uint32_t flags = 0;
    if (f.mmx) flags |= System::SIMD_MMX;
    if (f.sse) flags |= System::SIMD_SSE;
    if (f.sse2) flags |= System::SIMD_SSE2;
    if (f.sse3) flags |= System::SIMD_SSE3;
    return flags;
}

std::atomic<unsigned> g_simd_computations{0};

const CQorSys& ProcessSys() {
    static const CQorSys sys;
    return sys;
}

}  // namespace

// --- CParallel ---

int CParallel::GetNumProcs() { return lumivex::platform::AffinityProcessorCount(); }

int CParallel::GetMaxThreads() { return omp_get_max_threads(); }

void CParallel::SetMaxThreads(int n) { omp_set_num_threads(n); }

int CParallel::GetThreadNum() { return omp_get_thread_num(); }

// --- CQorInfo ---

int CQorInfo::IsXPStyle() { return 0; }

int CQorInfo::IsWindows7Later() { return 1; }

int CQorInfo::IsWindows8Later() { return 1; }

// --- CQorSys ---

CQorSys::CQorSys() {
    int stored = -1;
    const int found = CRegistry::Read("General", "SIMD", -1, &stored, CRegistry::TYPE_INT);
    m_nSIMD = found && stored != -1 ? static_cast<std::uint32_t>(stored) : DetectBaseFlags();
}

unsigned int CQorSys::SIMD() { return ProcessSys().m_nSIMD; }

int CQorSys::IsWow64() { return 0; }

int CQorSys::Isx64Architecture() {
    return lumivex::platform::IsX64Machine(lumivex::platform::QueryOsFacts().machine) ? 1 : 0;
}

// --- lumivex::System ---

namespace lumivex {

System::SIMDFlags System::SIMD() {
    // A function-local static: its initialisation runs once, and concurrent
    // first callers wait for it.
    static const SIMDFlags flags = [] {
        g_simd_computations.fetch_add(1, std::memory_order_relaxed);
        const std::int32_t stored = Config::DefaultConfig()->get("General", "SIMD", std::int32_t{-1});
        if (stored != -1) return static_cast<SIMDFlags>(static_cast<std::uint32_t>(stored));
        std::uint32_t detected = DetectBaseFlags();
        if (platform::DetectCpuFeatures().avx2) detected |= SIMD_AVX2;
        return static_cast<SIMDFlags>(detected);
    }();
    return flags;
}

bool System::IsWow64() noexcept { return false; }

namespace detail {

unsigned SimdComputationCount() noexcept { return g_simd_computations.load(std::memory_order_relaxed); }

}  // namespace detail
}  // namespace lumivex
