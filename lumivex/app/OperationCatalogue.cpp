#include "lumivex/OperationCatalogue.h"

#include "qordcm/PrcAutoLevel.h"
#include "qorios/AutoLevelStandIn.h"
#include "qorspi/SetupSpec.h"

namespace lumivex {

void FillProgramOperationCatalogue(const std::shared_ptr<CVmManager>& manager) {
    SetupSpec(manager);
    // Each registers only where the catalogue left the name free.
    (void)RegisterPrcAutoLevel();
    (void)RegisterAutoLevelStandIn();
}

}  // namespace lumivex
