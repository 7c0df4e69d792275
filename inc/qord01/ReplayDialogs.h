// The dialogs that replay a script line without a window, by the line's
// command word: the workflow runner's and dlgreplay's way to a dialog.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"
#include "qordcm/QorNoDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumivex::dlg {

struct ReplayRow {
    const char* command;
    std::function<std::unique_ptr<ImageDialogCore>()> make;
    // The history operation the dialog records, and the line it records
    // after reading that step's parameters on the image as the step left it
    // (editing a history step); rows without them cannot edit.
    const char* operation = nullptr;
    std::function<std::string(const CZylImage&, const ImageParameters&)> edit = {};
    // The dialog changes pixels: a replay gives it an empty undo image to
    // take the original into.
    bool changesPixels = false;
};

QORD01_CORE_EXPORT const std::vector<ReplayRow>& ReplayDialogs();
// The row of the command word (any case); null when none replays it.
QORD01_CORE_EXPORT const ReplayRow* FindReplayDialog(const std::string& command);
// The row whose dialog records this history operation (exact name).
QORD01_CORE_EXPORT const ReplayRow* FindEditDialog(const std::string& operation);

// The commands without a dialog, replayed by the dialog-less runners.
struct RunnerRow {
    const char* command;
    std::function<std::unique_ptr<CQorNoDialog>()> make;
};

QORD01_CORE_EXPORT const std::vector<RunnerRow>& ReplayRunners();
QORD01_CORE_EXPORT const RunnerRow* FindReplayRunner(const std::string& command);

}  // namespace lumivex::dlg
