/*
 * Holds the state behind two graphs, a profile between two points and a surface over an area,
 * without drawing anything: magnifications, scroll bars, view angles and label texts. The caller
 * passes the current sizes to DoUpdate, which turns the scroll bars on or off and works out the
 * shifts to draw with; Scroll then moves a bar and updates the matching shift. Each model has its
 * own registry section, and magnifications and roll are brought into range after reading.
 */
#include "qord03/GraphModels.h"

#include "platform/CLocaleText.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex::graph {

namespace {

// Spin results keep the decimals the edit shows, so that repeated steps do
// not drift off the 0.1 and 0.01 marks.
double Tidy(double v) { return std::round(v * 1e6) / 1e6; }

// Clears the range and position too, which is why ProfileGraphModel remembers its position
// separately in kept_.
void Disable(ScrollBar& bar) {
    bar.enabled = false;
    bar.min = bar.max = bar.pos = 0;
}

}  // namespace

int ScrollTarget(const ScrollBar& bar, ScrollRequest request, int thumb) {
    int pos = bar.pos;
    switch (request) {
        case ScrollRequest::LineLess: pos -= 1; break;
        case ScrollRequest::LineMore: pos += 1; break;
        case ScrollRequest::PageLess: pos -= bar.page; break;
        case ScrollRequest::PageMore: pos += bar.page; break;
        case ScrollRequest::Thumb: pos = thumb; break;
        case ScrollRequest::Other: break;
    }
    // std::clamp needs a lower bound no greater than the upper one, hence the max. A step past an
    // end stops there: position 95 with a page of 10 and a maximum of 100 gives 100.
    return std::clamp(pos, bar.min, std::max(bar.min, bar.max));
}

std::string GraphCaption(const std::string& caption, const std::string& title) {
    return caption + " [ " + title + " ]";
}

// ---- profile ----

void ProfileGraphModel::Show(GraphPoint first, GraphPoint second) {
    first_ = first;
    second_ = second;
    if (magnification_ == 0.0) magnification_ = 1.0;
}

std::string ProfileGraphModel::CoordinatesText() const {
    return text::format_c("(%d,%d)-(%d,%d)", first_.x, first_.y, second_.x, second_.y);
}

// Zero, infinity and NaN are refused and leave the old value in place; a value above the limit is
// accepted but cut to it.
bool ProfileGraphModel::EditMagnification(double value) {
    if (value == 0.0 || !std::isfinite(value)) return false;
    magnification_ = std::min(value, kMaxMagnification);
    return true;
}

void ProfileGraphModel::SpinMagnification(bool up) {
    // Steps are 0.01 below 0.1 and 0.1 above it. The two tests differ at exactly 0.1, so both
    // directions meet the same marks: up from 0.1 gives 0.2, down gives 0.09, and up again gives
    // 0.1.
    double v = magnification_;
    if (up)
        v += v < 0.1 ? 0.01 : 0.1;
    else
        v -= v <= 0.1 ? 0.01 : 0.1;
    // Without the rounding, 0.09 + 0.01 comes out slightly below 0.1 and the next step up would be
    // a small one again.
    magnification_ = std::clamp(Tidy(v), kMinMagnification, kMaxMagnification);
}

void ProfileGraphModel::SetSampleCount(int samples) {
    samples_ = std::max(samples, 0);
    // A magnification not yet applied asks DoUpdate for a new scroll range, since the width is not
    // known here.
    if (magnification_ != applied_) {
        applied_ = magnification_;
        rescroll_ = true;
    }
}

int ProfileGraphModel::DoUpdate(int width) {
    const double full = double(samples_) * magnification_;
    // The whole graph fits, so no bar is needed. kept_ is left alone, so the old position can
    // return once the graph is wider than the window again.
    if (int(full) < width) {
        if (bar_.enabled || rescroll_) {
            Disable(bar_);
            shift_ = 0;
            rescroll_ = false;
        }
    } else if (!bar_.enabled || rescroll_) {
        bar_.enabled = true;
        bar_.min = 0;
        bar_.max = int(full - double(width));
        // 500 samples at magnification 2 make 1000 pixels, so a width of 400 leaves a maximum of
        // 600. A kept position of 250 then gives a shift of -125: the bar counts pixels, the shift
        // counts samples.
        bar_.pos = std::min(bar_.max, kept_);
        kept_ = bar_.pos;
        shift_ = magnification_ > 0.0 ? int(-double(bar_.pos) / magnification_) : 0;
        rescroll_ = false;
    }
    return shift_;
}

bool ProfileGraphModel::Scroll(ScrollRequest request, int thumb) {
    if (!bar_.enabled) return false;
    const int pos = ScrollTarget(bar_, request, thumb);
    // Also the result when the bar already stands at its end, so the caller can tell that nothing
    // moved.
    if (pos == bar_.pos) return false;
    bar_.pos = kept_ = pos;
    shift_ = magnification_ > 0.0 ? int(-double(pos) / magnification_) : 0;
    return true;
}

