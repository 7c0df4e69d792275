/*
 * Keeps two tables that pair a class name with a function creating an object of that class, so
 * that code elsewhere can list dialogs or create one by name without including its header.
 * Dialogs() serves the main set and Questions() a separate one with its own row type. Both hand
 * out a reference to a constant table that is filled on the first call and then shared by all
 * callers. The long include list is needed because std::make_unique must see each complete class.
 */
#include "qord01/qt/Dialogs.h"

#include "qord01/qt/DlgAutoLevel.h"
#include "qord01/qt/DlgBayerToRgb.h"
#include "qord01/qt/DlgBkgSmooth.h"
#include "qord01/qt/DlgAutoStretch.h"
#include "qord01/qt/DlgBright.h"
#include "qord01/qt/DlgColorBalance.h"
#include "qord01/qt/DlgColorScroll.h"
#include "qord01/qt/DlgFalseColorCut.h"
#include "qord01/qt/DlgHueAdjustment.h"
#include "qord01/qt/DlgLabColorEnhance.h"
#include "qord01/qt/DlgColorLevelBalance.h"
#include "qord01/qt/DlgColorMatrix.h"
#include "qord01/qt/DlgDigitalDvlp.h"
#include "qord01/qt/DlgFalseColor.h"
#include "qord01/qt/DlgComposit.h"
#include "qord01/qt/DlgMosaic.h"
#include "qord01/qt/DlgRgbCmpst.h"
#include "qord01/qt/DlgLrgbCmpst.h"
#include "qord01/qt/DlgExpansion.h"
#include "qord01/qt/DlgCalculate.h"
#include "qord01/qt/DlgResize.h"
#include "qord01/qt/DlgResolution.h"
#include "qord01/qt/DlgRotate.h"
#include "qord01/qt/DlgScrollBinning.h"
#include "qord01/qt/DlgSharp.h"
#include "qord01/qt/DlgBlur.h"
#include "qord01/qt/DlgCustom.h"
#include "qord01/qt/DlgFourier.h"
#include "qord01/qt/DlgPhaseOnly.h"
#include "qord01/qt/DlgMinMaxFilter.h"
#include "qord01/qt/DlgEdgeContour.h"
#include "qord01/qt/DlgRotationalGradient.h"
#include "qord01/qt/DlgMultiBandSharp.h"
#include "qord01/qt/DlgSmartMBUSM.h"
#include "qord01/qt/DlgWavelet.h"
#include "qord01/qt/DlgNoiseCut.h"
#include "qord01/qt/DlgLabDenoise.h"
#include "qord01/qt/DlgGuideErrorCanceller.h"
#include "qord01/qt/DlgNebulaSmooth.h"
#include "qord01/qt/DlgNlMeansDenoise.h"
#include "qord01/qt/DlgMakeMask.h"
#include "qord01/qt/DlgStarRemoval.h"
#include "qord01/qt/DlgRcAstro.h"
#include "qord01/qt/DlgStarSharp.h"
#include "qord01/qt/DlgStarEnhance.h"
#include "qord01/qt/DlgSelfFlat.h"
#include "qord01/qt/DlgFlat.h"
#include "qord01/qt/DlgLevel.h"
#include "qord01/qt/DlgToneCurve.h"
#include "qord01/qt/LevelConfirmations.h"
#include "qord01/qt/DlgPinpointToneCurve.h"
#include "qord01/qt/DlgReduceTone.h"
#include "qord01/qt/DlgColorNoiseCut.h"
#include "qord01/qt/DlgDustRemoval.h"
#include "qord01/qt/DlgHAlpha.h"

