/*
 * Holds a table that pairs a class name with its dialog factory, built on first call and kept
 * until exit.
 */
#include "qord02/qt/Dialogs.h"

#include "qord02/qt/DlgDarkFlat.h"

namespace lumivex::dlg {

const std::vector<CalibrationDialogRow>& CalibrationDialogs() {
    static const std::vector<CalibrationDialogRow> rows = {
        {"CDlgDarkFlat2",
         [](const std::shared_ptr<CVmManager>& manager) { return std::make_unique<CDlgDarkFlat2>(manager); }},
    };
    return rows;
}

}  // namespace lumivex::dlg
