// The conditions under which a save cannot write its file, made real for a
// check that runs in a child process of its own (RunInChild): a full disk, a
// cap on the size of the files written, another user's permissions. Each
// changes the whole process, which is why they are kept to a child.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <functional>
#include <grp.h>
#include <string>

namespace lumivex::test {

// What a child's check gave.
enum class ChildOutcome { Passed, Failed, Unavailable };

// The exit code of a child whose condition this machine cannot make (no
// mount namespace for a private disk).
inline constexpr int kConditionUnavailable = 77;

// Runs `check` in a forked child: 0 from it passes, kConditionUnavailable
// is Unavailable, anything else (and a child that dies) fails. Only the
// child's exit code comes back; it writes what went wrong to stderr.
inline ChildOutcome RunInChild(const std::function<int()>& check) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return ChildOutcome::Failed;
    if (child == 0) {
        int code = 1;
        try {
            code = check();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the check threw: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "the check threw\n");
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) return ChildOutcome::Failed;
    if (WEXITSTATUS(status) == kConditionUnavailable) return ChildOutcome::Unavailable;
    return WEXITSTATUS(status) == 0 ? ChildOutcome::Passed : ChildOutcome::Failed;
}

// In a child: `folder` (which exists) becomes an empty file system of
// `bytes` that this process alone sees. A user other than root needs the
// user namespaces Debian allows by default. False when neither works.
inline bool MountSmallDisk(const std::filesystem::path& folder, std::size_t bytes) {
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return false;
    } else {
        // The user keeps its own ids inside: an id the namespace does not
        // map could create no file.
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        const auto put = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            return ok;
        };
        if (!put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    }
    // The mount stays in this namespace rather than spreading to the
    // parent's.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string size = "size=" + std::to_string(bytes) + ",mode=0777";
    return ::mount("none", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

// Writes a file of zeros into `folder` until its file system has no room
// left; true when a write failed for want of room.
inline bool FillDisk(const std::filesystem::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    static const char block[4096] = {};
    int error = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block, sizeof block);
        if (n > 0) continue;
        error = n < 0 ? errno : ENOSPC;
        if (error != EINTR) break;
    }
    // Byte by byte, so that not even a short write fits any more.
    while (::write(fd, block, 1) == 1) {
    }
    ::close(fd);
    return error == ENOSPC;
}

// In a child: no file it writes may grow beyond `bytes`; a write past that
// fails with EFBIG rather than ending the process.
inline bool CapFileSize(std::size_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// In a child: as root, takes the ids of the user nobody, for whom a file's
// permissions hold (root may write every file). True also when the process
// is not root.
inline bool BecomeOtherUser() {
    if (::geteuid() != 0) return true;
    const uid_t nobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(nobody, nobody, nobody) == 0 &&
           ::setresuid(nobody, nobody, nobody) == 0;
}

// A folder every user may write (below the system's temporary folder, as
// the test run's own is private), removed with what it holds.
struct SharedFolder {
    SharedFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "lumivex-shared-XXXXXX").string();
        if (::mkdtemp(name.data())) path = name;
        if (!path.empty()) std::filesystem::permissions(path, std::filesystem::perms::all);
    }
    ~SharedFolder() {
        std::error_code ec;
        if (!path.empty()) {
            // Folders a check made read-only are opened again to be removed.
            for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (it->is_directory(ec)) std::filesystem::permissions(it->path(), std::filesystem::perms::all, ec);
            std::filesystem::remove_all(path, ec);
        }
    }
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;
    std::filesystem::path path;
};

}  // namespace lumivex::test
