// The dialogs this library offers the program: one row per dialog class,
// with the maker the program registers under the class name at start-up,
// so that this library never links the program. The calibration dialogs
// read their frames through the program's one memory manager.
#pragma once

#include "qord02/Export.h"

#include "qordcm/qt/QorImageDialog.h"

#include <functional>
#include <memory>
#include <vector>

class CVmManager;

namespace lumivex::dlg {

struct CalibrationDialogRow {
    const char* dialogClass;
    std::function<std::unique_ptr<CQorImageDialog>(const std::shared_ptr<CVmManager>&)> make;
};

QORD02_EXPORT const std::vector<CalibrationDialogRow>& CalibrationDialogs();

}  // namespace lumivex::dlg
