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
//
// Beside other processes that keep cores busy, a loop takes no more threads
// than there are cores left free: the scheduler gives each such process a
// core of its own and puts the loop's extra threads on the cores its other
// threads already hold, where they only take turns with them (a mean over
// 100 megapixels at 15 threads beside 4 busy processes took 22 ms, at 11
// threads 15 ms). When so few cores are left that the threads would have to
// share the busy processes' cores anyway, a loop takes every thread, as more
// threads then win a larger share of them.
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

// The threads a loop takes when `threads` are set and other processes keep
// `othersBusy` of the machine's `cores` busy: the free cores, rounded to the
// nearest, at least one; all `threads` when fewer than a third of them would
// be left.
int ThreadsBesideOthers(int threads, int cores, double othersBusy);

// The other processes' busy cores the loops see: measured (from the
// machine's processor times less this process's own, over the last tenth of
// a second or more) when `cores` is negative, the default; else fixed at
// `cores`, so that a test can set the machine's state.
void SetOthersBusyCores(double cores);

}  // namespace lumivex::kernel_runtime
