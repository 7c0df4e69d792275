/*
 * Gives the batch development records their starting values and looks after the images they hold.
 * The constructors call Init, so the same Init also resets a used object. The record derived from
 * the settings adds image pointers, flat statistics and a rectangle, and it can take new settings
 * by assignment without losing those. The I/O image holder keeps one shared image together with a
 * flag that tells whether Create made it or Attach took it from outside.
 */
#include "qorbtc/RawDevParam.h"

#include <new>

CImgRawDevParam::CImgRawDevParam() { Init(); }

void CImgRawDevParam::Init() {
    nDisposeMode = 0;
    bDarkProtectedMinusCount = 1;
    dFlatGamma = 1.0;
    dFlatOffset = 0.0;
    bFlatDarkProtectedMinusCount = 1;
    dHot = 0.0;
    dCool = 0.0;
    bCoolImageCorrect = 0;
    nCFABayer = 0;
    nCFAHoneyComb = 0;
    // Set field by field: the batch defaults are not the interactive ones.
    devParam.Monochrome = 0;
    devParam.WBGain = 1;
    devParam.WBGainMethod = eIMGRAWTORGB_WBGAIN_METHOD::CURVE;
    devParam.WBGainMethodCurve = 1.78;
    devParam.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT;
    devParam.WBGainValueR = 1.0;
    devParam.WBGainValueG = 1.0;
    devParam.WBGainValueB = 1.0;
    devParam.SubMinCountMethod = eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE;
    devParam.SubMinCountStdRatio = 2.6;
    devParam.Gamma = 0;
    devParam.GammaValue = 1.0;
    devParam.DisposeMethod = eBAYER_DISPOSEMETHOD::NORMAL;
    devParam.RoundUpMethod = eBAYER_ROUNDUPGMETHOD::AVERAGE;
    devParam.ThumbnailAdjust = 0;
    devParam.DynamicRange = 0;
    devParam.NoiseReduction = 0xD000;
    strThumbnailFile.clear();
    nLevelMethod = 0;
    bLevelColorAdjust = 1;
    nManualLevelMethod = 0;
    for (int i = 0; i < 4; ++i) {
        dManualLevelMin[i] = 0.0;
        dManualLevelMax[i] = 0.0;
        bManualLevelPlane[i] = 0;
    }
    nAutoWhiteBalanceMethod = 0;
    bAutoStretch = 0;
    bASBackGroundAreaAuto = 0;
    rcASBackGroundArea = {};
    nASCrop = 0;
    for (double& f : dASFilter) f = 1.0;
}

CImgRawDevDisposeParam::CImgRawDevDisposeParam() { Init(); }

CImgRawDevDisposeParam::~CImgRawDevDisposeParam() {
    // Released in reverse order of their declaration.
    pDstImage.reset();
    pCoolImage.reset();
    pPixelMappingImage.reset();
    pFlatImage.reset();
    pDarkImage.reset();
    pSrcImage.reset();
}

// Takes over the settings part only; the images, the flat statistics and the rectangle keep their
// values. The qualified call is needed, because a plain operator=(settings) would find this
// operator again and recurse without end.
CImgRawDevDisposeParam& CImgRawDevDisposeParam::operator=(const CImgRawDevParam& settings) {
    CImgRawDevParam::operator=(settings);
    return *this;
}

// Resets just the members added here. The inherited settings stay as they are, so clearing a used
// record completely also takes a call of CImgRawDevParam::Init.
void CImgRawDevDisposeParam::Init() {
    pSrcImage.reset();
    pDarkImage.reset();
    pFlatImage.reset();
    pPixelMappingImage.reset();
    pCoolImage.reset();
    pDstImage.reset();
    for (int i = 0; i < 3; ++i) fFlatAvr[i] = fFlatMin[i] = fFlatMax[i] = 0.0f;
    rcDispose = {};
}

CRawDevImgInfo::CRawDevImgInfo() { Init(); }

void CRawDevImgInfo::Init() {
    nInIOType = -1;
    strInPath.clear();
    pInImage.reset();
    nOutIOType = -1;
    strOutPath.clear();
    writeParam.Init();
    bOverWrite = 0;
    pOutImage.reset();
    bDisposed = 0;
    bUseForComposit = 1;
    devParam.Init();
    dPosX = dPosY = dPosRotate = 0.0;
    dPosScale = 1.0;
}

std::string CRawDevImgInfo::GetDescriptionIOType(std::int32_t kind) {
    switch (kind) {
        case RAWDEV_IMG_IO_FILE: return "ファイル";
        case RAWDEV_IMG_IO_POINTER: return "内部ポインタ";
        case RAWDEV_IMG_IO_DARKLIBRARY: return "ダークライブラリ";
        case RAWDEV_IMG_IO_TEMPFILE: return "テンポラリファイル";
        default: return "不明";
    }
}

std::string GetDescriptionRawDevImgType(std::int32_t kind) {
    switch (kind) {
        case RAWDEV_IMG_LIGHT: return "ライト";
        case RAWDEV_IMG_DARK: return "ダーク";
        case RAWDEV_IMG_FLAT: return "フラット";
        case RAWDEV_IMG_FLATDARK: return "フラット用ダーク";
        case RAWDEV_IMG_PIXELMAPPING: return "ピクセルマッピング";
        default: return "不明";
    }
}

void CRawDevIOImage::Release() noexcept {
    image_.reset();
    created_ = 0;
}

// The old image goes before the new one is allocated, so after a failure the holder is empty and
// created_ is 0. Only bad_alloc is turned into false; another exception would reach the caller.
bool CRawDevIOImage::Create() {
    Release();
    try {
        image_ = std::make_shared<CZylImage>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    created_ = 1;
    return true;
}

// A null pointer is refused before anything changes, so the image held so far stays.
bool CRawDevIOImage::Attach(std::shared_ptr<CZylImage> image) {
    if (!image) return false;
    image_ = std::move(image);
    created_ = 0;
    return true;
}
