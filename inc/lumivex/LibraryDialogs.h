// The calibration libraries' dialogs as the program and the calibration
// dialogs see them: made by class name through DialogRegistry, run modally
// on the caller's library, in manage or select mode, answering the chosen
// entry's path. The dark library's dialog takes a CPrcDarkLibrary, the
// flat and pixel-mapping libraries' dialogs a CPrcLibrary; the caller
// reads the list before and writes it after OK.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/DialogRegistry.h"

#include "qorcim/VmManager.h"
#include "qorthm/DarkLibrary.h"
#include "qorthm/PrcLibrary.h"

#include <memory>
#include <string>

namespace lumivex {

class LUMIVEX_DOCUMENT_CORE_EXPORT ICalibrationLibraryDialog : public IDocumentDialog {
public:
    static constexpr const char* kDarkLibrary = "CDlgDarkLibrary";
    static constexpr const char* kFlatLibrary = "CDlgFlatLibrary";
    static constexpr const char* kPixelMappingLibrary = "CDlgPixelMappingLibrary";

    ~ICalibrationLibraryDialog() override;
    // The library the dialog edits: `dark` for the dark library's dialog,
    // `list` for the others; the other one may be null.
    virtual void Setup(std::shared_ptr<CVmManager> manager, CPrcDarkLibrary* dark, CPrcLibrary* list) = 0;
    // Before DoModal; the dark library's dialog has no select mode.
    virtual void SetSelectMode(int select) = 0;
    // After OK in select mode: the chosen entry's path (empty for an empty
    // library).
    virtual std::string GetSelectedFilePath() const = 0;
};

}  // namespace lumivex
