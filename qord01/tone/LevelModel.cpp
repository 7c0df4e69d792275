/*
 * Keeps the display level minimum, maximum, gamma and histogram range in four slots: slot 0 drives
 * all planes together, slots 1 to 3 one colour plane each. The slot shown in the dialog is worked
 * on in levelMin_, levelMax_, gamma_ and the hst fields; LoadSlot fills them and UpdateVal writes
 * the levels back. InitLevels has to run before the controls are used, as it sets the bin count
 * and the snapshot. ScriptLine, HistoryParameters and Apply turn the state into text, history
 * values or image levels, and CommitLevelStep can fold a new step into the last one.
 */
#include "qord01/LevelModel.h"

#include "qord01/ChannelRules.h"
#include "qord01/ScriptText.h"

#include "qordcm/NumberText.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/Script.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumivex::dlg {

namespace {

constexpr double kMargin = 0.12;
constexpr double kGammaLow = 0.01;
constexpr double kGammaHigh = 9.99;

double Item(const std::vector<std::string>& items, std::size_t i) {
    return i < items.size() ? LeadingReal(items[i]) : 0.0;
}

}  // namespace

// For levels 0 to 100 the range becomes -12 to 113.44.
void LevelModel::SetRange(LevelSlot& s) const {
    // The upper margin is taken from the already widened start, so the top
    // keeps 0.12 x 1.12 of the level width.
    s.hstStart = s.min - kMargin * (s.max - s.min);
    s.hstEnd = s.max + kMargin * (s.max - s.hstStart);
}

void LevelModel::Init(const CZylImage& image, int channel, int binCount, bool keepSlots) {
    std::array<double, 3> mins{}, maxs{}, gammas{1.0, 1.0, 1.0};
    const int planes = image.IsColor() ? 3 : 1;
    for (int p = 0; p < planes && p < static_cast<int>(image.GetLevelMin().size()); ++p) {
        mins[static_cast<std::size_t>(p)] = image.GetLevelMin(p);
        maxs[static_cast<std::size_t>(p)] = image.GetLevelMax(p);
        gammas[static_cast<std::size_t>(p)] = image.GetLevelGamma(p);
    }
    InitLevels(image.IsColor(), mins, maxs, gammas, channel, binCount, keepSlots);
}

void LevelModel::InitLevels(bool colour, const std::array<double, 3>& mins, const std::array<double, 3>& maxs,
                            const std::array<double, 3>& gammas, int channel, int binCount, bool keepSlots) {
    colour_ = colour;
    // bins_ is a divisor in ComputeGap and PosToValue, so it may not be 0.
    bins_ = std::max(1, binCount);
    if (colour_) {
        for (std::size_t i = 0; i < 3; ++i) {
            LevelSlot& s = slots_[i + 1];
            if (!keepSlots) s.min = mins[i], s.max = maxs[i], s.gamma = gammas[i];
            SetRange(s);
        }
    }
    if (!keepSlots) slots_[0].min = mins[0], slots_[0].max = maxs[0], slots_[0].gamma = gammas[0];
    SetRange(slots_[0]);
    channel_ = colour_ ? std::clamp(channel, 0, 3) : 0;
    LoadSlot();
    // ChannelSlotsUnchanged compares against this copy, so it is taken once the slots are filled.
    snap_ = slots_;
}

// Overwrites the working values, so pending ones must be stored in their slot before channel_
// changes.
void LevelModel::LoadSlot() {
    const LevelSlot& s = slots_[static_cast<std::size_t>(channel_)];
    levelMin_ = s.min, levelMax_ = s.max, gamma_ = s.gamma;
    hstStart_ = s.hstStart, hstEnd_ = s.hstEnd;
    gap_ = ComputeGap();
}

// The smallest distance that thumbs and spins keep between minimum and maximum, equal to ten bins.
// Above 1 it is floored: a range of 1000 over 256 bins gives 39.06 and so 39, while a range of 2
// keeps about 0.078.
double LevelModel::ComputeGap() const {
    double g = (hstEnd_ - hstStart_) / bins_ * 10.0;
    if (g > 1.0) g = std::floor(g);
    return g;
}

