// The light-frame drivers: one frame's development with the masters made
// first when they are stale, and the run over every frame that needs it.
#include "qorbtc/ImgRawDev.h"

#include "EngineText.h"

#include "platform/CLocaleText.h"
#include "qorios/ZylImageIO.h"

#include <algorithm>
#include <new>

using lumivex::text::format_c;
using namespace lumivex::rawdev;

// Reads the light frame, makes whichever masters are stale (flat, dark, pixel map, then cool),
// develops through CImgRawDevDispose and stores the result. The masters stay in the object, so the
// next frame reuses them. A null rect means the whole image. bDisposed goes back to 1 only after
// the output is stored, so an error or abort leaves the frame marked as still to do.
eRAWDEVRESULT CImgRawDev::Development(std::int64_t index, const CRect* rect) {
    Busy busy(*this);
    // DevelopmentAll reads this flag after the call to decide whether going on makes sense, so a
    // failure from an earlier frame must not linger.
    bMasterFailed_ = 0;
    const char* abortText = "現像：中断しました";
    auto& lights = lists_[RAWDEV_IMG_LIGHT];
    const bool valid = index >= 0 && index < static_cast<std::int64_t>(lights.size());
    std::string target;
    if (valid) {
        const CRawDevImgInfo& r = *lights[static_cast<std::size_t>(index)];
        if (r.nInIOType == RAWDEV_IMG_IO_FILE)
            target = format_c("(File:%s)", r.strInPath.c_str());
        else if (r.nInIOType == RAWDEV_IMG_IO_POINTER)
            target = format_c("(Ptr:%u)", LowBits(r.pInImage.get()));
    }
    if (rect)
        WriteLog(0, format_c("<< 現像：開始(Target:%d%s, 範囲:(%d, %d)-(%d, %d)) >>", int(index), target.c_str(),
                             rect->left, rect->top, rect->right, rect->bottom));
    else
        WriteLog(0, format_c("<< 現像：開始(Target:%d%s, 範囲:全体) >>", int(index), target.c_str()));
    if (!valid) {
        WriteLog(1, format_c("現像：ターゲット画像番号が不正です(%d)", int(index)));
        return RAWDEVRESULT_ERROR;
    }
    // The record stays where it is for the whole call: the lists refuse
    // edits while this runs.
    CRawDevImgInfo& r = *lights[static_cast<std::size_t>(index)];
    // Cleared before anything can fail: a frame developed earlier whose second development breaks
    // off is then picked up again by DevelopmentAll even with force 0.
    r.bDisposed = 0;
    if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;

    CRawDevIOImage light;
    // The light is read before any master because MakeDarkImage needs it to ask a dark library for
    // a dark. It also means that an unreadable light fails with bMasterFailed_ still 0, so the run
    // goes on to the next frame.
    if (!ReadImage(&r, &light, nullptr, -1)) {
        WriteLog(1, format_c("現像：ライト画像が読み込めませんでした : %s %s %u", r.GetDescriptionInIOType().c_str(),
                             r.strInPath.c_str(), LowBits(r.pInImage.get())));
        return RAWDEVRESULT_ERROR;
    }
    // Runs one maker unless its flag says the master is current; the abort check comes first
    // either way. A failure other than an abort sets bMasterFailed_ and is returned as
    // RAWDEVRESULT_ERROR, even if the maker reported a memory shortage. Callers cast the int back
    // to eRAWDEVRESULT.
    auto makeStep = [&](std::int32_t flag, auto make, const char* error) -> int {
        if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
        if (flag) return RAWDEVRESULT_OK;
        const eRAWDEVRESULT m = make();
        if (m == RAWDEVRESULT_ABORT) {
            WriteLog(0, abortText);
            return RAWDEVRESULT_ABORT;
        }
        if (m != RAWDEVRESULT_OK) {
            bMasterFailed_ = 1;
            WriteLog(1, error);
            return RAWDEVRESULT_ERROR;
        }
        return RAWDEVRESULT_OK;
    };
    int s = makeStep(
        bMasterCurrent_[RAWDEV_IMG_FLAT], [&] { return MakeFlatImage(); }, "現像：フラット画像が作成できませんでした");
    if (s != RAWDEVRESULT_OK) return eRAWDEVRESULT(s);
    s = makeStep(
        bMasterCurrent_[RAWDEV_IMG_DARK], [&] { return MakeDarkImage(&light); },
        "現像：ダーク画像が作成できませんでした");
    if (s != RAWDEVRESULT_OK) return eRAWDEVRESULT(s);
    s = makeStep(
        bMasterCurrent_[RAWDEV_IMG_PIXELMAPPING], [&] { return MakePixelMappingImage(); },
        "現像：ピクセルマッピング画像が作成できませんでした");
    if (s != RAWDEVRESULT_OK) return eRAWDEVRESULT(s);
    // Last check before the masters are used: all three flags must be set, whatever the makers
    // returned. An unused master passes too, since its maker sets the flag with no image.
    std::string stale;
    if (!bMasterCurrent_[RAWDEV_IMG_DARK]) stale += "ダーク画像／";
    if (!bMasterCurrent_[RAWDEV_IMG_FLAT]) stale += "フラット画像／";
    if (!bMasterCurrent_[RAWDEV_IMG_PIXELMAPPING]) stale += "ピクセルマッピング画像／";
    if (!stale.empty()) {
        bMasterFailed_ = 1;
        // The separator takes several bytes in UTF-8, so its length is taken from the literal.
        // With dark and flat stale, "ダーク画像／フラット画像／" loses just the last slash.
        stale.resize(stale.size() - std::string("／").size());
        WriteLog(1, format_c("現像：%sが不正です", stale.c_str()));
        return RAWDEVRESULT_ERROR;
    }
    if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
    // The cool master comes after the others because MakeCoolImage calibrates its frames with
    // masterDark_ and masterFlat_. A failure here leaves bMasterFailed_ alone, so it does not end
    // the run in DevelopmentAll.
    if (!bCoolCurrent_) {
        const eRAWDEVRESULT m = MakeCoolImage();
        if (m == RAWDEVRESULT_ABORT) {
            WriteLog(0, abortText);
            return RAWDEVRESULT_ABORT;
        }
        if (m != RAWDEVRESULT_OK) {
            WriteLog(1, "現像：クール画像が作成できませんでした");
            return RAWDEVRESULT_ERROR;
        }
        if (!bCoolCurrent_) {
            WriteLog(1, "現像：クール画像が不正です");
            return RAWDEVRESULT_ERROR;
        }
    }
    if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;

    CImgRawDevDisposeParam p;
    // The record's settings come first and the images and rectangle are laid over them; the other
    // way round, this assignment would overwrite what was set. The writes go to p, not to the
    // record.
    p = r.devParam;
    p.pSrcImage = light.Get();
    // Each of these four may be null, which means that the master is not used.
    p.pDarkImage = masterDark_.Get();
    p.pFlatImage = masterFlat_.Get();
    p.pPixelMappingImage = masterPixelMap_.Get();
    p.pCoolImage = masterCool_.Get();
    // Without a rect the right and bottom edges are the width and height themselves: a 6000 x 4000
    // light gives (0, 0)-(6000, 4000).
    p.rcDispose = rect ? *rect : CRect{0, 0, light.Get()->GetWidth(), light.Get()->GetHeight()};
    if (p.pFlatImage)
        for (int i = 0; i < 3; ++i)
            p.fFlatAvr[i] = fFlatAvr_[i], p.fFlatMin[i] = fFlatMin_[i], p.fFlatMax[i] = fFlatMax_[i];
    // File and temp file outputs are developed into a new image and written afterwards. A pointer
    // output is developed straight into the caller's image, so there is nothing to store later.
    switch (r.nOutIOType) {
        case RAWDEV_IMG_IO_FILE:
        case RAWDEV_IMG_IO_TEMPFILE: try { p.pDstImage = std::make_shared<CZylImage>();
            } catch (const std::bad_alloc&) {
                WriteLog(1, "現像：結果画像が構築できませんでした");
                return RAWDEVRESULT_NOMEMORY;
            }
            break;
        case RAWDEV_IMG_IO_POINTER: p.pDstImage = r.pOutImage; break;
        default:
            WriteLog(1, format_c("現像：結果画像の出力方法が不正です(%s)", r.GetDescriptionOutIOType().c_str()));
            return RAWDEVRESULT_ERROR;
    }
    // This catches a pointer record that has no output image set.
    if (!p.pDstImage) {
        WriteLog(1, "現像：結果画像が不正です");
        return RAWDEVRESULT_ERROR;
    }
    if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;

    CImgRawDevDispose dispose;
    dispose.SetLog(log_);
    dispose.Progress().SetProgressMessage(progressWnd_, progressMessage_, 1);
    // The worker gets the same abort flag, peek setting and event pump as this object, so a stop
    // request reaches it in the middle of the image processing.
    std::int32_t* flag = nullptr;
    std::int32_t peek = 1;
    abort_.GetAbortSettings(&flag, &peek);
    dispose.SetAbortSettings(flag, peek);
    dispose.SetEventPump(abort_.GetEventPump());
    dispose.SetStages(stages_);
    eRAWDEVRESULT result = RAWDEVRESULT_ERROR;
    // bad_alloc has to be caught ahead of std::exception, its base class. Otherwise a memory
    // shortage would come out as a plain error and DevelopmentAll could not report it as
    // RAWDEVRESULT_NOMEMORY.
    try {
        result = dispose.ImageProc(&p);
    } catch (const std::bad_alloc&) {
        result = RAWDEVRESULT_NOMEMORY;
    } catch (const std::exception&) {
        result = RAWDEVRESULT_ERROR;
    }
    switch (result) {
        case RAWDEVRESULT_OK: {
            // An abort seen here drops the finished result before a file is written, and the frame
            // stays marked as undeveloped.
            if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
            // Starts at 1 because a pointer output has no write that could fail.
            std::int32_t stored = 1;
            if (r.nOutIOType == RAWDEV_IMG_IO_FILE) {
                // WriteImageToFile takes a non-const pointer, so it gets a copy and the stored
                // settings stay as they are for the next frame or run. Temp files use the shared
                // tmpWriteParam_ in place of the record's own.
                CWriteParam param = r.writeParam;
                stored = WriteImageToFile(p.pDstImage.get(), r.strOutPath, &param);
            } else if (r.nOutIOType == RAWDEV_IMG_IO_TEMPFILE) {
                CWriteParam param = tmpWriteParam_;
                stored = WriteImageToFile(p.pDstImage.get(), r.strOutPath, &param);
            }
            // Must be tested before the plain failure below: a refusal also arrives as stored 0
            // and would otherwise count as one failed frame, with the run going on.
            if (!stored && CZylImageIO::OneValueLossQuestion::Refused()) {
                // The user's No to clipping stops the run before any later
                // output.
                refusedOut_ = r.strOutPath;
                WriteLog(1, RefusedOutputText("現像", CZylImageIO::OneValueLossQuestion::RefusedLoss(), r.strOutPath));
                return RAWDEVRESULT_ABORT;
            }
            if (!stored) {
                WriteLog(1, format_c("現像：ファイル保存に失敗しました(%s)", r.strOutPath.c_str()));
                return RAWDEVRESULT_ERROR;
            }
            r.bDisposed = 1;
            WriteLog(0, format_c("<< 現像：完了(Target:%d) >>", int(index)));
            return RAWDEVRESULT_OK;
        }
        case RAWDEVRESULT_ABORT: WriteLog(1, abortText); return RAWDEVRESULT_ABORT;
        case RAWDEVRESULT_NOMEMORY:
            WriteLog(1, "現像：画像処理に失敗しました（仮想メモリ不足）");
            return RAWDEVRESULT_NOMEMORY;
        default: WriteLog(1, "現像：画像処理に失敗しました"); return RAWDEVRESULT_ERROR;
    }
}

