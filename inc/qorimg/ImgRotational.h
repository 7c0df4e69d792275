// The corona filters: each pixel against the pixels on the same circle
// about a centre. The rotational gradient compares a pixel with the two
// pixels it meets when turned by +angle and -angle (c = 3.1 - strength
// divides the difference); the rotational unsharp mask takes the mean of
// nested arcs between those two positions as the blur of an unsharp mask
// of weight 3.1 - c.
//
// Geometry: with (dx, dy) the pixel's offset from the centre, d its length
// and theta = atan2(dx, dy), a turn by a reaches (cx + d sin(theta + a),
// cy + d cos(theta + a)); a position outside the source samples 0; samples
// are bilinear. Pixels not farther from the centre than the radius keep
// their value. The thresholds and the brighter correction are those of the
// sharpening filters (qorimg/ImgFilterSharp.h). The centre marker, when
// asked for, is a dashed cross through the centre in plane 0 after every
// plane. The object is the destination, sized like the source.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgRttnGrdnt : public CZylImage {
public:
    using CZylImage::CZylImage;
    CImgRttnGrdnt() = default;
    CImgRttnGrdnt(const CImgRttnGrdnt& other) : CZylImage(other, ProgressPtr{}) {}
    CImgRttnGrdnt& operator=(const CImgRttnGrdnt& other) = default;
    ~CImgRttnGrdnt() override = default;

    // ((c + 2) m - A - D) / c (c 0: no division) where the angle is not 0
    // and the pixel lies beyond the radius; records "rotational_gradient".
    void Do(double angle, double c, double centerX, double centerY, double radius, int useDark, double darkThreshold,
            double darkBuffer, int useHighlight, double highlightThreshold, double highlightBuffer, int useBrighter,
            double brighter, int showCenter, CZylImage* source, lumivex::ImageProcExecuteContext* context,
            int showProgress);
    // Every pixel, also at angle 0; no record, thresholds or marker.
    void Do(double angle, double c, double centerX, double centerY, CZylImage* source,
            lumivex::ImageProcExecuteContext* context, int showProgress);
};

class QORIMG_EXPORT CImgRUsm : public CZylImage {
public:
    using CZylImage::CZylImage;
    CImgRUsm() = default;
    CImgRUsm(const CImgRUsm& other) : CZylImage(other, ProgressPtr{}) {}
    CImgRUsm& operator=(const CImgRUsm& other) = default;
    ~CImgRUsm() override = default;

    // m + (m - R)(3.1 - c), R the mean of about `step` nested arcs (show
    // mask: R itself); lrgb on a colour image processes the luminance and
    // recombines it with the source's colour. Records
    // "rotational_unsharp_masking"; when the source's in-memory copy cannot
    // be made nothing is written or recorded.
    void Do(double angle, double c, int step, int lrgb, double centerX, double centerY, double radius, int useDark,
            double darkThreshold, double darkBuffer, int useHighlight, double highlightThreshold,
            double highlightBuffer, int useBrighter, double brighter, int showCenter, int showMask, CZylImage* source,
            lumivex::ImageProcExecuteContext* context, int showProgress);

protected:
    // The filter into `destination` from `source`; false when the in-memory
    // copy failed (nothing written).
    bool Core(double angle, double c, int step, double centerX, double centerY, double radius, int useDark,
              double darkThreshold, double darkBuffer, int useHighlight, double highlightThreshold,
              double highlightBuffer, int useBrighter, double brighter, int showCenter, int showMask,
              CZylImage* destination, CZylImage* source, lumivex::ImageProcExecuteContext* context, int showProgress);
};