namespace lumivex::dlg {

// Adding a dialog takes its include above and a row here, and the class must be constructible
// without arguments. The compiler does not compare the quoted name with the type in the lambda, so
// both must be changed together when a class is renamed. Nothing here rejects a duplicate name
// either. Row names and header names do not match one to one: CDlgScroll, CDlgSoftBinning,
// CDlgLaplacian and CDlgContour, for example, have no include of their own name, so look for the
// class rather than the file.
const std::vector<DialogRow>& Dialogs() {
    // Filling the table runs no dialog constructor; a dialog comes into being only when its row's
    // function is called, and each call returns a new object owned by the caller. The static is
    // initialised on first use, once even if several threads arrive together, so other static
    // objects may call this during start-up. Each lambda returns a unique_ptr to its own class, so
    // the row's function type has to convert that result to a common one; a plain function pointer
    // could not hold them all.
    static const std::vector<DialogRow> rows = {
        {"CDlgLevel", [] { return std::make_unique<CDlgLevel>(); }},
        {"CDlgAutoLevel", [] { return std::make_unique<CDlgAutoLevel>(); }},
        {"CDlgToneCurve", [] { return std::make_unique<CDlgToneCurve>(); }},
        {"CDlgBright", [] { return std::make_unique<CDlgBright>(); }},
        {"CDlgDigitalDvlp", [] { return std::make_unique<CDlgDigitalDvlp>(); }},
        {"CDlgBkgSmooth", [] { return std::make_unique<CDlgBkgSmooth>(); }},
        {"CDlgAutoStretch", [] { return std::make_unique<CDlgAutoStretch>(); }},
        {"CDlgColorBalance", [] { return std::make_unique<CDlgColorBalance>(); }},
        {"CDlgHueAdjustment", [] { return std::make_unique<CDlgHueAdjustment>(); }},
        {"CDlgColorScroll", [] { return std::make_unique<CDlgColorScroll>(); }},
        {"CDlgFalseColorCut", [] { return std::make_unique<CDlgFalseColorCut>(); }},
        {"CDlgLabColorEnhance", [] { return std::make_unique<CDlgLabColorEnhance>(); }},
        {"CDlgLabColorEnhanceHg", [] { return std::make_unique<CDlgLabColorEnhanceHg>(); }},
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
        {"CDlgFlat", [] { return std::make_unique<CDlgFlat>(); }},
        {"CDlgFalseColor", [] { return std::make_unique<CDlgFalseColor>(); }},
        {"CDlgPinpointToneCurve", [] { return std::make_unique<CDlgPinpointToneCurve>(); }},
        {"CDlgReduceTone", [] { return std::make_unique<CDlgReduceTone>(); }},
        {"CDlgColorNoiseCut", [] { return std::make_unique<CDlgColorNoiseCut>(); }},
        // The program hands the document's selection over through its own adaptor.
        {"CDlgDustRemoval", [] { return std::make_unique<CDlgDustRemoval>(); }},
        {"CDlgHAlpha", [] { return std::make_unique<CDlgHAlpha>(); }},
        {"CDlgBlur", [] { return std::make_unique<CDlgBlur>(); }},
        {"CDlgCustom", [] { return std::make_unique<CDlgCustom>(); }},
        // The new document goes to the active image's memory manager, the document's.
        {"CDlgFourier", [] { return std::make_unique<CDlgFourier>(); }},
        {"CDlgPhaseOnly", [] { return std::make_unique<CDlgPhaseOnly>(); }},
        {"CDlgMinMaxFilter", [] { return std::make_unique<CDlgMinMaxFilter>(); }},
        {"CDlgLaplacian", [] { return std::make_unique<CDlgLaplacian>(); }},
        {"CDlgContour", [] { return std::make_unique<CDlgContour>(); }},
        {"CDlgRotationalGradient", [] { return std::make_unique<CDlgRotationalGradient>(); }},
        {"CDlgMultiBandSharp", [] { return std::make_unique<CDlgMultiBandSharp>(); }},
        {"CDlgSmartMBUSM", [] { return std::make_unique<CDlgSmartMBUSM>(); }},
        // The buffer goes to the target image's memory manager, the document's.
        {"CDlgWavelet", [] { return std::make_unique<CDlgWavelet>(); }},
        {"CDlgGuideErrorCanceller", [] { return std::make_unique<CDlgGuideErrorCanceller>(); }},
        {"CDlgNebulaSmooth", [] { return std::make_unique<CDlgNebulaSmooth>(); }},
        {"CDlgNlMeansDenoise", [] { return std::make_unique<CDlgNlMeansDenoise>(); }},
        {"CDlgStarRemoval", [] { return std::make_unique<CDlgStarRemoval>(); }},
        {"CDlgBlurXTerminator", [] { return std::make_unique<CDlgBlurXTerminator>(); }},
        {"CDlgStarXTerminator", [] { return std::make_unique<CDlgStarXTerminator>(); }},
        {"CDlgNoiseXTerminator", [] { return std::make_unique<CDlgNoiseXTerminator>(); }},
        {"CDlgStarSharp", [] { return std::make_unique<CDlgStarSharp>(); }},
        {"CDlgStarEnhance", [] { return std::make_unique<CDlgStarEnhance>(); }},
        {"CDlgComposit", [] { return std::make_unique<CDlgComposit>(); }},
        {"CDlgMosaic", [] { return std::make_unique<CDlgMosaic>(); }},
        {"CDlgRgbCmpst", [] { return std::make_unique<CDlgRgbCmpst>(); }},
        {"CDlgCmyComposit", [] { return std::make_unique<CDlgCmyComposit>(); }},
        {"CDlgLrgbCmpst", [] { return std::make_unique<CDlgLrgbCmpst>(); }},
        {"CDlgExpansion", [] { return std::make_unique<CDlgExpansion>(); }},
        {"CDlgMakeMask", [] { return std::make_unique<CDlgMakeMask>(); }},
    };
    // Returned by reference, so no rows are copied. As the vector is const and never grows,
    // pointers and references to its rows stay valid until static objects are destroyed at program
    // exit.
    return rows;
}

// CDlgGetAutoLevelValue is listed here and not in Dialogs(), so code that walks the main table
// does not meet it, and a search by name has to choose the right table.
const std::vector<QuestionRow>& Questions() {
    // The same pattern as in Dialogs(): the row holds a function, not a finished object, so asking
    // for the table creates no question and every call of the function gives a fresh one, with no
    // state left from the last.
    static const std::vector<QuestionRow> rows = {
        {"CDlgGetAutoLevelValue", [] { return std::make_unique<CDlgGetAutoLevelValue>(); }},
    };
    return rows;
}

}  // namespace lumivex::dlg
