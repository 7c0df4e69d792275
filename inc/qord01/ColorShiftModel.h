// The planetary colour-shift correction dialog without a toolkit: the
// direction angle and the red and blue shifts with their edit, spin (Ctrl
// 0.1, Shift 10) and slider rules, the planes' offsets along the
// direction, the measurement of the direction and shifts from three plane
// matchings, the script line "ColorScroll" with its display text and
// read-back rules, the history parameters of "color_shift", and the
// composition of the shifted plane copies.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT ColorShiftModel {
public:
    static constexpr const char* kCommand = "ColorScroll";
    static constexpr const char* kOperation = "color_shift";
    static constexpr const char* kTitle = "惑星色ずれ補正";
    static constexpr const char* kSection = "Dialog\\ColorScroll";
    enum Field : int { kAngle = 0, kRed = 1, kBlue = 2 };

    double angle = 0.0;
    // Red, green (always 0) and blue.
    std::array<double, 3> shift{};
    std::array<int, 3> changed{1, 1, 1};
    int displayGauge = 1;

    double Get(Field f) const { return f == kAngle ? angle : f == kRed ? shift[0] : shift[2]; }
    // value x 100 + 0.5 cut toward zero (-1.5 sits at -149).
    static int SliderPos(double value);
    // Not clamped (the slider stops at its end).
    void OnEdit(Field f, double value);
    void OnSlider(Field f, int pos);
    // The step is 0.1 with Ctrl, else 10 with Shift, else 1; a delta of 0
    // or below adds it. The angle stays in [-180, 180]; false when it did
    // not change (no new preview).
    bool OnSpin(Field f, int delta, bool ctrl, bool shiftKey);

    // The offset (s sin t, -s cos t) of a plane shifted by s along t.
    static void PlaneOffset(double s, double angleDeg, double* x, double* y);

    // The direction and shifts from the matched displacements of red
    // against green (1), blue against green (2) and red against blue (3).
    struct Align {
        double a1 = 0, a2 = 0, a3 = 0, d = 0, h = 0, d2 = 0, h2 = 0;
        double angle = 0, red = 0, blue = 0;
    };
    static Align CalcAlign(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
    // The text of the measurement details.
    static std::string DetailsText(const Align& a, const double dx[3], const double dy[3]);

    // "ColorScroll PositionAngle=%.2f Scroll1=%.2f Scroll2=%.2f".
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // The angle clamped to [-180, 180], the shifts not.
    void SetScriptParam(const std::string& params);
    // "up_angle" (clamped), "red" and "blue" as float64, 0 otherwise.
    void SetImageParameters(const ImageParameters& params);
};

// The single-plane copies of the target's planes and their composition.
class QORD01_CORE_EXPORT ColorShiftPlanes {
public:
    // Matches an image against a reference: the found shift in x, y; false
    // when nothing was found.
    using Matcher = std::function<bool(CZylImage& image, CZylImage& reference, double& x, double& y)>;

    // Copies each plane of the target; false when a copy cannot be made.
    bool Copy(const CZylImage& target);
    void Clear();
    bool Complete(const CZylImage& target) const;
    CZylImage* Plane(int i) const { return planes_.at(static_cast<std::size_t>(i)).get(); }

    // The measurement on the copies (red, green, blue); without a matcher
    // the image matching with the alignment settings.
    ColorShiftModel::Align Measure(const Matcher& matcher, double dx[3], double dy[3]) const;

    // The preview or final run: a grey target is restored from its copy; a
    // colour target is composed from the shifted copies inside one
    // "color_shift" step, with the gauge shown only in a preview with its
    // box on. 0 only when a grey target cannot be restored.
    int Apply(const ColorShiftModel& model, CZylImage& target, CZylImage* source, ImageProcExecuteContext* context,
              int progress) const;

private:
    std::array<std::shared_ptr<CZylImage>, 3> planes_;
};

// The dialog without a window: the replay of a "ColorScroll" line.
class QORD01_CORE_EXPORT ColorShiftHost : public ImageDialogCore {
public:
    ColorShiftModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    ColorShiftModel model_;
    ColorShiftPlanes planes_;
};

}  // namespace lumivex::dlg
