// The LRGB composite without a window: a luminance image and a colour image
// put together through Lab, each with its own shift and rotation and the
// colour side with a size; the sizes and placements from reference points,
// the alignment methods, the L and ab planes (with the colour side's
// optional blur), the level and tone curve of the luminance side on a
// private copy, the settings, the history parameters and the processing
// pass. Also the level sub-dialog's range and slider mapping and the blur
// sub-dialog's radius step.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/CompositeModel.h"
#include "qorcim/ImageParameters.h"

#include <functional>
#include <memory>
#include <span>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

// The composing calls of the processing pass, replaced in tests.
class QORD01_CORE_EXPORT LrgbCompose {
public:
    struct Side {
        CZylImage* image;
        double shiftX, shiftY, rotation;
    };
    virtual ~LrgbCompose();
    // CImgLrgbCmpst::DoLab.
    virtual void Lab(CZylImage* target, const Side& l, const Side& ab, int useCenter, double scale, int interpolation,
                     int levelCut, ImageProcExecuteContext* context, int progress);
    // CImgLrgbCmpst::DoLrgb.
    virtual void Lrgb(CZylImage* target, const Side& l, const Side& rgb, int useCenter, double scale,
                      ImageProcExecuteContext* context, int overlay, unsigned kind, int progress);
};

class QORD01_CORE_EXPORT LrgbModel {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    static constexpr const char* kSection = "Dialog\\LrgbCmpst";
    static constexpr const char* kOperation = "lrgb_composite";
    static constexpr int kShiftKey = CompositeModel::kShiftKey;
    static constexpr int kControlKey = CompositeModel::kControlKey;
    static constexpr double kSizeMin = 0.1;
    static constexpr double kSizeMax = 100.0;
    static constexpr double kRotationLimit = 360.0;

    double rgbRotation = 0, lRotation = 0;
    int overlay = 0;
    int overlayKind = 0;  // 0 average, 1 absolute difference
    int overlayInvert = 0;
    double lShiftX = 0, lShiftY = 0, rgbShiftX = 0, rgbShiftY = 0;
    int autoSize = 0;
    double size = 1.0;
    int alignment = 0;  // CAlignment::Method
    int interpolation = 1;
    int levelCut = 1;
    double blurRadius = 0.0;

    // The chosen sources. `l` is the chooser's image until the level
    // sub-dialog's OK replaces it by the private copy it works on.
    ImagePtr l, rgb;
    ImagePtr lPlane, abPlane;

    // Both sources have at least one point.
    bool BothHavePoints() const noexcept;
    // "サイズ調整(&Z)": both sources have exactly two points.
    bool AutoSizeEnabled() const noexcept;
    bool KindEnabled() const noexcept { return overlay != 0; }
    bool InvertEnabled() const noexcept { return overlay != 0 && overlayKind == 1; }
    bool UseCenter() const noexcept { return alignment != 1; }
    // 1 / size, 1 when the size is 0 or below.
    double Scale() const noexcept { return size > 0 ? 1.0 / size : 1.0; }
    // Both sources, or both planes.
    bool CheckValues() const noexcept { return (l && rgb) || (lPlane && abPlane); }

    void CalcMagSize();
    void FixPos();
    // 0 the L rotation, 1 the RGB rotation; a delta of 0 or less adds.
    void StepRotation(int which, int delta, int modifiers);
    // Always 0.1, whatever the keys.
    void StepSize(int delta);
    // pad 0 the L shift, 1 the RGB shift; code 0 up, 1 down, 2 right, 3 left.
    void Pad(int pad, int code, int modifiers);

    enum class AlignResult { Done, NoPoints };
    void CalcAlign(CompositeMeasure& measure);
    AlignResult RunAlignment(CompositeMeasure& measure, const std::function<void(bool)>& enableWindows);

    // Each answers false (after message 8190) when the plane cannot be made.
    bool MakeLPlane();
    bool MakeAbPlane();
    // Message 1194: the sources' points and centres onto the planes.
    void CopyPointsToPlanes();

    // The level sub-dialog's result: a private copy of the L image takes the
    // range on every plane and the curve; the plane is rebuilt from it. The
    // document the L image came from is never changed. False (after message
    // 8190) when the copy cannot be had.
    bool ApplyLevel(double minimum, double maximum, std::span<const float* const> tables, int count);

    void UpdateRegistry(int save);
    ImageParameters HistoryParameters() const;
    // The pass into the target; with `final` the target records exactly one
    // "lrgb_composite" node of the two sources.
    int Process(CZylImage* target, ImageProcExecuteContext* context, int final, LrgbCompose& compose);
};

// The level sub-dialog's range: the slider's 2000 steps over a value range
// half the level range wider on each side.
class QORD01_CORE_EXPORT LrgbLevelRange {
public:
    static constexpr int kSteps = 2000;
    static constexpr int kShiftKey = CompositeModel::kShiftKey;
    static constexpr int kControlKey = CompositeModel::kControlKey;

    double minimum = 0, maximum = 0;
    double low = 0, high = 0, step = 0;

    void Init(double minimumValue, double maximumValue);
    int ValueToPos(double v) const;
    double PosToValue(int p) const;
    // Typed values beyond the range by more than a step re-centre it.
    void Recentre();
    void SlideMin(int position);
    void SlideMax(int position);
    // which 0 the minimum, 1 the maximum; no bounds.
    void Spin(int which, int delta, int modifiers);
};

// The blur sub-dialog's spin: 0.1 within 0 .. 5.
QORD01_CORE_EXPORT double StepBlurRadius(double radius, int delta);

}  // namespace lumivex::dlg