int LevelModel::ValueToPos(double value) const {
    const double w = hstEnd_ - hstStart_;
    if (w == 0.0) return 0;
    return static_cast<int>((value - hstStart_) / w * bins_);
}

double LevelModel::PosToValue(int pos) const {
    const double w = hstEnd_ - hstStart_;
    return CFltPtrCtrl::V(hstStart_ + static_cast<double>(pos) / bins_ * w, w / bins_);
}

// Gives a fraction of the way from minimum to maximum, not a slider position: gamma 0.1 lies at 0,
// 1 at 0.5 and 10 at 1. The gamma must be above 0.
double LevelModel::ValueToPos4(double gamma) { return (std::log10(gamma) + 1.0) / 2.0; }

double LevelModel::Pos4ToValue(int pos) const {
    const double w = levelMax_ - levelMin_;
    // Inverse of ValueToPos4. Three quarters of the way gives 10 to the power 0.5, rounded to
    // 3.16; a zero width counts as the middle, gamma 1.
    const double u = w == 0.0 ? 0.5 : (PosToValue(pos) - levelMin_) / w;
    return std::floor(std::pow(10.0, 2.0 * u - 1.0) * 100.0 + 0.5) / 100.0;
}

// The histogram range only ever widens here, and the result tells the caller whether it did.
bool LevelModel::UpdateVal() {
    LevelSlot& s = slots_[static_cast<std::size_t>(channel_)];
    s.min = levelMin_, s.max = levelMax_, s.gamma = gamma_;
    bool changed = false;
    if (levelMin_ < hstStart_) hstStart_ = s.hstStart = levelMin_, changed = true;
    if (levelMax_ > hstEnd_) hstEnd_ = s.hstEnd = levelMax_, changed = true;
    gap_ = ComputeGap();
    return changed;
}

bool LevelModel::OnThumb(int thumb, int pos) {
    // Read before levelMin_ moves, since in range mode the maximum has to follow at the old
    // distance.
    const double width = levelMax_ - levelMin_;
    if (thumb == kThumbMin) {
        levelMin_ = std::min(PosToValue(pos), levelMax_ - gap_);
        if (useRange_) levelMax_ = levelMin_ + width;
    } else if (thumb == kThumbMax) {
        levelMax_ = std::max(PosToValue(pos), levelMin_ + gap_);
    } else if (thumb == kThumbGamma) {
        gamma_ = Pos4ToValue(pos);
    }
    return UpdateVal();
}

// Typed values are not held apart by gap_, so the minimum may pass the maximum; Apply then sets
// nothing and returns false.
bool LevelModel::OnEditChanged(Field field, double value) {
    const double width = levelMax_ - levelMin_;
    switch (field) {
        case Field::Min:
            levelMin_ = value;
            if (useRange_) levelMax_ = levelMin_ + width;
            break;
        // In range mode the field holds a width: minimum 100 and value 50 put the maximum at 150.
        case Field::Max: levelMax_ = useRange_ ? levelMin_ + value : value; break;
        case Field::Gamma: gamma_ = std::max(0.0, value); break;
    }
    return UpdateVal();
}

bool LevelModel::OnSpin(Field field, int delta, unsigned /*modifiers*/) {
    const double width = levelMax_ - levelMin_;
    switch (field) {
        case Field::Min:
            levelMin_ = std::min(SpinStep(SpinRule::kUpAtOrBelowZero, levelMin_, delta, 1.0), levelMax_ - gap_);
            if (useRange_) levelMax_ = levelMin_ + width;
            break;
        case Field::Max:
            levelMax_ = std::max(SpinStep(SpinRule::kUpAtOrBelowZero, levelMax_, delta, 1.0), levelMin_ + gap_);
            break;
        case Field::Gamma: {
            const double g = SpinStep(SpinRule::kUpAtOrBelowZero, gamma_, delta, 0.01);
            // Two decimals are what the edit shows; the sum of steps must
            // not drift away from them.
            gamma_ = std::clamp(std::round(g * 100.0) / 100.0, kGammaLow, kGammaHigh);
            break;
        }
    }
    return UpdateVal();
}

