// The RC-Astro tool dialogs without a toolkit: BlurXTerminator (sharpening
// amounts, PSF radius or correction only), NoiseXTerminator (four denoise
// modes with their own amounts) and StarXTerminator (stars-only and
// unscreened star images). Each model keeps its settings under its own
// section, writes and reads its script line, rebuilds itself from its
// history step and hands the run to ExecuteRcAstroTool. The window-less
// host (RcAstroDialogHost) replays the script lines inside workflows.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/RcAstroExchange.h"
#include "qordcm/ImageDialogCore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLumivexDocInterface;
class CZylImage;
class CVmManager;

namespace lumivex {
class ImageParameters;
class ImageProcExecuteContext;
}  // namespace lumivex

namespace lumivex::dlg {

// An amount's slider: range of the value and positions per unit.
struct RcAstroSlider {
    double low;
    double high;
    double scale;
};

// What the executor is given for one run.
struct RcAstroRun {
    std::string options;
    bool roundLevel = false;
    bool stars = false;
    bool withPsf = false;
    rcastro::RcAstroPsfSetting psf;
};

class QORD01_CORE_EXPORT RcAstroDialogModel {
public:
    static constexpr std::int32_t kUnknownPosition = static_cast<std::int32_t>(0x80000000u);

    struct Tool {
        const char* caption;  // also the mask questions' operation text
        const char* section;
        const char* command;  // script command
        const char* word;     // the program's tool word
        const char* display;  // display name
    };

    virtual ~RcAstroDialogModel();
    virtual const Tool& GetTool() const = 0;

    // Reads (save 0) or writes every setting under the tool's section.
    virtual void UpdateRegistryValue(int save) = 0;
    // The script line, trailing blank removed.
    virtual std::string SetCmd() const = 0;
    virtual std::string ScriptToCmd(const std::string& line) const = 0;
    // The stored settings first, then the keys of the line; unclamped.
    void SetScriptParam(const std::string& params);
    virtual void SetImageParameters(const ImageParameters& params) = 0;
    // The edits' rule: every amount and count into its range.
    virtual void Clamp() {}
    virtual void Reset() = 0;

    // The amounts' sliders by index; none for the star tool.
    virtual const std::vector<RcAstroSlider>& Sliders() const;
    virtual double* SliderSetting(int index);
    // Clamp, scale, halves away from zero; kUnknownPosition for an unknown
    // index.
    std::int32_t GetSliderValue(int index, double value) const;
    std::int32_t GetSliderValue(int index);
    // Position / scale, clamped; NaN for an unknown index.
    double GetRealValue(int index, int position) const;
    // The slider moved: its setting follows.
    void Slide(int index, int position);
    // One spin notification: old value minus delta steps (a slider unit,
    // ten with CTRL), clamped. True when the value changed.
    bool Spin(int index, int delta, bool ctrl);

    // The run the settings give; false with the message when they give none.
    virtual bool BuildRun(RcAstroRun& run, std::string& message) const = 0;
    // The run through the executor. The star tool stores the stars
    // document in *newDocument.
    [[nodiscard]] int ImageProc(const std::shared_ptr<CVmManager>& manager, CZylImage* target, CZylImage* source,
                                ImageProcExecuteContext* context, const std::string& docTitle,
                                CLumivexDocInterface** newDocument, int* errorShown) const;

protected:
    virtual void ReadScriptKeys(const std::string& params) = 0;
};

// Flags of script lines: "True"/"False" in any case; any other value keeps
// the flag.
QORD01_CORE_EXPORT void ReadScriptFlag(const std::string& params, const char* key, int& flag);

class QORD01_CORE_EXPORT BxtModel : public RcAstroDialogModel {
public:
    enum Slider : int { kStars = 0, kHalos = 1, kNonstellar = 2, kRadius = 3 };
    static const Tool kTool;

    int sharpen = 1;
    double sharpenStars = 0.0;
    double adjustHalos = 0.0;
    double sharpenNonstellar = 0.0;
    int radiusMode = 0;  // 0 automatic, 1 manual
    double radius = 0.0;
    int roundLevel = 0;

