// The scripting module's own refusal: a script asked for something the
// module does not do (an unsupported file type, images of unequal size).
// Scripts see it as lumivex.LumivexException, a direct subclass of
// Exception, with the message unchanged.
#pragma once

#include "lumivex_python/Export.h"

#include <exception>
#include <string>
#include <utility>

namespace lumivex {

class LUMIVEX_PYTHON_EXPORT LumivexException : public std::exception {
public:
    // message is UTF-8.
    explicit LumivexException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

}  // namespace lumivex
