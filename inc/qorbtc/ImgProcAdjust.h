// The easy adjustments: eleven one-step adjustments applied in a fixed order
// to a developed image (automatic white balance, colour level balance,
// shadow and highlight level, self flat, noise cut, digital development,
// tone curve, colour matrix, star sharpening, star enhancement and the
// multi-band sharpness), their user parameters, their tuning constants and
// the incremental engine that the image-adjustment panel and the
// "easy_adjustment" operation drive.
//
// Rules shared by the engine's operations:
// - Items 0 to 2 change only the display levels of the source (temporarily:
//   the source's own levels are put back before PreDo returns, its pixels are
//   never written); items 3 to 10 compute pixels, each into an intermediate
//   image the engine owns, so that after a slider change only the items from
//   the first changed one on are computed again.
// - Rectangles are pixel rectangles with right and bottom exclusive.
// - Nothing throws and nothing is logged: failures are result codes (0, or
//   -1 for PreDo). One engine is used by one thread at a time; it holds no
//   lock of its own.
#pragma once

#include "qorbtc/Export.h"

#include "qorimg/Spline.h"
#include "qorimg/ZylImage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The adjustment items in the order they run; an item's display index (its
// place in the engine's tables) equals its value.
enum eIMGPROCADJUST_DISP : std::int32_t {
    IMGPROCADJUST_DISP_AUTOWHITEBALANCE = 0,
    IMGPROCADJUST_DISP_COLORLEVELBALANCE = 1,
    IMGPROCADJUST_DISP_LEVELADJUST = 2,
    IMGPROCADJUST_DISP_SELFFLAT = 3,
    IMGPROCADJUST_DISP_NOISECUT = 4,
    IMGPROCADJUST_DISP_DDP = 5,
    IMGPROCADJUST_DISP_TONECURVE = 6,
    IMGPROCADJUST_DISP_MTXCOLOR = 7,
    IMGPROCADJUST_DISP_STARSHARP = 8,
    IMGPROCADJUST_DISP_STARENHANCE = 9,
    IMGPROCADJUST_DISP_MBUSM = 10,
};

// The white-balance method of the "auto_white_balance" history parameter,
// registered as "AutoWhiteBalance". The slider's integer part selects it.
enum class AutoWhiteBalance : std::int32_t { NONE = 0, MODE = 1, MEAN = 2 };

class QORBTC_EXPORT CImgProcAdjustBase {
public:
    static constexpr int kItemCount = 11;
    static constexpr int kParamCount = 14;

    CImgProcAdjustBase() = default;
    virtual ~CImgProcAdjustBase() = default;

    // The display index of an item; -1 for a value that is not an item.
    static int ToDispIndex(eIMGPROCADJUST_DISP item);
    // The display index of a parameter's item; -1 outside 0 to 13.
    static int ToDispIndex(int paramIndex);
    // Item and slot of a parameter; 0 for an index outside 0 to 13 or a null
    // item pointer (the slot pointer may be null), else 1.
    static int ToIMGPROCADJUST_DISPAndType(int paramIndex, eIMGPROCADJUST_DISP* item, int* slot);
};

// The user's parameters: one group of three slots per item, slot s holding
// the item's parameter of type s. Fourteen of the thirty-three slots are
// used; the others stay zero and always compare equal.
class QORBTC_EXPORT CImgProcAdjustInfo : public CImgProcAdjustBase {
public:
    struct tagParamInfo {
        double dCurrent = 0.0;
        double dDefault = 0.0;
        double dMin = 0.0;
        double dMax = 0.0;
        std::string strRegName;
    };

    CImgProcAdjustInfo();
    CImgProcAdjustInfo(const CImgProcAdjustInfo& other) = default;
    CImgProcAdjustInfo& operator=(const CImgProcAdjustInfo& other) = default;
    ~CImgProcAdjustInfo() override = default;

