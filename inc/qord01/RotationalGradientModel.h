// The corona dialog without a toolkit: the rotational gradient
// (CImgRttnGrdnt) and the rotational unsharp mask (CImgRUsm) about a
// centre, with the angle, the strength (the operations get k = 3.1 -
// strength), the steps, the prominence mask, the untouched radius and one
// protection set; the script line "Corona" with its readable text and
// reader, the history steps, the settings under
// "Dialog\RotationalGradient", the value rules of the controls, the centre
// rules (opening, pick, pad) and the calls into the operations. The
// window-less host replays "Corona" lines.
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

// The operations the model calls, so that tests can record them.
class QORD01_CORE_EXPORT RotationalCalls {
public:
    virtual ~RotationalCalls();
    virtual void Gradient(CZylImage& target, double angle, double k, double cx, double cy, double radius,
                          const ProtectionSet& p, CZylImage* source, ImageProcExecuteContext* context, int run);
    virtual void UnsharpMask(CZylImage& target, double angle, double k, int steps, int lrgb, double cx, double cy,
                             double radius, const ProtectionSet& p, int maskOnly, CZylImage* source,
                             ImageProcExecuteContext* context, int run);
};

class QORD01_CORE_EXPORT RotationalGradientModel {
public:
    static constexpr const char* kCommand = "Corona";
    static constexpr const char* kOtherCommand = "RotGrad";
    static constexpr const char* kSection = "Dialog\\RotationalGradient";
    static constexpr const char* kOperations[2] = {"rotational_gradient", "rotational_unsharp_masking"};
    static constexpr const char* kKindNames[2] = {"RotGrad", "RUsm"};
    // The view message that switches the active view to the centre pick.
    static constexpr unsigned kMsgCentreTool = 1207;

    int kind = -1;
    double angle = 0.0;
    double strength = 2.0;
    int steps = 1;
    int promMask = 0;
    double cx = 0.0, cy = 0.0;
    double radius = 0.0;
    ProtectionSet protection{1, 0.0, 0.0, 1, 255.0, 0.0, 0, 0.0};
    int centreLines = 0;
    double gap = 15.0;
    int historyLock = 0;

    // The values in the settings' order; a damaged kind is brought into 0..1.
    void UpdateRegistry(int save);
    // Every opening: the centre at the image's middle, a radius of 0 made
    // width / 8; thresholds held to 0..255 and a collapsed pair (both 0 or
    // both 255) opened to 0 and 255.
    void OpenOn(int width, int height);

    // The spins (a delta below 1 is the up arrow).
    void SpinAngle(int delta);
    void SpinStrength(int delta);
    void SpinSteps(int delta);
    void SpinRadius(int delta);
    static int AnglePos(double a);
    static int StrengthPos(double s);
    // The pad: 1 pixel, 10 with SHIFT, 0.1 with CTRL (CTRL wins); false for
    // another direction.
    bool Pad(int direction, unsigned modifiers);
    // A picked centre: taken when valid and other than the truncated centre.
    bool Pick(int valid, int x, int y);

    // The line without trailing blanks; empty for an unknown kind.
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // Every value set from the line (no settings read).
    void SetScriptParam(const std::string& params);
    // Acts only with an operation identifier, which locks the kind.
    void SetImageParameters(const char* operation, const ImageParameters& params);
    bool CheckValues() const { return protection.dark < protection.high; }

    // The image's centre marks for the run, then the operation of the kind:
    // mask only when ALT is held at the final run. 1; 0 for an unknown kind
    // (nothing processed).
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            unsigned modifiers, RotationalCalls& calls) const;
};

class QORD01_CORE_EXPORT RotationalGradientHost : public ImageDialogCore {
public:
    RotationalGradientModel& Model() noexcept { return model_; }
    void SetCalls(RotationalCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    RotationalGradientModel model_;
    RotationalCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
