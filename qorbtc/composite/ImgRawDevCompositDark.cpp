// The plain average of dark-corrected frames, without alignment, for the
// master flat: each frame minus its dark frame is added into the output as a
// running float sum, divided once at the end.
#include "qorbtc/ImgRawDevComposit.h"

#include "composite/CompositWork.h"
#include "composite/ParallelRows.h"
#include "platform/CLocaleText.h"
#include "qorimg/ImageProcExecuteContext.h"

#include <memory>

using lumivex::composite::Address32;
using lumivex::composite::EachRowParallel;
using lumivex::text::format_c;

namespace {

constexpr const char* kCaption = "コンポジット(加算平均・位置合わせなし・ダーク補正あり)";

// `target` (shaped like the frame) receives the frame minus the dark frame;
// DarkFlat's result (1 success).
int SubtractDark(CZylImage& target, CZylImage* frame, CZylImage* dark, int protect) {
    // The rectangle spans the whole frame from the origin, so a 100 by 80 frame gives {0, 0, 100,
    // 80}. It is declared before the context built from its address, so that address stays valid
    // until DarkFlat has returned.
    const CRect rect{0, 0, frame->GetWidth(), frame->GetHeight()};
    lumivex::ImageProcExecuteContext context = lumivex::ImageProcExecuteContext::make_partial_context(&rect);
    return target.DarkFlat(frame, dark, protect, nullptr, nullptr, nullptr, nullptr, 0.0f, 1.0, &context, 0);
}

// A new zeroed image shaped like the frame; null when it cannot be made.
std::shared_ptr<CZylImage> ShapedLike(const CZylImage& frame) {
    try {
        auto image = std::make_shared<CZylImage>();
        if (!image->Create(frame)) return {};
        return image;
    } catch (...) {
        return {};  // the block memory reports exhaustion by exception
    }
}

}  // namespace

