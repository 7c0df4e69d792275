// The hot and cool pixel removal dialog without a toolkit: the two sides
// with their thresholds in percent, the colour-filter form of one-plane
// mosaics with its pattern (detected or chosen by hand), the script line
// "HotCoolPixel" with its readable text and reader, the history step
// "defective_pixel_correction", the settings under "Dialog\NoiseCut" and
// the calls into CImgFilterMisc. The window-less host (HotCoolPixelHost)
// replays "HotCoolPixel" lines.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/CfaRows.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <string>
#include <vector>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

// The operations and the pattern detection the model calls.
class QORD01_CORE_EXPORT HotCoolCalls {
public:
    virtual ~HotCoolCalls();
    // 1 with the image's pattern, 0 (pattern untouched) when unknown.
    virtual int Detect(const CZylImage& image, CFAPattern* pattern);
    virtual void NoiseCut(CZylImage& target, double radius, int cool, double coolThreshold, int hot,
                          double hotThreshold, CZylImage* source, ImageProcExecuteContext* context, int progress);
    virtual void CFANoiseCut(CZylImage& target, CFAPattern cfa, int cool, double coolThreshold, int hot,
                             double hotThreshold, CZylImage* source, ImageProcExecuteContext* context, int progress);
};

class QORD01_CORE_EXPORT HotCoolPixelModel {
public:
    static constexpr const char* kCommand = "HotCoolPixel";
    static constexpr const char* kOperation = "defective_pixel_correction";
    static constexpr const char* kSection = "Dialog\\NoiseCut";
    static constexpr unsigned kMsgNothingChosen = 8240;

    int hotOn = 1;
    double hot = 10.0;
    int coolOn = 1;
    double cool = 10.0;
    int cfaOn = 0;
    int cfaChoice = 0;  // 0 detected, 1 by hand
    CFAPattern manual = CFAPattern::RGGB;
    // The combo's rows and the detected pattern's text.
    std::vector<CfaRow> rows = CfaRows::All();
    std::string detectedText;

    void UpdateRegistry(int save);
    static double Clamp(double v);
    static double Spin(double held, int delta);
    static int SliderPos(double v);

    // The opening's overrides from the image (detection, marks) and the
    // combo's rows; image null: by hand.
    void Open(const CZylImage* image, HotCoolCalls& calls);
    // Whether the automatic radio and its text can be used (a one-plane
    // image whose pattern is detected, other than GMYC).
    bool AutoUsable(const CZylImage& image, HotCoolCalls& calls) const;
    int ComboIndex() const { return CfaRows::IndexOf(rows, manual); }
    void SelectCombo(int index);

    // The trimmed line.
    std::string ScriptLine(bool colour) const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params);
    void SetImageParameters(const ImageParameters& params);

    // One run; 0 (nothing applied) when the detected pattern is GMYC,
    // which no filter form handles.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            HotCoolCalls& calls) const;
};

class QORD01_CORE_EXPORT HotCoolPixelHost : public ImageDialogCore {
public:
    HotCoolPixelHost();
    HotCoolPixelModel& Model() noexcept { return model_; }
    void SetCalls(HotCoolCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    HotCoolPixelModel model_;
    HotCoolCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
