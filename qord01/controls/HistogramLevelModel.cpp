/*
 * Keeps the levels and the visible histogram range for four slots: 0 to 2 for the image planes and
 * 3 for the mask. SetImage loads the slots from the images, the setters and Zoom edit the slot
 * that channel_ selects, and RunLevel writes the levels back. Positions are columns from 0 to
 * width_ - 2 across the target slot's range. IsUpdateHistogram compares the present images and
 * ranges with those noted by SaveState, so the latter belongs after the histogram has been brought
 * up to date.
 */
#include "qord01/HistogramLevelModel.h"

#include "qordcm/NumberText.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

bool Usable(const HistogramLevelModel::ImagePtr& p) { return p && !p->IsEmpty(); }

// Capped at 3 because slot 3 belongs to the mask.
int PlaneCount(const CZylImage& image) { return std::min<int>(int(image.GetLevelMin().size()), 3); }

}  // namespace

HistogramLevelModel::HistogramLevelModel() {
    InitLevel();
    // An inverted range matches no ordinary slot, so IsUpdateHistogram reports a change until
    // SaveState has run.
    savedHstMin_.fill(255.0);
    savedHstMax_.fill(0.0);
}

void HistogramLevelModel::InitLevel() { slots_.fill(Slot{}); }

// Channel -1 is the mask, 0 the channels together and 1 to 3 single planes. Channels 0 and 1
// therefore share slot 0, and code that must tell them apart tests channel_ itself. An unset or
// unknown channel gives -1.
int HistogramLevelModel::GetTargetNumber() const noexcept {
    if (!channel_) return -1;
    const int c = *channel_;
    if (c == -1) return 3;
    if (c == 0) return 0;
    if (c >= 1 && c <= 3) return c - 1;
    return -1;
}

// A running preview takes the place of the document, but not of the mask. The pointer is borrowed
// from images_ and is null when there is nothing usable.
CZylImage* HistogramLevelModel::GetTargetImage() const {
    if (channel_ && *channel_ == -1) return Usable(images_[1]) ? images_[1].get() : nullptr;
    if (previewRunning_ && Usable(images_[2])) return images_[2].get();
    return Usable(images_[0]) ? images_[0].get() : nullptr;
}

// Falls back to slot 0 without a target, so callers for whom that matters check GetTargetNumber
// first.
const HistogramLevelModel::Slot& HistogramLevelModel::TargetOrZero() const {
    const int t = GetTargetNumber();
    return slots_[std::size_t(t < 0 ? 0 : t)];
}

void HistogramLevelModel::SetLevel(bool resetRanges) {
    const ImagePtr& shown = previewRunning_ && Usable(images_[2]) ? images_[2] : images_[0];
    auto take = [&](const CZylImage& image, int plane, Slot& s) {
        s.min = image.GetLevelMin(plane), s.max = image.GetLevelMax(plane), s.gamma = image.GetLevelGamma(plane);
        if (resetRanges) {
            const double w = s.max - s.min;
            // Leaves 12% of the level width free on each side: levels 0 to 100 show -12 to 112.
            s.hstMin = s.min - 0.12 * w, s.hstMax = s.max + 0.12 * w;
        }
    };
    if (Usable(shown))
        for (int p = 0; p < PlaneCount(*shown); ++p) take(*shown, p, slots_[std::size_t(p)]);
    if (Usable(images_[1]) && PlaneCount(*images_[1]) > 0) take(*images_[1], 0, slots_[3]);
}

void HistogramLevelModel::SetImage(ImagePtr document, ImagePtr mask, ImagePtr preview) {
    if (!document) {
        images_ = {};
        InitLevel();
        return;
    }
    // Compared before images_ is overwritten. A different preview counts only while the preview
    // runs.
    const bool changed = document != images_[0] || mask != images_[1] || (previewRunning_ && preview != images_[2]);
    images_ = {std::move(document), std::move(mask), std::move(preview)};
    if (changed) {
        SetLevel(true);
        return;
    }
    // Same images as before: the visible range, and so the user's zoom, is kept unless the levels
    // in an image no longer match the slots.
    bool differs = false;
    auto compare = [&](const ImagePtr& image, int slotBase, int planes) {
        if (!Usable(image)) return;
        for (int p = 0; p < std::min(planes, PlaneCount(*image)); ++p) {
            const Slot& s = slots_[std::size_t(slotBase + p)];
            differs = differs || image->GetLevelMin(p) != s.min || image->GetLevelMax(p) != s.max ||
                      image->GetLevelGamma(p) != s.gamma;
        }
    };
    if (previewRunning_) compare(images_[2], 0, 3);
    compare(images_[0], 0, 3);
    compare(images_[1], 3, 1);
    SetLevel(differs);
}

