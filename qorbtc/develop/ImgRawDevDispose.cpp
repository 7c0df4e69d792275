/*
 * Develops one raw frame in a fixed order of optional stages: dark and flat correction, cool file,
 * pixel mapping, hot and cool pixel removal, conversion of the mosaic to RGB, levels, and
 * automatic stretch. ImageProc checks the parameters, decides which stages run, and passes the
 * picture back and forth between two images in slots_, with index_ telling which of them is the
 * destination. The pixel work goes through a CRawDevStages object, whose methods lend the caller's
 * image to a worker class by Swap and take it back after the call. Between stages the run reports
 * progress and can be aborted, and a failing stage ends it with a logged message.
 */
#include "qorbtc/ImgRawDevDispose.h"

#include "develop/AutoCfa.h"

#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgInformation.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <algorithm>
#include <cstdint>
#include <new>

using lumivex::ImageProcExecuteContext;
using lumivex::text::format_c;

namespace {

// One instance, built on the first call and shared by every CImgRawDevDispose that has no stages_
// of its own. State added to it would be shared by all of them.
CRawDevStages& DefaultStages() {
    static CRawDevStages stages;
    return stages;
}

// Log texts name images by the low 32 bits of their address.
unsigned LowBits(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFFFFFu); }

// Codes 1 to 4 are the Bayer patterns and 11 to 14 the honeycomb ones. Code 0 belongs to neither:
// as a parameter it asks for detection, and as a stage argument it means a picture without a
// mosaic.
bool IsBayerCfa(int c) { return c >= 1 && c <= 4; }
// The ranges do not overlap, so one int can carry either kind of pattern through the stages.
bool IsHoneyCombCfa(int c) { return c >= 11 && c <= 14; }

// An image without a header counts as one without recorded gains, so ImageProc falls back to
// automatic white balance for it.
bool HasRecordedGains(const CZylImage& image) {
    const CHeader* h = image.GetHeader();
    return h && h->IsWBShootingGain();
}

}  // namespace

// --- The program's operations ---

int CRawDevStages::DarkFlat(CZylImage* dst, CZylImage* src, CImgRawDevDisposeParam* p, ImageProcExecuteContext* c) {
    // The stage runs when at least one of the two calibration images is present, so either pointer
    // may be null here. ImageProc reads the result as 1 for done, -1 for a flat that could not be
    // applied, and anything else as failure.
    return dst->DarkFlat(src, p->pDarkImage.get(), p->bDarkProtectedMinusCount, p->pFlatImage.get(), p->fFlatMin,
                         p->fFlatMax, p->fFlatAvr, float(p->dFlatOffset), p->dFlatGamma, c, 1);
}

// The cool file is added onto the source without shift or rotation
// (bicubic, weight 0, no level use, no non-blooming, no context). The
// composite writes into itself, so the destination's contents visit it and
// come back however the call ends.
int CRawDevStages::CoolFile(CZylImage* dst, CZylImage* src, CZylImage* cool) {
    // Null or empty images are refused before dst is touched, so a result of 0 from these two
    // checks leaves the destination as it was.
    if (!dst || !src || !cool || src->IsEmpty() || cool->IsEmpty()) return 0;
    // The composite is done with no shift or scaling, so the cool file must match the source pixel
    // for pixel.
    if (cool->GetWidth() != src->GetWidth() || cool->GetHeight() != src->GetHeight()) return 0;
    // The destination takes the source's shape (and pixels) first.
    if (dst != src && !dst->CopyImage(*src, CImage::ProgressTarget{}, nullptr)) return 0;
    CImgComposit composite;
    composite.Swap(dst);
    // back is declared after composite and is therefore destroyed first: its Swap still finds a
    // live worker, also when Do throws.
    struct Back {
        CImgComposit& composite;
        CZylImage* dst;
        ~Back() { composite.Swap(dst); }
    } back{composite, dst};
    // After the Swap the pixels of dst live in composite. If src is the same object, it now holds
    // the worker's former contents, so the source has to be redirected to composite itself.
    composite.Do(src == dst ? &composite : src, cool, 0.0, 0.0, 0.0, 0, CImgComposit::ADD, CInterp::BICUBIC, 0.0, 0, 0,
                 0.0, 0, nullptr, 0, -1);
    return 1;
}

namespace {

// The destination takes the source's shape and pixels (the operations write
// only their rectangle and never size their destination), then visits a
// CImgFilterMisc for the call and comes back, so the caller's object stays
// the result. False when the shapes cannot be made to fit.
template <class F>
bool OnFilterMisc(CZylImage* dst, CZylImage* src, F f) {
    // The emptiness test comes before the copy, so an unusable source never overwrites the
    // destination.
    if (!dst || !src || src->IsEmpty()) return false;
    if (dst != src && !dst->CopyImage(*src, CImage::ProgressTarget{}, nullptr)) return false;
    CImgFilterMisc worker;
    worker.Swap(dst);
    // The guard returns the contents before worker is destroyed, whether f returns or throws.
    // Without it the caller's image would be left with the blank worker's contents.
    struct Back {
        CImgFilterMisc& worker;
        CZylImage* dst;
        ~Back() { worker.Swap(dst); }
    } back{worker, dst};
    // f hands back no value, so true means that the shapes fitted and f ran to its end.
    f(worker);
    return true;
}

}  // namespace

