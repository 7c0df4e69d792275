// Conversions of images as the file readers give them (8, 16 and 32-bit
// files, unsigned 16-bit ones, a BSCALE of 0.1, a BZERO of 1e5, -32 ones)
// to 8, 16 and 32 bits by every mapping and back to the source's type by
// every mapping, as a user's script converts a document twice. Each
// conversion is checked against the values the source held, computed here
// from the samples written (a plain reference, independent of the image's
// own arithmetic):
// - a value the destination can hold comes back within one of its steps:
//   every value where the destination spreads the data over its range
//   (MinMax) or where the Raw range holds them all (the whole parts of the
//   values span no more than its width in the source's steps, or the
//   values do in whole units); Auto as Raw where the window fits the
//   destination and the Raw range holds them all, else as Cooked; a Raw
//   conversion that cannot hold them all moves only the values the fullest
//   window of its width leaves out, in steps of a whole unit or the
//   source's coarser ones; Cooked and CookedGmm, whose range stands for the
//   display window, give each value as the picture shows it: one inside the
//   window within one step (through the window's gamma for CookedGmm), one
//   outside it as the window's end, so a window of the data range keeps
//   them all;
// - the display window stands for the same values as before: each pixel
//   sits where it sat in its window (within one step of the destination).
// Both ways run the table: line by line (policy 0) and whole blocks through
// the kernels (policy 1).
#include "ConvertTestSupport.h"
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using imagetest::ImageMemory;
using Level = ImageChangeBitsLevel;
using Policy = CVmManager::AllocationPolicy;

namespace {

struct Source {
    const char* name;
    ImageDataType type;
    bool isSigned;
    double bscale, bzero;
    double low, high;  // the stored values spread from low to high
    bool fractions;    // real samples with fractions (quarters)
    // The display window in physical values; both NaN: the data's range,
    // as the readers leave it.
    double windowLow = std::nan(""), windowHigh = std::nan("");
    double gamma = 1.0;
};

constexpr double kMiddle = -1.0;  // windowLow: the middle half of the data

const Source kSources[] = {
    {"8-bit file", DataTypeInt8, false, 1.0, 0.0, 1.0, 255.0, false},
    {"16-bit file", DataTypeInt16, true, 1.0, 0.0, -32735.0, 32635.0, false},
    {"32-bit file", DataTypeInt32, true, 1.0, 0.0, -2000000000.0, 2100000000.0, false},
    {"unsigned 16-bit file", DataTypeInt16, true, 1.0, 32768.0, -32768.0, 32767.0, false},
    {"unsigned 16-bit samples", DataTypeInt16, false, 1.0, 0.0, 0.0, 65535.0, false},
    {"BSCALE 0.1", DataTypeInt16, true, 0.1, 0.0, -30000.0, 30000.0, false},
    {"BZERO 1e5", DataTypeInt16, true, 1.0, 1e5, -32768.0, 32767.0, false},
    {"-32 file", DataTypeReal32, true, 1.0, 0.0, -1000.25, 70000.75, true},
    {"16-bit file, window of the middle half", DataTypeInt16, true, 1.0, 0.0, -32735.0, 32635.0, false, kMiddle},
    // Windows a user set, or one a little inside the data as an automatic
    // level gives it, and a window wider than the data.
    {"16-bit file, window -1000 to 1000", DataTypeInt16, true, 1.0, 0.0, -32735.0, 32635.0, false, -1000.0, 1000.0},
    {"sum 0 to 500000, window a little inside", DataTypeReal32, true, 1.0, 0.0, 0.0, 500000.0, false, 1200.0, 499805.0},
    // Windows narrowed to a faint part of data wider than a type the
    // window fits.
    {"sum 0 to 500000, window 10000 to 20000", DataTypeReal32, true, 1.0, 0.0, 0.0, 500000.0, false, 10000.0, 20000.0},
    {"-32 file, window 1000.5 to 5000.25", DataTypeReal32, true, 1.0, 0.0, -1000.25, 70000.75, true, 1000.5, 5000.25},
    {"constant 100, window 0 to 200", DataTypeInt16, true, 1.0, 0.0, 100.0, 100.0, false, 0.0, 200.0},
    {"BSCALE 0.1, window 100 to 2000", DataTypeInt16, true, 0.1, 0.0, -30000.0, 30000.0, false, 100.0, 2000.0},
    {"8-bit file, window 50 to 150, gamma 2.2", DataTypeInt8, false, 1.0, 0.0, 1.0, 255.0, false, 50.0, 150.0, 2.2},
};

struct Destination {
    const char* name;
    ImageDataType type;
    double lo, hi;
};

const Destination kDestinations[] = {
    {"INT8", DataTypeInt8, 0.0, 255.0},
    {"INT16", DataTypeInt16, -32768.0, 32767.0},
    {"INT32", DataTypeInt32, -2147483648.0, 2147483647.0},
};

const std::pair<Level, const char*> kLevels[] = {{Level::Raw, "Raw"},
                                                 {Level::Auto, "Auto"},
                                                 {Level::Cooked, "Cooked"},
                                                 {Level::CookedGmm, "CookedGmm"},
                                                 {Level::MinMax, "MinMax"}};

constexpr int kWidth = 37;
constexpr int kHeight = 5;

// Stored samples spread over [low, high], both ends included, in an order
// that is no sort of the values.
std::vector<double> Samples(const Source& s) {
    const int n = kWidth * kHeight;
    std::vector<double> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int k = (i * 53) % n;  // 53 is prime to 185
        double v = s.low + (s.high - s.low) * k / (n - 1);
        v = s.fractions ? std::round(v * 4.0) / 4.0 : std::round(v);
        out[static_cast<std::size_t>(i)] = std::clamp(v, s.low, s.high);
    }
    return out;
}

