// The built-in Python module "lumivex" of the program.
//
// PyInit_lumivex is the module's entry of the interpreter's built-in module
// table (CInterpreter's constructor); the interpreter calls it at the first
// "import lumivex", and the module is built from the operation registry as it
// stands then, so the catalogue is registered before. A step that fails
// gives a failed import with a Python exception set, never a crash.
//
// Members, in the order they are made: LumivexException, Progress, Image,
// the 33 enumeration classes, the submodules io, processing (with
// processing.inplace), summarize and flow; then, only when an application is
// set (ScriptingApplication.h), the application's classes and functions.
// Everything runs on the thread that holds the interpreter lock.
#pragma once

#include "lumivex/python/ScriptingApplication.h"
#include "lumivex_python/Export.h"

#include <pybind11/pybind11.h>

namespace lumivex {

// Fills the module with everything that does not need the application.
LUMIVEX_PYTHON_EXPORT void build_module_body(pybind11::module_& module);

}  // namespace lumivex

// The module's initialisation function: a new reference to the module, or
// null with a Python exception set.
extern "C" LUMIVEX_PYTHON_EXPORT PyObject* PyInit_lumivex();
