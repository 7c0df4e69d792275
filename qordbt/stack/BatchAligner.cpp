/*
 * Measures the shift and rotation of each used frame of an image set against the reference frame
 * and keeps the negated result in the frame's item. A run reads the settings once, drops earlier
 * results if a setting its method depends on has changed, and for reference points may first carry
 * the active image's points through the frames. It then measures the frames still marked
 * unaligned, and takes star width and sky noise at the markers using the values just stored.
 * Manual correction changes the same item values and saves them under the same method number.
 */
#include "qordbt/BatchAligner.h"

#include "qordbt/BatchRunState.h"
#include "qordbt/BatchText.h"
#include "qordbt/ImageSet.h"

#include "qordcm/PrcMatching.h"
#include "qordcm/PrcStarAlign.h"
#include "qorimg/Alignment.h"
#include "qorimg/ImgPixelInfo.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace lumivex::bt {

// Takes one snapshot of the settings for a whole run. Without an active image, or for a point not
// valid on it, activePt keeps its default.
AlignSettingValues AlignSettingValues::Read(const CZylImage* active) {
    AlignSettingValues v;
    {
        const CPrcAlignSetting setting;
        v.refPos = setting.IsRefPos() ? 1 : 0;
        v.refPosRange = setting.GetRefPosRange();
        v.autoLimit = setting.GetAutoLimit();
        v.autoCalcRotate = setting.IsAutoCalcRotate() ? 1 : 0;
        v.matchingMaxGap = setting.GetMatchingGap();
        v.matchingSubpixel = setting.IsMatchingCalcSubpixel() ? 1 : 0;
    }
    v.skySubtract = CPrcAlignSetting::GetSkySubtract() ? 1 : 0;
    if (active)
        for (int j = 0; j < 2; ++j)
            if (active->IsValidStdPt(j)) {
                const CfPoint p = active->GetStdPt(j);
                v.activePt[std::size_t(j)] = CPoint{p.x, p.y};
            }
    return v;
}

// Tells whether results measured earlier by this method are stale, then remembers the new values.
// Only settings that the method depends on are compared: a new matching gap does not disturb
// centroid results.
bool AlignChangeCache::Update(int method, const AlignSettingValues& now) {
    bool changed = false;
    switch (method) {
        case CAlignment::REF_POINT:
            changed = now.refPos != last_.refPos;
            // The search range and the active points count only while points are taken from the
            // active image; switching that choice is already a change by itself.
            if (now.refPos)
                changed = changed || now.refPosRange != last_.refPosRange ||
                          (now.HasActivePoints() && now.activePt != last_.activePt);
            break;
        case CAlignment::AUTO:
            changed = now.autoLimit != last_.autoLimit || now.autoCalcRotate != last_.autoCalcRotate ||
                      now.skySubtract != last_.skySubtract;
            break;
        case CAlignment::MATCHING:
            changed = now.matchingMaxGap != last_.matchingMaxGap || now.matchingSubpixel != last_.matchingSubpixel;
            break;
        default: break;
    }
    // The old points are held across the overwrite, so that a matching run, say, leaves them for
    // the next reference-point run to compare with.
    const auto points = last_.activePt;
    last_ = now;
    // Points are remembered only when the run takes them from the active image.
    if (!(method == CAlignment::REF_POINT && now.refPos && now.HasActivePoints())) last_.activePt = points;
    return changed;
}

// The method number also indexes an item's alignCache, so it must pass this range first.
bool BatchAligner::Supports(int method) { return method >= 0 && method < kImageSetAlignMethods; }

double BatchAligner::Negated(double v) { return std::fabs(v) <= 0x1p-52 ? 0.0 : -v; }

// Returns 0 when a reference-point run can start, otherwise the string id of the reason. Points
// followed from the active image need be set only there; otherwise each used frame must carry its
// own, and an image that cannot be had counts as one without.
int BatchAligner::CheckRefPoints(const AlignSettingValues& values) {
    if (values.refPos) {
        if (active_ && active_->GetStdPtNum() > 0) return 0;
        return set_.HasFile() ? IDS_ACTIVE_WITHOUT_POINT_FILES : IDS_ACTIVE_WITHOUT_POINT;
    }
    if (set_.HasFile()) return IDS_FILES_NEED_ACTIVE;
    for (int i = 0; i < set_.GetSize(); ++i) {
        if (!set_.IsUsed(i)) continue;
        const ImagePtr image = set_.GetViewImage(i);
        if (!image || image->GetStdPtNum() == 0) return IDS_ITEM_WITHOUT_POINT;
    }
    return 0;
}

// Gives the shift that goes with a rotation about the image centre: p is turned by -r degrees
// about the centre and q is taken off. In a 101 x 101 image with p (60, 50), q (50, 55) and r 90,
// p turns to (50, 40), so dx is 0 and dy is -15.
void BatchAligner::CentreRotation(int width, int height, CfPoint p, CfPoint q, double r, double& dx, double& dy) {
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    const double ux = p.fx - cx, uy = p.fy - cy;
    const double t = -r * std::numbers::pi / 180.0;
    dx = (ux * std::cos(t) - uy * std::sin(t)) + cx - q.fx;
    dy = (uy * std::cos(t) + ux * std::sin(t)) + cy - q.fy;
}

