// Everything of the engine that goes through the composite stage: the
// conversion of frame records, the master composites and the stacking
// drivers with the deletion of temporary results.
#include "qorbtc/ImgRawDev.h"

#include "EngineText.h"

#include "platform/CLocaleText.h"

#include "qorbtc/ImgRawDevComposit.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

using lumivex::text::format_c;
using namespace lumivex::rawdev;

namespace {

// The caller passes the error number in, so it can save errno before anything else overwrites it.
// The result is a std::string because the text may sit in the local buffer, which is gone after
// the return.
std::string SystemText(int code) {
    char buffer[256] = {};
    // The GNU form returns the text, which need not be the buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    return text ? text : "";
}

}  // namespace

std::shared_ptr<CImgRawDevCompositImgInfo> lumivex::rawdev::NewCompositOut() {
    return std::make_shared<CImgRawDevCompositImgInfo>();
}

// Temporary files become plain files for the composite stage, which needs only a path to read. The
// difference stays in the frame record, where DeleteTmpResults looks for it. Any other kind
// returns 0 and leaves *out as it was.
std::int32_t CImgRawDev::ConvImgRawDevCompositImgInfoIOType(std::int32_t kind, std::int32_t* out) {
    if (!out) return 0;
    switch (kind) {
        case RAWDEV_IMG_IO_FILE:
        case RAWDEV_IMG_IO_TEMPFILE: *out = RAWDEVCOMPOSIT_IMG_IO_FILE; return 1;
        case RAWDEV_IMG_IO_POINTER: *out = RAWDEVCOMPOSIT_IMG_IO_POINTER; return 1;
        default: return 0;
    }
}

// Describes one side of a frame for the composite stage: inSide 1 gives the source frame, as
// StackMaster needs it, and 0 gives the developed result, as AddLightsForComposit needs it. The
// record is reset before the kind is checked, so a return of 0 for an unsupported kind leaves it
// in its initial state and not with values from an earlier frame.
std::int32_t CImgRawDev::ConvImgRawDevCompositImgInfo(CRawDevImgInfo* r, std::int32_t inSide,
                                                      CImgRawDevCompositImgInfo* out) {
    if (!r || !out) return 0;
    out->Init();
    std::int32_t kind = 0;
    if (!ConvImgRawDevCompositImgInfoIOType(inSide ? r->nInIOType : r->nOutIOType, &kind)) return 0;
    out->nIO = kind;
    if (inSide) {
        out->strPath = r->strInPath;
        out->pImage = r->pInImage;
        out->bProtectMinusCount = r->devParam.bFlatDarkProtectedMinusCount;
    } else {
        out->strPath = r->strOutPath;
        out->pImage = r->pOutImage;
        out->bOverWrite = r->bOverWrite;
        // These four pointers aim at the fields of the frame record itself. The record must
        // therefore stay alive and in place for as long as the composite stage may use them.
        out->pPosX = &r->dPosX;
        out->pPosY = &r->dPosY;
        out->pPosRotate = &r->dPosRotate;
        out->pPosScale = &r->dPosScale;
    }
    return 1;
}

// The engine holds a single output record, so a second call replaces the first instead of adding
// to it. Both stacking drivers take their output settings from it, which means this has to be
// called before either of them runs.
std::int32_t CImgRawDev::AddCompositOutImage(const CImgRawDevCompositImgInfo* record) {
    if (!record) return 0;
    *compositOut_ = *record;
    return 1;
}

// Builds a composite object that writes to the engine's log and watches the same abort flag, so
// one abort request reaches both. Progress messages are optional: the stacking drivers ask for
// them, StackMaster does not.
std::unique_ptr<CImgRawDevComposit> CImgRawDev::NewComposit(bool withProgress) {
    auto c = std::make_unique<CImgRawDevComposit>(manager_);
    c->SetLog(log_);
    std::int32_t* flag = nullptr;
    std::int32_t peek = 1;
    abort_.GetAbortSettings(&flag, &peek);
    c->SetAbortSettings(flag, peek);
    if (withProgress) c->SetProgressMessage(progressWnd_, progressMessage_, 1);
    return c;
}

