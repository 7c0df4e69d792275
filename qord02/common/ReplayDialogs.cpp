/*
 * Keeps a table of replay dialogs, pairing a command with a factory for its host, and looks rows
 * up by command.
 */
#include "qord02/ReplayDialogs.h"

#include "qorcim/VmManager.h"
#include "qord02/DarkFlatModel.h"
#include "qordcm/Script.h"

namespace lumivex::dlg {

const std::vector<ReplayRow>& CalibrationReplayDialogs() {
    static const std::vector<ReplayRow> rows = {
        {DarkFlatModel::kCommand,
         [] { return std::make_unique<DarkFlatHost>(CVmManager::Create()); },
         nullptr,
         {},
         true},
    };
    return rows;
}

const ReplayRow* FindCalibrationReplayDialog(const std::string& command) {
    for (const ReplayRow& row : CalibrationReplayDialogs())
        if (CScript::Same(row.command, command)) return &row;
    // Otherwise the pointer leads into the static table and stays valid.
    return nullptr;
}

}  // namespace lumivex::dlg
