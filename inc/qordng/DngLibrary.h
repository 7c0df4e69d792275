// The registration of qordng's reader with the file front, apart from the
// reader's header: the front's read options name their raw type with an
// enumeration of the same name as the reader's.
#pragma once

#include "qordng/Export.h"

namespace lumivex::dng {

// Registers the reader of type 22 (".dng") with the file front. The
// program calls it once at start-up.
QORDNG_EXPORT void RegisterDngLibrary();

}  // namespace lumivex::dng