// The map must have the size of the source, since its positions are taken over directly. A code
// outside both pattern ranges, such as the 0 of a picture without a mosaic, becomes NONE.
int CRawDevStages::PixelMapping(CZylImage* dst, CZylImage* src, CZylImage* map, int cfa, ImageProcExecuteContext* c) {
    if (!map || map->IsEmpty() || !src || map->GetWidth() != src->GetWidth() || map->GetHeight() != src->GetHeight())
        return 0;
    const CFAPattern pattern = IsBayerCfa(cfa) || IsHoneyCombCfa(cfa) ? CFAPattern(cfa) : CFAPattern::NONE;
    // With src and dst the same object the pixels have moved into the worker, so the worker is
    // also passed as the source.
    return OnFilterMisc(dst, src, [&](CImgFilterMisc& d) { d.PixelMapping(map, pattern, src == dst ? &d : src, c, 1); })
               ? 1
               : 0;
}

// On a mosaic the neighbours of a pixel carry other colours, so a valid pattern code selects the
// variant that is told the pattern; other pictures take the plain one. cool and hot are switches,
// each with its own threshold.
int CRawDevStages::NoiseCut(CZylImage* dst, CZylImage* src, int cfa, int cool, double coolThreshold, int hot,
                            double hotThreshold, ImageProcExecuteContext* c) {
    return OnFilterMisc(dst, src,
                        [&](CImgFilterMisc& d) {
                            // Same redirection as in PixelMapping: once swapped, dst no longer
                            // holds the picture.
                            CZylImage* s = src == dst ? &d : src;
                            if (IsBayerCfa(cfa) || IsHoneyCombCfa(cfa))
                                d.CFANoiseCut(CFAPattern(cfa), cool, coolThreshold, hot, hotThreshold, s, c, 1);
                            else
                                d.NoiseCut(1.0, cool, coolThreshold, hot, hotThreshold, s, c, 1);
                        })
               ? 1
               : 0;
}

// src is handed on as it is, without the redirection the filter stages make, so src and dst must
// be different objects. ImageProc keeps to this because its two slots never hold the same image.
int CRawDevStages::BayerToRgb(CZylImage* dst, CZylImage* src, const tagBayerStruct& args) {
    // The development lives on CImgBayerToRgb: the destination's contents
    // visit one and come back, so the caller's object stays the result.
    CImgBayerToRgb worker;
    worker.Swap(dst);
    int r = 0;
    try {
        r = worker.Do(args, src, 0);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes the ordinary failure result 0, and control still reaches
        // the Swap below that gives dst its contents back.
        r = 0;
    }
    worker.Swap(dst);
    return r;
}

// The same precondition holds as for BayerToRgb: src and dst are two different objects.
int CRawDevStages::HoneyCombToRgb(CZylImage* dst, CZylImage* src, const tagHoneyCombStruct& args) {
    // As the Bayer development: the destination visits the development class.
    CImgHoneyCombToRgb worker;
    worker.Swap(dst);
    int r = 0;
    try {
        r = worker.Do(args, src, 0);
    } catch (const std::bad_alloc&) {
        r = 0;
    }
    worker.Swap(dst);
    return r;
}

void CRawDevStages::AutoLevel(CZylImage* image, ImageProcExecuteContext* c, const tagAutoLevel& record) {
    CPrcAutoLevel::Do(image, c, record);
}

// Works in place. Method 1 balances by the mode and every other value by the average; ImageProc
// calls it with 1 or 2 alone and leaves the step out for other settings.
void CRawDevStages::AutoWhiteBalance(CZylImage* image, int method) {
    CImgAutoLevel worker;
    worker.Swap(image);
    if (method == 1)
        worker.DoAutoWhiteBalanceByMode();
    else
        worker.DoAutoWhiteBalanceByAvr();
    worker.Swap(image);
}

// Runs the registered "auto_stretch" operation if there is one, and otherwise copies the pixels
// and relies on the levels. filter, bgMean and sigma must each point to three values, one per
// colour. The caller has to set the levels of dst beforehand, as the second path shows the stretch
// through them alone.
int CRawDevStages::AutoStretch(CZylImage* dst, CZylImage* src, const double filter[3], const double bgMean[3],
                               const double sigma[3], ImageProcExecuteContext* c) {
    auto& registry = lumivex::ImageProcSpecificationManager::Instance();
    if (registry.is_defined("auto_stretch")) {
        lumivex::ImageParameters params;
        params.set("neutral_gray", true);
        params.set("filter", std::vector<double>(filter, filter + 3));
        params.set("bg_mean", std::vector<double>(bgMean, bgMean + 3));
        params.set("sigma", std::vector<double>(sigma, sigma + 3));
        params.set("offset", std::vector<double>{0.0, 0.0, 0.0});
        return registry.execute_unary("auto_stretch", dst, src, params, c) == lumivex::ImageProcExecResult::Success ? 1
                                                                                                                    : 0;
    }
    // Until the operation is registered the pixels pass unchanged and the
    // stretch shows through the levels set before.
    std::vector<double> lo(dst->GetLevelMin()), hi(dst->GetLevelMax());
    // lo and hi were saved above because the copy can bring the source's levels along; the loop
    // below then writes the prepared ones back.
    if (!dst->CopyImage(*src, CImage::ProgressTarget{}, nullptr)) return 0;
    for (int p = 0; p < dst->GetPlanes() && p < int(lo.size()); ++p) (void)dst->SetLevel(p, lo[p], hi[p]);
    return 1;
}

// --- Development ---

CRawDevStages& CImgRawDevDispose::Stages() { return stages_ ? *stages_ : DefaultStages(); }

// The log is optional: without one the messages are dropped and the development goes on unchanged.
void CImgRawDevDispose::WriteLog(std::int32_t kind, const std::string& text) {
    if (log_) log_->WriteLog(kind, text);
}

