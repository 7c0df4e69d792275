// The development of one light frame: dark and flat calibration, cool
// file, pixel mapping, hot and cool pixels, Bayer or honeycomb development
// with white balance, levels and colour, and auto stretch, in this order.
//
// The stages run on two work images: slot 1 is the caller's pDstImage,
// slot 0 a temporary. Each counted stage writes the current slot from the
// other one and then flips the index; the start index (the number of
// counted stages mod 2) makes the last one write the caller's image, so
// no stage ever reads the image it writes. The level stage works in place.
// Every stage logs its start and end, sends progress and checks the abort
// flag between stages. Failures come back as result codes with error
// lines; nothing throws.
#pragma once

#include "qorbtc/Export.h"
#include "qorbtc/RawDevLog.h"
#include "qorbtc/RawDevParam.h"

#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ImgHoneyCombToRgb.h"
#include "qordcm/PrcAutoLevel.h"

#include <memory>

namespace lumivex {
class ImageProcExecuteContext;
}

// The operations the development calls, one per stage. The defaults run
// the program's operations; tests replace single ones to watch the images
// that flow between the stages.
class QORBTC_EXPORT CRawDevStages {
public:
    virtual ~CRawDevStages() = default;

    // CZylImage::DarkFlat on dst from src (1, -1 or 0).
    virtual int DarkFlat(CZylImage* dst, CZylImage* src, CImgRawDevDisposeParam* param,
                         lumivex::ImageProcExecuteContext* context);
    virtual int CoolFile(CZylImage* dst, CZylImage* src, CZylImage* cool);
    virtual int PixelMapping(CZylImage* dst, CZylImage* src, CZylImage* map, int cfa,
                             lumivex::ImageProcExecuteContext* context);
    virtual int NoiseCut(CZylImage* dst, CZylImage* src, int cfa, int cool, double coolThreshold, int hot,
                         double hotThreshold, lumivex::ImageProcExecuteContext* context);
    virtual int BayerToRgb(CZylImage* dst, CZylImage* src, const tagBayerStruct& args);
    virtual int HoneyCombToRgb(CZylImage* dst, CZylImage* src, const tagHoneyCombStruct& args);
    virtual void AutoLevel(CZylImage* image, lumivex::ImageProcExecuteContext* context, const tagAutoLevel& record);
    // 1 by the histogram mode, 2 by the mean.
    virtual void AutoWhiteBalance(CZylImage* image, int method);
    // The registered "auto_stretch" from src into dst (1 or 0).
    virtual int AutoStretch(CZylImage* dst, CZylImage* src, const double filter[3], const double bgMean[3],
                            const double sigma[3], lumivex::ImageProcExecuteContext* context);
};

class QORBTC_EXPORT CImgRawDevDispose {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;

    CImgRawDevDispose() = default;
    CImgRawDevDispose(const CImgRawDevDispose&) = default;
    CImgRawDevDispose& operator=(const CImgRawDevDispose&) = default;
    virtual ~CImgRawDevDispose() = default;

    [[nodiscard]] eRAWDEVRESULT ImageProc(CImgRawDevDisposeParam* param);
    // Runs every check and logs each failure; 1 when all pass. Normalises
    // the caller's background rectangle when the auto stretch is on.
    [[nodiscard]] std::int32_t CheckArg(CImgRawDevDisposeParam* param);
    void DarkFlatAdjustLevel(CZylImage* src, CZylImage* dst, const CImgRawDevDisposeParam* param, int result);

    void SetLog(CImgRawDevLog* log) noexcept { log_ = log; }
    void SetAbortSettings(std::int32_t* flag, std::int32_t bPeek) { abort_.SetAbortSettings(flag, bPeek); }
    void SetEventPump(IRawDevEventPump* pump) noexcept { abort_.SetEventPump(pump); }
    CImgRawDevProgress& Progress() noexcept { return progress_; }
    // Null restores the program's operations. Not owned.
    void SetStages(CRawDevStages* stages) noexcept { stages_ = stages; }

    void WriteLog(std::int32_t kind, const std::string& text);
    // Logs "現像処理を中断しました" when the flag is up.
    [[nodiscard]] std::int32_t CheckAbort();
    ImagePtr GetImagePtrForDisp(eRAWDEVDISPOSE_DISP_IMG which) const;
    void ChangeImageForDisp() noexcept { index_ = index_ == 0 ? 1 : 0; }
    std::int32_t GetCurrentIndex() const noexcept { return index_; }

private:
    CRawDevStages& Stages();

    CImgRawDevLog* log_ = nullptr;
    CImgRawDevProgress progress_;
    CImgRawDevAbort abort_;
    ImagePtr slots_[2];
    std::int32_t index_ = -1;
    CRawDevStages* stages_ = nullptr;
};
