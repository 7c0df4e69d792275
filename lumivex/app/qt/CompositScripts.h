// The composite methods a user script registers, loaded by the application's
// interpreter (kept apart from the Qt sources: the interpreter's headers
// bring Python's).
#pragma once

#include <string>
#include <vector>

namespace lumivex {

class CInterpreter;

// The registered names in ascending order; none without an interpreter. A
// script that fails while it loads is reported ("Error occurred:" and the
// error) and gives none.
std::vector<std::string> LoadCompositMethodNames(CInterpreter* interpreter, const std::string& path);

}  // namespace lumivex
