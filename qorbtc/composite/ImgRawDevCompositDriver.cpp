// The composite run: the checks of the options, one frame copied as it is,
// or alignment, stacking, trimming, the "easy_stacking" history node and
// the written result.
#include "qorbtc/ImgRawDevComposit.h"

#include "platform/CLocaleText.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorimg/ImgGeometry.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

using lumivex::text::format_c;

namespace {

const char* const kCaption = "コンポジット";
const char* const kPreparing = "コンポジット準備中...";

// Keeps the low 32 bits, to match the %u of the log formats: 0x7FFF00001000 prints as 4096 and
// null as 0. Two different images can therefore print the same number.
unsigned Address32(const CZylImage* image) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(image) & 0xFFFFFFFFu);
}

// The development settings of the run as the history node names them.
lumivex::ImageParameters HistoryParameters(const CImgRawDevParam* p) {
    lumivex::ImageParameters params;
    // Without development settings the node gets an empty parameter set, not default values.
    if (!p) return params;
    params.set("protected_minus_count", p->bDarkProtectedMinusCount != 0);
    params.set("flat_gamma", p->dFlatGamma);
    params.set("flat_offset", p->dFlatOffset);
    params.set("flat_protected_minus_count", p->bFlatDarkProtectedMinusCount != 0);
    params.set("hot", p->dHot);
    params.set("cool", p->dCool);
    params.set("cool_correction", p->bCoolImageCorrect != 0);
    params.set("level_color_adjust", p->bLevelColorAdjust != 0);
    params.set("auto_stretch", p->bAutoStretch != 0);
    params.set("auto_stretch_filter", std::vector<double>{p->dASFilter[0], p->dASFilter[1], p->dASFilter[2]});
    return params;
}

// Tells which methods go to CalcComposit. Sigma clipping and median give false here, since the
// caller sends them to SortComposit before asking.
bool Stacks(std::int32_t method) {
    switch (method) {
        case RAWDEVCOMPOSIT_METHOD_ADD:
        case RAWDEVCOMPOSIT_METHOD_ADD_CC:
        case RAWDEVCOMPOSIT_METHOD_AVERAGE:
        case RAWDEVCOMPOSIT_METHOD_AVERAGE_CC:
        case RAWDEVCOMPOSIT_METHOD_LIGHTEN:
        case RAWDEVCOMPOSIT_METHOD_LIGHTEN_HEO: return true;
        default: return false;
    }
}

}  // namespace

