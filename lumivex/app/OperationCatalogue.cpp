#include "lumivex/OperationCatalogue.h"

#include "qorspi/SetupSpec.h"

namespace lumivex {

void FillProgramOperationCatalogue(const std::shared_ptr<CVmManager>& manager) { SetupSpec(manager); }

}  // namespace lumivex