// A nonzero bLibrary looks up a dark in `library` for each frame; zero uses `dark` for all of
// them. The reference frame fixes the width, height and plane count. A frame that differs or fails
// is left out and the divisor shrinks with it: 10 frames with 2 left out are divided by 8. `count`
// may be null.
eRAWDEVRESULT CImgRawDevComposit::CompositAddAvrDarkCorrect(std::int32_t bLibrary, CPrcDarkLibrary* library,
                                                            std::int32_t mode, const ImagePtr& dark,
                                                            std::int64_t* count) {
    const auto error = [this](const std::string& text) {
        WriteLog(1, text);
        return RAWDEVRESULT_ERROR;
    };
    WriteLog(0, format_c("<%s：開始>", kCaption));
    const std::int64_t N = GetCountForInImage();
    if (N < 1) return error(format_c("%s：入力画像が１枚もありません", kCaption));
    // From here an early error or abort reports all N frames as outstanding. With no input the
    // return above leaves *count as the caller had it.
    if (count) *count = N;
    if (out_.empty()) return error(format_c("%s：出力画像が１枚もありません", kCaption));
    // Just the selected source is checked: `dark` may be null when the library is used, and the
    // library may be null when it is not.
    if (!bLibrary && (!dark || dark->IsEmpty())) return error(format_c("%s：ダーク画像が不正です", kCaption));
    if (bLibrary && !library) return error(format_c("%s：ダークライブラリが不正です", kCaption));
    // The method is changed in the stored output record, not in a copy, so it is still AVERAGE
    // after the call.
    out_.front().param.nMethod = RAWDEVCOMPOSIT_METHOD_AVERAGE;
    const std::int64_t ref = GetRefImageNum();
    // The reference is a zero-based index into in_; with N = 5 the accepted values are 0 to 4. A
    // single frame goes through this check too, so its reference must be 0.
    if (ref < 0 || ref >= N) return error(format_c("%s：基準画像番号が不正です", kCaption));
    if (CheckAbort(1, kCaption)) return RAWDEVRESULT_ABORT;

    const CImgRawDevCompositImgInfo outInfo = out_.front();
    const bool toFile = outInfo.nIO == RAWDEVCOMPOSIT_IMG_IO_FILE;

    // The dark frame of one frame: the given one, or the library's; none
    // from the library is not an error.
    const auto findDark = [&](const ImagePtr& frame, CRawDevIOImage& holder) -> CZylImage* {
        if (!bLibrary) return dark.get();
        if (ReadDarkImage(library, frame, mode, &holder) && holder.Get()) return holder.Get().get();
        WriteLog(0, format_c("%s：ダークライブラリからダーク画像を取得できませんでした。ダーク補正なしで処理します。",
                             kCaption));
        return nullptr;
    };

    // The average of one frame is the frame itself, so this path skips the sum, the division and
    // the observation and level steps, and lets the subtraction write straight into the target.
    if (N == 1) {
        const CImgRawDevCompositImgInfo& info = in_.front();
        CRawDevIOImage holder;
        ImagePtr frame;
        if (info.nIO == RAWDEVCOMPOSIT_IMG_IO_FILE) {
            if (!ReadImage(&info, &holder) || !holder.Get())
                return error(format_c("%s：入力画像が読み込めませんでした(%s)", kCaption, info.strPath.c_str()));
            frame = holder.Get();
        } else {
            if (!info.pImage || info.pImage->IsEmpty())
                return error(
                    format_c("%s：入力画像が不正です(%d %d, %u)", kCaption, 0, info.nIO, Address32(info.pImage.get())));
            frame = info.pImage;
        }
        ImagePtr target;
        if (!toFile) {
            target = outInfo.pImage;
            // An output image that already has the frame's width, height and plane count keeps its
            // buffer. When input and output are the same image this is true as well, so the Empty
            // below cannot wipe the frame about to be read.
            const bool shaped = target && !target->IsEmpty() && target->GetWidth() == frame->GetWidth() &&
                                target->GetHeight() == frame->GetHeight() && target->GetPlanes() == frame->GetPlanes();
            bool ok = target != nullptr;
            if (ok && !shaped) {
                try {
                    target->Empty();
                    ok = target->Create(*frame);
                } catch (...) {
                    ok = false;
                }
            }
            if (!ok)
                return error(format_c("%s：出力画像を構築できませんでした(%d %d, %u)", kCaption, 0, outInfo.nIO,
                                      Address32(outInfo.pImage.get())));
        } else if (info.nIO == RAWDEVCOMPOSIT_IMG_IO_FILE) {
            target = frame;  // the frame read here is ours to change
        } else {
            // The input belongs to the caller and the result goes to a file, so the difference
            // needs an image of its own.
            target = ShapedLike(*frame);
            if (!target) return error(format_c("%s：ファイル出力用画像を構築できませんでした(Create)", kCaption));
        }
        CRawDevIOImage darkHolder;
        // With a dark the subtraction fills the target. Without one the frame has to be copied
        // there, unless the target already is the frame.
        if (CZylImage* d = findDark(frame, darkHolder)) {
            const int r = SubtractDark(*target, frame.get(), d, info.bProtectMinusCount);
            if (r != 1) return error(format_c("%s：ダーク補正ができませんでした(%d)", kCaption, r));
        } else if (target != frame && !target->CopyImage(*frame, CImage::ProgressTarget{}, nullptr)) {
            return error(format_c("%s：出力画像を構築できませんでした(%d %d, %u)", kCaption, 0, outInfo.nIO,
                                  Address32(outInfo.pImage.get())));
        }
        if (toFile && !WriteImageToFile(target.get(), outInfo.strPath, &outInfo.writeParam))
            return error(format_c("%s：ファイルへの書き出しが失敗しました(%s)", kCaption, outInfo.strPath.c_str()));
        // Cleared after the write, so a failed write still reports the frame as outstanding.
        if (count) *count = 0;
        WriteLog(0, format_c("<%s：完了(%d枚をコンポジット)>", kCaption, static_cast<int>(N)));
        return RAWDEVRESULT_OK;
    }

    CRawDevIOImage refHolder;
    const CImgRawDevCompositImgInfo& refInfo = in_[static_cast<std::size_t>(ref)];
    // The reference is read ahead of the loop because its shape sizes the output and decides which
    // frames fit. Failing to read it ends the run, whereas another unreadable frame is merely
    // counted.
    if (!ReadImage(&refInfo, &refHolder) || !refHolder.Get() || refHolder.Get()->IsEmpty())
        return error(format_c("%s：入力画像が読み込めませんでした(%d %s %u)", kCaption, static_cast<int>(ref),
                              refInfo.strPath.c_str(), Address32(refInfo.pImage.get())));
    const int W = refHolder.Get()->GetWidth(), H = refHolder.Get()->GetHeight(), P = refHolder.Get()->GetPlanes();
    if (W < 1 || H < 1 || P < 1)
        return error(format_c("%s：入力画像(基準)の画像情報が不正です(W:%d H:%d P:%d)", kCaption, W, H, P));
    lumivex::composite::ReferenceLevels levels;
    // The levels must be taken before the loop: a reference read from a file has its dark
    // subtracted in place there.
    levels.Take(*refHolder.Get());
    if (CheckAbort(1, kCaption)) return RAWDEVRESULT_ABORT;

    ImagePtr out;
    if (toFile) {
        try {
            out = std::make_shared<CZylImage>();
        } catch (...) {
            return error(format_c("%s：ファイル出力用画像を構築できませんでした(New)", kCaption));
        }
    } else {
        out = outInfo.pImage;
        if (!out) return error(format_c("%s：出力用画像を設定できませんでした", kCaption));
    }
    // Nothing later clears `out`, so the running sum depends on it starting at zero here.
    if (!lumivex::composite::PrepareFloatImage(manager_, *out, W, H, P))
        return error(format_c("%s：出力画像を構築できませんでした(Create)", kCaption));

    lumivex::composite::Observation observation(static_cast<std::size_t>(N));
    std::int64_t failed = 0;
    for (std::int64_t k = 0; k < N; ++k) {
        // An abort inside the loop leaves a partial sum, not an average, in an output image
        // supplied by the caller.
        if (CheckAbort(1, kCaption)) return RAWDEVRESULT_ABORT;
        const CImgRawDevCompositImgInfo& info = in_[static_cast<std::size_t>(k)];
        CRawDevIOImage holder;
        ImagePtr frame;
        if (k == ref) {
            frame = refHolder.Get();
        } else if (ReadImage(&info, &holder) && holder.Get() && !holder.Get()->IsEmpty()) {
            frame = holder.Get();
        }
        // A frame of another shape or pixel type would be read past its end
        // or as the wrong values: it counts as failed.
        if (!frame || frame->GetWidth() != W || frame->GetHeight() != H || frame->GetPlanes() != P ||
            frame->GetBitsPixel() != DataTypeReal32) {
            ++failed;
            continue;
        }
        CRawDevIOImage darkHolder;
        ImagePtr corrected = frame;
        if (CZylImage* d = findDark(frame, darkHolder)) {
            // A frame held in memory is the caller's: the difference goes to
            // a work copy. A frame read here is changed in place.
            if (info.nIO != RAWDEVCOMPOSIT_IMG_IO_FILE) corrected = ShapedLike(*frame);
            // The null test comes first because ShapedLike returns an empty pointer when the work
            // copy cannot be made.
            if (!corrected || SubtractDark(*corrected, frame.get(), d, info.bProtectMinusCount) != 1) {
                ++failed;
                continue;
            }
        }
        // Frames are added one after another, and within a frame each call writes the single row
        // given by p and y, so parallel calls do not add into the same row.
        EachRowParallel(P, H, [&](int p, int y) {
            CVmImage::AutoReleaseHandle in = corrected->ScopedHandle();
            const float* s = corrected->GetImageAdr(0, y, p, CZylImage::ModeReadLock, in);
            CVmImage::AutoReleaseHandle to = out->ScopedHandle();
            float* d = out->GetImageAdr(0, y, p, CZylImage::ModeLock, to);
            if (!s || !d) return;
            for (int x = 0; x < W; ++x) d[x] += s[x];
        });
        observation.Record(static_cast<std::size_t>(k), *frame);
        // The reference has been added and its levels are taken, so the hold on it can end;
        // `frame` still shares the image until this pass of the loop is over.
        if (k == ref) refHolder.Release();
    }
    // This return also keeps the divisor below at 1 or more.
    if (failed == N) {
        if (count) *count = failed;
        return error(format_c("%s：１枚も処理できませんでした", kCaption));
    }
    if (CheckAbort(1, kCaption)) return RAWDEVRESULT_ABORT;
    // Only the frames that were added count: a pixel sum of 300 from 4 frames with 1 failed
    // becomes 300 / 3 = 100.
    const float n = static_cast<float>(N - failed);
    EachRowParallel(P, H, [&](int p, int y) {
        CVmImage::AutoReleaseHandle to = out->ScopedHandle();
        float* d = out->GetImageAdr(0, y, p, CZylImage::ModeLock, to);
        if (!d) return;
        for (int x = 0; x < W; ++x) d[x] /= n;
    });
    if (CheckAbort(1, kCaption)) return RAWDEVRESULT_ABORT;
    // Both steps come after the division, so they meet averaged pixels and not sums.
    observation.Apply(*out);
    levels.Apply(*out, P, 1.0);
    // A run that left frames out still returns OK, and *count is how the caller learns of them. It
    // is set before the write, so a failed write reports the same number.
    if (count) *count = failed;
    if (toFile && !WriteImageToFile(out.get(), outInfo.strPath, &outInfo.writeParam))
        return error(format_c("%s：ファイルへの書き出しが失敗しました(%s)", kCaption, outInfo.strPath.c_str()));
    WriteLog(0, format_c("<%s：完了(%d枚をコンポジット)>", kCaption, static_cast<int>(N)));
    return RAWDEVRESULT_OK;
}
