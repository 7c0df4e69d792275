// The records that the batch development passes around: the development
// settings of one light frame, the run record with its images, the frame
// record of the engine, the frame holder and the master-making parameters,
// with the result codes and kinds that every stage shares.
//
// Every record is a value: copies are member-wise, strings are copied by
// value and images (std::shared_ptr<CZylImage>) shared by reference count.
// The records validate nothing; the development checks its own arguments.
#pragma once

#include "qorbtc/Export.h"

#include "platform/WinTypes.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ZylImage.h"
#include "qorios/WriteParam.h"

#include <cstdint>
#include <memory>
#include <string>

// The result of every development, master-making and composite step.
enum eRAWDEVRESULT : std::int32_t {
    RAWDEVRESULT_ERROR = -1,  // the reason is in the log as an error line
    RAWDEVRESULT_OK = 0,
    RAWDEVRESULT_ABORT = 1,     // the caller's abort flag was seen
    RAWDEVRESULT_NOMEMORY = 2,  // a work or result image could not be made
};

enum eRAWDEV_IMG_TYPE : std::int32_t {
    RAWDEV_IMG_LIGHT = 0,
    RAWDEV_IMG_DARK = 1,
    RAWDEV_IMG_FLAT = 2,
    RAWDEV_IMG_FLATDARK = 3,
    RAWDEV_IMG_PIXELMAPPING = 4,
};

enum eRAWDEV_IMG_IO : std::int32_t {
    RAWDEV_IMG_IO_FILE = 0,
    RAWDEV_IMG_IO_POINTER = 1,  // an image held in memory
    RAWDEV_IMG_IO_DARKLIBRARY = 2,
    RAWDEV_IMG_IO_TEMPFILE = 3,
};

enum eRAWDEVPROGRESS_TYPE : std::int32_t {
    RAWDEVPROGRESS_DEVELOP = 1,
    RAWDEVPROGRESS_DEVELOPALL = 2,
    RAWDEVPROGRESS_COMPOSIT = 3,
};

// The single-frame development's work images: SRC holds the latest result
// and feeds the current step, DST is what the step writes.
enum eRAWDEVDISPOSE_DISP_IMG : std::int32_t {
    RAWDEVDISPOSE_DISP_IMG_SRC = 0,
    RAWDEVDISPOSE_DISP_IMG_DST = 1,
};

// How one light frame is developed.
class QORBTC_EXPORT CImgRawDevParam {
public:
    CImgRawDevParam();
    CImgRawDevParam(const CImgRawDevParam&) = default;
    CImgRawDevParam& operator=(const CImgRawDevParam&) = default;
    virtual ~CImgRawDevParam() = default;

    void Init();

    // 0 all steps; 1 calibration only; 2 development only.
    std::int32_t nDisposeMode;
    std::int32_t bDarkProtectedMinusCount;
    double dFlatGamma;   // 0.0 or below: no flat gamma
    double dFlatOffset;  // a fraction (shown as a percentage)
    std::int32_t bFlatDarkProtectedMinusCount;
    double dHot;   // 0.0 to 1.0; 0.0 off
    double dCool;  // 0.0 to 1.0; 0.0 off
    std::int32_t bCoolImageCorrect;
    std::int32_t nCFABayer;      // 0 automatic, 1 to 4
    std::int32_t nCFAHoneyComb;  // 0 automatic, 11 to 14
    // Monochrome is the brightness switch, WBGainValue the gain source.
    tagImgRawToRgb_InterfaceDevParam devParam;
    std::string strThumbnailFile;  // UTF-8; empty: the light frame's own file
    std::int32_t nLevelMethod;     // 0 none, 1 automatic, else manual
    std::int32_t bLevelColorAdjust;
    std::int32_t nManualLevelMethod;  // CImgAutoLevel::Method, indexes the arrays
    double dManualLevelMin[4];
    double dManualLevelMax[4];
    std::int32_t bManualLevelPlane[4];
    std::int32_t nAutoWhiteBalanceMethod;  // 1 by the mode, 2 by the mean, else none
    std::int32_t bAutoStretch;
    std::int32_t bASBackGroundAreaAuto;
    lumivex::Rect rcASBackGroundArea;
    std::int32_t nASCrop;
    double dASFilter[3];
};

