// Linux side of the block memory: figures from /proc and the control-group
// files, statvfs/statfs for volumes, mmap for blocks, an unnamed swap file.
#include "PlatformMemory.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <pwd.h>
#include <sstream>
#include <string_view>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace lumivex::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SaturatingSub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

bool ReadWholeFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Parses an unsigned decimal number; false for anything else.
bool ParseU64(std::string_view text, std::uint64_t& value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        if (v > (kNoLimit - d) / 10) return false;
        v = v * 10 + d;
    }
    value = v;
    return true;
}

bool ReadU64File(const fs::path& path, std::uint64_t& value) {
    std::string text;
    return ReadWholeFile(path, text) && ParseU64(text, value);
}

// The value of "key value" lines (memory.stat) or "Key:  value kB" lines
// (meminfo, where the unit is KiB).
std::optional<std::uint64_t> FindField(const std::string& text, std::string_view key, bool kib) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string_view rest(line);
        rest.remove_prefix(key.size());
        if (kib) {
            if (rest.empty() || rest.front() != ':') continue;
            rest.remove_prefix(1);
            if (rest.size() >= 3 && rest.substr(rest.size() - 3) == " kB") rest.remove_suffix(3);
        } else if (rest.empty() || rest.front() != ' ') {
            continue;
        }
        std::uint64_t v = 0;
        if (!ParseU64(rest, v)) continue;
        if (kib) {
            if (v > kNoLimit / 1024) return kNoLimit;
            v *= 1024;
        }
        return v;
    }
    return std::nullopt;
}

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string UnescapeMountField(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            const char a = s[i + 1], b = s[i + 2], c = s[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

struct MountEntry {
    std::string root;         // the part of the file system mounted
    std::string mount_point;  // where it is mounted
    std::string fstype;
    std::string super_options;
};

std::vector<MountEntry> ReadMounts(const fs::path& root) {
    std::vector<MountEntry> mounts;
    std::string text;
    if (!ReadWholeFile(root / "proc/self/mountinfo", text)) return mounts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string w;
        while (fields >> w) f.push_back(w);
        // id parent dev root mount-point options [optional...] - fstype source super-options
        const auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 5 || dash == f.end() || f.end() - dash < 3) continue;
        MountEntry m;
        m.root = UnescapeMountField(f[3]);
        m.mount_point = UnescapeMountField(f[4]);
        m.fstype = *(dash + 1);
        if (f.end() - dash >= 4) m.super_options = *(dash + 3);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

bool HasOption(const std::string& options, std::string_view name) {
    std::istringstream in(options);
    std::string item;
    while (std::getline(in, item, ','))
        if (item == name) return true;
    return false;
}

// The group's folder inside the mounted hierarchy, below `root`.
fs::path GroupFolder(const fs::path& root, const MountEntry& m, const std::string& group) {
    fs::path base = root / fs::path(m.mount_point).relative_path();
    std::string rel = group;
    if (m.root != "/" && rel.compare(0, m.root.size(), m.root) == 0 &&
        (rel.size() == m.root.size() || rel[m.root.size()] == '/'))
        rel.erase(0, m.root.size());
    else if (m.root != "/")
        rel.clear();  // the group lies outside what this mount shows
    if (rel.find("..") != std::string::npos) rel.clear();
    const fs::path below = fs::path(rel).relative_path();
    return below.empty() ? base : base / below;
}

// Applies one group level's limit and headroom.
void ApplyLevel(std::uint64_t limit, std::uint64_t usage, std::uint64_t reclaimable, std::uint64_t& best_limit,
                std::uint64_t& best_available) {
    if (limit >= kNoLimit / 2) return;  // "unlimited" in either hierarchy
    best_limit = std::min(best_limit, limit);
    const std::uint64_t used = SaturatingSub(usage, reclaimable);
    best_available = std::min(best_available, SaturatingSub(limit, used));
}

void WalkV2(const fs::path& folder, const fs::path& top, std::uint64_t& lim, std::uint64_t& avail) {
    for (fs::path p = folder;; p = p.parent_path()) {
        std::string text;
        if (ReadWholeFile(p / "memory.max", text)) {
            std::uint64_t limit = 0;
            if (ParseU64(text, limit)) {
                std::uint64_t usage = 0;
                ReadU64File(p / "memory.current", usage);
                std::string stat;
                ReadWholeFile(p / "memory.stat", stat);
                ApplyLevel(limit, usage, FindField(stat, "inactive_file", false).value_or(0), lim, avail);
            }
        }
        if (p == top || p == p.parent_path() || p.native().size() <= top.native().size()) break;
    }
}

void WalkV1(const fs::path& folder, const fs::path& top, std::uint64_t& lim, std::uint64_t& avail) {
    for (fs::path p = folder;; p = p.parent_path()) {
        std::uint64_t limit = 0;
        if (ReadU64File(p / "memory.limit_in_bytes", limit)) {
            std::uint64_t usage = 0;
            ReadU64File(p / "memory.usage_in_bytes", usage);
            std::string stat;
            ReadWholeFile(p / "memory.stat", stat);
            ApplyLevel(limit, usage, FindField(stat, "total_inactive_file", false).value_or(0), lim, avail);
        }
        if (p == top || p == p.parent_path() || p.native().size() <= top.native().size()) break;
    }
}

}  // namespace

std::optional<CgroupMemory> ReadCgroupMemory(const fs::path& root) {
    std::string groups;
    if (!ReadWholeFile(root / "proc/self/cgroup", groups)) return std::nullopt;
    const std::vector<MountEntry> mounts = ReadMounts(root);
    std::uint64_t limit = kNoLimit, available = kNoLimit;

    std::istringstream in(groups);
    std::string line;
    while (std::getline(in, line)) {
        // hierarchy-id:controllers:path
        const auto c1 = line.find(':');
        const auto c2 = c1 == std::string::npos ? c1 : line.find(':', c1 + 1);
        if (c2 == std::string::npos) continue;
        const std::string hier = line.substr(0, c1);
        const std::string controllers = line.substr(c1 + 1, c2 - c1 - 1);
        const std::string path = line.substr(c2 + 1);
        const bool v2 = hier == "0" && controllers.empty();
        const bool v1 = !v2 && HasOption(controllers, "memory");
        if (!v1 && !v2) continue;
        for (const MountEntry& m : mounts) {
            if (v2 && m.fstype != "cgroup2") continue;
            if (v1 && (m.fstype != "cgroup" || !HasOption(m.super_options, "memory"))) continue;
            const fs::path top = root / fs::path(m.mount_point).relative_path();
            const fs::path folder = GroupFolder(root, m, path);
            if (v2)
                WalkV2(folder, top, limit, available);
            else
                WalkV1(folder, top, limit, available);
            break;
        }
    }
    if (limit == kNoLimit) return std::nullopt;
    return CgroupMemory{limit, std::min(available, limit)};
}

MemoryStatus ReadMemoryStatus(const fs::path& root) {
    MemoryStatus s;
    std::string info;
    ReadWholeFile(root / "proc/meminfo", info);
    const auto field = [&](std::string_view key) { return FindField(info, key, true); };
    // The nearest equivalents of the Windows memory and performance figures:
    // total physical = MemTotal; available physical = MemAvailable (kernels
    // before 3.14 lack it: MemFree + Buffers + Cached); kernel total (paged
    // and non-paged pools) = Slab + KernelStack + PageTables; system cache =
    // Buffers + Cached.
    s.total_physical = field("MemTotal").value_or(0);
    const std::uint64_t buffers = field("Buffers").value_or(0);
    const std::uint64_t cached = field("Cached").value_or(0);
    s.available_physical = field("MemAvailable").value_or(field("MemFree").value_or(0) + buffers + cached);
    s.kernel_total = field("Slab").value_or(0) + field("KernelStack").value_or(0) + field("PageTables").value_or(0);
    s.system_cache = buffers + cached;

    if (const auto group = ReadCgroupMemory(root)) {
        s.total_physical = std::min(s.total_physical, group->limit);
        s.available_physical = std::min(s.available_physical, group->available);
    }
    s.available_physical = std::min(s.available_physical, s.total_physical);
    s.kernel_total = std::min(s.kernel_total, s.total_physical);
    s.system_cache = std::min(s.system_cache, s.total_physical);

    // The user half of the x86-64 address space, less what is mapped now.
    std::string status;
    ReadWholeFile(root / "proc/self/status", status);
    const std::uint64_t mapped = FindField(status, "VmSize", true).value_or(0);
    s.available_virtual = SaturatingSub(std::uint64_t{1} << 47, mapped);
    return s;
}

std::uint64_t DiskFreeBytes(const fs::path& path) {
    struct statvfs v {};
    if (::statvfs(path.c_str(), &v) != 0)
        throw fs::filesystem_error("space", path, std::error_code(errno, std::generic_category()));
    const std::uint64_t unit = v.f_frsize ? v.f_frsize : v.f_bsize;
    const std::uint64_t blocks = v.f_bavail;
    return unit && blocks > kNoLimit / unit ? kNoLimit : blocks * unit;
}

bool IsLocalFixedVolume(const fs::path& path) {
    struct statfs f {};
    struct statvfs v {};
    struct stat st {};
    if (::statfs(path.c_str(), &f) != 0 || ::statvfs(path.c_str(), &v) != 0 || ::stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || (v.f_flag & ST_RDONLY)) return false;
    // Network and optical file systems (linux/magic.h).
    switch (static_cast<std::uint32_t>(f.f_type)) {
        case 0x6969U:      // NFS
        case 0x517BU:      // SMB
        case 0xFF534D42U:  // CIFS
        case 0xFE534D42U:  // SMB2
        case 0x73757245U:  // Coda
        case 0x5346414FU:  // AFS
        case 0x6B414653U:  // kAFS
        case 0x00C36400U:  // Ceph
        case 0x01021997U:  // 9p
        case 0x9660U:      // ISO 9660
        case 0x15013346U:  // UDF
            return false;
        default: break;
    }
    // A removable device (USB stick, memory card): the flag sits on the
    // whole disk, which is the parent folder of a partition in sysfs.
    const std::string dev = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    const fs::path block = fs::path("/sys/dev/block") / dev;
    std::uint64_t removable = 0;
    if (ReadU64File(block / "removable", removable) || ReadU64File(block / ".." / "removable", removable))
        return removable == 0;
    return true;
}

bool IsMountRoot(const fs::path& path) {
    std::error_code ec;
    const fs::path canon = fs::canonical(path, ec);
    if (ec) return false;
    for (const MountEntry& m : ReadMounts("/"))
        if (fs::path(m.mount_point) == canon) return true;
    struct stat self {
    }, parent{};
    if (::stat(canon.c_str(), &self) != 0 || ::stat((canon / "..").c_str(), &parent) != 0) return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

fs::path PrivateSwapFolder() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        std::string from_passwd;
        if (!home || home[0] != '/') {
            struct passwd pw {
            }, *found = nullptr;
            std::vector<char> buf(16384);
            if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir)
                from_passwd = pw.pw_dir;
            home = from_passwd.empty() ? nullptr : from_passwd.c_str();
        }
        if (!home)
            throw fs::filesystem_error("temp_directory_path",
                                       std::make_error_code(std::errc::no_such_file_or_directory));
        base = fs::path(home) / ".cache";
    }
    const fs::path folder = base / "lumivex" / "swap";
    // Missing levels are made private to the user.
    fs::path walk;
    for (const fs::path& part : folder) {
        walk /= part;
        if (::mkdir(walk.c_str(), 0700) == 0)
            ::chmod(walk.c_str(), 0700);  // whatever the umask took away
        else if (errno != EEXIST)
            throw fs::filesystem_error("temp_directory_path", walk, std::error_code(errno, std::generic_category()));
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw fs::filesystem_error("temp_directory_path", folder, std::make_error_code(std::errc::not_a_directory));
    if (st.st_uid == ::getuid() && (st.st_mode & 07777) != 0700) ::chmod(folder.c_str(), 0700);
    return folder;
}

