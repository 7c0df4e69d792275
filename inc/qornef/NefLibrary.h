// The registration of qornef's reader with the file front, apart from the
// reader's header: the front's read options name their raw type with an
// enumeration of the same name as the reader's.
#pragma once

#include "qornef/Export.h"

namespace lumivex::nef {

// Registers the reader of type 15 (".nef") with the file front. The
// program calls it once at start-up.
QORNEF_EXPORT void RegisterNefLibrary();

}  // namespace lumivex::nef
