// The two-image composite: argument checks, history, the choice of path, the
// per-pixel rules and the row paths.
#include "qorimg/ImgComposit.h"

#include "../geometry/GeometrySupport.h"
#include "CompositArgs.h"
#include "CompositKernelPath.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcHistoryCommitters.h"
#include "qorimg/ImgSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Stands in when a caller leaves caption_id at -1, the value that Args and the short overloads
// use.
constexpr int kDefaultCaption = 6107;

using Method = CImgComposit::Method;

// The result lies on A's grid, B placed onto it: the destination takes A's
// plate solution, else B's moved by its placement (whatever its own header
// held before, as a replayed step's result from another image).
void FollowSources(CZylImage& dst, const CZylImage* a, const CZylImage* b, double shift_x, double shift_y,
                   double rotate, double scale, int use_center) {
    namespace geo = lumivex::img::geometry;
    // The list is in order of preference. A enters with the identity map because the result
    // already lies on its grid, while B needs the map of its own placement.
    geo::FollowFirstSolved(dst,
                           {geo::Placed{a, geo::Map(1, 0, 0, 1, 0, 0)},
                            geo::Placed{b, geo::PlacedRead(*b, shift_x, shift_y, rotate, scale, use_center)}},
                           "stack");
}

// True for whole values that fit a 32-bit integer: 12.0 passes, 12.5 and 3e9 do not. NaN fails the
// equality and infinity fails the range, so a shift that passes can be cast to int32 without loss.
bool IsIntegral32(double v) {
    return std::trunc(v) == v && v >= double(std::numeric_limits<std::int32_t>::min()) &&
           v <= double(std::numeric_limits<std::int32_t>::max());
}

// How B has to be read: by whole pixels, by a fractional shift, or turned. The choice selects both
// the kernel's name and the reader used on the row paths.
enum class ShiftKind { Int, Float, Rotate };

// Rotation takes precedence over the shifts and is compared exactly with zero, so 360 degrees
// still counts as Rotate. Both shifts must be whole for Int: (3, -2) is Int, (3, 0.5) is Float,
// and whole shifts too large for 32 bits are Float as well.
ShiftKind KindOf(double shift_x, double shift_y, double rotate) {
    if (rotate != 0.0) return ShiftKind::Rotate;
    return IsIntegral32(shift_x) && IsIntegral32(shift_y) ? ShiftKind::Int : ShiftKind::Float;
}

// Screen, unscreen and unknown methods only make sense on the display scale.
int ForcedLevel(Method method, int use_level) {
    // Any non-zero request is normalised to 1, and a request for the display scale is never
    // refused.
    if (use_level) return 1;
    // The range test depends on the enumerators from MEAN to DARKER staying contiguous and holding
    // only methods that work on raw values. A method added outside that range is forced onto the
    // display scale unless it is named here, as NBR is.
    return (method >= CImgComposit::MEAN && method <= CImgComposit::DARKER) || method == CImgComposit::NBR ? 0 : 1;
}

// The rule of a method, in single precision on the row paths and in double
// precision in DoMag.
template <typename T>
T Rule(Method method, T a, T b, T w, int round_zero, bool level) {
    // Both operands must be on the same scale. With `level` that is the display scale, where 255
    // is full; otherwise they are the stored values. Except where a case clamps, results may leave
    // 0 to 255.
    constexpr T one = T(1), full = T(255);
    switch (method) {
        case CImgComposit::MEAN: return (a + b) * T(0.5);
        case CImgComposit::ADD: return a + b;
        case CImgComposit::WEIGHTED_MEAN: return a * (one - w) + b * w;
        // With round_zero a negative difference becomes 0: a = 10 and b = 30 give 0 instead of
        // -20.
        case CImgComposit::SUB: return round_zero ? std::max(a - b, T(0)) : a - b;
        // On the display scale B acts as a fraction of 255, so a = 100 and b = 127.5 give 50. The
        // clamp on B keeps the factor between 0 and 1, while A is not limited.
        case CImgComposit::MUL: return level ? a * std::clamp(b, T(0), full) / full : a * b;
        case CImgComposit::DIV:
            // B again counts as a fraction of 255: a = 100 and b = 51 give 500. Above 255 A is
            // returned unchanged, and the floor of 0.001 keeps the divisor from reaching zero.
            if (level) return b > full ? a : a / (std::max(b, T(0.001)) / full);
            // On raw values only an exact zero is caught, in which case A passes through; a very
            // small divisor still gives a very large quotient.
            return b == T(0) ? a : a / b;
        case CImgComposit::ABS_DIFF: return std::fabs(a - b);
        case CImgComposit::BRIGHTER: return std::max(a, b);
        case CImgComposit::DARKER: return std::min(a, b);
        case CImgComposit::SCREEN:
            // Multiplies the inverted fractions and inverts the product: a = b = 127.5 gives 1 -
            // 0.5 x 0.5 = 0.75, or 191.25. Both inputs are clamped to 0 to 1, so detail above 255
            // is lost here; DoComposit raises the level maxima beforehand for that reason.
            return (one - (one - std::clamp(a / full, T(0), one)) * (one - std::clamp(b / full, T(0), one))) * full;
        case CImgComposit::UNSCREEN:
            // Undoes SCREEN: a = 191.25 and b = 127.5 give 1 - 0.25 / 0.5 = 0.5, or 127.5 again.
            // Epsilon keeps the divisor above zero when B reaches 255. The result has no lower
            // clamp, so it is negative where B is brighter than A.
            return (one - std::clamp(one - a / full, T(0), one) /
                              std::clamp(one - b / full, std::numeric_limits<T>::epsilon(), one)) *
                   full;
        // A method without a rule of its own leaves A as it is.
        default: return a;
    }
}

