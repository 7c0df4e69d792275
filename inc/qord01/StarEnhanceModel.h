// The star enhance dialog without a toolkit: the addition coefficient
// (0..3), the blur range (0..5) and the threshold in percent per channel
// record (RGB, R, G, B), the mask display of the preview, the script line
// "StarEnhance" with its readable text and reader, the settings under
// "Dialog\StarEnhanceFilter", the history step "star_enhance" (which the
// operation records) and the call into CImgFilterSpecial::StarEnhanceFilter2.
// The window-less host (StarEnhanceHost) replays "StarEnhance" lines.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/ProtectionSet.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

struct QORD01_CORE_EXPORT StarEnhanceRecord {
    double mag = 1.0;
    double blur = 1.0;
    double threshold = 1.0;

    bool operator==(const StarEnhanceRecord&) const = default;
};

class QORD01_CORE_EXPORT StarEnhanceCalls {
public:
    virtual ~StarEnhanceCalls();
    virtual void StarEnhanceFilter2(CZylImage& target, const double blur[3], const double mag[3],
                                    const double threshold[3], int showMask, CZylImage* source,
                                    ImageProcExecuteContext* context, int run);
};

class QORD01_CORE_EXPORT StarEnhanceModel {
public:
    static constexpr const char* kCommand = "StarEnhance";
    static constexpr const char* kOperation = "star_enhance";
    static constexpr const char* kSection = "Dialog\\StarEnhanceFilter";

    ChannelRecords<StarEnhanceRecord> values;
    int showMask = 0;

    StarEnhanceRecord& Current() noexcept { return values.current; }

    void UpdateRegistry(int save);
    static double ClampMag(double v);
    static double ClampBlur(double v);
    static double ClampThreshold(double v);
    static int MagPos(double v) { return static_cast<int>(v * 10.0); }
    static int BlurPos(double v) { return static_cast<int>(v * 10.0); }
    static int ThresholdPos(double v) { return static_cast<int>(v); }

    // The control rules on the current record (then stored into it). Typed
    // coefficients and thresholds are not clamped; typed blur ranges are.
    void TypeMag(double v);
    void SpinMag(int delta);
    void TypeBlur(double v);
    void SpinBlur(int delta);
    void TypeThreshold(double v);
    enum Slider : int { kMagSlider = 0, kBlurSlider = 1, kThresholdSlider = 2 };
    void Slide(int slider, int pos);
    bool ChangePlane(int channel);

    std::string ScriptLine(bool colour, int paletteChannel) const;
    static std::string ScriptToCmd(const std::string& script);
    int SetScriptParam(const std::string& params, bool colour);
    // Arrays of another length than three leave everything as it was.
    void SetImageParameters(const ImageParameters& params);

    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            StarEnhanceCalls& calls) const;
};

class QORD01_CORE_EXPORT StarEnhanceHost : public ImageDialogCore {
public:
    StarEnhanceModel& Model() noexcept { return model_; }
    void SetCalls(StarEnhanceCalls* calls) noexcept { calls_ = calls; }

    // The threshold spin: step 1, 0.1 with Ctrl (which wins), 10 with Shift,
    // within 0..100.
    void SpinThreshold(int delta);

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    StarEnhanceModel model_;
    StarEnhanceCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
