// The exception of a parameter value an operation refuses.
#include "qorimg/RefusedParameter.h"

namespace lumivex {

RefusedParameter::RefusedParameter(const std::string& parameter, const std::string& text)
    : std::length_error(text), parameter_(std::make_shared<const std::string>(parameter)) {}

RefusedParameter::~RefusedParameter() = default;

}  // namespace lumivex