double Lowest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Highest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// The physical values the image holds, from its stored samples.
std::vector<double> Physical(const CImage& image) {
    std::vector<double> out = converttest::ReadValues(image);
    for (double& v : out) v = v * image.GetBscale() + image.GetBzero();
    return out;
}

// One step of an integer image in physical units.
double Step(const CImage& image) { return std::fabs(image.GetBscale()); }

// How many of `held` (the values of `before`) the fullest window of `width`
// steps of `after` holds: in the source's own steps where `after` keeps
// them, else in whole units. A value is held where it comes back within
// its fraction, less than a step beyond the window's ends (`atAStep`: or
// exactly a step beyond, which a tolerance of a step takes as held); every
// start a value can be held from is tried, one by one.
int FullestWindow(const std::vector<double>& held, const CImage& before, const CImage& after, double width,
                  bool atAStep) {
    const bool ownSteps = after.GetBscale() == before.GetBscale() && before.GetBscale() != 1.0;
    std::vector<double> u;
    for (const double v : held)
        if (std::isfinite(v)) u.push_back(ownSteps ? (v - before.GetBzero()) / before.GetBscale() : v);
    int best = 0;
    for (const double v : u)
        for (const double start : {std::ceil(v), std::floor(v) - width, v - width - 1.0, v + 1.0}) {
            int count = 0;
            for (const double w : u)
                count +=
                    atAStep ? w >= start - 1.0 && w <= start + width + 1.0 : w > start - 1.0 && w < start + width + 1.0;
            best = std::max(best, count);
        }
    return best;
}

struct Conversion {
    std::string name;
    ImageDataType type;
    bool isSigned;
    double lo, hi;  // integer destinations
    Level level;
};

