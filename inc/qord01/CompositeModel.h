// The two-image composite dialog's values without a window: the method
// table with its script names, the recorded "Composite" line, its display
// text and the values a line gives back, and the size rules the processing
// call takes.
#pragma once

#include "qord01_core/Export.h"

#include "qordcm/ImageDialogCore.h"

#include <functional>
#include <memory>
#include <string>

class CHeader;
class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

// The measuring calls of the automatic and matching alignments, replaced in
// tests. Each answers 1 with its results stored, 0 on failure.
class QORD01_CORE_EXPORT CompositeMeasure {
public:
    virtual ~CompositeMeasure();
    // angle null: no rotation is measured.
    virtual int StarAlign(CZylImage* target, CZylImage* reference, int window, int skySubtract, double* x, double* y,
                          double* angle);
    virtual int Match(CZylImage* target, CZylImage* reference, int maxGap, int subpixel, double* x, double* y);
};

class QORD01_CORE_EXPORT CompositeModel {
public:
    static constexpr const char* kCommand = "Composite";
    static constexpr int kMethodCount = 12;
    // Method values are CImgComposit::Method; the table's rows are in the
    // order of the dialog's method list.
    static constexpr int kMethodWeightedAvr = 2;
    static constexpr int kMethodSub = 3;
    static constexpr int kMethodScreen = 9;
    static constexpr int kMethodUnscreen = 10;
    static constexpr int kMethodNbr = 11;

    // The row of a method value; -1 for none.
    static int MethodType2Index(int method) noexcept;
    // The method of a row; the index is clamped into the table.
    static int Index2MethodType(int index) noexcept;
    // Case-insensitive; the last matching row, "Avr" without a match.
    static int ScriptValueString2MethodType(const std::string& text);
    static std::string ScriptValueString2Description(const std::string& text);
    // "" for a method outside the table.
    static std::string ScriptName(int method);
    static std::string DisplayName(int method);

    int method = 0;
    double rate = 50.0;
    double shiftX = 0.0;
    double shiftY = 0.0;
    double rotation = 0.0;
    double size = 1.0;
    int useLevel = 0;
    int keepPositive = 1;
    double saturationLevel = 95.0;
    int darkBandWidth = 0;
    int interpolation = 1;  // CInterp::Method
    int alignment = 0;      // CAlignment::Method
    // Script points 1 and 2 and the script centre; (-1, -1) is unset.
    double points[4] = {-1.0, -1.0, -1.0, -1.0};
    double center[2] = {-1.0, -1.0};

    // The turn is about the target's centre except for the automatic
    // alignment, whose correlation reports the turn about the middle.
    bool UseCenter() const noexcept { return alignment != 1; }
    // Target pixels per document pixel; 1 for a size that is not positive.
    double Scale() const noexcept { return size <= 0.0 ? 1.0 : 1.0 / size; }
    // Exactly 1 takes the composite without magnification.
    bool Magnifies() const noexcept { return size != 1.0; }
    bool RateUsed() const noexcept { return method == kMethodWeightedAvr || method == kMethodNbr; }
    bool LevelUsed() const noexcept { return method != kMethodScreen && method != kMethodUnscreen; }

    // False for a path the line cannot carry: one holding a double quote or
    // a control character, or one whose text the script reader would read
    // back as something else (another key's value, a changed path).
    static bool PathCarriable(const std::string& path);
    // The line without its trailing blank; the points and centre as held.
    std::string ScriptLine(const std::string& path) const;
    static std::string ScriptToCmd(const std::string& line);
    // The "File" value of a line with its surrounding quotes trimmed.
    static std::string ScriptFile(const std::string& params);
    // Every value but the target: method, rate, shift, rotation, size, the
    // switches, the NBR values, interpolation, alignment, points and centre.
    void SetScriptParam(const std::string& params);

    // --- Steps: CTRL wins over SHIFT; delta below 1 adds, else subtracts.
    // Each value first goes through its control's text. ---
    static constexpr int kShiftKey = 1;
    static constexpr int kControlKey = 2;
    void StepRate(int delta, int modifiers);
    void StepRotation(int delta, int modifiers);
    void StepSize(int delta, int modifiers);
    void StepSaturation(int delta, int modifiers);
    void StepDarkBand(int delta);
    // 0 up, 1 down, 2 right, 3 left; other codes are ignored.
    void Pad(int code, int modifiers);
    // The edits' own bounds.
    static double ClampRateEdit(double v) noexcept;
    static double ClampSaturationEdit(double v) noexcept;
    static int ClampDarkBandEdit(int v) noexcept;