bool MakePrivateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) return false;
    ::chmod(folder.c_str(), 0700);
    return true;
}

// ---- PageMemory ----

namespace {

// Transparent huge pages cover whole, aligned 2 MiB ranges. The first touch
// of new memory costs one fault per page, and filling a new image store is
// mostly that cost: with huge pages it takes 512 times fewer faults. Large
// blocks get huge pages of their own; blocks of half a huge page or less
// (the manager's fixed-size blocks) share huge pages cut into equal slots.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;

void* MapAnonymous(std::size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// `bytes` of memory starting on a huge-page boundary, asked to be backed by
// huge pages (advice only: where the system has none, small pages serve).
void* MapHugePageAligned(std::size_t bytes) {
    // The tail is cut off at a page boundary: munmap refuses any other start,
    // and a tail left mapped would outlive the block.
    bytes = (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
    const std::size_t span = bytes + kHugePage;
    auto* raw = static_cast<std::uint8_t*>(MapAnonymous(span));
    if (!raw) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::size_t head = (kHugePage - start % kHugePage) % kHugePage;
    if (head > 0) ::munmap(raw, head);
    const std::size_t tail = span - head - bytes;
    if (tail > 0) ::munmap(raw + head + bytes, tail);
    ::madvise(raw + head, bytes, MADV_HUGEPAGE);
    return raw + head;
}

// Nonzero while a ContentsUnneeded scope lives on this thread.
thread_local int contents_unneeded_depth = 0;

bool ContentsWanted() { return contents_unneeded_depth == 0; }

// Freed blocks larger than a slot, kept for a short time. An image
// operation frees the image it replaces and makes its result within
// moments, often of the same size or smaller; a batch does so frame after
// frame. Kept memory that nothing takes goes back within about a second, and
// all of it goes back before a new mapping of a huge page or more is made:
// the kept memory takes the place of memory the blocks held a moment ago.
class KeptBlocks {
public:
    static KeptBlocks& Instance() {
        static KeptBlocks* kept = new KeptBlocks;  // blocks may be freed during exit
        return *kept;
    }

    // Kept memory of at least `bytes` (on a huge-page boundary when `bytes`
    // is a huge page or more), cut down to the huge pages `bytes` needs when
    // a whole huge page or more is left over; `mapped` is its length. A block
    // under a huge page takes only a kept block under a huge page: cutting a
    // large one would leave it too short for the next block of its size.
    // Null when no kept block serves, and then, for a block of a huge page
    // or more, every kept block has gone back to the system.
    void* Take(std::size_t bytes, std::size_t& mapped) {
        std::vector<Piece> release;
        std::uint8_t* taken = nullptr;
        {
            std::lock_guard lock(mutex_);
            // The smallest that serves, the last kept of that length (its
            // memory the likeliest still in the caches).
            auto it = kept_.lower_bound(bytes);
            if (it != kept_.end()) it = std::prev(kept_.upper_bound(it->first));
            if (bytes < kHugePage && (it == kept_.end() || it->first >= kHugePage)) {
                return nullptr;
            } else if (it == kept_.end()) {
                release.swap(pieces_);
                kept_.clear();
                bytes_ = 0;
            } else {
                const std::size_t length = it->first;
                const Piece piece = Remove(it);
                const std::size_t head = (bytes + kHugePage - 1) / kHugePage * kHugePage;
                taken = piece.address;
                mapped = length;
                if (head < length && length - head >= kHugePage) {
                    Add(Piece{piece.address + head, length - head, piece.freed});
                    mapped = head;
                }
            }
        }
        for (const Piece& piece : release) ::munmap(piece.address, piece.length);
        return taken;
    }

    // Keeps a block of `length` mapped bytes (on a huge-page boundary when it
    // is a huge page or more), or gives it back when it is larger than all
    // that may be kept.
    void Give(void* address, std::size_t length) {
        if (length > kLimit) {
            ::munmap(address, length);
            return;
        }
        std::vector<Piece> release;
        {
            std::lock_guard lock(mutex_);
            // The oldest make room.
            while (bytes_ + length > kLimit && !pieces_.empty()) {
                const auto oldest = std::min_element(pieces_.begin(), pieces_.end(),
                                                     [](const Piece& a, const Piece& b) { return a.freed < b.freed; });
                release.push_back(*oldest);
                Remove(*oldest);
            }
            Add(Piece{static_cast<std::uint8_t*>(address), length, Clock::now()});
            if (!trimmer_started_) {
                try {
                    std::thread([this] { Trim(); }).detach();
                    trimmer_started_ = true;
                } catch (const std::system_error&) {
                    // no thread: the kept blocks go back when the next new mapping is made
                }
            }
        }
        wake_.notify_one();
        for (const Piece& piece : release) ::munmap(piece.address, piece.length);
    }

    void ReleaseAll() {
        std::vector<Piece> release;
        {
            std::lock_guard lock(mutex_);
            release.swap(pieces_);
            kept_.clear();
            bytes_ = 0;
        }
        for (const Piece& piece : release) ::munmap(piece.address, piece.length);
    }

    std::uint64_t Bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kLimit = std::size_t{1} << 30;
    static constexpr Clock::duration kKeepFor = std::chrono::seconds(1);

    struct Piece {
        std::uint8_t* address;
        std::size_t length;
        Clock::time_point freed;
    };

    void Add(const Piece& piece) {
        pieces_.push_back(piece);
        kept_.emplace(piece.length, piece.address);
        bytes_ += piece.length;
    }
    Piece Remove(std::multimap<std::size_t, std::uint8_t*>::iterator it) {
        const auto at =
            std::find_if(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return p.address == it->second; });
        const Piece piece = *at;
        pieces_.erase(at);
        kept_.erase(it);
        bytes_ -= piece.length;
        return piece;
    }
    void Remove(const Piece& piece) {
        auto [first, last] = kept_.equal_range(piece.length);
        while (first != last && first->second != piece.address) ++first;
        Remove(first);
    }

    // Gives back what has been kept for its time, for the life of the process.
    [[noreturn]] void Trim() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (pieces_.empty()) {
                wake_.wait(lock);
                continue;
            }
            const auto oldest = std::min_element(pieces_.begin(), pieces_.end(),
                                                 [](const Piece& a, const Piece& b) { return a.freed < b.freed; });
            const Clock::time_point due = oldest->freed + kKeepFor;
            if (Clock::now() < due) {
                wake_.wait_until(lock, due);
                continue;
            }
            const Piece piece = *oldest;
            Remove(piece);
            lock.unlock();
            ::munmap(piece.address, piece.length);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Piece> pieces_;                       // in the order they were kept
    std::multimap<std::size_t, std::uint8_t*> kept_;  // by length
    std::uint64_t bytes_ = 0;
    bool trimmer_started_ = false;
};

std::size_t SlotBytes(std::uint64_t bytes) {
    return static_cast<std::size_t>((bytes + kSmallPage - 1) / kSmallPage * kSmallPage);
}

bool Pooled(std::uint64_t bytes) { return bytes <= kHugePage / 2; }

// Huge pages cut into slots of one size each. A huge page goes back to the
// system when its last slot is returned; a returned slot is zeroed when it
// is handed out again, as new anonymous memory would be.
class SlotPool {
public:
    static SlotPool& Instance() {
        static SlotPool* pool = new SlotPool;  // blocks may be freed during exit
        return *pool;
    }

    void* Take(std::size_t slot) {
        std::uint8_t* address = nullptr;
        bool dirty = false;
        {
            std::lock_guard lock(mutex_);
            auto& open = open_[slot];
            if (open.empty()) {
                void* base = MapHugePageAligned(kHugePage);
                if (!base) return nullptr;
                Page page;
                page.slot = slot;
                for (std::size_t k = kHugePage / slot; k-- > 0;) page.free.push_back({k, false});
                open.insert(reinterpret_cast<std::uintptr_t>(base));
                pages_.emplace(reinterpret_cast<std::uintptr_t>(base), std::move(page));
            }
            const std::uintptr_t base = *open.begin();
            Page& page = pages_.at(base);
            const FreeSlot free = page.free.back();
            page.free.pop_back();
            ++page.used;
            if (page.free.empty()) open.erase(base);
            address = reinterpret_cast<std::uint8_t*>(base) + free.index * slot;
            dirty = free.dirty;
        }
        if (dirty && ContentsWanted()) std::memset(address, 0, slot);
        return address;
    }

    void Give(void* address, std::size_t slot) {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        const std::uintptr_t base = at - at % kHugePage;
        std::lock_guard lock(mutex_);
        auto it = pages_.find(base);
        if (it == pages_.end()) return;
        Page& page = it->second;
        if (--page.used == 0) {
            // The only mapping whose memory a slot may share is its page's.
            ::munmap(reinterpret_cast<void*>(base), kHugePage);
            open_[slot].erase(base);
            pages_.erase(it);
            return;
        }
        page.free.push_back({(at - base) / slot, true});
        open_[slot].insert(base);
    }

private:
    struct FreeSlot {
        std::size_t index;
        bool dirty;
    };
    struct Page {
        std::size_t slot = 0;
        std::size_t used = 0;
        std::vector<FreeSlot> free;
    };
    std::mutex mutex_;
    std::map<std::uintptr_t, Page> pages_;                  // by start address
    std::map<std::size_t, std::set<std::uintptr_t>> open_;  // pages with a free slot, by slot size
};

}  // namespace

std::unique_ptr<PageMemory> PageMemory::Allocate(std::uint64_t bytes) {
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
    const auto size = static_cast<std::size_t>(bytes);
    std::size_t mapped = SlotBytes(bytes);
    void* p = nullptr;
    if (Pooled(bytes)) {
        p = SlotPool::Instance().Take(mapped);
    } else if (size >= kHugePage) {
        p = KeptBlocks::Instance().Take(mapped, mapped);
        if (p && ContentsWanted()) std::memset(p, 0, size);
        if (!p) {
            mapped = SlotBytes(bytes);
            p = MapHugePageAligned(size);
        }
    } else {
        // Between half a huge page and a whole one: kept memory, or a
        // mapping of its own.
        p = KeptBlocks::Instance().Take(mapped, mapped);
        if (p && ContentsWanted()) std::memset(p, 0, size);
        if (!p) {
            mapped = SlotBytes(bytes);
            p = MapAnonymous(size);
        }
    }
    if (!p) return nullptr;
    return std::unique_ptr<PageMemory>(new PageMemory(p, bytes, mapped));
}

PageMemory::~PageMemory() {
    if (Pooled(size_))
        SlotPool::Instance().Give(address_, SlotBytes(size_));
    else
        KeptBlocks::Instance().Give(address_, mapped_);
}

void PageMemory::ReleaseKept() { KeptBlocks::Instance().ReleaseAll(); }

std::uint64_t PageMemory::KeptBytes() { return KeptBlocks::Instance().Bytes(); }

PageMemory::ContentsUnneeded::ContentsUnneeded() noexcept { ++contents_unneeded_depth; }

PageMemory::ContentsUnneeded::~ContentsUnneeded() { --contents_unneeded_depth; }

// ---- AnonymousFile ----

AnonymousFile::AnonymousFile(const fs::path& folder) : folder_(folder) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) return;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return;
    // No O_TMPFILE on this file system: a fresh name, unlinked at once (a
    // leftover from a crash in between matches the start-up clean-up).
    std::string name = (folder / "~QOXXXXXX.tmp").native();
    fd_ = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd_ >= 0) ::unlink(name.c_str());
}