// Follows each valid point from frame to frame: the centroid found in one frame is the middle of
// the search square in the next. A slow drift may thus exceed the range in total, and the order of
// the frames matters. A range of 20 gives m = 10 and a square 21 wide; a negative range gives a
// square 1 wide.
void BatchAligner::CopyActiveRefPt(CImageSet& set, const CZylImage& active, int range, const std::vector<int>& order) {
    std::array<CfPoint, 2> found{active.GetStdPt(0), active.GetStdPt(1)};
    std::array<bool, 2> valid{active.IsValidStdPt(0) != 0, active.IsValidStdPt(1) != 0};
    const int m = std::max(range, 0) / 2;
    for (const int i : order) {
        if (i < 0 || i >= set.GetSize()) continue;
        const ImagePtr image = set.GetViewImage(i);
        if (!image || image.get() == &active) continue;
        SImageSetItem& item = set.GetAt(i);
        for (std::size_t j = 0; j < 2; ++j) {
            if (!valid[j]) continue;
            const int x = found[j].x, y = found[j].y;
            CRect square{x - m, y - m, x + m + 1, y + m + 1};
            double cx = 0, cy = 0;
            image->GetCentroid(cx, cy, &square);
            const CfPoint point(cx, cy);
            image->SetStdPt(int(j), point);
            if (item.pCache) item.pCache->ptStd[j] = point;
            found[j] = point;
        }
    }
}

// An empty order means all frames in list order. Returns 1 when the run gets through, even if
// single frames were skipped, and 0 for an unsupported method, a missing reference, a stop or a
// failed star alignment.
int BatchAligner::Run(int method, const std::vector<int>& order, bool useCache) {
    measured_ = 0;
    if (!Supports(method)) return 0;
    const int ref = set_.GetRefIdx();
    if (ref < 0 || ref >= set_.GetSize()) return 0;
    const AlignSettingValues values = AlignSettingValues::Read(active_.get());
    // Frames still marked aligned are skipped below, so without a change a second run measures
    // only those not yet done.
    if (changes_ && changes_->Update(method, values))
        for (int i = 0; i < set_.GetSize(); ++i) set_.GetAt(i).bAligned = 0;
    std::vector<int> rows = order;
    if (rows.empty()) {
        rows.resize(std::size_t(set_.GetSize()));
        std::iota(rows.begin(), rows.end(), 0);
    }
    const bool refPoint = method == CAlignment::REF_POINT;
    if (refPoint && values.refPos) {
        // Without points on the active image there is nothing to follow.
        if (!active_ || active_->GetStdPtNum() == 0) return 1;
        // Must come before the reference's points are read below, since it moves the points of the
        // listed frames, the reference among them.
        CopyActiveRefPt(set_, *active_, values.refPosRange, rows);
    }
    // The reference is held here for the whole run: later reads never
    // reuse its image.
    const ImagePtr reference = set_.GetImage(ref, 0, nullptr, nullptr, useCache ? 1 : 0);
    if (!reference) return 0;
    // A cached file image keeps the points it was read with.
    if (refPoint && set_.IsFile(ref))
        for (int j = 0; j < 2; ++j) reference->SetStdPt(j, set_.GetStdPt(ref, j));
    for (const int i : rows) {
        // Asked once before each frame. Leaving here passes by SaveAlignCache, but the items
        // already measured keep their values.
        if (state_.ShouldStop(kRunAlign)) return 0;
        if (i < 0 || i >= set_.GetSize()) continue;
        SImageSetItem& item = set_.GetAt(i);
        if (!item.bUsed || item.bAligned) continue;
        double dx = 0, dy = 0, r = 0;
        ImagePtr image = reference;
        // The reference is not measured against itself: it gets zero shift and rotation, yet still
        // passes through the marker measurements.
        if (i != ref) {
            image = set_.GetImage(i, 0, nullptr, nullptr, 0);
            if (!image) continue;
            switch (method) {
                case CAlignment::REF_POINT:
                    // A frame without points of its own is left unaligned and uncounted, and the
                    // run goes on.
                    if (!values.refPos && image->GetStdPtNum() == 0) continue;
                    (void)image->GetFitPrm(reference.get(), dx, dy, r);
                    // Replaces the fitted shift by one about the image centre and keeps the fitted
                    // angle; this needs the first point on both images.
                    if (centreRotation_ && image->IsValidStdPt(0) && reference->IsValidStdPt(0))
                        CentreRotation(image->GetWidth(), image->GetHeight(), image->GetStdPt(0),
                                       reference->GetStdPt(0), r, dx, dy);
                    break;
                case CAlignment::CENTROID: (void)image->GetFitPrmFromCentroid(reference.get(), dx, dy); break;
                case CAlignment::MATCHING: {
                    CPrcMatching matching;
                    matching.SetGap(values.matchingMaxGap);
                    matching.SetSubPixel(values.matchingSubpixel);
                    (void)matching.Calc(image.get(), reference.get(), &dx, &dy, 1);
                    break;
                }
                // AUTO ends up here. The angle is asked for only if the settings want it;
                // otherwise r stays 0.
                default: {
                    CPrcStarAlign align;
                    align.SetRectSize(values.autoLimit);
                    // A failed measurement ends the run; the frames done so far keep their results.
                    if (!align.CalcBySinglePOC(image.get(), reference.get(), &dx, &dy,
                                               values.autoCalcRotate ? &r : nullptr))
                        return 0;
                }
            }
        }
        // Stored before the markers are measured, because Fwhm and SkySigma locate their points
        // through these negated values.
        item.dX = Negated(dx);
        item.dY = Negated(dy);
        item.dRot = Negated(r);
        item.dScale = 1.0;
        item.bUsed = 1;
        item.bAligned = 1;
        item.dFwhm = markers_ ? MarkerMeasure::Fwhm(*markers_, *image, item.dX, item.dY, item.dRot, centre_) : 0;
        item.dSkySigma =
            markers_ ? MarkerMeasure::SkySigma(*markers_, *image, item.dX, item.dY, item.dRot, centre_) : 0;
        ++measured_;
    }
    set_.SaveAlignCache(method);
    return 1;
}

