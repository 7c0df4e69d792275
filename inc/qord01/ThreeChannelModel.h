// The colour composites of three single-channel sources (red, green, blue or
// cyan, magenta, yellow) without a window: each source's shift, rotation and
// size with their steps, the placements from reference points, the sizes
// from the points' distances, the four alignment methods, the settings, and
// the processing pass with its two check displays (the placed channels
// averaged, or their largest pairwise absolute difference).
//
// One model serves both dialogs; a ThreeChannelSet holds what differs.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/CompositeModel.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

struct QORD01_CORE_EXPORT ThreeChannelSet {
    const char* section;  // settings section
    const char* caption;  // window title
    std::array<const char*, 3> names;
    // The anchor of FixPos when the other two sources have as many points.
    std::array<int, 3> anchorOnTie;
    // The preview band follows the sources' memory policy (else the base's
    // default band).
    bool ownBand;
    // The changed-flag array goes to the operation.
    bool changedFlags;
    // The OK question for sources editing their history ("%s": the titles).
    const char* historyQuestion;
    bool cmy;

    static const ThreeChannelSet& Rgb();
    static const ThreeChannelSet& Cmy();
};

// The operation calls of the processing pass, replaced in tests.
class QORD01_CORE_EXPORT ThreeChannelCompose {
public:
    struct Placement {
        CZylImage* source;
        double shiftX, shiftY, rotation, size;
    };
    virtual ~ThreeChannelCompose();
    // CImgRgbCmpst::Do (scaled form) with an empty caption.
    virtual void Rgb(CZylImage* destination, const std::array<Placement, 3>& channels, int useCenter, int interpolation,
                     ImageProcExecuteContext* context, int* changed, int showProgress);
    // CImgCmyComposit::Do (scaled form), last argument 0.
    virtual void Cmy(CZylImage* destination, const std::array<Placement, 3>& channels, int useCenter, int interpolation,
                     ImageProcExecuteContext* context, int showProgress);
};

class QORD01_CORE_EXPORT ThreeChannelModel {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    static constexpr int kShiftKey = CompositeModel::kShiftKey;
    static constexpr int kControlKey = CompositeModel::kControlKey;
    static constexpr double kSizeMin = 0.01;
    static constexpr double kSizeMax = 10.0;
    static constexpr double kRotationLimit = 360.0;

    explicit ThreeChannelModel(const ThreeChannelSet& set) : set_(set) {}
    const ThreeChannelSet& Set() const noexcept { return set_; }

    std::array<double, 3> shiftX{0, 0, 0};
    std::array<double, 3> shiftY{0, 0, 0};
    std::array<double, 3> rotation{0, 0, 0};
    std::array<double, 3> size{1, 1, 1};
    std::array<ImagePtr, 3> sources;
    // Target of every alignment and shape of the check displays.
    ImagePtr reference;
    int alignment = -1;      // CAlignment::Method; -1 until the settings are read
    int interpolation = -1;  // CInterp::Method
    int positionDisplay = 0;
    int displayKind = -1;  // 0 average, 1 absolute difference
    // Set whenever a channel's source or placement changes; never cleared.
    std::array<int, 3> changed{0, 0, 0};

    // Every placement 0, every size 1.
    void ResetPlacements() noexcept;
    // False while any source is missing: nothing is processed then.
    bool Complete() const noexcept;
    // Every source has at least one reference point.
    bool AllHavePoints() const noexcept;
    // "サイズ調整(&Z)": every source has exactly two points.
    bool AutoSizeEnabled() const noexcept;
    // The two display-kind radios follow the position display.
    bool DisplayKindEnabled() const noexcept { return positionDisplay != 0; }
    bool UseCenter() const noexcept { return alignment != 1; }

    // Channel c's placement from reference points, relative to where its
    // anchor stands.
    void FixPos(int c);
    // The first channel's size 1, the others the ratio of their points'
    // distance to the first source's.
    void CalcMagSize();
    void CalcMagSize(int c);
    // A newly chosen source: its placement, all sizes, its flag.
    void ChooseSource(int c, ImagePtr source);

    // Steps; each value first goes through its edit's text. CTRL wins over
    // SHIFT; a delta of 0 or less adds the step.
    void StepRotation(int c, int delta, int modifiers);
    void StepSize(int c, int delta, int modifiers);
    // 0 up, 1 down, 2 right, 3 left; other codes are ignored.
    void Pad(int c, int code, int modifiers);

    enum class AlignResult { Done, NoPoints };
    // The placements by the alignment method; methods 1 to 3 against the
    // reference image, results negated and the double epsilon taken as 0.
    void CalcAlign(CompositeMeasure& measure);
    // CalcAlign between the main window's pumping on and off with the
    // windows disabled through the callback; the reference-point method
    // refused (message 8124) while a source has no point.
    AlignResult RunAlignment(CompositeMeasure& measure, const std::function<void(bool)>& enableWindows);

    // save 0 reads, else writes "PosFix", "PosFixType", "Interp", "Align".
    void UpdateRegistry(int save);

    // The pass into the document image: TRUE, or FALSE (after message 8190)
    // when the difference display's result cannot be copied.
    [[nodiscard]] int Process(CZylImage* document, ImageProcExecuteContext* context, int final,
                              ThreeChannelCompose& compose);

private:
    int CheckAverage(CZylImage* document, ImageProcExecuteContext* context);
    int CheckDifference(CZylImage* document, ImageProcExecuteContext* context);

    const ThreeChannelSet& set_;
};

}  // namespace lumivex::dlg
