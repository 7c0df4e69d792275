// The composite's alignment: every frame's position against the reference
// by phase-only correlation, by the moving object's motion, or both, and
// the trimming rectangle that every aligned frame covers.
//
// The trimming geometry places the reference outline B by a frame's shift,
// rotation (degrees) and scale in the pixel grid of the frame A: B turns
// about its own centre (hw, hh) by RotateZ(-R), is scaled by S, and its
// centre goes to (X + hw, Y + hh). That is the move CImgComposit gives a
// frame of alignment (X, Y, R) when it turns about the frame's middle
// (y runs down the picture; RotateZ(-R) turns clockwise on the screen).
#include "qorbtc/ImgRawDevComposit.h"

#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qordcm/PrcShift.h"
#include "qordcm/PrcStarAlign.h"
#include "qorimg/ImgMapping.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>

using lumivex::text::format_c;

namespace {

namespace zy = lumivex::zylacl;

const char* const kCaption = "位置合わせ";

// Points computed on the placed outline itself are taken back through the
// inverse placement; this many pixels of rounding still count as inside,
// so a crossing on a left or top edge is not lost to the last bit.
constexpr double kOutlineTolerance = 1e-7;

unsigned Address32(const CZylImage* image) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(image) & 0xFFFFFFFFu);
}

bool Unusable(const lumivex::Rect& r) noexcept {
    if (r.right - r.left <= 0 || r.bottom - r.top <= 0) return true;
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// The common part of two rectangles; all zero when they do not meet.
lumivex::Rect Intersect(const lumivex::Rect& a, const lumivex::Rect& b) noexcept {
    lumivex::Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) r = lumivex::Rect{};
    return r;
}

// The frame soft-binned by the factor in both directions into a new image
// of the frame's shape; null when it cannot be made. `step` tells which of
// the two stages failed (1 the object, 2 its pixels, 3 the binning).
std::shared_ptr<CZylImage> Binned(CZylImage& frame, int factor, int* step) {
    std::shared_ptr<CImgSoftBinning> binned;
    try {
        binned = std::make_shared<CImgSoftBinning>();
    } catch (const std::bad_alloc&) {
        *step = 1;
        return nullptr;
    }
    if (!binned->Create(frame)) {
        *step = 2;
        return nullptr;
    }
    if (!binned->Do(factor, factor, 0, 1, &frame, 0)) {
        *step = 3;
        return nullptr;
    }
    return binned;
}

}  // namespace

std::int32_t CImgRawDevComposit::PtInRect2(double x, double y, lumivex::Rect a, lumivex::Rect b, double shiftX,
                                           double shiftY, double rotate, double scale) {
    if (Unusable(a) || Unusable(b) || !(scale > 0.0)) return 0;
    if (!(x >= a.left && x < a.right && y >= a.top && y < a.bottom)) return 0;
    // diag(1/S) RotateZ(R) undoes RotateZ(-R) diag(S), about the placed
    // centre.
    const double hw = (b.right - b.left) * 0.5, hh = (b.bottom - b.top) * 0.5;
    double rot[3][3], unscale[3][3], m[3][3];
    zy::RotateZ(rotate, rot);
    zy::UnitMatrix(unscale);
    unscale[0][0] = unscale[1][1] = 1.0 / scale;
    zy::MulMatrix(unscale, rot, m);
    const double p[3] = {x, y, 0.0};
    const double back[3] = {-(shiftX + hw), -(shiftY + hh), 0.0};
    const double centre[3] = {hw + b.left, hh + b.top, 0.0};
    double d[3], q[3];
    zy::DcAdd(p, back, d);
    zy::RotateDc(d, m, q);
    zy::DcAdd(q, centre, q);
    const double t = kOutlineTolerance;
    return q[0] >= b.left - t && q[0] < b.right + t && q[1] >= b.top - t && q[1] < b.bottom + t ? 1 : 0;
}

