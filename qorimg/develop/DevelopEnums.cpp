// The enumerations the development and defect records store by name.
// Registered while the library loads, on the loading (main) thread, before
// anything can read the registry or replay a step.
#include "qorcim/CFAPattern.h"
#include "qorcim/EnumManager.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ImgHoneyCombToRgb.h"

namespace {

__attribute__((constructor(102))) void QorImgRegisterDevelopEnums() {
    using lumivex::EnumManager;
    EnumManager::define<CFAPattern>("CFAPattern")
        ->add("NONE", CFAPattern::NONE)
        .add("RGGB", CFAPattern::RGGB)
        .add("GRBG", CFAPattern::GRBG)
        .add("BGGR", CFAPattern::BGGR)
        .add("GBRG", CFAPattern::GBRG)
        .add("GMYC", CFAPattern::GMYC)
        .add("HC_BGRG", CFAPattern::HC_BGRG)
        .add("HC_RGBG", CFAPattern::HC_RGBG)
        .add("HC_GBGR", CFAPattern::HC_GBGR)
        .add("HC_GRGB", CFAPattern::HC_GRGB);
    EnumManager::define<eBAYER_DISPOSEMETHOD>("BayerDisposeMethod")
        ->add("NORMAL", eBAYER_DISPOSEMETHOD::NORMAL)
        .add("ROUNDUP", eBAYER_DISPOSEMETHOD::ROUNDUP);
    EnumManager::define<eBAYER_ROUNDUPGMETHOD>("BayerRoundUpGMethod")
        ->add("G1", eBAYER_ROUNDUPGMETHOD::G1)
        .add("G2", eBAYER_ROUNDUPGMETHOD::G2)
        .add("AVERAGE", eBAYER_ROUNDUPGMETHOD::AVERAGE)
        .add("MIN", eBAYER_ROUNDUPGMETHOD::MIN)
        .add("MAX", eBAYER_ROUNDUPGMETHOD::MAX);
    EnumManager::define<eHONEYCOMB_DIRECT>("HoneycombDirection")
        ->add("DEFAULT", HONEYCOMB_DIRECT_DEFAULT)
        .add("VERTICAL", HONEYCOMB_DIRECT_VERTICAL)
        .add("HORIZONTAL", HONEYCOMB_DIRECT_HORZONTAL)
        .add("BOTH", HONEYCOMB_DIRECT_BOTH);
}

}  // namespace