// Checks one conversion of `before`, which holds `held` (the values the
// reference gives for the source, or those the previous conversion left),
// into `after`; false where it found a fault.
bool CheckConversion(const CImage& before, const std::vector<double>& held, const CImage& after, const Conversion& c,
                     const std::string& trace) {
    SCOPED_TRACE(trace);
    bool ok = true;
    const std::vector<double> got = Physical(after);
    if (got.size() != held.size()) {
        ADD_FAILURE() << "pixel count";
        return false;
    }
    const bool real = c.type == DataTypeReal32 || c.type == DataTypeReal64;
    const double lowest = Lowest(held), highest = Highest(held);
    const double slack = std::max(std::fabs(lowest), std::fabs(highest)) * 1e-12;
    // A float holds a stored value to 2^-24 of it.
    double stored = 0.0;
    for (const double v : converttest::ReadValues(before)) stored = std::max(stored, std::fabs(v));
    const double step = real ? stored * std::ldexp(1.0, -23) * Step(before) : Step(after);
    const double tolerance = step + slack;

    const double width = c.hi - c.lo;
    // Whether the Raw range holds every value: the whole parts of the
    // stored values span no more than its width (a whole shift moves them
    // in; a fraction beyond an end is cut), or their values rounded to whole
    // units do.
    bool rawHoldsAll = false;
    if (!real) {
        const std::vector<double> samples = converttest::ReadValues(before);
        const double inSteps = std::floor(Highest(samples)) - std::ceil(Lowest(samples));
        const double inUnits = std::round(highest) - std::round(lowest);
        rawHoldsAll = inSteps <= width || inUnits <= width;
    }
    // Auto takes Raw where the window fits the type and Raw holds the data.
    const Level level = c.level == Level::Auto
                            ? (before.IsBitsChangeable(c.type, c.isSigned) && rawHoldsAll ? Level::Raw : Level::Cooked)
                            : c.level;
    const double windowLow = before.GetLevelMin(0), windowHigh = before.GetLevelMax(0);
    // A request for the image's own type converts nothing.
    const bool same = c.type == before.GetBitsPixel() && (c.isSigned == before.IsSigned() || c.type == DataTypeInt8);
    const bool spread = !real && !same && (level == Level::Cooked || level == Level::CookedGmm);
    const double gamma = spread && level == Level::CookedGmm ? before.GetLevelGamma(0) : 1.0;
    // Each value's place in the window, as the picture shows it.
    const auto place = [](double v, double lo, double hi) { return std::clamp((v - lo) / (hi - lo), 0.0, 1.0); };
    // What comes back: the value held, or after Cooked and CookedGmm the
    // value of its place in the window.
    std::vector<double> want = held;
    if (spread)
        for (double& v : want)
            v = windowLow + std::pow(place(v, windowLow, windowHigh), gamma) * (windowHigh - windowLow);
    // Whether every value must come back: MinMax, Cooked and CookedGmm; a
    // Raw range that holds them in the source's steps or in whole units.
    bool all = real || same || spread || level == Level::MinMax;
    if (!real && level == Level::Raw) {
        all = rawHoldsAll;
        // Where not all fit, the destination's steps are whole units or
        // the source's coarser ones: 2^16 steps of 1e-5 would hold next to
        // nothing.
        if (!all && !(Step(after) >= std::max(1.0, Step(before)) * (1.0 - 1e-12))) {
            ADD_FAILURE() << "steps of " << Step(after) << " where the values span " << highest - lowest;
            ok = false;
        }
    }
    int moved = 0;
    std::string example;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const bool near = std::fabs(got[i] - want[i]) <= tolerance;
        if (!near && moved++ == 0)
            example = "pixel " + std::to_string(i) + ": " + std::to_string(got[i]) + " for " + std::to_string(want[i]) +
                      " (held " + std::to_string(held[i]) + "), tolerance " + std::to_string(tolerance);
    }
    // A Raw range that cannot hold them all moves no more of them than
    // the fullest window of its width leaves out, in the destination's
    // steps (the source's own, or whole units): no fewer than any window
    // leaves out with a value a step beyond its ends taken as held.
    const int count = int(held.size());
    const int fewest = all || level != Level::Raw ? 0 : count - FullestWindow(held, before, after, width, true);
    const int most = all ? 0 : level != Level::Raw ? count : count - FullestWindow(held, before, after, width, false);
    if (moved < fewest || moved > most) {
        ADD_FAILURE() << moved << " of " << got.size() << " values moved, not " << fewest << " to " << most << ", e.g. "
                      << example;
        ok = false;
    }
    if (real) return ok;

    // Each pixel's place in the display window, within one step.
    const double newLow = after.GetLevelMin(0), newHigh = after.GetLevelMax(0);
    if (!(newHigh > newLow) || !(windowHigh > windowLow)) {
        ADD_FAILURE() << "empty window " << newLow << " to " << newHigh;
        return false;
    }
    int misplaced = 0;
    std::string where;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Raw and MinMax keep the window: the values they keep keep their
        // place; Cooked and CookedGmm move every value and the window (a
        // value taken through the gamma sits at its place to that power).
        if (!spread && std::fabs(got[i] - held[i]) > tolerance) continue;
        const double a = std::pow(place(held[i], windowLow, windowHigh), gamma);
        const double b = place(got[i], newLow, newHigh);
        if (std::fabs(a - b) > tolerance / (newHigh - newLow) + 1e-9 && misplaced++ == 0)
            where = "pixel " + std::to_string(i) + " at " + std::to_string(b) + " of the window " +
                    std::to_string(newLow) + " to " + std::to_string(newHigh) + ", was " + std::to_string(a);
    }
    if (misplaced) {
        ADD_FAILURE() << misplaced << " pixels left their place, e.g. " << where;
        ok = false;
    }
    return ok;
}

