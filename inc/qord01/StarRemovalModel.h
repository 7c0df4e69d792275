// The star removal dialog without a toolkit: the edge detection
// sensitivity, the brightness threshold, the mask expansion and the
// sampling radius of CImgStarRemoval::RemoveStars, the mask display of the
// preview, and the optional stars-only image made at the final run in a new
// document (CQorDoc, through the document factory the program installs) by
// CImgStarRemoval::CreateStars. The operations record their own history
// steps ("star_removal", "star_separation"). Script line "StarRemoval",
// settings under "Dialog\StarRemoval". The window-less host
// (StarRemovalHost) replays "StarRemoval" lines.
#pragma once

#include "qord01_core/Export.h"

#include "qordcm/ImageDialogCore.h"

#include <memory>
#include <string>

class CLumivexDocInterface;
class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

class QORD01_CORE_EXPORT StarRemovalCalls {
public:
    virtual ~StarRemovalCalls();
    virtual void RemoveStars(CZylImage& target, int edgeDetection, int brightnessThreshold, int maskSize,
                             int maskThreshold, double inpaintRadius, int showMask, int overlay, CZylImage* source,
                             ImageProcExecuteContext* context, int final);
    virtual void CreateStars(CZylImage& stars, int method, CZylImage* source, CZylImage* starless,
                             ImageProcExecuteContext* context, int final);
};

class QORD01_CORE_EXPORT StarRemovalModel {
public:
    static constexpr const char* kCommand = "StarRemoval";
    static constexpr const char* kSection = "Dialog\\StarRemoval";
    static constexpr int kMaskThreshold = 100;
    enum Value : int { kEdge = 0, kThreshold = 1, kMaskSize = 2, kRadius = 3 };

    int edgeDetection = 35;
    int brightnessThreshold = 95;
    int maskSize = 2;
    double inpaintRadius = 6.0;
    int showMask = 0;
    int overlay = 0;
    int createStars = 0;
    int method = 0;

    void UpdateRegistry(int save);
    // Sensitivity and threshold 0..100, mask size 1..10, radius 1..20.
    void Clamp();
    // One step (1, or 0.1 for the radius) on the value held, clamped.
    void Spin(int which, int delta);
    void Slide(int which, int pos);
    static int SliderPos(double v) { return static_cast<int>(v); }
    // The four values only; the flags and the method stay.
    void Reset();
    bool MethodEnabled() const { return createStars != 0; }
    bool OverlayEnabled() const { return showMask != 0; }

    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // Unclamped; the run holds the mask size and the radius to at least 1.
    void SetScriptParam(const std::string& params);

    // The stars-only document's file name: the target's source folder, "/"
    // and the title; the title alone without a folder.
    static std::string StarsFileName(const std::string& sourceFile, const std::string& title);

    // The removal, then at a final run with the stars image set, the stars
    // image in a new document titled from docTitle. The document is made
    // before anything changes: when it cannot be made the image stays as it
    // was and the result is 0.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            const std::string& docTitle, StarRemovalCalls& calls,
                            CLumivexDocInterface** madeDoc = nullptr) const;
};

class QORD01_CORE_EXPORT StarRemovalHost : public ImageDialogCore {
public:
    StarRemovalModel& Model() noexcept { return model_; }
    void SetCalls(StarRemovalCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    StarRemovalModel model_;
    StarRemovalCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
