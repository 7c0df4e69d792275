#include "qord01/ReplayDialogs.h"

#include "qord01/BrightContModel.h"
#include "qord01/ColorBalanceModel.h"
#include "qord01/ColorLevelBalanceModel.h"
#include "qord01/ColorMatrixModel.h"
#include "qord01/LevelDialogHost.h"
#include "qord01/ToneCurveDialogHost.h"

#include "qordcm/Script.h"

namespace lumivex::dlg {

const std::vector<ReplayRow>& ReplayDialogs() {
    static const std::vector<ReplayRow> rows = {
        {LevelModel::kCommand, [] { return std::make_unique<LevelDialogHost>(); }, LevelModel::kOperation,
         [](const CZylImage& image, const ImageParameters& params) {
             LevelModel model;
             model.Init(image, 0, 256);
             model.SetImageParameters(params);
             return model.ScriptLine();
         }},
        {ToneCurveDialogModel::kCommand, [] { return std::make_unique<ToneCurveDialogHost>(); }},
        {BrightContModel::kCommand, [] { return std::make_unique<BrightContHost>(); }, nullptr, {}, true},
        {ColorBalanceModel::kCommand, [] { return std::make_unique<ColorBalanceHost>(); }, nullptr, {}, true},
        {ColorLevelBalanceModel::kCommand, [] { return std::make_unique<ColorLevelBalanceHost>(); }, nullptr, {}, true},
        {ColorMatrixModel::kCommand, [] { return std::make_unique<ColorMatrixHost>(); }, nullptr, {}, true},
    };
    return rows;
}

const ReplayRow* FindReplayDialog(const std::string& command) {
    for (const ReplayRow& row : ReplayDialogs())
        if (CScript::Same(row.command, command)) return &row;
    return nullptr;
}

const ReplayRow* FindEditDialog(const std::string& operation) {
    for (const ReplayRow& row : ReplayDialogs())
        if (row.operation && row.edit && operation == row.operation) return &row;
    return nullptr;
}

}  // namespace lumivex::dlg
