// Library entry and exit of qorcim.
#include "platform/KernelRuntime.h"
#include "kernels/KernelRuntimeInternal.h"
#include "qorcim/EnumManager.h"
#include "qorcim/Image.h"

namespace lumivex {

void RegisterImageEnums() {
    EnumManager::define<ImageDataType>("DataType")
        ->add("INT8", DataTypeInt8)
        .add("INT16", DataTypeInt16)
        .add("INT32", DataTypeInt32)
        .add("REAL32", DataTypeReal32)
        .add("REAL64", DataTypeReal64);
    EnumManager::define<ImageSourceType>("SourceType")
        ->add("BINARY", SourceTypeBinary)
        .add("INT2", SourceTypeInt2)
        .add("INT4", SourceTypeInt4)
        .add("INT8", SourceTypeInt8)
        .add("INT12", SourceTypeInt12)
        .add("INT14", SourceTypeInt14)
        .add("INT16", SourceTypeInt16)
        .add("INT24", SourceTypeInt24)
        .add("INT32", SourceTypeInt32)
        .add("INT64", SourceTypeInt64)
        .add("REAL32", SourceTypeReal32)
        .add("REAL64", SourceTypeReal64);
    EnumManager::define<ImageChangeBitsLevel>("ImageChangeBitsLevel")
        ->add("Raw", ImageChangeBitsLevel::Raw)
        .add("Auto", ImageChangeBitsLevel::Auto)
        .add("Cooked", ImageChangeBitsLevel::Cooked)
        .add("CookedGmm", ImageChangeBitsLevel::CookedGmm)
        .add("MinMax", ImageChangeBitsLevel::MinMax);
}

}  // namespace lumivex

namespace {

// Early among the load-time initialisers, so that the error handler and the
// build choice are in place before anything in the library can run a kernel.
__attribute__((constructor(101))) void QorCimLoad() { lumivex::detail::InstallKernelRuntime(); }

// The pixel type and the level mapping are parameters of every "change_type"
// step, which the history stores by name. Registered while the library
// loads, on the loading (main) thread, before anything can read the registry.
__attribute__((constructor(102))) void QorCimRegisterEnums() { lumivex::RegisterImageEnums(); }

// The worker threads run code of this library: stop them before it is
// unmapped.
__attribute__((destructor(101))) void QorCimUnload() { lumivex::ShutdownKernelThreadPool(); }

}  // namespace