// Gives the mode part of a kernel's name. The text must match the generated member table exactly,
// since an unknown name makes RunCompositKernel return false and sends the call to the row path.
// SUB has two kernels, one of which cuts negative results.
const char* ModeName(Method method, int round_zero) {
    switch (method) {
        case CImgComposit::MEAN: return "average";
        case CImgComposit::ADD: return "add";
        case CImgComposit::WEIGHTED_MEAN: return "weight";
        case CImgComposit::SUB: return round_zero ? "sub_cutminus" : "sub";
        case CImgComposit::MUL: return "mult";
        case CImgComposit::DIV: return "div";
        case CImgComposit::ABS_DIFF: return "diff";
        case CImgComposit::BRIGHTER: return "brighter";
        case CImgComposit::DARKER: return "darker";
        default: return "default";
    }
}

// Gives the sampler part of a kernel's name, or null for NONE and unknown values. RunKernelPath
// takes null as a refusal, but asks only when the shift is fractional or there is a rotation.
const char* SamplerName(CInterp::Method interpolation) {
    switch (interpolation) {
        case CInterp::BILINEAR: return "bilinear";
        case CInterp::BICUBIC: return "bicubic";
        case CInterp::LANCZOS2: return "lanczos2";
        case CInterp::LANCZOS3: return "lanczos3";
        case CInterp::NEAREST: return "nearest";
        default: return nullptr;
    }
}

// Multiplies the level maxima of the first planes of both images by four
// for the life of the object and puts them back however the call ends.
class LevelBoost {
public:
    // Each maximum is saved before it is changed, so the destructor has a record for every change.
    // The plane count is limited by the destination, by the image itself and by three, which lets
    // a monochrome B stand beside a colour A.
    LevelBoost(CZylImage* a, CZylImage* b, int planes) {
        for (CZylImage* image : {a, b}) {
            const int n = std::min({planes, image->GetPlanes(), 3});
            for (int p = 0; p < n; ++p) {
                saved_.push_back(Saved{image, p, image->GetLevelMax(p)});
                (void)image->SetLevelMax(p, image->GetLevelMax(p) * 4.0);  // a level change cannot fail here
            }
        }
    }
    // A copy would restore the same levels a second time, possibly after someone else had changed
    // them.
    LevelBoost(const LevelBoost&) = delete;
    LevelBoost& operator=(const LevelBoost&) = delete;
    // Goes backwards because A and B may be the same image, which is then listed twice. A maximum
    // of 1000 is saved first as 1000 and then as 4000; only undoing the last entry first ends at
    // 1000.
    ~LevelBoost() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            (void)it->image->SetLevelMax(it->plane, it->max);  // restoring a value the image held
    }

private:
    struct Saved {
        CZylImage* image;
        int plane;
        double max;
    };
    // Holds plain pointers, so both images must outlive the object.
    std::vector<Saved> saved_;
};

// The rows of one image locked for the life of the object.
class LockedRow {
public:
    // Pins one row of one plane. The pointer refers to x = 0 of that row, so callers working on a
    // rectangle add its left edge themselves.
    LockedRow(CZylImage* image, int y, int plane, bool readOnly) : pin_(image->ScopedHandle()) {
        row_ = image->GetImageAdr(0, y, plane, readOnly ? CZylImage::ModeReadLock : CZylImage::ModeLock, pin_);
    }
    float* get() const { return row_; }

private:
    // Keeps the row in place: row_ may be used only while this handle lives.
    CVmImage::AutoReleaseHandle pin_;
    float* row_ = nullptr;
};

