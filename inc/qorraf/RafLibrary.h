// The registration of qorraf's reader with the file front.
#pragma once

#include "qorraf/Export.h"

namespace lumivex::raf {

// Registers the reader of type 17 (".raf") and the front's component-type
// check. The program calls it once at start-up.
QORRAF_EXPORT void RegisterRafLibrary();

}  // namespace lumivex::raf