// Storing, carrying and loading must stay in this order. On a colour image, leaving slot 0 passes
// its levels to the three planes, leaving slot 1 passes red's levels to slot 0, and leaving slot 2
// or 3 carries nothing over. Gamma is not carried.
bool LevelModel::ChangePlane(int channel) {
    const int old = channel_;
    const double oldStart = hstStart_, oldEnd = hstEnd_;
    LevelSlot& cur = slots_[static_cast<std::size_t>(old)];
    cur.min = levelMin_, cur.max = levelMax_, cur.gamma = gamma_;
    // All slots take over the current range, so the histogram axis holds still when the channel
    // changes unless levels fall outside it.
    for (LevelSlot& s : slots_) s.hstStart = hstStart_, s.hstEnd = hstEnd_;
    if (colour_ && old == 0) {
        // Red's old levels are the reference for moving the other two planes, so they are copied
        // before slot 1 is overwritten.
        const LevelPair red{slots_[1].min, slots_[1].max};
        const LevelPair now{levelMin_, levelMax_};
        slots_[1].min = levelMin_, slots_[1].max = levelMax_;
        for (std::size_t i = 2; i <= 3; ++i) {
            const LevelPair moved = CarryLinked(red, now, {slots_[i].min, slots_[i].max});
            slots_[i].min = moved.min, slots_[i].max = moved.max;
        }
        for (std::size_t i = 1; i <= 3; ++i) {
            slots_[i].hstStart = std::min(slots_[i].hstStart, slots_[i].min);
            slots_[i].hstEnd = std::max(slots_[i].hstEnd, slots_[i].max);
        }
    } else if (colour_ && old == 1) {
        slots_[0].min = slots_[1].min, slots_[0].max = slots_[1].max;
    }
    channel_ = colour_ ? std::clamp(channel, 0, 3) : 0;
    LoadSlot();
    UpdateVal();
    return hstStart_ != oldStart || hstEnd_ != oldEnd;
}

// Halves the range around the centre of the levels without cutting them off. Range 0 to 1000 with
// levels 400 and 500 becomes 200 to 700, while levels 100 and 900 leave 100 to 900.
void LevelModel::ZoomIn() {
    const double w = hstEnd_ - hstStart_;
    const double c = (levelMin_ + levelMax_) / 2.0;
    hstStart_ = std::min(c - w / 4.0, levelMin_);
    hstEnd_ = std::max(c + w / 4.0, levelMax_);
    gap_ = ComputeGap();
}

void LevelModel::ZoomOut() {
    const double d = 0.2 * (hstEnd_ - hstStart_);
    hstStart_ -= d;
    hstEnd_ += d;
    gap_ = ComputeGap();
}

void LevelModel::TakeImageLevels(const CZylImage& image) {
    slots_[0].min = image.GetLevelMin(0), slots_[0].max = image.GetLevelMax(0);
    if (colour_) {
        for (int p = 0; p < 3; ++p) {
            slots_[static_cast<std::size_t>(p + 1)].min = image.GetLevelMin(p);
            slots_[static_cast<std::size_t>(p + 1)].max = image.GetLevelMax(p);
        }
    }
    // Only the levels are reloaded, so a zoomed range survives unless UpdateVal has to widen it.
    levelMin_ = slots_[static_cast<std::size_t>(channel_)].min;
    levelMax_ = slots_[static_cast<std::size_t>(channel_)].max;
    UpdateVal();
}