// A's level minimum and 255 / range per plane as singles (plane 0's for a
// monochrome image).
void LevelParams(const CZylImage* image, float min[3], float scale[3]) {
    // All three entries are filled even for a monochrome image, because the row readers take three
    // minima and three scales regardless of the plane count.
    for (int p = 0; p < 3; ++p) {
        const int q = image->GetPlanes() >= 3 ? p : 0;
        min[p] = float(image->GetLevelMin(q));
        scale[p] = float(255.0 / image->GetLevelRange(q));
    }
}

// One destination row of every plane: A's row combined with B's samples
// (sp, sq, sr for planes 0, 1, 2) by the method; with `level` on A's display
// scale (its minimum and 255 / range) and back to A's levels.
void CombineRow(CZylImage* dst, CZylImage* a, int y, int left, int width, int planes, const float* sp, const float* sq,
                const float* sr, Method method, float w, int round_zero, int level, const float minA[3],
                const float scaleA[3]) {
    // The sample rows begin at the rectangle's left edge, whereas the image rows begin at x = 0;
    // hence `left` is added to the image pointers only. With a single plane sq and sr are never
    // read.
    for (int p = 0; p < planes; ++p) {
        const float* samples = p == 0 ? sp : p == 1 ? sq : sr;
        LockedRow out(dst, y, p, false);
        LockedRow in(a, y, p, true);
        float* d = out.get() + left;
        const float* av = in.get() + left;
        const double range = a->GetLevelRange(p);
        const double lmin = a->GetLevelMin(p);
        for (int x = 0; x < width; ++x) {
            const float bv = samples[x];
            if (level) {
                // Brings A to the display scale, where B's samples already are. With minimum 100
                // and range 510 a stored 355 becomes (355 - 100) x 0.5 = 127.5.
                const float aa = (av[x] - minA[p]) * scaleA[p];
                // The way back to A's levels: in the same example 127.5 x 510 / 255 + 100 is 355
                // again. B's own levels do not enter here, so the result is always expressed in
                // A's.
                d[x] = Rule<float>(method, aa, bv, w, round_zero, true) * float(range) / 255.0f + float(lmin);
            } else {
                d[x] = Rule<float>(method, av[x], bv, w, round_zero, false);
            }
        }
    }
}

}  // namespace

namespace {

// The images an operation reads: the caller's, or copies of those that are
// also the destination.
struct Sources {
    // Own the copies that `a` and `b` may point to, so the struct has to live until the path has
    // finished reading.
    std::unique_ptr<CZylImage> copy_a, copy_b;
    CZylImage* a = nullptr;
    CZylImage* b = nullptr;
};

// The paths write the destination while they still read the sources. With B shifted, a later row
// could otherwise read pixels that have already been combined, so a source that is also the
// destination is cloned first. False means a copy could not be had, and the callers then return
// before writing any pixel.
bool ReadableSources(CZylImage* dst, CZylImage* a, CZylImage* b, Sources& s) {
    s.a = a, s.b = b;
    if (a == dst) {
        s.copy_a = a->Clone();
        if (!s.copy_a || !s.copy_a->GetVmImage()) return false;
        s.a = s.copy_a.get();
    }
    if (b == dst) {
        // Both sources are the destination here, so A's copy serves for B and no second one is
        // made.
        if (b == a) {
            s.b = s.a;
        } else {
            s.copy_b = b->Clone();
            if (!s.copy_b || !s.copy_b->GetVmImage()) return false;
            s.b = s.copy_b.get();
        }
    }
    return true;
}

}  // namespace

// The gate of every entry: all three images need 32-bit float pixels, a positive size and one or
// three planes. A refusal is silent, and the entry returns with the destination and its history
// untouched.
bool CImgComposit::Accepts(const CZylImage* a, const CZylImage* b) const {
    for (const CZylImage* image : {static_cast<const CZylImage*>(this), a, b}) {
        if (!image || !image->GetVmImage() || image->GetWidth() <= 0 || image->GetHeight() <= 0) return false;
        if (image->GetBitsPixel() != DataTypeReal32) return false;
        if (image->GetPlanes() != 1 && image->GetPlanes() != 3) return false;
    }
    // Only A has to match the destination. B may have another size or plane count, since it is
    // placed onto A's grid and sampled there.
    return GetWidth() == a->GetWidth() && GetHeight() == a->GetHeight() && GetPlanes() == a->GetPlanes();
}

// Texts for display. The history parameters use the enumerator names entered in the EnumManager
// registry instead.
std::string CImgComposit::GetString(Method method) {
    switch (method) {
        case MEAN: return "加算平均";
        case ADD: return "加算";
        case WEIGHTED_MEAN: return "加重平均";
        case SUB: return "減算";
        case MUL: return "乗算";
        case DIV: return "除算";
        case ABS_DIFF: return "差の絶対値";
        case BRIGHTER: return "比較明";
        case DARKER: return "比較暗";
        case SCREEN: return "スクリーン";
        case UNSCREEN: return "アンスクリーン";
        case NBR: return "ノンブルーミング回転";
        default: return "不明";
    }
}

