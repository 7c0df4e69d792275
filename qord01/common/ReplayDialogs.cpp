/*
 * Maps script command names and recorded operation names to the objects that carry them out. One
 * table pairs commands with dialog hosts, and some of its rows can also rebuild a script line from
 * the recorded parameters of an earlier step. A second table pairs commands that have no dialog
 * host with runner objects. Both are built on first use and stay unchanged afterwards, so the row
 * pointers returned by the lookups remain valid. The lookups return null for an unknown name,
 * which the caller must check.
 */
#include "qord01/ReplayDialogs.h"

#include "qord01/BayerToRgbModel.h"
#include "qord01/BkgSmoothModel.h"
#include "qord01/AutoStretchModel.h"
#include "qord01/BrightContModel.h"
#include "qord01/DigitalDevelopModel.h"
#include "qord01/HotCoolPixelModel.h"
#include "qord01/CalculateModel.h"
#include "qord01/CompositeModel.h"
#include "qord01/MosaicModel.h"
#include "qord01/ColorBalanceModel.h"
#include "qord01/ColorShiftModel.h"
#include "qord01/FalseColorCutModel.h"
#include "qord01/HueAdjustModel.h"
#include "qord01/LabEnhanceModel.h"
#include "qord01/ColorLevelBalanceModel.h"
#include "qord01/ColorMatrixModel.h"
#include "qord01/LabDenoiseModel.h"
#include "qord01/NebulaSmoothModel.h"
#include "qord01/NlMeansModel.h"
#include "qord01/MakeMaskModel.h"
#include "qord01/StarRemovalModel.h"
#include "qord01/RcAstroDialogModel.h"
#include "qord01/GuideErrorModel.h"
#include "qord01/StarSharpModel.h"
#include "qord01/StarEnhanceModel.h"
#include "qord01/LevelDialogHost.h"
#include "qord01/PseudoColorModel.h"
#include "qord01/QorProc.h"
#include "qord01/QorSelection.h"
#include "qord01/ResizeModel.h"
#include "qord01/ResolutionModel.h"
#include "qord01/RotateModel.h"
#include "qord01/ScrollBinningModels.h"
#include "qord01/SharpModel.h"
#include "qord01/DeconvModel.h"
#include "qord01/SelfFlatModel.h"
#include "qord01/ToneCurveDialogHost.h"
#include "qord01/PinpointModel.h"
#include "qord01/ReduceToneModel.h"
#include "qord01/NoiseCutModel.h"
#include "qord01/DustRemovalModel.h"
#include "qord01/HAlphaModel.h"
#include "qord01/BlurModel.h"
#include "qord01/MinMaxModel.h"
#include "qord01/EdgeContourModels.h"
#include "qord01/RotationalGradientModel.h"
#include "qord01/MultiBandSharpModel.h"
#include "qord01/SmartMbusmModel.h"
#include "qord01/WaveletModel.h"
#include "qord01/FlatModel.h"
#include "qord01/CustomFilterModel.h"
#include "qord01/PixelMappingModel.h"

#include "qordcm/Script.h"

