// The smart multi-band unsharp mask dialog without a toolkit: the six bands
// of CImgFilterSharp::SubBandUnSharpMask derived from one radius, one
// strength and one detail emphasis (band i: radius R × 0.5^i, strength W ×
// (i + 1)^(D + 1), none below radius 0.3), with the protection set, kept
// in four channel records (RGB, R, G, B); the script line "SmartMBUSM"
// with its readable text and reader, the history step the dialog records
// itself ("smart_multiband_sharp"), the settings under
// "Dialog\SmartMBUSM" and the value rules of the controls. The window-less
// host (SmartMbusmHost) replays "SmartMBUSM" lines.
//
// A grey image always works on record 0, whatever channel the palette
// shows: processing and the recorded line then describe the same run.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/MultiBandSharpModel.h"
#include "qord01/ProtectionSet.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

struct QORD01_CORE_EXPORT SmartMbusmRecord {
    double radius = 32.0;
    double weight = 0.0;
    double detail = 0.0;
    ProtectionSet protection;

    bool operator==(const SmartMbusmRecord&) const = default;
};

class QORD01_CORE_EXPORT SmartMbusmModel {
public:
    static constexpr const char* kCommand = "SmartMBUSM";
    static constexpr const char* kSection = "Dialog\\SmartMBUSM";
    static constexpr const char* kOperation = "smart_multiband_sharp";

    ChannelRecords<SmartMbusmRecord> values;
    double gap = 15.0;

    SmartMbusmRecord& Current() noexcept { return values.current; }
    const SmartMbusmRecord& Current() const noexcept { return values.current; }

    // "Channel", then per record "Size", "Weight", "Details" and the
    // protection values with the suffix.
    void UpdateRegistry(int save);

    static double ClampRadius(double r);
    static double ClampWeight(double w);
    static double ClampDetail(double d);
    // The band table: radius and strength of band 0, then of band 1, ...
    static BandValues BandTable(double radius, double weight, double detail);
    // max(5, 60 - trunc(sum of the shown record's clamped band radii)).
    int PreviewAmount() const;

    // The line with its trailing blank.
    std::string ScriptLine(bool colour) const;
    static std::string ScriptToCmd(const std::string& script);
    // Re-reads the settings, then the line; returns the channel to show.
    int SetScriptParam(const std::string& params, bool colour);
    void SetImageParameters(const ImageParameters& params);
    // The step the dialog records for the run.
    ImageParameters HistoryParameters(bool colour) const;

    // Opens the history record, runs the operation, commits. Always 1.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            MultiBandSharpCalls& calls) const;

    // --- Control rules (the current record) ---
    void TypeRadius(double r);
    void TypeWeight(double w);
    void TypeDetail(double d);
    // +0.1 for a delta below 1, else -0.1; clamped.
    void SpinRadius(int delta);
    void SpinWeight(int delta);
    void SpinDetail(int delta);
    void SlideRadius(int pos);
    void SlideWeight(int pos);
    void SlideDetail(int pos);
    // radius × 10, strength × 100, detail × 100, truncated and held to the
    // sliders' ranges (1..500, 0..500, 0..400).
    static int RadiusPos(double r);
    static int WeightPos(double w);
    static int DetailPos(double d);
    // The shown record's defaults; the detail is kept.
    void Reset();
    bool UpdateThresholdMin(bool fromEdit);
    bool UpdateThresholdMax(bool fromEdit);
    bool CheckValues(int forPreview, bool colour) const;
};

class QORD01_CORE_EXPORT SmartMbusmHost : public ImageDialogCore {
public:
    SmartMbusmModel& Model() noexcept { return model_; }
    void SetCalls(MultiBandSharpCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    SmartMbusmModel model_;
    MultiBandSharpCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
