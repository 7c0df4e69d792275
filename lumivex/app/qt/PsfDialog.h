// The program's PSF measurement: the star widths of qorimg's PSF behind the
// document command's measurement interface, and the result window of
// qord01 shown with the command's three texts.
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/CalibrationCommands.h"

#include <functional>

class CDlgPsf;

namespace lumivex {

// `run` shows the filled window (tests); empty: a modal run.
LUMIVEX_APP_EXPORT PsfCommand ProgramPsfCommand(std::function<void(CDlgPsf&)> run = {});

}  // namespace lumivex
