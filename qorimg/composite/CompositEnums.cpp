// The enumerations the composites write into parameters and history, entered
// in the registry when the library loads so that every history step they
// record can be written and read back by name.
#include "qorcim/EnumManager.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ImgMosaic.h"

namespace {

__attribute__((constructor(200))) void RegisterCompositEnums() {
    lumivex::EnumManager::define<CImgComposit::Method>("StackingMethod")
        ->add("MEAN", CImgComposit::MEAN)
        .add("ADD", CImgComposit::ADD)
        .add("WEIGHTED_MEAN", CImgComposit::WEIGHTED_MEAN)
        .add("SUB", CImgComposit::SUB)
        .add("MUL", CImgComposit::MUL)
        .add("DIV", CImgComposit::DIV)
        .add("ABS_DIFF", CImgComposit::ABS_DIFF)
        .add("BRIGHTER", CImgComposit::BRIGHTER)
        .add("DARKER", CImgComposit::DARKER)
        .add("SCREEN", CImgComposit::SCREEN)
        .add("UNSCREEN", CImgComposit::UNSCREEN)
        .add("NBR", CImgComposit::NBR);
    lumivex::EnumManager::define<CImgMosaic::METHOD>("MosaicMethod")
        ->add("OVERLAP", CImgMosaic::OVERLAP)
        .add("TRANSPARENT", CImgMosaic::TRANSPARENT)
        .add("BRIGHT", CImgMosaic::BRIGHT)
        .add("DARK", CImgMosaic::DARK);
    // The interpolation method of a composite step is written by name too.
    lumivex::EnumManager::define<CInterp::Method>("InterpolationMethod")
        ->add("NONE", CInterp::NONE)
        .add("BILINEAR", CInterp::BILINEAR)
        .add("BICUBIC", CInterp::BICUBIC)
        .add("LANCZOS2", CInterp::LANCZOS2)
        .add("LANCZOS3", CInterp::LANCZOS3)
        .add("NEAREST", CInterp::NEAREST);
}

}  // namespace
