// Machine memory figures, disk space, page-aligned block memory and the
// anonymous swap file of the block memory manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace lumivex::platform {

// Memory figures in bytes, capped by the process's control-group limit.
struct MemoryStatus {
    std::uint64_t total_physical = 0;      // MemTotal, or the cgroup limit when lower
    std::uint64_t available_physical = 0;  // MemAvailable, or what the cgroup still allows
    std::uint64_t available_virtual = 0;   // address space the process has left
    std::uint64_t kernel_total = 0;        // Slab + KernelStack + PageTables
    std::uint64_t system_cache = 0;        // Buffers + Cached
};

// The memory limit of the process's control group (the smallest limit along
// its path up to the hierarchy root) and what the group can still take.
struct CgroupMemory {
    std::uint64_t limit = 0;
    std::uint64_t available = 0;
};

// Reads the figures below `root` (normally "/": root/proc/meminfo, and the
// cgroup files named by root/proc/self/cgroup and root/proc/self/mountinfo).
MemoryStatus ReadMemoryStatus(const std::filesystem::path& root = "/");

// The control-group limit below `root`, empty when there is none.
std::optional<CgroupMemory> ReadCgroupMemory(const std::filesystem::path& root = "/");

// Bytes of the volume holding `path` available to an unprivileged caller.
// Throws std::filesystem::filesystem_error ("space", path) when the query fails.
std::uint64_t DiskFreeBytes(const std::filesystem::path& path);

// True when `path` lies on a local, writable, non-removable volume (a disk
// or a RAM file system), the only kind a swap file is put on; false for a
// missing path, network and optical file systems and removable devices.
bool IsLocalFixedVolume(const std::filesystem::path& path);

// True when `path` names the root of a mounted file system.
bool IsMountRoot(const std::filesystem::path& path);

// The user's private swap folder, $XDG_CACHE_HOME/lumivex/swap (or
// ~/.cache/lumivex/swap), created with mode 0700 when missing. Throws
// std::filesystem::filesystem_error ("temp_directory_path") when it cannot
// be made.
std::filesystem::path PrivateSwapFolder();

// Makes `folder` (its parent must exist) with mode 0700; false when it
// exists already or cannot be made.
bool MakePrivateFolder(const std::filesystem::path& folder);

// Zero-filled, page-aligned anonymous memory (blocks of up to 1 MiB share
// transparent huge pages with blocks of their size; blocks of 2 MiB and more
// start on a huge-page boundary and are advised for huge pages of their
// own). Thread-safe.
//
// A freed block larger than 1 MiB is kept for about a second (up to 1 GiB in
// all), so that the next block of its size or smaller takes memory whose
// pages the system has already supplied: on a fresh mapping the first write
// to every page costs a fault and the system's clearing of it, several
// times the cost of clearing memory already in place. The kept blocks go
// back to the system before any new mapping of 2 MiB or more is made, so
// the blocks' memory and the kept memory together exceed the largest the
// blocks alone have held by no more than the smaller blocks mapped in that
// second.
class PageMemory {
public:
    // Empty when the system gives no memory (or bytes is 0).
    static std::unique_ptr<PageMemory> Allocate(std::uint64_t bytes);
    ~PageMemory();
    PageMemory(const PageMemory&) = delete;
    PageMemory& operator=(const PageMemory&) = delete;

    void* address() const noexcept { return address_; }
    std::uint64_t size() const noexcept { return size_; }

    // Gives every kept block back to the system now.
    static void ReleaseKept();
    // Bytes of the blocks kept now.
    static std::uint64_t KeptBytes();

    // While one lives, the blocks this thread is given may hold what a freed
    // block held instead of zeros: for memory its owner writes in full
    // before it reads any of it. Scopes nest.
    class ContentsUnneeded {
    public:
        ContentsUnneeded() noexcept;
        ~ContentsUnneeded();
        ContentsUnneeded(const ContentsUnneeded&) = delete;
        ContentsUnneeded& operator=(const ContentsUnneeded&) = delete;
    };

private:
    PageMemory(void* address, std::uint64_t size, std::size_t mapped) noexcept
        : address_(address), size_(size), mapped_(mapped) {}
    void* address_;
    std::uint64_t size_;
    std::size_t mapped_;  // the length of the mapping, at least size_ rounded to pages
};

// A read-write file that has no name in its folder: a crash leaves nothing
// behind. It is made with O_TMPFILE where the file system supports it, else
// created exclusively under a "~QO….tmp" name and unlinked at once.
class AnonymousFile {
public:
    // Not open when the folder refuses the file (see IsOpen).
    explicit AnonymousFile(const std::filesystem::path& folder);
    ~AnonymousFile();
    AnonymousFile(const AnonymousFile&) = delete;
    AnonymousFile& operator=(const AnonymousFile&) = delete;

    bool IsOpen() const noexcept { return fd_ >= 0; }
    // The folder the file was made in.
    const std::filesystem::path& folder() const noexcept { return folder_; }

    // Each is true only when the whole request was carried out.
    bool SetSize(std::uint64_t bytes);
    bool ReadAt(std::uint64_t offset, void* buffer, std::uint64_t bytes);
    bool WriteAt(std::uint64_t offset, const void* buffer, std::uint64_t bytes);

private:
    std::filesystem::path folder_;
    int fd_ = -1;
};

// An exclusive advisory lock on a folder, held while the object lives, that
// tells other instances the folder is in use.
class FolderLock {
public:
    // Not held when the folder cannot be opened or another holder has it.
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const noexcept { return fd_ >= 0; }
    // True while the locked folder is still the one at its path.
    bool StillAt(const std::filesystem::path& folder) const;

private:
    int fd_ = -1;
};

}  // namespace lumivex::platform
