// Starting the program again with a short busy wait for its OpenMP threads.
//
// At the end of a parallel region libgomp's threads wait for the next one by
// spinning GOMP_SPINCOUNT rounds before they sleep; its default, 300000
// rounds of the processor's pause instruction, keeps every idle worker on
// its core for some 20 ms after each region on current processors. While
// the cores are free that costs nothing, but with another process busy on
// one core the spinning workers keep the scheduler from moving the worker
// that shares that core, or the thread that writes a file, to a free one:
// every region then waits for its slowest member. 10000 rounds (well under
// a millisecond) still carry the threads from one region straight into the
// next, as the program's loops over rows and pieces need.
#include "ThreadWaits.h"

#include <unistd.h>

#include <cstdlib>

namespace lumivex::platform {

void RestartWithShortThreadWaits(char** argv) noexcept {
    if (!argv || !argv[0] || std::getenv("OMP_WAIT_POLICY") || std::getenv("GOMP_SPINCOUNT")) return;
    if (::setenv("GOMP_SPINCOUNT", kThreadSpinCount, 1) != 0) return;
    // The variable is set now, so the new start goes on at once; a failed
    // start leaves this process as it was.
    ::execv("/proc/self/exe", argv);
}

}  // namespace lumivex::platform
