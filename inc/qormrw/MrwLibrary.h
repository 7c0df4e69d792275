// The registration of qormrw's reader with the file front, apart from the
// reader's header: the front's read options name their raw type with an
// enumeration of the same name as the reader's.
#pragma once

#include "qormrw/Export.h"

namespace lumivex::mrw {

// Registers the reader of type 20 (".mrw") with the file front. The
// program calls it once at start-up.
QORMRW_EXPORT void RegisterMrwLibrary();

}  // namespace lumivex::mrw
