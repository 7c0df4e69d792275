// Library entry and exit of qorimg.
#include "qorimg/KernelRuntime.h"
#include "KernelRuntimeControl.h"

namespace lumivex {

KernelRuntime& ImgKernelRuntime() { return kernel_runtime::Instance(); }

}  // namespace lumivex

namespace {

// Early among the load-time initialisers, so that the error handler and the
// build choice are in place before anything in the library can run a kernel.
__attribute__((constructor(101))) void QorImgLoad() { lumivex::kernel_runtime::Install("qorimg"); }

// The worker threads run code of this library: stop them before it is
// unmapped.
__attribute__((destructor(101))) void QorImgUnload() { lumivex::kernel_runtime::Instance().ShutdownThreadPool(); }

}  // namespace
