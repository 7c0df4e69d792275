// The colour matrix: in place about a tone offset (the camera-raw readers),
// or from a source through both images' levels.
#include "ColorToneFrame.h"
#include "qorcim/EnumManager.h"
#include "qorimg/ColorKernels.h"
#include "qorimg/GeometryKernels.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace lv = lumivex::img::levels;

namespace {

constexpr int kCaption = 6179;
// The smallest positive normal float and the largest finite float, held as doubles so that results
// can be limited in double before they are narrowed.
constexpr double kSmallest = 1.1754943508222875e-38;
constexpr double kLargest = 3.4028234663852886e38;

// Both Do forms record the same parameters through this helper. The offset is recorded for VALUE
// alone, since no arithmetic reads it in the other modes.
lumivex::ImageParameters MatrixParams(const tagMATRIX& m, double strength, ToneOffset tone, float tone_offset,
                                      int round_zero) {
    lumivex::ImageParameters params;
    params.set("matrix", std::vector<double>{m.a11, m.a12, m.a13, m.a21, m.a22, m.a23, m.a31, m.a32, m.a33});
    params.set("strength", strength);
    params.set("tone", tone);
    if (tone == ToneOffset::VALUE) params.set("tone_offset", tone_offset);
    params.set("round_zero", round_zero != 0);
    return params;
}

// An enum variable can hold a number outside its enumerators; both Do forms return 0 for such a
// tone before touching a pixel.
bool KnownTone(ToneOffset tone) {
    return tone == ToneOffset::NONE || tone == ToneOffset::MIN || tone == ToneOffset::VALUE;
}

// Three rows of one line, held while used.
struct Line3 {
    // Each held[p] must live as long as row[p] is used, so the pair is filled together and a Line3
    // is local to one line of one thread.
    std::optional<lv::HeldRow> held[3];
    float* row[3];
};

}  // namespace

