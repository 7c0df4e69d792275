// The program's kernel runtime: the hooks of lumivex_kernel_runtime bound to
// the runtime linked into the program. The set is a static archive, so the
// load-time entry below runs only when this object is linked in; every kernel
// entry therefore also makes sure of the installation itself.
#include "KernelSet.h"

#include "KernelRuntimeControl.h"
#include "lumivex/KernelRuntime.h"

namespace lumivex {

KernelRuntime& LumivexKernelRuntime() {
    display::EnsureKernelRuntime();
    return kernel_runtime::Instance();
}

namespace display {

void EnsureKernelRuntime() {
    static const bool installed = [] {
        kernel_runtime::Install("lumivex");
        return true;
    }();
    (void)installed;
}

}  // namespace display
}  // namespace lumivex

namespace {

__attribute__((constructor(101))) void LumivexKernelsLoad() { lumivex::display::EnsureKernelRuntime(); }

// The worker threads run the program's kernel code: stop them before exit.
__attribute__((destructor(101))) void LumivexKernelsUnload() {
    lumivex::kernel_runtime::Instance().ShutdownThreadPool();
}

}  // namespace