    struct Enabling {
        bool useLevel, keepPositive, nbr, rate, autoSize;
    };
    Enabling Enabled(int documentPoints, int targetPoints) const noexcept;

    static constexpr const char* kSection = "Dialog\\Composit";
    // save 0 reads the stored values, else writes them; shift, rotation and
    // size are never stored.
    void UpdateRegistry(int save);

    // --- Alignment ---
    // The fit of a newly chosen target: size from the points, then shift and
    // rotation of the document against the target as it is.
    void InitialFit(CZylImage* document, CZylImage* target);
    // d(document) / d(target) from point 2 to the centre with two points in
    // each image, else 1.
    static double MagSize(const CZylImage* document, const CZylImage* target);
    enum class AlignResult { Done, NoPoints, NotFound };
    // The measurement against the document's unchanged image; results
    // negated, magnitudes up to the double epsilon stored as 0. A failed
    // measurement leaves shift and rotation 0.
    AlignResult Align(CZylImage* reference, CZylImage* target, CompositeMeasure& measure);
    // Align between the main window's pumping on and off (progress codes 14
    // and 15), with the windows disabled through the callback (false, then
    // true); the messages of a missing point and of a failure shown.
    AlignResult RunAlignment(CZylImage* reference, CZylImage* target, CompositeMeasure& measure,
                             const std::function<void(bool)>& enableWindows);

    // The combined observation written to the document's header at OK: 0
    // when either header lacks a start, an end or an exposure.
    [[nodiscard]] int MergeObservation(CHeader* document, const CHeader* target) const;

    // One composite pass into the document image under the levels saved at
    // the start (restored afterwards): without magnification for size 1,
    // else with scale 1 / size.
    void Process(CZylImage* document, CZylImage* undo, CZylImage* target, ImageProcExecuteContext* context, int final,
                 int planes, const double* savedMin, const double* savedMax) const;
};

// A composite run over a dialog's images: the target, the saved display
// levels, the reading of a line's target and the processing call. Both the
// window and the window-less host own one.
class QORD01_CORE_EXPORT CompositeSession {
public:
    using ImagePtr = ImageDialogCore::ImagePtr;
    explicit CompositeSession(ImageDialogCore& dialog) : dialog_(dialog) {}

    CompositeModel& Model() noexcept { return model_; }
    const ImagePtr& Target() const noexcept { return target_; }
    // The document's own image stands for its unchanged copy, never the
    // image being written.
    void SetTarget(ImagePtr target);
    // The file a recorded line names for the chosen target.
    void SetTargetPath(std::string path) { targetPath_ = std::move(path); }
    const std::string& TargetPath() const noexcept { return targetPath_; }

    // Shift and rotation 0, the target's statistics and the initial fit.
    void InitTargetImage();
    // The document image's display levels, restored around each pass.
    void SaveLevels();
    // True when the file was read into a new target image.
    bool CreateTargetImage(const std::string& path);
    void DeleteTargetImage();
    // The undo image takes the document image's points (they were set in a
    // window while the dialog ran).
    void OnUpdateRefPoint();
    void ClearUndoStatistics() noexcept { undoStatistics_ = 0; }

    void SetScriptParam(const std::string& param);
    [[nodiscard]] int ImageProc(ImageDialogCore::Context* context, int final);
    // The line and its display text; 0, after its message, for a target
    // that is not saved or whose path the line cannot carry.
    [[nodiscard]] int MakeCmd(std::string& script, std::string& display);

private:
    ImageDialogCore& dialog_;
    CompositeModel model_;
    ImagePtr target_;
    std::string targetPath_;
    double savedMin_[3] = {0, 0, 0};
    double savedMax_[3] = {0, 0, 0};
    int savedPlanes_ = 0;
    int undoStatistics_ = 0;
};

// The composite replayed without a window.
class QORD01_CORE_EXPORT CompositeDialogHost : public ImageDialogCore {
public:
    CompositeDialogHost() : session_(*this) {}
    CompositeSession& Session() noexcept { return session_; }
    void SetScriptParam(std::string& param) override { session_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override { return session_.ImageProc(context, final); }
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override { return session_.MakeCmd(script_, cmdText_); }

private:
    CompositeSession session_;
};

}  // namespace lumivex::dlg
