// Every file format library of the program, registered with the file front
// in one call: the readers of their type codes and the writers of their
// formats (ORF files go to the raw-read helper program, which the front
// starts itself).
#pragma once

#include "lumivex_formats/Export.h"

namespace lumivex {

// The everyday formats (BMP, GIF, JPEG), the pixel dumps, the camera raw
// readers (DNG, PEF, MRW, ARW, NEF, Canon, RAF) and the camera formats
// (SBIG, Photo CD, Bitran, Mutoh).
LUMIVEX_FORMATS_EXPORT void RegisterFormatLibraries();

}  // namespace lumivex