    // Every slot zeroed, then the fourteen parameters given their default
    // (as current and default), range and name.
    void Init();
    void SetDefaultAll();
    // 1 when every slot's current value equals its default.
    [[nodiscard]] int IsEqualDefault() const;
    // Takes each of the fourteen current values of `other` that differs; the
    // display index of the first parameter (in index order) that changed, -1
    // when none changed or `other` is null.
    int SetCurrentAll(const CImgProcAdjustInfo* other);
    // 1 when the fourteen current values equal those of `other`; 0 when one
    // differs or `other` is null.
    [[nodiscard]] int IsEqualCurrentAll(const CImgProcAdjustInfo* other) const;
    static int GetCountForIndexParam() { return kParamCount; }
    // The record of a parameter; null outside 0 to 13.
    tagParamInfo* GetParamInfoPtr(int paramIndex);
    const tagParamInfo* GetParamInfoPtr(int paramIndex) const;
    // The first record of an item's group; null for a value that is not an
    // item.
    tagParamInfo* GetParamInfoPtr(eIMGPROCADJUST_DISP item);
    const tagParamInfo* GetParamInfoPtr(eIMGPROCADJUST_DISP item) const;

    // 1 when a used slot of the item's group is off its default.
    [[nodiscard]] int IsItemChanged(int dispIndex) const;
    // The history name of a parameter ("auto_white_balance", "red", ...);
    // empty outside 0 to 13.
    static const std::string& GetHistoryName(int paramIndex);
    // The white-balance method of a slider value: its integer part 1 the
    // mode, 2 the mean, anything else none.
    static AutoWhiteBalance ToAutoWhiteBalance(double value);

private:
    std::array<std::array<tagParamInfo, 3>, kItemCount> m_Info{};
};

class QORBTC_EXPORT CImgProcAdjust : public CImgProcAdjustBase {
public:
    // The constants that tune the adjustments (registry section
    // "PanelProcFrame" for the panel and the operation).
    struct tagParamConst {
        double fColorLevelBalance_Ratio;
        double fColorLevelBalance_Offset;
        double fLevelAdjust_Min_RangeRatio;
        double fLevelAdjust_Max_RangeRatio;
        double fSelfFlatR;
        double fNoiseCut_R;
        std::int32_t nNoiseCut_RLap;
        std::int32_t nDdp_BlurType;  // 0 Gaussian, 1 mean
        double fDdp_EdgeWeight;
        std::int32_t nDdp_Mask[3];
        double fDdp_Edge_A;
        double fDdp_Edge_B;
        double fToneCurve_Anchor_X;
        double fToneCurve_Anchor_YMax;
        double mtxMtxColor_Matrix[3][3];  // by rows
        double fStarSharpR[3];
        double fStarSharpThreshold[3];
        double fStarEnhanceR[3];
        double fStarEnhanceThreshold[3];
        std::int32_t bMBUSM_Threshold[2];  // lower (set by PreDo), upper
        double fMBUSM_Threshold[2];        // on the 0..255 display scale
        double fMBUSM_ThresholdBuf[2];
        std::int32_t bMBUSM_Brighter;
        double fMBUSM_Brighter;
        std::int32_t nMBUSM_R_Band;  // 1 to 6
        double fMBUSM_R_A;
        double fMBUSM_R_B;
    };

    enum ePREDO_RESULT : std::int32_t {
        PREDO_RESULT_ERROR = -1,  // no source or destination, an image not made, the tone curve not computed
        PREDO_RESULT_OK = 0,
        PREDO_RESULT_SKIPPED = 1,  // already prepared and not forced
    };

    // Item status: at its default (skipped), to be computed, computed and
    // current.
    enum : std::int32_t { STATUS_DEFAULT = 0, STATUS_TODO = 1, STATUS_DONE = 2 };

    CImgProcAdjust();
    CImgProcAdjust(const CImgProcAdjust&) = delete;
    CImgProcAdjust& operator=(const CImgProcAdjust&) = delete;
    ~CImgProcAdjust() override;

    // Forgets the images, deletes the intermediate images, resets the
    // parameters and loads the default constants.
    void Init();

    // --- Constants ---

    // The defaults, then (section not empty) the stored values of that
    // section, with the edge, anchor, band and radius rules applied. 0 for a
    // null record, else 1. The engine's own constants do not change.
    static int ReadRegistryParamConst(tagParamConst* record, const std::string& section);
    tagParamConst GetParamConst() const { return m_ParamConst; }
    // 1 when equal group by group; else 0 and the display index of the first
    // differing group in `item` (when given).
    [[nodiscard]] int IsEqualParamConst(const tagParamConst& record, int* item) const;
    // Takes a differing record and recomputes the statuses from its first
    // differing item on.
    void SetParamConst(const tagParamConst& record);

