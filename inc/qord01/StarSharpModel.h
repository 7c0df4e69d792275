// The star sharpening dialog without a toolkit: the apparent star size
// (0.1..1.0), the threshold in percent and the kernel radius (1..20) per
// channel record (RGB, R, G, B), the keep-core switch and the range factor
// "RangeN" that scales the kernel-element count; the script line
// "StarSharp" with its readable text and reader, the history step
// "star_sharp" that the dialog records itself, the settings under
// "Dialog\StarSharpFilter" and the call into
// CImgFilterSpecial::StarSharpFilter. The window-less host (StarSharpHost)
// replays "StarSharp" lines.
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

struct QORD01_CORE_EXPORT StarSharpRecord {
    double size = 0.2;
    double radius = 1.0;
    double threshold = 1.0;

    bool operator==(const StarSharpRecord&) const = default;
};

class QORD01_CORE_EXPORT StarSharpCalls {
public:
    virtual ~StarSharpCalls();
    virtual int ElementCount(double radius);
    virtual void StarSharpFilter(CZylImage& target, const double radius[3], const double count[3],
                                 const double threshold[3], int keepCore, CZylImage* source,
                                 ImageProcExecuteContext* context, int run);
};

class QORD01_CORE_EXPORT StarSharpModel {
public:
    static constexpr const char* kCommand = "StarSharp";
    static constexpr const char* kOperation = "star_sharp";
    static constexpr const char* kSection = "Dialog\\StarSharpFilter";

    ChannelRecords<StarSharpRecord> values;
    int keepCore = 1;
    double rangeN = 0.6;

    StarSharpRecord& Current() noexcept { return values.current; }

    void UpdateRegistry(int save);
    static double ClampSize(double s);
    static double ClampRadius(double r);
    static double ClampThreshold(double t);

    // trunc((s - 0.1) / 0.05) in plain double arithmetic.
    static int SizePos(double s);
    static double SizeFromPos(int pos) { return pos * 0.05 + 0.1; }
    static int RadiusPos(double r);
    static double RadiusFromPos(int pos) { return pos * 0.5 + 1.0; }
    static int ThresholdPos(double t) { return static_cast<int>(t); }
    // 10 up to a slider position of 3, else max(1, 10 / (position / 3)).
    static int PreviewAmount(double radius);
    // clamp((s - 0.1) / 0.9 × rangeN × (nmax - 1), 0, nmax - 1).
    static double ElementCount(double size, double rangeN, int nmax);

    // The control rules on the current record (then stored into it). Typed
    // sizes and thresholds are not clamped; typed radii are.
    void TypeSize(double s);
    void SpinSize(int delta);
    void TypeThreshold(double t);
    void SpinThreshold(int delta);
    void TypeRadius(double r);
    void SpinRadius(int delta);
    enum Slider : int { kSizeSlider = 0, kThresholdSlider = 1, kRadiusSlider = 2 };
    void Slide(int slider, int pos);
    bool ChangePlane(int channel);

    std::string ScriptLine(bool colour, int paletteChannel) const;
    static std::string ScriptToCmd(const std::string& script);
    int SetScriptParam(const std::string& params, bool colour);
    void SetImageParameters(const ImageParameters& params);
    ImageParameters HistoryParameters() const;

    // Per channel whenever R, G or B is selected, whatever the planes.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            StarSharpCalls& calls) const;
};

class QORD01_CORE_EXPORT StarSharpHost : public ImageDialogCore {
public:
    StarSharpModel& Model() noexcept { return model_; }
    void SetCalls(StarSharpCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    StarSharpModel model_;
    StarSharpCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
