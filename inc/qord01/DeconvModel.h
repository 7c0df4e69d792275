// The image restoration dialog without a toolkit: deconvolution of a
// Gaussian point-spread function of a given radius by the Wiener filter,
// the maximum-entropy method or Richardson-Lucy; the values and their
// settings under "Dialog\Deconv", the enabling by method, the checks at OK,
// the trial on the dialog's sample, the magnification steps and keys, the
// script line "Deconv" with its readable text and reader, the history
// steps of the three operations and the runs themselves. The window-less
// host (DeconvHost) replays "Deconv" lines.
//
// "Noise" names three values: the settings keep the readout noise as
// "Noise" and the maximum-entropy noise as "Variance"; the script's "Noise"
// is the maximum-entropy noise and "ReadOutNoise" the readout noise; the
// history's "noise" is the maximum-entropy noise of deconvolution_mem and
// the readout noise of deconvolution_lucy.
//
// A run that is refused (a value out of range) or fails returns 0 and
// records nothing, so a replayed step never reports an unchanged image as
// processed.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

// The operations the model calls, so that tests can record them.
class QORD01_CORE_EXPORT DeconvCalls {
public:
    virtual ~DeconvCalls();
    [[nodiscard]] virtual int Wiener(CZylImage& image, double radius, double gamma, ImageProcExecuteContext* context,
                                     int progress);
    [[nodiscard]] virtual int Mem(CZylImage& image, double radius, double noise, int iteration,
                                  ImageProcExecuteContext* context, int progress);
    [[nodiscard]] virtual int Lucy(CZylImage& image, double radius, double adu, double noise, int iteration,
                                   ImageProcExecuteContext* context, int progress);
    virtual void AutoLevel(CZylImage& image, ImageProcExecuteContext* context);
};

class QORD01_CORE_EXPORT DeconvModel {
public:
    static constexpr const char* kCommand = "Deconv";
    static constexpr const char* kSection = "Dialog\\Deconv";
    static constexpr const char* kOperations[3] = {"deconvolution_wiener", "deconvolution_mem", "deconvolution_lucy"};
    static constexpr const char* kMethodNames[3] = {"Wiener", "MEM", "LR"};
    static constexpr double kZoom[4] = {1.0, 2.0, 3.0, 4.0};
    // The edits' text limits.
    static constexpr int kRealLimit = 7;
    static constexpr int kIterationLimit = 4;
    // Messages of CheckValue.
    static constexpr int kMsgRadiusGamma = 8132;
    static constexpr int kMsgNoise = 8150;
    static constexpr int kMsgIteration = 8151;
    static constexpr int kMsgCamera = 8144;
    static constexpr int kMsgMemory = 8190;
    static constexpr int kCaptionUndo = 8191;

    int autoLevel = 1;
    double radius = 1.0;
    double gamma = 0.001;
    int iteration = 20;
    double noise = 0.1;
    double adu = 1.0;
    double readout = 20.0;
    int method = -1;
    int processed = 0;
    // Written by the caller when a history step is edited.
    const char* historyOperation = nullptr;
    int methodLocked = 0;
    int zoomIndex = 0;

    // The stored "Method" outside 0..2 reads as 0.
    void UpdateRegistry(int save);

    // What each control's enabled state is for the selection.
    struct Enabling {
        bool combo = true;
        bool gamma = false;
        bool noise = false;
        bool iteration = false;
        bool camera = false;
        bool zoomIn = false;
        bool zoomOut = false;
    };
    Enabling Enabled(int selection) const;
    // "100%" .. "400%".
    std::string ZoomLabel() const;
    double Magnification() const { return kZoom[zoomIndex < 0 ? 0 : zoomIndex > 3 ? 3 : zoomIndex]; }
    // false where the index stays (3 going in, 0 going out).
    bool ZoomIn();
    bool ZoomOut();

    // The zoom keys of the sample view.
    enum class Key { Up, Down, Plus, Minus, Other };
    // 1 when the key is swallowed; zoom is +1, -1 or 0 for the step to take.
    static int PreviewKey(bool keyDown, Key key, unsigned modifiers, int& zoom);

    // All six values whatever the method: 0, or the message of the first
    // failing test.
    int CheckValue() const;
    // The method's own value test.
    bool Accepts(int selection) const;

    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params);
    // Uses historyOperation: null does nothing, one of the three locks the
    // method and reads its parameters, any other name unlocks it.
    void SetImageParameters(const ImageParameters* params);
    ImageParameters HistoryParameters(int selection) const;

    // "表示": the method on the sample (its own operation object) with the
    // given context, the automatic level on success; -1 when a value was
    // refused, else the operation's result.
    int Trial(CZylImage& sample, int selection, ImageProcExecuteContext* context, DeconvCalls& calls) const;
    // The processing: values tested, the undo image copied into the image
    // (when it is another image holding pixels), the step recorded only on
    // success. 1 when processed, else 0; sets processed either way.
    [[nodiscard]] int Process(CZylImage& image, CZylImage* undo, ImageProcExecuteContext* context, int progress,
                              DeconvCalls& calls, msg::WindowHandle progressWindow = {});
};

class QORD01_CORE_EXPORT DeconvHost : public ImageDialogCore {
public:
    DeconvModel& Model() noexcept { return model_; }
    void SetCalls(DeconvCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    DeconvModel model_;
    DeconvCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