namespace lumivex::dlg {
namespace {

// The line of an RC-Astro step being edited: its parameters over the
// tool's defaults.
template <class Model>
std::string RcAstroEditLine(const CZylImage&, const ImageParameters& params) {
    // A new model for each call starts from its defaults, so values from an earlier edit cannot
    // leak into this line. The image parameter is unnamed and unused, but it must stay because the
    // table stores this function beside others that need the image.
    Model model;
    model.SetImageParameters(params);
    return model.SetCmd();
}

}  // namespace

// Replay and editing both search this one table, so a new dialog becomes known to them by adding a
// row. The vector is a function-local static: C++ builds it once, even when several threads call
// at the same time, and the models' constants are read at that first call.
const std::vector<ReplayRow>& ReplayDialogs() {
    // Each row gives the command, a factory, and optionally the operation name and the function
    // that rebuilds the line. A null operation with an empty function means the step can be
    // replayed by command but not reopened from its recorded parameters. Fields left out at the
    // end of a row take the defaults of ReplayRow, as in the tone curve row. The factories create
    // a new host per call, so two steps with the same command share no state. Two commands may
    // lead to one host class, as with RotationalGradientModel.
    static const std::vector<ReplayRow> rows = {
        {LevelModel::kCommand, [] { return std::make_unique<LevelDialogHost>(); }, LevelModel::kOperation,
         [](const CZylImage& image, const ImageParameters& params) {
             // The model is set up from the image first and then receives the recorded parameters,
             // so the recorded values are applied last and decide the line.
             LevelModel model;
             model.Init(image, 0, 256);
             model.SetImageParameters(params);
             return model.ScriptLine();
         }},
        {ToneCurveDialogModel::kCommand, [] { return std::make_unique<ToneCurveDialogHost>(); }},
        {AutoStretchModel::kCommand, [] { return std::make_unique<AutoStretchHost>(); }, nullptr, {}, true},
        {BrightContModel::kCommand, [] { return std::make_unique<BrightContHost>(); }, nullptr, {}, true},
        {DigitalDevelopModel::kCommand, [] { return std::make_unique<DigitalDevelopHost>(); },
         DigitalDevelopModel::kOperation,
         [](const CZylImage& image, const ImageParameters& params) {
             DigitalDevelopModel model;
             // The starting channel is fixed before the parameters are applied, so it does not
             // depend on what the model starts with.
             model.channel = 0;
             // The channel to write comes out of applying the parameters, so this has to be a
             // statement of its own ahead of ScriptLine. Inside one call the order of evaluation
             // would not be guaranteed.
             const int channel = model.SetImageParameters(params, image);
             // The number of planes comes from the image being edited and not from the recorded
             // parameters, so this row needs the image as well.
             return model.ScriptLine(image.GetPlanes(), channel);
         },
         true},
        {ColorBalanceModel::kCommand, [] { return std::make_unique<ColorBalanceHost>(); }, nullptr, {}, true},
        {HueAdjustModel::kCommand, [] { return std::make_unique<HueAdjustHost>(); }, HueAdjustModel::kOperation,
         [](const CZylImage&, const ImageParameters& params) {
             // The line depends on the recorded parameters alone. Whatever they do not set keeps
             // the value of a newly made model.
             HueAdjustModel model;
             model.SetImageParameters(params);
             return model.ScriptLine();
         },
         true},
        {ColorShiftModel::kCommand, [] { return std::make_unique<ColorShiftHost>(); }, ColorShiftModel::kOperation,
         [](const CZylImage&, const ImageParameters& params) {
             // Static type matters here: each row names its own model class, because the models
             // are used directly and not through a shared base.
             ColorShiftModel model;
             model.SetImageParameters(params);
             return model.ScriptLine();
         },
         true},
        {FalseColorCutModel::kCommand, [] { return std::make_unique<FalseColorCutHost>(); },
         FalseColorCutModel::kOperation,
         [](const CZylImage&, const ImageParameters& params) {
             FalseColorCutModel model;
             model.SetImageParameters(params);
             return model.ScriptLine();
         },
         true},
        {LabEnhanceModel::kCommand, [] { return std::make_unique<LabEnhanceHost>(); }, LabEnhanceModel::kOperation,
         [](const CZylImage&, const ImageParameters& params) {
             LabEnhanceModel model;
             model.SetImageParameters(params);
             return model.ScriptLine();
         },
         true},
        {BkgSmoothModel::kCommand, [] { return std::make_unique<BkgSmoothHost>(); }, nullptr, {}, true},
        {ColorLevelBalanceModel::kCommand, [] { return std::make_unique<ColorLevelBalanceHost>(); }, nullptr, {}, true},
        {ColorMatrixModel::kCommand, [] { return std::make_unique<ColorMatrixHost>(); }, nullptr, {}, true},
        {CalculateModel::kCommand, [] { return std::make_unique<CalculateDialogHost>(); }, nullptr, {}, true},
        {ResolutionModel::kCommand, [] { return std::make_unique<ResolutionDialogHost>(); }, nullptr, {}, true},
        {ResizeModel::kCommand, [] { return std::make_unique<ResizeDialogHost>(); }, nullptr, {}, true},
        {RotateModel::kCommand, [] { return std::make_unique<RotateDialogHost>(); }, nullptr, {}, true},
        {ScrollModel::kCommand, [] { return std::make_unique<ScrollDialogHost>(); }, nullptr, {}, true},
        {BayerToRgbModel::kCommand, [] { return std::make_unique<BayerToRgbHost>(); }, nullptr, {}, true},
        {SoftBinningModel::kCommand, [] { return std::make_unique<SoftBinningDialogHost>(); }, nullptr, {}, true},
        {SharpModel::kCommand, [] { return std::make_unique<SharpHost>(); }, nullptr, {}, true},
        {HotCoolPixelModel::kCommand, [] { return std::make_unique<HotCoolPixelHost>(); }, nullptr, {}, true},
        {LabDenoiseModel::kCommand, [] { return std::make_unique<LabDenoiseHost>(); }, nullptr, {}, true},
        {SelfFlatModel::kCommand, [] { return std::make_unique<SelfFlatHost>(); }, nullptr, {}, true},
        {PseudoColorModel::kCommand, [] { return std::make_unique<PseudoColorHost>(); }, PseudoColorModel::kOperation,
         [](const CZylImage&, const ImageParameters& params) {
             // The model is local to the call and ends with it; only the finished text leaves the
             // function, so no host has to exist while the line is built.
             PseudoColorModel model;
             model.SetImageParameters(params);
             return model.ScriptLine();
         },
         true},
        {PinpointModel::kCommand, [] { return std::make_unique<PinpointHost>(); }, nullptr, {}, true},
        {ReduceToneModel::kCommand, [] { return std::make_unique<ReduceToneHost>(); }, ReduceToneModel::kOperation,
         [](const CZylImage&, const ImageParameters& params) {
             ReduceToneModel model;
             model.SetImageParameters(params);
             return model.ScriptLine();
         },
         true},
        {NoiseCutModel::kCommand, [] { return std::make_unique<NoiseCutHost>(); }, nullptr, {}, true},
        {DustRemovalModel::kCommand, [] { return std::make_unique<DustRemovalHost>(); }, nullptr, {}, true},
        {HAlphaModel::kCommand, [] { return std::make_unique<HAlphaHost>(); }, nullptr, {}, true},
        {BlurModel::kCommand, [] { return std::make_unique<BlurHost>(); }, nullptr, {}, true},
        {MinMaxModel::kCommand, [] { return std::make_unique<MinMaxHost>(); }, nullptr, {}, true},
        {LaplacianModel::kCommand, [] { return std::make_unique<LaplacianHost>(); }, nullptr, {}, true},
        {ContourModel::kCommand, [] { return std::make_unique<ContourHost>(); }, nullptr, {}, true},
        {RotationalGradientModel::kCommand,
         [] { return std::make_unique<RotationalGradientHost>(); },
         nullptr,
         {},
         true},
        {RotationalGradientModel::kOtherCommand,
         [] { return std::make_unique<RotationalGradientHost>(); },
         nullptr,
         {},
         true},
        {MultiBandSharpModel::kCommand, [] { return std::make_unique<MultiBandSharpHost>(); }, nullptr, {}, true},
        {SmartMbusmModel::kCommand, [] { return std::make_unique<SmartMbusmHost>(); }, nullptr, {}, true},
        {WaveletModel::kCommand, [] { return std::make_unique<WaveletHost>(); }, nullptr, {}, true},
        {NebulaSmoothModel::kCommand, [] { return std::make_unique<NebulaSmoothHost>(); }, nullptr, {}, true},
        {NlMeansModel::kCommand, [] { return std::make_unique<NlMeansHost>(); }, nullptr, {}, true},
        {StarRemovalModel::kCommand, [] { return std::make_unique<StarRemovalHost>(); }, nullptr, {}, true},
        {BxtModel::kTool.command, [] { return std::make_unique<RcAstroDialogHost>(std::make_unique<BxtModel>()); },
         "rc_astro_bxt", RcAstroEditLine<BxtModel>, true},
        {NxtModel::kTool.command, [] { return std::make_unique<RcAstroDialogHost>(std::make_unique<NxtModel>()); },
         "rc_astro_nxt", RcAstroEditLine<NxtModel>, true},
        {SxtModel::kTool.command, [] { return std::make_unique<RcAstroDialogHost>(std::make_unique<SxtModel>()); },
         "rc_astro_sxt", RcAstroEditLine<SxtModel>, true},
        {MakeMaskModel::kCommand, [] { return std::make_unique<MakeMaskHost>(); }, nullptr, {}, true},
        {GuideErrorModel::kCommand, [] { return std::make_unique<GuideErrorHost>(); }, nullptr, {}, true},
        {StarSharpModel::kCommand, [] { return std::make_unique<StarSharpHost>(); }, nullptr, {}, true},
        {StarEnhanceModel::kCommand, [] { return std::make_unique<StarEnhanceHost>(); }, nullptr, {}, true},
        {CompositeModel::kCommand, [] { return std::make_unique<CompositeDialogHost>(); }, nullptr, {}, true},
        {MosaicModel::kCommand, [] { return std::make_unique<MosaicDialogHost>(); }, nullptr, {}, true},
        {DeconvModel::kCommand, [] { return std::make_unique<DeconvHost>(); }, nullptr, {}, true},
        {FlatModel::kCommand, [] { return std::make_unique<FlatHost>(); }, nullptr, {}, true},
        {CustomFilterModel::kCommand, [] { return std::make_unique<CustomFilterHost>(); }, nullptr, {}, true},
        {PixelMappingModel::kCommand, [] { return std::make_unique<PixelMappingHost>(); }, nullptr, {}, true},
    };
    // Returned by reference so that the addresses of rows can be handed out. A copy would leave
    // the pointers from the find functions dangling.
    return rows;
}

// Goes through the rows in table order and returns the first match, so a second row with the same
// command would never be reached. Names are compared with CScript::Same, the comparison the script
// code uses for its own words, and not with plain equality.
const ReplayRow* FindReplayDialog(const std::string& command) {
    for (const ReplayRow& row : ReplayDialogs())
        if (CScript::Same(row.command, command)) return &row;
    return nullptr;
}

// Finds the row by the operation name recorded with a step, such as "rc_astro_bxt", not by the
// script command. The comparison is exact, unlike the one in FindReplayDialog.
const ReplayRow* FindEditDialog(const std::string& operation) {
    // The null test has to come first, because comparing a std::string with a null character
    // pointer is undefined. A row also needs its edit function, so a caller that gets a row can
    // call edit without testing it.
    for (const ReplayRow& row : ReplayDialogs())
        if (row.operation && row.edit && operation == row.operation) return &row;
    // Reached for steps that can be replayed but offer no editing, as well as for names the table
    // does not know.
    return nullptr;
}

// Holds commands that are run by a processing object and have no dialog host. The object type
// differs from the one in ReplayDialogs, so a caller has to search the two tables separately.
const std::vector<RunnerRow>& ReplayRunners() {
    // The lambda is called on the spot, which lets loops fill the vector while the finished table
    // is still const.
    static const std::vector<RunnerRow> rows = [] {
        std::vector<RunnerRow> made;
        // All these commands share one class. The factory does not pass the name on, so a new
        // CQorProc does not know from its construction which command it is to run; the caller has
        // to supply that. The names are string literals, so a row stays valid whether it keeps the
        // pointer or a copy.
        for (const char* command : {"Rotate180", "Rotate90", "Flip", "ToGrayscale", "ToColor", "InverseColor",
                                    "HistogramEq", "Crop", "AutoLevel", "LevelCutoff", "LevelZeroCutoff"})
            made.push_back({command, [] { return std::make_unique<CQorProc>(); }});
        // Selection and mask commands go to a class of their own. A name added to the wrong loop
        // would still be found, but would create the wrong kind of runner.
        for (const char* command : {"SetSelection", "ClearSelection", "SetMask", "ChangeMask", "ClearMask"})
            made.push_back({command, [] { return std::make_unique<CQorSelection>(); }});
        return made;
    }();
    return rows;
}

// Same first-match search as FindReplayDialog, over the runner table. The result points into the
// static table and must not be deleted.
const RunnerRow* FindReplayRunner(const std::string& command) {
    for (const RunnerRow& row : ReplayRunners())
        if (CScript::Same(row.command, command)) return &row;
    return nullptr;
}

}  // namespace lumivex::dlg