// Value covered by one column, or 0 when the control is too narrow to have any.
double HistogramLevelModel::Step() const {
    const Slot& s = TargetOrZero();
    const int w = width_ - 2;
    return w > 0 ? (s.hstMax - s.hstMin) / w : 0.0;
}

double HistogramLevelModel::PosToValue(int pos) const {
    if (GetTargetNumber() < 0 || width_ - 2 <= 0) return 0.0;
    const Slot& s = TargetOrZero();
    return CFltPtrCtrl::V(s.hstMin + double(pos) / (width_ - 2) * (s.hstMax - s.hstMin), Step());
}

// Position on the target slot's range, not limited to the control: with a range of -12 to 112 and
// width_ = 250, the value 50 gives 62 / 124 * 248 = 124. An empty range gives 0.
int HistogramLevelModel::ValueToPos(double value) const {
    if (GetTargetNumber() < 0) return 0;
    const Slot& s = TargetOrZero();
    const double range = s.hstMax - s.hstMin;
    if (range == 0.0) return 0;
    // A typed value far outside the histogram lands at a far position, not
    // past what an int holds.
    const double pos = (value - s.hstMin) / range * (width_ - 2);
    // Only NaN differs from itself. It would pass through the clamp, and its conversion to int is
    // undefined.
    if (!(pos == pos)) return 0;
    return static_cast<int>(std::clamp(pos, -1e9, 1e9));
}

// Logarithmic scale on which gamma 0.1, 1 and 10 lie at 0, 0.5 and 1. Gamma must be above zero,
// which GetTargetLevel checks before calling.
double HistogramLevelModel::ValueToPos4(double gamma) { return (std::log10(gamma) + 1.0) / 2.0; }

// Reverses ValueToPos4 and rounds to two decimals: three quarters of the way between the levels is
// 10 to the power 0.5, or 3.16. Levels that coincide count as the middle, gamma 1.
double HistogramLevelModel::Pos4ToValue(int pos) const {
    if (GetTargetNumber() < 0) return 0.0;
    // Measured between the levels, as the slider places the thumb, so that
    // a dropped thumb stays where it was dropped.
    const Slot& s = TargetOrZero();
    const double w = s.max - s.min;
    const double u = w == 0.0 ? 0.5 : (PosToValue(pos) - s.min) / w;
    return std::floor(std::pow(10.0, 2.0 * u - 1.0) * 100.0 + 0.5) / 100.0;
}

// Smallest distance kept between the levels while dragging, worth ten columns. Above 1 it is cut
// to a whole number: a step of 0.25 gives 2.5 and so 2, while 0.05 stays at 0.5.
double HistogramLevelModel::SliderGap() const {
    if (GetTargetNumber() < 0) return 0.0;
    const double gap = Step() * 10.0;
    return gap > 1.0 ? std::floor(gap) : gap;
}

// Returns the value under the position, which SetLevelMin may still limit or refuse; the level in
// force has to be read from the slot.
double HistogramLevelModel::SetLevelPosMin(int pos, bool dragging) {
    const double v = PosToValue(pos);
    SetLevelMin(v, dragging);
    return v;
}

double HistogramLevelModel::SetLevelPosMax(int pos, bool dragging) {
    const double v = PosToValue(std::min(pos, width_ - 2));
    SetLevelMax(v, dragging);
    return v;
}

// A dragged level stops at the gap below the maximum, whereas a typed one that reaches the maximum
// is refused and changes nothing. SetLevelMax mirrors this.
void HistogramLevelModel::SetLevelMin(double value, bool dragging) {
    const int t = GetTargetNumber();
    if (t < 0) return;
    const Slot& s = slots_[std::size_t(t)];
    if (dragging)
        value = std::min(value, s.max - SliderGap());
    else if (value >= s.max)
        return;
    AdjustLevel(true, value, dragging);
}