// The options are checked before any frame is read, and alignment comes before stacking because it
// supplies the trimming rectangle. *remaining, which may be null, starts at the frame count and is
// replaced by what the stacking left undone, so the early failures report every frame.
eRAWDEVRESULT CImgRawDevComposit::Composit(std::int64_t* remaining) {
    WriteLog(0, format_c("<%s：開始>", kCaption));
    (void)SendProgress(RAWDEVPROGRESS_COMPOSIT, kPreparing, 0, 1);  // the receiver's answer decides nothing
    const std::int64_t count = GetCountForInImage();
    if (count <= 0) {
        WriteLog(1, format_c("%s：入力画像が１枚もありません", kCaption));
        return RAWDEVRESULT_ERROR;
    }
    if (remaining) *remaining = count;
    if (out_.empty()) {
        WriteLog(1, format_c("%s：出力画像が１枚もありません", kCaption));
        return RAWDEVRESULT_ERROR;
    }
    // A copy: the run itself never changes the output record.
    const CImgRawDevCompositImgInfo out = out_[0];
    // This refers into the copy, so it keeps the requested method even while SortComposit, given
    // two frames, switches the stored record to AVERAGE for a moment.
    const CImgRawDevCompositParam& p = out.param;
    if (p.nMethod == RAWDEVCOMPOSIT_METHOD_UNSET) {
        WriteLog(1, format_c("%s：コンポジット方法が不正です(%d)", kCaption, p.nMethod));
        return RAWDEVRESULT_ERROR;
    }
    // With 5 frames the accepted values are 1 to 5; 0 and 6 are refused. The other methods do not
    // have this field checked here.
    if (p.nMethod == RAWDEVCOMPOSIT_METHOD_LIGHTEN && (p.nBrighterAddCount < 1 || p.nBrighterAddCount > count)) {
        WriteLog(1, format_c("%s：比較明コンポジットで加算する画像数が不正です(%d)", kCaption, p.nBrighterAddCount));
        return RAWDEVRESULT_ERROR;
    }
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // thresholds.
    if (p.nMethod == RAWDEVCOMPOSIT_METHOD_SIGMA && !(p.dAvrSigmaClipping > 0.0)) {
        WriteLog(1, format_c("%s：加算平均(σクリッピング)コンポジットでしきい値が不正です(%f)", kCaption,
                             p.dAvrSigmaClipping));
        return RAWDEVRESULT_ERROR;
    }
    if (p.nPosAlign == RAWDEVCOMPOSIT_POSALIGN_UNSET) {
        WriteLog(1, format_c("%s：位置合わせ方法が不正です(%d)", kCaption, p.nPosAlign));
        return RAWDEVRESULT_ERROR;
    }
    if (p.nPosInterpolation == -1) {
        WriteLog(1, format_c("%s：位置合わせの補間方法が不正です(%d)", kCaption, p.nPosInterpolation));
        return RAWDEVRESULT_ERROR;
    }
    if (CheckAbort(1, kCaption)) return RAWDEVRESULT_ABORT;

    // One frame is neither aligned, stacked nor trimmed, and gets no history node. The option
    // checks above still apply to it.
    if (count == 1) {
        const CImgRawDevCompositImgInfo& in = in_[0];
        CRawDevIOImage holder;
        std::shared_ptr<CZylImage> result;
        bool copied = true;
        try {
            if (in.nIO == RAWDEVCOMPOSIT_IMG_IO_FILE) {
                if (!ReadImage(&in, &holder) || !holder.Get() || holder.Get()->IsEmpty()) {
                    WriteLog(1, format_c("%s：入力画像が読み込めませんでした(%s)", kCaption, in.strPath.c_str()));
                    return RAWDEVRESULT_ERROR;
                }
                result = holder.Get();
            } else {
                if (in.nIO != RAWDEVCOMPOSIT_IMG_IO_POINTER || !in.pImage || in.pImage->IsEmpty()) {
                    WriteLog(1, format_c("%s：入力画像が不正です(%d %d, %u)", kCaption, 0, in.nIO,
                                         Address32(in.pImage.get())));
                    return RAWDEVRESULT_ERROR;
                }
                result = in.pImage;
            }
            if (out.nIO == RAWDEVCOMPOSIT_IMG_IO_POINTER) {
                // A null output pointer ends as `copied` false and so as the error below. Input
                // and output may be the same image, in which case there is nothing to copy.
                copied = out.pImage &&
                         (out.pImage == result || out.pImage->CopyImage(*result, CImage::ProgressTarget{}, nullptr));
                if (copied) result = out.pImage;
            }
        } catch (const std::exception&) {
            copied = false;
        }
        if (!copied) {
            WriteLog(1, format_c("%s：出力画像を作成できませんでした", kCaption));
            return RAWDEVRESULT_ERROR;
        }
        // For file output no copy was made: `result` is still the input image and goes straight to
        // the writer.
        if (out.nIO == RAWDEVCOMPOSIT_IMG_IO_FILE && !WriteImageToFile(result.get(), out.strPath, &out.writeParam)) {
            WriteLog(1, format_c("%s：ファイルへの書き出しが失敗しました(%s)", kCaption, out.strPath.c_str()));
            return RAWDEVRESULT_ERROR;
        }
        if (remaining) *remaining = 0;
        WriteLog(0, format_c("<%s：完了(%d枚をコンポジット)>", kCaption, static_cast<int>(count)));
        (void)SendProgress(RAWDEVPROGRESS_COMPOSIT, "コンポジット終了...", 1, 1);  // as above
        return RAWDEVRESULT_OK;
    }

    if (CheckAbort(1, kCaption)) return RAWDEVRESULT_ABORT;
    // Stays all zero unless the alignment below fills it.
    lumivex::Rect trim{};
    if (p.nPosAlign == RAWDEVCOMPOSIT_POSALIGN_STAR || p.nPosAlign == RAWDEVCOMPOSIT_POSALIGN_METCALF ||
        p.nPosAlign == RAWDEVCOMPOSIT_POSALIGN_STAR_METCALF) {
        std::int64_t failed = 0;
        const eRAWDEVRESULT aligned =
            CalcPositionAlign(static_cast<eRAWDEVCOMPOSIT_POSALIGN>(p.nPosAlign), p.bCalcRotate,
                              p.bCalcPositionAlignBinning, p.nCalcPositionAlignBinningV, kPreparing, &failed, &trim);
        (void)SendProgress(RAWDEVPROGRESS_COMPOSIT, kPreparing, 0, 1);  // as above
        // An abort is told apart first, so that it is not logged and returned as a failure.
        // `failed` goes to the log alone; *remaining keeps the full count.
        if (aligned == RAWDEVRESULT_ABORT) {
            WriteLog(0, format_c("%s：位置合わせを中断しました(未処理：%d)", kCaption, static_cast<int>(failed)));
            return RAWDEVRESULT_ABORT;
        }
        if (aligned != RAWDEVRESULT_OK) {
            WriteLog(1, format_c("%s：位置合わせに失敗しました(失敗：%d)", kCaption, static_cast<int>(failed)));
            return RAWDEVRESULT_ERROR;
        }
    }

    ImagePtr output;
    if (out.nIO == RAWDEVCOMPOSIT_IMG_IO_FILE) {
        try {
            output = std::make_shared<CZylImage>();
        } catch (const std::exception&) {
            WriteLog(1, format_c("%s：ファイル出力用画像を構築できませんでした(New)", kCaption));
            return RAWDEVRESULT_ERROR;
        }
    } else {
        output = out.pImage;
        if (!output) {
            WriteLog(1, format_c("%s：出力用画像を設定できませんでした", kCaption));
            return RAWDEVRESULT_ERROR;
        }
    }
    // Trimming needs an alignment: with NONE the frames are not shifted, so bCropping is ignored.
    const bool crop =
        p.nPosAlign != RAWDEVCOMPOSIT_POSALIGN_UNSET && p.nPosAlign != RAWDEVCOMPOSIT_POSALIGN_NONE && p.bCropping != 0;
    ImagePtr target = output;
    if (crop) {
        try {
            // The stack goes to a work image, and this function touches the output only at the
            // swap below. Without trimming, the target is the output itself.
            target = std::make_shared<CZylImage>();
        } catch (const std::exception&) {
            WriteLog(1, format_c("%s：一時作業用画像を構築できませんでした(New)", kCaption));
            return RAWDEVRESULT_ERROR;
        }
    }
    WriteLog(0, format_c(" -コンポジット方法：%s", GetMethodString(p.nMethod).c_str()));
    // The flags of an earlier run are cleared just before stacking, which marks the frames it
    // uses; the returns above leave them as they were.
    for (CImgRawDevCompositImgInfo& info : in_) info.bComposited = 0;
    if (CheckAbort(1, kCaption)) return RAWDEVRESULT_ABORT;

    // Both start as a failure of all frames, so a method that neither branch accepts is returned
    // as an error with the full count.
    std::int64_t left = count;
    eRAWDEVRESULT stacked = RAWDEVRESULT_ERROR;
    if (p.nMethod == RAWDEVCOMPOSIT_METHOD_SIGMA || p.nMethod == RAWDEVCOMPOSIT_METHOD_MEDIAN)
        stacked = SortComposit(target, &left);
    else if (Stacks(p.nMethod))
        stacked = CalcComposit(target, &left);
    // Handed over before the result is examined, so that aborts and errors report their count too.
    if (remaining) *remaining = left;
    if (stacked == RAWDEVRESULT_ABORT) {
        WriteLog(0, format_c("<%s：中断>", kCaption));
        return RAWDEVRESULT_ABORT;
    }
    // A stack that succeeded with frames left over is refused: 10 frames with 1 left give an error
    // and *remaining = 1, with no trimming, history node or file.
    if (stacked != RAWDEVRESULT_OK || left > 0) return RAWDEVRESULT_ERROR;

    if (crop) {
        // The cropped part goes to the output; when there is nothing to crop
        // (a manual alignment computes no rectangle, or the frames share no
        // area) the output keeps the whole stack, never an empty picture.
        bool cropped = false;
        try {
            CImgCrop part;
            if (!part.Create(*target)) {
                WriteLog(1, format_c("%s：出力画像を構築できませんでした(Create)", kCaption));
                return RAWDEVRESULT_ERROR;
            }
            cropped = part.Do(trim, target.get(), 0) != 0;
            // `part` ends with this block, so its picture has to move out now. The output object
            // itself stays the same one, and a caller's pointer to it keeps working.
            output->Swap(cropped ? static_cast<CZylImage*>(&part) : target.get());
        } catch (const std::exception&) {
            WriteLog(1, format_c("%s：出力画像を構築できませんでした(Create)", kCaption));
            return RAWDEVRESULT_ERROR;
        }
        if (cropped)
            WriteLog(0, format_c(" -位置合わせによる余白のトリミング(%d, %d, %d, %d)", trim.left, trim.top, trim.right,
                                 trim.bottom));
        else
            WriteLog(1, " -位置合わせによる余白のトリミングに失敗しました");
        // The work image is let go here so that it is not held through the history step and the
        // file write.
        target.reset();
    }
    if (CheckAbort(1, kCaption)) return RAWDEVRESULT_ABORT;

    // The node must be committed before the write below, because the file is made from this same
    // image. The context entries have to be added before the commit. An empty output gets no node.
    if (!output->IsEmpty()) {
        lumivex::StackHistoryCommitter committer(output.get(), "easy_stacking", HistoryParameters(devParam_), nullptr);
        for (const ContextEntry& entry : ctx_) committer.add(entry.first, entry.second);
        committer.commit();
    }
    if (out.nIO == RAWDEVCOMPOSIT_IMG_IO_FILE) {
        if (!WriteImageToFile(output.get(), out.strPath, &out.writeParam)) {
            WriteLog(1, format_c("%s：ファイルへの書き出しが失敗しました(%s)", kCaption, out.strPath.c_str()));
            return RAWDEVRESULT_ERROR;
        }
        // A late abort removes the file just written. *remaining is already 0 by then, so only the
        // return value tells the caller of the abort.
        if (CheckAbort(1, kCaption)) {
            std::error_code ec;
            // The run is reported aborted either way; a file that cannot be
            // removed stays where the caller asked for it.
            (void)std::filesystem::remove(out.strPath, ec);
            return RAWDEVRESULT_ABORT;
        }
    }
    WriteLog(0, format_c("<%s：完了(%d/%d枚をコンポジット)>", kCaption, static_cast<int>(count - left),
                         static_cast<int>(count)));
    return RAWDEVRESULT_OK;
}