// Calls Development for each light frame not yet developed, or for every one when force is 1. A
// failed frame does not end the run unless a master is to blame. The results rank as abort, memory
// shortage, error, success; total and succeeded may be null.
eRAWDEVRESULT CImgRawDev::DevelopmentAll(std::string name, std::int32_t force, std::int64_t* succeeded,
                                         std::int64_t* total, const CRect* rect) {
    Busy busy(*this);
    if (name.empty()) name = "現像処理";
    const char* nm = name.c_str();
    if (rect)
        WriteLog(0, format_c("=== %s：開始(範囲(%d, %d)-(%d, %d)) ===", nm, rect->left, rect->top, rect->right,
                             rect->bottom));
    else
        WriteLog(0, format_c("=== %s：開始(画像全体) ===", nm));
    const auto n = static_cast<std::int64_t>(lists_[RAWDEV_IMG_LIGHT].size());
    if (total) *total = n;
    if (succeeded) *succeeded = 0;
    // Cleared ahead of the early returns, so that paths from an earlier run are not taken for this
    // one's.
    refusedOut_.clear();
    refusedOutputs_.clear();
    // An empty list is reported as an error, with total and succeeded both 0.
    if (n == 0) {
        WriteLog(0, format_c("<< %s終了（ターゲット画像がありませんでした） >>", nm));
        return RAWDEVRESULT_ERROR;
    }
    const std::string abortText = format_c("=== %s：中断 ===", nm);
    if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
    (void)progress_.SendProgress(RAWDEVPROGRESS_DEVELOPALL, format_c("%s開始...", nm), 0, n);
    std::int64_t ok = 0;
    bool shortage = false;
    // The percentage counts the frames already passed: the second of five starts at 1/5 and shows
    // 20%.
    for (std::int64_t i = 0; i < n; ++i) {
        (void)progress_.SendProgress(RAWDEVPROGRESS_DEVELOPALL, format_c("%s中(%.0f%%)...", nm, double(i) / n * 100.0),
                                     i, n);
        if (lists_[RAWDEV_IMG_LIGHT][static_cast<std::size_t>(i)]->bDisposed == 0 || force == 1) {
            const eRAWDEVRESULT r = Development(i, rect);
            if (r == RAWDEVRESULT_OK) {
                ++ok;
            } else if (r == RAWDEVRESULT_ABORT) {
                // Refused() tells a refused write from an ordinary stop request. The list is built
                // now because it depends on which masters are still marked stale and which frames
                // are still undeveloped.
                if (CZylImageIO::OneValueLossQuestion::Refused()) refusedOutputs_ = OutputsLeftAfterRefusal(i, force);
                WriteLog(0, format_c("%s：%d番目で中断しました", nm, int(i + 1)));
                break;
            } else if (r == RAWDEVRESULT_NOMEMORY) {
                shortage = true;
                WriteLog(1, format_c("%s：%d番目の現像に失敗しました（仮想メモリ不足）", nm, int(i + 1)));
            } else {
                WriteLog(1, format_c("%s：%d番目の現像に失敗しました", nm, int(i + 1)));
            }
        } else {
            // A frame developed earlier and skipped now counts as a success.
            ++ok;
        }
        // A master that could not be made fails every later frame the same
        // way. A frame that failed before any master was tried (its own file
        // unreadable) says nothing about the others.
        if (bMasterFailed_ && !(bMasterCurrent_[RAWDEV_IMG_FLAT] && bMasterCurrent_[RAWDEV_IMG_DARK] &&
                                bMasterCurrent_[RAWDEV_IMG_PIXELMAPPING]))
            break;
    }
    if (CheckAbort(abortText)) {
        if (succeeded) *succeeded = ok;
        return RAWDEVRESULT_ABORT;
    }
    (void)progress_.SendProgress(RAWDEVPROGRESS_DEVELOPALL, format_c("%s終了...", nm), n, n);
    // Frames never reached count as failed: with 10 frames and a break at the fourth after three
    // good ones, this logs 3 successes and 7 failures.
    WriteLog(0,
             format_c("=== %s：%s(成功：%d枚、失敗：%d枚) ===", nm, ok == n ? "成功" : "失敗", int(ok), int(n - ok)));
    if (succeeded) *succeeded = ok;
    // One shortage outranks the plain error, even when later frames succeeded.
    if (shortage) return RAWDEVRESULT_NOMEMORY;
    return ok == n ? RAWDEVRESULT_OK : RAWDEVRESULT_ERROR;
}

