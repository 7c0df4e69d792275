// A run of an operation refused for the value of one of its parameters (a
// size beyond the largest the operation builds, say): a std::length_error,
// so a ValueError in scripts, that names the parameter, so that a replayed
// history can say which step's parameter stopped it.
#pragma once

#include "qorimg/Export.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace lumivex {

class QORIMG_EXPORT RefusedParameter : public std::length_error {
public:
    // `parameter`: the parameter's name as the history records it (empty
    // when the caller cannot tell); `text`: the whole message.
    RefusedParameter(const std::string& parameter, const std::string& text);
    ~RefusedParameter() override;
    RefusedParameter(const RefusedParameter&) noexcept = default;
    RefusedParameter& operator=(const RefusedParameter&) noexcept = default;

    const std::string& parameter() const noexcept { return *parameter_; }

private:
    // Shared, so that copies of the exception never allocate.
    std::shared_ptr<const std::string> parameter_;
};

}  // namespace lumivex
