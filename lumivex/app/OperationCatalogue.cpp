#include "lumivex/OperationCatalogue.h"

#include "qordcm/PrcAutoLevel.h"
#include "qorios/AutoLevelStandIn.h"

namespace lumivex {

void FillProgramOperationCatalogue() {
    // The real automatic levels first; the file front's stand-in then finds
    // the name taken. Both answer false when the name is registered already.
    (void)RegisterPrcAutoLevel();
    (void)RegisterAutoLevelStandIn();
}

}  // namespace lumivex
