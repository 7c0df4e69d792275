// The easy-adjustment engine: constants, statuses, preparation and the
// incremental computation of a rectangle.
#include "qorbtc/ImgProcAdjust.h"

#include "qorbtc/FilterSpecialStandIn.h"
#include "qorimg/ImgFilterMisc.h"

#include "qorcim/ImageParameters.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgFilterSharp.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgSelfFlat.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>

namespace {

using lumivex::CRegistry;
using Const = CImgProcAdjust::tagParamConst;

// The base for both construction and registry reading. The record is value-initialised first, so a
// field without a line of its own here is zero.
void SetDefaultParamConst(Const* c) {
    *c = Const{};
    c->fColorLevelBalance_Ratio = 0.5;
    c->fColorLevelBalance_Offset = 1.0;
    c->fLevelAdjust_Min_RangeRatio = -0.25;
    c->fLevelAdjust_Max_RangeRatio = -0.75;
    c->fSelfFlatR = 0.2;
    c->fNoiseCut_R = 2.0;
    c->nNoiseCut_RLap = 3;
    c->nDdp_BlurType = 0;
    c->fDdp_EdgeWeight = 0.0;
    for (int i = 0; i < 3; ++i) c->nDdp_Mask[i] = i;
    c->fDdp_Edge_A = 3e-5;
    c->fDdp_Edge_B = 0.2;
    c->fToneCurve_Anchor_X = 0.2;
    c->fToneCurve_Anchor_YMax = 0.4;
    // Each row sums to 1, for example 1.316 - 0.027 - 0.289 = 1, so a pixel with three equal
    // channels comes out of the plain matrix product unchanged.
    const double m[3][3] = {{1.316, -0.027, -0.289}, {-0.324, 1.762, -0.438}, {0.085, -0.396, 1.311}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) c->mtxMtxColor_Matrix[r][k] = m[r][k];
    for (int i = 0; i < 3; ++i) {
        c->fStarSharpR[i] = 3.0;
        c->fStarSharpThreshold[i] = 0.01;
        c->fStarEnhanceR[i] = 3.0;
        c->fStarEnhanceThreshold[i] = 0.01;
    }
    c->bMBUSM_Threshold[0] = c->bMBUSM_Threshold[1] = 0;
    c->fMBUSM_Threshold[0] = 0.0;
    c->fMBUSM_Threshold[1] = 255.0;
    c->fMBUSM_ThresholdBuf[0] = c->fMBUSM_ThresholdBuf[1] = 0.0;
    c->bMBUSM_Brighter = 1;
    c->fMBUSM_Brighter = 100.0;
    c->nMBUSM_R_Band = 6;
    c->fMBUSM_R_A = 0.0062;
    c->fMBUSM_R_B = 1.0;
}

// The value already in the field doubles as the default, so the record must be filled by
// SetDefaultParamConst before it gets here.
void ReadDouble(const std::string& section, const char* name, double* value) {
    const double def = *value;
    (void)CRegistry::Read(section, name, def, value);  // a missing value leaves the default
}

// The registry call writes an int and the record holds an int32_t, so the value passes through a
// local. The type tells a number from a switch.
void ReadInt(const std::string& section, const char* name, std::int32_t* value, int type) {
    const int def = *value;
    int out = def;
    (void)CRegistry::Read(section, name, def, &out, type);  // a missing value leaves the default
    *value = out;
}

// Appends one digit, so i must stay within 0 to 9: "StarSharp_R_" with 2 gives "StarSharp_R_2".
std::string Indexed(const char* stem, int i) { return std::string(stem) + char('0' + i); }

// Equality group by group, in item order.
bool Same(const double* a, const double* b, int n) { return std::equal(a, a + n, b); }
bool Same(const std::int32_t* a, const std::int32_t* b, int n) { return std::equal(a, a + n, b); }

// Returns the earliest item whose constants differ, or -1. The tests must stay in item order,
// because the caller recomputes from the returned item onwards and a later item returned first
// would leave stale results before it. A constant added to the record needs a test here, or a
// change to it goes unnoticed. Comparison is exact, and a NaN differs even from itself.
int FirstDifferingItem(const Const& a, const Const& b) {
    if (a.fColorLevelBalance_Ratio != b.fColorLevelBalance_Ratio ||
        a.fColorLevelBalance_Offset != b.fColorLevelBalance_Offset)
        return IMGPROCADJUST_DISP_COLORLEVELBALANCE;
    if (a.fLevelAdjust_Min_RangeRatio != b.fLevelAdjust_Min_RangeRatio ||
        a.fLevelAdjust_Max_RangeRatio != b.fLevelAdjust_Max_RangeRatio)
        return IMGPROCADJUST_DISP_LEVELADJUST;
    if (a.fSelfFlatR != b.fSelfFlatR) return IMGPROCADJUST_DISP_SELFFLAT;
    if (a.fNoiseCut_R != b.fNoiseCut_R || a.nNoiseCut_RLap != b.nNoiseCut_RLap) return IMGPROCADJUST_DISP_NOISECUT;
    if (a.nDdp_BlurType != b.nDdp_BlurType || a.fDdp_EdgeWeight != b.fDdp_EdgeWeight ||
        !Same(a.nDdp_Mask, b.nDdp_Mask, 3) || a.fDdp_Edge_A != b.fDdp_Edge_A || a.fDdp_Edge_B != b.fDdp_Edge_B)
        return IMGPROCADJUST_DISP_DDP;
    if (a.fToneCurve_Anchor_X != b.fToneCurve_Anchor_X || a.fToneCurve_Anchor_YMax != b.fToneCurve_Anchor_YMax)
        return IMGPROCADJUST_DISP_TONECURVE;
    if (!Same(&a.mtxMtxColor_Matrix[0][0], &b.mtxMtxColor_Matrix[0][0], 9)) return IMGPROCADJUST_DISP_MTXCOLOR;
    if (!Same(a.fStarSharpR, b.fStarSharpR, 3) || !Same(a.fStarSharpThreshold, b.fStarSharpThreshold, 3))
        return IMGPROCADJUST_DISP_STARSHARP;
    if (!Same(a.fStarEnhanceR, b.fStarEnhanceR, 3) || !Same(a.fStarEnhanceThreshold, b.fStarEnhanceThreshold, 3))
        return IMGPROCADJUST_DISP_STARENHANCE;
    if (!Same(a.bMBUSM_Threshold, b.bMBUSM_Threshold, 2) || !Same(a.fMBUSM_Threshold, b.fMBUSM_Threshold, 2) ||
        !Same(a.fMBUSM_ThresholdBuf, b.fMBUSM_ThresholdBuf, 2) || a.bMBUSM_Brighter != b.bMBUSM_Brighter ||
        a.fMBUSM_Brighter != b.fMBUSM_Brighter || a.nMBUSM_R_Band != b.nMBUSM_R_Band || a.fMBUSM_R_A != b.fMBUSM_R_A ||
        a.fMBUSM_R_B != b.fMBUSM_R_B)
        return IMGPROCADJUST_DISP_MBUSM;
    return -1;
}

// Bit depth is not part of the shape; callers that need it equal compare GetBitsPixel themselves.
bool SameShape(const CZylImage& a, const CZylImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && a.GetPlanes() == b.GetPlanes();
}

// The engine keeps three level slots, so a fourth plane is ignored, while a one-plane image uses
// slot 0 alone.
int LevelPlanes(const CZylImage& image) { return std::min(image.GetPlanes(), 3); }

// Runs an operation of the processing library, whose object is its own
// destination, on an image the engine holds: the image's contents visit a
// worker of the operation's class and come back, so the engine's pointers
// keep their identity.
template <class Op, class F>
auto RunAs(CZylImage* image, F f) {
    Op worker;
    worker.Swap(image);
    // The destructor swaps the contents back on a normal return and when the operation throws. It
    // is declared after the worker and so destroyed before it, while the worker still holds the
    // image.
    struct Back {
        Op& w;
        CZylImage* i;
        ~Back() { w.Swap(i); }
    } back{worker, image};
    return f(worker);
}

}  // namespace