std::vector<std::string> LevelModel::OnDialogSpuit(CPrcSpuit& spuit, double planeZeroLevelRange) {
    std::vector<std::string> messages;
    const double step = planeZeroLevelRange / 1024.0 / 10.0;
    auto sample = [&](int slot) {
        float v[4] = {};
        spuit.Get(&v[0], &v[1], &v[2], &v[3], slot);
        return static_cast<double>(v[std::clamp(channel_, 0, 3)]);
    };
    // Going through text and back makes the level equal to what the text shows for this step.
    auto rounded = [&](double value) {
        CFltPtrCtrl text;
        return LeadingReal(text.Str(value, step));
    };
    if (spuit.Exist(kSpuitMin)) {
        const double value = sample(kSpuitMin);
        if (value < levelMax_) {
            const double width = levelMax_ - levelMin_;
            levelMin_ = rounded(value);
            if (useRange_) levelMax_ = levelMin_ + width;
            UpdateVal();
        } else {
            messages.emplace_back(kMinNotBelowMax);
        }
        // Cleared even when refused, so that one pick is not reported twice.
        spuit.Clear(kSpuitMin);
    }
    if (spuit.Exist(kSpuitMax)) {
        const double value = sample(kSpuitMax);
        if (value > levelMin_) {
            levelMax_ = rounded(value);
            UpdateVal();
        } else {
            messages.emplace_back(kMaxNotAboveMin);
        }
        spuit.Clear(kSpuitMax);
    }
    return messages;
}

// Reads the slots rather than the working values, so UpdateVal must have stored the last edit.
std::string LevelModel::ScriptLine() const {
    ScriptLineBuilder line(kCommand);
    if (!colour_) {
        line.Real("Min", slots_[0].min).Real("Max", slots_[0].max).Real("Gamma", slots_[0].gamma);
        return line.Line(true);
    }
    std::vector<double> mins(3), maxs(3), gammas(3);
    if (channel_ != 0) {
        for (std::size_t i = 0; i < 3; ++i)
            mins[i] = slots_[i + 1].min, maxs[i] = slots_[i + 1].max, gammas[i] = slots_[i + 1].gamma;
    } else {
        // The values the linked application gives each plane.
        const LevelPair red{slots_[1].min, slots_[1].max};
        const LevelPair now{slots_[0].min, slots_[0].max};
        mins[0] = now.min, maxs[0] = now.max;
        for (std::size_t i = 1; i < 3; ++i) {
            const LevelPair moved = CarryLinked(red, now, {slots_[i + 1].min, slots_[i + 1].max});
            mins[i] = moved.min, maxs[i] = moved.max;
        }
        gammas.assign(3, slots_[0].gamma);
    }
    line.Reals("Min", mins).Reals("Max", maxs).Reals("Gamma", gammas);
    return line.Line(true);
}

std::string LevelModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"Level", "レベル調整"}, {"Min", "最小値"}, {"Max", "最大値"}, {"Gamma", "ガンマ"}});
}

void LevelModel::SetScriptParam(const std::string& params) {
    // A comma means separate plane values, so the red slot is shown; otherwise the linked slot is.
    channel_ = params.find(',') != std::string::npos ? 1 : 0;
    std::vector<std::string> mins, maxs, gammas;
    const bool minList = CScript::Read(params, "Min", mins) != 0;
    const bool maxList = CScript::Read(params, "Max", maxs) != 0;
    // One list alone is not enough; both are then read as single numbers.
    if (minList && maxList) {
        for (std::size_t i = 0; i < 3; ++i) slots_[i + 1].min = Item(mins, i), slots_[i + 1].max = Item(maxs, i);
    } else {
        const double mn = CScript::Read(params, "Min", 0.0);
        const double mx = CScript::Read(params, "Max", 0.0);
        for (std::size_t i = 1; i <= 3; ++i) slots_[i].min = mn, slots_[i].max = mx;
    }
    if (CScript::Read(params, "Gamma", gammas) != 0) {
        for (std::size_t i = 0; i < 3; ++i) slots_[i + 1].gamma = Item(gammas, i);
    } else {
        const double g = CScript::Read(params, "Gamma", 1.0);
        for (std::size_t i = 1; i <= 3; ++i) slots_[i].gamma = g;
    }
    slots_[0].min = slots_[1].min, slots_[0].max = slots_[1].max, slots_[0].gamma = slots_[1].gamma;
    if (!colour_) channel_ = 0;
    LoadSlot();
}

bool LevelModel::ChannelSlotsUnchanged() const {
    for (std::size_t i = 1; i <= 3; ++i) {
        if (slots_[i].min != snap_[i].min || slots_[i].max != snap_[i].max || slots_[i].gamma != snap_[i].gamma)
            return false;
    }
    return true;
}

