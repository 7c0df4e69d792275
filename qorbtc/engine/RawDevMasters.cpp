// The master frames: dark, flat (dark-corrected by the flat darks), pixel
// map and cool file, each made once and reused until a change makes it
// stale.
#include "qorbtc/ImgRawDev.h"

#include "composite/ParallelRows.h"
#include "develop/AutoCfa.h"

#include "EngineText.h"

#include "platform/CLocaleText.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgInformation.h"
#include "qorios/ZylImageIO.h"

#include <algorithm>
#include <filesystem>

using lumivex::text::format_c;
using namespace lumivex::rawdev;

namespace {

// Only the first entry decides, and the callers then read only that entry. An empty list is no
// library.
bool IsLibrary(const std::vector<std::unique_ptr<CRawDevImgInfo>>& list) {
    return !list.empty() && list.front()->nInIOType == RAWDEV_IMG_IO_DARKLIBRARY;
}

std::string ReadError(const char* name, const CRawDevImgInfo& r) {
    return format_c("%sが読み込めませんでした : %s %s %u", name, r.GetDescriptionInIOType().c_str(),
                    r.strInPath.c_str(), LowBits(r.pInImage.get()));
}

// A frame the caller gave by pointer is the caller's: work on a copy.
bool MakeOwn(CRawDevIOImage* holder) {
    // An image the holder created itself may be changed freely, and an empty holder has nothing to
    // protect, so both count as success without a copy.
    if (holder->IsCreated() || !holder->Get()) return true;
    std::shared_ptr<CZylImage> copy;
    try {
        copy = std::make_shared<CZylImage>(*holder->Get());
    } catch (const std::exception&) {
        return false;
    }
    if (copy->IsEmpty()) return false;
    // The copy is complete by now, so a failure above leaves the holder with its old image.
    // Release only lets go of the caller's image before the copy takes its place.
    holder->Release();
    return holder->Attach(copy);
}

}  // namespace

// Returns false only when the user refused the write, which the makers turn into an abort. No file
// output, an existing file that may not be overwritten and an ordinary write failure all return
// true, since the master in memory can still be used.
bool CImgRawDev::WriteMaster(const CRawDevImgInfo& out, const std::shared_ptr<CZylImage>& image, const char* name) {
    if (out.nOutIOType != RAWDEV_IMG_IO_FILE || out.strOutPath.empty() || !image || image->IsEmpty()) return true;
    std::error_code ec;
    // This overload of exists reports trouble through ec instead of throwing and then returns
    // false, so the write is attempted.
    if (!out.bOverWrite && std::filesystem::exists(out.strOutPath, ec)) {
        WriteLog(1, format_c(" %sの出力先に同名のファイルが存在するので上書きしません。", name));
        return true;
    }
    CWriteParam param = out.writeParam;
    if (WriteImageToFile(image.get(), out.strOutPath, &param)) {
        WriteLog(0, format_c(" %sをファイルに出力しました(%s)", name, out.strOutPath.c_str()));
        return true;
    }
    if (!CZylImageIO::OneValueLossQuestion::Refused()) return true;
    // Kept for OutputsLeftAfterRefusal, which puts this path at the head of its list.
    refusedOut_ = out.strOutPath;
    WriteLog(1, RefusedOutputText(std::string(" ") + name, CZylImageIO::OneValueLossQuestion::RefusedLoss(),
                                  out.strOutPath));
    return false;
}

