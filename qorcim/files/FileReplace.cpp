#include "qorcim/FileReplace.h"

#include "platform/TemporaryName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>

namespace lumivex {

namespace {

namespace fs = std::filesystem;

// The mode a new file gets: 0666 less the umask. The umask is read from the
// process status, as umask() can only be read by changing it, which races
// with every other thread that creates a file.
mode_t DefaultMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") != 0) continue;
        const unsigned long mask = std::strtoul(line.c_str() + 6, nullptr, 8);
        return static_cast<mode_t>(0666 & ~mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// The longest name a file of `folder` may have: what its file system takes,
// and no more than leaves the whole path within the system's limit (a
// short name in a deep folder would otherwise get a temporary whose path is
// too long, where the target's is not).
std::size_t TemporaryNameLimit(const fs::path& folder) {
    const std::size_t name = platform::NameLimitIn(folder.string());
    const std::size_t used = folder.native().size() + 1;  // the folder and its slash
    return used + 1 < PATH_MAX ? std::min(name, static_cast<std::size_t>(PATH_MAX) - 1 - used) : 0;
}

// A new, empty file beside `target`, named so that no other writer uses the
// name, readable and writable by the owner alone until it is complete. The
// name is the target's cut to what the folder takes with the tag: a target
// whose name is near the limit is still a name a file can have. `error`
// gets what the last try failed with.
fs::path CreateBeside(const fs::path& target, int& error) {
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::size_t limit = TemporaryNameLimit(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tag[64];
        std::snprintf(tag, sizeof tag, ".%ld-%u-%08x.tmp", static_cast<long>(::getpid()), counter++, seed());
        const fs::path candidate = folder / platform::TemporaryNameFor(target.filename().string(), ".", tag, limit);
        int fd;
        do {
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            // A umask wider than 077 would leave the owner unable to open it.
            const bool ok = ::fchmod(fd, 0600) == 0;
            if (!ok) error = errno;
            if (::close(fd) == 0 && ok) return candidate;
            if (ok) error = errno;
            ::unlink(candidate.c_str());
            break;
        }
        error = errno;
        if (errno != EEXIST) break;
    }
    return {};
}

// 0, or the errno of the step that failed.
int SyncFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    return synced ? synced : closed;
}

void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);  // the rename is done; a folder that cannot sync keeps it all the same
    ::close(fd);
}

// The file a save replaces, kept open across the rename: the file system
// frees its blocks when the last descriptor closes, which a thread of its
// own does, so the save does not wait while a large file is released.
class ReplacedFile {
public:
    explicit ReplacedFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    ~ReplacedFile() {
        if (fd_ < 0) return;
        const int fd = fd_;
        try {
            std::thread([fd] { ::close(fd); }).detach();
        } catch (const std::system_error&) {
            ::close(fd);  // no thread to spare: released here
        }
    }

private:
    int fd_;
};

}  // namespace

FileReplace::FileReplace(const fs::path& target) : destination_(target) {
    // A name with an embedded NUL would write the file its first part names
    // (the type having come from the whole name): no such target is made.
    if (target.native().find('\0') != std::string::npos) {
        error_ = EINVAL;
        return;
    }
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) destination_ = resolved;
    }
    struct stat st {};
    replaces_ = ::stat(destination_.c_str(), &st) == 0;
    if (replaces_ && !S_ISREG(st.st_mode)) {
        error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return;
    }
    if (replaces_ && ::access(destination_.c_str(), W_OK) != 0) {
        error_ = errno;
        return;
    }
    mode_ = replaces_ ? static_cast<mode_t>(st.st_mode & 07777) : DefaultMode();
    // A name longer than the folder takes, or a path longer than the system
    // takes, is no file that can be made: the temporary, which would fit, is
    // not made either, so that the save is refused as one that cannot create
    // its file rather than failing at the rename.
    const fs::path folder = destination_.has_parent_path() ? destination_.parent_path() : ".";
    if (destination_.native().size() >= PATH_MAX ||
        destination_.filename().native().size() > platform::NameLimitIn(folder.string())) {
        error_ = ENAMETOOLONG;
        return;
    }
    temporary_ = CreateBeside(destination_, error_);
    if (!temporary_.empty()) {
        status_ = kOk;
        error_ = 0;
    }
}

FileReplace::~FileReplace() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

int FileReplace::Commit() {
    if (status_ != kOk) return status_;
    // The target may have changed since the check: the refusal still holds.
    if (replaces_ && ::access(destination_.c_str(), W_OK) != 0 && errno != ENOENT) {
        error_ = errno;
        return kCannotCreate;
    }
    if (::chmod(temporary_.c_str(), mode_) != 0) {
        error_ = errno;
        return kWriteError;
    }
    if ((error_ = SyncFile(temporary_)) != 0) return kWriteError;
    std::optional<ReplacedFile> replaced;
    if (replaces_) replaced.emplace(destination_);
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        error_ = errno;
        return kWriteError;
    }
    temporary_.clear();
    SyncFolder(destination_.parent_path());
    return kOk;
}

}  // namespace lumivex
