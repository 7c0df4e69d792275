// The mosaic dialog's values without a window: the recorded "Mosaic" line,
// its display text and read-back, the pad's and spin's steps, the enlarged
// canvas that holds both images, the outside colour, and the window-less
// host that replays a line.
#pragma once

#include "qord01_core/Export.h"

#include "qordcm/ImageDialogCore.h"

#include <cstdint>
#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT MosaicModel {
public:
    static constexpr const char* kCommand = "Mosaic";
    static constexpr const char* kOperation = "モザイク合成";
    static constexpr const char* kSection = "Dialog\\Mosaic";
    // The main window writes its background colour to the int at wParam.
    static constexpr std::uint32_t kGetBackColor = 1152;
    static constexpr int kShiftKey = 1;
    static constexpr int kControlKey = 2;

    double shiftX = 0.0;
    double shiftY = 0.0;
    double rotation = 0.0;
    int displayAverageSetting = 0;
    int useLevel = 1;
    int method = 0;  // CImgMosaic::METHOD
    double transparent[3] = {0.0, 0.0, 0.0};
    std::uint32_t outsideColour = 0;  // red in the low byte
    int offsetX = 0;
    int offsetY = 0;
    int displayAverage = 0;  // in effect; 0 for the final result

    // "Overlay", "Transparent", "Brighter", "Dimmer"; "Overlay" otherwise.
    static std::string MethodName(int method);
    std::string ScriptLine(const std::string& path) const;
    static std::string ScriptToCmd(const std::string& line);
    static std::string ScriptFile(const std::string& params);
    // As the composite's: no quote or control character, and the line reads
    // back the path and every other value unchanged.
    static bool PathCarriable(const std::string& path);
    // Every value but the target; the transparent colour starts from 0.
    void SetScriptParam(const std::string& params);

    // CTRL wins over SHIFT; the shift stays within twice the larger extent.
    void Pad(int code, int modifiers, int targetWidth, int targetHeight, int imageWidth, int imageHeight);
    void StepRotation(int delta, int modifiers);

    struct Rect {
        int left, top, right, bottom;
    };
    // The target's rectangle in document coordinates, turned about its
    // centre (cx, cy); each edge to the integer away from zero.
    Rect TargetRect(int width, int height, double cx, double cy) const;
    struct Canvas {
        bool enlarge;
        int width, height, offsetX, offsetY;
    };
    // The union of the document image and the target rectangle.
    static Canvas Enlargement(int imageWidth, int imageHeight, const Rect& target);
    // The outside colour as the operation takes it: RGB, or one grey value.
    void OutsideValues(bool colour, float out[3]) const;

    void UpdateRegistry(int save);
};

// A mosaic run over a dialog's images: the target, the enlargement, the
// processing call and the recorded line. Both the window and the
// window-less host own one.
class QORD01_CORE_EXPORT MosaicSession {
public:
    using ImagePtr = ImageDialogCore::ImagePtr;
    explicit MosaicSession(ImageDialogCore& dialog) : dialog_(dialog) {}

    MosaicModel& Model() noexcept { return model_; }
    const ImagePtr& Target() const noexcept { return target_; }
    // The document's own image stands for its unchanged copy.
    void SetTarget(ImagePtr target);
    void SetTargetPath(std::string path) { targetPath_ = std::move(path); }
    // Shift and rotation from the reference points of the document image
    // against the target.
    void Fit();
    bool CreateTargetImage(const std::string& path);
    void DeleteTargetImage() { target_.reset(); }
    // Enlarges the document image to hold both; false, with nothing
    // changed, when the undo copy or the new canvas cannot be made.
    [[nodiscard]] bool FitSize();
    void SetScriptParam(const std::string& param);
    [[nodiscard]] int ImageProc(ImageDialogCore::Context* context, int final);
    [[nodiscard]] int MakeCmd(std::string& script, std::string& display);

private:
    ImageDialogCore& dialog_;
    MosaicModel model_;
    ImagePtr target_;
    std::string targetPath_;
};

// The mosaic replayed without a window.
class QORD01_CORE_EXPORT MosaicDialogHost : public ImageDialogCore {
public:
    MosaicDialogHost() : session_(*this) {}
    MosaicSession& Session() noexcept { return session_; }
    MosaicModel& Model() noexcept { return session_.Model(); }
    void SetScriptParam(std::string& param) override { session_.SetScriptParam(param); }
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override { return session_.ImageProc(context, final); }
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override { return session_.MakeCmd(script_, cmdText_); }

private:
    MosaicSession session_;
};

}  // namespace lumivex::dlg
