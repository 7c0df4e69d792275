// Library entry and exit of qorcim.
#include "qorcim/KernelRuntime.h"
#include "kernels/KernelRuntimeInternal.h"

namespace {

// Early among the load-time initialisers, so that the error handler and the
// build choice are in place before anything in the library can run a kernel.
__attribute__((constructor(101))) void QorCimLoad() { lumivex::detail::InstallKernelRuntime(); }

// The worker threads run code of this library: stop them before it is
// unmapped.
__attribute__((destructor(101))) void QorCimUnload() { lumivex::ShutdownKernelThreadPool(); }

}  // namespace
