// The pinpoint tone-curve dialog without a toolkit: five numbers (stretch
// point, strength, local contrast, shadow and highlight; the three points
// on the level scale of the target's plane 0), their accepted ranges, the
// mapping of the three-thumb slider onto the level scale, the eyedropper's
// three slots, the script line "PinpointToneCurve" with its display text
// and read-back defaults, the history parameters of
// "pinpoint_tone_curve_adjustment" and the operation itself.
//
// The dialog keeps levelMin <= shadow <= stretch point <= highlight <=
// levelMax wherever it moves a value itself; a value typed outside its
// range stays as typed (the handlers then answer false: sliders and preview
// are left alone) and is what OK applies.
//
// The Qt face and the window-less host (PinpointHost) each keep one model.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <string>
#include <vector>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

class QORD01_CORE_EXPORT PinpointModel {
public:
    static constexpr const char* kCommand = "PinpointToneCurve";
    static constexpr const char* kOperation = "pinpoint_tone_curve_adjustment";
    static constexpr const char* kSection = "Dialog\\PinpointToneCurve";
    static constexpr int kTrackFactor = 1000;
    // Eyedropper slots of the document's samples, in the order they are read.
    static constexpr int kSlotStretchPoint = 9;
    static constexpr int kSlotShadow = 7;
    static constexpr int kSlotHighlight = 8;
    static constexpr int kMessageStretchPoint = 8281;
    static constexpr int kMessageShadow = 8282;
    static constexpr int kMessageHighlight = 8283;

    enum class Field { StretchPoint, Strength, LocalContrast, Shadow, Highlight };

    // --- State (the dialog's members under their own names) ---
    double levelMin = 0.0, levelMax = 0.0;
    int columns = 0;
    double stretchPoint = 0.5;
    double strength = 0.0;
    double localContrast = 0.0;
    double shadow = 0.0;
    double highlight = 1.0;

    double& Value(Field field) noexcept;
    double Value(Field field) const noexcept { return const_cast<PinpointModel*>(this)->Value(field); }
    // The accepted range of each value as the others stand.
    double Lower(Field field) const noexcept;
    double Upper(Field field) const noexcept;
    bool InRange(Field field) const noexcept;
    static double Step(Field field) noexcept;

    // The initialise flag's starting points: the middle of the levels and
    // the two ends.
    void StartFromLevels();

    // --- Handlers; true when the value is in range (the caller then moves
    // its slider, redraws the histogram and restarts the preview) ---
    bool OnEdit(Field field, double value);
    // delta < 1 steps up, else down; clamped to the accepted range.
    bool OnSpin(Field field, int delta);
    // The strength and local-contrast track bars: position / 1000.
    bool OnTrack(Field field, int pos);
    // A thumb of the three-thumb slider (shadow, highlight, stretch point):
    // the level of the position clamped to the accepted range.
    bool OnThumb(Field field, int pos);
    static int TrackPos(double value) noexcept { return int(value * kTrackFactor); }
    // Three-thumb positions over the histogram's columns.
    int ValueToPos(double value) const noexcept;
    double PosToValue(int pos) const noexcept;

    // An eyedropper sample (image units) for one slot: 0 when taken, else
    // the message that refuses it.
    int TakeSample(int slot, double brightness);
    static const char* MessageText(int id) noexcept;

    // --- Script, history, operation ---
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params);
    void SetImageParameters(const ImageParameters& params);
    // The curve the operation would apply, for the histogram view.
    void Curve(const CZylImage& image, std::vector<double>* curve) const;
    // CImgPinpointToneCurve::Do on the target from the source; records the
    // step.
    void Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int progress) const;
};

// The dialog without a window: the workflow runner's replay of a
// "PinpointToneCurve" line.
class QORD01_CORE_EXPORT PinpointHost : public ImageDialogCore {
public:
    PinpointModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    PinpointModel model_;
};

}  // namespace lumivex::dlg