// Takes the dark from a library, from a single file or from a stack of two or more, depending on
// the list. The light matters only for a library, which needs a frame to find a dark for.
eRAWDEVRESULT CImgRawDev::MakeDarkImage(CRawDevIOImage* light) {
    const char* name = "ダーク画像";
    const std::string task = std::string(name) + "作成";
    WriteLog(0, format_c("<%s：開始>", task.c_str()));
    // Stale until the end is reached: every error or abort below leaves the flag at 0, so the next
    // Development tries again. The old image is released first and is not held while the new one
    // is made.
    bMasterCurrent_[RAWDEV_IMG_DARK] = 0;
    masterDark_.Release();
    auto& list = lists_[RAWDEV_IMG_DARK];
    if (list.empty()) {
        // Current with no image is how "not used" is expressed; Development then passes on a null
        // dark.
        bMasterCurrent_[RAWDEV_IMG_DARK] = 1;
        WriteLog(0, format_c("<%s：完了(%sは未使用)>", task.c_str(), name));
        return RAWDEVRESULT_OK;
    }
    if (CheckAbort(format_c("<%s：中断>", task.c_str()))) return RAWDEVRESULT_ABORT;
    if (IsLibrary(list)) {
        if (!light || !light->Get() || light->Get()->IsEmpty()) {
            bMasterCurrent_[RAWDEV_IMG_DARK] = 1;
            WriteLog(0, format_c("<%s：完了(ライト画像が不明なため、ダークライブラリからダーク画像を取得できません。"
                                 "ダーク画像は未使用)>",
                                 task.c_str()));
            return RAWDEVRESULT_OK;
        }
        // Nothing found in the library is no error: the method goes on and marks the dark as
        // current. The last argument follows the frame the dark is for: 0 with a light, 1 with a
        // flat, and -1 where no reference frame is given.
        if (!ReadImage(list.front().get(), &masterDark_, light->Get(), 0)) {
            WriteLog(1, ReadError(name, *list.front()));
            WriteLog(0, format_c("<%s：完了(ダーク画像は未使用)>", task.c_str()));
        }
    } else if (list.size() == 1) {
        if (!ReadImage(list.front().get(), &masterDark_, nullptr, -1)) {
            WriteLog(1, ReadError(name, *list.front()));
            return RAWDEVRESULT_ERROR;
        }
    } else {
        const eRAWDEVRESULT r =
            StackMaster(RAWDEV_IMG_DARK, name, &masterDark_, format_c("%sの結果を構築できませんでした", name).c_str(),
                        format_c("%sの結果をコンポジットの出力に設定できませんでした", name).c_str(), 0, nullptr, 0);
        if (r != RAWDEVRESULT_OK) return r;
    }
    // Written before the flag is set, so a refused write leaves the dark stale and the next run
    // makes it again.
    if (!WriteMaster(darkOut_, masterDark_.Get(), name)) return RAWDEVRESULT_ABORT;
    bMasterCurrent_[RAWDEV_IMG_DARK] = 1;
    WriteLog(0, format_c("<%s：完了>", task.c_str()));
    return RAWDEVRESULT_OK;
}

