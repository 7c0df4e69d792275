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
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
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

// Jobs 0 .. count - 1 (frame reads) run ahead of the stacking on threads of
// their own, several at once and while the stacking stores the frames read
// before; their results are taken in job order. Job k starts
// only when every job before k - ahead(k) is finished with (Done), which
// bounds the frames held at once and lets a job use what the stacking
// learnt from an earlier one; jobs from `allowed` on also wait until
// AllowUntil lets them start. Without workers a job runs when it is taken,
// on the taking thread. Each worker's OpenMP team takes `teamThreads`, so
// that reads on several threads share the cores instead of each using all.
// A job's exception comes out of Take. Jobs not begun are dropped when the
// object goes.
template <class Result>
class ReadAhead {
public:
    using Run = std::function<void(std::size_t, Result&)>;
    using Ahead = std::function<std::size_t(std::size_t)>;

    ReadAhead(std::size_t count, int workers, int teamThreads, Run run, Ahead ahead,
              std::size_t allowed = std::size_t(-1))
        : results_(count),
          ready_(count, 0),
          errors_(count),
          run_(std::move(run)),
          ahead_(std::move(ahead)),
          allowed_(allowed) {
        try {
            for (int t = 0; t < workers && std::size_t(t) < count; ++t)
                team_.emplace_back([this, teamThreads] { Work(teamThreads); });
        } catch (const std::system_error&) {
            // Fewer workers; none at all: every job runs when taken.
        }
    }
    ~ReadAhead() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : team_) t.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    Result Take(std::size_t k) {
        std::unique_lock lock(mutex_);
        if (team_.empty()) {
            lock.unlock();
            run_(k, results_[k]);
            return std::move(results_[k]);
        }
        changed_.wait(lock, [&] { return ready_[k] != 0; });
        if (errors_[k]) std::rethrow_exception(errors_[k]);
        return std::move(results_[k]);
    }
    void Done(std::size_t k) {
        {
            const std::lock_guard lock(mutex_);
            done_ = std::max(done_, k + 1);
        }
        changed_.notify_all();
    }
    // Jobs from `end` on wait until a later call lets them start.
    void AllowUntil(std::size_t end) {
        {
            const std::lock_guard lock(mutex_);
            allowed_ = std::max(allowed_, end);
        }
        changed_.notify_all();
    }

private:
    void Work(int teamThreads) {
        CParallel::SetMaxThreads(std::max(1, teamThreads));
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] {
                return stop_ || next_ >= results_.size() || (next_ < allowed_ && next_ < done_ + ahead_(next_));
            });
            if (stop_ || next_ >= results_.size()) return;
            const std::size_t k = next_++;
            lock.unlock();
            try {
                run_(k, results_[k]);
            } catch (...) {
                errors_[k] = std::current_exception();
            }
            lock.lock();
            ready_[k] = 1;
            changed_.notify_all();
        }
    }

    std::vector<Result> results_;
    std::vector<char> ready_;
    std::vector<std::exception_ptr> errors_;
    Run run_;
    Ahead ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0, done_ = 0, allowed_;
    bool stop_ = false;
    std::vector<std::thread> team_;
};

// Readers beside the stacking: none on one thread (one thread asked for,
// one used: the reads take turns with the rest on the caller's thread),
// else a third of the threads, at least one and at most eight; reading a
// file part is mostly waiting, and more readers only compete with the
// combining for memory bandwidth.
int ReaderCount(int threads) { return threads <= 1 ? 0 : std::clamp(threads / 3, 1, 8); }