std::array<std::string, 6> ProfileGraphModel::ScaleTexts(int planes, const std::array<double, 3>& lo,
                                                         const std::array<double, 3>& hi) const {
    std::array<std::string, 6> t;
    if (planes < 3 || grey) {
        // With fewer than three planes, or in grey, the first top and the last bottom text are
        // used and the other four stay empty.
        t[0] = text::format_c("%.0f", hi[0]);
        t[5] = text::format_c("%.0f", lo[0]);
        return t;
    }
    const char* names[3] = {"R：%.0f", "G：%.0f", "B：%.0f"};
    // Tops 1344, 1345, 1346 hold R, G, B maxima; bottoms 1349, 1348, 1347
    // the minima of R, G, B.
    for (int c = 0; c < 3; ++c) t[std::size_t(c)] = text::format_c(names[c], hi[std::size_t(c)]);
    t[3] = text::format_c(names[0], lo[0]);
    t[4] = text::format_c(names[1], lo[1]);
    t[5] = text::format_c(names[2], lo[2]);
    return t;
}

void ProfileGraphModel::ReadSettings() {
    const char* s = "Dialog\\Graph2D";
    int g = 0;
    (void)CRegistry::Read(s, "Gray", 0, &g, CRegistry::TYPE_BOOL);
    grey = g != 0;
    (void)CRegistry::Read(s, "Hmag", 1.0, &magnification_);
    // Written as a negated test so that NaN is replaced as well.
    if (!(magnification_ > 0.0)) magnification_ = 1.0;
    magnification_ = std::min(magnification_, kMaxMagnification);
    (void)CRegistry::Read(s, "Vscale", 1, &vscale, CRegistry::TYPE_INT);
    const char* mins[3] = {"MinR", "MinG", "MinB"};
    const char* maxs[3] = {"MaxR", "MaxG", "MaxB"};
    for (std::size_t c = 0; c < 3; ++c) {
        (void)CRegistry::Read(s, mins[c], 0.0, &minima[c]);
        (void)CRegistry::Read(s, maxs[c], 1000.0, &maxima[c]);
    }
}

void ProfileGraphModel::WriteSettings() const {
    const char* s = "Dialog\\Graph2D";
    (void)CRegistry::Write(s, "Gray", grey ? 1 : 0, CRegistry::TYPE_BOOL);
    (void)CRegistry::Write(s, "Hmag", magnification_ == 0.0 ? 1.0 : magnification_);
    (void)CRegistry::Write(s, "Vscale", vscale, CRegistry::TYPE_INT);
    const char* mins[3] = {"MinR", "MinG", "MinB"};
    const char* maxs[3] = {"MaxR", "MaxG", "MaxB"};
    for (std::size_t c = 0; c < 3; ++c) {
        (void)CRegistry::Write(s, mins[c], minima[c]);
        (void)CRegistry::Write(s, maxs[c], maxima[c]);
    }
}

// ---- surface ----

void SurfaceGraphModel::Show(GraphPoint first, GraphPoint second) {
    first_ = first;
    second_ = second;
    if (magnification_ == 0.0) magnification_ = 1.0;
    if (verticalMagnification_ == 0.0) verticalMagnification_ = 1.0;
}

std::string SurfaceGraphModel::CoordinatesText() const {
    const std::string one = text::format_c("(%d, %d) - (%d, %d)", first_.x, first_.y, second_.x, second_.y);
    // (10, 20) - (300, 400) has 21 characters and stays on one line; (1000, 200) - (1500, 900) has
    // 25 and is split before the dash.
    if (one.size() <= 23) return one;
    return text::format_c("(%d, %d)\n - (%d, %d)", first_.x, first_.y, second_.x, second_.y);
}

void SurfaceGraphModel::TurnView(Turn turn) {
    switch (turn) {
        case Turn::Up: pitch_ += 5.0; break;
        case Turn::Down: pitch_ -= 5.0; break;
        case Turn::Left: roll_ -= 5.0; break;
        case Turn::Right: roll_ += 5.0; break;
    }
    UpdateAngles();
}

// Corrects the roll by one turn at most, which is enough after a step of 5 degrees: 355 + 5
// becomes 0, and 0 - 5 becomes 355. The pitch is not wrapped.
void SurfaceGraphModel::UpdateAngles() {
    if (roll_ >= 360.0)
        roll_ -= 360.0;
    else if (roll_ < 0.0)
        roll_ += 360.0;
}

bool SurfaceGraphModel::Edit(double& field, double value) {
    if (value == 0.0 || !std::isfinite(value)) return false;
    field = std::min(value, kMaxMagnification);
    return true;
}

// Unlike the profile's spin, this one steps by 0.1 over the whole range.
void SurfaceGraphModel::Spin(double& field, bool up) {
    field = std::clamp(Tidy(field + (up ? 0.1 : -0.1)), kMinMagnification, kMaxMagnification);
}

