// The registration of qorarw's reader with the file front, apart from the
// reader's header: the front's read options name their raw type with an
// enumeration of the same name as the reader's.
#pragma once

#include "qorarw/Export.h"

namespace lumivex::arw {

// Registers the reader of type 21 (".arw") with the file front. The
// program calls it once at start-up.
QORARW_EXPORT void RegisterArwLibrary();

}  // namespace lumivex::arw