class ScaledConversion : public ImageMemory, public ::testing::WithParamInterface<Policy> {};

TEST_P(ScaledConversion, KeepsTheValuesTheDestinationHoldsAndThePicture) {
    manager->SetAllocationPolicy(GetParam());
    for (const Source& s : kSources) {
        const std::vector<double> samples = Samples(s);
        std::vector<double> held;
        for (const double v : samples) held.push_back(v * s.bscale + s.bzero);
        CImage source(manager, s.type, kWidth, kHeight, 1, s.bscale, s.bzero, s.isSigned);
        converttest::WriteValues(source, samples);
        ASSERT_TRUE(source.SetDefaultLevel());
        if (s.windowLow == kMiddle) {
            const double lo = Lowest(held), hi = Highest(held);
            ASSERT_TRUE(source.SetLevel(0, lo + (hi - lo) / 4.0, hi - (hi - lo) / 4.0, 1.0));
        } else if (!std::isnan(s.windowLow)) {
            ASSERT_TRUE(source.SetLevel(0, s.windowLow, s.windowHigh, s.gamma));
        }
        // Back to the source's own type and signed flag; a real source
        // takes its values back by the plain conversion.
        double lo = 0.0, hi = 0.0;
        if (s.type == DataTypeInt8) lo = 0.0, hi = 255.0;
        if (s.type == DataTypeInt16) lo = s.isSigned ? -32768.0 : 0.0, hi = lo + 65535.0;
        if (s.type == DataTypeInt32) lo = -2147483648.0, hi = 2147483647.0;
        for (const Destination& d : kDestinations)
            for (const auto& [there, thereName] : kLevels) {
                const Conversion one{std::string(d.name) + " " + thereName, d.type, true, d.lo, d.hi, there};
                const std::string trace = std::string(s.name) + " to " + one.name;
                // In place, as a script converts a document: Auto settles
                // on the image's own window.
                CImage first(source);
                ASSERT_TRUE(first.ChangeBits(d.type, true, there)) << trace;
                if (!CheckConversion(source, held, first, one, trace)) continue;
                const std::vector<double> kept = Physical(first);
                for (const auto& [home, homeName] : kLevels) {
                    const Conversion two{std::string(homeName) + " back", s.type, s.isSigned, lo, hi, home};
                    CImage second(first);
                    const std::string trace2 = trace + ", then " + two.name;
                    ASSERT_TRUE(second.ChangeBits(s.type, s.isSigned, home)) << trace2;
                    (void)CheckConversion(first, kept, second, two, trace2);
                    if (s.type == DataTypeReal32) break;  // one plain conversion back
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, ScaledConversion, ::testing::Values(Policy::FixedSize, Policy::PerPlane),
                         [](const ::testing::TestParamInfo<Policy>& info) {
                             return info.param == Policy::FixedSize ? std::string("Lines") : std::string("Blocks");
                         });

}  // namespace