// Stacks the source frames of one list into the image owned by holder. The caller supplies the two
// error texts, and flatDark, libraryFlatDark and the dark library matter only when darkCorrect is
// nonzero. When a later step fails, the image created in holder is not released here.
eRAWDEVRESULT CImgRawDev::StackMaster(std::int32_t type, const char* name, CRawDevIOImage* holder,
                                      const char* buildError, const char* outError, int darkCorrect,
                                      const CRawDevIOImage* flatDark, std::int32_t libraryFlatDark) {
    const CRawDevMakeCorrectParam& mp = makeParam_[type];
    const std::string method = MethodText(mp.nMethod);
    WriteLog(0, format_c(" -%sを%sでコンポジット開始", name, method.c_str()));
    if (!holder->Create()) {
        WriteLog(1, buildError);
        return RAWDEVRESULT_ERROR;
    }
    auto composit = NewComposit(false);
    std::int64_t notAdded = 0;
    // A frame that cannot be converted or is refused by the stage is counted and passed over, so
    // one bad frame does not end the master. The || skips the add after a failed conversion, and
    // each such frame counts once.
    for (auto& r : lists_[type]) {
        CImgRawDevCompositImgInfo in;
        if (!ConvImgRawDevCompositImgInfo(r.get(), 1, &in) || composit->AddForInImage(&in) < 0) ++notAdded;
    }
    // With 10 frames and 3 refused, the stack goes on with 7; with 10 refused it stops here. An
    // empty list stops here too, because both sides are 0.
    if (notAdded == static_cast<std::int64_t>(lists_[type].size())) {
        WriteLog(1, format_c("１枚も%sをコンポジットの入力に指定できませんでした", name));
        return RAWDEVRESULT_ERROR;
    }
    // The result goes straight into the holder's image in memory, not to a file. Method, clipping
    // threshold and buffering come from the make parameters of this frame type, while alignment is
    // switched off for every master.
    CImgRawDevCompositImgInfo out;
    out.nIO = RAWDEVCOMPOSIT_IMG_IO_POINTER;
    out.pImage = holder->Get();
    out.param.nMethod = mp.nMethod;
    out.param.dAvrSigmaClipping = mp.dThreshold;
    out.param.bBufferAllForSortComposit = mp.bBufferAllForSortComposit;
    out.param.nRefImageNum = 0;
    out.param.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_NONE;
    out.param.nPosInterpolation = 1;
    out.param.nBrighterAddCount = 1;
    out.param.bCountRound = 0;
    if (composit->AddForOutImage(&out) < 0) {
        WriteLog(1, outError);
        return RAWDEVRESULT_ERROR;
    }
    std::int64_t unprocessed = 0;
    eRAWDEVRESULT r = RAWDEVRESULT_ERROR;
    // An exception from the stage is turned into an ordinary error, so the closing log line is
    // still written and the caller has only result codes to handle.
    try {
        r = darkCorrect ? composit->CompositAddAvrDarkCorrect(libraryFlatDark, &darkLibrary_, 1,
                                                              flatDark ? flatDark->Get() : nullptr, &unprocessed)
                        : composit->Composit(&unprocessed);
    } catch (const std::exception&) {
        r = RAWDEVRESULT_ERROR;
    }
    if (r == RAWDEVRESULT_OK) {
        WriteLog(0, format_c(" -%sを%sでコンポジット終了(成功, 未処理画像数:%d)", name, method.c_str(),
                             int(notAdded + unprocessed)));
        return RAWDEVRESULT_OK;
    }
    if (r == RAWDEVRESULT_ABORT) {
        WriteLog(0, format_c(" -%sを%sでコンポジット終了(中断, 未処理画像数:%d)", name, method.c_str(),
                             int(notAdded + unprocessed)));
        return RAWDEVRESULT_ABORT;
    }
    // Any code other than OK or ABORT ends here as a failure. The count covers only the frames
    // refused before the stage ran: with 2 refused and 3 unprocessed, the two lines above would
    // show 5 and this one shows 2.
    WriteLog(0, format_c(" -%sを%sでコンポジット終了(失敗, 未処理画像数:%d)", name, method.c_str(), int(notAdded)));
    return RAWDEVRESULT_ERROR;
}

