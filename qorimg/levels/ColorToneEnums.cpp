// The enumerations the colour and tone steps store by name. Registered
// while the library loads, on the loading (main) thread, before anything can
// read the registry or replay a step.
#include "qorcim/EnumManager.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"

namespace {

__attribute__((constructor(102))) void QorImgRegisterColorToneEnums() {
    using lumivex::EnumManager;
    EnumManager::define<ToneOffset>("ToneMode")
        ->add("NONE", ToneOffset::NONE)
        .add("MIN", ToneOffset::MIN)
        .add("VALUE", ToneOffset::VALUE);
    EnumManager::define<CImgFalseColor::Palette>("PseudoColorPalette")
        ->add("RAINBOW1", CImgFalseColor::RAINBOW1)
        .add("RAINBOW2", CImgFalseColor::RAINBOW2)
        .add("BLUE", CImgFalseColor::BLUE)
        .add("CYAN", CImgFalseColor::CYAN)
        .add("CINNABAR", CImgFalseColor::CINNABAR)
        .add("BLACK_BODY", CImgFalseColor::BLACK_BODY);
    EnumManager::define<CImgSeparation::SelectChannel>("SelectChannel")
        ->add("RED", CImgSeparation::RED)
        .add("GREEN", CImgSeparation::GREEN)
        .add("BLUE", CImgSeparation::BLUE)
        .add("CYAN", CImgSeparation::CYAN)
        .add("MAGENTA", CImgSeparation::MAGENTA)
        .add("YELLOW", CImgSeparation::YELLOW);
    EnumManager::define<CImgCalculation::Operator>("ArithmeticOperator")
        ->add("ADD", CImgCalculation::ADD)
        .add("SUB", CImgCalculation::SUB)
        .add("MUL", CImgCalculation::MUL)
        .add("DIV", CImgCalculation::DIV);
}

}  // namespace
