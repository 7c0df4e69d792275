// The selection and mask steps of a recording workflow, built by the
// dialog-less selection command (ISelectionStep, made by its class name) and
// handed to the workflow bar. Until that command is registered nothing is
// recorded.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/DialogRegistry.h"

#include <memory>

class CLumivexDoc;

namespace lumivex {

class IWorkFlowBar;

// The selection command, or null while none is registered.
LUMIVEX_DOCUMENT_CORE_EXPORT std::unique_ptr<ISelectionStep> MakeSelectionStep();

// Records the document selection while the bar records: selected, with its
// bounding rectangle, shape, the image selection's reverse flag and the
// mask's feather radius (kind 1 for the whole image), or cleared. True when
// a step went to the bar.
LUMIVEX_DOCUMENT_CORE_EXPORT bool RecordSelectionStep(IWorkFlowBar& bar, const CLumivexDoc& doc, bool selected,
                                                      int kind);

// Hands the texts the command prepared to the bar.
LUMIVEX_DOCUMENT_CORE_EXPORT void AddSelectionStep(IWorkFlowBar& bar, const ISelectionStep& step);

}  // namespace lumivex
