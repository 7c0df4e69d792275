// The Halide runtime of the processing library qorimg (see platform/KernelRuntime.h):
// qorimg's own copy, with its own thread pool, error handler ("qorimg kernel
// error: ..." on stderr by default) and build choice, apart from qorcim's.
#pragma once

#include "qorimg/Export.h"

#include "platform/KernelRuntime.h"

namespace lumivex {

QORIMG_EXPORT KernelRuntime& ImgKernelRuntime();

}  // namespace lumivex
