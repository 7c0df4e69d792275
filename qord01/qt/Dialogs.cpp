#include "qord01/qt/Dialogs.h"

#include "qord01/qt/DlgAutoLevel.h"
#include "qord01/qt/DlgBayerToRgb.h"
#include "qord01/qt/DlgBkgSmooth.h"
#include "qord01/qt/DlgAutoStretch.h"
#include "qord01/qt/DlgBright.h"
#include "qord01/qt/DlgColorBalance.h"
#include "qord01/qt/DlgColorLevelBalance.h"
#include "qord01/qt/DlgColorMatrix.h"
#include "qord01/qt/DlgDigitalDvlp.h"
#include "qord01/qt/DlgFalseColor.h"
#include "qord01/qt/DlgComposit.h"
#include "qord01/qt/DlgMosaic.h"
#include "qord01/qt/DlgCalculate.h"
#include "qord01/qt/DlgResize.h"
#include "qord01/qt/DlgResolution.h"
#include "qord01/qt/DlgRotate.h"
#include "qord01/qt/DlgScrollBinning.h"
#include "qord01/qt/DlgSharp.h"
#include "qord01/qt/DlgNoiseCut.h"
#include "qord01/qt/DlgLabDenoise.h"
#include "qord01/qt/DlgSelfFlat.h"
#include "qord01/qt/DlgLevel.h"
#include "qord01/qt/DlgToneCurve.h"
#include "qord01/qt/LevelConfirmations.h"
#include "qord01/qt/DlgPinpointToneCurve.h"

namespace lumivex::dlg {

const std::vector<DialogRow>& Dialogs() {
    static const std::vector<DialogRow> rows = {
        {"CDlgLevel", [] { return std::make_unique<CDlgLevel>(); }},
        {"CDlgAutoLevel", [] { return std::make_unique<CDlgAutoLevel>(); }},
        {"CDlgToneCurve", [] { return std::make_unique<CDlgToneCurve>(); }},
        {"CDlgBright", [] { return std::make_unique<CDlgBright>(); }},
        {"CDlgDigitalDvlp", [] { return std::make_unique<CDlgDigitalDvlp>(); }},
        {"CDlgBkgSmooth", [] { return std::make_unique<CDlgBkgSmooth>(); }},
        {"CDlgAutoStretch", [] { return std::make_unique<CDlgAutoStretch>(); }},
        {"CDlgColorBalance", [] { return std::make_unique<CDlgColorBalance>(); }},
        {"CDlgColorLevelBalance", [] { return std::make_unique<CDlgColorLevelBalance>(); }},
        {"CDlgBayerToRgb", [] { return std::make_unique<CDlgBayerToRgb>(); }},
        {"CDlgColorMatrix", [] { return std::make_unique<CDlgColorMatrix>(); }},
        {"CDlgCalculate", [] { return std::make_unique<CDlgCalculate>(); }},
        {"CDlgResize", [] { return std::make_unique<CDlgResize>(); }},
        {"CDlgResolution", [] { return std::make_unique<CDlgResolution>(); }},
        {"CDlgRotate", [] { return std::make_unique<CDlgRotate>(); }},
        {"CDlgScroll", [] { return std::make_unique<CDlgScroll>(); }},
        {"CDlgSoftBinning", [] { return std::make_unique<CDlgSoftBinning>(); }},
        {"CDlgSharp", [] { return std::make_unique<CDlgSharp>(); }},
        {"CDlgNoiseCut", [] { return std::make_unique<CDlgNoiseCut>(); }},
        {"CDlgLabDenoise", [] { return std::make_unique<CDlgLabDenoise>(); }},
        {"CDlgSelfFlat", [] { return std::make_unique<CDlgSelfFlat>(); }},
        {"CDlgFalseColor", [] { return std::make_unique<CDlgFalseColor>(); }},
        {"CDlgPinpointToneCurve", [] { return std::make_unique<CDlgPinpointToneCurve>(); }},
        {"CDlgComposit", [] { return std::make_unique<CDlgComposit>(); }},
        {"CDlgMosaic", [] { return std::make_unique<CDlgMosaic>(); }},
    };
    return rows;
}

const std::vector<QuestionRow>& Questions() {
    static const std::vector<QuestionRow> rows = {
        {"CDlgGetAutoLevelValue", [] { return std::make_unique<CDlgGetAutoLevelValue>(); }},
    };
    return rows;
}

}  // namespace lumivex::dlg