// --- Construction and constants ---

CImgProcAdjust::CImgProcAdjust() { Init(); }

// The intermediate images and the flat image are released here. The source and destination are
// plain pointers to the caller's images and are not deleted.
CImgProcAdjust::~CImgProcAdjust() {
    DeleteImage();
    m_pSelfFlatImage.reset();
}

// Serves the constructor and can also return a used engine to its starting state. The source and
// destination pointers are dropped without deleting what they point to, so SetImage has to be
// called again before PreDo or Do can work.
void CImgProcAdjust::Init() {
    m_pSrcImage = nullptr;
    m_pDstImage = nullptr;
    DeleteImage();
    m_Info.Init();
    // The empty section name below stops the reading after the defaults, so no registry access
    // happens here.
    tagParamConst defaults;
    (void)ReadRegistryParamConst(&defaults, std::string());  // a record is given: always 1
    m_ParamConst = defaults;
    for (int i = 0; i < 3; ++i) {
        m_fOrgLevelMin[i] = m_fOrgLevelMax[i] = 0.0;
        m_fSelfFlatAvr[i] = 0.0f;
        m_fDdp_Edge[i] = 0.0;
        m_fDdp_Min[i] = m_fDdp_Rng[i] = m_fDdp_Mul[i] = 0.0f;
        m_fStarSharpN[i] = m_fStarEnhanceMag[i] = 0.0;
    }
    m_pSelfFlatImage.reset();
    m_fNoiseCut_Threshold = 0.0;
    m_fDdp_A256 = 0.0f;
    for (double& r : m_fMBUSM_R) r = 0.0;
    m_nEffectMaxR.fill(0);
    ResetToneCurves();
    // This must follow m_Info.Init, since the statuses are derived from the parameters it resets.
    RecalcDispStatus(0);
    m_rectDisposeArea.fill(CRect{});
}