// Grey images store single numbers. Colour images do so too when a window is open and the plane
// slots still match the snapshot; otherwise arrays of four are stored, slot 0 first, a form
// SetImageParameters reads back.
ImageParameters LevelModel::HistoryParameters(bool hasWindow) const {
    ImageParameters p;
    if (!colour_) {
        p.set("min", levelMin_).set("max", levelMax_).set("gamma", gamma_);
    } else if (hasWindow && ChannelSlotsUnchanged()) {
        p.set("min", slots_[0].min).set("max", slots_[0].max).set("gamma", slots_[0].gamma);
    } else {
        std::vector<double> mn, mx, g;
        for (const LevelSlot& s : slots_) mn.push_back(s.min), mx.push_back(s.max), g.push_back(s.gamma);
        p.set("min", std::move(mn)).set("max", std::move(mx)).set("gamma", std::move(g));
    }
    return p;
}

// Each name is handled alone, and the last one with a usable value decides channel_. A single
// number goes to slot 0, three go to the planes, four to all slots, and other lengths are ignored.
void LevelModel::SetImageParameters(const ImageParameters& params) {
    const std::pair<const char*, int> names[] = {{"min", 0}, {"max", 1}, {"gamma", 2}};
    for (const auto& [name, which] : names) {
        const ImageParameterValue v = params.get(name);
        auto put = [&](LevelSlot& s, double x) { (which == 0 ? s.min : which == 1 ? s.max : s.gamma) = x; };
        double* shown = which == 0 ? &levelMin_ : which == 1 ? &levelMax_ : &gamma_;
        if (v.is_float64()) {
            put(slots_[0], v.get_float64());
            *shown = v.get_float64();
            channel_ = 0;
        } else if (v.is_float64_array()) {
            const std::vector<double> a = v.get_float64_array();
            if (a.size() == 3) {
                for (std::size_t i = 0; i < 3; ++i) put(slots_[i + 1], a[i]);
                *shown = a[0];
                channel_ = colour_ ? 1 : 0;
            } else if (a.size() == 4) {
                for (std::size_t i = 0; i < 4; ++i) put(slots_[i], a[i]);
                *shown = a[0];
                channel_ = 0;
            }
        }
    }
}

bool LevelModel::Apply(CZylImage& image) const {
    if (!colour_) {
        if (!(levelMin_ < levelMax_)) return false;
        image.SetLevel(0, levelMin_, levelMax_, gamma_);
        return true;
    }
    if (channel_ == 0 && !perChannel_) {
        if (!(levelMin_ < levelMax_)) return false;
        image.SetLevel(-1, levelMin_, levelMax_, gamma_);
        return true;
    }
    // All planes are checked before the first is written, so a refusal leaves the image's levels
    // as they were.
    for (std::size_t i = 1; i <= 3; ++i)
        if (!(slots_[i].min < slots_[i].max)) return false;
    for (int p = 0; p < 3; ++p) {
        const LevelSlot& s = slots_[static_cast<std::size_t>(p + 1)];
        image.SetLevel(p, s.min, s.max, s.gamma);
    }
    return true;
}

}  // namespace lumivex::dlg

namespace lumivex::dlg {

// With simplify on, successive level changes share one history node: the head is replaced by a
// clone carrying the new parameters and a fresh uuid, and the pending step is aborted. Equal
// parameters just abort it. If the head is another operation, the step is committed as a new one.
void CommitLevelStep(CZylImage& image, ImageHistoryCommitter& step, const ImageParameters& params, bool simplify) {
    const auto head = image.HistoryNode();
    if (simplify && head && head->name() == LevelModel::kOperation && step.is_allow()) {
        if (head->params() != params) {
            auto merged = head->clone();
            merged->refresh_uuid();
            merged->params() = params;
            image.History()->reset(merged);
            image.RefreshHistoryFlow();
        }
        step.abort();
        return;
    }
    step.commit();
}

bool ReadHistorySimplify() {
    // Starts as on, which holds if the read leaves the variable alone.
    int on = 1;
    (void)CRegistry::Read("History", "Simplify", 1, &on, CRegistry::TYPE_BOOL);
    return on != 0;
}

}  // namespace lumivex::dlg
