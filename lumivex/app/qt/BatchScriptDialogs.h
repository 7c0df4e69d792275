// The interpreter batch dialog of qordbt as the program's batch command
// dialog, its scripts loaded through the application's interpreter.
#pragma once

namespace lumivex {

// "CDlgBatchInterpreter" for command 23312; at start-up.
void RegisterBatchScriptDialogs();

}  // namespace lumivex