    const Tool& GetTool() const override { return kTool; }
    void UpdateRegistryValue(int save) override;
    std::string SetCmd() const override;
    std::string ScriptToCmd(const std::string& line) const override;
    void SetImageParameters(const ImageParameters& params) override;
    void Clamp() override;
    void Reset() override;
    const std::vector<RcAstroSlider>& Sliders() const override;
    double* SliderSetting(int index) override;
    bool BuildRun(RcAstroRun& run, std::string& message) const override;

    bool GetCorrctOnly() const { return sharpen == 0; }
    bool GetAutoNonstellarRadius() const { return radiusMode == 0; }
    // The amount blocks and the PSF choice; the radius row.
    bool AmountsEnabled() const { return sharpen != 0; }
    bool RadiusEnabled() const { return sharpen != 0 && radiusMode == 1; }

protected:
    void ReadScriptKeys(const std::string& params) override;
};

class QORD01_CORE_EXPORT NxtModel : public RcAstroDialogModel {
public:
    static const Tool kTool;
    static constexpr const char* kInvalidMode = "NoiseXTerminatorの処理モードが無効です。";
    struct Mode {
        int value;
        const char* name;
        const char* text;  // the list's text
    };
    static const std::vector<Mode>& Modes();

    int mode = 0;
    // Slider indexes 0..10 in the settings' order.
    double amounts[11] = {0.0, 0.0, 0.0, 0.0, 0.0, 5.0, 0.0, 0.0, 0.0, 0.0, 5.0};
    int iterations[4] = {2, 2, 2, 2};
    int roundLevel = 0;

    const Tool& GetTool() const override { return kTool; }
    void UpdateRegistryValue(int save) override;
    std::string SetCmd() const override;
    std::string ScriptToCmd(const std::string& line) const override;
    void SetImageParameters(const ImageParameters& params) override;
    void Clamp() override;
    // Only the current mode's settings; the rounding flag in every mode.
    void Reset() override;
    const std::vector<RcAstroSlider>& Sliders() const override;
    double* SliderSetting(int index) override;
    bool BuildRun(RcAstroRun& run, std::string& message) const override;

    // The slider indexes of a mode's amounts, in option order.
    static std::vector<int> ModeSliders(int mode);
    // An iteration spin: +1 for the up arrow (delta < 0); 1..5.
    bool SpinCount(int mode, int delta);

protected:
    void ReadScriptKeys(const std::string& params) override;
};

class QORD01_CORE_EXPORT SxtModel : public RcAstroDialogModel {
public:
    static const Tool kTool;

    int stars = 0;
    int unscreen = 0;
    int roundLevel = 0;

    const Tool& GetTool() const override { return kTool; }
    void UpdateRegistryValue(int save) override;
    std::string SetCmd() const override;
    std::string ScriptToCmd(const std::string& line) const override;
    void SetImageParameters(const ImageParameters& params) override;
    void Reset() override;
    bool BuildRun(RcAstroRun& run, std::string& message) const override;
    bool UnscreenEnabled() const { return stars != 0; }

protected:
    void ReadScriptKeys(const std::string& params) override;
};

// The script protocol of a tool dialog without a window (workflow runner,
// replays): the mask questions, then the line's run.
class QORD01_CORE_EXPORT RcAstroDialogHost : public ImageDialogCore {
public:
    explicit RcAstroDialogHost(std::unique_ptr<RcAstroDialogModel> model);
    RcAstroDialogModel& Model() noexcept { return *model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    std::unique_ptr<RcAstroDialogModel> model_;
};

// The shared steps of the hosts and the faces.
QORD01_CORE_EXPORT int RcAstroPreScriptProc(ImageDialogCore& dialog, const std::string& caption);
QORD01_CORE_EXPORT int RcAstroImageProc(const RcAstroDialogModel& model, ImageDialogCore& dialog,
                                        ImageProcExecuteContext* context, void*& newDocument, int& errorReported);

}  // namespace lumivex::dlg
