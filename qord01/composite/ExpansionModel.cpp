/*
 * Keeps the centre, radius, angles and axis ratio of one expansion and passes them to
 * CImgExpansion. Init derives a starting geometry from the image size, SetImageParameters
 * overrides it with stored values, and the pad and step methods nudge it. Process reads the fields
 * without changing them and leaves the image work to the ExpansionCompute it is given.
 */
#include "qord01/ExpansionModel.h"

#include "qorcim/ImageParameters.h"
#include "qorimg/ImgMapping.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

// CTRL wins over SHIFT.
double Step(int modifiers) {
    if (modifiers & CompositeModel::kControlKey) return 0.1;
    if (modifiers & CompositeModel::kShiftKey) return 10.0;
    return 1.0;
}

// Only the sign of delta counts, and zero or less steps upward: -3 with SHIFT gives +10, not +30.
double Signed(int delta, int modifiers) { return delta <= 0 ? Step(modifiers) : -Step(modifiers); }

// Both tables share one index. kData holds the axis ratio in thousandths, so 935 means 0.935.
constexpr const char* kTexts[ExpansionModel::kObjects] = {"0.0", "木星(0.07)"};
constexpr int kData[ExpansionModel::kObjects] = {1000, 935};

}  // namespace

ExpansionCompute::~ExpansionCompute() = default;

void ExpansionCompute::Do(CZylImage* map, CZylImage* source, double centreX, double centreY, double radius,
                          double centralLatitude, double roll, double axisRatio, int grid,
                          ImageProcExecuteContext* context, int progress) {
    lumivex::LentImage<CImgExpansion> lent(map);
    lent->Do(lent.Arg(source), centreX, centreY, radius, centralLatitude, roll, axisRatio, grid, context, progress);
}

const char* ExpansionModel::ObjectText(int index) { return kTexts[std::clamp(index, 0, kObjects - 1)]; }

int ExpansionModel::ObjectData(int index) { return kData[std::clamp(index, 0, kObjects - 1)]; }

void ExpansionModel::Init(int w, int h) {
    // Halves are whole numbers: 641 x 480 gives centre 320, 240 and radius 120.
    centreX = w / 2;
    centreY = h / 2;
    radius = std::min(centreX, centreY) / 2.0;
    centralLatitude = roll = 0.0;
    SelectObject(0);
}

void ExpansionModel::SelectObject(int index) {
    // Set object and axisRatio together here, so that the ratio matches the chosen list entry.
    object = std::clamp(index, 0, kObjects - 1);
    axisRatio = ObjectData(object) / 1000.0;
}

void ExpansionModel::SetImageParameters(const ImageParameters* params) {
    if (!params) return;
    // A key that is absent or not a float64 leaves its field as it was.
    auto real = [&](const char* key, double& out) {
        const ImageParameterValue v = params->get(key);
        if (v.is_float64()) out = v.get_float64();
    };
    real("center_x", centreX);
    real("center_y", centreY);
    real("radius", radius);
    real("center_latitude", centralLatitude);
    real("roll", roll);
    const ImageParameterValue g = params->get("grid");
    if (g.is_bool()) grid = g.get_bool() ? 1 : 0;
    const ImageParameterValue f = params->get("flattening");
    if (f.is_float64()) {
        // The list offers two axis ratios only: the nearest one stands in.
        const double ratio = 1.0 - f.get_float64();
        // A flattening of 0.05 gives ratio 0.95, which is 0.05 from 1.0 but 0.015 from 0.935, so
        // entry 1 is chosen. A tie keeps the lower index.
        int best = 0;
        for (int i = 1; i < kObjects; ++i)
            if (std::fabs(ratio - ObjectData(i) / 1000.0) < std::fabs(ratio - ObjectData(best) / 1000.0)) best = i;
        SelectObject(best);
    }
}

void ExpansionModel::Pad(int code, int modifiers) {
    const double s = Step(modifiers);
    switch (code) {
        case 0: centreY -= s; break;
        case 1: centreY += s; break;
        case 2: centreX += s; break;
        case 3: centreX -= s; break;
        default: break;
    }
}

void ExpansionModel::StepRadius(int delta, int modifiers) {
    radius = std::clamp(radius + Signed(delta, modifiers), 0.0, 10000.0);
}

void ExpansionModel::StepLatitude(int delta, int modifiers) {
    centralLatitude = std::clamp(centralLatitude + Signed(delta, modifiers), -180.0, 180.0);
}

void ExpansionModel::StepRoll(int delta, int modifiers) {
    roll = std::clamp(roll + Signed(delta, modifiers), -360.0, 360.0);
}

int ExpansionModel::Process(CZylImage* map, CZylImage* source, ImageProcExecuteContext* context, int progress,
                            ExpansionCompute& compute) const {
    // The result is 1 whether or not the compute ran.
    if (!map || !source) return 1;
    compute.Do(map, source, centreX, centreY, radius, centralLatitude, roll, axisRatio, grid, context, progress);
    return 1;
}

}  // namespace lumivex::dlg
