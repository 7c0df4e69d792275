// The smart repair dialog without a toolkit: the sampling radius, blur
// radius and blur weight with their clamps and slider factors, the script
// line "DustRemoval", the "inpaint" step, the operation on the selection's
// rectangle, and the view's selection tools the dialog borrows while it is
// open.
//
// The dialog sees the document's selection through DustSelection (its state
// and rectangle) and reaches the view through a send function, so that
// neither this model nor the window knows the program's document or view.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <cstdint>
#include <functional>
#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

// The document's selection as the dialog needs it.
class QORD01_CORE_EXPORT DustSelection {
public:
    static constexpr int kFinished = 3;
    virtual ~DustSelection();
    virtual int State() const = 0;
    // The selection's rectangle in image pixels; false without one.
    virtual bool Rect(CRect& rect) const = 0;
    virtual void Clear() = 0;
};

// The operation behind the dialog, so that tests can see its arguments.
class QORD01_CORE_EXPORT DustRemovalCalls {
public:
    virtual ~DustRemovalCalls();
    virtual void RemoveDusts(CZylImage& target, double radius, double blurRadius, double blurWeight, int repair,
                             CZylImage* source, ImageProcExecuteContext* context, int showProgress);
};

class QORD01_CORE_EXPORT DustRemovalModel {
public:
    static constexpr const char* kCommand = "DustRemoval";
    static constexpr const char* kOperation = "inpaint";
    static constexpr const char* kSection = "Dialog\\DustRemoval";
    enum class Field { Inpaint, Blur, Weight };

    // View messages: the tool mode asked, the rectangle and ellipse tools.
    static constexpr std::uint32_t kMsgGetTool = 1240;
    static constexpr std::uint32_t kMsgBoxTool = 1188;
    static constexpr std::uint32_t kMsgEllipseTool = 1217;
    // To the dialog: a selection was finished, one is about to start.
    static constexpr std::uint32_t kMsgSetSelection = 1218;
    static constexpr std::uint32_t kMsgPreSelection = 1219;

    double inpaintRadius = 1.0;
    double blurRadius = 0.0;
    double blurWeight = 0.1;

    // Sampling radius 1..20, blur radius 0..10, blur weight 0.1..5.
    static double Clamp(Field f, double v);
    double Value(Field f) const;
    // Sampling radius x 20, blur radius x 10, blur weight x 5, cut toward
    // zero.
    int SliderPos(Field f) const;
    static void SliderRange(Field f, int& lo, int& hi);

    void OnEdit(Field f, double v);
    // A delta of 0 or less adds 0.1, a positive one subtracts it.
    void OnSpin(Field f, int delta);
    void OnSlider(Field f, int pos);

    // "InpaintRadius" 1.0, "BlurRadius" 0.0, "BlurWeight" 0.1.
    void UpdateRegistry(int save);
    // "CursorMode" (0 rectangle, 1 ellipse; default 0).
    static int StoredCursorMode();
    static void StoreCursorMode(int mode);

    // "DustRemoval InpaintRadius=%g BlurRadius=%g BlurWeight=%g".
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // The line's keys (any case) over the fixed defaults, unclamped.
    void SetScriptParam(const std::string& params);
    // "radius", "blur_radius", "blur_weight"; missing ones read 0, unclamped.
    void SetImageParameters(const ImageParameters& params);

    // FALSE without a context or a partial rectangle with an area; else the
    // operation with the fill flag (0 only copies the source).
    int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int fill, int showProgress,
              DustRemovalCalls& calls) const;
};

// The selection tools while the dialog is open: which tool it puts into the
// view at opening, which it remembers, and which it gives back at closing.
struct QORD01_CORE_EXPORT DustTools {
    using Send = std::function<std::int64_t(std::uint32_t)>;

    int prevTool = -1;   // the view's mode at opening; -1 without a view
    int cursorMode = 0;  // 0 rectangle, 1 ellipse

    // Asks the view's mode (send null: no view) and switches the tool:
    // without a finished selection to the stored one; with one, a view in
    // a mode other than 0 or 1 gets the rectangle tool and a view in 0 or 1
    // keeps its tool, which is then the one remembered.
    void Open(bool selected, int stored, const Send& send);
    void Choose(int mode, const Send& send);
    // The message that gives the view its earlier tool back: 1188 for 0,
    // 1217 for 1, 1219 + n for 2 to 20; 0 for none.
    static std::uint32_t RestoreMessage(int tool);
    void Close(const Send& send) const;
};

// The dialog without a window: the replay of a "DustRemoval" line on the
// selection the base takes from the view.
class QORD01_CORE_EXPORT DustRemovalHost : public ImageDialogCore {
public:
    DustRemovalModel& Model() noexcept { return model_; }
    void SetCalls(DustRemovalCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    DustRemovalModel model_;
    DustRemovalCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
