// CFitsFile: a POSIX descriptor with exact, 64-bit reads and writes.
#include "qorfts/Fits.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// read(2) and pread(2) move at most this much in one call on Linux; asking
// for less keeps every call's count well inside ssize_t.
constexpr std::int64_t kMaxTransfer = std::int64_t{1} << 30;

// Writes of at least this much start their pages towards the disk at once.
constexpr std::int64_t kWritebackBytes = std::int64_t{1} << 20;

}  // namespace

bool CFitsFile::Failed(int error) noexcept {
    error_ = error;
    return false;
}

// A destructor cannot report: a writer that needs to know calls Close itself
// and checks it.
CFitsFile::~CFitsFile() { (void)Close(); }

CFitsFile::CFitsFile(CFitsFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      position_(std::exchange(other.position_, 0)),
      error_(std::exchange(other.error_, 0)) {}

CFitsFile& CFitsFile::operator=(CFitsFile&& other) noexcept {
    if (this != &other) {
        (void)Close();  // the file being replaced: see the destructor
        fd_ = std::exchange(other.fd_, -1);
        position_ = std::exchange(other.position_, 0);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

bool CFitsFile::OpenRead(const std::filesystem::path& path) {
    (void)Close();  // the file being replaced: see the destructor
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    position_ = 0;
    return true;
}

bool CFitsFile::CreateNew(const std::filesystem::path& path) {
    (void)Close();  // the file being replaced: see the destructor
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failed(errno);
    fd_ = fd;
    position_ = 0;
    return true;
}

bool CFitsFile::OpenWrite(const std::filesystem::path& path) {
    (void)Close();  // the file being replaced: see the destructor
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failed(errno);
    fd_ = fd;
    position_ = 0;
    return true;
}

bool CFitsFile::Seek(std::int64_t position) {
    if (fd_ < 0 || position < 0) return false;
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return false;
    position_ = position;
    return true;
}

std::int64_t CFitsFile::Size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool CFitsFile::Read(void* buffer, std::int64_t bytes) {
    if (fd_ < 0 || bytes < 0) return false;
    auto* p = static_cast<char*>(buffer);
    while (bytes > 0) {
        const std::int64_t want = bytes < kMaxTransfer ? bytes : kMaxTransfer;
        const ssize_t n = ::read(fd_, p, static_cast<size_t>(want));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;  // end of file
        p += n;
        position_ += n;
        bytes -= n;
    }
    return true;
}

bool CFitsFile::ReadAt(void* buffer, std::int64_t bytes, std::int64_t offset) const {
    if (fd_ < 0 || bytes < 0 || offset < 0) return false;
    auto* p = static_cast<char*>(buffer);
    while (bytes > 0) {
        const std::int64_t want = bytes < kMaxTransfer ? bytes : kMaxTransfer;
        const ssize_t n = ::pread(fd_, p, static_cast<size_t>(want), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;  // end of file
        p += n;
        offset += n;
        bytes -= n;
    }
    return true;
}

bool CFitsFile::Write(const void* buffer, std::int64_t bytes) {
    if (fd_ < 0 || bytes < 0) return false;
    const std::int64_t start = position_, total = bytes;
    const auto* p = static_cast<const char*>(buffer);
    while (bytes > 0) {
        const std::int64_t want = bytes < kMaxTransfer ? bytes : kMaxTransfer;
        const ssize_t n = ::write(fd_, p, static_cast<size_t>(want));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failed(errno);
        }
        // No byte taken and no error: the disk has no room for one.
        if (n == 0) return Failed(ENOSPC);
        p += n;
        position_ += n;
        bytes -= n;
    }
    // A saved file is flushed before it takes its name: its pages start for
    // the disk while the rest is written and computed, so that flush waits
    // for less. Advice only; the flush itself reports any failure.
    if (total >= kWritebackBytes)
        (void)::sync_file_range(fd_, static_cast<off_t>(start), static_cast<off_t>(total), SYNC_FILE_RANGE_WRITE);
    return true;
}

bool CFitsFile::Sync() {
    if (fd_ < 0) return false;
    return ::fsync(fd_) == 0 || Failed(errno);
}

bool CFitsFile::Close() {
    if (fd_ < 0) return true;
    const int fd = std::exchange(fd_, -1);
    position_ = 0;
    // Linux releases the descriptor even when close reports an error, so it
    // is never retried.
    return ::close(fd) == 0 || Failed(errno);
}
