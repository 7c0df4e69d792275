// The registration of qorpef's reader with the file front, apart from the
// reader's header: the front's read options name their raw type with an
// enumeration of the same name as the reader's.
#pragma once

#include "qorpef/Export.h"

namespace lumivex::pef {

// Registers the reader of type 19 (".pef") with the file front. The
// program calls it once at start-up.
QORPEF_EXPORT void RegisterPefLibrary();

}  // namespace lumivex::pef
