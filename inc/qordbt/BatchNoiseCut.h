// The batch hot and cool pixel removal without a user interface: every
// listed open image is corrected in place by the defective-pixel correction,
// the plain form or, on a monochrome dialog image with the colour-filter
// option, the colour-filter form with one pattern for the whole list. The
// settings are shared with the single-image dialog ("Dialog\NoiseCut").
#pragma once

#include "qordbt_core/Export.h"

#include "qordbt/BatchFrame.h"

#include <memory>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex::bt {

// Said at the end of a run that left images as they were because the
// correction could not be made on them (%s: their names, each followed by
// a line feed).
inline constexpr const char* kNotProcessedText = "以下の画像にはこの処理を行えないため、変更していません。\n%s";

class QORDBT_CORE_EXPORT BatchNoiseCut {
public:
    static constexpr const char* kSection = "Dialog\\NoiseCut";
    static constexpr const char* kPositionSection = "Dialog\\BatchNoiseCut";

    explicit BatchNoiseCut(std::shared_ptr<CVmManager> manager);

    BatchFrame& Frame() noexcept { return frame_; }
    // The image the dialog was opened on: it rules the colour-filter choice.
    void SetDialogImage(const CZylImage* image) noexcept { image_ = image; }

    double m_dThresholdCool = 10, m_dThresholdHot = 10;  // percent
    int m_bCool = 1, m_bHot = 1, m_bCFA = 1;
    int m_nCFAAuto = 0;  // 0 automatic, 1 manual
    int m_nCFA = 1;      // a CFAPattern value
    double m_dRadius = 1;

    // A typed threshold kept within 0 to 200; the slider shows at most 100.
    static double ClampThreshold(double value);
    static int SliderPosition(double threshold);
    // A spin step: up for a change of 0 or below, down above 0.
    static double Spin(double threshold, int delta);

    // The pattern texts in the combo's (sorted) order: the Bayer patterns,
    // and the honeycomb ones when the dialog's image is a honeycomb image;
    // a stored honeycomb pattern then falls back to RGGB without them.
    std::vector<std::string> ComboTexts();
    // The position of the pattern's text among `texts` (RGGB's when the
    // pattern has none), or `current` when no entry has it.
    int CFAToComboIndex(const std::vector<std::string>& texts, int current) const;
    // The pattern of a combo text; false with the pattern unchanged when no
    // table entry has that text.
    bool GetCFA(const std::string& text);

    // The colour-filter controls by the dialog's image.
    struct FilterEnabling {
        bool option = false, automatic = false, manual = false, pattern = false;
    };
    FilterEnabling UpdateFilter();
    // Whether the colour-filter form applies.
    bool UsesCFA() const;

    // The checks of the OK press (a listed document in history editing,
    // neither side chosen); true to go on.
    bool CheckValue();
    // Corrects every listed image; one the chosen form cannot take (a colour
    // image under the colour-filter form) or whose correction failed is left
    // as it was, unmarked, and named when the run ends. False when the run
    // ended early (out of memory, abort).
    bool Run();

    void UpdateRegistry(int save);

private:
    bool Detect(int& pattern) const;

    BatchFrame frame_;
    const CZylImage* image_ = nullptr;
};

}  // namespace lumivex::bt
