// The engine's state as a fixed-layout text, so that two states compare line
// by line. Numbers are written in the "C" locale; addresses as sixteen
// upper-case hex digits, a missing image as 0x0000000000000000, whatever the
// C library's own pointer form would give.
#include "qorbtc/ImgProcAdjust.h"

#include "platform/CLocaleText.h"

#include <cstdint>

using lumivex::text::format_c;

namespace {

// Writes the engine's members into one string, section by section in a fixed order: the images,
// the intermediate image of each item, the parameters, the constants, the values prepared for a
// run, and then status and areas. Small helpers format the parts that recur, such as an address,
// an image or a triple of numbers, and GetStringParamInfo appends their text. Labels, spacing and
// order are part of the result, since reports are compared as text; changing one makes new reports
// differ from stored ones.
std::string Address(const void* p) {
    // The pointer passes through uintptr_t to unsigned long long because that is the type %llX
    // expects. The 016 pads with zeros, so 0x1A2B is written as 0x0000000000001A2B.
    return format_c("0x%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
}

// Appends to s and keeps what is already there. The pointer line is written in every case, so a
// report shows whether an image was set at all.
void ImageLines(std::string& s, const CZylImage* image) {
    s += " Pointer\t: " + Address(image) + "\n";
    // The null test has to come first, as IsEmpty is called through the pointer. A missing or
    // empty image ends after its pointer line.
    if (!image || image->IsEmpty()) return;
    s += format_c(" Bit\t\t: %d\n", int(image->GetBitsPixel()));
    s += format_c(" Width\t\t: %d\n", image->GetWidth());
    s += format_c(" Height\t\t: %d\n", image->GetHeight());
    s += format_c(" Planes\t\t: %d\n", image->GetPlanes());
    // One line per plane, so a three-plane image adds Level[0] to Level[2] and a single-plane one
    // only Level[0].
    for (int p = 0; p < image->GetPlanes(); ++p)
        s += format_c(" Level[%d]\t: %f, %f, %f\n", p, image->GetLevelMin(p), image->GetLevelMax(p),
                      image->GetLevelGamma(p));
}

// Reads v[0] to v[2], so the caller must pass an array of at least three values.
std::string Three(const char* name, const double* v) { return format_c(" %s = %f, %f, %f\n", name, v[0], v[1], v[2]); }

// The overload for float arrays. It widens the values and uses the same format, so a member's line
// looks the same whether it holds float or double.
std::string Three(const char* name, const float* v) {
    return format_c(" %s = %f, %f, %f\n", name, double(v[0]), double(v[1]), double(v[2]));
}

}  // namespace

// Reports the members as they stand and changes none of them. No preparation is started here, so
// the values under ParamPreDo are whatever the engine holds at the moment of the call.
std::string CImgProcAdjust::GetStringParamInfo() const {
    std::string s;
    s += "****************************************\n";
    s += "* CImgProcAdjust Parameter Information *\n";
    s += "****************************************\n";
    s += "\n";

    s += "***** SrcImage *****\n";
    ImageLines(s, m_pSrcImage);
    s += "\n***** DstImage *****\n";
    ImageLines(s, m_pDstImage);

    s += "\n***** DisposeImage *****\n";
    for (int i = 0; i < kItemCount; ++i) {
        // Only a borrowed pointer for this pass of the loop; ownership stays with m_pDisposeImage.
        const CZylImage* image = m_pDisposeImage[std::size_t(i)].get();
        // The width of two keeps the columns aligned: item 3 is written as [ 3] and item 10 as
        // [10].
        s += format_c(" [%2d] Pointer\t: ", i) + Address(image) + "\n";
        if (!image) continue;
        // Unlike in ImageLines, an image that exists but is empty still gets its size lines; only
        // its level lines are left out.
        s += format_c(" \tBit\t\t\t: %d\n", int(image->GetBitsPixel()));
        s += format_c(" \tWidth\t\t: %d\n", image->GetWidth());
        s += format_c(" \tHeight\t\t: %d\n", image->GetHeight());
        s += format_c(" \tPlanes\t\t: %d\n", image->GetPlanes());
        if (image->IsEmpty()) continue;
        for (int p = 0; p < image->GetPlanes(); ++p)
            s += format_c(" \tLevel[%d]\t: %f, %f, %f\n", p, image->GetLevelMin(p), image->GetLevelMax(p),
                          image->GetLevelGamma(p));
    }

    s += "\n***** ImgProcAdjustInfo *****\n";
    // Runs by parameter index, not display index, so an item with several slots takes several
    // lines: indices 1 to 3 are the three slots of COLORLEVELBALANCE. The first number in the
    // round brackets is the enum's own value, which need not equal the display index.
    for (int i = 0; i < kParamCount; ++i) {
        eIMGPROCADJUST_DISP item = IMGPROCADJUST_DISP_AUTOWHITEBALANCE;
        int slot = 0;
        (void)ToIMGPROCADJUST_DISPAndType(i, &item, &slot);  // every index here is valid
        // Used without a null test because i stays below kParamCount, the range for which
        // GetParamInfoPtr returns an entry.
        const auto* info = m_Info.GetParamInfoPtr(i);
        s += format_c(" [%2d (%2d, %2d)] Current = %f, Default = %f, Min = %f, Max = %f, RegName = %s\n", i, int(item),
                      slot, info->dCurrent, info->dDefault, info->dMin, info->dMax, info->strRegName.c_str());
    }

    const tagParamConst& c = m_ParamConst;
    s += "\n***** ParamConst *****\n";
    // %f writes six decimals, so 0.1234567 appears as 0.123457. Two states that differ only beyond
    // the sixth decimal give the same line.
    s += format_c(" fColorLevelBalance_Ratio = %f\n", c.fColorLevelBalance_Ratio);
    s += format_c(" fColorLevelBalance_Offset = %f\n", c.fColorLevelBalance_Offset);
    s += format_c(" fLevelAdjust_Min_RangeRatio = %f\n", c.fLevelAdjust_Min_RangeRatio);
    s += format_c(" fLevelAdjust_Max_RangeRatio = %f\n", c.fLevelAdjust_Max_RangeRatio);
    s += format_c(" fSelfFlatR = %f\n", c.fSelfFlatR);
    s += format_c(" fNoiseCut_R = %f\n", c.fNoiseCut_R);
    s += format_c(" nNoiseCut_RLap = %d\n", c.nNoiseCut_RLap);
    s += format_c(" nDdp_BlurType = %d\n", c.nDdp_BlurType);
    s += format_c(" fDdp_EdgeWeight = %f\n", c.fDdp_EdgeWeight);
    s += format_c(" nDdp_Mask = %d, %d, %d\n", c.nDdp_Mask[0], c.nDdp_Mask[1], c.nDdp_Mask[2]);
    s += format_c(" fDdp_Edge_A = %f\n", c.fDdp_Edge_A);
    s += format_c(" fDdp_Edge_B = %f\n", c.fDdp_Edge_B);
    s += format_c(" fToneCurve_Anchor_X = %f\n", c.fToneCurve_Anchor_X);
    s += format_c(" fToneCurve_Anchor_YMax = %f\n", c.fToneCurve_Anchor_YMax);
    // The label counts rows from 1 while the array counts from 0, so row 0 is written as
    // mtxMtxColor_Matrix[1X].
    for (int r = 0; r < 3; ++r)
        s += format_c(" mtxMtxColor_Matrix[%dX] = %f, %f, %f\n", r + 1, c.mtxMtxColor_Matrix[r][0],
                      c.mtxMtxColor_Matrix[r][1], c.mtxMtxColor_Matrix[r][2]);
    s += Three("fStarSharpR", c.fStarSharpR);
    s += Three("fStarSharpThreshold", c.fStarSharpThreshold);
    s += Three("fStarEnhanceR", c.fStarEnhanceR);
    s += Three("fStarEnhanceThreshold", c.fStarEnhanceThreshold);
    s += format_c(" bMBUSM_Threshold = %d, %d\n", c.bMBUSM_Threshold[0], c.bMBUSM_Threshold[1]);
    s += format_c(" fMBUSM_Threshold = %f, %f\n", c.fMBUSM_Threshold[0], c.fMBUSM_Threshold[1]);
    s += format_c(" fMBUSM_ThresholdBuf = %f, %f\n", c.fMBUSM_ThresholdBuf[0], c.fMBUSM_ThresholdBuf[1]);
    s += format_c(" bMBUSM_Brighter = %d\n", c.bMBUSM_Brighter);
    s += format_c(" fMBUSM_Brighter = %f\n", c.fMBUSM_Brighter);
    s += format_c(" nMBUSM_R_Band = %d\n", c.nMBUSM_R_Band);
    s += format_c(" fMBUSM_R_A = %f\n", c.fMBUSM_R_A);
    s += format_c(" fMBUSM_R_B = %f\n", c.fMBUSM_R_B);

    s += "\n***** ParamSrcImage *****\n";
    s += Three("fOrgLevelMin", m_fOrgLevelMin);
    s += Three("fOrgLevelMax", m_fOrgLevelMax);

    s += "\n***** ParamPreDo *****\n";
    // The index is the item's display index, the same one used for the DisposeImage, DispStatus
    // and DisposeArea lines, so the entries of one item can be matched across the sections.
    for (int i = 0; i < kItemCount; ++i) s += format_c(" [%2d] nEffectMaxR = %d\n", i, m_nEffectMaxR[std::size_t(i)]);
    s += format_c(" fNoiseCut_Threshold = %f\n", m_fNoiseCut_Threshold);
    s += Three("fDdp_Edge", m_fDdp_Edge);
    s += Three("fDdp_Min", m_fDdp_Min);
    s += Three("fDdp_Rng", m_fDdp_Rng);
    s += format_c(" fDdp_A256 = %f\n", double(m_fDdp_A256));
    s += Three("fDdp_Mul", m_fDdp_Mul);
    // Each curve adds as many lines as it has points, and an empty one adds none. The length of
    // the report therefore depends on the curves, and a missing line here means a missing point.
    for (std::size_t i = 0; i < m_aSplineArray.size(); ++i) {
        const SplinePoints& curve = m_aSplineArray[i];
        for (std::size_t j = 0; j < curve.size(); ++j) {
            const tagSplinePoint& p = curve[j];
            // The labels are not the member names: uiDispose shows kind, fS shows ddy, fU shows
            // dy, and fA2 and fA3 show c2 and c3. The order of the arguments must keep to that
            // pairing.
            s += format_c(
                " aSplineArray[%d][%d] : Point = (%f, %f), uiDispose = %u, fS = %f, fU = %f, fA2 = %f, "
                "fA3 = %f\n",
                int(i), int(j), p.x, p.y, unsigned(p.kind), p.ddy, p.dy, p.c2, p.c3);
        }
    }
    s += Three("fStarSharpN", m_fStarSharpN);
    s += Three("fStarEnhanceMag", m_fStarEnhanceMag);
    s += format_c(" fMBUSM_R = %f, %f, %f, %f, %f, %f\n", m_fMBUSM_R[0], m_fMBUSM_R[1], m_fMBUSM_R[2], m_fMBUSM_R[3],
                  m_fMBUSM_R[4], m_fMBUSM_R[5]);

    s += "\n***** DispStatus *****\n";
    for (int i = 0; i < kItemCount; ++i) s += format_c(" [%2d]:%d\n", i, m_nDispStatus[std::size_t(i)]);

    s += "\n***** PreDoCompleted *****\n";
    s += format_c(" bPreDoCompleted = %d\n", m_bPreDoCompleted);

    s += "\n***** DisposeArea *****\n";
    for (int i = 0; i < kItemCount; ++i) {
        const CRect& r = m_rectDisposeArea[std::size_t(i)];
        // Corners are written as left, top and then right, bottom: a rectangle with left 10, top
        // 20, right 110 and bottom 220 gives (10, 20)-(110, 220).
        s += format_c(" rectDisposeArea[%2d] = (%d, %d)-(%d, %d)\n", i, r.left, r.top, r.right, r.bottom);
    }
    s += "\n";
    return s;
}
