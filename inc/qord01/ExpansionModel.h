// The planetary map projection without a window: the disc's centre, radius,
// rotation, central latitude, polar flattening and grid, their steps and
// bounds, the values reopened from a recorded step, and the projection call.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/CompositeModel.h"

class CZylImage;

namespace lumivex {
class ImageParameters;
class ImageProcExecuteContext;
}  // namespace lumivex

namespace lumivex::dlg {

// CImgExpansion::Do, replaced in tests.
class QORD01_CORE_EXPORT ExpansionCompute {
public:
    virtual ~ExpansionCompute();
    virtual void Do(CZylImage* map, CZylImage* source, double centreX, double centreY, double radius,
                    double centralLatitude, double roll, double axisRatio, int grid, ImageProcExecuteContext* context,
                    int progress);
};

class QORD01_CORE_EXPORT ExpansionModel {
public:
    static constexpr const char* kSection = "Dialog\\Expansion";
    static constexpr int kShiftKey = CompositeModel::kShiftKey;
    static constexpr int kControlKey = CompositeModel::kControlKey;
    static constexpr int kObjects = 2;
    // The object list: its texts and item data (axis ratio x 1000).
    static const char* ObjectText(int index);
    static int ObjectData(int index);

    double centreX = 0, centreY = 0, radius = 0, centralLatitude = 0, roll = 0;
    int grid = 0;
    double axisRatio = 1.0;
    int object = 0;  // the list entry

    // A source of w x h: the centre on the integer halves, the radius a
    // quarter of the smaller side, latitude and roll 0, the first entry.
    void Init(int w, int h);
    // The recorded step's values; the flattening picks the nearest entry.
    void SetImageParameters(const ImageParameters* params);
    void SelectObject(int index);

    // 0 up, 1 down, 2 right, 3 left; other codes are ignored.
    void Pad(int code, int modifiers);
    // A delta of 0 or less adds the step.
    void StepRadius(int delta, int modifiers);
    void StepLatitude(int delta, int modifiers);
    void StepRoll(int delta, int modifiers);

    // Always 1.
    int Process(CZylImage* map, CZylImage* source, ImageProcExecuteContext* context, int progress,
                ExpansionCompute& compute) const;
};

}  // namespace lumivex::dlg