void SurfaceGraphModel::DoUpdate(const GraphRect& r, const GraphRect& e) {
    if (e.left >= r.left && e.right <= r.right) {
        Disable(hbar_);
        hoffset_ = 0;
        shiftX_ = 0;
    } else {
        // m is the larger overhang of the two sides, and the bar covers a shift of that size
        // either way. With m = 40 the maximum is 81 and offset 0 sits at position 41. The position
        // is worked out anew from the offset, so the view stays put when m changes.
        const int m = std::max(r.left - e.left, e.right - r.right);
        hbar_.enabled = true;
        hbar_.min = 0;
        hbar_.max = 2 * m + 1;
        hbar_.pos = std::clamp(hoffset_ + m + 1, 0, hbar_.max);
        hoffset_ = hbar_.pos - m - 1;
        shiftX_ = -hoffset_;
    }
    if (e.top >= r.top && e.bottom <= r.bottom) {
        Disable(vbar_);
        voffset_ = 0;
        shiftY_ = 0;
    } else {
        // The vertical bar counts from the top overhang. With t = 30 the maximum is 31; position 0
        // gives a shift of 31 and position 31 a shift of 0.
        const int t = std::max(r.top - e.top, 0);
        vbar_.enabled = true;
        vbar_.min = 0;
        vbar_.max = t + 1;
        vbar_.pos = std::clamp(vbar_.pos, 0, vbar_.max);
        voffset_ = vbar_.pos;
        shiftY_ = (t + 1) - vbar_.pos;
    }
}

bool SurfaceGraphModel::Scroll(bool horizontal, ScrollRequest request, int thumb, const GraphRect& client,
                               const GraphRect& extent) {
    ScrollBar& bar = horizontal ? hbar_ : vbar_;
    if (!bar.enabled) return false;
    const int pos = ScrollTarget(bar, request, thumb);
    if (pos == bar.pos) return false;
    bar.pos = pos;
    // The inverse of the formula in DoUpdate: half the range is m in whole numbers, so with m = 40
    // position 50 gives offset 9.
    if (horizontal)
        hoffset_ = pos - (bar.max - bar.min) / 2 - 1;
    else
        voffset_ = pos;
    // Turns the new offset into the shift, here -9, and clamps it again in case the sizes have
    // changed.
    DoUpdate(client, extent);
    return true;
}

// Stored numbers and button order differ, so these two must remain each other's inverse: level 1
// is button 0, level 0 is button 1, and 2 is the same in both.
int SurfaceGraphModel::LevelToRadio(int level) { return level == 1 ? 0 : level == 0 ? 1 : 2; }
int SurfaceGraphModel::RadioToLevel(int radio) { return radio == 0 ? 1 : radio == 1 ? 0 : 2; }
// Another pair of inverses: value 2 is button 0, value 0 is button 1 and value 1 is button 2.
int SurfaceGraphModel::ValueToRadio(int value) { return value == 2 ? 0 : value == 0 ? 1 : 2; }
int SurfaceGraphModel::RadioToValue(int radio) { return radio == 0 ? 2 : radio == 1 ? 0 : 1; }

void SurfaceGraphModel::ReadSettings() {
    const char* s = "Dialog\\Graph3D";
    (void)CRegistry::Read(s, "Vmag", 1.0, &verticalMagnification_);
    (void)CRegistry::Read(s, "Mag", 1.0, &magnification_);
    for (double* v : {&verticalMagnification_, &magnification_}) {
        // Catches NaN too, which std::clamp would let through.
        if (!(*v > 0.0)) *v = 1.0;
        *v = std::clamp(*v, kMinMagnification, kMaxMagnification);
    }
    (void)CRegistry::Read(s, "Roll", 45.0, &roll_);
    (void)CRegistry::Read(s, "Pitch", 45.0, &pitch_);
    // Checked before fmod, which turns infinity into NaN.
    if (!std::isfinite(roll_)) roll_ = 45.0;
    if (!std::isfinite(pitch_)) pitch_ = 45.0;
    // UpdateAngles corrects by a single turn, so the value must first come within 360 of zero: 765
    // becomes 45, while -30 stays and then becomes 330.
    roll_ = std::fmod(roll_, 360.0);
    UpdateAngles();
    (void)CRegistry::Read(s, "Min", 0.0, &minimum);
    (void)CRegistry::Read(s, "Max", 1000.0, &maximum);
    (void)CRegistry::Read(s, "Level", 0, &level, CRegistry::TYPE_INT);
    (void)CRegistry::Read(s, "Value", 2, &value, CRegistry::TYPE_INT);
}

void SurfaceGraphModel::WriteSettings() const {
    const char* s = "Dialog\\Graph3D";
    (void)CRegistry::Write(s, "Vmag", verticalMagnification_ == 0.0 ? 1.0 : verticalMagnification_);
    (void)CRegistry::Write(s, "Mag", magnification_ == 0.0 ? 1.0 : magnification_);
    (void)CRegistry::Write(s, "Roll", roll_);
    (void)CRegistry::Write(s, "Pitch", pitch_);
    (void)CRegistry::Write(s, "Min", minimum);
    (void)CRegistry::Write(s, "Max", maximum);
    (void)CRegistry::Write(s, "Level", level, CRegistry::TYPE_INT);
    (void)CRegistry::Write(s, "Value", value, CRegistry::TYPE_INT);
}

}  // namespace lumivex::graph