// --- Stacking drivers ---

std::int64_t CImgRawDev::AddLightsForComposit(CImgRawDevComposit& composit, std::int64_t* notAdded) {
    // The history list is emptied first, so sources from an earlier call on the same object do not
    // stay in it. The lights are entered before the calibration frames.
    composit.RemoveAllForCtxImage();
    std::int64_t taking = 0;
    *notAdded = 0;
    for (auto& r : lists_[RAWDEV_IMG_LIGHT]) {
        // Lights that are not developed or not selected are passed over and appear in neither
        // count. With 10 lights, 8 of them carrying both flags and 1 of those refused, the method
        // returns 8 and sets *notAdded to 1.
        if (!r->bDisposed || !r->bUseForComposit) continue;
        ++taking;
        // The stage reads the developed result (side 0), but the history entry names the source
        // path. The entry is made only once the stage has accepted the image, so a refused light
        // does not show up as a source.
        CImgRawDevCompositImgInfo in;
        if (ConvImgRawDevCompositImgInfo(r.get(), 0, &in) && composit.AddForInImage(&in) >= 0)
            composit.AddForCtxImage(r->strInPath, lumivex::ImageParameters());
        else
            ++*notAdded;
    }
    AddSourcesForHistory(composit);
    return taking;
}

void CImgRawDev::AddSourcesForHistory(CImgRawDevComposit& composit) {
    static const EasyStackingImageType kinds[] = {EasyStackingImageType::DARK, EasyStackingImageType::FLAT,
                                                  EasyStackingImageType::FLAT_DARK,
                                                  EasyStackingImageType::PIXEL_MAPPING};
    // Calibration frames are never developed themselves, so their developed
    // flag would keep every one of them out of the history: the use flag
    // alone decides for them.
    for (int t = RAWDEV_IMG_DARK; t <= RAWDEV_IMG_PIXELMAPPING; ++t)
        for (const auto& r : lists_[t]) {
            if (!r->bUseForComposit) continue;
            lumivex::ImageParameters params;
            // The table is indexed by t - 1, so it relies on the list types running from 1 in the
            // order dark, flat, flat dark, pixel mapping. A new or moved list type has to be
            // matched in the table and in the loop bounds.
            params.set("type", kinds[t - 1]);
            composit.AddForCtxImage(r->strInPath, params);
        }
}

// Removes the developed results that were written as temporary files; results written to ordinary
// files are kept. It must run after Composit has returned, since those files are the stage's
// input. A failed deletion is only logged and does not change the outcome of the run.
void CImgRawDev::DeleteTmpResults() {
    for (const auto& r : lists_[RAWDEV_IMG_LIGHT]) {
        if (r->nOutIOType != RAWDEV_IMG_IO_TEMPFILE || r->strOutPath.empty()) continue;
        if (::unlink(r->strOutPath.c_str()) == 0) {
            WriteLog(1, format_c(" -一時ファイルを削除しました(%s)", r->strOutPath.c_str()));
        } else {
            // errno is saved first because formatting and writing the log line can change it.
            const int code = errno;
            WriteLog(1, format_c(" -一時ファイルを削除できませんでした(%s, %d:%s)", r->strOutPath.c_str(), code,
                                 SystemText(code).c_str()));
        }
    }
}

