// The blur dialog without a toolkit: four kinds of CImgFilterBlur (the
// mean, the mean without edges, the median and the Gaussian), each with a
// radius, a strength for the two mean kinds and the protection set without
// the anti-black ring, kept in four channel records (RGB, R, G, B); the
// script line "Blur" with its readable text and reader, the history step's
// parameters, the settings under "Dialog\Blur", the value rules of the
// controls and the calls into the operations. The window-less host
// (BlurHost) replays "Blur" lines.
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

struct QORD01_CORE_EXPORT BlurRecord {
    double radius = 0.1;
    double weight = 0.0;
    ProtectionSet protection;

    bool operator==(const BlurRecord&) const = default;
};

// The operations the model calls, so that tests can record them. Each
// answers the operation's result (the mean's own; 1 for the others).
class QORD01_CORE_EXPORT BlurCalls {
public:
    virtual ~BlurCalls();
    virtual int Single(int kind, CZylImage& target, double radius, double weight, const ProtectionSet& p,
                       CZylImage* source, ImageProcExecuteContext* context, int run);
    virtual int PerChannel(int kind, CZylImage& target, const double radius[3], const double weight[3],
                           const ProtectionArrays& p, CZylImage* source, ImageProcExecuteContext* context, int run);
};

class QORD01_CORE_EXPORT BlurModel {
public:
    static constexpr const char* kCommand = "Blur";
    static constexpr const char* kSection = "Dialog\\Blur";
    static constexpr const char* kOperations[4] = {"mean_filter", "mean_without_edge_filter", "median_filter",
                                                   "gaussian_filter"};
    static constexpr const char* kKindNames[4] = {"Mean", "NoEdge", "Median", "Gaussian"};
    static constexpr double kRadiusMin = 0.1;
    static constexpr double kRadiusMax = 100.0;
    static constexpr double kWeightMax = 5.0;
    static constexpr ProtectionNames kNames{"dark_threshold_buffer", "highlight_threshold_buffer"};
    // The mean's window does not fit the image: its size, the radius and
    // the side the image must exceed.
    static constexpr const char* kTooSmall =
        "画像（%d × %d ピクセル）が小さすぎるため、半径 %s の平均値ぼかしは"
        "できません。\n幅と高さがともに %d ピクセルを超える画像が必要です。";

    ChannelRecords<BlurRecord> values;
    int kind = -1;
    int kindLocked = 0;
    double gap = 15.0;

    BlurRecord& Current() noexcept { return values.current; }
    const BlurRecord& Current() const noexcept { return values.current; }
    // The strength exists for the two mean kinds only.
    static bool HasWeight(int kind) noexcept { return kind == 0 || kind == 1; }

    // "Channel", "Filter" and per suffix "Size", "Weight" and the
    // protection values. A damaged kind is brought into 0..3; the other
    // values are taken as stored.
    void UpdateRegistry(int save);

    static double ClampRadius(double r);
    static double ClampWeight(double w);
    // The Gaussian previews in blocks of 512 (mode 1); the others in bands
    // of trunc(2500 / r²) held to 1..50 (mode 0).
    int PreviewMode() const noexcept { return kind == 3 ? 1 : 0; }
    int PreviewAmount(int width = 0, int height = 0) const;

    // The line (with its trailing blank); empty for an unknown kind.
    std::string ScriptLine(bool colour) const;
    static std::string ScriptToCmd(const std::string& script);
    // Re-reads the settings, then the line; returns the channel to show.
    int SetScriptParam(const std::string& params, bool colour);
    // The history step: a known operation identifier locks the kind.
    void SetImageParameters(const char* operation, const ImageParameters& params);

    // The run: per channel with the R, G, B records on a colour image
    // with R, G or B selected, else the current values. The mean's result
    // for kind 0, 1 for the others, 0 for an unknown kind (nothing
    // processed). A mean whose window does not fit the target is not run:
    // 0, and the final run says so (kTooSmall) rather than leave the
    // failure to the memory message.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            BlurCalls& calls) const;

    // --- Control rules (the current record) ---
    void TypeRadius(double r);
    void SpinRadius(int delta);
    void SlideRadius(int pos);
    void TypeWeight(double w);
    void SpinWeight(int delta);
    void SlideWeight(int pos);
    // radius × 10 truncated, held to the slider's 1..500.
    static int RadiusPos(double r);
    // weight × 100 truncated, held to the slider's 0..200.
    static int WeightPos(double w);
    // The selected channel's defaults; the kind stays.
    void Reset();
    bool UpdateThresholdMin(bool fromEdit);
    bool UpdateThresholdMax(bool fromEdit);
    // The validation; false with message 8135's case.
    bool CheckValues(int forPreview, bool colour) const;
};

class QORD01_CORE_EXPORT BlurHost : public ImageDialogCore {
public:
    BlurModel& Model() noexcept { return model_; }
    void SetCalls(BlurCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    BlurModel model_;
    BlurCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
