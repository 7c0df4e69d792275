// File digests and their process-wide cache.
#include "qorcim/HashGenerator.h"

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace lumivex::crypto {
namespace fs = std::filesystem;
namespace {

bool names_something(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status);
}

// What makes a cached digest valid: the last-write time (the smallest value
// when it cannot be read), the size and the file's identity (device and
// inode). The size and the identity also catch rewrites within one tick of a
// coarse file-system clock (FAT media keep two seconds): a file saved through
// a temporary file and a rename is a new inode even when its size stays.
struct Stamp {
    std::int64_t time = LLONG_MIN;
    std::uintmax_t size = static_cast<std::uintmax_t>(-1);
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stamp_of(const fs::path& path) {
    Stamp stamp;
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    if (!ec) stamp.time = static_cast<std::int64_t>(time.time_since_epoch().count());
    const auto size = fs::file_size(path, ec);
    if (!ec) stamp.size = size;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        stamp.device = static_cast<std::uint64_t>(st.st_dev);
        stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    }
    return stamp;
}

struct Entry {
    Stamp stamp;
    std::string sha1;
    std::string sha256;
};

// std::filesystem::path orders by its element-wise comparison, so "a//b"
// and "a/b" are one key.
struct Cache {
    std::mutex mutex;
    std::map<fs::path, Entry> entries;
};

Cache& cache() {
    static Cache* c = new Cache;  // kept to the end of the process
    return *c;
}

std::string& text_of(Entry& entry, HashAlgorithm algorithm) {
    return algorithm == HashAlgorithm::SHA1 ? entry.sha1 : entry.sha256;
}

std::string cached_digest(HashAlgorithm algorithm, const fs::path& path) {
    if (!names_something(path)) return {};
    // Stamp first: a file changed while it is being hashed gets a new stamp
    // and is hashed again on the next request.
    const Stamp stamp = stamp_of(path);
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        auto it = c.entries.find(path);
        if (it != c.entries.end() && it->second.stamp == stamp) {
            const std::string& text = text_of(it->second, algorithm);
            if (!text.empty()) return text;
        }
    }
    std::string hex = FileDigest(algorithm, path);
    {
        std::lock_guard lock(c.mutex);
        // The whole entry is replaced: it keeps the text of this algorithm only.
        Entry entry{stamp, {}, {}};
        text_of(entry, algorithm) = hex;
        c.entries.insert_or_assign(path, std::move(entry));
    }
    return hex;
}

// Files are read in large pieces: the digest of a large image file runs
// near the hash's own speed, not the stream's.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// From this size on, one thread reads the next pieces while this one hashes
// (the copy out of the page cache no longer adds to the hash's time).
constexpr std::uintmax_t kOverlapFrom = std::uintmax_t{8} << 20;
constexpr std::size_t kPiecesAhead = 4;

// Reads `size` bytes into the generator; false when the file gave fewer (a
// file that shrank under us has no digest of the size we read).
bool HashInTurn(std::ifstream& in, std::uintmax_t size, HashGenerator& generator) {
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uintmax_t>(size, kPieceBytes)));
    for (std::uintmax_t remaining = size; remaining > 0;) {
        const auto chunk = static_cast<std::streamsize>(std::min<std::uintmax_t>(remaining, buffer.size()));
        in.read(buffer.data(), chunk);
        if (in.gcount() != chunk) return false;
        generator.update(buffer.data(), static_cast<std::size_t>(chunk));
        remaining -= static_cast<std::uintmax_t>(chunk);
    }
    return true;
}

// The same, with the reading on a second thread a few pieces ahead.
bool HashOverlapped(std::ifstream& in, std::uintmax_t size, HashGenerator& generator) {
    const std::uintmax_t count = (size + kPieceBytes - 1) / kPieceBytes;
    std::array<std::vector<char>, kPiecesAhead> ring;
    std::mutex mutex;
    std::condition_variable changed;
    std::uintmax_t read = 0, hashed = 0;
    bool failed = false;
    try {
        for (auto& piece : ring) piece.resize(kPieceBytes);
    } catch (const std::bad_alloc&) {
        return HashInTurn(in, size, generator);
    }
    auto chunk_of = [&](std::uintmax_t i) {
        return static_cast<std::size_t>(std::min<std::uintmax_t>(kPieceBytes, size - i * kPieceBytes));
    };
    std::thread reader;
    try {
        reader = std::thread([&] {
            for (std::uintmax_t i = 0; i < count; ++i) {
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return read - hashed < kPiecesAhead; });
                }
                const std::size_t chunk = chunk_of(i);
                in.read(ring[i % kPiecesAhead].data(), static_cast<std::streamsize>(chunk));
                const bool ok = in.gcount() == static_cast<std::streamsize>(chunk);
                {
                    std::lock_guard lock(mutex);
                    if (ok)
                        ++read;
                    else
                        failed = true;
                }
                changed.notify_all();
                if (!ok) return;
            }
        });
    } catch (const std::system_error&) {
        return HashInTurn(in, size, generator);
    } catch (const std::bad_alloc&) {
        return HashInTurn(in, size, generator);
    }
    bool whole = true;
    for (std::uintmax_t i = 0; i < count; ++i) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return read > i || failed; });
            if (read <= i) {
                whole = false;
                break;
            }
        }
        generator.update(ring[i % kPiecesAhead].data(), chunk_of(i));
        {
            std::lock_guard lock(mutex);
            ++hashed;
        }
        changed.notify_all();
    }
    reader.join();
    return whole;
}

}  // namespace

std::string FileDigest(HashAlgorithm algorithm, const fs::path& path) {
    if (!names_something(path)) return {};
    std::error_code ec;
    // Fails for directories and other non-regular files, which are never read.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return {};

    auto generator = HashGenerator::Create(algorithm);
    if (size > 0) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return {};
        const bool whole =
            size >= kOverlapFrom ? HashOverlapped(in, size, *generator) : HashInTurn(in, size, *generator);
        if (!whole) return {};
    }
    generator->finalize();
    return generator->hex_digest();
}

std::string CachedFileDigestSha1(const fs::path& path) { return cached_digest(HashAlgorithm::SHA1, path); }

std::string CachedFileDigestSha256(const fs::path& path) { return cached_digest(HashAlgorithm::SHA256, path); }

}  // namespace lumivex::crypto
