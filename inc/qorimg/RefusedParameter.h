// A run of an operation refused for the value of one of its parameters, as
// a replayed history can name it: the exception carries the parameter's
// name. A value beyond what the operation builds (a size, an iteration
// count) is a RefusedParameter, a std::length_error; a choice the operation
// cannot run (a resampling by NONE) a RefusedChoice, a
// std::invalid_argument. Both are a ValueError in scripts, and both are
// caught as their ParameterRefusal.
#pragma once

#include "qorimg/Export.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace lumivex {

class QORIMG_EXPORT ParameterRefusal {
public:
    // `parameter`: the parameter's name as the history records it (empty
    // when the caller cannot tell).
    explicit ParameterRefusal(const std::string& parameter);
    virtual ~ParameterRefusal();
    ParameterRefusal(const ParameterRefusal&) noexcept = default;
    ParameterRefusal& operator=(const ParameterRefusal&) noexcept = default;

    const std::string& parameter() const noexcept { return *parameter_; }

private:
    // Shared, so that copies of the exception never allocate.
    std::shared_ptr<const std::string> parameter_;
};

class QORIMG_EXPORT RefusedParameter : public std::length_error, public ParameterRefusal {
public:
    // `text`: the whole message.
    RefusedParameter(const std::string& parameter, const std::string& text);
    ~RefusedParameter() override;
    RefusedParameter(const RefusedParameter&) noexcept = default;
    RefusedParameter& operator=(const RefusedParameter&) noexcept = default;
};

class QORIMG_EXPORT RefusedChoice : public std::invalid_argument, public ParameterRefusal {
public:
    RefusedChoice(const std::string& parameter, const std::string& text);
    ~RefusedChoice() override;
    RefusedChoice(const RefusedChoice&) noexcept = default;
    RefusedChoice& operator=(const RefusedChoice&) noexcept = default;
};

}  // namespace lumivex