// Returns 0 just for a null record. The defaults go in first, so an entry that is absent keeps its
// default; the tests at the end then repair values that the computation could not use.
int CImgProcAdjust::ReadRegistryParamConst(tagParamConst* record, const std::string& section) {
    if (!record) return 0;
    SetDefaultParamConst(record);
    if (section.empty()) return 1;
    tagParamConst& c = *record;
    const std::string& s = section;
    ReadDouble(s, "ColorLevelBalance_Ratio", &c.fColorLevelBalance_Ratio);
    ReadDouble(s, "ColorLevelBalance_Offset", &c.fColorLevelBalance_Offset);
    ReadDouble(s, "LevelAdjust_Min_RangeRatio", &c.fLevelAdjust_Min_RangeRatio);
    ReadDouble(s, "LevelAdjust_Max_RangeRatio", &c.fLevelAdjust_Max_RangeRatio);
    ReadDouble(s, "SelfFlat_R", &c.fSelfFlatR);
    ReadDouble(s, "NoiseCut_R", &c.fNoiseCut_R);
    ReadInt(s, "NoiseCut_RLap", &c.nNoiseCut_RLap, CRegistry::TYPE_INT);
    ReadInt(s, "Ddp_BlurType", &c.nDdp_BlurType, CRegistry::TYPE_INT);
    ReadDouble(s, "Ddp_EdgeWeight", &c.fDdp_EdgeWeight);
    for (int i = 0; i < 3; ++i) ReadInt(s, Indexed("Ddp_BlurType", i).c_str(), &c.nDdp_Mask[i], CRegistry::TYPE_INT);
    ReadDouble(s, "Ddp_Edge_A", &c.fDdp_Edge_A);
    ReadDouble(s, "Ddp_Edge_B", &c.fDdp_Edge_B);
    ReadDouble(s, "ToneCurve_Anchor_X", &c.fToneCurve_Anchor_X);
    ReadDouble(s, "ToneCurve_Anchor_YMax", &c.fToneCurve_Anchor_YMax);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            // Names count rows and columns from 1, so r = 0 and k = 2 read "MtxColor_Matrix_A13".
            const std::string name = "MtxColor_Matrix_A" + std::string(1, char('1' + r)) + char('1' + k);
            ReadDouble(s, name.c_str(), &c.mtxMtxColor_Matrix[r][k]);
        }
    for (int i = 0; i < 3; ++i) ReadDouble(s, Indexed("StarSharp_R_", i).c_str(), &c.fStarSharpR[i]);
    for (int i = 0; i < 3; ++i) ReadDouble(s, Indexed("StarSharp_Threshold_", i).c_str(), &c.fStarSharpThreshold[i]);
    for (int i = 0; i < 3; ++i) ReadDouble(s, Indexed("StarEnhance_R_", i).c_str(), &c.fStarEnhanceR[i]);
    for (int i = 0; i < 3; ++i)
        ReadDouble(s, Indexed("StarEnhance_Threshold_", i).c_str(), &c.fStarEnhanceThreshold[i]);
    // Index 1 is the upper threshold and index 0 the lower. The lower one's switch and value are
    // not read, because PreDo sets both from the mode of the source.
    ReadInt(s, "MBUSM_Threshold_Max", &c.bMBUSM_Threshold[1], CRegistry::TYPE_BOOL);
    ReadDouble(s, "MBUSM_Threshold_Max_Val", &c.fMBUSM_Threshold[1]);
    ReadDouble(s, "MBUSM_Threshold_Min_Buf", &c.fMBUSM_ThresholdBuf[0]);
    ReadDouble(s, "MBUSM_Threshold_Max_Buf", &c.fMBUSM_ThresholdBuf[1]);
    ReadInt(s, "MBUSM_Brighter", &c.bMBUSM_Brighter, CRegistry::TYPE_BOOL);
    ReadDouble(s, "MBUSM_Brighter_Val", &c.fMBUSM_Brighter);
    ReadInt(s, "MBUSM_R_Band", &c.nMBUSM_R_Band, CRegistry::TYPE_INT);
    ReadDouble(s, "MBUSM_R_A", &c.fMBUSM_R_A);
    ReadDouble(s, "MBUSM_R_B", &c.fMBUSM_R_B);

    // The "not above 0" tests also catch a stored text that reads as NaN.
    if (!(c.fDdp_Edge_A > 0.0) || !(c.fDdp_Edge_B > 0.0)) {
        // The pair is replaced together: a stored A of -1 with a B of 0.3 gives 3e-5 and 0.2, not
        // a mix of stored and default values.
        c.fDdp_Edge_A = 3e-5;
        c.fDdp_Edge_B = 0.2;
    }
    // std::clamp lets a NaN through, because its comparisons are all false, so NaN has to be
    // caught first. A stored 1.7 becomes 1.0.
    c.fToneCurve_Anchor_X = std::isnan(c.fToneCurve_Anchor_X) ? 0.2 : std::clamp(c.fToneCurve_Anchor_X, 0.0, 1.0);
    c.fToneCurve_Anchor_YMax =
        std::isnan(c.fToneCurve_Anchor_YMax) ? 0.4 : std::clamp(c.fToneCurve_Anchor_YMax, 0.0, 1.0);
    // The count is held to 1 to 6: there are six radius slots, and PreDo divides by 2^n - 1, which
    // would be 0 for n = 0. A stored 9 becomes 6, and a stored 0 becomes 1.
    if (c.nMBUSM_R_Band > 6) c.nMBUSM_R_Band = 6;
    if (c.nMBUSM_R_Band <= 0) c.nMBUSM_R_Band = 1;
    if (!(c.fMBUSM_R_A > 0.0) || !(c.fMBUSM_R_B > 0.0)) {
        c.fMBUSM_R_A = 0.0062;
        c.fMBUSM_R_B = 1.0;
    }
    return 1;
}

// The item is written just when the records differ, so a caller must not read it after a result of
// 1.
int CImgProcAdjust::IsEqualParamConst(const tagParamConst& record, int* item) const {
    const int first = FirstDifferingItem(record, m_ParamConst);
    if (first < 0) return 1;
    if (item) *item = first;
    return 0;
}

// An equal record changes nothing, so finished results stay usable. Otherwise the first differing
// item and those after it are marked again, while the items before it keep their images.
void CImgProcAdjust::SetParamConst(const tagParamConst& record) {
    int first = -1;
    if (IsEqualParamConst(record, &first)) return;
    m_ParamConst = record;
    RecalcDispStatus(first);
}

// --- Images, parameters, statuses ---

void CImgProcAdjust::RecalcDispStatus(int fromItem) {
    // Items form a chain in which each reads the result of an earlier one, so a change at one item
    // invalidates it and everything after it. Those before it keep their status. An item at its
    // default setting becomes STATUS_DEFAULT and is skipped later; a negative start counts as 0.
    for (int i = std::max(0, fromItem); i < kItemCount; ++i)
        m_nDispStatus[std::size_t(i)] = m_Info.IsItemChanged(i) ? STATUS_TODO : STATUS_DEFAULT;
    // Without this the next unforced PreDo would return PREDO_RESULT_SKIPPED and Do would work
    // with old preparation values.
    m_bPreDoCompleted = 0;
}

