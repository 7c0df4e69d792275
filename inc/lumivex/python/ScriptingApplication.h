// The running program as the scripting module sees it. The module's
// application members exist only when an application is set before the
// module is imported; a process without one (the test host) gets the module
// without them. Set and read on the thread that runs Python.
#pragma once

#include "lumivex_python/Export.h"

namespace lumivex {

class LUMIVEX_PYTHON_EXPORT IApplication {
public:
    IApplication() = default;
    IApplication(const IApplication&) = delete;
    IApplication& operator=(const IApplication&) = delete;
    virtual ~IApplication() = default;
};

// The application the next import sees; null for none. Not owned.
LUMIVEX_PYTHON_EXPORT void SetScriptingApplication(IApplication* application) noexcept;
LUMIVEX_PYTHON_EXPORT IApplication* ScriptingApplication() noexcept;

}  // namespace lumivex
