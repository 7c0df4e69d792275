#include "qord01/ReplayDialogs.h"

#include "qord01/BrightContModel.h"
#include "qord01/ColorBalanceModel.h"
#include "qord01/ColorLevelBalanceModel.h"
#include "qord01/ColorMatrixModel.h"
#include "qord01/LevelDialogHost.h"

#include "qordcm/Script.h"

namespace lumivex::dlg {

const std::vector<ReplayRow>& ReplayDialogs() {
    static const std::vector<ReplayRow> rows = {
        {LevelModel::kCommand, [] { return std::make_unique<LevelDialogHost>(); }},
        {BrightContModel::kCommand, [] { return std::make_unique<BrightContHost>(); }, true},
        {ColorBalanceModel::kCommand, [] { return std::make_unique<ColorBalanceHost>(); }, true},
        {ColorLevelBalanceModel::kCommand, [] { return std::make_unique<ColorLevelBalanceHost>(); }, true},
        {ColorMatrixModel::kCommand, [] { return std::make_unique<ColorMatrixHost>(); }, true},
    };
    return rows;
}

const ReplayRow* FindReplayDialog(const std::string& command) {
    for (const ReplayRow& row : ReplayDialogs())
        if (CScript::Same(row.command, command)) return &row;
    return nullptr;
}

}  // namespace lumivex::dlg
