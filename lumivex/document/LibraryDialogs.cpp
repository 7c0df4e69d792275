/*
 * Defines the interface's destructor out of line; destructors of derived classes call it.
 */
#include "lumivex/LibraryDialogs.h"

namespace lumivex {

ICalibrationLibraryDialog::~ICalibrationLibraryDialog() = default;

}  // namespace lumivex