// Gets the dark for the flats first, then reads the single flat and corrects it here, or leaves
// both stacking and correction to StackMaster. The flat's average, minimum and maximum are kept in
// members, and Development hands them on together with the image.
eRAWDEVRESULT CImgRawDev::MakeFlatImage() {
    const char* name = "フラット画像";
    const char* darkName = "フラットのダーク画像";
    const std::string task = std::string(name) + "作成";
    const std::string abortText = format_c("<%s：中断>", task.c_str());
    WriteLog(0, format_c("<%s：開始>", task.c_str()));
    bMasterCurrent_[RAWDEV_IMG_FLAT] = 0;
    masterFlat_.Release();
    auto& flats = lists_[RAWDEV_IMG_FLAT];
    auto& darks = lists_[RAWDEV_IMG_FLATDARK];
    if (flats.empty()) {
        bMasterCurrent_[RAWDEV_IMG_FLAT] = 1;
        WriteLog(0, format_c("<%s：完了(%sは未使用)>", task.c_str(), name));
        return RAWDEVRESULT_OK;
    }
    // A library cannot be read yet, because its dark is looked up with the flat as reference.
    // Until then flatDark stays empty and this flag stands in for it.
    const bool library = IsLibrary(darks);
    if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
    CRawDevIOImage flatDark;
    if (!library && darks.size() >= 2) {
        const eRAWDEVRESULT r = StackMaster(
            RAWDEV_IMG_FLATDARK, darkName, &flatDark, format_c("%sの結果を構築できませんでした", darkName).c_str(),
            format_c("%sをコンポジットに出力に設定できませんでした", darkName).c_str(), 0, nullptr, 0);
        if (r != RAWDEVRESULT_OK) return r;
    } else if (!library && darks.size() == 1) {
        if (!ReadImage(darks.front().get(), &flatDark, nullptr, -1)) {
            WriteLog(1, ReadError(darkName, *darks.front()));
            return RAWDEVRESULT_ERROR;
        }
    }
    if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
    // For a library this says only that a dark will be asked for, not that one will be found.
    const bool haveDark = library || flatDark.Get();
    if (flats.size() == 1) {
        const CRawDevImgInfo& r = *flats.front();
        if (!ReadImage(&r, &masterFlat_, nullptr, -1)) {
            WriteLog(1, ReadError(name, r));
            return RAWDEVRESULT_ERROR;
        }
        if (haveDark) {
            std::shared_ptr<CZylImage> dark = flatDark.Get();
            CRawDevIOImage fromLibrary;
            if (library) {
                // The flat has been read by now and serves as the reference. If nothing is found,
                // dark stays null and the correction is skipped.
                if (ReadImage(darks.front().get(), &fromLibrary, masterFlat_.Get(), 1))
                    dark = fromLibrary.Get();
                else
                    WriteLog(0, "ダークライブラリからダーク画像を取得できませんでした。ダーク補正なしで処理します。");
            }
            if (dark) {
                // Starts at 0, which counts as a failure, so a failed copy in MakeOwn is logged
                // the same way as a failed correction. Neither stops the method.
                int code = 0;
                // DarkFlat below has the flat as both source and target. Without its own copy, a
                // flat given by pointer would be changed in the caller's memory.
                if (MakeOwn(&masterFlat_)) {
                    CZylImage* flat = masterFlat_.Get().get();
                    const CRect whole{0, 0, flat->GetWidth(), flat->GetHeight()};
                    auto context = lumivex::ImageProcExecuteContext::make_partial_context(&whole);
                    try {
                        // The flat and its statistics are null here, with offset 0 and gamma 1.0,
                        // so this call only applies the dark.
                        code = flat->DarkFlat(flat, dark.get(), r.devParam.bFlatDarkProtectedMinusCount, nullptr,
                                              nullptr, nullptr, nullptr, 0.0f, 1.0, &context, 0);
                    } catch (const std::exception&) {
                        code = 0;
                    }
                }
                if (code == 0 || code == -1) WriteLog(1, format_c("%sのダーク補正ができませんでした(%d)", name, code));
            }
        }
    } else {
        // The dark travels along with the flats: flatDark holds it when it came from files, while
        // for a library flatDark is empty and the last argument is 1.
        const eRAWDEVRESULT r = StackMaster(
            RAWDEV_IMG_FLAT, name, &masterFlat_, format_c("%sの結果を構築できませんでした(New)", name).c_str(),
            format_c("%sの結果をコンポジットに出力に設定できませんでした", name).c_str(), haveDark ? 1 : 0, &flatDark,
            library ? 1 : 0);
        if (r != RAWDEVRESULT_OK) return r;
    }
    flatDark.Release();
    if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
    // Measured after the dark correction, so that the numbers belong to the flat that is really
    // used. If they cannot be had, the image is dropped too, because the two are used as a pair.
    if (!GetAvrMinMax(masterFlat_.Get().get(), fFlatAvr_, fFlatMin_, fFlatMax_)) {
        masterFlat_.Release();
        WriteLog(1, format_c("%sの平均、最小、最大を取得できませんでした", name));
        return RAWDEVRESULT_ERROR;
    }
    if (!WriteMaster(flatOut_, masterFlat_.Get(), name)) return RAWDEVRESULT_ABORT;
    bMasterCurrent_[RAWDEV_IMG_FLAT] = 1;
    WriteLog(0, format_c("<%s：完了>", task.c_str()));
    return RAWDEVRESULT_OK;
}

// Follows the same steps as MakeDarkImage, without a library and without an output file.
eRAWDEVRESULT CImgRawDev::MakePixelMappingImage() {
    WriteLog(0, "<ピクセルマッピング画像作成：開始>");
    bMasterCurrent_[RAWDEV_IMG_PIXELMAPPING] = 0;
    masterPixelMap_.Release();
    auto& list = lists_[RAWDEV_IMG_PIXELMAPPING];
    if (list.empty()) {
        bMasterCurrent_[RAWDEV_IMG_PIXELMAPPING] = 1;
        WriteLog(0, "<ピクセルマッピング画像作成：完了(ピクセルマッピング画像は未使用)>");
        return RAWDEVRESULT_OK;
    }
    if (CheckAbort("<ピクセルマッピング画像作成：中断>")) return RAWDEVRESULT_ABORT;
    // Two or more maps are stacked and a single one is read as it is; front() is valid because the
    // empty list has already returned.
    if (list.size() >= 2) {
        const eRAWDEVRESULT r =
            StackMaster(RAWDEV_IMG_PIXELMAPPING, "ピクセルマッピング画像", &masterPixelMap_,
                        "ピクセルマッピング結果画像を構築できませんでした",
                        "ピクセルマッピング結果画像をコンポジットの出力に設定できませんでした", 0, nullptr, 0);
        if (r != RAWDEVRESULT_OK) return r;
    } else if (!ReadImage(list.front().get(), &masterPixelMap_, nullptr, -1)) {
        WriteLog(1, ReadError("ピクセルマッピング画像", *list.front()));
        return RAWDEVRESULT_ERROR;
    }
    bMasterCurrent_[RAWDEV_IMG_PIXELMAPPING] = 1;
    WriteLog(0, "<ピクセルマッピング画像作成：完了>");
    return RAWDEVRESULT_OK;
}

