// Internals of qorsys that its tests look at. Exported, since a test can
// reach only what the library exports; not part of the installed interface.
#pragma once

#include "qorsys/Export.h"

namespace lumivex::detail {

// How often lumivex::System::SIMD has computed its flags in this process.
QORSYS_EXPORT unsigned SimdComputationCount() noexcept;

}  // namespace lumivex::detail
