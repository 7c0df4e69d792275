// The document's tool commands with a flow of their own: the planetary map
// projection into a new window, the blink comparator, the pixel-mapping
// analysis and the graph windows (members of CLumivexDoc), and the main
// window's pixel-mapping analysis and Python console.
//
// Their dialogs are made by class name (ProcessingDialogs, or
// DialogRegistry for the console); a command whose dialog is not
// registered is disabled.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/DialogRegistry.h"

#include <memory>

class CVmManager;

namespace lumivex {

class CInterpreter;
class IWorkFlowBar;

inline constexpr unsigned kPlanetaryProjectionCommand = 22897;
inline constexpr unsigned kBlinkCommand = 22860;
inline constexpr unsigned kPixelMappingAnalysisCommand = 24019;
inline constexpr unsigned kGraph2DCommand = 22847;
inline constexpr unsigned kGraph3DCommand = 22848;
inline constexpr unsigned kInterpreterCommand = 24012;

inline constexpr const char* kExpansionDialog = "CDlgExpansion";
inline constexpr const char* kBlinkDialog = "CDlgBlink";
inline constexpr const char* kMakePixelMappingDialog = "CDlgMakePixelMapping";

// The Python console: a modal window over the application's interpreter.
class LUMIVEX_DOCUMENT_CORE_EXPORT IInterpreterDialog : public IDocumentDialog {
public:
    static constexpr const char* kClassName = "CDlgInterpreter";
    virtual void SetInterpreter(CInterpreter* interpreter) = 0;
};

// The main window's pixel-mapping analysis, with its memory manager: 1
// when the dialog ran, 0 when it is not registered.
LUMIVEX_DOCUMENT_CORE_EXPORT int OnMainWindowPixelMappingAnalysis(const std::shared_ptr<CVmManager>& manager);
// The console on the interpreter: 1 when it ran.
LUMIVEX_DOCUMENT_CORE_EXPORT int OnMainWindowInterpreter(CInterpreter* interpreter);
// The console's item stays enabled once its window is registered.
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnUpdateMainWindowInterpreter();

}  // namespace lumivex
