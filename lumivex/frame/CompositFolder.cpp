/*
 * Makes, guards and clears the numbered result folders below "Composit". A folder counts as in use
 * while some open descriptor holds the flock on its .lock file, and a CompositFolder owns that
 * descriptor, so its lifetime is the lifetime of the claim. Creation takes the lock under a
 * temporary name and only then renames the folder into its numbered place. Clean-up relies on this
 * order: a numbered folder whose lock can be taken has no owner left.
 */
#include "lumivex/CompositFolder.h"

#include "platform/CLocaleText.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace lumivex {

namespace fs = std::filesystem;

// 5 March 2024 with i = 7 gives (3 * 100 + 5) * 1000 + 7 = 305007, padded to "20240305007". The
// index has three digits; 1000 would carry into the day.
std::string CompositFolderName(int year, int month, int day, int i) {
    return text::format_c("%04d%07d", year, (month * 100 + day) * 1000 + i);
}

// Tests the shape only, eleven ASCII digits, and not whether they form a real date.
bool IsCompositFolderName(const std::string& name) {
    if (name.size() != 11) return false;
    for (char c : name)
        if (c < '0' || c > '9') return false;
    return true;
}

CompositFolder::CompositFolder(CompositFolder&& other) noexcept
    : base_(std::move(other.base_)), path_(std::move(other.path_)), lockFd_(other.lockFd_) {
    // The source must give up the descriptor, or both destructors would close the same number and
    // the lock would end with the first of them.
    other.lockFd_ = -1;
}

CompositFolder& CompositFolder::operator=(CompositFolder&& other) noexcept {
    if (this != &other) {
        // The folder held so far loses its lock but stays on disk, where a later clean-up can
        // collect it.
        Unlock();
        base_ = std::move(other.base_);
        path_ = std::move(other.path_);
        lockFd_ = other.lockFd_;
        other.lockFd_ = -1;
    }
    return *this;
}

CompositFolder::~CompositFolder() { Unlock(); }

void CompositFolder::Unlock() noexcept {
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        // With -1 a second call does nothing, so Remove followed by the destructor closes the
        // descriptor once.
        lockFd_ = -1;
    }
}

void CompositFolder::Remove() noexcept {
    // Removed while the lock is still held, so that no other instance's
    // clean-up races this one; a failed removal is left for the next
    // clean-up.
    if (!path_.empty()) (void)RemoveTreeNoFollow(path_);
    Unlock();
}

namespace {

// Renames without replacing an existing entry; a file system without the
// no-replace rename falls back to a test before the rename.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two errors mean that the flag or the call is not supported; others, EEXIST among them,
    // are the real answer and go to the caller.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st;
    // lstat also finds a dangling link, which stat would report as a free name.
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::optional<CompositFolder> CompositFolder::Create(const fs::path& base, const std::tm& localDate, int maxIndex) {
    const fs::path parent = base / "Composit";
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec || !fs::is_directory(parent, ec)) return std::nullopt;

    // Born under a name outside the composite pattern, with the lock held.
    std::string tmpl = (parent / ".new-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string must be writable. The leading
    // ".new-" keeps clean-up away during the moment before the lock is held.
    if (!::mkdtemp(tmpl.data())) return std::nullopt;
    const fs::path born = tmpl;
    const fs::path lockPath = born / ".lock";
    // Without O_CLOEXEC a started program would inherit the descriptor and keep the lock alive
    // after this process has let go.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        (void)RemoveTreeNoFollow(born);  // nothing was published
        return std::nullopt;
    }
    // The lock belongs to the open file and not to its path, so it survives the rename below.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        (void)RemoveTreeNoFollow(born);
        return std::nullopt;
    }

    const int year = localDate.tm_year + 1900;
    const int month = localDate.tm_mon + 1;
    for (int i = 1; i <= maxIndex && i <= kMaxIndex; ++i) {
        const fs::path candidate = parent / CompositFolderName(year, month, localDate.tm_mday, i);
        const int rc = RenameNoReplace(born, candidate);
        // A taken number leads to the next one. ENOTEMPTY comes from the plain rename when another
        // folder, already holding its .lock, has appeared after the test.
        if (rc == EEXIST || rc == ENOTEMPTY) continue;
        if (rc != 0) break;
        CompositFolder f;
        f.base_ = base;
        f.path_ = candidate;
        // From here f owns the descriptor; the earlier failure paths close it themselves.
        f.lockFd_ = fd;
        return f;
    }
    ::close(fd);
    (void)RemoveTreeNoFollow(born);
    return std::nullopt;
}

std::optional<CompositFolder> CompositFolder::CreateWithFallback(const fs::path& base, const fs::path& fallbackBase,
                                                                 const std::tm& localDate, int maxIndex) {
    if (auto f = Create(base, localDate, maxIndex)) return f;
    return Create(fallbackBase, localDate, maxIndex);
}

bool HoldsOnlyLockFiles(const fs::path& folder) { return HoldsOnlyLockFiles(folder, {}); }

// Links are not followed and count as content, unless listed in ignored. Those paths must be
// spelled as the iterator yields them, beginning with folder as passed. An unreadable entry gives
// false, so doubt counts as content.
bool HoldsOnlyLockFiles(const fs::path& folder, const std::set<fs::path>& ignored) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
    if (ec) return false;
    for (; it != end; it.increment(ec)) {
        if (ec) return false;
        const fs::file_status st = it->symlink_status(ec);
        if (ec) return false;
        if (fs::is_directory(st)) continue;
        if (fs::is_regular_file(st) && it->path().filename() == ".lock") continue;
        if (ignored.count(it->path())) continue;
        return false;
    }
    // A failed increment moves the iterator to the end, which leaves the loop with the error still
    // set.
    return !ec;
}

int CleanupCompositFolders(const fs::path& base) {
    const fs::path parent = base / "Composit";
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsCompositFolderName(it->path().filename().string())) continue;
        std::error_code sec;
        if (!fs::is_directory(it->symlink_status(sec)) || sec) continue;
        const fs::path lockPath = it->path() / ".lock";
        // O_NONBLOCK keeps the open from waiting if .lock is a named pipe.
        const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        bool stale = false;
        if (fd < 0) {
            // A missing lock, or a link in its place, guards nothing.
            stale = errno == ENOENT || errno == ELOOP;
        } else {
            stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        }
        if (stale && RemoveTreeNoFollow(it->path())) ++removed;
        // Closed after the removal, so the lock covers it from start to end.
        if (fd >= 0) ::close(fd);
    }
    return removed;
}

bool RemoveTreeNoFollow(const fs::path& path) noexcept {
    std::error_code ec;
    // remove_all removes a symbolic link itself and never descends through it.
    fs::remove_all(path, ec);
    return !ec;
}

// Merges into an existing target: files of the same name are overwritten, others stay, and links
// are left out. On failure the part copied so far remains.
bool CopyTreeNoFollow(const fs::path& from, const fs::path& target) noexcept {
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return false;
    fs::copy(from, target,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::skip_symlinks, ec);
    return !ec;
}

}  // namespace lumivex