int CImgProcAdjust::SetImage(CZylImage* source, CZylImage* destination) {
    // The source is read again after every slider change, so it must not be
    // the image the results are pasted into.
    if (!source || !destination || source->IsEmpty() || source == destination) return 0;
    // Both images stay the caller's and must outlive their use here; the engine keeps the bare
    // pointers.
    m_pSrcImage = source;
    m_pDstImage = destination;
    // PreDo changes the levels of the source while it works, so the originals are remembered here
    // for RestoreSourceLevel. Slots without a plane get 0: a one-plane source fills slot 0 and
    // leaves slots 1 and 2 at zero.
    for (int p = 0; p < 3; ++p) {
        const bool has = p < LevelPlanes(*source);
        m_fOrgLevelMin[p] = has ? source->GetLevelMin(p) : 0.0;
        m_fOrgLevelMax[p] = has ? source->GetLevelMax(p) : 0.0;
    }
    // A destination that already matches in shape and bit depth keeps its buffer and pixels;
    // otherwise it is emptied and made like the source.
    if (destination->IsEmpty() || !SameShape(*destination, *source) ||
        destination->GetBitsPixel() != source->GetBitsPixel()) {
        destination->Empty();
        if (!destination->Create(*source)) return 0;
    }
    RecalcDispStatus(0);
    return 1;
}

// Only the images go, not the statuses. PreDo makes the needed ones again and marks their items
// STATUS_TODO, but an unforced PreDo that counts as completed is skipped.
void CImgProcAdjust::DeleteImage() {
    for (auto& image : m_pDisposeImage) image.reset();
}

// SetCurrentAll gives the first changed item, negative when nothing changed. An unchanged set
// therefore leaves the statuses and the finished images alone.
void CImgProcAdjust::SetImgProcAdjustInfo(const CImgProcAdjustInfo& info) {
    const int first = m_Info.SetCurrentAll(&info);
    if (first >= 0) RecalcDispStatus(first);
}

// Do leaves items at STATUS_TODO, so one preparation can serve several rectangles. Call this after
// the last of them: from then on Do reuses the stored image of each such item without computing
// it, so its pixels must already cover what later calls need.
void CImgProcAdjust::DisposedDispStatus() {
    for (auto& s : m_nDispStatus)
        if (s == STATUS_TODO) s = STATUS_DONE;
}

// An index out of range falls back to the white balance item instead of producing an enum value
// that no item has.
eIMGPROCADJUST_DISP CImgProcAdjust::GetIMGPROCADJUST_DISP(int dispIndex) {
    if (dispIndex < 0 || dispIndex >= kItemCount) return IMGPROCADJUST_DISP_AUTOWHITEBALANCE;
    return eIMGPROCADJUST_DISP(dispIndex);
}

// Needs a source image; PreDo calls it after its own check for null.
void CImgProcAdjust::RestoreSourceLevel() {
    for (int p = 0; p < LevelPlanes(*m_pSrcImage); ++p)
        (void)m_pSrcImage->SetLevel(p, m_fOrgLevelMin[p], m_fOrgLevelMax[p]);  // level setters always succeed
}

// Gives the intermediate images and the destination the levels the source has at this moment, so
// when it is called decides whether they get the original or the adjusted ones. Images that are
// null or empty are passed over, and extra planes on either side are ignored.
void CImgProcAdjust::CopySourceLevel() {
    auto copy = [this](CZylImage* image) {
        if (!image || image->IsEmpty()) return;
        for (int p = 0; p < std::min(image->GetPlanes(), m_pSrcImage->GetPlanes()); ++p)
            (void)image->SetLevel(p, m_pSrcImage->GetLevelMin(p), m_pSrcImage->GetLevelMax(p));
    };
    for (auto& image : m_pDisposeImage) copy(image.get());
    copy(m_pDstImage);
}

// Every curve goes back to two end points, the second at (1, 1). MakeToneCurve inserts its points
// between them, so it must start from here or points from an earlier slider position would remain.
void CImgProcAdjust::ResetToneCurves() {
    for (SplinePoints& curve : m_aSplineArray) {
        curve.clear();
        tagSplinePoint a, b;
        a.kind = b.kind = 1;  // cubic segments, so shaped curves stay smooth
        b.x = b.y = 1.0;
        curve.push_back(a);
        curve.push_back(b);
    }
}

// Works in the source's levels, scaled to 0 to 1. With levels 0 to 1000, mode 100 and the default
// anchors, the anchor lies at 900 * 0.2 + 100 = 280, so x = 0.28. Its y is (180v + 280) / 1000:
// 0.28 at v = 0, on the diagonal, and 0.46 at v = 1. Returns 0 if no curve can be made.
int CImgProcAdjust::MakeToneCurve(double v) {
    ResetToneCurves();
    const double mode = SourceMode();
    const double g = m_pSrcImage->GetLevelMin(0), h = m_pSrcImage->GetLevelMax(0);
    double l = mode;
    // A mode at or above the upper level leaves no room for the anchor, so the curve is built from
    // the lower level instead.
    if (l >= h) l = g;
    const double range = h - g;
    // Written this way round so that a NaN range is refused too; the divisions below need a range
    // above 0.
    if (!(range > 0.0)) return 0;
    // Only the first curve is shaped; the others keep the straight line that ResetToneCurves gave
    // them.
    SplinePoints& c = m_aSplineArray[0];
    std::size_t at = 1;
    // A point on the diagonal at the mode pins the curve there, so the lift starts above the mode.
    // It moves the insert position on by one, which keeps the points in order of x. A mode at the
    // lower level would coincide with the first end point and gets no point.
    if (l > g) {
        tagSplinePoint o;
        o.kind = 1;
        o.x = o.y = (l - g) / range;
        c.insert(c.begin() + std::ptrdiff_t(at++), o);
    }
    const double a = (h - l) * m_ParamConst.fToneCurve_Anchor_X + l;
    tagSplinePoint anchor;
    anchor.kind = 1;
    anchor.x = (a - g) / range;
    anchor.y = (((h - l) * m_ParamConst.fToneCurve_Anchor_YMax + l - a) * v + a - g) / range;
    c.insert(c.begin() + std::ptrdiff_t(at), anchor);
    // The library's coefficient step accepts any curve; an anchor that falls
    // on a neighbouring point would leave the curve without coefficients, so
    // the natural spline itself decides.
    return CSpline::CalcSpline(&c);
}