namespace {

// a = a op b over every pixel of every plane (shapes equal), row by row:
// a row lies whole in one memory block.
template <class Op>
void Combine(CZylImage& a, const CZylImage& b, Op op) {
    const int w = a.GetWidth();
    // Each call touches only its own row of a, so the rows can run in parallel without a lock.
    lumivex::composite::EachRowParallel(a.GetPlanes(), a.GetHeight(), [&](int p, int y) {
        float* d = a.GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
        const float* s = b.GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr);
        for (int x = 0; x < w; ++x) d[x] = op(d[x], s[x]);
    });
}

}  // namespace

// Sums the calibrated lights that ask for cool correction in masterCool_, averages them into work,
// runs the noise filter and keeps the filter's result minus the average. One master serves all
// lights, so Development makes it just once while it stays current. It needs the dark and flat
// masters made beforehand.
eRAWDEVRESULT CImgRawDev::MakeCoolImage() {
    const char* name = "クールファイル画像";
    const std::string task = std::string(name) + "作成";
    const std::string abortText = format_c("<%s：中断>", task.c_str());
    bCoolCurrent_ = 0;
    masterCool_.Release();
    auto& lights = lists_[RAWDEV_IMG_LIGHT];
    std::int64_t coolFrames = 0;
    // The comparison adds 0 or 1 per light. Frames already developed count too, because the master
    // is an average over all that ask for it.
    for (const auto& r : lights) coolFrames += r->devParam.bCoolImageCorrect != 0;
    if (coolFrames == 0) {
        bCoolCurrent_ = 1;
        return RAWDEVRESULT_OK;
    }
    // At 0.0 the threshold below would be 1.0 and the master would have no effect, so it is marked
    // current with no image.
    if (dCoolImageCorrectCool_ == 0.0) {
        bCoolCurrent_ = 1;
        WriteLog(0, format_c("%s時のクールピクセル除去値が0.0で効果がないためクール画像は作成しません", task.c_str()));
        return RAWDEVRESULT_OK;
    }
    const CRawDevImgInfo* libraryDark =
        IsLibrary(lists_[RAWDEV_IMG_DARK]) ? lists_[RAWDEV_IMG_DARK].front().get() : nullptr;
    WriteLog(0, format_c("<%s：開始>", task.c_str()));
    if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
    // The messages sent below overwrite the progress of DevelopmentAll, so Restore sends the saved
    // one again on every way out, exceptions included. saved is declared first because Restore
    // only refers to it and must be destroyed before it.
    const tagImgRawDevProgress saved = progress_.GetLatestSendProgress();
    struct Restore {
        CImgRawDevProgress& progress;
        const tagImgRawDevProgress& saved;
        ~Restore() { (void)progress.SendProgress(RAWDEVPROGRESS_DEVELOPALL, saved); }
    } restore{progress_, saved};
    const auto n = static_cast<std::int64_t>(lights.size());
    auto sendProgress = [&](std::int64_t i) {
        (void)progress_.SendProgress(RAWDEVPROGRESS_DEVELOPALL,
                                     format_c("%s中(%.0f%%)...", task.c_str(), double(i) / double(n) * 100.0), i, n);
    };
    sendProgress(0);
    // Used twice: inside the loop it takes each calibrated frame, and after the loop it holds the
    // average.
    CRawDevIOImage work;
    if (!work.Create()) {
        WriteLog(1, " 作業用画像を構築できませんでした");
        return RAWDEVRESULT_ERROR;
    }
    int cfa = 0;
    bool cfaFound = false;
    std::int64_t failed = 0, accumulated = 0;
    // A return or exception in here leaves bCoolCurrent_ at 0, so a half-finished sum in
    // masterCool_ is not taken for a master; the next call releases it and starts over.
    try {
        for (std::int64_t i = 0; i < n; ++i) {
            sendProgress(i);
            const CRawDevImgInfo& r = *lights[static_cast<std::size_t>(i)];
            if (!r.devParam.bCoolImageCorrect) continue;
            CRawDevIOImage frame;
            if (!ReadImage(&r, &frame, nullptr, -1)) {
                // An unreadable light is left out of the average: with five that ask and two
                // unreadable, the sum is divided by 3. Only when none can be read does the method
                // fail.
                ++failed;
                continue;
            }
            if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
            CZylImage& f = *frame.Get();
            // The first mosaic frame that yields a pattern settles it for the whole master. If
            // detection fails, the next frame gets its turn; if none succeeds, the plain filter is
            // used.
            if (!cfaFound && !f.IsColor()) {
                if (f.IsBayerImage()) {
                    // A setting of 0 asks for detection and 1 to 4 are taken as they are. Anything
                    // else, such as 5, ends the method with an error. A detected pattern must lie
                    // in the same range.
                    if (r.devParam.nCFABayer == 0) {
                        CFAPattern found{};
                        if (lumivex::btc::AutoCFA(f, &found) && int(found) >= 1 && int(found) <= 4) {
                            cfa = int(found), cfaFound = true;
                        } else {
                            WriteLog(0, " CFAパターン(Bayer)が取得できませんでした。モノクロ画像として扱います。");
                        }
                    } else if (r.devParam.nCFABayer >= 1 && r.devParam.nCFABayer <= 4) {
                        cfa = r.devParam.nCFABayer, cfaFound = true;
                    } else {
                        WriteLog(1, format_c(" CFAパターン(Bayer)が不正です(CFA = %d)。", r.devParam.nCFABayer));
                        return RAWDEVRESULT_ERROR;
                    }
                } else if (f.IsHoneyCombImage()) {
                    // Same rule for the honeycomb layout, with 11 to 14 as the valid patterns: 0
                    // detects, 12 is used directly, 4 is an error.
                    if (r.devParam.nCFAHoneyComb == 0) {
                        CFAPattern found{};
                        if (lumivex::btc::AutoCFA(f, &found) && int(found) >= 11 && int(found) <= 14) {
                            cfa = int(found), cfaFound = true;
                        } else {
                            WriteLog(0, " CFAパターン(HoneyComb)が取得できませんでした。モノクロ画像として扱います。");
                        }
                    } else if (r.devParam.nCFAHoneyComb >= 11 && r.devParam.nCFAHoneyComb <= 14) {
                        cfa = r.devParam.nCFAHoneyComb, cfaFound = true;
                    } else {
                        WriteLog(1,
                                 format_c(" CFAパターン(HoneyComb)が不正です(CFA = %d)。", r.devParam.nCFAHoneyComb));
                        return RAWDEVRESULT_ERROR;
                    }
                }
            }
            // The first readable frame gives the work image its shape; after that it is no longer
            // empty and is reused.
            if (work.Get()->IsEmpty() && !work.Get()->Create(f)) {
                WriteLog(1, " 作業用画像を構築できませんでした");
                return RAWDEVRESULT_ERROR;
            }
            if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
            // A library dark depends on the frame, so it is looked up for each one. Darks from
            // files stay as MakeDarkImage left them.
            if (libraryDark) (void)ReadImage(libraryDark, &masterDark_, frame.Get(), 0);
            CZylImage* dark = masterDark_.Get().get();
            CZylImage* flat = masterFlat_.Get().get();
            // The frame goes in as read when there is neither dark nor flat, or when DarkFlat
            // returns anything but 1.
            CZylImage* use = &f;
            if (dark || flat) {
                float avr[3], mn[3], mx[3];
                GetFlatStatistics(avr, mn, mx);
                // DarkFlat takes minimum, maximum, average, while GetFlatStatistics fills the
                // average first. All three are float arrays, so a mix-up would still compile.
                if (work.Get()->DarkFlat(&f, dark, r.devParam.bDarkProtectedMinusCount, flat, mn, mx, avr,
                                         float(r.devParam.dFlatOffset), r.devParam.dFlatGamma, nullptr, 0) == 1)
                    use = work.Get().get();
            }
            if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
            // The first frame is copied because there is no image to add to yet; later ones are
            // added. Until the loop ends, masterCool_ holds a sum and not an average.
            if (!masterCool_.Get()) {
                if (!masterCool_.Create()) {
                    WriteLog(1, format_c("%s結果を構築できませんでした", name));
                    return RAWDEVRESULT_ERROR;
                }
                if (!masterCool_.Get()->CopyImage(*use, CImage::ProgressTarget{}, nullptr)) return RAWDEVRESULT_ERROR;
            } else {
                if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
                Combine(*masterCool_.Get(), *use, [](float a, float b) { return a + b; });
                if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
            }
            ++accumulated;
        }
        sendProgress(n);
        if (accumulated == 0) {
            masterCool_.Release();
            WriteLog(1, format_c("%sのための画像を取得できませんでした", task.c_str()));
            return RAWDEVRESULT_ERROR;
        }
        if (failed > 0) WriteLog(0, format_c(" -%s時の未処理ライト画像数:%d)", task.c_str(), int(failed)));
        // The average: with one frame that frame itself (also when it got no
        // calibration and the work image is still blank).
        CZylImage& average = *work.Get();
        if (!average.CopyImage(*masterCool_.Get(), CImage::ProgressTarget{}, nullptr)) return RAWDEVRESULT_ERROR;
        // Three frames with 90, 100 and 110 at one pixel were summed to 300, which becomes 100
        // here. With one frame the sum already is the average.
        if (accumulated >= 2) {
            const float count = float(accumulated);
            const int w = average.GetWidth();
            lumivex::composite::EachRowParallel(average.GetPlanes(), average.GetHeight(), [&](int p, int y) {
                float* d = average.GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
                for (int x = 0; x < w; ++x) d[x] = d[x] / count;
            });
        }
        if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
        // The setting runs the other way round from the threshold: 0.3 gives 0.7. The clamp keeps
        // settings outside 0 to 1 usable, so 1.5 gives 0.0 and not -0.5.
        const double threshold = std::clamp(1.0 - dCoolImageCorrectCool_, 0.0, 1.0);
        CZylImage& cool = *masterCool_.Get();
        // The cool master visits the operation class and comes back; it has
        // the average's shape (the average was copied from it).
        int removed = 0;
        {
            CImgFilterMisc worker;
            worker.Swap(&cool);
            // Swaps the image back when the block ends, even if the filter throws; otherwise
            // masterCool_ would be left with the worker's image. back is declared after worker and
            // so is destroyed while worker still exists.
            struct Back {
                CImgFilterMisc& worker;
                CZylImage* cool;
                ~Back() { worker.Swap(cool); }
            } back{worker, &cool};
            // Holds the result of the shape check only. If the shapes differ, neither filter runs
            // and the method fails below.
            removed = worker.GetWidth() == average.GetWidth() && worker.GetHeight() == average.GetHeight() &&
                      worker.GetPlanes() == average.GetPlanes();
            // The pattern is passed on only if a mosaic frame supplied one; colour and monochrome
            // frames leave cfaFound false and take the plain filter.
            if (removed && cfaFound)
                worker.CFANoiseCut(CFAPattern(cfa), 1, threshold, 0, 1.0, &average, nullptr, 0);
            else if (removed)
                worker.NoiseCut(1.0, 1, threshold, 0, 1.0, &average, nullptr, 0);
        }
        if (!removed) {
            WriteLog(1, format_c("%sのクールピクセル除去ができませんでした", task.c_str()));
            return RAWDEVRESULT_ERROR;
        }
        WriteLog(0, format_c(" クールピクセル除去(%.2f)", dCoolImageCorrectCool_));
        if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
        // Leaves just what the filter changed: a pixel raised from 100 to 130 becomes 30, an
        // untouched one becomes 0.
        Combine(cool, average, [](float a, float b) { return a - b; });
        if (CheckAbort(abortText)) return RAWDEVRESULT_ABORT;
    } catch (const std::exception&) {
        WriteLog(1, format_c("%s結果を構築できませんでした", name));
        return RAWDEVRESULT_ERROR;
    }
    if (!WriteMaster(coolOut_, masterCool_.Get(), name)) return RAWDEVRESULT_ABORT;
    bCoolCurrent_ = 1;
    WriteLog(0, format_c("<%s：完了>", task.c_str()));
    return RAWDEVRESULT_OK;
}
