// Reads headers and makes thumbnails of a CPhotoInfo's entries on a small
// pool of worker threads. The views keep deciding the order (they queue
// requests) and apply finished results on the user-interface thread, so an
// entry's state, values and thumbnail are only ever written there. A new
// listing cancels what is queued and drops late results of the old one.
// Results are kept in memory by path, size, modification time and box, so
// listing the same folder again reads nothing; the cache is bounded in
// bytes and drops the least recently used.
#pragma once

#include "qorthm/Export.h"
#include "qorthm/PhotoInfo.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class QORTHM_EXPORT CPhotoInfoLoader {
public:
    enum class Kind { Header, Thumbnail };

    // workers 0: a quarter of the cores, at least 1 and at most 4.
    explicit CPhotoInfoLoader(int workers = 0, std::size_t cacheBytes = std::size_t{256} << 20);
    ~CPhotoInfoLoader();
    CPhotoInfoLoader(const CPhotoInfoLoader&) = delete;
    CPhotoInfoLoader& operator=(const CPhotoInfoLoader&) = delete;

    // A new listing of `info` (after its EnumFiles): cancels queued
    // requests; results of the old listing are dropped when they arrive.
    void NewListing(CPhotoInfo& info);
    // Queues a header or thumbnail of an entry that has neither the wanted
    // result nor state bit 0x80; a cached result is applied at once. 1 when
    // queued or applied, 0 when nothing was to be done.
    int Request(CPhotoInfo& info, int entry, Kind kind);
    // Applies the finished results of the current listing to `info`; the
    // number applied. Call on the thread that owns `info`.
    int TakeResults(CPhotoInfo& info);
    // Requests queued or running.
    int Pending() const;
    // Blocks until nothing is queued or running (tests, benchmarks).
    void WaitIdle();

    int WorkerCount() const noexcept { return static_cast<int>(threads_.size()); }
    std::size_t CacheBytes() const;
    std::uint64_t CacheHits() const;
    std::uint64_t FilesRead() const;

private:
    struct Job {
        std::uint64_t generation;
        int entry;
        Kind kind;
        std::string path;
        std::string key;
        int boxW, boxH;
        CPhotoInfo::ManagerPtr manager;
        CFileFilter filter;
        std::string extension;
    };
    struct Result {
        std::uint64_t generation;
        int entry;
        Kind kind;
        int ok;
        std::shared_ptr<const CPhotoInfoData> data;  // values, state and thumbnail as read
    };
    struct CacheEntry {
        std::string key;
        std::shared_ptr<const CPhotoInfoData> data;
        std::size_t bytes;
    };

    void Work();
    static std::string Key(const CPhotoInfo& info, int entry, Kind kind);
    static void Apply(CPhotoInfoData& d, const CPhotoInfoData& r, Kind kind, int ok);
    std::shared_ptr<const CPhotoInfoData> Lookup(const std::string& key);
    void Store(const std::string& key, std::shared_ptr<const CPhotoInfoData> data);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> queue_;
    std::vector<Result> done_;
    std::vector<std::thread> threads_;
    std::uint64_t generation_ = 0;
    int running_ = 0;
    bool stop_ = false;
    std::vector<std::uint8_t> queued_[2];  // per entry of the current listing

    std::list<CacheEntry> lru_;  // most recent first
    std::unordered_map<std::string, std::list<CacheEntry>::iterator> index_;
    std::size_t cacheLimit_;
    std::size_t cacheBytes_ = 0;
    std::uint64_t hits_ = 0;
    std::uint64_t reads_ = 0;
};
