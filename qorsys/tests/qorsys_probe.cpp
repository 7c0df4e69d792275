// A fresh process for the tests of the process-wide SIMD flags, which are
// computed once per process.
//
//   qorsys_probe write <name> <text>   stores General\<name> in the user hive
//   qorsys_probe simd [shift]          prints "<CQorSys::SIMD> <System::SIMD>"
//                                      (with SHIFT held when asked)
//   qorsys_probe concurrent <threads>  first calls from many threads at once;
//                                      prints "<distinct CQorSys values>
//                                      <distinct System values> <computations>"
//   qorsys_probe waits                 starts again with the program's wait
//                                      policy for OpenMP threads, then prints
//                                      "<GOMP_SPINCOUNT or -> <threads of a
//                                      team>"
#include "qorsys/QorSys.h"
#include "qorreg/Registry.h"
#include "qorsys/System.h"
#include "SystemDetail.h"
#include "ThreadWaits.h"

#include <cstdio>
#include <cstdlib>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "waits") {
        lumivex::platform::RestartWithShortThreadWaits(argv);
        const char* spin = std::getenv("GOMP_SPINCOUNT");
        std::fflush(stderr);
        std::printf("%s %d\n", spin ? spin : "-", CParallel::GetMaxThreads());
        return 0;
    }
    if (mode == "write" && argc == 4) return CRegistry::Write("General", argv[2], std::string(argv[3])) == 1 ? 0 : 1;
    if (mode == "simd") {
        if (argc > 2 && std::string(argv[2]) == "shift") CRegistry::SetShiftKeyProbe([] { return true; });
        std::printf("%u %u\n", CQorSys::SIMD(), static_cast<unsigned>(lumivex::System::SIMD()));
        return 0;
    }
    if (mode == "concurrent" && argc == 3) {
        const int n = std::atoi(argv[2]);
        std::vector<unsigned> sys(static_cast<std::size_t>(n)), simd(static_cast<std::size_t>(n));
        std::latch start(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                simd[static_cast<std::size_t>(i)] = lumivex::System::SIMD();
                sys[static_cast<std::size_t>(i)] = CQorSys::SIMD();
            });
        }
        for (std::thread& t : threads) t.join();
        std::printf("%zu %zu %u\n", std::set<unsigned>(sys.begin(), sys.end()).size(),
                    std::set<unsigned>(simd.begin(), simd.end()).size(), lumivex::detail::SimdComputationCount());
        return 0;
    }
    std::fprintf(stderr, "usage: qorsys_probe write|simd|concurrent|waits ...\n");
    return 2;
}