// The value B takes where it does not cover A. On the display scale 255 leaves A unchanged under
// MUL and DIV, since both then work with 255 / 255 = 1, and 0 does the same for ADD, SUB and
// SCREEN. MEAN still averages with 0, so A is halved there.
float CImgComposit::GetOutsideValue(Method method) { return method == MUL || method == DIV ? 255.0f : 0.0f; }

// --- Recorded entries ---

void CImgComposit::Do(CZylImage* image_a, CZylImage* image_b, double shift_x, double shift_y, double rotate,
                      int use_center, Method method, CInterp::Method interpolation, int use_level) {
    // The values filled in are the defaults of Args: weight 0.5, no cut at zero, no context, no
    // progress and the default caption.
    Do(image_a, image_b, shift_x, shift_y, rotate, use_center, method, interpolation, 0.5, use_level, 0, 0.95, 0,
       nullptr, 0, -1);
}

void CImgComposit::Do(CZylImage* image_a, CZylImage* image_b, double shift_x, double shift_y, double rotate,
                      int use_center, Method method, CInterp::Method interpolation, double weight, int use_level,
                      int round_zero, double nbr_level, int nbr_pixel, lumivex::ImageProcExecuteContext* context,
                      int show_progress, int caption_id) {
    if (!Accepts(image_a, image_b)) return;
    lumivex::ImageParameters params;
    params.set("shift_x", shift_x).set("shift_y", shift_y).set("rotate", rotate);
    // The centre is read from the caller's B before anything is written, which matters when B is
    // also the destination.
    if (use_center) {
        const CfPoint c = image_b->GetStdCtr();
        params.set("center", std::vector<double>{c.fx, c.fy});
    }
    params.set("method", method).set("interpolation_method", interpolation);
    // These settings are recorded only when they apply. The display scale that SCREEN and UNSCREEN
    // force is not recorded, as ForcedLevel derives it from the method on each run.
    if (use_level) params.set("use_level", true);
    if (method == SUB) params.set("round_zero", round_zero != 0);
    if (method == WEIGHTED_MEAN) params.set("weight", weight);
    if (method == NBR) params.set("nbr_level", nbr_level).set("nbr_pixel", std::int32_t(nbr_pixel));

    Sources src;
    if (!ReadableSources(this, image_a, image_b, src)) return;
    // The committer receives the caller's images, not the working copies, so the step refers to
    // the real sources. It is created before the path changes the destination and committed last,
    // so an exception from the path skips the commit.
    auto record = lumivex::make_binary_history_committer(this, "stack", image_a, image_b, params, context);
    Args args;
    args.a = src.a, args.b = src.b;
    args.shift_x = shift_x, args.shift_y = shift_y, args.rotate = rotate, args.use_center = use_center;
    args.method = method, args.interpolation = interpolation, args.weight = weight, args.use_level = use_level;
    args.round_zero = round_zero, args.nbr_level = nbr_level, args.nbr_pixel = nbr_pixel;
    args.context = context, args.show_progress = show_progress, args.caption_id = caption_id;
    // NBR has a path of its own. The flag is false here and true when the call comes from Abr.
    if (method == NBR)
        DoNbrComposit(args, false);
    else
        DoComposit(args);
    // This entry has no magnification, so B's placement is described with scale 1.
    FollowSources(*this, image_a, image_b, shift_x, shift_y, rotate, 1.0, use_center);
    record.commit();
}

