// The threads that run one library's kernel loops in parallel.
//
// Halide's own pool hands out a loop's tasks under one lock and lets a caller
// that has run out of tasks give its core away (sched_yield) while the last
// tasks finish elsewhere: on a machine where other processes keep cores busy,
// the caller then comes back long after its loop is done, and each kernel
// call can take several times its time on a quiet machine. Here the tasks
// are taken one at a time from a counter, by the caller and by whichever
// workers are awake, and the caller waits only for tasks already taken, on
// its own core for a short while and then asleep until the last task wakes
// it: a worker that wakes late finds nothing left and costs the call nothing.
#pragma once

#include <HalideRuntime.h>

#include <cstdint>

namespace lumivex::kernel_runtime {

// Runs task(userContext, i, closure) for min <= i < min + size, on the
// calling thread and the library's workers, and returns the first nonzero
// code a task returned (0 when every task succeeded). After a failure the
// tasks not yet started are skipped. A task may itself run a parallel loop.
int RunParallelLoop(void* userContext, halide_task_t task, int min, int size, uint8_t* closure);

// Sets the number of threads a loop uses, the caller included (0: the
// default, HL_NUM_THREADS or else one per online processor), and stops the
// workers; returns the previous count. Not while a loop runs.
int SetParallelThreadCount(int threads);

// Stops the workers; the next loop starts them again. Not while a loop runs.
void StopParallelWorkers();

}  // namespace lumivex::kernel_runtime