// Lists the output files that the refusal left unwritten, the refused one first, then the masters
// and frames in the order the run would have written them. Its conditions mirror those in
// Development, DevelopmentAll and the makers, so a change there has to be carried over here.
std::vector<std::string> CImgRawDev::OutputsLeftAfterRefusal(std::int64_t stopped, std::int32_t force) const {
    std::vector<std::string> left;
    // Keeps the order and drops repeats: the refused path turns up again when its own master or
    // frame is visited below.
    const auto add = [&left](const std::string& path) {
        if (!path.empty() && std::find(left.begin(), left.end(), path) == left.end()) left.push_back(path);
    };
    add(refusedOut_);
    // The masters in the order Development makes them; one that is current
    // was written before (the pixel map is never written).
    const auto master = [&](std::int32_t type, const CRawDevImgInfo& out) {
        // With an empty list the maker has no image to write, so a configured output path alone
        // does not count.
        if (!bMasterCurrent_[type] && !lists_[type].empty() && out.nOutIOType == RAWDEV_IMG_IO_FILE)
            add(out.strOutPath);
    };
    master(RAWDEV_IMG_FLAT, flatOut_);
    master(RAWDEV_IMG_DARK, darkOut_);
    // The cool master is made only for frames that ask for it, with an
    // effect (MakeCoolImage).
    const auto& lights = lists_[RAWDEV_IMG_LIGHT];
    // Looks at the whole list and not just the frames left, because MakeCoolImage also averages
    // over every light that asks for it.
    const bool cool =
        std::any_of(lights.begin(), lights.end(), [](const auto& r) { return r->devParam.bCoolImageCorrect != 0; });
    if (!bCoolCurrent_ && cool && dCoolImageCorrectCool_ != 0.0 && coolOut_.nOutIOType == RAWDEV_IMG_IO_FILE)
        add(coolOut_.strOutPath);
    // The frame it stopped at and each later one it would have developed.
    for (std::int64_t i = stopped; i < static_cast<std::int64_t>(lights.size()); ++i) {
        const CRawDevImgInfo& r = *lights[static_cast<std::size_t>(i)];
        // The same test as in DevelopmentAll, plus the frame it stopped at. With five frames, a
        // stop at index 2 and index 3 already developed, force 0 gives 2 and 4 while force 1 gives
        // 2, 3 and 4. Temp files are left out.
        if (r.nOutIOType == RAWDEV_IMG_IO_FILE && (i == stopped || force == 1 || !r.bDisposed)) add(r.strOutPath);
    }
    return left;
}