// Asked between stages, not inside them, so an abort takes effect once the running stage has
// finished. The 1 it returns makes ImageProc leave with RAWDEVRESULT_ABORT.
std::int32_t CImgRawDevDispose::CheckAbort() {
    if (!abort_.CheckAbort()) return 0;
    WriteLog(0, "現像処理を中断しました");
    return 1;
}

// The destination is slots_[index_] and the source is the other slot, so changing index_ swaps the
// roles without moving pixels. Any index_ other than 0 or 1 gives an empty pointer.
CImgRawDevDispose::ImagePtr CImgRawDevDispose::GetImagePtrForDisp(eRAWDEVDISPOSE_DISP_IMG which) const {
    if (index_ != 0 && index_ != 1) return {};
    return which == RAWDEVDISPOSE_DISP_IMG_DST ? slots_[index_] : slots_[index_ == 0 ? 1 : 0];
}

// Goes through all checks and logs every problem it finds, instead of stopping at the first; only
// a null p ends it at once. It also writes to the parameters: with automatic stretch on, the
// background rectangle is put in order, which the later calculation relies on.
std::int32_t CImgRawDevDispose::CheckArg(CImgRawDevDisposeParam* p) {
    if (!p) {
        WriteLog(1, "現像処理のパラメータが不正です");
        return 0;
    }
    int ok = 1;
    const CZylImage* src = p->pSrcImage.get();
    const bool srcOk = src && !src->IsEmpty();
    if (!srcOk) {
        WriteLog(1, "処理対象の画像が不正です");
        ok = 0;
    }
    if (!p->pDstImage) {
        WriteLog(1, "処理結果の画像が不正です");
        ok = 0;
    }
    // A table lets the four optional calibration images share one check. Each size text takes four
    // integers: width and height of the calibration image, then of the light frame.
    struct Calib {
        const CZylImage* image;
        const char* empty;
        const char* size;
    } calibs[] = {
        {p->pDarkImage.get(), "ダーク画像が不正です", "ダーク画像のサイズがライト画像と一致しません(%dx%d),(%dx%d)"},
        {p->pFlatImage.get(), "フラット画像が不正です",
         "フラット画像のサイズがライト画像と一致しません / Flat(%dx%d),Light(%dx%d)"},
        {p->pCoolImage.get(), "クール画像が不正です",
         "クール画像のサイズがライト画像と一致しません / Cool(%dx%d),Light(%dx%d)"},
        {p->pPixelMappingImage.get(), "ピクセルマッピング画像が不正です",
         "ピクセルマッピング画像のサイズがライト画像と一致しません / PixelMapping(%dx%d),Light(%dx%d)"},
    };
    for (const Calib& c : calibs) {
        // A missing calibration image is no error, its stage is just not run. One that is present
        // but empty is an error, which lets the later code ask for its planes.
        if (!c.image) continue;
        if (c.image->IsEmpty()) {
            WriteLog(1, c.empty);
            ok = 0;
        } else if (srcOk && (c.image->GetWidth() != src->GetWidth() || c.image->GetHeight() != src->GetHeight())) {
            WriteLog(1, format_c(c.size, c.image->GetWidth(), c.image->GetHeight(), src->GetWidth(), src->GetHeight()));
            ok = 0;
        }
    }
    // Both strengths run from 0 to 1 inclusive, where 0 switches the removal off.
    if (p->dHot < 0.0 || p->dHot > 1.0) {
        WriteLog(1, format_c("ホットピクセル除去の値は、%.2fから%.2fまでです。現在の値は%.2fです", 0.0, 1.0, p->dHot));
        ok = 0;
    }
    if (p->dCool < 0.0 || p->dCool > 1.0) {
        WriteLog(1, format_c("クールピクセル除去の値は、%.2fから%.2fまでです。現在の値は%.2fです", 0.0, 1.0, p->dCool));
        ok = 0;
    }
    // 0 is accepted here because it asks ImageProc to detect the pattern from the frame.
    if (srcOk && src->IsBayerImage() && (p->nCFABayer < 0 || p->nCFABayer > 4)) {
        WriteLog(1, format_c("CFAパターン(ベイヤー)の値が不正です。現在の値は%dです", p->nCFABayer));
        ok = 0;
    }
    if (srcOk && src->IsHoneyCombImage() && p->nCFAHoneyComb != 0 && !IsHoneyCombCfa(p->nCFAHoneyComb)) {
        WriteLog(1, format_c("CFAパターン(ハニカム)の値が不正です。現在の値は%dです", p->nCFAHoneyComb));
        ok = 0;
    }
    const int dispose = static_cast<int>(p->devParam.DisposeMethod);
    if (dispose != 0 && dispose != 1) {
        WriteLog(1, format_c("RGB変換時の処理方法が不正です。現在の値は%dです", dispose));
        // The gathering method matters for dispose method 1 alone. The cast to unsigned lets one
        // comparison refuse negative values too: -1 becomes 4294967295, which is above 4.
        ok = 0;
    } else if (dispose == 1 && static_cast<unsigned>(p->devParam.RoundUpMethod) > 4u) {
        WriteLog(1, format_c("RGB変換時の処理方法がかき集めですが、かき集め方法が不正です。現在の値は%dです",
                             static_cast<int>(p->devParam.RoundUpMethod)));
        ok = 0;
    }
    if (p->bAutoStretch) {
        lumivex::Rect& r = p->rcASBackGroundArea;
        // A rectangle dragged from right to left or upwards is accepted by exchanging its edges:
        // left 300 and right 100 become 100 and 300. The emptiness test below can then compare for
        // equality.
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        // An empty area matters only if the user is to supply it; with automatic detection the
        // rectangle may be empty.
        if (!p->bASBackGroundAreaAuto && (r.right == r.left || r.bottom == r.top)) {
            WriteLog(
                1,
                format_c("オートストレッチでバックグラウンドの範囲が正しくありません。現在の値は(%d, %d)-(%d, %d)です",
                         r.left, r.top, r.right, r.bottom));
            ok = 0;
        }
    }
    return ok;
}