// Follows the same order as Do: check, parameters, copies, committer, pixels, plate solution,
// commit. The pixels come from DoMagComposit, which samples B point by point and never tries the
// kernels.
void CImgComposit::DoMag(CZylImage* image_a, CZylImage* image_b, double shift_x, double shift_y, double rotate,
                         int use_center, double scale, Method method, CInterp::Method interpolation, double weight,
                         int use_level, int round_zero, double nbr_level, int nbr_pixel,
                         lumivex::ImageProcExecuteContext* context, int show_progress, int caption_id) {
    if (!Accepts(image_a, image_b)) return;
    lumivex::ImageParameters params;
    params.set("shift_x", shift_x).set("shift_y", shift_y).set("rotate", rotate);
    if (use_center) {
        const CfPoint c = image_b->GetStdCtr();
        params.set("center", std::vector<double>{c.fx, c.fy});
    }
    params.set("scale", scale);
    params.set("method", method).set("interpolation_method", interpolation);
    // Unlike in Do, both switches are always recorded here, including when they are off.
    params.set("use_level", use_level != 0).set("round_zero", round_zero != 0);
    if (method == WEIGHTED_MEAN) params.set("weight", weight);
    if (method == NBR) params.set("nbr_level", nbr_level).set("nbr_pixel", std::int32_t(nbr_pixel));

    Sources src;
    if (!ReadableSources(this, image_a, image_b, src)) return;
    auto record = lumivex::make_binary_history_committer(this, "stack", image_a, image_b, params, context);
    Args args;
    args.a = src.a, args.b = src.b;
    args.shift_x = shift_x, args.shift_y = shift_y, args.rotate = rotate, args.use_center = use_center;
    args.scale = scale, args.method = method, args.interpolation = interpolation, args.weight = weight;
    args.use_level = use_level, args.round_zero = round_zero, args.context = context;
    args.show_progress = show_progress, args.caption_id = caption_id;
    DoMagComposit(args);
    FollowSources(*this, image_a, image_b, shift_x, shift_y, rotate, scale, use_center);
    record.commit();
}

// --- Unrecorded entries ---

void CImgComposit::Do65(CZylImage* image_a, CZylImage* image_b, double shift_x, double shift_y, double rotate,
                        Method method, int use_level) {
    Do65(image_a, image_b, shift_x, shift_y, rotate, method, 0.5, use_level, 0, 0.95, 0, nullptr, 0, -1);
}

// Writes pixels only: no history step is made and the destination's plate solution is not updated,
// so a caller that needs either has to see to it.
void CImgComposit::Do65(CZylImage* image_a, CZylImage* image_b, double shift_x, double shift_y, double rotate,
                        Method method, double weight, int use_level, int round_zero, double nbr_level, int nbr_pixel,
                        lumivex::ImageProcExecuteContext* context, int show_progress, int caption_id) {
    // Redirected before the checks because Abr checks and copies the sources itself; doing both
    // would clone an aliased image twice.
    if (method == NBR) {
        Abr(image_a, image_b, shift_x, shift_y, rotate, method, weight, use_level, round_zero, nbr_level, nbr_pixel,
            context, show_progress, caption_id);
        return;
    }
    if (!Accepts(image_a, image_b)) return;
    Sources src;
    if (!ReadableSources(this, image_a, image_b, src)) return;
    Args args;
    args.a = src.a, args.b = src.b;
    args.shift_x = shift_x, args.shift_y = shift_y, args.rotate = rotate, args.use_center = 1;
    args.method = method, args.weight = weight, args.use_level = use_level, args.round_zero = round_zero;
    args.context = context, args.show_progress = show_progress, args.caption_id = caption_id;
    DoComposit65(args);
}

// The unrecorded NBR entry. It takes the NBR path whatever `method` says and merely hands that
// value on in the arguments.
void CImgComposit::Abr(CZylImage* image_a, CZylImage* image_b, double shift_x, double shift_y, double rotate,
                       Method method, double weight, int use_level, int round_zero, double nbr_level, int nbr_pixel,
                       lumivex::ImageProcExecuteContext* context, int show_progress, int caption_id) {
    if (!Accepts(image_a, image_b)) return;
    Sources src;
    if (!ReadableSources(this, image_a, image_b, src)) return;
    Args args;
    args.a = src.a, args.b = src.b;
    args.shift_x = shift_x, args.shift_y = shift_y, args.rotate = rotate, args.use_center = 1;
    args.method = method, args.weight = weight, args.use_level = use_level, args.round_zero = round_zero;
    args.nbr_level = nbr_level, args.nbr_pixel = nbr_pixel;
    args.context = context, args.show_progress = show_progress, args.caption_id = caption_id;
    DoNbrComposit(args, true);
}

// --- Paths ---

void CImgComposit::DoComposit(const Args& args) {
    // SCREEN clamps at the level maximum, so without a requested display scale the maxima are
    // raised fourfold for the call. With levels 0 to 1000, two samples of 1000 become 63.75
    // instead of 255, and the result is 4000 x (1 - 0.75 x 0.75) = 1750 rather than a clipped
    // 1000. The object must outlive DoCompositOrg, which reads the levels itself.
    if ((args.method == SCREEN || args.method == UNSCREEN) && !args.use_level) {
        const LevelBoost boost(args.a, args.b, GetPlanes());
        DoCompositOrg(args);
        return;
    }
    DoCompositOrg(args);
}

