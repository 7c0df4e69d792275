/*
 * Reads photo headers and thumbnails on a pool of threads and keeps the outcomes in a size-limited
 * cache that drops the least recently used first. A request is answered from the cache or becomes
 * a job; a worker reads the file without the lock and posts a result that TakeResults later copies
 * into the listing. One mutex guards the queue, cache, flags and counters, but listing entries are
 * written outside it, so calls that touch the same listing must not overlap. A generation number
 * keeps late results out of a newer listing.
 */
#include "qorthm/PhotoInfoLoader.h"

#include <omp.h>

#include <algorithm>

namespace st = PhotoInfoState;

CPhotoInfoLoader::CPhotoInfoLoader(int workers, std::size_t cacheBytes) : cacheLimit_(cacheBytes) {
    // With no count given, a quarter of the hardware threads is used, held between 1 and 4: 12
    // give 3, and 0, meaning unknown, gives 1.
    if (workers <= 0) workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 4, 1, 4);
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

CPhotoInfoLoader::~CPhotoInfoLoader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        // Waiting jobs are dropped, but a worker in the middle of a read finishes it first, so
        // join can take as long as that file.
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

std::string CPhotoInfoLoader::Key(const CPhotoInfo& info, int entry, Kind kind) {
    const CPhotoInfoData& d = info.m_aData[static_cast<std::size_t>(entry)];
    std::string key = info.GetFullPath(entry);
    // Size and write time are part of the key, so a changed file misses its old cache entry.
    // Thumbnails add their box size, which keeps pictures made for different boxes apart.
    key += '\n' + std::to_string(d.nSize) + '\n' + std::to_string(d.nLastWriteTime);
    if (kind == Kind::Thumbnail)
        key += "\nT" + std::to_string(info.m_nThumbWidth) + 'x' + std::to_string(info.m_nThumbHeight);
    return key;
}

std::shared_ptr<const CPhotoInfoData> CPhotoInfoLoader::Lookup(const std::string& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // The caller holds the mutex. splice moves the node to the front without invalidating the
    // iterator kept in index_.
    lru_.splice(lru_.begin(), lru_, it->second);
    ++hits_;
    return it->second->data;
}

void CPhotoInfoLoader::Store(const std::string& key, std::shared_ptr<const CPhotoInfoData> data) {
    std::size_t bytes = sizeof(CPhotoInfoData) + key.size() + data->strName.size() + data->strModel.size() +
                        data->strMaker.size() + data->strLightSource.size();
    if (data->thumbnail) bytes += data->thumbnail->bits.size();
    // An item bigger than the whole limit is not kept. This also means the eviction loop below
    // stops before it reaches the new item at the front.
    if (bytes > cacheLimit_) return;
    if (const auto it = index_.find(key); it != index_.end()) {
        cacheBytes_ -= it->second->bytes;
        lru_.erase(it->second);
        index_.erase(it);
    }
    lru_.push_front({key, std::move(data), bytes});
    index_[key] = lru_.begin();
    cacheBytes_ += bytes;
    while (cacheBytes_ > cacheLimit_ && !lru_.empty()) {
        cacheBytes_ -= lru_.back().bytes;
        index_.erase(lru_.back().key);
        lru_.pop_back();
    }
}

void CPhotoInfoLoader::Apply(CPhotoInfoData& d, const CPhotoInfoData& r, Kind kind, int ok) {
    if (!ok) {
        d.nState |= kind == Kind::Thumbnail ? (st::kThumbnailFailed | st::kUnreadable) : st::kUnreadable;
        return;
    }
    // Header fields are copied once. A thumbnail read that also brought the header fills them
    // here, and a later header request then has nothing to do.
    if (!(d.nState & st::kInfoRead) && (r.nState & st::kInfoRead)) {
        d.nWidth = r.nWidth;
        d.nHeight = r.nHeight;
        d.fStart = r.fStart;
        d.fMiddle = r.fMiddle;
        d.rExposureTime = r.rExposureTime;
        d.rFNumber = r.rFNumber;
        d.fTemperature = r.fTemperature;
        d.nIso = r.nIso;
        d.strLightSource = r.strLightSource;
        d.rFocalLength = r.rFocalLength;
        d.strMaker = r.strMaker;
        d.strModel = r.strModel;
        d.nState |= st::kInfoRead;
    }
    if (kind == Kind::Thumbnail) {
        d.thumbnail = r.thumbnail;
        d.nState |= st::kThumbnailMade;
    }
}

void CPhotoInfoLoader::NewListing(CPhotoInfo& info) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Running jobs can't be recalled. They carry the old number, so Work still caches what
        // they read but posts no result.
        ++generation_;
        queue_.clear();
        done_.clear();
        for (auto& q : queued_) q.assign(info.m_aData.size(), 0);
    }
    idle_.notify_all();
}

