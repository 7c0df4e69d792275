// The calibration, header and information dialogs of qord02 as the
// program's command dialogs.
#pragma once

namespace lumivex {

// The dark/flat dialog under its class name for row 23076 and the image
// information dialog for command 22821; at start-up, after the processing
// dialogs of the other libraries.
void RegisterCalibrationDialogs();

}  // namespace lumivex
