// The calibration dialogs that replay a script line without a window, in
// the shape of qord01's table (qord01/ReplayDialogs.h), which the workflow
// runner and dlgreplay consult after their own.
#pragma once

#include "qord02_core/Export.h"

#include "qord01/ReplayDialogs.h"

#include <string>
#include <vector>

namespace lumivex::dlg {

QORD02_CORE_EXPORT const std::vector<ReplayRow>& CalibrationReplayDialogs();
// The row of the command word (any case); null when none replays it.
QORD02_CORE_EXPORT const ReplayRow* FindCalibrationReplayDialog(const std::string& command);

}  // namespace lumivex::dlg