// Each reader keeps blocks of the frame it fills in memory while it reads,
// beside those the stacking holds: a store of few memory blocks takes fewer
// readers (none at all below eight blocks), or reads fail for want of
// memory that reading in turn would have had.
int ReadersWithin(const CVmManager& manager, int readers) {
    if (manager.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize) return readers;
    const std::int64_t spare = (manager.GetMemoryBlockLimit() - 4) / 4;
    return static_cast<int>(std::clamp<std::int64_t>(spare, 0, readers));
}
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

    const int threads = std::max(1, CParallel::GetMaxThreads());
    const int readers = manager_ ? ReadersWithin(*manager_, ReaderCount(threads)) : ReaderCount(threads);
    const int readerTeam = std::max(1, threads / std::max(1, readers));
    struct Read {
        CRawDevIOImage holder;
        bool read = false;
    };

    const bool keepAll = prm.bBufferAllForSortComposit != 0;
    std::vector<CRawDevIOImage> kept(keepAll ? static_cast<std::size_t>(N) : 0);
    if (keepAll) {
        // Every frame is held in the end, so every one may be read ahead.
        ReadAhead<Read> reads(
            static_cast<std::size_t>(N), readers, readerTeam,
            [&](std::size_t j, Read& r) {
                if (static_cast<std::int64_t>(j) != ref) r.read = FetchImage(in_[j], r.holder) != 0;
            },
            [&](std::size_t) { return static_cast<std::size_t>(N); });
        for (std::int64_t j = 0; j < N; ++j) {
            if (j == ref) continue;
            // A frame that cannot be read leaves its entry empty; the first
            // band counts it.
            Read r = reads.Take(static_cast<std::size_t>(j));
            LogRead(in_[static_cast<std::size_t>(j)], r.read);
            kept[static_cast<std::size_t>(j)] = std::move(r.holder);
            reads.Done(static_cast<std::size_t>(j));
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
            const int measurers = static_cast<int>(std::min<std::int64_t>(threads, N));
            std::vector<std::thread> team;
            try {
                for (int t = 1; t < measurers; ++t) team.emplace_back(worker);
            } catch (const std::system_error&) {
                // Fewer helpers: the calling thread measures the rest.
            }
            worker();
            for (std::thread& t : team) t.join();
        }
        // Frames read anew are read and measured ahead, a few at a time;
        // each is let go once measured.
        struct Measured {
            bool fetched = false, read = false, found = false;
            Moments m;
        };
        ReadAhead<Measured> ahead(
            keepAll ? 0 : static_cast<std::size_t>(N), readers, readerTeam,
            [&](std::size_t j, Measured& r) {
                CRawDevIOImage holder;
                CZylImage* frame = refImage;
                if (static_cast<std::int64_t>(j) != ref) {
                    r.fetched = true;
                    r.read = FetchImage(in_[j], holder) != 0;
                    frame = r.read && holder.Get() && !holder.Get()->IsEmpty() ? holder.Get().get() : nullptr;
                }
                if (frame) measure(*frame, r.m), r.found = true;
            },
            [&](std::size_t) { return static_cast<std::size_t>(N); });
        for (std::int64_t j = 0; j < N; ++j) {
            double mean[3] = {0, 0, 0}, dev[3] = {0, 0, 0};
            bool found = false;
            Moments m;
            if (keepAll) {
                CRawDevIOImage none;
                if (CZylImage* frame = frameAt(j, none)) {
                    found = true;
                    if (measured[static_cast<std::size_t>(j)])
                        m = held[static_cast<std::size_t>(j)];
                    else
                        measure(*frame, m);
                }
            } else {
                const Measured r = ahead.Take(static_cast<std::size_t>(j));
                ahead.Done(static_cast<std::size_t>(j));
                if (r.fetched) LogRead(in_[static_cast<std::size_t>(j)], r.read);
                found = r.found;
                m = r.m;
            }
            if (found) {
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
    // The lines of a part, without the log lines (the taker writes them).
    const auto readLines = [&](std::int64_t j, const Extent& e, int top, int bottom,
                               CRawDevIOImage& holder) -> CZylImage* {
        const CImgRawDevCompositImgInfo& info = in_[static_cast<std::size_t>(j)];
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
    const auto placement = [&](const CImgRawDevCompositImgInfo& info, double& dx, double& dy, double& angle) {
        dx = dy = angle = 0.0;
        if (!aligned) return;
        dx = info.pPosX ? *info.pPosX : 0.0;
        dy = info.pPosY ? *info.pPosY : 0.0;
        angle = info.pPosRotate ? *info.pPosRotate : 0.0;
    };

    // Job band x N + j is frame j's part of that band, read while the
    // earlier frames of the band are stored. A band's reads begin when the
    // band does (after its progress and abort check, so that a file gone by
    // then is left out of it, as when the frames are read in turn), and
    // therefore after the first band learnt how each frame may be read;
    // whole frames (the first band) are held a few at a time. Frames held
    // in memory need no reading.
    struct Part {
        CRawDevIOImage holder;
        CZylImage* frame = nullptr;
        double partDy = 0.0;
        bool fetched = false, read = false;
    };
    const int bands = (H + B - 1) / B;
    ReadAhead<Part> parts(
        static_cast<std::size_t>(bands) * static_cast<std::size_t>(N), keepAll ? 0 : readers, readerTeam,
        [&](std::size_t job, Part& r) {
            const int y = static_cast<int>(job / static_cast<std::size_t>(N)) * B;
            const std::int64_t j = static_cast<std::int64_t>(job % static_cast<std::size_t>(N));
            const CImgRawDevCompositImgInfo& info = in_[static_cast<std::size_t>(j)];
            const int last = y + B < H ? y + B : H - 1;
            double dx, dy, angle;
            placement(info, dx, dy, angle);
            r.partDy = dy;
            if (y != 0 && !keepAll && extents[static_cast<std::size_t>(j)].byLines) {
                const Extent& e = extents[static_cast<std::size_t>(j)];
                // The frame lines the band takes, clamped into the frame (at
                // least one line, so that the read and its log stay).
                const int top = std::clamp(y - static_cast<int>(dy), 0, e.height - 1);
                const int bottom = std::clamp(last - static_cast<int>(dy), top, e.height - 1);
                r.fetched = true;
                r.frame = readLines(j, e, top, bottom, r.holder);
                r.read = r.frame != nullptr;
                r.partDy = dy + top;
            } else if (j == ref) {
                r.frame = refImage;
            } else if (keepAll) {
                const auto& image = kept[static_cast<std::size_t>(j)].Get();
                r.frame = image && !image->IsEmpty() ? image.get() : nullptr;
            } else {
                r.fetched = true;
                r.read = FetchImage(info, r.holder) != 0;
                const auto& image = r.holder.Get();
                r.frame = r.read && image && !image->IsEmpty() ? image.get() : nullptr;
            }
        },
        [&](std::size_t job) {
            return job < static_cast<std::size_t>(N) ? static_cast<std::size_t>(readers) : static_cast<std::size_t>(N);
        },
        0);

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
        parts.AllowUntil(static_cast<std::size_t>(y / B + 1) * static_cast<std::size_t>(N));
        // After the first band the frames of a band are stored together
        // (their copies share one team), once all are at hand.
        std::vector<SStoreRequest> requests;
        std::vector<Part> held;
        for (std::int64_t j = 0; j < N; ++j) {
            const std::size_t job =
                static_cast<std::size_t>(y / B) * static_cast<std::size_t>(N) + static_cast<std::size_t>(j);
            const CImgRawDevCompositImgInfo& info = in_[static_cast<std::size_t>(j)];
            double dx, dy, angle;
            placement(info, dx, dy, angle);
            Part part = parts.Take(job);
            struct Finish {
                ReadAhead<Part>& parts;
                std::size_t job;
                ~Finish() { parts.Done(job); }
            } finish{parts, job};
            if (part.fetched) LogRead(info, part.read);
            CZylImage* frame = part.frame;
            if (!frame) {
                // The slot still holds the previous band's lines; placed
                // wholly outside, the frame covers nothing in this band.
                if (firstBand)
                    ++unreadable;
                else
                    requests.push_back({static_cast<int>(j), refImage, 4.0 * W + 16.0, 0.0, 0.0, 1});
                continue;
            }
            if (!firstBand) {
                requests.push_back({static_cast<int>(j), frame, dx, part.partDy, angle, aligned ? 0 : 1});
                held.push_back(std::move(part));
                continue;
            }
            if (!stacker.Store(static_cast<int>(j), frame, y, last, dx, part.partDy, angle, aligned ? 0 : 1, 0, nullptr,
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
        if (!firstBand && !stacker.StoreFrames(requests, y, last, interp))
            return error(format_c("%s：処理に失敗しました", kCaption));
        held.clear();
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
