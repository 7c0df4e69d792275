// The exceptions of a parameter value an operation refuses.
#include "qorimg/RefusedParameter.h"

namespace lumivex {

// The name sits behind a shared pointer, so copying the exception while it is thrown or caught
// allocates no string.
ParameterRefusal::ParameterRefusal(const std::string& parameter)
    : parameter_(std::make_shared<const std::string>(parameter)) {}

ParameterRefusal::~ParameterRefusal() = default;

// The text goes to the standard exception and the name to ParameterRefusal, so a handler can catch
// either base.
RefusedParameter::RefusedParameter(const std::string& parameter, const std::string& text)
    : std::length_error(text), ParameterRefusal(parameter) {}

RefusedParameter::~RefusedParameter() = default;

RefusedChoice::RefusedChoice(const std::string& parameter, const std::string& text)
    : std::invalid_argument(text), ParameterRefusal(parameter) {}

RefusedChoice::~RefusedChoice() = default;

}  // namespace lumivex