// The result is on the same scale as the source's levels, which callers compare it with directly.
// The source's contents are in the worker during the call, so the source must not be read inside
// the lambda.
double CImgProcAdjust::SourceMode() {
    float mode = 0.0f;
    CRect* whole = nullptr;
    RunAs<CImgAutoLevel>(m_pSrcImage, [&](CImgAutoLevel& s) {
        s.GetMode(mode, nullptr, nullptr, 0, 0, whole);
        return 0;
    });
    return double(mode);
}

// --- Preparation ---

CImgProcAdjust::ePREDO_RESULT CImgProcAdjust::PreDo(int force) {
    // Force repeats the preparation even if nothing has changed since the last one that completed.
    if (!force && m_bPreDoCompleted) return PREDO_RESULT_SKIPPED;
    if (!m_pSrcImage || !m_pDstImage || m_pSrcImage->IsEmpty() || m_pDstImage->IsEmpty()) return PREDO_RESULT_ERROR;
    CZylImage& src = *m_pSrcImage;

    // Intermediate images; one that has to be made again has lost what it
    // held, so its item is computed again.
    for (int i = GetDispIndexPixelStart(); i <= GetDispIndexPixelEnd(); ++i) {
        // An item at its default takes no part in the chain and so needs no image, which saves one
        // full-size buffer for each unused item.
        if (m_nDispStatus[std::size_t(i)] == STATUS_DEFAULT) continue;
        auto& image = m_pDisposeImage[std::size_t(i)];
        try {
            if (!image) image = std::make_unique<CZylImage>();
        } catch (const std::bad_alloc&) {
            return PREDO_RESULT_ERROR;
        }
        if (image->IsEmpty() || !SameShape(*image, src) || image->GetBitsPixel() != src.GetBitsPixel()) {
            image->Empty();
            if (!image->Create(src)) return PREDO_RESULT_ERROR;
            m_nDispStatus[std::size_t(i)] = STATUS_TODO;
        }
    }

    // Levels are rebuilt from the originals on each preparation. Starting from already adjusted
    // levels would apply the sliders a second time.
    RestoreSourceLevel();
    CopySourceLevel();

    const auto status = [this](int item) { return m_nDispStatus[std::size_t(item)]; };
    const auto value = [this](int paramIndex) { return m_Info.GetParamInfoPtr(paramIndex)->dCurrent; };

    // Any status other than default counts here, STATUS_DONE included: the restore above has just
    // removed the effect of these items, so they must be applied again even when their own setting
    // did not change.
    if (status(IMGPROCADJUST_DISP_AUTOWHITEBALANCE) || status(IMGPROCADJUST_DISP_COLORLEVELBALANCE) ||
        status(IMGPROCADJUST_DISP_LEVELADJUST)) {
        if (status(IMGPROCADJUST_DISP_AUTOWHITEBALANCE)) {
            // The order matters: white balance sets the levels, the colour balance works on its
            // result, and the level adjustment then reads what both have left.
            switch (CImgProcAdjustInfo::ToAutoWhiteBalance(value(0))) {
                case AutoWhiteBalance::MODE:
                    RunAs<CImgAutoLevel>(&src, [](CImgAutoLevel& s) {
                        s.DoAutoWhiteBalanceByMode();
                        return 0;
                    });
                    break;
                case AutoWhiteBalance::MEAN:
                    RunAs<CImgAutoLevel>(&src, [](CImgAutoLevel& s) {
                        s.DoAutoWhiteBalanceByAvr();
                        return 0;
                    });
                    break;
                case AutoWhiteBalance::NONE: break;
            }
        }
        if (status(IMGPROCADJUST_DISP_COLORLEVELBALANCE)) {
            const double ratio = m_ParamConst.fColorLevelBalance_Ratio, offset = m_ParamConst.fColorLevelBalance_Offset;
            // With the default ratio 0.5 and offset 1.0, a slider at 0 gives a neutral factor of
            // 1.0, at 1 it gives 1.5 and at -1 it gives 0.5.
            const double r = ratio * value(1) + offset, g = ratio * value(2) + offset, b = ratio * value(3) + offset;
            RunAs<CImgColorLevelBalance>(&src, [&](CImgColorLevelBalance& s) {
                s.Do(r, g, b, 0);
                return 0;
            });
        }
        if (status(IMGPROCADJUST_DISP_LEVELADJUST)) {
            const double m = src.GetLevelMin(0), M = src.GetLevelMax(0);
            // The sliders move the limits by a share of the present range. With levels 100 to
            // 1100, default ratios and both sliders at 0.4, the shadow becomes 100 - 0.25 * 0.4 *
            // 1000 = 0 and the highlight 1100 - 0.75 * 0.4 * 1000 = 800. The maximum below keeps
            // the highlight from falling under the shadow.
            const double shadow = m + m_ParamConst.fLevelAdjust_Min_RangeRatio * value(4) * (M - m);
            const double highlight = M + m_ParamConst.fLevelAdjust_Max_RangeRatio * value(5) * (M - m);
            (void)src.SetLevel(-1, shadow, std::max(shadow, highlight));  // level setters always succeed
        }
        // The adjusted levels must be copied now, because the source gets its original ones back
        // at the end of the preparation.
        CopySourceLevel();
        // Every pixel result depends on the levels.
        for (auto& s : m_nDispStatus)
            if (s == STATUS_DONE) s = STATUS_TODO;
    }

    double modeOn255 = 0.0;
    if (status(IMGPROCADJUST_DISP_TONECURVE) == STATUS_TODO || status(IMGPROCADJUST_DISP_NOISECUT) == STATUS_TODO ||
        status(IMGPROCADJUST_DISP_MBUSM) == STATUS_TODO) {
        // Places the mode on a 0 to 255 scale within the current levels: levels 100 to 1100 and a
        // mode of 300 give 200 / 1000 * 255 = 51. A zero range gives 0 instead of a division by
        // zero, and NaN is caught before the clamp, which would let it pass.
        const double range = src.GetLevelMax(0) - src.GetLevelMin(0);
        const double t = range != 0.0 ? (SourceMode() - src.GetLevelMin(0)) / range * 255.0 : 0.0;
        modeOn255 = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 255.0);
    }

    for (int i = GetDispIndexPixelStart(); i <= GetDispIndexPixelEnd(); ++i) {
        if (status(i) != STATUS_TODO) continue;
        const double v = m_Info.GetParamInfoPtr(eIMGPROCADJUST_DISP(i))->dCurrent;
        switch (i) {
            case IMGPROCADJUST_DISP_SELFFLAT:
                // A fresh image for each preparation. If it cannot be filled it is dropped again,
                // and Do takes the null pointer as a sign to pass this item over.
                m_pSelfFlatImage = std::make_shared<CZylImage>();
                if (CImgSelfFlat::MakeFlatImage(m_ParamConst.fSelfFlatR, v, &src, m_pSelfFlatImage)) {
                    // Three averages are filled whatever the plane count: a one-plane source
                    // repeats the average of plane 0.
                    for (int p = 0; p < 3; ++p)
                        m_fSelfFlatAvr[p] = float(m_pSelfFlatImage->GetAvrGrayRaw(std::min(p, src.GetPlanes() - 1)));
                } else {
                    m_pSelfFlatImage.reset();
                }
                break;
            case IMGPROCADJUST_DISP_NOISECUT: m_fNoiseCut_Threshold = modeOn255; break;
            case IMGPROCADJUST_DISP_DDP: {
                // The edge grows with the image width: 5000 pixels give 5000 * 3e-5 + 0.2 = 0.35
                // with the default constants, and from 10000 pixels on the cap of 0.5 holds.
                const double edge =
                    std::clamp(src.GetWidth() * m_ParamConst.fDdp_Edge_A + m_ParamConst.fDdp_Edge_B, 0.0, 0.5);
                for (double& e : m_fDdp_Edge) e = edge;
                const double gains[3] = {1.0, 1.0, 1.0};
                (void)CImgFilterSpecial::DigitalDvlp1(  // a failure leaves the prepared values as they were
                    m_pDisposeImage[std::size_t(i)].get(), m_ParamConst.nDdp_BlurType, m_fDdp_Edge,
                    m_ParamConst.fDdp_EdgeWeight, gains, &src, m_fDdp_Min, m_fDdp_Rng, &m_fDdp_A256, m_fDdp_Mul,
                    nullptr, 0);
                break;
            }
            case IMGPROCADJUST_DISP_TONECURVE:
                if (!MakeToneCurve(v)) {
                    // This exit also has to give the source its own levels back, or the caller's
                    // image would keep the adjusted ones.
                    RestoreSourceLevel();
                    return PREDO_RESULT_ERROR;
                }
                break;
            case IMGPROCADJUST_DISP_STARSHARP:
                // A stronger slider gives a smaller value: 0 gives 12, 0.5 gives 6, and 1 would
                // give 0 but is held at 0.1.
                for (double& n : m_fStarSharpN) n = std::clamp(12.0 - 12.0 * v, 0.1, 12.0);
                break;
            case IMGPROCADJUST_DISP_STARENHANCE:
                for (double& m : m_fStarEnhanceMag) m = 3.0 * v;
                break;
            case IMGPROCADJUST_DISP_MBUSM: {
                const double w = src.GetWidth();
                const int n = m_ParamConst.nMBUSM_R_Band;
                // Radii spread from the constant B at the first band with steps that double. For a
                // width of 4000, six bands and the default constants, the factor is 24.8 / 63, or
                // about 0.394, so the first radius is 1.0, the second about 1.39 and the sixth
                // about 13.2. Bands beyond the count get 0.
                const double bands = std::pow(2.0, n) - 1.0;
                for (int k = 0; k < 6; ++k)
                    m_fMBUSM_R[k] = k < n
                                        ? std::max(0.0, w * m_ParamConst.fMBUSM_R_A / bands * (std::pow(2.0, k) - 1.0) +
                                                            m_ParamConst.fMBUSM_R_B)
                                        : 0.0;
                // The lower threshold is written into the constants themselves, where Do reads it,
                // so a value given through SetParamConst is replaced once this item is prepared.
                m_ParamConst.bMBUSM_Threshold[0] = 1;
                m_ParamConst.fMBUSM_Threshold[0] = modeOn255;
                break;
            }
            default: break;  // the colour matrix needs no preparation
        }
    }

    // Each item computes the margin that the items after it read.
    int sum = 0;
    // The walk runs backwards, so an item stores the sum of the radii after it before its own is
    // added. If just the noise cut with radius 3 and the last item with radius 20 are to be
    // computed, the last gets margin 0 and the noise cut 20. Finished items add nothing, as their
    // pixels are not computed again.
    for (int i = kItemCount - 1; i >= 0; --i) {
        if (status(i) != STATUS_TODO) continue;
        m_nEffectMaxR[std::size_t(i)] = sum;
        switch (i) {
            case IMGPROCADJUST_DISP_NOISECUT:
                sum += CImgFilterMisc::GetNoiseCutWithBrightness_nR(m_ParamConst.fNoiseCut_R,
                                                                    m_ParamConst.nNoiseCut_RLap, nullptr, nullptr);
                break;
            case IMGPROCADJUST_DISP_DDP:
                sum += m_ParamConst.nDdp_BlurType == 1 ? CImgFilterSpecial::GetDigitalDvlp_Mean_nR(m_fDdp_Edge[0])
                                                       : CFilterMatrix::GetGaussian_nR(m_fDdp_Edge[0]);
                break;
            case IMGPROCADJUST_DISP_STARSHARP:
                // One rectangle serves all the planes, so the largest of the three radii decides
                // the margin.
                sum += CFilterMatrix::GetGaussian_nR(
                    *std::max_element(m_ParamConst.fStarSharpR, m_ParamConst.fStarSharpR + 3));
                break;
            case IMGPROCADJUST_DISP_STARENHANCE:
                sum += CImgFilterSpecial::StarEnhanceFilter2_nR(
                    *std::max_element(m_ParamConst.fStarEnhanceR, m_ParamConst.fStarEnhanceR + 3));
                break;
            case IMGPROCADJUST_DISP_MBUSM:
                sum += CFilterMatrix::GetGaussian_nR(*std::max_element(m_fMBUSM_R, m_fMBUSM_R + 6));
                break;
            default: break;
        }
    }

    // The source ends with its original levels, while the intermediate images and the destination
    // keep the adjusted ones.
    RestoreSourceLevel();
    m_bPreDoCompleted = 1;
    return PREDO_RESULT_OK;
}