// Returns 1 when the entry was answered from the cache, is queued now or was queued before, and 0
// when the index is out of range or nothing is left to read.
int CPhotoInfoLoader::Request(CPhotoInfo& info, int entry, Kind kind) {
    if (entry < 0 || entry >= static_cast<int>(info.m_aData.size())) return 0;
    CPhotoInfoData& d = info.m_aData[static_cast<std::size_t>(entry)];
    if (d.nState & st::kUnreadable) return 0;
    if (kind == Kind::Header && (d.nState & st::kInfoRead)) return 0;
    if (kind == Kind::Thumbnail && (d.nState & st::kThumbnailMade)) return 0;
    const std::string key = Key(info, entry, kind);
    std::unique_lock<std::mutex> lock(mutex_);
    auto& queued = queued_[kind == Kind::Thumbnail ? 1 : 0];
    if (queued.size() != info.m_aData.size()) queued.assign(info.m_aData.size(), 0);
    if (queued[static_cast<std::size_t>(entry)]) return 1;
    if (auto hit = Lookup(key)) {
        // The shared pointer keeps the data alive if a worker evicts it once the lock is gone. A
        // cached failure is applied as a failure, without opening the file again.
        lock.unlock();
        Apply(d, *hit, kind, (hit->nState & st::kUnreadable) ? 0 : 1);
        return 1;
    }
    queued[static_cast<std::size_t>(entry)] = 1;
    // The job carries what the worker needs, so Work doesn't look into the listing while its owner
    // changes it.
    Job job{generation_,
            entry,
            kind,
            info.GetFullPath(entry),
            key,
            info.m_nThumbWidth,
            info.m_nThumbHeight,
            info.m_pManager,
            info.m_FileFilter,
            d.strExtension};
    queue_.push_back(std::move(job));
    lock.unlock();
    wake_.notify_one();
    return 1;
}

void CPhotoInfoLoader::Work() {
    // The pool works on several files at once: each worker's own image
    // operations run on its thread alone instead of each opening a team
    // as wide as the machine.
    omp_set_num_threads(1);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Raised under the same lock as the pop, so WaitIdle can't take an empty queue for idle
        // while this job is in progress.
        ++running_;
        lock.unlock();

        // The worker's own entry and image objects; the file front is asked
        // with its messages off.
        auto data = std::make_shared<CPhotoInfoData>();
        data->strExtension = job.extension;
        int ok = 0;
        if (job.kind == Kind::Header) {
            ok = CPhotoInfo::ReadPhotoInfoOf(job.path, job.filter, data.get()) == 1 ? 1 : 0;
        } else {
            auto picture = std::make_shared<CPhotoPicture>();
            ok = CPhotoInfo::MakePicture(job.manager, job.path, job.filter, job.boxW, job.boxH, true, picture.get(),
                                         data.get()) == 1
                     ? 1
                     : 0;
            if (ok) data->thumbnail = std::move(picture);
        }
        if (!ok) data->nState |= st::kUnreadable;

        lock.lock();
        ++reads_;
        --running_;
        // Failures are stored too, flagged kUnreadable. Cache and result share one object, which
        // the worker no longer changes from here on.
        Store(job.key, data);
        if (job.generation == generation_) done_.push_back({job.generation, job.entry, job.kind, ok, data});
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
}

int CPhotoInfoLoader::TakeResults(CPhotoInfo& info) {
    std::vector<Result> results;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        results.swap(done_);
        generation = generation_;
        for (const Result& r : results)
            if (r.generation == generation) {
                auto& queued = queued_[r.kind == Kind::Thumbnail ? 1 : 0];
                if (r.entry < static_cast<int>(queued.size())) queued[static_cast<std::size_t>(r.entry)] = 0;
            }
    }
    int applied = 0;
    for (const Result& r : results) {
        if (r.generation != generation || r.entry >= static_cast<int>(info.m_aData.size())) continue;
        Apply(info.m_aData[static_cast<std::size_t>(r.entry)], *r.data, r.kind, r.ok);
        ++applied;
    }
    return applied;
}

int CPhotoInfoLoader::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(queue_.size()) + running_;
}

void CPhotoInfoLoader::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Results are posted under the same lock that lowers running_, so on return TakeResults can
    // collect them at once.
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

std::size_t CPhotoInfoLoader::CacheBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cacheBytes_;
}

std::uint64_t CPhotoInfoLoader::CacheHits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_;
}

std::uint64_t CPhotoInfoLoader::FilesRead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}
