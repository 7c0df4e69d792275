// Processor counts, OpenMP team sizes, the SIMD level and operating-system
// tests of the system library.
//
// Processor counts follow the process's affinity mask, so a program started
// with a restricted mask (taskset, cgroups cpusets) plans for the processors
// it may really use. The operating-system tests answer for a current system.
#pragma once

#include "qorsys/Export.h"

#include <cstdint>

// OpenMP counts and team sizes.
class QORSYS_EXPORT CParallel {
public:
    // Processors in the calling thread's affinity mask.
    static int GetNumProcs();
    // The OpenMP maximum team size (OMP_NUM_THREADS, SetMaxThreads, or by
    // default the processors of the mask when the run time started).
    static int GetMaxThreads();
    static void SetMaxThreads(int n);
    // The calling thread's number in its OpenMP team; 0 outside a parallel
    // region.
    static int GetThreadNum();
};

// Operating-system version and visual-style tests. They keep the answers
// that the callers' drawing and layout code expects of a current system:
// the Windows 7 and 8 feature tests pass, and the classic visual-style test
// reports no active theme (the interface toolkit draws its own style).
class QORSYS_EXPORT CQorInfo {
public:
    static int IsXPStyle();
    static int IsWindows7Later();
    static int IsWindows8Later();
};

// The SIMD flags that the main program and the processing library use: the
// setting SIMD of the section General (read with CRegistry, so the machine
// hive and the SHIFT override apply) or, when it is missing or -1, the MMX,
// SSE, SSE2 and SSE3 bits of the processor (AVX2 is never added here).
//
// One process-wide object holds the flags; it reads the setting the first
// time CQorSys::SIMD is called.
class QORSYS_EXPORT CQorSys {
public:
    CQorSys();
    CQorSys(const CQorSys&) = default;
    CQorSys& operator=(const CQorSys&) = default;
    ~CQorSys() = default;

    // The flags of the process-wide object.
    static unsigned int SIMD();
    // 0: the process never runs under a 32-bit emulation layer.
    static int IsWow64();
    // 1 when the machine is AMD64 or IA-64 (by uname), else 0.
    static int Isx64Architecture();

private:
    std::uint32_t m_nSIMD = 0;
};