AnonymousFile::~AnonymousFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool AnonymousFile::SetSize(std::uint64_t bytes) {
    if (fd_ < 0 || bytes > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    const std::uint64_t now = static_cast<std::uint64_t>(st.st_size);
    if (bytes > now) {
        // Reserve the space now, as the grown file is promised to blocks.
        int rc;
        do {
            rc = ::fallocate(fd_, 0, static_cast<off_t>(now), static_cast<off_t>(bytes - now));
        } while (rc != 0 && errno == EINTR);
        if (rc == 0) return true;
        if (errno != EOPNOTSUPP) return false;
    }
    return ::ftruncate(fd_, static_cast<off_t>(bytes)) == 0;
}

namespace {

// Repeats pread or pwrite until every byte has moved; false on an error or
// when the file ends first.
template <class Buffer, class Transfer>
bool TransferAll(int fd, std::uint64_t offset, Buffer* buffer, std::uint64_t bytes, Transfer transfer) {
    if (fd < 0) return false;
    auto* p = static_cast<std::conditional_t<std::is_const_v<Buffer>, const char, char>*>(buffer);
    while (bytes > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, 1u << 30));
        const ssize_t n = transfer(fd, p, chunk, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        bytes -= static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

bool AnonymousFile::ReadAt(std::uint64_t offset, void* buffer, std::uint64_t bytes) {
    return TransferAll(fd_, offset, buffer, bytes, ::pread);
}

bool AnonymousFile::WriteAt(std::uint64_t offset, const void* buffer, std::uint64_t bytes) {
    return TransferAll(fd_, offset, buffer, bytes, ::pwrite);
}

// ---- FolderLock ----

FolderLock::FolderLock(const fs::path& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderLock::StillAt(const fs::path& folder) const {
    struct stat held_st {
    }, path_st{};
    if (fd_ < 0 || ::fstat(fd_, &held_st) != 0 || ::lstat(folder.c_str(), &path_st) != 0) return false;
    return held_st.st_dev == path_st.st_dev && held_st.st_ino == path_st.st_ino;
}

}  // namespace lumivex::platform
