// How long the OpenMP run time's idle threads wait busily before they sleep.
//
// libgomp reads the wait policy (OMP_WAIT_POLICY, GOMP_SPINCOUNT) once, when
// it loads, before main runs: a program can set it for itself only by
// starting itself again with the variable in its environment.
#pragma once

namespace lumivex::platform {

// The GOMP_SPINCOUNT that the program runs with unless its environment
// names a wait policy of its own.
inline constexpr const char* kThreadSpinCount = "10000";

// When neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT is set: sets
// GOMP_SPINCOUNT to kThreadSpinCount and starts the program again in place
// with the same arguments (nothing returns then). Otherwise, or when the
// program cannot be started again, returns and the process goes on as it is.
// Call first thing in main, before any thread is started.
void RestartWithShortThreadWaits(char** argv) noexcept;

}  // namespace lumivex::platform