void HistogramLevelModel::SetLevelMax(double value, bool dragging) {
    const int t = GetTargetNumber();
    if (t < 0) return;
    const Slot& s = slots_[std::size_t(t)];
    if (dragging)
        value = std::max(value, s.min + SliderGap());
    else if (value <= s.min)
        return;
    AdjustLevel(false, value, dragging);
}

void HistogramLevelModel::AdjustLevel(bool minimum, double value, bool dragging) {
    if (!channel_) return;
    const int t = GetTargetNumber();
    if (t < 0) return;
    Slot& target = slots_[std::size_t(t)];
    // Read before the write below, since target refers to the slot itself.
    const double oldMin = target.min, oldMax = target.max;
    (minimum ? target.min : target.max) = value;
    const CZylImage* shown = GetTargetImage();
    if (*channel_ == 0 && shown && shown->IsColor()) {
        const double range = oldMax - oldMin;
        if (range != 0.0) {
            // Shift as a fraction of the old width, applied to the other two planes in proportion
            // to their own. Raising slot 0 from 0..100 to 10..100 gives 0.1, so a plane at 50..250
            // moves to 70..250.
            const double tMin = (target.min - oldMin) / range, tMax = (target.max - oldMax) / range;
            for (int i = 1; i <= 2; ++i) {
                Slot& s = slots_[std::size_t(i)];
                const double w = s.max - s.min;
                s.min += w * tMin, s.max += w * tMax;
            }
        }
        // During a drag slot 0 is left out, because its range is the scale under the thumb and
        // must not move with it.
        for (int i = dragging ? 1 : 0; i <= 2; ++i) {
            Slot& s = slots_[std::size_t(i)];
            const double w = s.max - s.min;
            // Compared in whole numbers, so a level that passes the edge by a mere fraction does
            // not widen the range.
            if (std::floor(s.hstMin) > std::floor(s.min)) s.hstMin = s.min - 0.12 * w;
            if (std::ceil(s.max) > std::ceil(s.hstMax)) s.hstMax = s.max + 0.12 * w;
        }
    } else if (*channel_ != 0 && !dragging) {
        const double w = target.max - target.min;
        if (target.hstMin > target.min) target.hstMin = target.min - 0.12 * w;
        if (target.max > target.hstMax) target.hstMax = target.max + 0.12 * w;
    }
}

void HistogramLevelModel::SetLevelGmm(double gamma) {
    const int t = GetTargetNumber();
    if (t < 0) return;
    if (t == 0)
        for (Slot& s : slots_) s.gamma = gamma;
    else
        slots_[std::size_t(t)].gamma = gamma;
}

// Out adds 20% on each side: 0 to 100 becomes -20 to 120. In halves the range around the middle of
// the levels but keeps them and their 12% margin visible: levels 40 to 60 in -100 to 200 give -25
// to 125.
void HistogramLevelModel::Zoom(bool out) {
    const int t = GetTargetNumber();
    Slot& s = slots_[std::size_t(t < 0 ? 0 : t)];
    if (out) {
        const double d = 0.2 * (s.hstMax - s.hstMin);
        s.hstMin -= d, s.hstMax += d;
        return;
    }
    const double c = (s.min + s.max) / 2.0, m = 0.12 * (s.max - s.min), h = (s.hstMax - s.hstMin) / 4.0;
    s.hstMax = std::max(s.max + m, c + h);
    s.hstMin = std::min(s.min - m, c - h);
}

bool HistogramLevelModel::EnableZoomUp() const {
    const Slot& s = TargetOrZero();
    // 1.24 is the level width plus both 12% margins, the tightest range that zooming in leaves.
    return (s.hstMax - s.hstMin) > 1.24 * (s.max - s.min);
}

bool HistogramLevelModel::EnableZoomDn() const {
    const Slot& s = TargetOrZero();
    // Zooming out stops once the two levels are ten columns apart or closer.
    return ValueToPos(s.min) + 10 < ValueToPos(s.max);
}

void HistogramLevelModel::GetTargetHistogramString(std::string& minText, std::string& maxText) const {
    minText.clear(), maxText.clear();
    if (!GetTargetImage() || noHistogram_ || GetTargetNumber() < 0) return;
    const Slot& s = TargetOrZero();
    const double step = Step();
    CFltPtrCtrl f;
    minText = f.Str(CFltPtrCtrl::V(s.hstMin, step), step);
    maxText = f.Str(CFltPtrCtrl::V(s.hstMax, step), step);
}