// --- Computation ---

int CImgProcAdjust::Do(const CRect* rect, std::uint32_t flags) {
    // Runs the chain over one rectangle and pastes the result. PreDo has to come first, since the
    // margins, thresholds, curves and images used here are its work. Returns 0 when images are
    // absent or the rectangle is empty after clamping, and then nothing is pasted.
    if (!m_pSrcImage || !m_pDstImage || m_pSrcImage->IsEmpty() || m_pDstImage->IsEmpty()) return 0;
    CZylImage& src = *m_pSrcImage;
    const int W = src.GetWidth(), H = src.GetHeight();
    CRect target{0, 0, W, H};
    if (rect) {
        // Corners may come in either order: left 50, top 40, right 10, bottom 20 becomes 10, 20,
        // 50, 40. The result is then cut to the image.
        target = {std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                  std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
        target = {std::clamp(target.left, 0, W), std::clamp(target.top, 0, H), std::clamp(target.right, 0, W),
                  std::clamp(target.bottom, 0, H)};
    }
    if (target.left >= target.right || target.top >= target.bottom) return 0;

    // A marked side moves inwards by the margin instead of outwards.
    const int top = (flags >> 24) & 0xFF, left = (flags >> 16) & 0xFF, right = (flags >> 8) & 0xFF,
              bottom = flags & 0xFF;
    for (int i = 0; i < kItemCount; ++i) {
        const int r = m_nEffectMaxR[std::size_t(i)];
        // With a margin of 8 and a target top of 100, the area starts at 92, or at 108 if the top
        // is marked. Marking both opposite sides can make the area empty, which the loop below
        // handles.
        CRect a{target.left + (left ? r : -r), target.top + (top ? r : -r), target.right + (right ? -r : r),
                target.bottom + (bottom ? -r : r)};
        m_rectDisposeArea[std::size_t(i)] = {std::clamp(a.left, 0, W), std::clamp(a.top, 0, H),
                                             std::clamp(a.right, 0, W), std::clamp(a.bottom, 0, H)};
    }

    // Every item that runs needs its image; PreDo makes them.
    for (int i = GetDispIndexPixelStart(); i <= GetDispIndexPixelEnd(); ++i) {
        // This also refuses a call made before PreDo, when images that the statuses ask for do not
        // exist yet. It runs before any pixel is computed, so a refusal leaves no partial result.
        const auto& image = m_pDisposeImage[std::size_t(i)];
        if (m_nDispStatus[std::size_t(i)] != STATUS_DEFAULT && (!image || image->IsEmpty() || !SameShape(*image, src)))
            return 0;
    }

    // Points to the latest result in the chain and starts at the source. An item at its default
    // leaves it alone, so the next item reads straight from the one before.
    CZylImage* input = &src;
    const tagParamConst& c = m_ParamConst;
    for (int i = GetDispIndexPixelStart(); i <= GetDispIndexPixelEnd(); ++i) {
        const int status = m_nDispStatus[std::size_t(i)];
        CZylImage* out = m_pDisposeImage[std::size_t(i)].get();
        if (status == STATUS_DEFAULT) continue;
        // A finished item is not computed again; its stored image simply becomes the input of the
        // next one.
        if (status == STATUS_DONE) {
            input = out;
            continue;
        }
        // A rectangle shrunk to nothing needs no pixel of this item; handed
        // to an operation it would mean the whole image.
        const CRect& area = m_rectDisposeArea[std::size_t(i)];
        if (area.left >= area.right || area.top >= area.bottom) {
            input = out;
            continue;
        }
        const double v = m_Info.GetParamInfoPtr(eIMGPROCADJUST_DISP(i))->dCurrent;
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&area);
        // Stays 0 unless a case reports success, so an item without a case is bypassed as well.
        int ok = 0;
        switch (i) {
            case IMGPROCADJUST_DISP_SELFFLAT:
                // Null when PreDo could not make the flat image; ok then stays 0 and the input
                // goes on unchanged.
                if (m_pSelfFlatImage)
                    ok = RunAs<CImgSelfFlat>(out, [&](CImgSelfFlat& d) {
                        d.Do(input, m_pSelfFlatImage, m_fSelfFlatAvr, &context);
                        return 1;
                    });
                break;
            case IMGPROCADJUST_DISP_NOISECUT:
                // The images were shaped like each other above: the cut is done.
                RunAs<CImgFilterMisc>(out, [&](CImgFilterMisc& d) {
                    d.NoiseCutWithBrightness(m_fNoiseCut_Threshold, c.fNoiseCut_R, v, c.nNoiseCut_RLap, input, &context,
                                             0);
                    return 0;
                });
                ok = 1;
                break;
            case IMGPROCADJUST_DISP_DDP:
                ok = CImgFilterSpecial::DigitalDvlpOnly(out, 1, input, v, c.nDdp_Mask, m_fDdp_Min, m_fDdp_Rng,
                                                        m_fDdp_A256, m_fDdp_Mul, &context, 0);
                break;
            case IMGPROCADJUST_DISP_TONECURVE:
                // The spline mapping reports no result of its own; it refuses
                // only images that the engine has shaped like each other.
                RunAs<CImgSplineInterpolation>(out, [&](CImgSplineInterpolation& d) {
                    return d.Do(std::span<const SplinePoints>(m_aSplineArray), input, &context, 0);
                });
                ok = 1;
                break;
            case IMGPROCADJUST_DISP_MTXCOLOR: {
                const tagMATRIX m{c.mtxMtxColor_Matrix[0][0], c.mtxMtxColor_Matrix[0][1], c.mtxMtxColor_Matrix[0][2],
                                  c.mtxMtxColor_Matrix[1][0], c.mtxMtxColor_Matrix[1][1], c.mtxMtxColor_Matrix[1][2],
                                  c.mtxMtxColor_Matrix[2][0], c.mtxMtxColor_Matrix[2][1], c.mtxMtxColor_Matrix[2][2]};
                ok = RunAs<CImgColorCorrect>(out, [&](CImgColorCorrect& d) {
                    return d.Do(&m, v, ToneOffset::NONE, 0.0f, 0, input, &context, 0);
                });
                break;
            }
            case IMGPROCADJUST_DISP_STARSHARP:
                ok = CImgFilterSpecial::StarSharpFilter(out, c.fStarSharpR, m_fStarSharpN, c.fStarSharpThreshold, 1,
                                                        input, &context, 0);
                break;
            case IMGPROCADJUST_DISP_STARENHANCE:
                ok = CImgFilterSpecial::StarEnhanceFilter2(out, c.fStarEnhanceR, m_fStarEnhanceMag,
                                                           c.fStarEnhanceThreshold, 0, input, &context, 0);
                break;
            case IMGPROCADJUST_DISP_MBUSM: {
                double w[6];
                // Bands beyond the count get weight 0, in step with the radius 0 that PreDo gave
                // them; the used ones share the slider value.
                for (int k = 0; k < 6; ++k) w[k] = k < c.nMBUSM_R_Band ? v : 0.0;
                RunAs<CImgFilterSharp>(out, [&](CImgFilterSharp& d) {
                    d.SubBandUnSharpMask(m_fMBUSM_R[0], w[0], m_fMBUSM_R[1], w[1], m_fMBUSM_R[2], w[2], m_fMBUSM_R[3],
                                         w[3], m_fMBUSM_R[4], w[4], m_fMBUSM_R[5], w[5], c.bMBUSM_Threshold[0],
                                         c.fMBUSM_Threshold[0], c.fMBUSM_ThresholdBuf[0], c.bMBUSM_Threshold[1],
                                         c.fMBUSM_Threshold[1], c.fMBUSM_ThresholdBuf[1], c.bMBUSM_Brighter,
                                         c.fMBUSM_Brighter, input, &context, 0);
                    return 0;
                });
                ok = 1;
                break;
            }
            default: break;
        }
        // A step that failed passes its input on unchanged rather than an
        // image it did not write.
        if (ok) input = out;
    }

    // A whole-image call pastes with a null rectangle. Otherwise the ordered and clamped target is
    // used, not the caller's own rectangle and not the wider areas that included margins.
    const CRect* pasteRect = rect ? &target : nullptr;
    // If each item is at its default or was bypassed, the input is still the source, so its pixels
    // return to the destination and undo an earlier adjustment.
    m_pDstImage->Paste(input, pasteRect);
    CommitHistory();
    return 1;
}