// One development run: the settings and its images.
class QORBTC_EXPORT CImgRawDevDisposeParam : public CImgRawDevParam {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;

    CImgRawDevDisposeParam();
    CImgRawDevDisposeParam(const CImgRawDevDisposeParam&) = default;
    CImgRawDevDisposeParam& operator=(const CImgRawDevDisposeParam&) = default;
    // The settings only; the images, flat statistics and region stay.
    CImgRawDevDisposeParam& operator=(const CImgRawDevParam& settings);
    ~CImgRawDevDisposeParam() override;

    // Releases the images and clears the statistics and the region; the
    // settings stay as they are.
    void Init();

    ImagePtr pSrcImage;  // never changed by the development
    ImagePtr pDarkImage;
    ImagePtr pFlatImage;
    ImagePtr pPixelMappingImage;
    ImagePtr pCoolImage;
    ImagePtr pDstImage;  // made by the caller (empty is fine)
    float fFlatAvr[3];
    float fFlatMin[3];
    float fFlatMax[3];
    lumivex::Rect rcDispose;  // empty: the whole frame
};

// The engine's record of one frame.
class QORBTC_EXPORT CRawDevImgInfo {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;

    CRawDevImgInfo();
    CRawDevImgInfo(const CRawDevImgInfo&) = default;
    CRawDevImgInfo& operator=(const CRawDevImgInfo&) = default;
    virtual ~CRawDevImgInfo() = default;

    void Init();

    // "ファイル", "内部ポインタ", "ダークライブラリ", "テンポラリファイル", else "不明".
    static std::string GetDescriptionIOType(std::int32_t kind);
    std::string GetDescriptionInIOType() const { return GetDescriptionIOType(nInIOType); }
    std::string GetDescriptionOutIOType() const { return GetDescriptionIOType(nOutIOType); }

    std::int32_t nInIOType;
    std::string strInPath;
    ImagePtr pInImage;
    std::int32_t nOutIOType;
    std::string strOutPath;
    CWriteParam writeParam;
    std::int32_t bOverWrite;
    ImagePtr pOutImage;
    std::int32_t bDisposed;
    std::int32_t bUseForComposit;
    CImgRawDevParam devParam;
    double dPosX, dPosY, dPosRotate;
    double dPosScale;
};

// "ライト", "ダーク", "フラット", "フラット用ダーク", "ピクセルマッピング", else "不明".
QORBTC_EXPORT std::string GetDescriptionRawDevImgType(std::int32_t kind);

// A frame and whether this holder made it.
class QORBTC_EXPORT CRawDevIOImage {
public:
    CRawDevIOImage() = default;

    void Release() noexcept;
    // A new empty image; false (and the holder empty) when memory runs out.
    [[nodiscard]] bool Create();
    // Takes the caller's image; false for a null one.
    [[nodiscard]] bool Attach(std::shared_ptr<CZylImage> image);

    const std::shared_ptr<CZylImage>& Get() const noexcept { return image_; }
    std::int32_t IsCreated() const noexcept { return created_; }

private:
    std::shared_ptr<CZylImage> image_;
    std::int32_t created_ = 0;
};

// How several calibration frames of one kind become a master frame.
class QORBTC_EXPORT CRawDevMakeCorrectParam {
public:
    CRawDevMakeCorrectParam() { Init(); }
    void Init() noexcept {
        nMethod = -1;
        dThreshold = 0.0;
        bBufferAllForSortComposit = 0;
    }

    std::int32_t nMethod;  // the composite method; -1 unset
    double dThreshold;
    std::int32_t bBufferAllForSortComposit;
};
