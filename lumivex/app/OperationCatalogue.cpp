/*
 * Fills the operation catalogue by handing the given manager to SetupSpec.
 */
#include "lumivex/OperationCatalogue.h"

#include "qorspi/Catalogue.h"

namespace lumivex {

void FillProgramOperationCatalogue(const std::shared_ptr<CVmManager>& manager) { SetupSpec(manager); }

}  // namespace lumivex