// Runs at the end of each successful Do, so also once per rectangle. It records the parameters
// that differ from their defaults and builds on the history of the source, not on what the
// destination held.
void CImgProcAdjust::CommitHistory() {
    lumivex::ImageParameters params;
    int count = 0;
    for (int i = 0; i < kParamCount; ++i) {
        const auto* info = m_Info.GetParamInfoPtr(i);
        // The comparison is exact, so even a tiny move of a slider away from its default is
        // recorded.
        if (info->dCurrent == info->dDefault) continue;
        ++count;
        // The first parameter is a choice rather than an amount, so it is stored as its enum
        // value; the rest are stored as numbers.
        if (i == 0)
            params.set(CImgProcAdjustInfo::GetHistoryName(i), CImgProcAdjustInfo::ToAutoWhiteBalance(info->dCurrent));
        else
            params.set(CImgProcAdjustInfo::GetHistoryName(i), info->dCurrent);
    }
    // With nothing changed there is no processing step to record, so the destination takes over
    // the history node of the source: by resetting its own history if it has one, or by creating
    // one from that node.
    if (count) {
        m_pDstImage->UnaryProcessingScope("easy_adjustment", m_pSrcImage, params).commit();
    } else if (m_pDstImage->History()) {
        m_pDstImage->History()->reset(m_pSrcImage->HistoryNode());
    } else {
        m_pDstImage->History() = lumivex::ZylImageProcHistory::create(m_pSrcImage->HistoryNode());
    }
}