// Stacks lights that have already been developed, without developing anything itself.
// DevelopmentAllAndComposit is the driver that does both.
eRAWDEVRESULT CImgRawDev::ContinueComposit(std::int64_t* succeeded, std::int64_t* total, const CRect* rect) {
    Busy busy(*this);
    if (rect)
        WriteLog(0, format_c("=== 継続コンポジット：開始(範囲(%d, %d)-(%d, %d)) ===", rect->left, rect->top,
                             rect->right, rect->bottom));
    else
        WriteLog(0, "=== 継続コンポジット：開始(画像全体) ===");
    const auto n = static_cast<std::int64_t>(lists_[RAWDEV_IMG_LIGHT].size());
    // Both counts are set before the first step that can fail, so an early return leaves the
    // caller with the full total and 0 successes.
    if (total) *total = n;
    if (succeeded) *succeeded = 0;
    auto composit = NewComposit(true);
    // The stage receives a local copy, not the engine's stored output record. The development
    // parameters below are passed as a pointer into the stored record instead.
    CImgRawDevCompositImgInfo out = *compositOut_;
    if (composit->AddForOutImage(&out) < 0) {
        WriteLog(1, " -コンポジット出力設定が出来ませんでした");
        return RAWDEVRESULT_ERROR;
    }
    composit->SetImgRawDevParam(&compositOut_->devParam);
    std::int64_t notAdded = 0;
    const std::int64_t taking = AddLightsForComposit(*composit, &notAdded);
    (void)taking;
    // An empty light list also ends here, since both numbers are then 0.
    if (notAdded == n) {
        WriteLog(1, " -１枚も現像に成功していません");
        return RAWDEVRESULT_ERROR;
    }
    std::int64_t unprocessed = 0;
    eRAWDEVRESULT r = RAWDEVRESULT_ERROR;
    try {
        r = composit->Composit(&unprocessed);
    } catch (const std::exception&) {
        r = RAWDEVRESULT_ERROR;
    }
    if (r != RAWDEVRESULT_ERROR && r != RAWDEVRESULT_OK && r != RAWDEVRESULT_ABORT)
        WriteLog(1, " -コンポジット結果が不正です");
    // This comes before the abort check and the result checks, so the temporary files go whether
    // the composite succeeded, failed or was aborted. The early returns above leave them in place.
    DeleteTmpResults();
    // With 10 developed and selected lights, 1 refused and 2 left unprocessed, ok is 7. The method
    // then returns an error even if the stage itself reported OK.
    const std::int64_t ok = n - unprocessed - notAdded;
    // An abort raised by now wins over the stage's own result, even over OK, but the count is
    // still handed back.
    if (CheckAbort("=== 継続コンポジット：中断しました ===")) {
        if (succeeded) *succeeded = ok;
        return RAWDEVRESULT_ABORT;
    }
    // The composite's own failure decides: by the counts alone a result that
    // could not be written would read as a success.
    const bool good = ok == n && r == RAWDEVRESULT_OK;
    WriteLog(
        0, format_c("=== 継続コンポジット：%s(成功：%d、失敗：%d) ===", good ? "成功" : "失敗", int(ok), int(n - ok)));
    if (succeeded) *succeeded = ok;
    if (r == RAWDEVRESULT_ERROR || r == RAWDEVRESULT_ABORT) return r;
    return ok == n ? RAWDEVRESULT_OK : RAWDEVRESULT_ERROR;
}