// Ctrl wins when both keys are down.
double ManualCorrection::Step(bool ctrl, bool shift) { return ctrl ? 0.1 : shift ? 10.0 : 1.0; }

void ManualCorrection::Move(int direction, double step, double& x, double& y) {
    switch (direction) {
        case 0: y -= step; break;
        case 1: y += step; break;
        case 2: x += step; break;
        case 3: x -= step; break;
        default: break;
    }
}

// Only the sign of delta counts, and zero goes with the negative side: from 359.5 with step 1, a
// delta of -120 gives 360 after clamping, and 120 gives 358.5.
double ManualCorrection::Rotate(double rotation, int delta, double step) {
    return std::clamp(delta <= 0 ? rotation + step : rotation - step, -360.0, 360.0);
}

// Overwrites the shift and rotation of one frame and leaves its bAligned flag alone; an index
// outside the set is ignored.
void ManualCorrection::Apply(CImageSet& set, int index, int method, double dX, double dY, double dRot) {
    if (index < 0 || index >= set.GetSize()) return;
    SImageSetItem& item = set.GetAt(index);
    item.dX = dX;
    item.dY = dY;
    item.dRot = dRot;
    // Saved first, so that the validity flag set below has the last word.
    set.SaveAlignCache(method, index);
    // The slot keeps whether the method measured the frame.
    if (item.pCache && method >= 0 && method < kImageSetAlignMethods)
        item.pCache->alignCache[std::size_t(method)].bValid = item.bAligned;
}

// The star is marked in preview coordinates and has to be carried back into the unaligned frame.
// Without a valid marker the result is 0.
double MarkerMeasure::Fwhm(const CZylImage& preview, CZylImage& frame, double dX, double dY, double dRot, CfPoint c) {
    if (!preview.IsValidStarPt()) return 0;
    const CPoint star = preview.GetStarPt();
    const CfPoint t = RefToTarget(CfPoint(star.x, star.y), dX, dY, dRot, c);
    double fwhm = 0;
    CImgPixelInfo::CalcFWHM(frame, int(t.fx), int(t.fy), &fwhm);
    return fwhm;
}

double MarkerMeasure::SkySigma(const CZylImage& preview, const CZylImage& frame, double dX, double dY, double dRot,
                               CfPoint c) {
    if (!preview.IsValidSkyPt()) return 0;
    CPoint sky;
    int radius = 0;
    preview.GetSkyPt(sky, radius);
    const CfPoint t = RefToTarget(CfPoint(sky.x, sky.y), dX, dY, dRot, c);
    double maximum[3], minimum[3], mean[3], deviation[3], median[3];
    CImgPixelInfo::CalcSky(frame, int(t.fx), int(t.fy), radius, 0.9, 0.9, maximum, minimum, mean, deviation, median);
    // With fewer than three planes the first one stands for the frame; otherwise deviations of 6,
    // 9 and 12 give 9.
    if (frame.GetPlanes() < 3) return deviation[0];
    return (deviation[0] + deviation[1] + deviation[2]) / 3.0;
}

// Takes the shift off, then turns about c with y counted upwards, which is why v is flipped going
// in and coming out. With c (50, 50), p (60, 50), dX 2, dY 0 and dRot 90, u is 8 and v is 0,
// giving (50, 42).
CfPoint RefToTarget(CfPoint p, double dX, double dY, double dRot, CfPoint c) {
    const double u = p.fx - c.fx - dX, v = c.fy - p.fy + dY;
    const double t = dRot * std::numbers::pi / 180.0;
    return CfPoint(u * std::cos(t) - v * std::sin(t) + c.fx, c.fy - (u * std::sin(t) + v * std::cos(t)));
}

}  // namespace lumivex::bt