    // --- Images and parameters ---

    // 0 when either image is null, the source is empty or is the
    // destination, or the destination cannot be made like the source. Neither image is owned; both must
    // outlive the engine's use of them.
    [[nodiscard]] int SetImage(CZylImage* source, CZylImage* destination);
    void DeleteImage();
    CImgProcAdjustInfo GetImgProcAdjustInfo() const { return m_Info; }
    void SetImgProcAdjustInfo(const CImgProcAdjustInfo& info);

    // --- Running ---

    [[nodiscard]] ePREDO_RESULT PreDo(int force);
    // Computes the rectangle (null: the whole image) into the destination.
    // The flag bytes (top bits 24-31, left 16-23, right 8-15, bottom 0-7)
    // mark sides that the items' rectangles shrink by their radius instead
    // of widening. 1 done; 0 for a missing image or an empty rectangle.
    [[nodiscard]] int Do(const CRect* rect, std::uint32_t flags);
    // Every item to be computed becomes computed and current.
    void DisposedDispStatus();

    static int GetDisposeImageCount() { return kItemCount; }
    // The caller keeps the index within 0 to 10.
    CZylImage* GetDisposeImage(int dispIndex) const { return m_pDisposeImage[std::size_t(dispIndex)].get(); }
    static int GetDispIndexPixelStart() { return IMGPROCADJUST_DISP_SELFFLAT; }
    static int GetDispIndexPixelEnd() { return IMGPROCADJUST_DISP_MBUSM; }
    // 0 for an index outside 0 to 10.
    static eIMGPROCADJUST_DISP GetIMGPROCADJUST_DISP(int dispIndex);

    // The whole state as a fixed-layout text.
    std::string GetStringParamInfo() const;

    // Read-only views for the panel and diagnosis.
    int GetDispStatus(int dispIndex) const { return m_nDispStatus[std::size_t(dispIndex)]; }
    int GetEffectMaxR(int dispIndex) const { return m_nEffectMaxR[std::size_t(dispIndex)]; }
    const CRect& GetDisposeArea(int dispIndex) const { return m_rectDisposeArea[std::size_t(dispIndex)]; }
    int IsPreDoCompleted() const { return m_bPreDoCompleted; }
    const SplinePoints& GetSplineArray(int curve) const { return m_aSplineArray[std::size_t(curve)]; }
    double GetNoiseCutThreshold() const { return m_fNoiseCut_Threshold; }

private:
    void RecalcDispStatus(int fromItem);
    void RestoreSourceLevel();
    void CopySourceLevel();
    void ResetToneCurves();
    [[nodiscard]] int MakeToneCurve(double strength);
    // The source's histogram mode of plane 0, raw scale.
    double SourceMode();
    void CommitHistory();

    CZylImage* m_pSrcImage = nullptr;
    CZylImage* m_pDstImage = nullptr;
    std::array<std::unique_ptr<CZylImage>, kItemCount> m_pDisposeImage;
    CImgProcAdjustInfo m_Info;
    tagParamConst m_ParamConst{};
    double m_fOrgLevelMin[3]{};
    double m_fOrgLevelMax[3]{};
    std::array<std::int32_t, kItemCount> m_nEffectMaxR{};
    std::shared_ptr<CZylImage> m_pSelfFlatImage;
    float m_fSelfFlatAvr[3]{};
    double m_fNoiseCut_Threshold = 0.0;
    double m_fDdp_Edge[3]{};
    float m_fDdp_Min[3]{};
    float m_fDdp_Rng[3]{};
    float m_fDdp_A256 = 0.0f;
    float m_fDdp_Mul[3]{};
    std::array<SplinePoints, 4> m_aSplineArray;
    double m_fStarSharpN[3]{};
    double m_fStarEnhanceMag[3]{};
    double m_fMBUSM_R[6]{};
    std::array<std::int32_t, kItemCount> m_nDispStatus{};
    std::int32_t m_bPreDoCompleted = 0;
    std::array<CRect, kItemCount> m_rectDisposeArea{};
};
