// The stacking methods that need every frame's value of a pixel at once:
// median and sigma clipping, one band of lines at a time.
#include "qorbtc/ImgRawDevComposit.h"

#include "composite/CompositWork.h"
#include "platform/CLocaleText.h"
#include "qorcim/HashGenerator.h"
#include "qorimg/ImgMedianComposit.h"
#include "qorimg/ImgPixelInfo.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorsys/QorSys.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

using lumivex::composite::Address32;
using lumivex::text::format_c;

namespace {
constexpr const char* kCaption = "コンポジット(Sort)";

// Reading a file records its digest in the image's history and waits for
// it, and hashing a large frame takes longer than reading it. Hashing the
// frame files ahead on other threads fills the digest cache before the
// reads reach them; the reads then find their digests there. Files not yet
// begun are dropped when the stack ends early.
class DigestsAhead {
public:
    DigestsAhead(std::vector<std::string> paths, int threads) : paths_(std::move(paths)) {
        const int n = std::min<int>(threads, static_cast<int>(paths_.size()));
        try {
            for (int t = 0; t < n; ++t)
                team_.emplace_back([this] {
                    for (std::size_t i; !stop_ && (i = next_++) < paths_.size();)
                        (void)lumivex::crypto::CachedFileDigestSha1(paths_[i]);  // only the cache is wanted
                });
        } catch (const std::system_error&) {
            // Fewer threads: the reads hash what is left themselves.
        }
    }
    ~DigestsAhead() {
        stop_ = true;
        for (std::thread& t : team_) t.join();
    }
    DigestsAhead(const DigestsAhead&) = delete;
    DigestsAhead& operator=(const DigestsAhead&) = delete;

private:
    std::vector<std::string> paths_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> team_;
};
}  // namespace

