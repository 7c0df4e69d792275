// The multi-band sharpening dialog without a toolkit: an unsharp mask in
// six bands (each with a switch, a radius and a strength) applied in one
// pass by CImgFilterSharp::SubBandUnSharpMask, with the protection set,
// kept in four channel records (RGB, R, G, B); the script line "MBSharp"
// with its readable text and reader, the history step's parameters, the
// settings under "Dialog\MultiBandSharp", the value rules of the controls
// (the strength slider follows a power law) and the calls into the
// operation. The window-less host (MultiBandSharpHost) replays "MBSharp"
// lines.
//
// A grey image always works on record 0, whatever channel the palette
// shows: processing and the recorded line then describe the same run.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/ProtectionSet.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

struct QORD01_CORE_EXPORT MultiBandRecord {
    static constexpr int kBands = 6;
    std::array<int, kBands> on{1, 1, 1, 1, 1, 1};
    std::array<double, kBands> radius{1.0, 2.0, 4.0, 8.0, 16.0, 32.0};
    std::array<double, kBands> weight{};
    ProtectionSet protection;

    bool operator==(const MultiBandRecord&) const = default;
    // Band i (0..5) at its default: radius 2^i.
    static double DefaultRadius(int band) { return double(1 << band); }
};

// The twelve band values in the operation's order: radius and strength
// of band 0, then of band 1, ... (a band switched off gives 0 and 0).
using BandValues = std::array<double, 12>;

// The operation the model calls, so that tests can record it.
class QORD01_CORE_EXPORT MultiBandSharpCalls {
public:
    virtual ~MultiBandSharpCalls();
    virtual void Single(CZylImage& target, const BandValues& bands, const ProtectionSet& p, CZylImage* source,
                        ImageProcExecuteContext* context, int run);
    // bands[k] holds band value k for R, G and B.
    virtual void PerChannel(CZylImage& target, const std::array<std::array<double, 3>, 12>& bands,
                            const ProtectionArrays& p, CZylImage* source, ImageProcExecuteContext* context, int run);
};

class QORD01_CORE_EXPORT MultiBandSharpModel {
public:
    static constexpr const char* kCommand = "MBSharp";
    static constexpr const char* kSection = "Dialog\\MultiBandSharp";
    static constexpr const char* kOperation = "multiband_sharp";
    static constexpr int kBands = MultiBandRecord::kBands;

    ChannelRecords<MultiBandRecord> values;
    // The strength slider's exponent ("SliderWeightPower", read only).
    double power = 2.0;
    double gap = 15.0;

    MultiBandRecord& Current() noexcept { return values.current; }
    const MultiBandRecord& Current() const noexcept { return values.current; }

    // "Channel" and per record "Check%s%02d", "Size%s%02d",
    // "Weight%s%02d" band by band, then the protection values.
    void UpdateRegistry(int save);
    // "SliderWeightPower", never written.
    void ReadPower();
    static std::string ValueName(const char* kind, int record, int band);

    static double ClampRadius(double r);
    static double ClampWeight(double w);
    // The band rule of processing for one record.
    static BandValues Bands(const MultiBandRecord& r);
    // max(5, 60 - trunc(largest sum of switched-on radii of R, G, B)).
    int PreviewAmount() const;

    // The line without its trailing blanks.
    std::string ScriptLine(bool colour) const;
    static std::string ScriptToCmd(const std::string& script);
    // Re-reads the settings, then the line; returns the channel to show.
    int SetScriptParam(const std::string& params, bool colour);
    void SetImageParameters(const ImageParameters& params);

    // Per channel with the R, G, B records on a colour image with R, G or
    // B selected; otherwise record 0. Always 1.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            MultiBandSharpCalls& calls) const;

    // --- Control rules (the current record, band 0..5) ---
    // Typed values are kept as typed (negatives read as 0 by the edit).
    void TypeRadius(int band, double r);
    void TypeWeight(int band, double w);
    // radius - delta / 10 held to 0.1..100; strength - delta / 10 held to
    // 0..20000.
    void SpinRadius(int band, int delta);
    void SpinWeight(int band, int delta);
    void SlideRadius(int band, int pos);
    void SlideWeight(int band, int pos);
    void Switch(int band, bool on);
    // trunc(r × 10) within 0..500.
    static int RadiusPos(double r);
    // trunc((w / 100)^(1/P) × 100) within 0..100.
    int WeightPos(double w) const;
    // (pos / 100)^P × 100.
    double WeightFromPos(int pos) const;
    void Reset();
    bool UpdateThresholdMin(bool fromEdit);
    bool UpdateThresholdMax(bool fromEdit);
    bool CheckValues(int forPreview, bool colour) const;
};

class QORD01_CORE_EXPORT MultiBandSharpHost : public ImageDialogCore {
public:
    MultiBandSharpModel& Model() noexcept { return model_; }
    void SetCalls(MultiBandSharpCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    MultiBandSharpModel model_;
    MultiBandSharpCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
