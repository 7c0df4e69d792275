/*
 * Corrects an image with a plane, paraboloid, cubic or quartic surface, by subtraction or
 * division. State enters FlatModel from a script line, a history step or a parameter file, with
 * coefficients that belong to a reduced picture and coordinates that belong to the full one.
 * Prepare uses ratio to bring the coefficients to full size and fills the per-plane arrays, the
 * surface minimum, the history parameters and fitValid; Apply then hands these to a FlatCorrector,
 * so Prepare must run first. Channel slot 0 is shared by the planes, and slots 1 to 3 belong to
 * one plane each. FlatHost ties this together for replay and also sets imageMin, which Prepare
 * does not.
 */
#include "qord01/FlatModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcst/Services.h"
#include "qordcm/DialogText.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFlat.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace lumivex::dlg {

namespace {

// The leading integer of a text, kept within int (atoi's overflow is
// undefined).
int Atoi(const char* text) {
    // strtoll saturates by itself, so a longer run of digits is still clamped properly:
    // 99999999999 becomes 2147483647. Text that does not start with a number gives 0.
    const long long v = std::strtoll(text, nullptr, 10);
    return int(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The index is the channel slot. Suffixes are indexed by plane instead, so plane p goes with slot
// p + 1.
constexpr const char* kChannelNames[4] = {"RGB", "R", "G", "B"};
constexpr const char* kPlaneSuffix[3] = {"_r", "_g", "_b"};
// The two digits of a name add up to its entry in kPolyDegree: C21, at index 7, has degree 3.
// Terms are sorted by degree, so the first ten make up the cubic and the quartic adds five. Both
// tables and the stored coefficients depend on this order.
constexpr const char* kPolyNames[15] = {"C00", "C10", "C01", "C20", "C11", "C02", "C30", "C21",
                                        "C12", "C03", "C40", "C31", "C22", "C13", "C04"};
constexpr int kPolyDegree[15] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4};

// Two integers separated by a comma; a missing one reads as 0.
CPoint ParsePoint(const std::string& text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    const std::size_t comma = text.find(',', start);
    CPoint p;
    // Without a comma, npos minus start is still at least as long as the rest of the text, so
    // substr takes it to the end.
    p.x = Atoi(text.substr(start, comma - start).c_str());
    if (comma != std::string::npos) {
        // Skips repeated commas as well as spaces, so "12,, 7" reads as (12, 7).
        const std::size_t rest = text.find_first_not_of(", ", comma);
        if (rest != std::string::npos) p.y = Atoi(text.c_str() + rest);
    }
    return p;
}

// x1,y1,x2,y2,...: the first kMaxPoints pairs; a lone last number pairs
// with 0.
std::vector<CPoint> ParsePointList(const std::string& text) {
    std::vector<CPoint> points;
    std::vector<int> numbers;
    std::size_t pos = 0;
    // Allowing pos to equal the size makes an ending comma count as one more number, 0: "1,2,"
    // gives (1, 2) and (0, 0). An empty text likewise gives one point at (0, 0), so callers deal
    // with an empty list themselves.
    while (pos <= text.size() && int(numbers.size()) < 2 * FlatModel::kMaxPoints) {
        const std::size_t comma = text.find(',', pos);
        numbers.push_back(Atoi(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos).c_str()));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    for (std::size_t i = 0; i < numbers.size(); i += 2)
        points.push_back({numbers[i], i + 1 < numbers.size() ? numbers[i + 1] : 0});
    return points;
}

// A lone last number is dropped here, unlike in ParsePointList. Points past kMaxPoints are
// ignored.
std::vector<CPoint> PointsOf(const std::vector<std::int32_t>& flat) {
    std::vector<CPoint> points;
    for (std::size_t i = 0; i + 1 < flat.size() && int(points.size()) < FlatModel::kMaxPoints; i += 2)
        points.push_back({flat[i], flat[i + 1]});
    return points;
}

std::vector<std::int32_t> FlatOf(const std::vector<CPoint>& points) {
    std::vector<std::int32_t> flat;
    const std::size_t n = std::min<std::size_t>(points.size(), FlatModel::kMaxPoints);
    for (std::size_t i = 0; i < n; ++i) {
        flat.push_back(points[i].x);
        flat.push_back(points[i].y);
    }
    return flat;
}

std::vector<std::int32_t> PairOf(CPoint p) { return {p.x, p.y}; }

// Truncated toward zero and kept within int, whatever a line's numbers.
int ToInt(double v) {
    // std::clamp would pass NaN through, and converting NaN to int is undefined.
    if (std::isnan(v)) return 0;
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// The product is truncated, so 101 at a scale of 0.5 becomes 50, and -3 becomes -1.
CPoint Rescale(CPoint p, double sx, double sy) { return {ToInt(p.x * sx), ToInt(p.y * sy)}; }

// Accepts a flag stored as a bool or as a number. An absent key gives the caller's own default,
// which differs by operation.
bool ReadBool(const ImageParameters& params, const char* name, bool missing) {
    if (!params.contains(name)) return missing;
    const ImageParameterValue v = params.get(name);
    if (v.is_bool()) return v.get_bool();
    return v.as_int64() != 0;
}

// A scalar answers for whatever index is asked; an array that is too short gives 0.0. This lets
// one loop read both the shared and the per-plane form that PrepareGraph records.
double Entry(const ImageParameterValue& v, int i) {
    if (v.is_float_array() || v.is_int_array()) {
        const auto a = v.as_float64_array();
        return i < int(a.size()) ? a[std::size_t(i)] : 0.0;
    }
    return v.as_float64();
}

CPoint PointParam(const ImageParameters& params, const std::string& name) {
    if (!params.contains(name)) return {};
    const auto a = params.get(name).as_int32_array();
    return a.size() >= 2 ? CPoint{a[0], a[1]} : CPoint{};
}

// One missing suffix is enough for false, and the caller then looks for the key without a suffix.
bool AllThree(const ImageParameters& params, const std::string& stem) {
    for (const char* s : kPlaneSuffix)
        if (!params.contains(stem + s)) return false;
    return true;
}

}  // namespace

FlatCorrector::~FlatCorrector() = default;

// Like the five methods below, this lends target_ to a CImgFlat for the length of one call and
// forwards the arguments. mode is the model's calc, where 1 divides.
void ImgFlatCorrector::DoParabolic(CZylImage* source, const CPoint centre[3], const double coefficient[3],
                                   const double level[3], const double surfaceFloor[3], const double sourceFloor[3],
                                   int mode, ImageProcExecuteContext* context, int progress) {
    lumivex::LentImage<CImgFlat> lent(target_);
    lent->DoParabolic(lent.Arg(source), centre, coefficient, level, surfaceFloor, sourceFloor, mode, context, progress);
}
void ImgFlatCorrector::DoFlat(CZylImage* source, const CPoint first[3], const CPoint second[3],
                              const double coefficient[3], const double level[3], const double surfaceFloor[3],
                              const double sourceFloor[3], int mode, ImageProcExecuteContext* context, int progress) {
    lumivex::LentImage<CImgFlat> lent(target_);
    lent->DoFlat(lent.Arg(source), first, second, coefficient, level, surfaceFloor, sourceFloor, mode, context,
                 progress);
}
void ImgFlatCorrector::DoParabolicPoint(CZylImage* source, const double A[3], const double B[3], const double C[3],
                                        const double D[3], const double surfaceFloor[3], const double sourceFloor[3],
                                        int mode, ImageProcExecuteContext* context, int progress) {
    lumivex::LentImage<CImgFlat> lent(target_);
    lent->DoParabolicPoint(lent.Arg(source), A, B, C, D, surfaceFloor, sourceFloor, mode, context, progress);
}
void ImgFlatCorrector::DoFlatPoint(CZylImage* source, const double a[3], const double b[3], const double c[3],
                                   const double surfaceFloor[3], const double sourceFloor[3], int mode,
                                   ImageProcExecuteContext* context, int progress) {
    lumivex::LentImage<CImgFlat> lent(target_);
    lent->DoFlatPoint(lent.Arg(source), a, b, c, surfaceFloor, sourceFloor, mode, context, progress);
}
// k is indexed by term first and plane second, the layout of FlatModel's poly, so the cubic can be
// passed the same array as the quartic and uses its first ten rows.
void ImgFlatCorrector::DoCubicPoint(CZylImage* source, const double k[10][3], const double surfaceFloor[3],
                                    const double sourceFloor[3], int mode, ImageProcExecuteContext* context,
                                    int progress) {
    lumivex::LentImage<CImgFlat> lent(target_);
    lent->DoCubicPoint(lent.Arg(source), k, surfaceFloor, sourceFloor, mode, context, progress);
}
void ImgFlatCorrector::DoQuarticPoint(CZylImage* source, const double k[15][3], const double surfaceFloor[3],
                                      const double sourceFloor[3], int mode, ImageProcExecuteContext* context,
                                      int progress) {
    lumivex::LentImage<CImgFlat> lent(target_);
    lent->DoQuarticPoint(lent.Arg(source), k, surfaceFloor, sourceFloor, mode, context, progress);
}

// This is the number of unknowns in each surface: A, B and C for the plane, one more for the
// paraboloid, and (d + 1)(d + 2) / 2 for degree d, so 4 * 5 / 2 = 10 for the cubic. The 0 for an
// unknown surface never counts as enough in PreparePoint.
int FlatModel::MinPoints(int f) noexcept {
    switch (f) {
        case kPlanar: return 3;
        case kParabolic: return 4;
        case kCubic: return 10;
        case kQuartic: return 15;
        default: return 0;
    }
}

int FlatModel::ClampMaxSize(int maxSize) noexcept { return std::clamp(maxSize, 64, 16384); }

// An image of 6000 by 4000 with a maxSize of 1500 gives 0.25. The result never exceeds 1, so a
// small image is not enlarged, and a maxSize below 64 counts as 64.
double FlatModel::ReductionRatio(int width, int height, int maxSize) noexcept {
    const int longest = std::max(width, height);
    const int size = ClampMaxSize(maxSize);
    return longest > size ? double(size) / longest : 1.0;
}

double FlatModel::ReplayRatio(int recordedWidth, int recordedHeight, int width, int height) noexcept {
    // Without a recorded size the image is treated as its own recording. The width test also keeps
    // the division below away from zero.
    if (recordedWidth < 1 || recordedHeight < 1 || width < 1) return ReductionRatio(width, height, kReplaySize);
    // Maps target coordinates onto the reduced picture of the recording. If a recording 1000 wide
    // needed no reduction and the target is 2000 wide, the ratio is 1.0 * 1000 / 2000 = 0.5, and x
    // = 2000 lands on 1000. The scale between the two images comes from the widths alone.
    return ReductionRatio(recordedWidth, recordedHeight, kReplaySize) * double(recordedWidth) / width;
}

// Slots 0 to 2 are the centre, left and right handles of the paraboloid, 3 to 5 the same for the
// plane. A width of 1000 gives t = 450 and x positions 500, 50 and 950, at half the height.
std::array<CPoint, 6> FlatModel::DefaultHandles(int width, int height) noexcept {
    const int t = int(0.45 * width);
    const CPoint c{width / 2, height / 2}, l{width / 2 - t, height / 2}, r{width / 2 + t, height / 2};
    return {c, l, r, c, l, r};
}

void FlatModel::SelectMethod(int newMethod) {
    // Choosing the current method again returns early, so a surface or operator already picked for
    // it survives.
    if (newMethod == method) return;
    method = newMethod;
    func = method == kVignetting ? kParabolic : method == kLightPollution ? kPlanar : kCubic;
    InitCalc();
    // Point mode can be switched on here but is not switched off, so a user's choice of it carries
    // over to the next method.
    if (PointForced()) point = true;
}

// These names are the ones SetImageParameters reads back, so the two must stay in step. An empty
// string means the combination has no operation, such as a cubic without points, and ImageProc
// stops on it.
const char* FlatModel::Operation(bool pointMode, int f) noexcept {
    if (pointMode) {
        switch (f) {
            case kPlanar: return "planar_flattening";
            case kParabolic: return "parabolic_flattening";
            case kCubic: return "cubic_flattening";
            case kQuartic: return "quartic_flattening";
            default: return "";
        }
    }
    if (f == kPlanar) return "simple_planar_flattening";
    if (f == kParabolic) return "simple_parabolic_flattening";
    return "";
}

void FlatModel::Prepare(int width, int height, bool colour, bool replay) {
    // Cleared first because the keys differ between surfaces and between shared and per-plane use;
    // entries of an earlier run would otherwise be recorded too.
    params.clear();
    const bool perChannel = PerChannel(colour);
    if (point)
        PreparePoint(width, height, perChannel, replay);
    else
        PrepareGraph(width, height, perChannel);
}

void FlatModel::PrepareGraph(int width, int height, bool perChannel) {
    fitValid = true;
    // Cubic and quartic have no graph form. fitValid stays true for them, but Operation gives an
    // empty name and Apply returns 0.
    if (func != kPlanar && func != kParabolic) return;
    const double r = ratio;
    for (int p = 0; p < 3; ++p) {
        // With a shared correction slot 0 is read three times, so the arrays hold values for three
        // planes either way.
        const FlatChannel& ch = channels[std::size_t(perChannel ? p + 1 : 0)];
        if (func == kParabolic) {
            // The factor belongs to reduced coordinates, x' = r * x, so a squared distance brings
            // in r twice: -0.004 at r = 0.5 becomes -0.001. The constant is a level and the
            // handles are already in full-size pixels, so neither is scaled.
            paramA[p] = ch.graphFactor[0] * r * r;
            paramC[p] = ch.graphFactor[1];
            flatCenter[p] = ch.handles[0];
        } else {
            // The plane is linear in distance, so r enters once.
            paramA[p] = ch.graphFactor[2] * r;
            paramC[p] = ch.graphFactor[3];
            flatLeft[p] = ch.handles[4];
            flatRight[p] = ch.handles[5];
        }
    }
    // The minimum over the corners of the surface the operation applies
    // (about the centre, along the line through the handles' midpoint).
    const double cx[4] = {0.0, double(width), 0.0, double(width)};
    const double cy[4] = {0.0, 0.0, double(height), double(height)};
    for (int p = 0; p < 3; ++p) {
        const double A = paramA[p], C = paramC[p];
        if (func == kParabolic) {
            // Written as a negation so that NaN takes this branch too. A paraboloid that opens
            // upward is lowest at its centre and not at a corner, so the search below would not
            // apply; the floor is set to 0.
            if (!(A < 0.0)) {
                surfaceMin[p] = 0.0;
                continue;
            }
            // With A negative the surface falls away from the centre, so its lowest value over the
            // image is at a corner. For A = -0.001, C = 200 and the centre of a 1000 by 1000
            // image, the squared distance is 500000 and the minimum is 200 - 500 = -300.
            double lo = std::numeric_limits<double>::infinity();
            for (int k = 0; k < 4; ++k) {
                const double dx = cx[k] - flatCenter[p].x, dy = cy[k] - flatCenter[p].y;
                lo = std::min(lo, A * (dx * dx + dy * dy) + C);
            }
            surfaceMin[p] = lo;
        } else {
            const CPoint L = flatLeft[p], R = flatRight[p];
            const double dx = double(R.x) - L.x, dy = double(R.y) - L.y;
            double c = 0.0, s = 0.0;
            // c and s form the unit vector from the left handle to the right one. For dx = -3 and
            // dy = 4, k is -4/3, the root is 0.6, c is -0.6 and s is 0.8. The sign of dx has to be
            // put back because k loses it.
            if (dx != 0.0) {
                const double k = dy / dx;
                c = (dx < 0.0 ? -1.0 : 1.0) * std::sqrt(1.0 / (k * k + 1.0));
                s = k * c;
            } else {
                // A vertical line would divide by zero above, so its direction is set directly.
                // Two handles on the same spot also end here, with s = -1, which keeps the result
                // finite.
                s = dy > 0.0 ? 1.0 : -1.0;
            }
            // The midpoint in integers, truncated toward zero, as the operation.
            const double mx = double((std::int64_t(L.x) + R.x) / 2), my = double((std::int64_t(L.y) + R.y) / 2);
            double lo = std::numeric_limits<double>::infinity();
            // The bracket is the signed distance from the midpoint along the handle line. It is
            // linear in x and y, so a corner holds the minimum for either sign of A.
            for (int k = 0; k < 4; ++k) lo = std::min(lo, A * ((cx[k] - mx) * c + (cy[k] - my) * s) + C);
            surfaceMin[p] = lo;
        }
    }
    if (func == kParabolic) {
        // params is what the history step stores and SetImageParameters reads. Per-plane handles
        // carry the suffixes _r, _g and _b; shared ones have none.
        params.set("division", calc == 1);
        if (perChannel)
            for (int p = 0; p < 3; ++p) params.set(std::string("center") + kPlaneSuffix[p], PairOf(flatCenter[p]));
        else
            params.set("center", PairOf(flatCenter[0]));
    } else if (perChannel) {
        for (int p = 0; p < 3; ++p) {
            params.set(std::string("left") + kPlaneSuffix[p], PairOf(flatLeft[p]));
            params.set(std::string("right") + kPlaneSuffix[p], PairOf(flatRight[p]));
        }
    } else {
        params.set("left", PairOf(flatLeft[0]));
        params.set("right", PairOf(flatRight[0]));
    }
    if (perChannel) {
        // Coefficients go in as an array of three or as one number, in full-size coordinates,
        // which the reader has to divide by its own ratio again.
        params.set("coefficient", std::vector<double>(paramA, paramA + 3));
        params.set("constant", std::vector<double>(paramC, paramC + 3));
    } else {
        params.set("coefficient", paramA[0]);
        params.set("constant", paramC[0]);
    }
    if (func == kPlanar) params.set("division", calc == 1);
}

void FlatModel::PreparePoint(int width, int height, bool perChannel, bool replay) {
    const double r = ratio;
    const int need = MinPoints(func);
    bool enough = false;
    for (int p = 0; p < 3; ++p) {
        const FlatChannel& ch = channels[std::size_t(perChannel ? p + 1 : 0)];
        // One channel with enough points makes the fit count as valid. Points past kMaxPoints do
        // not help, as FlatOf leaves them out.
        if (int(std::min<std::size_t>(ch.points.size(), kMaxPoints)) >= need && need > 0) enough = true;
        switch (func) {
            case kPlanar:
                paramA[p] = ch.pointCoef[0] * r;
                paramB[p] = ch.pointCoef[1] * r;
                paramC[p] = ch.pointCoef[2];
                break;
            case kParabolic:
                // Each coefficient takes r to the degree of its term: twice for x² + y², once for
                // x and y, not at all for the constant.
                paramA[p] = ch.pointCoef[0] * r * r;
                paramB[p] = ch.pointCoef[1] * r;
                paramC[p] = ch.pointCoef[2] * r;
                paramD[p] = ch.pointCoef[3];
                break;
            case kCubic:
            case kQuartic:
                // The same rule for the polynomials: a term such as C21, with degree 3, is
                // multiplied by 0.125 at r = 0.5.
                for (int t = 0; t < (func == kCubic ? 10 : 15); ++t)
                    poly[t][p] = ch.polyCoef[std::size_t(t)] * std::pow(r, kPolyDegree[t]);
                break;
            default: break;
        }
    }
    if (perChannel)
        for (int p = 0; p < 3; ++p)
            params.set(std::string("points") + kPlaneSuffix[p], FlatOf(channels[std::size_t(p + 1)].points));
    else
        params.set("points", FlatOf(channels[0].points));
    // For plane and paraboloid, division is recorded when it differs from what SetImageParameters
    // assumes for a missing key: false for the plane, true for the paraboloid. Changing one side
    // alone would flip the operator of replayed steps. Cubic and quartic record it in both cases.
    if (func == kPlanar && calc == 1) params.set("division", true);
    if (func == kParabolic && calc != 1) params.set("division", false);
    if (func == kCubic || func == kQuartic) params.set("division", calc == 1);
    // Has to follow the loop above, because it works on the coefficients already brought to full
    // size.
    if (func == kPlanar || func == kParabolic) SurfaceMinimumPoint(width, height);
    // A replay brings coefficients of its own, so too few points do not stop it.
    fitValid = replay || enough;
}

// The corner search of PrepareGraph for surfaces written in powers of x and y. It holds for a
// plane and for a paraboloid with negative A, which are both lowest at a corner of a rectangle;
// other paraboloids get 0.
void FlatModel::SurfaceMinimumPoint(int width, int height) {
    const double cx[4] = {0.0, double(width), 0.0, double(width)};
    const double cy[4] = {0.0, 0.0, double(height), double(height)};
    for (int p = 0; p < 3; ++p) {
        if (func == kParabolic && !(paramA[p] < 0.0)) {
            surfaceMin[p] = 0.0;
            continue;
        }
        double lo = std::numeric_limits<double>::infinity();
        for (int k = 0; k < 4; ++k) {
            const double x = cx[k], y = cy[k];
            const double f = func == kPlanar ? paramA[p] * x + paramB[p] * y + paramC[p]
                                             : paramA[p] * (x * x + y * y) + paramB[p] * x + paramC[p] * y + paramD[p];
            lo = std::min(lo, f);
        }
        surfaceMin[p] = lo;
    }
}

// Reads the state Prepare left behind and changes none of it. A 0 means the corrector was not
// called, because the fit is invalid or the surface has no operation in this mode.
int FlatModel::Apply(FlatCorrector& corrector, CZylImage* source, ImageProcExecuteContext* context,
                     int progress) const {
    if (!fitValid) return 0;
    if (!point) {
        if (func == kPlanar)
            corrector.DoFlat(source, flatLeft, flatRight, paramA, paramC, surfaceMin, imageMin, calc, context,
                             progress);
        else if (func == kParabolic)
            corrector.DoParabolic(source, flatCenter, paramA, paramC, surfaceMin, imageMin, calc, context, progress);
        else
            return 0;
        return 1;
    }
    switch (func) {
        case kPlanar:
            corrector.DoFlatPoint(source, paramA, paramB, paramC, surfaceMin, imageMin, calc, context, progress);
            return 1;
        case kParabolic:
            corrector.DoParabolicPoint(source, paramA, paramB, paramC, paramD, surfaceMin, imageMin, calc, context,
                                       progress);
            return 1;
        case kCubic: corrector.DoCubicPoint(source, poly, surfaceMin, imageMin, calc, context, progress); return 1;
        case kQuartic: corrector.DoQuarticPoint(source, poly, surfaceMin, imageMin, calc, context, progress); return 1;
        default: return 0;
    }
}

std::string FlatModel::ScriptLine(int width, int height, bool colour) const {
    ScriptLineBuilder b(kCommand);
    b.Text("Method", method == kLightPollution ? "LightPollution" : method == kCustom ? "Custom" : "Vignetting");
    // The other two methods fix their surface and SetScriptParam derives it from the name, so
    // these keys are written for Custom alone.
    if (method == kCustom) {
        static constexpr const char* kSurfaces[4] = {"Planar", "Parabolic", "Cubic", "Quartic"};
        b.Text("Surface", func >= 0 && func <= 3 ? kSurfaces[func] : "Planar");
        b.Text("Operator", calc == 1 ? "Div" : "Sub");
    }
    if (method == kVignetting || (method == kCustom && func == kParabolic))
        b.Text("GraphDir", graphDir == 1 ? "Vert" : "Horz");
    // The size lets a replay on another image rescale the coordinates and, through ReplayRatio,
    // the coefficients, which are written unscaled.
    b.Int("Width", width);
    b.Int("Height", height);
    const bool perChannel = PerChannel(colour);
    const int first = perChannel ? 1 : 0, last = perChannel ? 3 : 0;
    for (int k = first; k <= last; ++k) {
        const FlatChannel& ch = channels[std::size_t(k)];
        const std::string n = kChannelNames[k];
        if (point) {
            std::string list;
            for (const CPoint& p : ch.points) list += std::to_string(p.x) + "," + std::to_string(p.y) + ",";
            // Without this the ending comma would be read back as one more point at (0, 0). An
            // empty list is written as None and not left blank, since SetScriptParam recognises
            // point mode by a Point key that has a text.
            if (!list.empty()) list.pop_back();
            b.Text("Point" + n, list.empty() ? "None" : list);
        } else {
            // Picks the handle triple of the surface in use: 0 to 2 for the paraboloid, 3 to 5 for
            // the plane.
            const std::size_t base = func == kParabolic ? 0 : 3;
            auto pair = [&](std::size_t i) {
                return std::to_string(ch.handles[i].x) + "," + std::to_string(ch.handles[i].y);
            };
            b.Text("Center" + n, pair(base));
            b.Text("Left" + n, pair(base + 1));
            b.Text("Right" + n, pair(base + 2));
        }
    }
    // %g keeps six significant digits, so a replayed coefficient can differ slightly from the one
    // in memory.
    auto real = [&](const std::string& key, double v) { b.Text(key, FormatReal("%g", v)); };
    for (int k = first; k <= last; ++k) {
        const FlatChannel& ch = channels[std::size_t(k)];
        const std::string n = kChannelNames[k];
        if (point) {
            if (func == kCubic || func == kQuartic) {
                for (int t = 0; t < (func == kCubic ? 10 : 15); ++t)
                    real(std::string("Param") + kPolyNames[t] + "_" + n, ch.polyCoef[std::size_t(t)]);
            } else {
                real("ParamA_" + n, ch.pointCoef[0]);
                real("ParamB_" + n, ch.pointCoef[1]);
                real("ParamC_" + n, ch.pointCoef[2]);
                if (func == kParabolic) real("ParamD_" + n, ch.pointCoef[3]);
            }
        } else {
            const std::size_t base = func == kParabolic ? 0 : 2;
            real("ParamA_" + n, ch.graphFactor[base]);
            real("ParamC_" + n, ch.graphFactor[base + 1]);
        }
    }
    return b.Line(false);
}

// The order of the pairs matters. RGB= ends in B=, so if B= were replaced first, PointRGB= would
// turn into PointRG(B)=. The result is for display; SetScriptParam needs the untranslated keys.
std::string FlatModel::ScriptToCmd(const std::string& line) {
    return ReplaceInOrder(line, {{"SwFlat", "周辺減光/カブリ補正"},
                                 {"Method", "補正の種類"},
                                 {"Vignetting", "周辺減光"},
                                 {"LightPollution", "カブリ"},
                                 {"Custom", "カスタム"},
                                 {"Surface", "カスタム設定:面"},
                                 {"Planar", "平面"},
                                 {"Parabolic", "放物面"},
                                 {"Operator", "カスタム設定:演算"},
                                 {"Sub", "減算"},
                                 {"Div", "除算"},
                                 {"GraphDir", "グラフの方向"},
                                 {"Horz", "水平"},
                                 {"Vert", "垂直"},
                                 {"Width", "幅"},
                                 {"Height", "高さ"},
                                 {"Center", "中心座標"},
                                 {"Left", "左の座標"},
                                 {"Right", "右の座標"},
                                 {"Point", "ポイント座標"},
                                 {"None", "なし"},
                                 {"RGB=", "(RGB)="},
                                 {"R=", "(R)="},
                                 {"G=", "(G)="},
                                 {"B=", "(B)="},
                                 {"ParamA_", "係数A"},
                                 {"ParamB_", "係数B"},
                                 {"ParamC_", "係数C"},
                                 {"ParamD_", "係数D"}});
}

void FlatModel::SetScriptParam(const std::string& line, int width, int height, bool colour, const double levelMin[3],
                               const double levelMax[3]) {
    // A missing or unknown Method falls through to vignetting, and a missing or unknown Surface of
    // a Custom line to the paraboloid.
    const std::string m = CScript::Read(line, "Method", std::string());
    if (CScript::Same(m, "LightPollution")) {
        method = kLightPollution;
        func = kPlanar;
    } else if (CScript::Same(m, "Custom")) {
        method = kCustom;
        const std::string s = CScript::Read(line, "Surface", std::string());
        func = CScript::Same(s, "Planar")    ? kPlanar
               : CScript::Same(s, "Cubic")   ? kCubic
               : CScript::Same(s, "Quartic") ? kQuartic
                                             : kParabolic;
    } else {
        method = kVignetting;
        func = kParabolic;
    }
    InitCalc();
    // Comes after InitCalc so that the operator written in a Custom line has the last word.
    // Anything but Div subtracts.
    if (method == kCustom) calc = CScript::Same(CScript::Read(line, "Operator", std::string()), "Div") ? 1 : 0;
    graphDir = CScript::Same(CScript::Read(line, "GraphDir", std::string()), "Vert") ? 1 : 0;
    recordedWidth = CScript::Read(line, "Width", 0, 0);
    recordedHeight = CScript::Read(line, "Height", 0, 0);
    double sx = 1.0, sy = 1.0;
    // A line without a usable size keeps both scales at 1. A recording of 3000 by 2000 replayed on
    // 6000 by 2000 gives sx = 2 and sy = 1, so the axes scale separately.
    if (recordedWidth >= 1 && recordedHeight >= 1 && (recordedWidth != width || recordedHeight != height)) {
        sx = double(width) / recordedWidth;
        sy = double(height) / recordedHeight;
    }
    const bool hasPointRgb = !CScript::Read(line, "PointRGB").empty();
    const bool hasPointR = !CScript::Read(line, "PointR").empty();
    const bool hasCenterRgb = !CScript::Read(line, "CenterRGB").empty();
    // A list of None counts as present, so a recording in point mode without points is still read
    // as point mode.
    point = hasPointRgb || hasPointR;
    // A colour image works per plane when neither shared key is there; a grey one stays on slot 0.
    channel = colour ? (!hasPointRgb && !hasCenterRgb ? 1 : 0) : 0;
    // The recording's handles default to the recording image's own.
    const auto defaults = DefaultHandles(recordedWidth >= 1 && recordedHeight >= 1 ? recordedWidth : width,
                                         recordedWidth >= 1 && recordedHeight >= 1 ? recordedHeight : height);
    auto pairText = [](CPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
    for (int k = 0; k < 4; ++k) {
        FlatChannel& ch = channels[std::size_t(k)];
        const std::string n = kChannelNames[k];
        // Slots 1 to 3 take the levels of planes 0 to 2. Slot 0 and grey images use plane 0.
        const int plane = colour && k > 0 ? k - 1 : 0;
        const double middle = (levelMin[plane] + levelMax[plane]) * 0.5;
        const std::size_t base = func == kParabolic ? 0 : 3, other = func == kParabolic ? 3 : 0;
        const char* keys[3] = {"Center", "Left", "Right"};
        for (std::size_t i = 0; i < 3; ++i) {
            // The line holds one handle triple, the one for its surface. The other triple gets
            // rescaled defaults, so a later change of surface does not meet handles of an earlier
            // image.
            const std::string text = CScript::Read(line, keys[i] + n, pairText(defaults[base + i]));
            ch.handles[base + i] = Rescale(ParsePoint(text), sx, sy);
            ch.handles[other + i] = Rescale(defaults[other + i], sx, sy);
        }
        const std::string list = CScript::Read(line, "Point" + n, std::string("None"));
        ch.points.clear();
        if (!CScript::Same(list, "None"))
            for (const CPoint& p : ParsePointList(list)) ch.points.push_back(Rescale(p, sx, sy));
        // The word Invalid stands in for a missing key, which tells it apart from a key that is
        // really 0. The text is then read a second time as a number.
        auto param = [&](const std::string& key, double missing) {
            const std::string text = CScript::Read(line, key, std::string("Invalid"));
            if (CScript::Same(text, "Invalid")) return missing;
            return CScript::Read(line, key, 0.0);
        };
        const double a = param("ParamA_" + n, 0.0), b = param("ParamB_" + n, 0.0);
        double c = param("ParamC_" + n, middle);
        const double d = param("ParamD_" + n, 0.0);
        ch.polyCoef.fill(0.0);
        if (point) {
            // The graph factors of the mode not in use are reset to a flat surface at the middle
            // level, so nothing of an earlier line stays behind.
            ch.graphFactor = {0.0, middle, 0.0, middle};
            ch.pointCoef = {a, b, c, d};
            if (func == kCubic || func == kQuartic)
                for (int t = 0; t < (func == kCubic ? 10 : 15); ++t)
                    ch.polyCoef[std::size_t(t)] = param(std::string("Param") + kPolyNames[t] + "_" + n, 0.0);
        } else {
            // A constant outside the image's own level range is replaced: with levels from 100 to
            // 4100, a recorded 5000 becomes 2100.
            if (c < levelMin[plane] || c > levelMax[plane]) c = middle;
            if (func == kParabolic)
                ch.graphFactor = {a, c, 0.0, middle};
            else if (func == kPlanar)
                ch.graphFactor = {0.0, middle, a, c};
            else
                ch.graphFactor = {0.0, middle, 0.0, middle};
            ch.pointCoef = {0.0, 0.0, 0.0, 0.0};
        }
    }
}

// Takes over a history step. An unknown identifier or an empty parameter set gives false and
// leaves the model as it was. ratio has to be set before the call, because the graph coefficients
// are divided by it. Point operations bring their points but no coefficients, so pointCoef and
// polyCoef keep their old values.
bool FlatModel::SetImageParameters(const std::string& identifier, const ImageParameters& p, bool colour) {
    if (identifier.empty() || p.size() == 0) return false;
    auto takeDivision = [&](bool missing) { calc = ReadBool(p, "division", missing) ? 1 : 0; };
    auto takePoints = [&]() {
        point = true;
        // The four slots are emptied first, so points of an earlier step cannot linger in a
        // channel this step does not mention.
        for (auto& ch : channels) ch.points.clear();
        if (AllThree(p, "points")) {
            channel = colour ? 1 : 0;
            for (int k = 0; k < 3; ++k)
                channels[std::size_t(k + 1)].points =
                    PointsOf(p.get(std::string("points") + kPlaneSuffix[k]).as_int32_array());
        } else {
            channel = 0;
            if (p.contains("points")) channels[0].points = PointsOf(p.get("points").as_int32_array());
        }
    };
    if (identifier == "parabolic_flattening") {
        func = kParabolic;
        takeDivision(true);
        // The method is not recorded, so it is inferred: a paraboloid with division is vignetting,
        // and with subtraction it can only be Custom.
        method = calc == 1 ? kVignetting : kCustom;
        takePoints();
    } else if (identifier == "planar_flattening") {
        func = kPlanar;
        takeDivision(false);
        // The reverse of the paraboloid: light pollution subtracts its plane, so a dividing plane
        // is Custom.
        method = calc == 1 ? kCustom : kLightPollution;
        takePoints();
    } else if (identifier == "cubic_flattening" || identifier == "quartic_flattening") {
        func = identifier == "cubic_flattening" ? kCubic : kQuartic;
        method = kCustom;
        takeDivision(false);
        takePoints();
    } else if (identifier == "simple_parabolic_flattening" || identifier == "simple_planar_flattening") {
        const bool parabolic = identifier == "simple_parabolic_flattening";
        const std::string stem = parabolic ? "center" : "left";
        func = parabolic ? kParabolic : kPlanar;
        point = false;
        if (AllThree(p, stem))
            channel = 1;
        else if (p.contains(stem))
            channel = 0;
        takeDivision(parabolic);
        method = parabolic ? (calc == 1 ? kVignetting : kCustom) : (calc == 1 ? kCustom : kLightPollution);
        const bool perChannel = colour && channel != 0;
        const ImageParameterValue coef = p.contains("coefficient") ? p.get("coefficient") : ImageParameterValue(0.0);
        const ImageParameterValue level = p.contains("constant") ? p.get("constant") : ImageParameterValue(0.0);
        for (int k = perChannel ? 1 : 0; k <= (perChannel ? 3 : 0); ++k) {
            FlatChannel& ch = channels[std::size_t(k)];
            const std::string suffix = perChannel ? kPlaneSuffix[k - 1] : "";
            const int i = perChannel ? k - 1 : 0;
            const double a = Entry(coef, i), c = Entry(level, i);
            if (parabolic) {
                ch.handles[0] = PointParam(p, "center" + suffix);
                // Undoes the scaling of PrepareGraph: -0.001 at a ratio of 0.5 goes back to
                // -0.004. A ratio of 0 or less takes the number as it is and avoids a division by
                // zero.
                ch.graphFactor = {ratio > 0.0 ? a / (ratio * ratio) : a, c, 0.0, 0.0};
            } else {
                const CPoint l = PointParam(p, "left" + suffix), r = PointParam(p, "right" + suffix);
                // The centre handle is not recorded for a plane, so it is rebuilt as the midpoint.
                // The sum is 64-bit so that large coordinates cannot overflow, and the half is
                // truncated as in PrepareGraph: 101 and 200 give 150.
                ch.handles[3] = {int((std::int64_t(l.x) + r.x) / 2), int((std::int64_t(l.y) + r.y) / 2)};
                ch.handles[4] = l;
                ch.handles[5] = r;
                ch.graphFactor = {0.0, 0.0, ratio > 0.0 ? a / ratio : a, c};
            }
        }
    } else {
        return false;
    }
    return true;
}

// --- The window-less host ---

CZylImage* FlatHost::Source() const {
    // The undo image comes first if it has planes. The pointer returned is borrowed and is null
    // when there is no image.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void FlatHost::SetScriptParam(std::string& param) {
    CZylImage* target = GetImage().get();
    if (!target) return;
    const bool colour = target->GetPlanes() > 2;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
        // A grey image repeats the range of plane 0 three times, so the model can index three
        // planes without knowing the difference.
        const int plane = colour ? p : 0;
        lo[p] = target->GetLevelMin(plane);
        hi[p] = target->GetLevelMax(plane);
    }
    model_.SetScriptParam(param, target->GetWidth(), target->GetHeight(), colour, lo, hi);
    // Follows the model's SetScriptParam, which is what fills in the recorded size.
    model_.ratio =
        FlatModel::ReplayRatio(model_.recordedWidth, model_.recordedHeight, target->GetWidth(), target->GetHeight());
}

int FlatHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int FlatHost::ImageProc(Context* context, int) {
    CZylImage* target = GetImage().get();
    CZylImage* source = Source();
    if (!target || !source) return 0;
    // The source's own floor; a copy keeps the target's pixels intact when
    // the source is the target itself.
    std::unique_ptr<CZylImage> own;
    if (source == target) {
        own = source->Clone();
        // own keeps the copy alive until the function ends. A failed copy gives 0 before the
        // target is touched.
        if (!own) return 0;
        source = own.get();
    }
    // The minimum and maximum are computed before GetMinPixel asks for them.
    source->CalcMinMax();
    for (int p = 0; p < 3; ++p) model_.imageMin[p] = source->GetMinPixel(source->GetPlanes() > 2 ? p : 0);
    // Needs the ratio that SetScriptParam worked out. The last argument marks a replay, so the
    // recorded coefficients count even with few points.
    model_.Prepare(target->GetWidth(), target->GetHeight(), target->GetPlanes() > 2, true);
    const char* operation = FlatModel::Operation(model_.point, model_.func);
    // Nothing to apply is not treated as a failure: 1 is returned and the history gets no step.
    if (!model_.fitValid || !*operation) return 1;
    // Created after Prepare, which fills params, and before Apply changes the target. The commit
    // comes last, so a step whose Apply returned 0 is left uncommitted.
    ImageHistoryCommitter committer = make_unary_history_committer(target, operation, source, model_.params, context);
    ImgFlatCorrector corrector(*target);
    if (!model_.Apply(corrector, source, context, 1)) return 1;
    committer.commit();
    return 1;
}

void FlatHost::ScriptToCmd(std::string& script, std::string& display) { display = FlatModel::ScriptToCmd(script); }

int FlatHost::SetCmd() {
    CZylImage* target = GetImage().get();
    if (!target) return 0;
    script_ = model_.ScriptLine(target->GetWidth(), target->GetHeight(), target->GetPlanes() > 2);
    ScriptToCmd(script_, cmdText_);
    return 1;
}

// One routine for both directions, which keeps keys and defaults the same for saving and loading.
// With save 0 the values found replace those in the model. The result is 1 if no single update
// failed.
int FlatHost::UpdateFlatParam(int save) {
    CZylImage* target = GetImage().get();
    const auto defaults = FlatModel::DefaultHandles(target ? target->GetWidth() : 0, target ? target->GetHeight() : 0);
    auto pairText = [](CPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
    int ok = 1;
    // The flag travels through an int for UpdateParamBOOL and is copied back below; on a save that
    // leaves it unchanged.
    int point = model_.point ? 1 : 0;
    ok &= UpdateParam("General", "Method", 0, model_.method, save);
    ok &= UpdateParamBOOL("General", "Point", 0, &point, save);
    ok &= UpdateParam("General", "GraphDir", 0, model_.graphDir, save);
    ok &= UpdateParam("General", "Calc", 0, model_.calc, save);
    ok &= UpdateParam("General", "Func", 1, model_.func, save);
    model_.point = point != 0;
    static constexpr const char* kHandleKeys[6] = {"PointCenter",       "PointLeft",       "PointRight",
                                                   "PointCenterLinear", "PointLeftLinear", "PointRightLinear"};
    static constexpr const char* kFactorKeys[4] = {"A", "C", "LinearA", "LinearC"};
    for (int k = 0; k < 4; ++k) {
        FlatChannel& ch = model_.channels[std::size_t(k)];
        const std::string thumb = std::string("Thumbnail") + kChannelNames[k];
        const std::string graph = std::string("Graph") + kChannelNames[k];
        // Both sections are removed before writing, so keys left from an earlier save do not
        // survive in the file.
        if (save) {
            (void)RemoveParamSection(thumb);
            (void)RemoveParamSection(graph);
        }
        for (std::size_t i = 0; i < 6; ++i) {
            std::string text = pairText(ch.handles[i]);
            ok &= UpdateParam(thumb, kHandleKeys[i], pairText(defaults[i]), text, save);
            if (!save) ch.handles[i] = ParsePoint(text);
        }
        // The list starts with its number of points, under the same limit as the loop below, so
        // the count and the pairs agree.
        std::string list = std::to_string(std::min<std::size_t>(ch.points.size(), FlatModel::kMaxPoints));
        for (std::size_t i = 0; i < ch.points.size() && i < std::size_t(FlatModel::kMaxPoints); ++i)
            list += "," + std::to_string(ch.points[i].x) + "," + std::to_string(ch.points[i].y);
        // The default is a count of 4 followed by four pairs at (0, 0).
        ok &= UpdateParam(thumb, "PointArray", std::string("4,0,0,0,0,0,0,0,0"), list, save);
        if (!save) {
            // The count first, then that many pairs; missing pairs are (0, 0).
            const std::size_t comma = list.find(',');
            const int count = std::clamp(Atoi(list.c_str()), 0, FlatModel::kMaxPoints);
            std::vector<CPoint> read =
                comma == std::string::npos ? std::vector<CPoint>{} : ParsePointList(list.substr(comma + 1));
            // Brings the list to the stated count in both directions: "3,10,20" gives (10, 20) and
            // two points at (0, 0), while surplus pairs are cut off.
            read.resize(std::size_t(count));
            ch.points = std::move(read);
        }
        double* factors[4] = {&ch.graphFactor[0], &ch.graphFactor[1], &ch.graphFactor[2], &ch.graphFactor[3]};
        for (int i = 0; i < 4; ++i) ok &= UpdateParam(graph, kFactorKeys[i], 0.0, *factors[i], save);
    }
    // Checked after method and func have been loaded, since a file can combine them with Point
    // switched off.
    if (model_.PointForced()) model_.point = true;
    return ok;
}

int FlatHost::SaveParamFile(const std::string& path) {
    // The General section is cleared here and the channel sections inside UpdateFlatParam. If the
    // file property cannot be set, the parameters are not written.
    const bool written = WriteParamFile(path, [this] {
        (void)RemoveParamSection("General");
        return SetParamFileProperty(kFileId, kFileVersion) && UpdateFlatParam(1);
    });
    return written ? 1 : 0;
}

int FlatHost::LoadParamFile(const std::string& path) {
    // The file has to be selected before its properties can be read.
    SetParameterFile(path);
    std::string id, version, owner;
    GetParamFileProperty(id, version, owner);
    const double number = std::atof(version.c_str());
    // Owner and id must match and the version may be at most 6.0. Written as !(number <= 6.0), the
    // test also turns away a version that reads as NaN. A refused file leaves the model untouched.
    if (owner != dcm::kParamFileOwner || id != kFileId || version.empty() || !(number <= 6.0)) {
        (void)ShowMessage("このファイルは周辺減光/カブリ補正のパラメータファイルではないか、新しい版のものです。",
                          0x30);
        return 0;
    }
    return UpdateFlatParam(0);
}

}  // namespace lumivex::dlg