// Each output may be null. Without a histogram the levels read 0, 255 and gamma 1; without a
// target all values are 0.
void HistogramLevelModel::GetTargetLevel(double* min, double* max, double* gamma, int* posMin, int* posMax,
                                         double* gammaFraction) const {
    const int t = GetTargetNumber();
    double mn = 0.0, mx = 0.0, g = 0.0;
    if (noHistogram_)
        mn = 0.0, mx = 255.0, g = 1.0;
    else if (t >= 0)
        mn = slots_[std::size_t(t)].min, mx = slots_[std::size_t(t)].max, g = slots_[std::size_t(t)].gamma;
    if (min) *min = mn;
    if (max) *max = mx;
    if (gamma) *gamma = g;
    if (posMin) *posMin = ValueToPos(mn);
    if (posMax) *posMax = ValueToPos(mx);
    if (gammaFraction) *gammaFraction = g > 0.0 ? ValueToPos4(g) : 0.0;
}

// Being const covers the slots only; the images are changed. With channel 0 the document gets slot
// 0 in a single call for plane -1, while the preview is set plane by plane.
void HistogramLevelModel::RunLevel() const {
    auto perPlane = [this](CZylImage& image) {
        for (int p = 0; p < PlaneCount(image); ++p) {
            const Slot& s = slots_[std::size_t(p)];
            (void)image.SetLevel(p, s.min, s.max, s.gamma);
        }
    };
    if (Usable(images_[0])) {
        if (channel_ && *channel_ == 0)
            (void)images_[0]->SetLevel(-1, slots_[0].min, slots_[0].max, slots_[0].gamma);
        else
            perPlane(*images_[0]);
    }
    if (Usable(images_[1])) (void)images_[1]->SetLevel(0, slots_[3].min, slots_[3].max, slots_[3].gamma);
    if (Usable(images_[2])) perPlane(*images_[2]);
}

// Levels are not compared, as moving one inside the visible range leaves the counts as they are.
// The target range is checked on its own because switching channels can change it with all four
// slots unaltered.
bool HistogramLevelModel::IsUpdateHistogram() const {
    if (saved_ != images_) return true;
    for (std::size_t i = 0; i < 4; ++i)
        if (savedHstMin_[i] != slots_[i].hstMin || savedHstMax_[i] != slots_[i].hstMax) return true;
    const Slot& s = TargetOrZero();
    return savedTargetHstMin_ != s.hstMin || savedTargetHstMax_ != s.hstMax;
}

void HistogramLevelModel::SaveState() {
    saved_ = images_;
    for (std::size_t i = 0; i < 4; ++i) savedHstMin_[i] = slots_[i].hstMin, savedHstMax_[i] = slots_[i].hstMax;
    savedTargetHstMin_ = TargetOrZero().hstMin, savedTargetHstMax_ = TargetOrZero().hstMax;
}

bool HistogramLevelModel::BackgroundOnly() const {
    return !GetTargetImage() || (previewRunning_ && previewHides_) || noHistogram_;
}

HistogramLevelModel::DrawInputs HistogramLevelModel::GetDrawInputs() const {
    DrawInputs in;
    const Slot& target = TargetOrZero();
    in.hstMin = target.hstMin, in.hstMax = target.hstMax;
    const bool mask = channel_ && *channel_ == -1;
    for (std::size_t i = 0; i < 3; ++i) {
        // For the mask all three entries repeat slot 3, so readers need no special case.
        const Slot& s = slots_[mask ? 3 : i];
        in.levelMin[i] = s.min, in.levelMax[i] = s.max;
        // All positions are measured on the target slot's range, which puts the channels on one
        // axis.
        in.posMin[i] = ValueToPos(s.min), in.posMax[i] = ValueToPos(s.max);
    }
    const int c = channel_ ? *channel_ : 0;
    // Gives the plane numbers that HistogramLayout::Render takes: channels 1 to 3 become 0 to 2,
    // while channel 0 and the mask become -1.
    in.plane = (c == -1 ? 0 : c) - 1;
    const CZylImage* shown = previewRunning_ && Usable(images_[2]) ? images_[2].get()
                             : Usable(images_[0])                  ? images_[0].get()
                                                                   : nullptr;
    in.outlines = c != -1 && shown && shown->IsColor();
    return in;
}

}  // namespace lumivex::dlg
