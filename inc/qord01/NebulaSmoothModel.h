// The nebula smoothing dialog without a toolkit: a Gaussian radius
// (0.1..5.0), a threshold in percent and a star mask size per channel
// record (RGB, R, G, B), the script line "NebulaSmooth" with its readable
// text and reader, the history step "nebula_smoothing" that the dialog
// records itself (the mask size by its MaskSize name), the settings under
// "Dialog\NebulaSmooth" and the call into
// CImgFilterSpecial::NebularSmootherFilter. The window-less host
// (NebulaSmoothHost) replays "NebulaSmooth" lines.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/ProtectionSet.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"
#include "qorimg/ZylColor.h"

#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

struct QORD01_CORE_EXPORT NebulaRecord {
    double radius = 1.0;
    double threshold = 1.0;
    int mask = 1;

    bool operator==(const NebulaRecord&) const = default;
};

class QORD01_CORE_EXPORT NebulaSmoothCalls {
public:
    virtual ~NebulaSmoothCalls();
    virtual void NebularSmootherFilter(CZylImage& target, const double radius[3], const double threshold[3],
                                       const double maskFactor[3], int showMask, CZylImage* source, const CRect* rect,
                                       int progress);
};

class QORD01_CORE_EXPORT NebulaSmoothModel {
public:
    static constexpr const char* kCommand = "NebulaSmooth";
    static constexpr const char* kOperation = "nebula_smoothing";
    static constexpr const char* kSection = "Dialog\\NebulaSmooth";

    ChannelRecords<NebulaRecord> values;
    int showMask = 0;

    NebulaRecord& Current() noexcept { return values.current; }

    void UpdateRegistry(int save);
    static double ClampRadius(double r);
    static double ClampThreshold(double t);
    // 0, 1, 1.5, 2 for none, small, medium, large; 0 for any other size.
    static double MaskFactor(int mask);
    // "None", "Small", "Medium", "Large"; an unknown size is written
    // "Small" (and runs, and is recorded, as none).
    static const char* MaskName(int mask);
    // The script's names without regard to case; any other text is small.
    static int MaskFromText(const std::string& text);

    // The control rules on the current record (then stored into it).
    void TypeRadius(double r);
    void SpinRadius(int delta);
    void TypeThreshold(double t);
    void SpinThreshold(int delta);
    void Slide(bool radiusSlider, int pos);
    static int RadiusPos(double r) { return static_cast<int>(r * 10.0); }
    static int ThresholdPos(double t) { return static_cast<int>(t); }
    // Loads the channel's record with the radius and threshold clamped;
    // false when the channel did not change.
    bool ChangePlane(int channel);

    // The per-channel form on a colour image whose palette shows one colour.
    std::string ScriptLine(bool colour, int paletteChannel) const;
    static std::string ScriptToCmd(const std::string& script);
    // Returns the channel to show (1 for a colour image's comma line).
    int SetScriptParam(const std::string& params, bool colour);
    // A step whose arrays are short or whose mask sizes are not MaskSize
    // values leaves the stored values.
    void SetImageParameters(const ImageParameters& params);
    ImageParameters HistoryParameters() const;

    // By the dialog's channel: R, G or B runs the three colour records.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            NebulaSmoothCalls& calls) const;
};

class QORD01_CORE_EXPORT NebulaSmoothHost : public ImageDialogCore {
public:
    NebulaSmoothModel& Model() noexcept { return model_; }
    void SetCalls(NebulaSmoothCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    NebulaSmoothModel model_;
    NebulaSmoothCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
