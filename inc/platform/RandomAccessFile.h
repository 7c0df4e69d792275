// A read-only file read at 64-bit offsets, for the readers of camera files.
//
// The camera readers walk containers whose offsets point anywhere in files of
// several gigabytes, and count the bytes a damaged file lacks as zeros. So a
// read here never fails as a whole: it gives the number of bytes it could
// read (0 at or past the end, or on an error), and the caller decides what a
// short read means. Reads use pread, so a read at an offset leaves the
// position alone; the sequential members (Seek, Skip, Read) keep a position
// of their own for the readers that walk a stream as a file pointer would.
//
// The descriptor is opened O_RDONLY | O_CLOEXEC and owned: the object is
// movable, not copyable, and closes it when destroyed. The size is the one
// the file had when it was opened.
//
//   lumivex::RandomAccessFile file;
//   if (!file.Open(path)) return 3;
//   std::uint8_t head[16] = {};
//   if (file.ReadAt(0, head, sizeof head) < 8) return 7;
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex {

class RandomAccessFile {
public:
    RandomAccessFile() = default;
    explicit RandomAccessFile(const std::filesystem::path& path) { (void)Open(path); }
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;
    RandomAccessFile(RandomAccessFile&& other) noexcept { Swap(other); }
    RandomAccessFile& operator=(RandomAccessFile&& other) noexcept {
        if (this != &other) {
            Close();
            Swap(other);
        }
        return *this;
    }
    ~RandomAccessFile() { Close(); }

    // Opens the file for reading (closing any file held before). False when
    // it cannot be opened or is not a regular file; nothing is held then.
    [[nodiscard]] bool Open(const std::filesystem::path& path) noexcept {
        Close();
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return false;
        }
        try {
            path_ = path;
        } catch (...) {
            ::close(fd);
            return false;
        }
        fd_ = fd;
        size_ = static_cast<std::uint64_t>(st.st_size);
        position_ = 0;
        return true;
    }

    void Close() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        size_ = 0;
        position_ = 0;
        path_.clear();
    }

    bool IsOpen() const noexcept { return fd_ >= 0; }
    // The byte length at opening; 0 when nothing is open.
    std::uint64_t Size() const noexcept { return size_; }
    // The path given to Open; empty when nothing is open.
    const std::filesystem::path& Path() const noexcept { return path_; }
    int Descriptor() const noexcept { return fd_; }

    // Reads up to `count` bytes at `offset` into `buffer` and gives how many
    // were read: fewer at the end of the file, 0 past it, on an error or
    // with nothing open. Interrupted and partial reads are resumed.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const noexcept {
        if (fd_ < 0 || buffer == nullptr) return 0;
        constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
        auto* out = static_cast<unsigned char*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            const std::uint64_t at = offset + done;
            if (at < offset || at > kMaxOffset) break;  // beyond any file
            std::size_t chunk = count - done;
            if (chunk > kMaxChunk) chunk = kMaxChunk;
            const ssize_t got = ::pread(fd_, out + done, chunk, static_cast<off_t>(at));
            if (got < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

    // The sequential position (0 after Open), for stream-style walks.
    std::uint64_t Tell() const noexcept { return position_; }
    // Moves the position; any value is allowed (reads past the end give 0).
    void Seek(std::uint64_t offset) noexcept { position_ = offset; }
    // Moves the position by `delta`, stopping at 0 and at the largest offset.
    void Skip(std::int64_t delta) noexcept {
        if (delta < 0) {
            const auto back = static_cast<std::uint64_t>(-(delta + 1)) + 1;
            position_ = back > position_ ? 0 : position_ - back;
        } else {
            const auto ahead = static_cast<std::uint64_t>(delta);
            position_ = ahead > std::numeric_limits<std::uint64_t>::max() - position_
                            ? std::numeric_limits<std::uint64_t>::max()
                            : position_ + ahead;
        }
    }
    // Reads at the position and advances it by the bytes read.
    std::size_t Read(void* buffer, std::size_t count) noexcept {
        const std::size_t got = ReadAt(position_, buffer, count);
        position_ += got;
        return got;
    }

private:
    // One pread at most this long: Linux moves at most about 2 GiB a call.
    static constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

    void Swap(RandomAccessFile& other) noexcept {
        std::swap(fd_, other.fd_);
        std::swap(size_, other.size_);
        std::swap(position_, other.position_);
        path_.swap(other.path_);
    }

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::filesystem::path path_;
};

}  // namespace lumivex
