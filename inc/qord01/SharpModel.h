// The sharpen dialog without a toolkit: three methods of CImgFilterSharp
// (the sharpening filter, the edge-only filter and the unsharp mask), each
// with a radius, a weight and the protection set, kept in four channel
// records (RGB, R, G, B); the script line "Sharp" with its readable text
// and reader, the history step's parameters, the settings under
// "Dialog\Sharp", the value rules of the controls and the calls into the
// operations. The window-less host (SharpHost) replays "Sharp" lines.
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

struct QORD01_CORE_EXPORT SharpRecord {
    double radius = 0.1;
    double weight = 0.0;
    ProtectionSet protection;

    bool operator==(const SharpRecord&) const = default;
};

// The operations the model calls, so that tests can record them.
class QORD01_CORE_EXPORT SharpCalls {
public:
    virtual ~SharpCalls();
    virtual void Single(int method, CZylImage& target, double radius, double weight, const ProtectionSet& p,
                        CZylImage* source, ImageProcExecuteContext* context, int run);
    virtual void PerChannel(int method, CZylImage& target, const double radius[3], const double weight[3],
                            const ProtectionArrays& p, CZylImage* source, ImageProcExecuteContext* context, int run);
};

class QORD01_CORE_EXPORT SharpModel {
public:
    static constexpr const char* kCommand = "Sharp";
    static constexpr const char* kSection = "Dialog\\Sharp";
    static constexpr const char* kOperations[3] = {"sharp_filter", "sharp_edge_filter", "unsharp_masking"};
    static constexpr const char* kMethodNames[3] = {"Standard", "EdgeOnly", "Unsharp"};
    static constexpr double kRadiusMin = 0.1;
    static constexpr double kRadiusMax = 50.0;

    ChannelRecords<SharpRecord> values;
    int method = 0;
    int methodLocked = 0;
    double gap = 15.0;

    SharpRecord& Current() noexcept { return values.current; }
    const SharpRecord& Current() const noexcept { return values.current; }

    // "Channel", "Filter" and per suffix "Size", "Weight" and the
    // protection values ("Brighter" 100).
    void UpdateRegistry(int save);

    static double ClampRadius(double r);
    // 0..20, 0..20000 for the unsharp mask.
    double ClampWeight(double w) const;
    // trunc(2500 / r²) held to 1..50 (band mode 0).
    int PreviewAmount(int width = 0, int height = 0) const;

    // The line (with its trailing blank); empty for an unknown method.
    std::string ScriptLine(bool colour) const;
    static std::string ScriptToCmd(const std::string& script);
    // Re-reads the settings, then the line; returns the channel to show.
    int SetScriptParam(const std::string& params, bool colour);
    // The history step: the operation's identifier locks the method.
    void SetImageParameters(const char* operation, const ImageParameters& params);

    // The run: per channel with the R, G, B records on a colour image
    // with R, G or B selected, else the current values. 0 for an unknown
    // method (nothing processed).
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            SharpCalls& calls) const;

    // --- Control rules (the current record) ---
    void TypeRadius(double r);
    void SpinRadius(int delta);
    void SlideRadius(int pos);
    void TypeWeight(double w);
    void SpinWeight(int delta);
    void SlideWeight(int pos);
    static int RadiusPos(double r);
    // weight × 100 truncated; the control clips above 500.
    static int WeightPos(double w);
    // The selected channel's defaults.
    void Reset();
    // The coupling rules on the current record; false when stopped.
    bool UpdateThresholdMin(bool fromEdit);
    bool UpdateThresholdMax(bool fromEdit);
    // The validation; false with message 8135's case.
    bool CheckValues(int forPreview, bool colour) const;
};

class QORD01_CORE_EXPORT SharpHost : public ImageDialogCore {
public:
    SharpModel& Model() noexcept { return model_; }
    void SetCalls(SharpCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    SharpModel model_;
    SharpCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
