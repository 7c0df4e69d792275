#include "qord01/ReplayDialogs.h"

#include "qord01/CalculateModel.h"
#include "qord01/LevelDialogHost.h"
#include "qord01/QorProc.h"
#include "qord01/ResizeModel.h"
#include "qord01/ResolutionModel.h"
#include "qord01/RotateModel.h"
#include "qord01/ScrollBinningModels.h"
#include "qord01/QorSelection.h"

#include "qordcm/Script.h"

namespace lumivex::dlg {

const std::vector<ReplayRow>& ReplayDialogs() {
    static const std::vector<ReplayRow> rows = {
        {LevelModel::kCommand, [] { return std::make_unique<LevelDialogHost>(); }},
        {CalculateModel::kCommand, [] { return std::make_unique<CalculateDialogHost>(); }},
        {ResolutionModel::kCommand, [] { return std::make_unique<ResolutionDialogHost>(); }},
        {ResizeModel::kCommand, [] { return std::make_unique<ResizeDialogHost>(); }},
        {RotateModel::kCommand, [] { return std::make_unique<RotateDialogHost>(); }},
        {ScrollModel::kCommand, [] { return std::make_unique<ScrollDialogHost>(); }},
        {SoftBinningModel::kCommand, [] { return std::make_unique<SoftBinningDialogHost>(); }},
    };
    return rows;
}

const ReplayRow* FindReplayDialog(const std::string& command) {
    for (const ReplayRow& row : ReplayDialogs())
        if (CScript::Same(row.command, command)) return &row;
    return nullptr;
}

const std::vector<RunnerRow>& ReplayRunners() {
    static const std::vector<RunnerRow> rows = [] {
        std::vector<RunnerRow> made;
        for (const char* command : {"Rotate180", "Rotate90", "Flip", "ToGrayscale", "ToColor", "InverseColor",
                                    "HistogramEq", "Crop", "AutoLevel", "LevelCutoff", "LevelZeroCutoff"})
            made.push_back({command, [] { return std::make_unique<CQorProc>(); }});
        for (const char* command : {"SetSelection", "ClearSelection", "SetMask", "ChangeMask", "ClearMask"})
            made.push_back({command, [] { return std::make_unique<CQorSelection>(); }});
        return made;
    }();
    return rows;
}

const RunnerRow* FindReplayRunner(const std::string& command) {
    for (const RunnerRow& row : ReplayRunners())
        if (CScript::Same(row.command, command)) return &row;
    return nullptr;
}

}  // namespace lumivex::dlg
