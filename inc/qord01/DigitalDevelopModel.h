// The digital development dialog without a toolkit: the values by channel
// (entry 0 for all channels, 1..3 for red, green and blue), the script line
// "DDP" with its display text and read-back rules, the parameters of the
// history step "digital_development_misc" in both directions, and the
// preparation and processing of a pass through CImgFilterSpecial.
//
// The window-less host (DigitalDevelopHost) keeps one DigitalDevelopModel.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <memory>
#include <string>

class CZylImage;
class CImgFilterSpecial;
#include "qorimg/ZylColor.h"

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

class QORD01_CORE_EXPORT DigitalDevelopModel {
public:
    static constexpr const char* kCommand = "DDP";
    static constexpr const char* kOperation = "digital_development_misc";
    static constexpr const char* kSection = "Dialog\\DigitalDvlp";
    using Array4 = std::array<double, 4>;

    // --- State (the dialog's members under their own names) ---
    double highLight = 0.0;
    double highLightVal = 0.0;
    double edge = 0.0;
    Array4 edgeCh{0.0, 0.0, 0.0, 0.0};
    double gamma = 1.0;
    Array4 gammaCh{1.0, 1.0, 1.0, 1.0};
    double levelMin = 0.0;
    double levelMax = 0.0;
    Array4 levelMinCh{};
    Array4 levelMaxCh{};
    Array4 histMinCh{};
    Array4 histMaxCh{};
    double histMin = 0.0;
    double histMax = 0.0;
    Array4 restoreMinCh{};
    Array4 restoreMaxCh{};
    int maskR = 0, maskG = 1, maskB = 2;
    std::array<int, 3> mask{0, 1, 2};
    int develop = 0;
    int gammaOn = 0;
    int gammaAfterDDP = 1;
    int gammaRange = 1;
    int channel = -1;
    int minMaxDone = 0;
    // What DigitalDvlp1 computes for the pass.
    float dvlpMin[3] = {0, 0, 0};
    float dvlpRange[3] = {0, 0, 0};
    float dvlpHighLight = 0.0f;
    float dvlpNumerator[3] = {0, 0, 0};

    // 0 "R", 1 "G", 2 "B", 3 "s" without regard to case; any other text the
    // default.
    static int GetMask(const std::string& text, int def);
    // The line built from the state; per channel when the target has three
    // planes and its palette shows one channel. Trimmed.
    std::string ScriptLine(int planes, int paletteChannel) const;
    static std::string ScriptToCmd(const std::string& script);
    // Takes a line's parameters on the target; returns the channel to hand
    // to SetDispChannelPalette with the keep flag (1 per channel, else 0).
    int SetScriptParam(const std::string& params, const CZylImage& target);
    // Takes a history step's parameters on the target; returns the channel
    // for the palette as SetScriptParam does.
    int SetImageParameters(const ImageParameters& params, const CZylImage& target);
    // The parameters the pass records, from the values in force.
    ImageParameters HistoryParameters() const;

    // The per-plane gammas (1.0 for the gamma switched off), level minima,
    // maxima and edges of a pass on the target.
    void PassArrays(const CZylImage& target, double gammas[3], double mins[3], double maxs[3], double edges[3]) const;
    // The preparation of a pass: levels, history record, DigitalDvlp1.
    void Prepare(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context);
    // One band (rect) or the whole image (null).
    void Process(CZylImage& target, CZylImage& source, const CRect* rect, int progress) const;

    // --- The window's value rules ---

    // Message numbers of a refused OK (0 when the values are accepted).
    enum : int { kLevelsCrossed = 8136, kGammaOutOfRange = 8137, kEdgeOutOfRange = 8152 };
    [[nodiscard]] int CheckValues() const;
    // An interactive opening on the target: the histogram shows twice each
    // channel's display range, the levels and the levels to restore are
    // the display levels, the highlight the display maximum of plane 0, the
    // development on and every gamma 1.0.
    void OpenInteractive(const CZylImage& target, int paletteChannel);
    // Bin position of a value over the shown histogram range.
    int ValueToPos(double value, int histWidth) const;
    // The zoom buttons: enabled states and the new range of the channel.
    bool CanZoomIn() const;
    bool CanZoomOut(int histWidth) const;
    void ZoomIn();
    void ZoomOut();
    // The gamma slider: its range, the position of a gamma and the gamma of
    // a position, in the plain or the after-development mode.
    static int GammaSliderMin(bool after) { return after ? -1500 : -1000; }
    static int GammaSliderMax(bool after) { return after ? 1500 : 1000; }
    static int GammaSliderPos(double g, bool after);
    static double GammaFromSlider(int pos, bool after);
    // The gamma spin: a delta below 1 raises the value.
    static double GammaSpin(double g, int delta, bool after);
    // A change of the shown value of the selected channel, stored into its
    // entry; with the channel RGB and "SeamlessRGB" on, carried to R, G and
    // B (edges and gammas copied, levels carried through the target's
    // display levels).
    enum class Linked { LevelMin, LevelMax, Edge, Gamma };
    void StoreShown(const CZylImage& target, Linked what, bool seamless);

    // v carried from plane 0's display levels to plane p's.
    static double Carry(const CZylImage& target, double v, int plane);

private:
    bool PerChannel() const noexcept { return channel > 0; }

    // The operation object Prepare and Process run on (the target is lent
    // to it): the smoothing DigitalDvlp1 builds stays in it for the passes.
    std::shared_ptr<CImgFilterSpecial> work_;
};

// The dialog without a window: the workflow runner's replay of a "DDP"
// line.
class QORD01_CORE_EXPORT DigitalDevelopHost : public ImageDialogCore {
public:
    DigitalDevelopModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int PreImageProc(Context* context, int final) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    DigitalDevelopModel model_;
};

}  // namespace lumivex::dlg
