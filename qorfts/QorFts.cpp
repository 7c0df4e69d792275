// Library entry and exit of qorfts.
#include "qorcim/EnumManager.h"
#include "qorfts/Fits.h"
#include "qorfts/KernelRuntime.h"
#include "KernelRuntimeControl.h"

namespace lumivex {

KernelRuntime& FtsKernelRuntime() { return kernel_runtime::Instance(); }

}  // namespace lumivex

namespace {

// Early among the load-time initialisers, so that the error handler and the
// build choice are in place before anything in the library can run a kernel.
__attribute__((constructor(101))) void QorFtsLoad() { lumivex::kernel_runtime::Install("qorfts"); }

// The one-plane method is a parameter of the "open_fits" history step, which
// stores it by name. Registered while the library loads, on the loading
// (main) thread, before anything can read the registry.
__attribute__((constructor(102))) void QorFtsRegisterEnums() {
    lumivex::EnumManager::define<FITS_ONEPLANEIMAGETYPE_METHOD>("FitsPlaneMethod")
        ->add("AUTO", FITS_ONEPLANEIMAGETYPE_METHOD::AUTO)
        .add("FORCE_MONO", FITS_ONEPLANEIMAGETYPE_METHOD::FORCE_MONO)
        .add("FORCE_RAW", FITS_ONEPLANEIMAGETYPE_METHOD::FORCE_RAW);
}

// The worker threads run code of this library: stop them before it is
// unmapped.
__attribute__((destructor(101))) void QorFtsUnload() { lumivex::kernel_runtime::Instance().ShutdownThreadPool(); }

}  // namespace
