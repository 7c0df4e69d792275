// The PSF measurement's result without a toolkit: the texts of the count
// ("%d") and of the median and mean radii ("%.3f", "C" locale), and the
// applying of one of them as the "Sigma" setting of the four dialogs that
// restore images. A text that is not a number (the measurement shows "－"
// when it has no value) cannot be applied, so no unusable radius is
// stored.
#pragma once

#include "qord01_core/Export.h"

#include <string>

namespace lumivex::dlg {

class QORD01_CORE_EXPORT PsfResultModel {
public:
    static constexpr const char* kSection = "Dialog\\Psf";
    static constexpr const char* kTargets[4] = {"Dialog\\WienerFilter", "Dialog\\LucyMethod", "Dialog\\Mem",
                                                "Dialog\\Deconv"};
    static constexpr int kMsgApplied = 8167;

    std::string count;
    std::string mean;
    std::string median;

    static std::string CountText(int n);
    static std::string ValueText(double v);
    // A finite number written in the "C" locale, nothing else.
    static bool Usable(const std::string& text);
    // Writes the text verbatim into the four sections; the message to
    // show, or empty when the text is not usable or a write failed.
    [[nodiscard]] static std::string Apply(const std::string& text);
};

}  // namespace lumivex::dlg
