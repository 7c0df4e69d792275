// The star-mask dialog without a toolkit: brightness, blur and threshold of
// CImgFilterSpecial::StaryMask (history step "starry_mask"), the source
// overlay of the preview and the choice to set the mask on the source at
// OK. The dialog works on a new "-mask" document, a grey copy of the source
// whose history continues from the source's node; MakeMaskHost swaps its
// document and images for those of that document while it works and back
// at the end. Script line "MakeMask", settings under "Dialog\MakeMask".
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

// The operation, replaceable by a recording stand-in.
class QORD01_CORE_EXPORT MakeMaskCalls {
public:
    virtual ~MakeMaskCalls();
    virtual void StaryMask(CZylImage& target, double radius, double multiplier, double threshold, int blend,
                           CZylImage* source, ImageProcExecuteContext* context, int final);
};

class QORD01_CORE_EXPORT MakeMaskModel {
public:
    static constexpr const char* kCommand = "MakeMask";
    static constexpr const char* kSection = "Dialog\\MakeMask";
    enum Value : int { kBrightness = 0, kBlur = 1, kThreshold = 2 };
    // Slider ranges, in slider positions.
    static constexpr int kSliderTop[3] = {30, 50, 100};

    double brightness = 1.0;
    double blur = 1.0;
    double threshold = 1.0;
    int useNow = 1;
    int showOrg = 0;

    void UpdateRegistry(int save);
    // A typed value: brightness and threshold as typed, blur held to 0..5.
    void Type(int which, double value);
    // delta <= 0 steps up. Brightness 0.1 within 0..3, blur 0.1 within 0..5,
    // threshold 1 (SHIFT 10, CTRL 0.1, CTRL first) within 0..100.
    void Spin(int which, int delta, bool shift = false, bool ctrl = false);
    // Brightness and blur are a tenth of the position, threshold the position.
    void Slide(int which, int pos);
    int SliderPos(int which) const;

    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // Absent keys give the defaults; values held to their bounds.
    void SetScriptParam(const std::string& params);

    // The operation on the mask image: blur held to 0..5, threshold in
    // hundredths, the source overlay in previews only.
    void Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
               MakeMaskCalls& calls) const;

    // The "-mask" document of the source: a copy of a grey source, one grey
    // plane of a colour one, its history head the source's node and its
    // file name the title. False, with nothing made, when the document
    // cannot be made; a failed copy shows the out-of-memory message and
    // closes the new document.
    [[nodiscard]] static bool MakeMaskDocument(const std::string& sourceTitle, CZylImage& source,
                                               CLumivexDocInterface** doc, std::shared_ptr<CZylImage>& image);
};

// The exchange of a dialog's document, image and undo image for those of
// the mask document while the dialog works, and back at the end; the Qt
// face and the window-less host share it.
class QORD01_CORE_EXPORT MakeMaskSwap {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;

    // Makes the mask document of doc's image and works on it; false, with
    // nothing exchanged, when it cannot be made or the swap already began.
    [[nodiscard]] bool Begin(CLumivexDocInterface*& doc, ImagePtr& image, ImagePtr& undo);
    // Exchanges back and answers the mask document (null when nothing
    // began). With applyMask the source's selection is cleared and the mask
    // image becomes its window mask.
    CLumivexDocInterface* End(CLumivexDocInterface*& doc, ImagePtr& image, ImagePtr& undo, bool applyMask);
    bool Working() const noexcept { return working_; }
    // The source document while the dialog works on the mask document.
    CLumivexDocInterface* SourceDoc() const noexcept { return savedDoc_; }

private:
    bool working_ = false;
    CLumivexDocInterface* savedDoc_ = nullptr;
    ImagePtr savedImage_;
    ImagePtr savedUndo_;
};

// The dialog's flow without a window, also the replay of "MakeMask" lines.
class QORD01_CORE_EXPORT MakeMaskHost : public ImageDialogCore {
public:
    MakeMaskModel& Model() noexcept { return model_; }
    void SetCalls(MakeMaskCalls* calls) noexcept { calls_ = calls; }
    bool Working() const noexcept { return swap_.Working(); }

    // Makes the mask document and works on it; FALSE when it cannot be made.
    [[nodiscard]] int PreDo();
    // Swaps back, reports the mask document as made; with OK and use now
    // the mask is set on the source document.
    void PostDo(int ok);

    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int AfterScriptProc() override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    MakeMaskModel model_;
    MakeMaskCalls* calls_ = nullptr;
    MakeMaskSwap swap_;
};

}  // namespace lumivex::dlg
