// Star removal, star separation and dust repair with OpenCV on the image
// normalised by its display levels (0 at the minimum, 1 at the maximum).
//
// RemoveStars masks bright pixels (luminance at or above the brightness
// threshold) and steep diagonal edges, widens the mask by an elliptical
// dilation and fills it by Navier-Stokes inpainting; show mask writes the
// mask instead (1 masked, 0 elsewhere; blended 0.8 image + 0.2 mask).
// CreateStars gives the stars of an image and its star-removed version by
// subtraction or by undoing a screen blend. RemoveDusts inpaints the
// context's partial rectangle from a border of its surroundings and adds
// seeded Gaussian noise of the surroundings' deviation. Each writes the
// whole destination: outside the context's partial rectangle the (first)
// source's values. Records "star_removal", "star_separation" and "inpaint".
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include <cstdint>

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgStarRemoval : public CZylImage {
public:
    // "StarSeparationMethod".
    enum class StarSeparationMethod : std::int32_t { SUBTRACT = 0, UNSCREEN = 1 };

    using CZylImage::CZylImage;
    CImgStarRemoval() = default;
    CImgStarRemoval(const CImgStarRemoval& other) : CZylImage(other, ProgressPtr{}) {}
    CImgStarRemoval& operator=(const CImgStarRemoval& other) = default;
    ~CImgStarRemoval() override = default;

    void RemoveStars(int edgeDetection, int brightnessThreshold, int maskSize, int maskThreshold, double inpaintRadius,
                     int showMask, int blendMask, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                     int unused = 0);
    // An image of another size or planes than the star-removed one, or a
    // method other than the two, writes and records nothing; the stars take
    // the image's display levels. `finish` ends the destination's progress.
    void CreateStars(StarSeparationMethod method, CZylImage* image, CZylImage* starRemoved,
                     lumivex::ImageProcExecuteContext* context, int finish = 0);
    // repair 0, or no partial rectangle: a copy of the source, no record.
    void RemoveDusts(double radius, double blurRadius, double blurWeight, int repair, CZylImage* source,
                     lumivex::ImageProcExecuteContext* context, int unused = 0);
};