std::int32_t CImgRawDevComposit::CalcInnerRect(lumivex::Rect a, lumivex::Rect b, double x, double y, double rotate,
                                               double scale, lumivex::Rect* out) {
    if (Unusable(a) || Unusable(b) || !(scale > 0.0) || out == nullptr) return 0;
    const double hw = (b.right - b.left) * 0.5, hh = (b.bottom - b.top) * 0.5;
    double rot[3][3], sc[3][3], m[3][3];
    zy::RotateZ(-rotate, rot);
    zy::UnitMatrix(sc);
    sc[0][0] = sc[1][1] = scale;
    zy::MulMatrix(rot, sc, m);
    const double corners[4][3] = {{hw, hh, 0.0}, {hw, -hh, 0.0}, {-hw, hh, 0.0}, {-hw, -hh, 0.0}};
    const double centre[3] = {x + hw, y + hh, 0.0};
    double p[4][3];
    for (int i = 0; i < 4; ++i) {
        double t[3];
        zy::RotateDc(corners[i], m, t);
        zy::DcAdd(t, centre, p[i]);
    }
    // A's diagonals y = r x and y = height - r x, in A's own coordinates.
    const double aw = a.right - a.left, ah = a.bottom - a.top;
    const double r = ah / aw;
    const double c[3] = {aw * 0.5, ah * 0.5, 0.0};
    constexpr int kEdges[4][2] = {{0, 2}, {0, 1}, {2, 3}, {1, 3}};
    double best = DBL_MAX;
    double bx = 0.0, by = 0.0;
    bool found = false;
    // Only a strictly nearer crossing replaces: the first of equals stays.
    auto consider = [&](double px, double py) {
        if (!PtInRect2(px, py, a, b, x, y, rotate, scale)) return;
        const double q[3] = {px, py, 0.0};
        const double d = zy::DcDist(q, c);
        if (d < best) best = d, bx = px, by = py, found = true;
    };
    for (const auto& e : kEdges) {
        const double* p0 = p[e[0]];
        const double* p1 = p[e[1]];
        if (p0[0] == p1[0]) {
            // An upright edge has no slope but still bounds the frame: a
            // frame moved only sideways is trimmed by it.
            consider(p0[0], r * p0[0]);
            consider(p0[0], ah - r * p0[0]);
            continue;
        }
        const double mm = (p1[1] - p0[1]) / (p1[0] - p0[0]);
        const double k = p0[1] - mm * p0[0];
        if (r != mm) {
            const double px = k / (r - mm);
            consider(px, mm * px + k);
        }
        if (r + mm != 0.0) {
            const double px = (k - ah) / -(r + mm);
            consider(px, mm * px + k);
        }
    }
    // A frame moved so far that A's centre lies outside it shares no
    // rectangle centred in A with the reference: the nearest crossings would
    // bound one on the uncovered side.
    if (!PtInRect2(c[0], c[1], a, b, x, y, rotate, scale)) {
        *out = lumivex::Rect{};
        return 1;
    }
    if (!found) return 0;
    const double dx = std::fabs(c[0] - bx), dy = std::fabs(c[1] - by);
    lumivex::Rect inner;
    inner.left = int(std::trunc(c[0] - dx)) + 1;
    inner.right = int(std::trunc(c[0] + dx)) - 1;
    inner.top = int(std::trunc(c[1] - dy)) + 1;
    inner.bottom = int(std::trunc(c[1] + dy)) - 1;
    if (inner.right - inner.left <= 0 || inner.bottom - inner.top <= 0) return 0;
    *out = Intersect(a, inner);
    return 1;
}

