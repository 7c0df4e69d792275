/*
 * Loads a script through the interpreter and converts its names from UTF-16 to UTF-8; a
 * std::exception ends in a message box, while other exception types reach the caller.
 */
#include "zylpyt/Interpreter.h"

#include "CompositScripts.h"

#include "platform/Utf16Text.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include <exception>
#include <filesystem>

namespace lumivex {

std::vector<std::string> LoadCompositMethodNames(CInterpreter* interpreter, const std::string& path) {
    std::vector<std::string> names;
    if (!interpreter) return names;
    try {
        auto scope = interpreter->loadCompositInterface(std::filesystem::path(path));
        for (const std::u16string& name : scope.names()) names.push_back(text::utf16_to_utf8(name));
    } catch (const std::exception& e) {
        (void)ShowMessage(std::string("Error occurred:\n") + e.what(), MB_OK);
        // A throw partway through the loop leaves earlier names in the list, so it is emptied.
        names.clear();
    }
    return names;
}

}  // namespace lumivex