eRAWDEVRESULT CImgRawDevComposit::SortComposit(const ImagePtr& output, std::int64_t* count) {
    const auto error = [this](const std::string& text) {
        WriteLog(1, text);
        return RAWDEVRESULT_ERROR;
    };
    std::int64_t N = 0;
    CImgRawDevCompositParam prm;
    if (const eRAWDEVRESULT begun = BeginStack(kCaption, output, count, N, prm); begun != RAWDEVRESULT_OK) return begun;
    const std::int32_t method = prm.nMethod;
    if (method != RAWDEVCOMPOSIT_METHOD_SIGMA && method != RAWDEVCOMPOSIT_METHOD_MEDIAN)
        return error(format_c("%s：コンポジット方法が不正です(%d)", kCaption, method));
    const std::int64_t ref = GetRefImageNum();
    if (ref >= N) return error(format_c("%s：基準画像の番号が不正です(%d)", kCaption, static_cast<int>(ref)));
    const bool sigma = method == RAWDEVCOMPOSIT_METHOD_SIGMA;
    const double k = prm.dAvrSigmaClipping;
    if (sigma && !(k > 0.0))
        return error(format_c("%s：加算平均(σクリッピング)コンポジットでしきい値が不正です(%f)", kCaption, k));
    if (prm.nPosAlign == RAWDEVCOMPOSIT_POSALIGN_UNSET)
        return error(format_c("%s：位置合わせ方法が不正です(%d)", kCaption, prm.nPosAlign));
    if (prm.nPosInterpolation == -1)
        return error(format_c("%s：位置合わせの補間方法が不正です(%d)", kCaption, prm.nPosInterpolation));
    if (abort_.CheckAbort()) return RAWDEVRESULT_ABORT;

    if (N == 2) {
        WriteLog(0, format_c(" -コンポジット方法変更：%s(コンポジット枚数が２枚のため)",
                             GetMethodString(RAWDEVCOMPOSIT_METHOD_AVERAGE).c_str()));
        out_.front().param.nMethod = RAWDEVCOMPOSIT_METHOD_AVERAGE;
        const eRAWDEVRESULT r = CalcComposit(output, count);
        out_.front().param.nMethod = method;
        return r;
    }

    std::vector<std::string> files;
    for (const CImgRawDevCompositImgInfo& info : in_)
        if (info.nIO == RAWDEVCOMPOSIT_IMG_IO_FILE) files.push_back(info.strPath);
    const DigestsAhead digests(std::move(files), std::max(1, CParallel::GetMaxThreads() / 2));

    const bool keepAll = prm.bBufferAllForSortComposit != 0;
    std::vector<CRawDevIOImage> kept(keepAll ? static_cast<std::size_t>(N) : 0);
    if (keepAll) {
        for (std::int64_t j = 0; j < N; ++j) {
            if (j == ref) continue;
            // A frame that cannot be read leaves its entry empty; the first
            // band counts it.
            (void)ReadImage(&in_[static_cast<std::size_t>(j)], &kept[static_cast<std::size_t>(j)]);
            if (abort_.CheckAbort()) return RAWDEVRESULT_ABORT;
        }
    }

    CRawDevIOImage refHolder;
    const CImgRawDevCompositImgInfo& refInfo = in_[static_cast<std::size_t>(ref)];
    if (!ReadImage(&refInfo, &refHolder) || !refHolder.Get() || refHolder.Get()->IsEmpty())
        return error(format_c("%s：入力画像が読み込めませんでした(%d %s %u)", kCaption, static_cast<int>(ref),
                              refInfo.strPath.c_str(), Address32(refInfo.pImage.get())));
    CZylImage* refImage = refHolder.Get().get();
    const int W = refImage->GetWidth(), H = refImage->GetHeight(), P = refImage->GetPlanes();
    if (W < 1 || H < 1 || P < 1)
        return error(format_c("%s：入力画像(基準)の画像情報が不正です(W:%d H:%d P:%d)", kCaption, W, H, P));
    lumivex::composite::ReferenceLevels levels;
    levels.Take(*refImage);
    if (abort_.CheckAbort()) return RAWDEVRESULT_ABORT;

    // The template only sizes the store and its pixels are never read, so
    // they are not cleared (a whole frame's worth of fresh pages).
    ImagePtr templ;
    try {
        templ = std::make_shared<CZylImage>(manager_, DataTypeReal32, W, H, P, 1.0, 0.0, 0);
        if (templ->IsEmpty()) templ.reset();
    } catch (...) {
        // The block memory reports exhaustion by exception: a failed creation.
        templ.reset();
    }
    if (!templ || !lumivex::composite::PrepareFloatImage(manager_, *output, W, H, P))
        return error(format_c("%s：出力画像を構築できませんでした(Create)", kCaption));
    if (CHeader* h = output->GetHeader(); h && refImage->GetHeader()) {
        h->SetCameraMaker(refImage->GetHeader()->GetCameraMaker());
        h->SetCameraModel(refImage->GetHeader()->GetCameraModel());
    }
    output->SetSourceType(refImage->GetSourceType());

    CImgMedianComposit stacker(output.get(), sigma ? 1 : 0);

    // A frame: the reference from memory, a kept one, or one read anew.
    const auto frameAt = [&](std::int64_t j, CRawDevIOImage& holder) -> CZylImage* {
        if (j == ref) return refImage;
        if (keepAll) {
            const auto& image = kept[static_cast<std::size_t>(j)].Get();
            return image && !image->IsEmpty() ? image.get() : nullptr;
        }
        if (!ReadImage(&in_[static_cast<std::size_t>(j)], &holder) || !holder.Get() || holder.Get()->IsEmpty())
            return nullptr;
        return holder.Get().get();
    };

    if (sigma) {
        // Frames held in memory are measured together, each by itself (the
        // sums keep their order); the items then follow in frame order.
        struct Moments {
            double mean[3] = {0, 0, 0}, dev[3] = {0, 0, 0};
        };
        std::vector<Moments> held(keepAll ? static_cast<std::size_t>(N) : 0);
        // 1 measured, 0 left to the loop below (which meets any fault again).
        std::vector<char> measured(held.size(), 0);
        const auto measure = [](CZylImage& frame, Moments& m) {
            double mx[3] = {0, 0, 0}, mn[3] = {0, 0, 0};
            CImgPixelInfo::Calc(frame, CRect{0, 0, frame.GetWidth(), frame.GetHeight()}, mx, mn, m.mean, m.dev,
                                nullptr);
        };
        if (keepAll) {
            std::atomic<std::int64_t> next{0};
            const auto worker = [&] {
                for (std::int64_t j; (j = next++) < N;) {
                    CRawDevIOImage none;
                    CZylImage* frame = frameAt(j, none);
                    if (!frame) continue;
                    try {
                        measure(*frame, held[static_cast<std::size_t>(j)]);
                        measured[static_cast<std::size_t>(j)] = 1;
                    } catch (const std::exception&) {
                    }
                }
            };
            const int threads = static_cast<int>(std::min<std::int64_t>(std::max(1, CParallel::GetMaxThreads()), N));
            std::vector<std::thread> team;
            try {
                for (int t = 1; t < threads; ++t) team.emplace_back(worker);
            } catch (const std::system_error&) {
                // Fewer helpers: the calling thread measures the rest.
            }
            worker();
            for (std::thread& t : team) t.join();
        }
        for (std::int64_t j = 0; j < N; ++j) {
            CRawDevIOImage holder;
            CZylImage* frame = frameAt(j, holder);
            double mean[3] = {0, 0, 0}, dev[3] = {0, 0, 0};
            if (frame) {
                Moments m;
                if (keepAll && measured[static_cast<std::size_t>(j)])
                    m = held[static_cast<std::size_t>(j)];
                else
                    measure(*frame, m);
                std::copy(m.mean, m.mean + 3, mean);
                std::copy(m.dev, m.dev + 3, dev);
            } else {
                // The stacker pairs its normalisation entries with the frame
                // slots by position; an unreadable frame keeps its place with
                // normalisation off.
                dev[0] = dev[1] = dev[2] = -1.0;
            }
            stacker.AddNormalizeParam(mean, dev);
            if (j == ref) stacker.SetRefNormalizeParam(mean, dev);
            if (abort_.CheckAbort()) return RAWDEVRESULT_ABORT;
        }
    }

    lumivex::composite::Observation observation(static_cast<std::size_t>(N));
    for (CImgRawDevCompositImgInfo& info : in_) info.bComposited = 0;
    const int B = bandHeight_;
    if (!stacker.AllocateStoreBuffer(templ.get(), static_cast<int>(N), B))
        return error(format_c("%s：メモリ確保に失敗しました", kCaption));
    const auto interp = static_cast<CInterp::Method>(prm.nPosInterpolation);
    const bool aligned = prm.nPosAlign != RAWDEVCOMPOSIT_POSALIGN_NONE;

    // A frame read anew for every band gives that band only the lines its
    // placement takes from it. When it is placed by whole pixels and its
    // file holds float pixels (the read converts nothing), reading just
    // those lines stores the same values and coverage as reading it whole:
    // the part is placed by the same shift plus its first line, and every
    // line the band takes from the frame lies inside the part. The first
    // band reads every frame whole, so a frame that cannot be read whole
    // fails the call there as before; a part that cannot be read later is
    // left out of its band as a whole frame would be.
    struct Extent {
        bool byLines = false;
        int width = 0, height = 0, planes = 0;
    };
    std::vector<Extent> extents(keepAll ? 0 : static_cast<std::size_t>(N));
    const auto readLines = [&](std::int64_t j, const Extent& e, int top, int bottom,
                               CRawDevIOImage& holder) -> CZylImage* {
        const CImgRawDevCompositImgInfo& info = in_[static_cast<std::size_t>(j)];
        WriteLog(0, format_c(" <画像ファイル読み込み開始(%s)", info.strPath.c_str()));
        CReadParam param;
        param.SetFileType(ImageFileType::kFits);
        param.SetRawType(RAW_READ_RAW);
        param.SetPartRect(lumivex::Rect{0, top, e.width, bottom + 1});
        if (!holder.Create()) return nullptr;
        CZylImage* part = holder.Get().get();
        if (!CZylImageIO::ReadImageFile(manager_, part, info.strPath, &param, 0, 1, 0, 0) ||
            part->GetBitsPixel() != DataTypeReal32 || part->GetWidth() != e.width ||
            part->GetHeight() != bottom - top + 1 || part->GetPlanes() != e.planes) {
            holder.Release();
            return nullptr;
        }
        WriteLog(0, " <画像ファイル読み込み完了(正常)");
        return part;
    };
    const auto floatFits = [](const std::string& path) {
        if (CZylImageIO::GetFileType(path) != ImageFileType::kFits) return false;
        CZylImage header;
        CReadParam param;
        param.SetFileType(ImageFileType::kFits);
        param.SetRawType(RAW_READ_RAW);
        return CZylImageIO::ReadHeaderFile(&header, path, &param, 0) && header.GetBitsPixel() == DataTypeReal32;
    };
    const auto whole = [](double v) { return v - std::trunc(v) == 0.0; };

    for (int y = 0; y < H; y += B) {
        if (abort_.CheckAbort()) return RAWDEVRESULT_ABORT;
        SendProgress(RAWDEVPROGRESS_COMPOSIT,
                     format_c("コンポジット中(%.0f%%)...", static_cast<double>(y) / static_cast<double>(H) * 100.0), y,
                     H);
        // Neighbouring bands share their boundary line; it is computed twice
        // with the same result.
        const int last = y + B < H ? y + B : H - 1;
        const bool firstBand = y == 0;
        std::int64_t unreadable = 0;
        for (std::int64_t j = 0; j < N; ++j) {
            const CImgRawDevCompositImgInfo& info = in_[static_cast<std::size_t>(j)];
            double dx = 0.0, dy = 0.0, angle = 0.0;
            if (aligned) {
                dx = info.pPosX ? *info.pPosX : 0.0;
                dy = info.pPosY ? *info.pPosY : 0.0;
                angle = info.pPosRotate ? *info.pPosRotate : 0.0;
            }
            CRawDevIOImage holder;
            CZylImage* frame = nullptr;
            double partDy = dy;
            if (!firstBand && !keepAll && extents[static_cast<std::size_t>(j)].byLines) {
                const Extent& e = extents[static_cast<std::size_t>(j)];
                // The frame lines the band takes, clamped into the frame (at
                // least one line, so that the read and its log stay).
                const int top = std::clamp(y - static_cast<int>(dy), 0, e.height - 1);
                const int bottom = std::clamp(last - static_cast<int>(dy), top, e.height - 1);
                frame = readLines(j, e, top, bottom, holder);
                partDy = dy + top;
            } else {
                frame = frameAt(j, holder);
            }
            if (!frame) {
                if (firstBand) {
                    ++unreadable;
                } else if (!stacker.Store(static_cast<int>(j), refImage, y, last, 4.0 * W + 16.0, 0.0, 0.0, 1, 0,
                                          nullptr, interp)) {
                    // The slot still holds the previous band's lines; placed
                    // wholly outside, the frame covers nothing in this band.
                    return error(format_c("%s：処理に失敗しました", kCaption));
                }
                continue;
            }
            if (!stacker.Store(static_cast<int>(j), frame, y, last, dx, partDy, angle, aligned ? 0 : 1, 0, nullptr,
                               interp))
                return error(format_c("%s：処理に失敗しました", kCaption));
            if (firstBand) {
                observation.Record(static_cast<std::size_t>(j), *frame);
                in_[static_cast<std::size_t>(j)].bComposited = 1;
                if (!keepAll && j != ref && info.nIO == RAWDEVCOMPOSIT_IMG_IO_FILE && angle == 0.0 && whole(dx) &&
                    whole(dy) && std::fabs(dy) < 1e9 && frame->GetBitsPixel() == DataTypeReal32 &&
                    floatFits(info.strPath))
                    extents[static_cast<std::size_t>(j)] = {true, frame->GetWidth(), frame->GetHeight(),
                                                            frame->GetPlanes()};
            }
        }
        if (firstBand && unreadable > 0) {
            if (count) *count = unreadable;
            return error(format_c("%s：すべての画像を処理できませんでした(%d / %d)", kCaption,
                                  static_cast<int>(unreadable), static_cast<int>(N)));
        }
        if (abort_.CheckAbort()) return RAWDEVRESULT_ABORT;
        if (sigma)
            stacker.SigmaCalc(k, y, last);
        else
            stacker.MedianCalc(y, last);
        if (abort_.CheckAbort()) return RAWDEVRESULT_ABORT;
    }

    stacker.DeallocateStoreBuffer();
    refHolder.Release();
    kept.clear();
    templ.reset();
    observation.Apply(*output);
    levels.Apply(*output, P, 1.0);
    if (count) *count = 0;
    SendProgress(RAWDEVPROGRESS_COMPOSIT, "コンポジット終了...", H, H);
    return RAWDEVRESULT_OK;
}