// Builds a kernel name from the arguments and runs it. False sends the caller to the row path,
// possibly after some planes have been written; that does no harm, because the row path recomputes
// every plane from sources that are never the destination. The rectangle parameters are unused,
// since the kernel path clips the context's rectangle itself.
bool CImgComposit::RunKernelPath(const Args& args, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {
    using Policy = CVmManager::AllocationPolicy;
    const CZylImage* images[3] = {this, args.a, args.b};
    // A kernel addresses a whole plane through one pointer and a fixed row stride, so each of the
    // three images must keep its planes in single blocks.
    for (const CZylImage* image : images)
        if (image->GetAllocationPolicy() != Policy::PerPlane) return false;
    if (args.method == SCREEN || args.method == UNSCREEN) return false;
    // The kernels take B's first plane where the row path mixes a colour B
    // into grey for a monochrome A: such a pair stays on the row path so
    // that the result does not depend on how the images are stored.
    if (GetPlanes() == 1 && args.b->GetPlanes() >= 3) return false;
    const ShiftKind kind = KindOf(args.shift_x, args.shift_y, args.rotate);
    const int level = ForcedLevel(args.method, args.use_level);
    lumivex::img::composite::CompositScalars s;
    s.outside = GetOutsideValue(args.method);
    s.weight = float(args.weight);
    // The parts follow a fixed order: kind, level, sampler, mode. A whole-pixel MEAN on the
    // display scale gives composit_intshift_level_average_float; a rotated bicubic ADD on raw
    // values gives composit_rotate_bicubic_add_float.
    std::string name = "composit_";
    if (kind == ShiftKind::Int) {
        name += "intshift";
        // KindOf has established that both shifts are whole and within 32 bits, so the casts lose
        // nothing.
        s.ishift_x = std::int32_t(args.shift_x);
        s.ishift_y = std::int32_t(args.shift_y);
    } else {
        const char* sampler = SamplerName(args.interpolation);
        if (!sampler) return false;
        name += kind == ShiftKind::Rotate ? "rotate" : "floatshift";
        s.shift_x = float(args.shift_x);
        s.shift_y = float(args.shift_y);
        if (kind == ShiftKind::Rotate) {
            const double theta = args.rotate * kPi / 180.0;
            CfPoint c = args.b->GetStdCtr();
            // Without use_center B turns about its geometric middle, for example (2000, 1500) for
            // 4000 x 3000 pixels.
            if (!args.use_center) c.Set(args.b->GetWidth() * 0.5, args.b->GetHeight() * 0.5);
            s.center_x = float(c.fx);
            s.center_y = float(c.fy);
            s.cosR = float(std::cos(theta));
            s.sinR = float(std::sin(theta));
        }
        if (level) name += "_level";
        name += std::string("_") + sampler;
    }
    // Whole-pixel members have no sampler part, so the level mark is appended here, after the
    // kind.
    if (kind == ShiftKind::Int && level) name += "_level";
    name += std::string("_") + ModeName(args.method, args.round_zero) + "_float";
    // A null rectangle stands for the whole image.
    const CRect* rect = args.context ? args.context->partial_rect() : nullptr;
    return lumivex::img::composite::RunCompositKernel(name, *this, args.a, args.b, rect, s);
}

// Tries the kernels first and otherwise combines row by row. Callers must have separated the
// sources from the destination beforehand, since both ways rely on it.
void CImgComposit::DoCompositOrg(const Args& args) {
    int left = 0, top = 0, right = 0, bottom = 0;
    NormalizeRect(args.context, left, top, right, bottom);
    if (right <= left || bottom <= top) return;
    if (RunKernelPath(args, left, top, right, bottom)) return;

    CZylImage* a = args.a;
    CZylImage* b = args.b;
    const Method method = args.method;
    const int level = ForcedLevel(method, args.use_level);
    const ShiftKind kind = KindOf(args.shift_x, args.shift_y, args.rotate);
    const double theta = args.rotate * kPi / 180.0;
    const float outside = GetOutsideValue(method);
    const int planes = GetPlanes();
    const bool colour = planes >= 3;

    ShowProgressInit(args.show_progress, args.caption_id == -1 ? kDefaultCaption : args.caption_id, bottom - top);
    float minA[3], scaleA[3];
    LevelParams(a, minA, scaleA);
    const CInterp::ShiftMethod shift = kind == ShiftKind::Int     ? CInterp::SHIFT_INT
                                       : kind == ShiftKind::Float ? CInterp::SHIFT_FLOAT
                                                                  : CInterp::SHIFT_ROTATE;
    CInterp interp(args.interpolation);
    // The rectangle's ends in B's coordinates. For x from 0 to 100 and a shift of 2.5 they are
    // -2.5 and 97.5, whose floors -3 and 97 give 100 samples.
    const float x0 = float(left - args.shift_x), x1 = float(right - args.shift_x);
    // `level` is passed on because CombineRow expects B's samples on the same scale as A's values.
    interp.SetBParam(shift, b, x0, x1, level, outside, colour ? -1 : 0, std::sin(theta), std::cos(theta), 1.0,
                     args.use_center);
    // The interpolator writes floor(x1) - floor(x0) samples, which rounding
    // of the single-precision ends can make one more than the rectangle.
    const int n = std::max(0, int(std::floor(x1)) - int(std::floor(x0)));
    const int width = right - left;
    // Large enough for both users of a row: the interpolator writes n samples and CombineRow reads
    // `width` of them.
    const std::size_t span = std::size_t(std::max(n, width));
    const float w = float(args.weight);
    // Each destination row reads only B's samples for it and A's same row.
    // With B's planes each in one block the interpolator reads through its
    // row table, so the rows are made in parallel, each worker with its own
    // sample rows.
    const auto run = [&](int y, std::vector<float>& rows) {
        float* sp = rows.data();
        float* sq = sp + span;
        float* sr = sq + span;
        // The buffers are reused from row to row. Without the refill, a sample the interpolator
        // leaves unwritten would carry over from the previous row instead of being the outside
        // value.
        std::fill(rows.begin(), rows.end(), outside);
        // For a monochrome destination all three outputs share one buffer, the only one CombineRow
        // then reads.
        if (colour)
            interp.GetBLine(y - args.shift_y, sp, sq, sr);
        else
            interp.GetBLine(y - args.shift_y, sp, sp, sp);
        CombineRow(this, a, y, left, width, planes, sp, sq, sr, method, w, args.round_zero, level, minA, scaleA);
        (void)ShowProgress(1);  // the composite always runs to the end
    };
    if (interp.HasRowTable() && bottom - top > 1) {
        // An exception may not leave an OpenMP region, so each worker's errors are collected and
        // raised again after the region.
        lumivex::img::ParallelExceptions errors;
#pragma omp parallel
        {
            std::vector<float> rows;
            // The allocation is guarded too. If it fails, this worker's buffer stays empty, which
            // the loop below tests.
            errors.Run([&] { rows.assign(span * 3, outside); });
#pragma omp for schedule(static)
            // Every thread has to reach this loop, even one without a buffer, because OpenMP
            // shares it among the whole team. Such a thread skips its rows, and the stored error
            // is raised afterwards.
            for (int y = top; y < bottom; ++y)
                if (!rows.empty()) errors.Run([&] { run(y, rows); });
        }
        errors.Rethrow();
    } else {
        std::vector<float> rows(span * 3, outside);
        for (int y = top; y < bottom; ++y) run(y, rows);
    }
    ShowProgressEnd();
}

// The row path behind Do65. It runs in one thread, never tries the kernels and reads B through the
// GetBLine functions, then shares CombineRow with the other row path.
void CImgComposit::DoComposit65(const Args& args) {
    int left = 0, top = 0, right = 0, bottom = 0;
    NormalizeRect(args.context, left, top, right, bottom);
    if (right <= left || bottom <= top) return;
    CZylImage* a = args.a;
    CZylImage* b = args.b;
    const Method method = args.method;
    const int level = ForcedLevel(method, args.use_level);
    const ShiftKind kind = KindOf(args.shift_x, args.shift_y, args.rotate);
    const double theta = args.rotate * kPi / 180.0;
    const float outside = GetOutsideValue(method);
    const int planes = GetPlanes();
    // Destination and B are flagged separately, since a colour B may meet a monochrome A and the
    // reverse.
    const int destColour = planes >= 3 ? -1 : 0;
    const int bColour = b->GetPlanes() >= 3 ? -1 : 0;
    const int W = b->GetWidth(), H = b->GetHeight();

    ShowProgressInit(args.show_progress, args.caption_id == -1 ? kDefaultCaption : args.caption_id, bottom - top);
    float minA[3], scaleA[3], minB[3], scaleB[3];
    LevelParams(a, minA, scaleA);
    // The GetBLine functions take B's minima and scales as arguments, so they are worked out here
    // along with A's.
    LevelParams(b, minB, scaleB);
    const int width = right - left;
    // Room for one more sample than the rectangle: the floors of the
    // single-precision ends may differ by one more than its width.
    std::vector<float> rows(std::size_t(width + 2) * 3, outside);
    float* sp = rows.data();
    float* sq = sp + width + 2;
    float* sr = sq + width + 2;
    const float w = float(args.weight);
    for (int y = top; y < bottom; ++y) {
        std::fill(rows.begin(), rows.end(), outside);
        if (kind == ShiftKind::Int) {
            // With a shift of 10, x from 0 to 100 reads B from -10 to 90. The row follows the same
            // rule: y = 5 with a vertical shift of -2 reads row 7.
            const int x0 = int(std::floor(left - args.shift_x)), x1 = int(std::floor(right - args.shift_x));
            const int row = y - int(std::trunc(args.shift_y));
            GetBLine_int(b, x0, std::min(x1, x0 + width), row, level, W, H, outside, destColour, bColour, sp, sq, sr,
                         minB[0], minB[1], minB[2], scaleB[0], scaleB[1], scaleB[2]);
        } else {
            float x0 = float(left - args.shift_x), x1 = float(right - args.shift_x);
            if (std::floor(x1) - std::floor(x0) > width + 1) x1 = x0 + float(width);
            const float yy = float(y - args.shift_y);
            if (kind == ShiftKind::Float)
                GetBLine_float(b, x0, x1, yy, level, W, H, outside, destColour, bColour, sp, sq, sr, minB[0], minB[1],
                               minB[2], scaleB[0], scaleB[1], scaleB[2]);
            else
                GetBLine_rotate(b, x0, x1, yy, level, W, H, outside, float(std::sin(theta)), float(std::cos(theta)),
                                destColour, bColour, sp, sq, sr, minB[0], minB[1], minB[2], scaleB[0], scaleB[1],
                                scaleB[2]);
        }
        CombineRow(this, a, y, left, width, planes, sp, sq, sr, method, w, args.round_zero, level, minA, scaleA);
        (void)ShowProgress(1);  // the composite always runs to the end
    }
    ShowProgressEnd();
}

// Combines pixel by pixel in double precision, the one path that applies a scale to B. The scale,
// shift, angle and centre go to B's own pixel readers, which return the value at the matching
// place.
void CImgComposit::DoMagComposit(const Args& args) {
    int left = 0, top = 0, right = 0, bottom = 0;
    NormalizeRect(args.context, left, top, right, bottom);
    if (right <= left || bottom <= top) return;
    CZylImage* a = args.a;
    CZylImage* b = args.b;
    const Method method = args.method;
    const bool level = ForcedLevel(method, args.use_level) != 0;
    const double theta = args.rotate * kPi / 180.0;
    const double sn = std::sin(theta), cs = std::cos(theta);
    const int planes = GetPlanes();
    ShowProgressInit(args.show_progress, args.caption_id == -1 ? kDefaultCaption : args.caption_id, bottom - top);
    for (int y = top; y < bottom; ++y) {
        for (int p = 0; p < planes; ++p) {
            LockedRow dst(this, y, p, false);
            LockedRow src(a, y, p, true);
            const double lmin = a->GetLevelMin(p), range = a->GetLevelRange(p);
            for (int x = left; x < right; ++x) {
                const double av = src.get()[x];
                // NBR has no rule to apply here: A's pixel is copied and B is not sampled.
                if (method == NBR) {
                    dst.get()[x] = float(av);
                    continue;
                }
                int out = 0;
                double sx = 0, sy = 0, bv = 0;
                if (planes >= 3) {
                    // One call delivers all three channels, so each plane's pass samples B anew
                    // and keeps only its own: plane 1 takes rgb[1].
                    double rgb[3];
                    if (level)
                        b->GetPixelRgb256f(x, y, args.shift_x, args.shift_y, sn, cs, args.use_center, args.scale,
                                           &rgb[0], &rgb[1], &rgb[2], 0.0, &out, &sx, &sy);
                    else
                        b->GetPixelRgbRaw(x, y, args.shift_x, args.shift_y, sn, cs, args.use_center, args.scale,
                                          &rgb[0], &rgb[1], &rgb[2], 0.0, &out, &sx, &sy);
                    bv = rgb[p];
                } else if (level) {
                    bv = b->GetPixelGray256f(x, y, args.shift_x, args.shift_y, sn, cs, args.use_center, args.scale, 0,
                                             0.0, 0, &out, &sx, &sy);
                } else {
                    bv = b->GetPixelGrayRaw(x, y, args.shift_x, args.shift_y, sn, cs, args.use_center, args.scale, 0,
                                            0.0, 0, &out, &sx, &sy);
                }
                double r;
                if (level) {
                    // The same conversion as in CombineRow, to the display scale and back through
                    // A's minimum and range, but in double precision until the final store.
                    const double aa = (av - lmin) * 255.0 / range;
                    r = Rule<double>(method, aa, bv, args.weight, args.round_zero, true) * range / 255.0 + lmin;
                } else {
                    r = Rule<double>(method, av, bv, args.weight, args.round_zero, false);
                }
                dst.get()[x] = float(r);
            }
        }
        (void)ShowProgress(1);  // the composite always runs to the end
    }
    ShowProgressEnd();
}