// Carries the display levels of src over to dst after the dark and flat stage, so that the
// corrected picture keeps its appearance. It runs for the results 1 and -1, as dst becomes the
// current picture in both cases.
void CImgRawDevDispose::DarkFlatAdjustLevel(CZylImage* src, CZylImage* dst, const CImgRawDevDisposeParam* p,
                                            int result) {
    if (!src || !dst || !p || (result != -1 && result != 1)) return;
    for (int i = 0; i < dst->GetPlanes(); ++i) {
        // An image with fewer planes lends its last one to the rest: a dark with one plane serves
        // planes 0, 1 and 2 of a colour picture.
        const int sp = std::min(i, src->GetPlanes() - 1);
        double lo = src->GetLevelMin(sp), hi = src->GetLevelMax(sp);
        if (p->pDarkImage) {
            const int dp = std::min(i, p->pDarkImage->GetPlanes() - 1);
            // Subtracting the dark lowers the pixels by about its average, so the levels move down
            // by as much: 1000 to 5000 with a dark averaging 200 becomes 800 to 4800.
            const double avr = p->pDarkImage->GetAvrGrayRaw(dp);
            lo -= avr;
            hi -= avr;
        }
        if (result == 1 && p->pFlatImage && p->dFlatOffset / 100.0 != 0.0) {
            lo /= (p->dFlatOffset / 100.0 + 1.0);
            hi /= (p->dFlatOffset / 100.0 + 1.0);
        }
        (void)dst->SetLevel(i, lo, hi);  // a level pair never fails on an existing plane
    }
}