eRAWDEVRESULT CImgRawDevComposit::CalcPositionAlign(eRAWDEVCOMPOSIT_POSALIGN mode, std::int32_t bRotate,
                                                    std::int32_t bBinning, std::int32_t binning,
                                                    const std::string& caption, std::int64_t* failed,
                                                    lumivex::Rect* rect) {
    WriteLog(0, format_c("<%s：開始>", kCaption));
    if (mode == RAWDEVCOMPOSIT_POSALIGN_NONE) {
        WriteLog(1, format_c("%s：位置合わせ方法が「しない」になっています", kCaption));
        return RAWDEVRESULT_ERROR;
    }
    if (mode == RAWDEVCOMPOSIT_POSALIGN_MANUAL) {
        WriteLog(1, format_c("%s：位置合わせ方法が「マニュアル」になっているため位置合わせ計算は行いません(%d)",
                             kCaption, static_cast<int>(mode)));
        return RAWDEVRESULT_ERROR;
    }
    if (mode != RAWDEVCOMPOSIT_POSALIGN_STAR && mode != RAWDEVCOMPOSIT_POSALIGN_METCALF &&
        mode != RAWDEVCOMPOSIT_POSALIGN_STAR_METCALF) {
        WriteLog(1, format_c("%s：位置合わせ方法が不正です(%d)", kCaption, static_cast<int>(mode)));
        return RAWDEVRESULT_ERROR;
    }
    const std::int64_t count = GetCountForInImage();
    if (count <= 0) {
        WriteLog(1, format_c("%s：入力画像が１枚もありません", kCaption));
        return RAWDEVRESULT_ERROR;
    }
    if (failed) *failed = count;
    if (out_.empty()) {
        WriteLog(1, format_c("%s：出力画像が１枚もありません", kCaption));
        return RAWDEVRESULT_ERROR;
    }
    const std::int64_t ref = GetRefImageNum();
    if (ref < 0 || ref >= count) {
        WriteLog(1, format_c("%s：基準画像の番号が不正です(%d)", kCaption, static_cast<int>(ref)));
        return RAWDEVRESULT_ERROR;
    }
    if (CheckAbort(1, kCaption)) return RAWDEVRESULT_ABORT;
    // A factor below 1 cannot bin; it is refused as a failed binning.
    const bool bin = bBinning != 0;
    const bool measure = mode == RAWDEVCOMPOSIT_POSALIGN_STAR || mode == RAWDEVCOMPOSIT_POSALIGN_STAR_METCALF;
    const bool motion = mode == RAWDEVCOMPOSIT_POSALIGN_METCALF || mode == RAWDEVCOMPOSIT_POSALIGN_STAR_METCALF;

    CImgRawDevCompositImgInfo& refInfo = in_[static_cast<std::size_t>(ref)];
    CRawDevIOImage refHolder;
    std::shared_ptr<CZylImage> refBinned;
    CZylImage* refImage = nullptr;
    try {
        if (!ReadImage(&refInfo, &refHolder) || !refHolder.Get() || refHolder.Get()->IsEmpty()) {
            WriteLog(1, format_c("%s：入力画像が読み込めませんでした(%d %s %u)", kCaption, static_cast<int>(ref),
                                 refInfo.strPath.c_str(), Address32(refInfo.pImage.get())));
            return RAWDEVRESULT_ERROR;
        }
        refImage = refHolder.Get().get();
        if (bin) {
            int step = 0;
            refBinned = binning >= 1 ? Binned(*refImage, binning, &step) : nullptr;
            if (!refBinned) {
                if (step == 1 || step == 2)
                    WriteLog(1, format_c("%s：画像が構築できませんでした(SoftBinning:Ref) : %d", kCaption, step));
                else
                    WriteLog(1, format_c("%s：参照画像のソフトビニングができませんでした(%d)", kCaption,
                                         static_cast<int>(ref)));
                return RAWDEVRESULT_ERROR;
            }
        }
    } catch (const std::exception&) {
        WriteLog(1, format_c("%s：入力画像が読み込めませんでした(%d %s %u)", kCaption, static_cast<int>(ref),
                             refInfo.strPath.c_str(), Address32(refInfo.pImage.get())));
        return RAWDEVRESULT_ERROR;
    }
    CZylImage* refCorr = refBinned ? refBinned.get() : refImage;
    const int W = refImage->GetWidth(), H = refImage->GetHeight();

    for (CImgRawDevCompositImgInfo& info : in_) info.bComposited = 0;
    if (CheckAbort(1, kCaption)) return RAWDEVRESULT_ABORT;
    if (rect) *rect = lumivex::Rect{0, 0, W, H};

    double refMid = 0.0;
    if (motion) {
        // The binned copy carries the frame's own header; the frame's is read.
        const CHeader* header = refImage->GetHeader();
        if (!header || !header->GetMidDateTime(&refMid)) {
            WriteLog(1, format_c("%s：基準画像の露出中央時刻を取得できませんでした", kCaption));
            return RAWDEVRESULT_ERROR;
        }
    }

    CPrcStarAlignContext context(refCorr);
    int refCache = 1;
    (void)CRegistry::Read("PrcStarAlign", "RefCache", 1, &refCache, CRegistry::TYPE_INT);  // the default serves

    // The progress text: the caller's caption without its closing "...".
    std::string stem = caption;
    if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "...") == 0) stem.resize(stem.size() - 3);

    std::int64_t f = 0;
    for (std::int64_t k = 0; k < count; ++k) {
        const double percent = static_cast<double>(k) / static_cast<double>(count) * 100.0;
        const std::string text = caption.empty() ? format_c("位置合わせ中(%.0f%%)...", percent)
                                                 : format_c("%s(位置合わせ:%.0f%%)...", stem.c_str(), percent);
        (void)SendProgress(RAWDEVPROGRESS_COMPOSIT, text, k, count);  // the receiver's answer decides nothing
        if (CheckAbort(1, kCaption)) {
            if (failed) *failed = f;
            return RAWDEVRESULT_ABORT;
        }
        CImgRawDevCompositImgInfo& info = in_[static_cast<std::size_t>(k)];
        if (k == ref) {
            if (info.pPosX && info.pPosY && info.pPosRotate && info.pPosScale) {
                *info.pPosX = 0.0;
                *info.pPosY = 0.0;
                *info.pPosRotate = 0.0;
                *info.pPosScale = 1.0;
            }
            continue;
        }
        if (!info.pPosX || !info.pPosY || !info.pPosRotate || !info.pPosScale) {
            ++f;
            continue;
        }
        double mx = 0.0, my = 0.0, ma = 0.0, vx = 0.0, vy = 0.0;
        int w = 0, h = 0;
        bool ok = true;
        try {
            CRawDevIOImage holder;
            std::shared_ptr<CZylImage> binned;
            ok = ReadImage(&info, &holder) && holder.Get() && !holder.Get()->IsEmpty();
            if (ok && bin) {
                int step = 0;
                binned = binning >= 1 ? Binned(*holder.Get(), binning, &step) : nullptr;
                ok = binned != nullptr;
            }
            if (ok) {
                CZylImage* frame = holder.Get().get();
                CZylImage* corr = binned ? binned.get() : frame;
                w = frame->GetWidth();
                h = frame->GetHeight();
                if (measure) {
                    CPrcStarAlign align;
                    const int stored = align.GetRectSize();
                    align.SetRectSize(0);
                    ok = (refCache ? align.CalcBySinglePOC(corr, context, &mx, &my, bRotate ? &ma : nullptr)
                                   : align.CalcBySinglePOC(corr, refCorr, &mx, &my, bRotate ? &ma : nullptr)) != 0;
                    // The aligner stores its rectangle size when it goes; the
                    // user's setting is kept.
                    align.SetRectSize(stored);
                }
                if (ok && motion) {
                    double t = 0.0;
                    const CHeader* header = frame->GetHeader();
                    ok = header && header->GetMidDateTime(&t);
                    if (ok) {
                        double px = 0.0, py = 0.0;
                        CPrcShift shift;
                        shift.GetParamPerSec(&px, &py);
                        const double seconds = (refMid - t) * 24.0 * 60.0 * 60.0;
                        vx = px * seconds;
                        vy = py * seconds;
                    }
                }
            }
        } catch (const std::exception&) {
            // A frame whose images cannot be had (memory of the block store
            // included) only counts as not aligned.
            ok = false;
        }
        if (!ok) {
            ++f;
            continue;
        }
        // The measured shift is in binned pixels; the motion is in the
        // frame's own pixels and is not scaled.
        const double factor = bin ? static_cast<double>(binning) : 1.0;
        const double X = -mx * factor - vx;
        const double Y = vy - my * factor;
        const double R = -ma;
        const double S = 1.0;
        *info.pPosX = X;
        *info.pPosY = Y;
        *info.pPosRotate = R;
        *info.pPosScale = S;
        info.bComposited = 1;
        if (rect) {
            lumivex::Rect inner;
            if (CalcInnerRect({0, 0, w, h}, {0, 0, W, H}, X, Y, R, S, &inner)) *rect = Intersect(*rect, inner);
        }
        WriteLog(0, format_c(" -位置(%d : X:%f, Y:%f, R:%f, S:%f)", static_cast<int>(k), X, Y, R, S));
    }
    if (failed) *failed = f;
    if (f == 0 && rect)
        WriteLog(0, format_c(" -位置合わせによる余白(%d, %d, %d, %d)", rect->left, rect->top, W - rect->right,
                             H - rect->bottom));
    WriteLog(0, format_c("<%s：%s(%d/%d枚)>", kCaption, f == 0 ? "完了" : "失敗", static_cast<int>(count - f),
                         static_cast<int>(count)));
    return RAWDEVRESULT_OK;
}
