// Inside the program's kernel set: the runtime hooks, installed once.
#pragma once

namespace lumivex::display {

// Installs the program's error handler and build-choice hook into its
// runtime on the first call; every kernel entry calls it first.
void EnsureKernelRuntime();

}  // namespace lumivex::display