// Runs the whole development and leaves the result in p->pDstImage. The order of the stages is
// fixed: the calibration steps need the mosaic as recorded, so they come before the RGB
// conversion, and levels and stretch follow it. The parameters can change on the way, as the white
// balance choice may be replaced and the background rectangle reordered.
eRAWDEVRESULT CImgRawDevDispose::ImageProc(CImgRawDevDisposeParam* p) {
    WriteLog(0, "<現像処理：開始>");
    (void)progress_.SendProgress(RAWDEVPROGRESS_DEVELOP, "現像開始...", 0, 100);  // the answer carries nothing

    const std::int32_t argsOk = CheckArg(p);
    ImagePtr work;
    try {
        work = std::make_shared<CZylImage>();
    } catch (const std::bad_alloc&) {
        // A null work image is caught by the slot check further down, which logs it like any other
        // unusable slot.
        work.reset();
    }
    if (!argsOk) return RAWDEVRESULT_ERROR;
    CZylImage& light = *p->pSrcImage;

    // A copy, so neither the reordering here nor the trimming after the conversion reaches the
    // caller's rectangle. A region with no width or no height stands for the whole frame.
    CRect region = p->rcDispose;
    if (region.left > region.right) std::swap(region.left, region.right);
    if (region.top > region.bottom) std::swap(region.top, region.bottom);
    if (region.left == region.right || region.top == region.bottom)
        region = {0, 0, light.GetWidth(), light.GetHeight()};

    slots_[0] = work;
    slots_[1] = p->pDstImage;
    // Shared way out for failures: it logs the text and lets go of the work image, while slots_[1]
    // keeps the caller's destination.
    auto fail = [&](const std::string& text) {
        WriteLog(1, text);
        slots_[0].reset();
        return RAWDEVRESULT_ERROR;
    };
    if (!slots_[0] || !slots_[1])
        return fail(format_c("作業用画像が不正です / 0:%u 1:%u", LowBits(slots_[0].get()), LowBits(slots_[1].get())));

    // Which stages run.
    bool darkFlat = p->pDarkImage || p->pFlatImage;
    bool coolFile = bool(p->pCoolImage);
    bool pixelMap = bool(p->pPixelMappingImage);
    bool hot = p->dHot > 0.0 && p->dHot <= 1.0;
    bool cool = p->dCool > 0.0 && p->dCool <= 1.0;
    bool rgb = light.IsBayerImage() || light.IsHoneyCombImage();
    bool level = p->nLevelMethod != 0;
    bool colour = p->bLevelColorAdjust != 0;
    // The stretch needs colour, either already in the light frame or about to come from the
    // conversion; a conversion to monochrome rules it out. It also needs colour adjustment, which
    // is tested along with it wherever it counts.
    bool stretch = p->bAutoStretch != 0 && (light.IsColor() || (rgb && p->devParam.Monochrome == 0));
    // Mode 1 keeps just the calibration stages and mode 2 just the conversion, levels and stretch.
    // Other values leave the choices above as they are.
    if (p->nDisposeMode == 1) rgb = level = colour = stretch = false;
    if (p->nDisposeMode == 2) darkFlat = coolFile = pixelMap = hot = cool = false;

    // Stays 0 for pictures without a mosaic, which sends the filter stages to their plain
    // variants.
    int cfa = 0;
    if (!light.IsColor()) {
        if (light.IsBayerImage()) {
            if (p->nCFABayer != 0) {
                if (!IsBayerCfa(p->nCFABayer))
                    return fail(format_c("CFAパターン(Bayer)が不正です(CFA = %d)。", p->nCFABayer));
                cfa = p->nCFABayer;
            } else {
                CFAPattern found{};
                // Detection has to succeed and also give a pattern of the right family; a
                // honeycomb code for a Bayer frame is refused.
                if (!lumivex::btc::AutoCFA(light, &found) || !IsBayerCfa(int(found)))
                    return fail("CFAパターン(Bayer)が取得できませんでした。");
                cfa = int(found);
            }
        } else if (light.IsHoneyCombImage()) {
            if (p->nCFAHoneyComb != 0) {
                if (!IsHoneyCombCfa(p->nCFAHoneyComb))
                    return fail(format_c("CFAパターン(HoneyComb)が不正です(CFA = %d)。", p->nCFAHoneyComb));
                cfa = p->nCFAHoneyComb;
            } else {
                CFAPattern found{};
                if (!lumivex::btc::AutoCFA(light, &found) || !IsHoneyCombCfa(int(found)))
                    return fail("CFAパターン(HoneyComb)が取得できませんでした。");
                cfa = int(found);
            }
        }
        if ((light.IsBayerImage() || light.IsHoneyCombImage()) &&
            p->devParam.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT && !HasRecordedGains(light)) {
            WriteLog(
                0,
                " -ホワイトバランスゲインが撮影時を選択しましたが、この画像は撮影時のホワイトバランスゲインがありま"
                "せん。*****ホワイトバランスゲインを自動に変更します。");
            // Changing the parameter itself makes all later tests of WBGainValue agree, so the
            // as-shot branches are not entered for a mosaic without recorded gains.
            p->devParam.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AUTO;
        }
    }

    // Counts the stages that write into the other slot. Levels work in place and must not be
    // counted. A new stage that exchanges the images has to be added here, or the result ends in
    // the work image.
    const int M = int(darkFlat) + int(coolFile) + int(pixelMap) + int(hot || cool) + int(rgb) + int(colour && stretch);
    // The parity makes the last stage write to slots_[1], the caller's image. With M = 3 the
    // stages write to slots 1, 0 and 1; with M = 2 to 0 and 1; with M = 0 the light frame is
    // copied straight into slot 1.
    index_ = M % 2;
    try {
        const int other = index_ == 0 ? 1 : 0;
        // The stages start from this copy, and the other slot gets the light frame's shape,
        // because some operations write only their rectangle and do not size their destination.
        if (!slots_[other]->CopyImage(light, CImage::ProgressTarget{}, nullptr)) return RAWDEVRESULT_NOMEMORY;
        if (!slots_[index_]->Create(light)) return RAWDEVRESULT_NOMEMORY;
    } catch (const std::bad_alloc&) {
        return RAWDEVRESULT_NOMEMORY;
    }
    if (CheckAbort()) return RAWDEVRESULT_ABORT;

    auto progress = [&](int k) {
        // 5 + 95 k / M over the fixed stage numbers overshoots when stages
        // are skipped and has no value for M = 0: bounded to 0..100.
        double v = M == 0 ? 100.0 : 5.0 + 95.0 * k / M;
        // With M = 2 the fixed stage number 3 gives 5 + 142.5 = 147.5, which is held to 100.
        v = std::clamp(v, 0.0, 100.0);
        (void)progress_.SendProgress(RAWDEVPROGRESS_DEVELOP, format_c("現像中(%.0f%%)...", v),
                                     static_cast<std::int64_t>(v), 100);
    };
    // Looked up at each call, since the slots change roles after every stage. A pointer kept from
    // before ChangeImageForDisp would name the wrong side.
    auto SRC = [&] { return GetImagePtrForDisp(RAWDEVDISPOSE_DISP_IMG_SRC).get(); };
    auto DST = [&] { return GetImagePtrForDisp(RAWDEVDISPOSE_DISP_IMG_DST).get(); };
    CRawDevStages& stages = Stages();

    progress(0);
    ImageProcExecuteContext context = ImageProcExecuteContext::make_partial_context(&region);
    if (darkFlat) {
        WriteLog(0, " -ダーク・フラット補正開始");
        if (p->pFlatImage) {
            WriteLog(0, format_c("  フラット補正パラメータ(ガンマ：%.2f オフセット：%.0f%%)", p->dFlatGamma,
                                 p->dFlatOffset * 100.0));
            if (p->dFlatGamma <= 0.0) WriteLog(0, "  フラットのガンマは0.0以下なのでガンマ調整しません");
        }
        const int r = stages.DarkFlat(DST(), SRC(), p, &context);
        // Must come before the exchange below, while SRC() is still the uncorrected picture and
        // DST() the corrected one.
        DarkFlatAdjustLevel(SRC(), DST(), p, r);
        // -1 is not fatal: a flat with equal maximum and minimum is only logged, and the images
        // are exchanged as after a success, which keeps the count in M right.
        if (r == -1) {
            if (p->pFlatImage) WriteLog(0, "フラット補正がされませんでした(フラット画像の最大値と最小値が同じため)");
        } else if (r != 1) {
            return fail("ダーク・フラット補正が出来ませんでした");
        }
        ChangeImageForDisp();
        WriteLog(0, " -ダーク・フラット補正終了");
    }

    if (CheckAbort()) return RAWDEVRESULT_ABORT;
    progress(1);
    if (coolFile) {
        WriteLog(0, " -クールファイル補正開始");
        if (!stages.CoolFile(DST(), SRC(), p->pCoolImage.get())) return fail("クールファイル補正が出来ませんでした");
        ChangeImageForDisp();
        WriteLog(0, " -クールファイル補正終了");
    }

    if (CheckAbort()) return RAWDEVRESULT_ABORT;
    progress(2);
    if (pixelMap) {
        WriteLog(0, " -ピクセルマッピング開始");
        if (!stages.PixelMapping(DST(), SRC(), p->pPixelMappingImage.get(), cfa, &context))
            return fail("ピクセルマッピングが出来ませんでした");
        ChangeImageForDisp();
        WriteLog(0, " -ピクセルマッピング終了");
    }

    if (CheckAbort()) return RAWDEVRESULT_ABORT;
    progress(3);
    if (hot || cool) {
        WriteLog(0, " -ホット／クールピクセル除去開始");
        // The parameters are strengths and the filter takes thresholds, so they are inverted: a
        // strength of 0.3 gives 0.7, and a stronger setting a lower threshold. A switched-off side
        // has its flag at 0 and a threshold of 1.
        const double hotT = std::clamp(1.0 - p->dHot, 0.0, 1.0), coolT = std::clamp(1.0 - p->dCool, 0.0, 1.0);
        WriteLog(0, format_c("  ホット：%.2f, クール：%.2f", p->dHot, p->dCool));
        if (!stages.NoiseCut(DST(), SRC(), cfa, cool ? 1 : 0, coolT, hot ? 1 : 0, hotT, &context))
            return fail("ホット／クールピクセル除去が出来ませんでした");
        ChangeImageForDisp();
        WriteLog(0, " -ホット／クールピクセル除去終了");
    }

    if (CheckAbort()) return RAWDEVRESULT_ABORT;
    progress(4);
    if (rgb) {
        WriteLog(0, " -ホワイトバランス及びRGBへ変換開始");
        CZylImage* src = SRC();
        CZylImage* dst = DST();
        // Converted planes get the levels of the mosaic's single plane, so all colours start from
        // the same range.
        const double keepMin = src->GetLevelMin(0), keepMax = src->GetLevelMax(0);
        bool resetLevels = true;
        const auto& dp = p->devParam;
        if (light.IsBayerImage() && IsBayerCfa(cfa)) {
            const BayerCFA bcfa = static_cast<BayerCFA>(cfa);
            float cfaMin[4] = {0, 0, 0, 0};
            std::vector<std::string> messages;
            double gains[4] = {1.0, 1.0, 1.0, 1.0};
            int subMin = 0;
            // A failure is only noted here and acted on after the block. Returning at once would
            // leave the contents of src in the probe, which is about to be destroyed.
            bool gainsOk = true;
            {
                // The analysis methods belong to the development class, so the source visits it
                // without a pixel copy and must be back before the conversion reads src.
                CImgBayerToRgb probe;
                probe.Swap(src);
                subMin = probe.GetSubMinCount(dp.SubMinCountMethod, bcfa,
                                              dp.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT ? 1 : 0,
                                              dp.SubMinCountStdRatio, cfaMin, &messages);
                if (dp.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AUTO) {
                    if (!probe.GetWBGainAuto(bcfa, cfaMin, gains)) {
                        // Gains of 1 keep the colours as recorded.
                        for (double& g : gains) g = 1.0;
                    }
                } else if (dp.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::MANUAL) {
                    gainsOk = CImgRawToRgbBase::GetWBGainManualValue(bcfa, &dp, gains) != 0;
                } else if (const CHeader* h = probe.GetHeader()) {
                    // The as-shot case. Without a header the gains stay at 1.
                    h->GetWBShootingGainBayer(gains);
                }
                probe.Swap(src);
            }
            // The probe collects its messages, and they are logged only once the source has its
            // contents back.
            for (const std::string& m : messages) WriteLog(0, "  " + m);
            if (!gainsOk) return fail("ホワイトバランスの値を設定できませんでした");
            if (dp.WBGain)
                WriteLog(0,
                         format_c("  ホワイトバランス(方式：%s 値：%s)：%f %f %f %f / CFAパターン : %s(%d)",
                                  CImgRawToRgbBase::GetStringWBGainMethod(dp.WBGainMethod).c_str(),
                                  CImgRawToRgbBase::GetStringWBGainValue(dp.WBGainValue).c_str(), gains[0], gains[1],
                                  gains[2], gains[3], CImgRawToRgbBase::GetDescriptionCFAPattern(bcfa).c_str(), cfa));
            tagBayerStruct args;
            args.cfa = bcfa;
            args.bits = SourceTypeReal32;
            args.color_bits = SourceTypeReal32;
            // A FixedSize source gets a margin of 3 on every side, other sources none.
            const int margin = src->GetAllocationPolicy() == CVmManager::AllocationPolicy::FixedSize ? 3 : 0;
            for (int& m : args.cut_exterior) m = margin;
            args.brightness = dp.Monochrome;
            args.dynamic_range = 0;
            args.subtract_min = subMin;
            std::copy(cfaMin, cfaMin + 4, args.cfa_min);
            args.gain_correction = dp.WBGain;
            const bool curve = dp.WBGainMethod == eIMGRAWTORGB_WBGAIN_METHOD::CURVE;
            args.manufacturer_curve = curve ? 1 : 0;
            args.correction_curve = curve ? 1 : 0;
            args.pre_gamma = dp.WBGainMethodCurve;
            // Refers to the local array, which therefore has to live until the conversion has
            // returned.
            args.cfa_gain = gains;
            args.level_cut = 0;
            args.use_post_gamma = dp.Gamma;
            args.post_gamma = dp.GammaValue;
            args.dispose_method = dp.DisposeMethod;
            args.roundup_g_method = dp.RoundUpMethod;
            args.thumbnail_adjust = 0;
            args.thumbnail_image = nullptr;

            std::unique_ptr<CZylImage> reference;
            // The adjustment to a reference picture is optional: an unsuitable file type or a
            // failed read leaves thumbnail_adjust at 0, and the conversion goes on without it.
            if (dp.ThumbnailAdjust) {
                const std::string file = p->strThumbnailFile.empty() ? light.GetOrgFileName() : p->strThumbnailFile;
                const int type = CZylImageIO::GetFileType(file);
                if ((type >= 15 && type <= 19) || type == 21 || type == 22) {
                    CReadParam read;
                    read.SetFileTypeDefaulted(type);
                    reference = std::make_unique<CZylImage>();
                    int autoLevel = 0;
                    if (CZylImageIO::ReadViewImage(src->VmManager(), reference.get(), file, &read, DataTypeReal32,
                                                   &autoLevel, 0, 1, 0)) {
                        args.thumbnail_adjust = 1;
                        args.thumbnail_image = reference.get();
                        // With a reference the levels that the conversion leaves on dst are kept,
                        // and the mosaic's levels are not written over them.
                        resetLevels = false;
                    } else {
                        reference.reset();
                    }
                }
            }
            if (!stages.BayerToRgb(dst, src, args)) return fail("ホワイトバランス或はRGB変換が不正です");
            if (dst->IsEmpty() || dst->GetAllocationPolicy() == CVmManager::AllocationPolicy::FixedSize) {
                // The picture has become smaller, so the region follows: entries 0 and 2 count for
                // the width, 1 and 3 for the height. Margins of 3 take 6 off each.
                region.right -= args.cut_exterior[0] + args.cut_exterior[2];
                region.bottom -= args.cut_exterior[1] + args.cut_exterior[3];
            }
            // args holds a bare pointer to this image, so it may be released only after the
            // conversion.
            reference.reset();
        } else if (light.IsHoneyCombImage() && IsHoneyCombCfa(cfa)) {
            const HoneycombCFA hcfa = static_cast<HoneycombCFA>(cfa);
            float cfaMin[8] = {};
            std::vector<std::string> messages;
            double gains[8] = {1, 1, 1, 1, 1, 1, 1, 1};
            int subMin = 0;
            {
                CImgHoneyCombToRgb probe;
                probe.Swap(src);
                subMin = probe.GetSubMinCount(dp.SubMinCountMethod, hcfa,
                                              dp.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT ? 1 : 0,
                                              dp.SubMinCountStdRatio, cfaMin, &messages);
                if (dp.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AUTO) {
                    if (!probe.GetWBGainAuto(hcfa, cfaMin, gains))
                        for (double& g : gains) g = 1.0;  // gains of 1 keep the colours as recorded
                }
                probe.Swap(src);
            }
            for (const std::string& m : messages) WriteLog(0, "  " + m);
            // The probe has already given the source back here, so this branch can return
            // directly, unlike the Bayer one.
            if (dp.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::MANUAL) {
                if (!CImgRawToRgbBase::GetWBGainManualValue(hcfa, &dp, gains))
                    return fail("ホワイトバランスの値を設定できませんでした");
            } else if (dp.WBGainValue != eIMGRAWTORGB_WBGAIN_VALUE::AUTO) {
                if (const CHeader* h = src->GetHeader())
                    for (int i = 0; i < 8; ++i) gains[i] = h->GetWBShootingGainHoneyComb(i);
            }
            if (dp.WBGain)
                WriteLog(0,
                         format_c("  ホワイトバランス(方式：%s 値：%s)：%f %f %f %f %f %f %f %f / CFAパターン : %s(%d)",
                                  CImgRawToRgbBase::GetStringWBGainMethod(dp.WBGainMethod).c_str(),
                                  CImgRawToRgbBase::GetStringWBGainValue(dp.WBGainValue).c_str(), gains[0], gains[1],
                                  gains[2], gains[3], gains[4], gains[5], gains[6], gains[7],
                                  CImgRawToRgbBase::GetDescriptionCFAPattern(hcfa).c_str(), cfa));
            tagHoneyCombStruct args;
            args.cfa = hcfa;
            args.bits = SourceTypeReal32;
            args.color_bits = SourceTypeReal32;
            // The honeycomb margin is 8 on every side whatever the allocation policy, which is why
            // the region loses 16 in both directions below.
            for (auto& m : args.cut_exterior) m = 8;
            args.brightness = dp.Monochrome;
            args.dynamic_range = 0;
            args.direction = HONEYCOMB_DIRECT_BOTH;
            args.subtract_min = subMin;
            std::copy(cfaMin, cfaMin + 8, args.cfa_min);
            args.gain_correction = dp.WBGain;
            const bool curve = dp.WBGainMethod == eIMGRAWTORGB_WBGAIN_METHOD::CURVE;
            args.manufacturer_curve = curve ? 1 : 0;
            args.correction_curve = curve ? 1 : 0;
            args.pre_gamma = dp.WBGainMethodCurve;
            args.cfa_gain = gains;
            args.level_cut = 0;
            args.use_post_gamma = dp.Gamma;
            args.post_gamma = dp.GammaValue;
            if (!stages.HoneyCombToRgb(dst, src, args)) return fail("ホワイトバランス或はRGB変換が不正です");
            region.right -= 16;
            region.bottom -= 16;
        } else {
            // Reached when the frame is marked as a mosaic but cfa does not fit it, for example a
            // colour image carrying the mark, for which no pattern was looked up and cfa is still
            // 0.
            return fail("画像がベイヤー配列またはハニカム配列であるが、CFAパターンが正しくない");
        }
        // The picture is no longer a mosaic; with the marks left on, later users of the image
        // would take it for one.
        dst->SetBayerImage(false);
        dst->SetHoneyCombImage(false);
        if (resetLevels)
            for (int i = 0; i < dst->GetPlanes(); ++i) (void)dst->SetLevel(i, keepMin, keepMax);
        ChangeImageForDisp();
        WriteLog(0, " -ホワイトバランス及びRGBへ変換終了");
    }

    if (CheckAbort()) return RAWDEVRESULT_ABORT;
    progress(5);
    // The conversion may have trimmed the region, so the context is made again from its present
    // value.
    context = ImageProcExecuteContext::make_partial_context(&region);
    if (level || colour) {
        const char* kind = p->nLevelMethod == 1 ? "自動" : "手動";
        WriteLog(0, format_c(" -レベル調整開始(%s)", kind));
        tagAutoLevel record;
        // Method 1 takes the program's automatic record. Every other value uses the manual
        // settings, including 0 when colour adjustment alone brought control here.
        if (p->nLevelMethod == 1) {
            CPrcAutoLevel().GetAutoLevelStruct(&record);
        } else {
            // Keeps the index into the manual settings within 0 to 3: a method of 7 reads entry 3.
            const int m = std::clamp(p->nManualLevelMethod, 0, 3);
            record.nMethod = p->nManualLevelMethod;
            record.dMin = p->dManualLevelMin[m];
            record.dMax = p->dManualLevelMax[m];
            record.bPlane = p->bManualLevelPlane[m];
        }
        // Level and colour adjustment are separate requests. When the stretch is going to run it
        // takes over the colour part, so LEVEL_COLOR is reduced to LEVEL and COLOR to NON.
        if (!colour)
            record.nLevelColor = CImgAutoLevel::LEVEL;
        else if (level)
            record.nLevelColor = stretch ? CImgAutoLevel::LEVEL : CImgAutoLevel::LEVEL_COLOR;
        else
            record.nLevelColor = stretch ? CImgAutoLevel::NON : CImgAutoLevel::COLOR;
        WriteLog(0, format_c("  %sレベル調整パラメータ：Method = %d, Min = %f, Max = %f, bPlane=%s, nLevelColor=%d",
                             kind, record.nMethod, record.dMin, record.dMax, record.bPlane ? "True" : "False",
                             record.nLevelColor));
        // Levels are changed on the current picture in place. No exchange follows, in keeping with
        // the count in M.
        CZylImage* src = SRC();
        stages.AutoLevel(src, &context, record);
        auto levelLine = [&] {
            std::string line = "  レベル : ";
            for (int i = 0; i < src->GetPlanes(); ++i)
                line += format_c("(%d : %f - %f) ", i, src->GetLevelMin(i), src->GetLevelMax(i));
            WriteLog(0, line);
        };
        levelLine();
        // White balance acts on top of a level adjustment of a colour picture, so it comes after
        // AutoLevel, and the levels are logged a second time to show its effect.
        if (level && src->IsColor()) {
            if (p->nAutoWhiteBalanceMethod == 1 || p->nAutoWhiteBalanceMethod == 2) {
                WriteLog(0, format_c("  自動ホワイトバランス調整パラメータ：%s",
                                     p->nAutoWhiteBalanceMethod == 1 ? "最頻値" : "平均値"));
                stages.AutoWhiteBalance(src, p->nAutoWhiteBalanceMethod);
                levelLine();
            } else {
                WriteLog(0, "  自動ホワイトバランス調整パラメータ：なし");
            }
        }
        WriteLog(0, format_c(" -レベル調整終了(%s)", kind));
    }

    if (CheckAbort()) return RAWDEVRESULT_ABORT;
    progress(6);
    if (colour && stretch) {
        WriteLog(0, " -オートストレッチ開始");
        CZylImage* src = SRC();
        CZylImage* dst = DST();
        // After a conversion the destination is the former mosaic, which may be larger and has no
        // colour planes. It is rebuilt in the shape of src before the stretch writes to it.
        if (dst->GetWidth() != src->GetWidth() || dst->GetHeight() != src->GetHeight() || !dst->IsColor()) {
            dst->Empty();
            if (!dst->Create(*src)) {
                slots_[0].reset();
                return RAWDEVRESULT_NOMEMORY;
            }
        }
        double filter[3] = {1, 1, 1}, bg[3] = {0, 0, 0}, sigma[3] = {1, 1, 1};
        // The order of the three calls matters: this one fills filter, bg and sigma, the next
        // derives the levels of dst from them, and AutoStretch needs both.
        if (!CImgAutoStretch::CalcAutoStretchParam(src, p->nASCrop, p->bASBackGroundAreaAuto, p->rcASBackGroundArea,
                                                   p->dASFilter, filter, bg, sigma, 0))
            return fail("オートストレッチ用パラメータが計算できませんでした");
        if (!CImgAutoStretch::AutoStretchAdjustLevel(dst, src, filter, bg, sigma))
            return fail("オートストレッチ用レベル調整ができませんでした");
        ImageProcExecuteContext stretchContext = ImageProcExecuteContext::make_partial_context(&region);
        if (!stages.AutoStretch(dst, src, filter, bg, sigma, &stretchContext))
            return fail("オートストレッチが出来ませんでした");
        ChangeImageForDisp();
        WriteLog(0, " -オートストレッチ終了");
    }

    if (CheckAbort()) return RAWDEVRESULT_ABORT;
    (void)progress_.SendProgress(RAWDEVPROGRESS_DEVELOP, "現像終了...", 100, 100);  // the answer carries nothing
    // After M exchanges slots_[1], the caller's image, is on the source side and holds the
    // finished picture, also when the last step was the in-place level adjustment.
    WriteLog(0, "<現像処理：完了>");
    return RAWDEVRESULT_OK;
}