// The in-place form: every pixel becomes matrix * (pixel - e) + e, with e chosen by tone, then is
// blended with its old value by strength. Returning 0 means the input was refused; 1 means
// success, including the case where strength asks for no change. The history record is committed
// only after all lines are written, so no early return commits it.
int CImgColorCorrect::Do(const tagMATRIX* matrix, double strength, ToneOffset tone, float tone_offset, int round_zero,
                         int progress) {
    // Must come before MatrixParams, which dereferences the matrix.
    if (!matrix) return 0;
    const lumivex::ImageParameters params = MatrixParams(*matrix, strength, tone, tone_offset, round_zero);
    auto record = lumivex::make_unary_history_committer(this, "color_adjustment", this, params, nullptr);
    if (!IsColor() || !lv::FloatPixels(*this) || !KnownTone(tone)) return 0;
    // Written as a negation so that NaN takes this exit along with zero and negative strengths:
    // the pixels stay as they are.
    if (!(strength > 0.0)) return 1;
    const double s = std::min(strength, 1.0);
    const int w = GetWidth(), h = GetHeight();
    const lv::PlaneRows planes[3] = {lv::PlaneRows(*this, 0, true), lv::PlaneRows(*this, 1, true),
                                     lv::PlaneRows(*this, 2, true)};
    // Stays 0 for NONE, which makes the formula below a plain matrix product.
    double e = 0.0;
    if (tone == ToneOffset::MIN) {
        ShowProgressInit(progress, kCaption, h);
        double lowest = std::numeric_limits<double>::infinity();
        std::mutex mutex;
        lv::LineErrors errors;
#pragma omp parallel
        {
            // Each thread lowers its own minimum without locking; the shared one is touched once
            // per thread, under the mutex, after that thread's lines are done.
            double mine = std::numeric_limits<double>::infinity();
#pragma omp for schedule(static)
            for (int y = 0; y < h; ++y) {
                errors.Run([&] {
                    for (int p = 0; p < 3; ++p) {
                        std::optional<lv::HeldRow> held;
                        const float* row = planes[p].Row(0, y, held);
                        for (int x = 0; x < w; ++x) mine = std::min(mine, double(row[x]));  // NaN never wins
                    }
                    (void)ShowProgress(1);  // the operation always runs to its end
                });
            }
            std::lock_guard<std::mutex> lock(mutex);
            lowest = std::min(lowest, mine);
        }
        errors.Rethrow();
        ShowProgressEnd();
        // The minimum is still +infinity when no pixel held a number, and -infinity when a pixel
        // was -infinity. Either would turn the differences below into infinities or NaN, so the
        // offset falls back to 0.
        e = std::isfinite(lowest) ? lowest : 0.0;
    } else if (tone == ToneOffset::VALUE) {
        e = double(tone_offset);
    }
    const double a[3][3] = {{matrix->a11, matrix->a12, matrix->a13},
                            {matrix->a21, matrix->a22, matrix->a23},
                            {matrix->a31, matrix->a32, matrix->a33}};
    // Without round_zero, results keep their sign down to the lowest float.
    const double floor = round_zero ? kSmallest : -kLargest;
    ShowProgressInit(progress, kCaption, h);
    lv::LineErrors errors;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        errors.Run([&] {
            Line3 line;
            for (int p = 0; p < 3; ++p) line.row[p] = planes[p].Row(0, y, line.held[p]);
            for (int x = 0; x < w; ++x) {
                // All three channels are copied before the first result is stored: the rows are
                // overwritten in place, and the second and third results still need the old first
                // channel.
                const double in[3] = {line.row[0][x], line.row[1][x], line.row[2][x]};
                const double d[3] = {in[0] - e, in[1] - e, in[2] - e};
                for (int i = 0; i < 3; ++i) {
                    // A pixel equal to e in all channels stays at e whatever the matrix. With e =
                    // 100, pixel (300, 200, 100) and matrix row (0.5, 0.5, 0), the differences are
                    // (200, 100, 0) and c = 150 + 100 = 250.
                    double c = a[i][0] * d[0] + a[i][1] * d[1] + a[i][2] * d[2] + e;
                    // The limits apply to the matrix result, before the blend: at strength 0.5
                    // with round_zero, an input of -10 whose c is negative still ends at about -5.
                    // With round_zero, zero and negative results become the smallest normal float,
                    // not 0. NaN fails both comparisons and passes through.
                    if (c < floor) c = floor;
                    if (c > kLargest) c = kLargest;
                    // Full strength stores c alone, because an infinite input times 0 would add
                    // NaN. Otherwise the two are mixed: input 100, c = 200 and s = 0.25 give 75 +
                    // 50 = 125.
                    line.row[i][x] = float(s == 1.0 ? c : in[i] * (1.0 - s) + c * s);
                }
            }
            (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    // An exception must not leave an OpenMP region, so lines run inside errors.Run and a failure
    // surfaces here, before the commit.
    errors.Rethrow();
    ShowProgressEnd();
    record.commit();
    return 1;
}

namespace {

// Minimum and range per plane: m and r of the source, M and R of the destination. The case of the
// letter is the only difference, so take care when editing the formulas.
struct Levels {
    double m[3], r[3], M[3], R[3];
};

// Rows over the OpenMP team; s = 0 copies the source.
void MatrixRows(CZylImage& dst, const CZylImage& src, const double a[3][3], double s, const Levels& lv_,
                const lv::Rect& r) {
    if (r.Empty()) return;
    const lv::PlaneRows drows[3] = {lv::PlaneRows(dst, 0, true), lv::PlaneRows(dst, 1, true),
                                    lv::PlaneRows(dst, 2, true)};
    const lv::PlaneRows srows[3] = {lv::PlaneRows(src, 0), lv::PlaneRows(src, 1), lv::PlaneRows(src, 2)};
    double scale[3], back[3];
    // Source values go to a 0..255 scale, the matrix works there, and the result is spread over
    // the destination's range. A source range of 4095 gives a scale of 255 / 4095; a destination
    // range of 65535 gives a back factor of 257.
    for (int j = 0; j < 3; ++j) scale[j] = 255.0 / lv_.r[j], back[j] = lv_.R[j] / 255.0;
    const int n = r.Width();
    lv::LineErrors errors;
#pragma omp parallel for schedule(static)
    for (int y = r.top; y < r.bottom; ++y) {
        errors.Run([&] {
            Line3 d, sr;
            for (int p = 0; p < 3; ++p) {
                sr.row[p] = srows[p].Row(r.left, y, sr.held[p]);
                d.row[p] = drows[p].Row(r.left, y, d.held[p]);
            }
            // The copy takes the stored values as they are, without passing them through either
            // image's levels. Rows that are already the same memory are left alone.
            if (s == 0.0) {
                for (int p = 0; p < 3; ++p)
                    if (d.row[p] != sr.row[p]) std::memmove(d.row[p], sr.row[p], std::size_t(n) * sizeof(float));
                return;
            }
            for (int x = 0; x < n; ++x) {
                // Copied out first, since the destination may be the source itself and the stores
                // below would overwrite channels still needed.
                const double in[3] = {sr.row[0][x], sr.row[1][x], sr.row[2][x]};
                double nn[3];
                for (int j = 0; j < 3; ++j) nn[j] = (in[j] - lv_.m[j]) * scale[j];
                double out[3];
                for (int i = 0; i < 3; ++i) {
                    // With an identity matrix, source minimum 100 and range 1000, a pixel of 600
                    // becomes 500 * 0.255 = 127.5; a destination of minimum 0 and range 255 then
                    // stores 127.5.
                    const double c = (a[i][0] * nn[0] + a[i][1] * nn[1] + a[i][2] * nn[2]) * back[i] + lv_.M[i];
                    out[i] = s == 1.0 ? c : c * s + in[i] * (1.0 - s);
                }
                for (int i = 0; i < 3; ++i) d.row[i][x] = float(out[i]);
            }
            (void)dst.ShowProgress(1);  // the operation always runs to its end
        });
    }
    errors.Rethrow();
}

// The three planes through one kernel call; false when a kernel or paste
// failed (nothing of this call is then in the destination, or the pastes
// that succeeded hold the same values the row form gives within rounding).
bool MatrixKernel(CZylImage& dst, const CZylImage& src, const double a[3][3], double s, const Levels& L,
                  const lv::Rect& r) {
    // An empty rectangle counts as done, so the caller does not start the row form for it.
    if (r.Empty()) return true;
    const int sw = src.GetWidth(), sh = src.GetHeight(), dw = dst.GetWidth(), dh = dst.GetHeight();
    // One handle per plane: all six planes are in use at once during the kernel call, and the
    // handles must outlive every use of the addresses below.
    CVmImage::AutoReleaseHandle sp[3] = {src.ScopedHandle(), src.ScopedHandle(), src.ScopedHandle()};
    CVmImage::AutoReleaseHandle dp[3] = {dst.ScopedHandle(), dst.ScopedHandle(), dst.ScopedHandle()};
    const float* in[3];
    float* out[3];
    for (int p = 0; p < 3; ++p) {
        in[p] = src.GetImageAdr(0, 0, p, CZylImage::ModeReadLock, sp[p]);
        out[p] = dst.GetImageAdr(0, 0, p, CZylImage::ModeLock, dp[p]);
        if (!in[p] || !out[p]) return false;
    }
    lv::FloatPlane i0(in[0], sw, sh), i1(in[1], sw, sh), i2(in[2], sw, sh);
    // The kernel may write straight into the destination only if the rectangle covers all of it
    // and it is not also the input. Otherwise it would write outside the rectangle or over pixels
    // it has yet to read, so the result goes to temporary planes first.
    const bool direct = r.Whole(dst) && &src != &dst;
    std::vector<float> temp[3];
    std::optional<lv::FloatPlane> o[3];
    for (int p = 0; p < 3; ++p) {
        if (direct) {
            o[p].emplace(out[p], dw, dh);
        } else {
            temp[p].assign(std::size_t(r.Width()) * std::size_t(r.Height()), 0.0f);  // may throw bad_alloc
            // The temporary plane keeps the rectangle's image coordinates: with left 10 and top
            // 20, its first element stands for image pixel (10, 20), so the kernel reads the
            // matching source pixels.
            o[p].emplace(temp[p].data(), r.Width(), r.Height(), r.left, r.top);
        }
    }
    int code;
    if (s == 1.0)
        code = lumivex::kernels::color_correct1_float(i0.get(), i1.get(), i2.get(), a[0][0], a[0][1], a[0][2], a[1][0],
                                                      a[1][1], a[1][2], a[2][0], a[2][1], a[2][2], L.m[0], L.r[0],
                                                      L.m[1], L.r[1], L.m[2], L.r[2], L.M[0], L.R[0], L.M[1], L.R[1],
                                                      L.M[2], L.R[2], o[0]->get(), o[1]->get(), o[2]->get());
    else
        code = lumivex::kernels::color_correct_float(i0.get(), i1.get(), i2.get(), a[0][0], a[0][1], a[0][2], a[1][0],
                                                     a[1][1], a[1][2], a[2][0], a[2][1], a[2][2], s, L.m[0], L.r[0],
                                                     L.m[1], L.r[1], L.m[2], L.r[2], L.M[0], L.R[0], L.M[1], L.R[1],
                                                     L.M[2], L.R[2], o[0]->get(), o[1]->get(), o[2]->get());
    // Checked before any paste, so a failed kernel call leaves its partial results in the
    // temporary planes when those are used.
    if (code != 0) return false;
    if (direct) return true;
    for (int p = 0; p < 3; ++p) {
        // The paste takes its input from (0, 0), so the plane's origin is moved there from the
        // rectangle's corner.
        o[p]->MoveTo(0, 0);
        lv::FloatPlane whole(out[p], dw, dh);
        if (lumivex::kernels::paste_float(o[p]->get(), r.left, r.right, r.top, r.bottom, 0, 0, whole.get()) != 0)
            return false;
    }
    return true;
}

}  // namespace

// The form with a source: pixels pass through both images' levels instead of about a tone offset,
// so tone is checked and recorded but shifts nothing. The three-plane kernel is tried first and
// the row form takes over if it cannot run.
int CImgColorCorrect::Do(const tagMATRIX* matrix, double strength, ToneOffset tone, float tone_offset, int round_zero,
                         CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress) {
    if (!matrix || !lv::SourceUsable(*this, source)) return 0;
    const lumivex::ImageParameters params = MatrixParams(*matrix, strength, tone, tone_offset, round_zero);
    auto record = lumivex::make_unary_history_committer(this, "color_adjustment", source, params, context);
    if (!IsColor() || !KnownTone(tone)) return 0;
    // NaN counts as 0: the source is copied.
    const double s = strength > 0.0 ? std::min(strength, 1.0) : 0.0;
    const lv::Rect r = lv::ProcessingRect(*this, context);
    Levels L;
    for (int j = 0; j < 3; ++j) {
        L.m[j] = source->GetLevelMin(j), L.r[j] = source->GetLevelRange(j);
        L.M[j] = GetLevelMin(j), L.R[j] = GetLevelRange(j);
    }
    const double a[3][3] = {{matrix->a11, matrix->a12, matrix->a13},
                            {matrix->a21, matrix->a22, matrix->a23},
                            {matrix->a31, matrix->a32, matrix->a33}};
    bool done = false;
    // Strength 0 goes to the row form, which is where the plain copy is done.
    if (lv::WholePlanes(*this, *source) && s != 0.0) {
        // Only the allocation of temporary planes is expected to throw here, and it comes before
        // the kernel and the pastes, so the destination is still unchanged when the row form
        // starts.
        try {
            done = MatrixKernel(*this, *source, a, s, L, r);
        } catch (const std::bad_alloc&) {
            done = false;  // the row form below gives the same result
        }
    }
    if (!done) {
        ShowProgressInit(progress, kCaption, source->GetHeight());
        MatrixRows(*this, *source, a, s, L, r);
        ShowProgressEnd();
    }
    // Reached for strength 0 too: copying the source is recorded as an operation, unlike the
    // in-place form, which returns before its commit.
    record.commit();
    return 1;
}
