// The Lab colour adjustment dialogs without a toolkit: the four chroma
// factors (red +a*, green -a*, yellow +b*, blue -b*, each 0..2) with their
// edit, spin and slider rules, the script line "Lab" with its display text
// and read-back rules, the history parameters of "lab_color_adjustment",
// the operation on the Lab work image, and the geometry of the chroma
// histograms of the second form.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT LabEnhanceModel {
public:
    static constexpr const char* kCommand = "Lab";
    static constexpr const char* kOperation = "lab_color_adjustment";
    static constexpr const char* kTitle = "Lab色彩調整";
    static constexpr const char* kSection = "Dialog\\LabColorEnhance";
    static constexpr int kBins = 128;
    // The factors in the operation's order: ap, am, bp, bm.
    enum Factor : int { kRed = 0, kGreen = 1, kYellow = 2, kBlue = 3 };

    std::array<double, 4> factor{1.0, 1.0, 1.0, 1.0};

    // factor x 100 cut toward zero.
    static int SliderPos(double value);
    // Each clamps the factor to [0, 2].
    void OnEdit(Factor f, double value);
    // A delta of 0 or below adds 0.05, a positive one subtracts 0.05.
    void OnSpin(Factor f, int delta);
    void OnSlider(Factor f, int pos);

    // "Lab R=%g G=%g B=%g Y=%g" (blue before yellow).
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // "R", "G", "B", "Y", 1 when missing, clamped to [0, 2].
    void SetScriptParam(const std::string& params);
    // "ap", "am", "bp", "bm" as float64, 0 otherwise; not clamped.
    void SetImageParameters(const ImageParameters& params);
    // The operation on the target with the Lab work image as its source.
    void Apply(CZylImage& target, CZylImage& lab, ImageProcExecuteContext* context, int progress) const;

    // The Lab work image of the source (when it has planes) or else of the
    // target; null when none could be made.
    static std::shared_ptr<CZylImage> MakeWorkImage(CZylImage& target, CZylImage* source);

    // A histogram drawn into a w x h area: the grid's columns and the
    // curve's runs (each run joins its points; a run of one point draws
    // nothing). A histogram whose bins hold at most two counts has a grid
    // only.
    struct Point {
        int x = 0, y = 0;
        bool operator==(const Point&) const = default;
    };
    struct HistogramDrawing {
        std::vector<int> grid;
        std::vector<std::vector<Point>> runs;
    };
    static HistogramDrawing DrawHistogram(const int* bins, int count, double factor, int w, int h);
};

// The dialogs without a window: the replay of a "Lab" line. A target that
// is not colour, or one of which no Lab image can be made, answers FALSE.
class QORD01_CORE_EXPORT LabEnhanceHost : public ImageDialogCore {
public:
    LabEnhanceModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    LabEnhanceModel model_;
    std::shared_ptr<CZylImage> lab_;
};

}  // namespace lumivex::dlg
