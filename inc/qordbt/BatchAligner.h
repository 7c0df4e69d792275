// The alignment of the batch stacking dialog without its window: every
// checked frame of an image set is measured against the set's reference
// frame by one of the four methods of CAlignment (reference points,
// phase-only correlation, brightness centroids, image matching) and the
// correction is stored in the item (negated: dX = -dx, dY = -dy,
// dRot = -r) and, after a completed run, in the method's cache slot of
// every item.
//
// The settings of "PrcAlignSetting" (and "DialogSkySubtract" of
// "PrcStarAlign") are read at every run. AlignChangeCache remembers the
// values the last run used; a change that touches the run's method clears
// every item's aligned flag, so that all frames are measured again.
//
// The caller begins the alignment run on the run state; the aligner checks
// it before every frame, and an abort keeps the frames measured so far, so
// that the next run measures only the rest.
#pragma once

#include "qordbt_core/Export.h"

#include "qorimg/ZylColor.h"

#include <array>
#include <memory>
#include <vector>

class CImageSet;
class CZylImage;

namespace lumivex::bt {

class BatchRunState;

// The alignment settings as one run reads them, with the active image's
// reference points (integer parts; (-1, -1) when unset).
struct QORDBT_CORE_EXPORT AlignSettingValues {
    int refPos = 0;
    int refPosRange = 10;
    int autoLimit = 0;
    int autoCalcRotate = 1;
    int matchingMaxGap = 10;
    int matchingSubpixel = 0;
    int skySubtract = 1;
    std::array<CPoint, 2> activePt{CPoint{-1, -1}, CPoint{-1, -1}};

    // The stored settings now, with the points of the active image (none:
    // unset points).
    static AlignSettingValues Read(const CZylImage* active);
    bool HasActivePoints() const { return activePt[0].x >= 0 || activePt[1].x >= 0; }
};

// The values the dialog's last run used, taken when the dialog starts.
class QORDBT_CORE_EXPORT AlignChangeCache {
public:
    void Take(const AlignSettingValues& values) { last_ = values; }
    const AlignSettingValues& Last() const { return last_; }
    // Whether now differs from the remembered values in what the method
    // depends on; the cache then takes the new values (the active image's
    // points only with "RefPos" on and points set).
    bool Update(int method, const AlignSettingValues& now);

private:
    AlignSettingValues last_;
};

class QORDBT_CORE_EXPORT BatchAligner {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;

    BatchAligner(CImageSet& set, BatchRunState& state) : set_(set), state_(state) {}

    // Whether Run computes the method (CAlignment's order).
    static bool Supports(int method);

    // The program's active image: the reference-point method takes the
    // points from it when "RefPos" is on.
    void SetActiveImage(ImagePtr active) { active_ = std::move(active); }
    // The reference-point variant whose rotation turns about the image centre.
    void SetCentreRotation(bool on) { centreRotation_ = on; }
    // Change detection across runs (null: none).
    void SetChangeCache(AlignChangeCache* cache) { changes_ = cache; }
    // The preview image whose star and sky markers every aligned frame is
    // measured at, and the centre of the corrections (null: no measures).
    void SetMarkers(ImagePtr preview, CfPoint centre) {
        markers_ = std::move(preview);
        centre_ = centre;
    }
    // The frames measured in the last run.
    int Measured() const { return measured_; }

    // The reference-point method's precondition: 0 when a run can start,
    // else the id of the text that says why not.
    int CheckRefPoints(const AlignSettingValues& values);

    // Goes through the items in the given order (model indexes; empty: the
    // set's order), skipping unchecked, already aligned and unreadable
    // items. The reference frame is read through the set's cache when
    // useCache is set. 1 completed; 0 aborted, not supported or a failed
    // correlation (which ends the run at that frame).
    int Run(int method, const std::vector<int>& order, bool useCache);

    // The reference points of the active image followed through every other
    // item in the given order: each point is looked for as the brightness
    // centroid in a square of side range around where the previous item had
    // it, and set on the item's view image and in its record.
    static void CopyActiveRefPt(CImageSet& set, const CZylImage& active, int range, const std::vector<int>& order);

    // The translation of the reference-point fit recomputed so that the
    // rotation r (degrees) turns about the centre of a width x height image:
    // p is the item's point 0, q the reference's.
    static void CentreRotation(int width, int height, CfPoint p, CfPoint q, double r, double& dx, double& dy);

    // The stored form of a measured value: negated, with magnitudes up to
    // 2^-52 kept as 0 (never a negative zero).
    static double Negated(double v);

private:
    CImageSet& set_;
    BatchRunState& state_;
    ImagePtr active_;
    bool centreRotation_ = false;
    AlignChangeCache* changes_ = nullptr;
    ImagePtr markers_;
    CfPoint centre_;
    int measured_ = 0;
};

// Manual correction of one frame.
struct QORDBT_CORE_EXPORT ManualCorrection {
    // The step of a press: 0.1 with CTRL, else 10 with SHIFT, else 1.
    static double Step(bool ctrl, bool shift);
    // The direction pad: 0 decreases y, 1 increases y, 2 increases x,
    // 3 decreases x.
    static void Move(int direction, double step, double& x, double& y);
    // The rotation spin: a change of position 0 or less adds the step, a
    // positive one subtracts it; the result stays within [-360, 360].
    static double Rotate(double rotation, int delta, double step);
    // The item's correction as typed (no negation), also in the method's
    // cache slot; its aligned flag stays.
    static void Apply(CImageSet& set, int index, int method, double dX, double dY, double dRot);
};

// The measures at the preview's markers carried into a frame with its stored
// correction (dX, dY, dRot) about the centre c: the FWHM of the star at the
// star marker, and the sky's standard deviation in the sky marker's disc
// (the mean over the three planes of a colour frame). 0 without the marker.
struct QORDBT_CORE_EXPORT MarkerMeasure {
    static double Fwhm(const CZylImage& preview, CZylImage& frame, double dX, double dY, double dRot, CfPoint c);
    static double SkySigma(const CZylImage& preview, const CZylImage& frame, double dX, double dY, double dRot,
                           CfPoint c);
};

// A point of the reference frame carried into a frame corrected by
// (dX, dY, dRot) about the centre c: the y axis points down in images and
// up in the rotation.
QORDBT_CORE_EXPORT CfPoint RefToTarget(CfPoint p, double dX, double dY, double dRot, CfPoint c);

}  // namespace lumivex::bt
