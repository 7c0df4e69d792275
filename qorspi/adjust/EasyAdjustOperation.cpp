// The image-adjustment panel's easy adjustments as one operation by name.
#include "adjust/EasyAdjust.h"
#include "catalogue/Registrars.h"
#include "qorspi/Conventions.h"

#include "qorbtc/ImgProcAdjust.h"
#include "qorimg/ZylImage.h"

#include <array>

namespace lumivex::spi {

namespace {

// One row ties a parameter name to its place in the adjustment set: the group picks an array of
// entries and the slot is the index in it. Shadow and highlight, for example, are slots 0 and 1 of
// the same group.
struct NameRow {
    const char* name;
    eIMGPROCADJUST_DISP group;
    int slot;
};

// Parameter, group and slot of the adjustment set, in the order they are
// read.
constexpr std::array<NameRow, 14> kNames = {{
    {"auto_white_balance", IMGPROCADJUST_DISP_AUTOWHITEBALANCE, 0},
    {"red", IMGPROCADJUST_DISP_COLORLEVELBALANCE, 0},
    {"green", IMGPROCADJUST_DISP_COLORLEVELBALANCE, 1},
    {"blue", IMGPROCADJUST_DISP_COLORLEVELBALANCE, 2},
    {"shadow", IMGPROCADJUST_DISP_LEVELADJUST, 0},
    {"highlight", IMGPROCADJUST_DISP_LEVELADJUST, 1},
    {"self_flat", IMGPROCADJUST_DISP_SELFFLAT, 0},
    {"denoise", IMGPROCADJUST_DISP_NOISECUT, 0},
    {"ddp", IMGPROCADJUST_DISP_DDP, 0},
    {"tone_curve", IMGPROCADJUST_DISP_TONECURVE, 0},
    {"color", IMGPROCADJUST_DISP_MTXCOLOR, 0},
    {"star_sharp", IMGPROCADJUST_DISP_STARSHARP, 0},
    {"star_enhance", IMGPROCADJUST_DISP_STARENHANCE, 0},
    {"sharpness", IMGPROCADJUST_DISP_MBUSM, 0},
}};

}  // namespace

CImgProcAdjustInfo easy_adjustment_info(const CImgProcAdjust& engine, const ImageParameters& params) {
    // A copy, so the engine keeps its own set until the caller hands this one back.
    CImgProcAdjustInfo info = engine.GetImgProcAdjustInfo();
    // Has to come before the loop: parameters that are not given are skipped there and so keep the
    // default set here.
    info.SetDefaultAll();
    for (const auto& row : kNames) {
        if (!params.contains(row.name)) continue;
        CImgProcAdjustInfo::tagParamInfo* entry = info.GetParamInfoPtr(row.group);
        if (!entry) continue;
        if (row.group == IMGPROCADJUST_DISP_AUTOWHITEBALANCE) {
            // A value of another type or an unknown name keeps the default
            // (no white balance).
            const auto method = read_enum<AutoWhiteBalance>(params, row.name);
            // The method's number is shifted by a half, so a method with value 2 is stored as 2.5.
            entry[row.slot].dCurrent = method ? double(*method) + 0.5 : entry[row.slot].dDefault;
        } else {
            entry[row.slot].dCurrent = params.get(row.name).get_float64();
        }
    }
    return info;
}

// Runs a fresh engine for each call, so no setting passes from one run to the next. The order
// matters: constants first, then the adjustment set built from this engine, then the images and
// the set, and Do only after PreDo has accepted them.
Result execute_easy_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                               ImageProcExecuteContext*) {
    CImgProcAdjust engine;
    engine.Init();
    // The constants are read into a local copy, so they take effect only through the SetParamConst
    // call that follows.
    auto constants = engine.GetParamConst();
    (void)CImgProcAdjust::ReadRegistryParamConst(&constants, "PanelProcFrame");
    engine.SetParamConst(constants);
    const CImgProcAdjustInfo info = easy_adjustment_info(engine, params);
    (void)engine.SetImage(src, dst);
    engine.SetImgProcAdjustInfo(info);
    if (engine.PreDo(1) != CImgProcAdjust::PREDO_RESULT_OK) return Result::Failed;
    // The whole image, whatever partial rectangle the context carries.
    return engine.Do(nullptr, 0) ? Result::Success : Result::Failed;
}

void register_easy_adjustment_spec() {
    ImageProcParameterSet set;
    def_enum<AutoWhiteBalance>(set, "auto_white_balance", make_auto_white_balance_default());
    // Each name here, and auto_white_balance above, needs its row in kNames. A name without one
    // would be accepted by the registry and then ignored. The order may differ, as the lookup goes
    // by name.
    for (const char* name : {"red", "green", "blue", "self_flat", "shadow", "tone_curve", "highlight", "ddp", "color",
                             "sharpness", "star_sharp", "star_enhance", "denoise"})
        set.def_nullable(name, Type::Float64);
    registry().add_unary("easy_adjustment", set, UnaryFunction(execute_easy_adjustment), Edit::Editable);
}

}  // namespace lumivex::spi
