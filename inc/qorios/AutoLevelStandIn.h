// The automatic levels that the self-contained open (CZylImageIO::ReadFile
// returning an image) runs as the operation "auto_level_adjustment".
//
// The program runs the operation catalogue's; this stand-in serves the
// front's own tests, which run without the catalogue: it sets each plane's
// display levels to the plane's physical minimum and maximum, and the
// registry records the step in the image's history.
#pragma once

#include "qorios_core/Export.h"

namespace lumivex {

// Registers the stand-in when no operation of that name exists yet; true
// when it registered it.
QORIOS_CORE_EXPORT bool RegisterAutoLevelStandIn();

}  // namespace lumivex
