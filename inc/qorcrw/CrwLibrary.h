// The registration of qorcrw's reader with the file front, apart from the
// reader's header.
#pragma once

#include "qorcrw/Export.h"

namespace lumivex::crw {

// Registers the reader of type 16 (Canon raw files), the EOS-1D TIFF-form
// check and the preview check with the file front. The program calls it
// once at start-up.
QORCRW_EXPORT void RegisterCrwLibrary();

}  // namespace lumivex::crw
