// The minimum/maximum filter dialog without a toolkit: the function
// (minimum, maximum or a custom rank), the rank and the radius of
// CImgFilterMisc::MinMaxFilter, kept per channel (RGB, R, G, B); the script
// line "MinMax" with its readable text and reader, the history step
// ("rank_filter"), the settings under "Dialog\MinMaxFilter", the value rules
// of the controls, the preview amounts and the call into the operation.
// Ranks count from 1 here, in lines and in history steps; the operation
// counts them from 0. A grey image always works on the RGB entries.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

// The operation the model calls, so that tests can record it.
class QORD01_CORE_EXPORT MinMaxCalls {
public:
    virtual ~MinMaxCalls();
    // The element count of the disc of `radius`.
    virtual int Nmax(double radius);
    virtual void Filter(CZylImage& target, const double radius[3], const int rank[3], CZylImage* source,
                        ImageProcExecuteContext* context, int run);
};

class QORD01_CORE_EXPORT MinMaxModel {
public:
    static constexpr const char* kCommand = "MinMax";
    static constexpr const char* kSection = "Dialog\\MinMaxFilter";
    static constexpr const char* kOperation = "rank_filter";
    static constexpr const char* kFunctionNames[3] = {"Min", "Max", "Custom"};

    int rank = 1;
    int function = -1;
    double radius = 1.0;
    int channel = -1;
    std::array<int, 4> functions{0, 0, 0, 0};
    std::array<int, 4> ranks{1, 1, 1, 1};
    std::array<double, 4> radii{1.0, 1.0, 1.0, 1.0};

    // The disc's element count of the radius held to 1..10.
    static int Nmax(double radius, MinMaxCalls* calls = nullptr);
    static double ClampRadius(double r);
    // "1-N" of the current radius.
    std::string RangeText() const;
    // The channel the entries are worked on: RGB on a grey image.
    int WorkChannel(bool colour) const noexcept { return colour && channel >= 1 && channel <= 3 ? channel : 0; }

    // Per suffix "_RGB", "_R", "_G", "_B": "Type" (brought into 0..2), "N"
    // and "Size" (taken as stored).
    void UpdateRegistry(int save);
    // The current values from the selected channel's entries.
    void LoadCurrent();

    // The preview mode (1 blocks, 0 bands) and amount of the current radius
    // held to 1..10: blocks when no R, G or B entry is custom and the image
    // is not held in line blocks.
    struct Amount {
        int mode;
        int amount;
    };
    Amount PreviewAmount(bool wholePlanes) const;

    // The line without its trailing blank.
    std::string ScriptLine(bool colour) const;
    static std::string ScriptToCmd(const std::string& script);
    // Reads the line (no settings); returns the channel to show.
    int SetScriptParam(const std::string& params, bool colour);
    void SetImageParameters(const ImageParameters& params);

    // The call with ranks counted from 0; 0 (nothing processed) for a
    // function outside 0..2.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            MinMaxCalls& calls) const;

    // --- Control rules ---
    void SetFunction(int f);
    // Typed: clamped to 1..N for processing; the edit keeps its text.
    void TypeRank(int r);
    void SpinRank(int delta);
    // Typed radii are not clamped.
    void TypeRadius(double r);
    void SpinRadius(int delta);
    void SlideRadius(int pos);
    // (radius - 1) × 2 truncated, held to 0..18.
    static int RadiusPos(double r);
    // Whether the new channel differs; the current values then follow it.
    bool ChangeChannel(int c);
};

class QORD01_CORE_EXPORT MinMaxHost : public ImageDialogCore {
public:
    MinMaxModel& Model() noexcept { return model_; }
    void SetCalls(MinMaxCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    MinMaxModel model_;
    MinMaxCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