// Develops all lights and stacks the results. The output is registered before development starts,
// so an unusable output setting is reported before the long work and not after it.
eRAWDEVRESULT CImgRawDev::DevelopmentAllAndComposit(std::string name, std::int32_t force, std::int64_t* succeeded,
                                                    std::int64_t* total, const CRect* rect) {
    Busy busy(*this);
    if (name.empty()) name = "現像処理";
    // nm points into name, so name must not be modified from here on.
    const char* nm = name.c_str();
    if (rect)
        WriteLog(0, format_c("***** %s＆コンポジット：開始(範囲(%d, %d)-(%d, %d)) *****", nm, rect->left, rect->top,
                             rect->right, rect->bottom));
    else
        WriteLog(0, format_c("***** %s＆コンポジット：開始(画像全体) *****", nm));
    const auto n = static_cast<std::int64_t>(lists_[RAWDEV_IMG_LIGHT].size());
    if (total) *total = n;
    if (succeeded) *succeeded = 0;
    const std::string abortText = format_c("***** %s＆コンポジット：中断しました *****", nm);
    if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
    auto composit = NewComposit(true);
    if (composit->AddForOutImage(compositOut_.get()) < 0) {
        WriteLog(1, " -コンポジット出力設定が出来ませんでした");
        return RAWDEVRESULT_ERROR;
    }
    std::int64_t developed = 0;
    const eRAWDEVRESULT d = DevelopmentAll(name, force, &developed, nullptr, rect);
    switch (d) {
        case RAWDEVRESULT_ERROR:
            // With nothing developed there is nothing to ask about. Otherwise the user decides:
            // with 7 of 10 developed, the question names 3 failures and offers to stack the 7. Any
            // answer but yes returns an error without reaching DeleteTmpResults.
            if (developed == 0) {
                WriteLog(1, format_c("***** %s＆コンポジット：１枚も%sできませんでした *****", nm, nm));
                return RAWDEVRESULT_ERROR;
            } else {
                const std::string question =
                    format_c("%d / %d 枚の画像の%sが出来ませんでした。%d枚のみでコンポジットを行いますか。",
                             int(n - developed), int(n), nm, int(developed));
                if (lumivex::ShowMessage(question, lumivex::MB_YESNO | lumivex::MB_ICONQUESTION) != lumivex::IDYES) {
                    WriteLog(1, format_c("***** %s＆コンポジット：%d / %d 枚の%sができませんでした *****", nm,
                                         int(n - developed), int(n), nm));
                    return RAWDEVRESULT_ERROR;
                }
            }
            break;
        case RAWDEVRESULT_ABORT:
            if (succeeded) *succeeded = developed;
            WriteLog(0, abortText);
            return RAWDEVRESULT_ABORT;
        // The caller sees this as a plain error, and *succeeded keeps the 0 set at the start.
        case RAWDEVRESULT_NOMEMORY:
            WriteLog(0, format_c("***** %s＆コンポジット：%s結果が不正です *****", nm, nm));
            return RAWDEVRESULT_ERROR;
        default: break;
    }
    // Catches a development run that reported no error and yet delivered no image; an error with
    // no image has already returned above.
    if (developed == 0) {
        WriteLog(1, " -コンポジット出来る画像がありません");
        return RAWDEVRESULT_ERROR;
    }
    std::int64_t notAdded = 0;
    (void)AddLightsForComposit(*composit, &notAdded);
    std::int64_t unprocessed = 0;
    eRAWDEVRESULT r = RAWDEVRESULT_ERROR;
    try {
        r = composit->Composit(&unprocessed);
    } catch (const std::exception&) {
        r = RAWDEVRESULT_ERROR;
    }
    if (r != RAWDEVRESULT_ERROR && r != RAWDEVRESULT_OK && r != RAWDEVRESULT_ABORT)
        WriteLog(1, " -コンポジット結果が不正です");
    DeleteTmpResults();
    // Two yardsticks apply from here. If 8 of 10 lights were developed, the user agreed and all 8
    // were stacked, ok is 8: the log line compares it with 10 and reports failure with 2 missing,
    // while the return value compares it with 8 and is OK.
    const std::int64_t ok = developed - (unprocessed + notAdded);
    const bool good = ok == n && r == RAWDEVRESULT_OK;
    WriteLog(0, format_c("***** %s＆コンポジット：%s(成功：%d、失敗：%d) *****", nm, good ? "成功" : "失敗", int(ok),
                         int(n - ok)));
    if (succeeded) *succeeded = ok;
    if (r == RAWDEVRESULT_ERROR || r == RAWDEVRESULT_ABORT) return r;
    return ok == developed ? RAWDEVRESULT_OK : RAWDEVRESULT_ERROR;
}
