// The dialogs this library offers the program: one row per dialog class,
// with the maker the program registers under the class name at start-up
// (RegisterQorDialog), so that this library never links the program.
#pragma once

#include "qord01/Export.h"

#include "qordcm/qt/QorImageDialog.h"

#include <functional>
#include <memory>
#include <vector>

namespace lumivex::dlg {

struct DialogRow {
    const char* dialogClass;
    std::function<std::unique_ptr<CQorImageDialog>()> make;
};

QORD01_EXPORT const std::vector<DialogRow>& Dialogs();

// The plain questions that a command asks before it runs, made as modal
// dialogs (answered 1 for OK, 2 for Cancel).
struct QuestionRow {
    const char* dialogClass;
    std::function<std::unique_ptr<lumivex::CQorDialog>()> make;
};

QORD01_EXPORT const std::vector<QuestionRow>& Questions();

}  // namespace lumivex::dlg
