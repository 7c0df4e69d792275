// The manager's settings, its memory and swap-file objects on this platform,
// the machine facts, the memory limit and the clean-up of leftover swap files.
#include "VmManagerImpl.h"

#include "qorcim/VmAllocationPolicy.h"

#include "qorcim/UnclearedImageScope.h"
#include "qorcim/WorkPages.h"

#include "qorreg/Config.h"
#include "PlatformMemory.h"
#include "qorsys/System.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;
using lumivex::platform::MemoryStatus;

namespace {

// WriteVmStatus saves into the same section that CurrentConfiguration reads, so settings written
// there take effect the next time a configuration is read.
const std::string kSection = "VMManager";
constexpr std::uint64_t kMB = std::uint64_t{1} << 20;

// ---- memory and swap file on this platform ----

class CVmPosixMemory final : public CVmMemoryInterface {
public:
    // Takes ownership of the pages, which go when this object is destroyed, so an address from
    // GetAddress must not outlive it.
    explicit CVmPosixMemory(std::unique_ptr<lumivex::platform::PageMemory> pages) : pages_(std::move(pages)) {}
    void* GetAddress() const override { return pages_ ? pages_->address() : nullptr; }
    bool IsEmpty() const override { return !pages_; }
    bool IsValid() const override { return pages_ && reinterpret_cast<std::uintptr_t>(pages_->address()) % 16 == 0; }

private:
    std::unique_ptr<lumivex::platform::PageMemory> pages_;
};

// The file is read and written at explicit offsets, so the current position is kept here and Seek
// only records it. A transfer moves the position on only after it succeeds; after a failure it
// still points at the start of that transfer.
class CVmPosixVirtualMemory final : public CVmVirtualMemory {
public:
    explicit CVmPosixVirtualMemory(const fs::path& folder) : file_(folder) {}
    bool IsOpen() const override { return file_.IsOpen(); }
    bool Seek(std::int64_t offset) override {
        // An offset past the end of the file is accepted here, since only negative offsets and a
        // closed file are refused.
        if (offset < 0 || !file_.IsOpen()) return false;
        position_ = offset;
        return true;
    }
    bool SetSize(std::int64_t length) override {
        // Seek runs first because it refuses a negative length before the cast to unsigned. The
        // position is left at `length` even if the resize then fails, so seek again before the
        // next transfer.
        return Seek(length) && file_.SetSize(static_cast<std::uint64_t>(length));
    }
    bool Read(void* buffer, std::int64_t bytes) override {
        // The sign is tested before the cast, which would turn -1 into a huge unsigned count.
        if (bytes < 0 ||
            !file_.ReadAt(static_cast<std::uint64_t>(position_), buffer, static_cast<std::uint64_t>(bytes)))
            return false;
        position_ += bytes;
        return true;
    }
    bool Write(const void* buffer, std::int64_t bytes) override {
        if (bytes < 0 ||
            !file_.WriteAt(static_cast<std::uint64_t>(position_), buffer, static_cast<std::uint64_t>(bytes)))
            return false;
        position_ += bytes;
        return true;
    }
    fs::path GetPath() const override { return file_.folder(); }

private:
    lumivex::platform::AnonymousFile file_;
    std::int64_t position_ = 0;
};

// "." of an ECMAScript pattern: any character but a line terminator.
bool AnyRun(std::string_view s) { return !s.empty() && s.find_first_of("\n\r") == std::string_view::npos; }

// The whole name matches the pattern "~QO\..+".
bool IsNumberedSwapFolderName(std::string_view name) {
    // "~QO.001" matches; "~QO." alone does not, because at least one character must follow the
    // dot.
    return name.substr(0, 4) == "~QO." && AnyRun(name.substr(std::min<std::size_t>(4, name.size())));
}

// The whole name matches the pattern "~QO.+?\.tmp", the names swap files
// were given.
bool IsSwapFileName(std::string_view name) {
    // Eight is the shortest match: three characters of "~QO", one in between and four of ".tmp".
    // "~QO1.tmp" passes with the run "1", while "~QO.tmp" has seven characters and fails. Testing
    // the length first also keeps the subtractions below from wrapping around.
    return name.size() >= 8 && name.substr(0, 3) == "~QO" && name.substr(name.size() - 4) == ".tmp" &&
           AnyRun(name.substr(3, name.size() - 7));
}

// Entries of `folder`; a folder that cannot be listed gives none.
template <class Visit>
void ForEachEntry(const fs::path& folder, Visit visit) {
    // Only a failure to open the folder is silent. An error while stepping to the next entry is
    // thrown, so callers can see a filesystem_error after some entries were already visited.
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end;) {
        visit(*it);
        it.increment(ec);
        if (ec) throw fs::filesystem_error("directory_iterator::operator++", folder, ec);
    }
}

// A swap file left by a crash: a plain file named like a swap file.
void RemoveIfLeftover(const fs::directory_entry& entry) {
    // symlink_status looks at the entry itself and does not follow links, so a link is skipped
    // whatever it points to. An error from the removal is dropped, and the sweep goes on with the
    // next entry.
    std::error_code ec;
    const fs::file_status st = entry.symlink_status(ec);
    if (ec || fs::is_directory(st) || fs::is_symlink(st)) return;
    if (!IsSwapFileName(entry.path().filename().string())) return;
    fs::remove(entry.path(), ec);
}

}  // namespace

// ---- configuration ----

std::unique_ptr<CVmManagerConfiguration> CVmManagerConfiguration::DefaultConfiguration() {
    return std::make_unique<CVmManagerConfiguration>();
}

std::unique_ptr<CVmManagerConfiguration> CVmManagerConfiguration::CurrentConfiguration() {
    // Starting from the defaults lets each read below pass the present value as its fallback, so a
    // missing setting leaves that field as it was.
    auto c = DefaultConfiguration();
    const auto store = lumivex::Config::DefaultConfig();
    // A block size of 0 cannot cut an image into blocks, so it counts as
    // missing, like a negative one.
    const std::int32_t kb = store->get(kSection, "BlockSize", std::int32_t{256});
    // Widened before multiplying, as 2097152 KB times 1024 would already overflow 32 bits. A
    // stored 64 gives 65536 bytes; 0 or less gives 262144, the same as the 256 KB fallback.
    c->block_size = kb > 0 ? std::int64_t{kb} * 1024 : 262144;
    c->memory_ratio = store->get(kSection, "MemoryRatio", c->memory_ratio);
    c->min_memory_size = store->get(kSection, "MinMemorySize", c->min_memory_size);
    c->reserved_memory = store->get(kSection, "ReservedMemory", c->reserved_memory);
    c->vm_drive = store->get(kSection, "VMDrive", c->vm_drive);
    c->max_disk_size = store->get(kSection, "MaxDiskSize", static_cast<std::int32_t>(c->max_disk_size));
    c->wow64_memory_ratio = store->get(kSection, "Wow64MemoryRatio", c->wow64_memory_ratio);
    c->avail_phys_memory = store->get(kSection, "AvailPhysMemory", c->avail_phys_memory);
    return c;
}

void CVmManager::WriteVmStatus(const VMSTATUS& status) {
    const auto store = lumivex::Config::DefaultConfig();
    // With no drive chosen the key is removed rather than stored empty, so a later read falls back
    // to the default drive setting.
    if (!status.swap_drive.empty())
        store->set(kSection, "VMDrive", status.swap_drive);
    else
        store->remove(kSection, "VMDrive");
    store->set(kSection, "MemoryRatio", status.memory_ratio);
    store->set(kSection, "MaxDiskSize", status.disk_limit);
    store->remove(kSection, "AcquiredMemory");
}

CVmManager::AllocationPolicy lumivex::StoredAllocationPolicy() {
    const auto store = lumivex::Config::DefaultConfig();
    // A text number is read as a number (any but 0 asks for planes, as a
    // DWORD of that value does); the boolean read takes the words and, where
    // no text is stored, a DWORD or QWORD.
    const std::string text = store->get(kSection, "AllocationPolicy", std::string());
    // Only the first character decides: "0" is read as a number and gives FixedSize, "2" or "-1"
    // gives PerPlane, and a word goes to the boolean read. With nothing stored, the boolean
    // fallback gives PerPlane.
    const bool number = !text.empty() && (text.front() == '-' || (text.front() >= '0' && text.front() <= '9'));
    const bool perPlane = number ? store->get(kSection, "AllocationPolicy", std::int32_t{1}) != 0
                                 : store->get(kSection, "AllocationPolicy", true);
    return perPlane ? CVmManager::AllocationPolicy::PerPlane : CVmManager::AllocationPolicy::FixedSize;
}

// ---- memory objects ----

CVmMemoryInterface::~CVmMemoryInterface() = default;
CVmVirtualMemory::~CVmVirtualMemory() = default;

std::unique_ptr<CVmMemoryInterface> CVmMemoryInterface::Alloc(std::int64_t bytes) {
    // Failure is reported as a null pointer, not as an object whose IsEmpty is true, so test the
    // pointer before calling anything on it.
    if (bytes <= 0) return nullptr;
    auto pages = lumivex::platform::PageMemory::Allocate(static_cast<std::uint64_t>(bytes));
    if (!pages) return nullptr;
    return std::make_unique<CVmPosixMemory>(std::move(pages));
}

struct lumivex::UnclearedImageScope::Held {
    lumivex::platform::PageMemory::ContentsUnneeded scope;
};

// The platform scope starts with this object and ends with it, so the lifetime of the object sets
// how long the effect lasts.
lumivex::UnclearedImageScope::UnclearedImageScope() : held_(std::make_unique<Held>()) {}
lumivex::UnclearedImageScope::~UnclearedImageScope() = default;

struct lumivex::WorkPages::Held {
    std::unique_ptr<lumivex::platform::PageMemory> pages;
};

std::unique_ptr<lumivex::WorkPages> lumivex::WorkPages::Allocate(std::uint64_t bytes) {
    auto pages = lumivex::platform::PageMemory::Allocate(bytes);
    // A WorkPages made here has its pages, which is why address() can follow both pointers without
    // a test.
    if (!pages) return nullptr;
    return std::unique_ptr<WorkPages>(new WorkPages(std::make_unique<Held>(Held{std::move(pages)})));
}

lumivex::WorkPages::WorkPages(std::unique_ptr<Held> held) noexcept : held_(std::move(held)) {}
// Defined here because destroying the held pointer needs the full definition of Held.
lumivex::WorkPages::~WorkPages() = default;
void* lumivex::WorkPages::address() const noexcept { return held_->pages->address(); }

std::unique_ptr<CVmVirtualMemory> CVmVirtualMemory::Open(const fs::path& folder) {
    // A file that could not be opened still yields an object, unlike Alloc, which returns null on
    // failure.
    return std::make_unique<CVmPosixVirtualMemory>(folder);
}

// ---- machine facts ----

CVmSystem::~CVmSystem() = default;

// The qualified name matters: an unqualified call would find this member again and recurse.
MemoryStatus CVmSystem::ReadMemoryStatus() const { return lumivex::platform::ReadMemoryStatus(); }
bool CVmSystem::IsWow64() const { return lumivex::System::IsWow64(); }
fs::path CVmSystem::TempFolder() const { return lumivex::platform::PrivateSwapFolder(); }
std::uint64_t CVmSystem::DiskFreeBytes(const fs::path& path) const { return lumivex::platform::DiskFreeBytes(path); }
bool CVmSystem::IsUsableSwapDrive(const fs::path& path) const { return lumivex::platform::IsLocalFixedVolume(path); }
bool CVmSystem::IsDriveRoot(const fs::path& path) const { return lumivex::platform::IsMountRoot(path); }
std::unique_ptr<CVmVirtualMemory> CVmSystem::OpenSwapFile(const fs::path& folder) const {
    return CVmVirtualMemory::Open(folder);
}
std::unique_ptr<CVmMemoryInterface> CVmSystem::AllocMemory(std::int64_t bytes) const {
    return CVmMemoryInterface::Alloc(bytes);
}

const std::shared_ptr<CVmSystem>& CVmSystem::Default() {
    // Made on first use, once even when several threads arrive together, and then shared by all
    // callers.
    static const std::shared_ptr<CVmSystem> system = std::make_shared<CVmSystem>();
    return system;
}

// ---- memory limit ----

CVmManager::MemoryLimit ComputeMemoryLimit(const MemoryStatus& s, const CVmManagerConfiguration& c, bool wow64) {
    __extension__ typedef unsigned __int128 u128;
    const auto share = [](std::uint64_t bytes, std::int32_t percent) -> std::uint64_t {
        // The product is formed in 128 bits because a large byte count times a percentage can
        // exceed 64. A negative percentage counts as 0, one above 100 is allowed, and a result too
        // large for 64 bits is capped.
        const u128 v = u128{bytes} * static_cast<std::uint64_t>(std::max(percent, 0)) / 100;
        return v > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(v);
    };

    std::uint64_t reserved = 0;
    if (c.reserved_memory > 0) {
        reserved = static_cast<std::uint64_t>(c.reserved_memory) * kMB;
    } else {
        // The kernel's own memory, unless the machine is so short that what
        // is free (or not cache) is smaller still.
        const std::uint64_t kernel = s.kernel_total / kMB;
        const std::uint64_t avail = s.available_physical / kMB;
        const std::uint64_t not_cache =
            (s.total_physical > s.system_cache ? s.total_physical - s.system_cache : 0) / kMB;
        // With 800 MB of kernel memory, 500 MB available and 600 MB not cache, the larger of the
        // last two is 600, and the smaller of 800 and 600 reserves 600 MB.
        reserved = std::min(kernel, std::max(avail, not_cache)) * kMB;
    }

    // A reserve larger than the machine leaves nothing (not the whole machine).
    const std::uint64_t usable = s.total_physical > reserved ? s.total_physical - reserved : 0;
    // With 8192 MB of physical memory, 1024 MB reserved and a ratio of 50, 7168 MB are usable and
    // `e` is 3584 MB.
    const std::uint64_t e = share(usable, c.memory_ratio);
    std::uint64_t limit;
    if (wow64) {
        const std::uint64_t f = share(s.available_virtual, c.wow64_memory_ratio);
        limit = std::min(e, f);
        // When the address space sets the limit, the reserve had no part in it and is reported as
        // 0.
        if (f < e) reserved = 0;
    } else if (e > s.total_physical) {
        // Reached only with a ratio above 100, since the usable part is never larger than the
        // physical total.
        limit = s.total_physical;
    } else if (e > s.available_physical && c.avail_phys_memory) {
        // The ratio is applied again to what is free: if `e` is 3584 MB but only 3000 MB are
        // available, a ratio of 50 gives 1500 MB.
        limit = share(s.available_physical, c.memory_ratio);
    } else {
        limit = e;
    }
    // Applied last, so the configured minimum wins over every cap above, even the physical total.
    limit = std::max(limit, static_cast<std::uint64_t>(std::max(c.min_memory_size, 0)) * kMB);

    const auto clamp = [](std::uint64_t v) { return static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX)); };
    return {clamp(reserved), clamp(limit)};
}

// ---- leftover swap files ----

void DeleteAllSwapFiles(const CVmManagerConfiguration& configuration, const CVmSystem& system) {
    // Numbered swap folders exist only on the root of a configured volume.
    const bool configured = !configuration.vm_drive.empty();
    const fs::path folder = configured ? fs::path(configuration.vm_drive) : system.TempFolder();
    // The temporary folder is swept directly even if it is itself a mount root; only a configured
    // root is searched for numbered folders.
    if (!configured || !system.IsDriveRoot(folder)) {
        ForEachEntry(folder, RemoveIfLeftover);
        return;
    }
    ForEachEntry(folder, [](const fs::directory_entry& entry) {
        std::error_code ec;
        const fs::file_status st = entry.symlink_status(ec);
        if (ec || !fs::is_directory(st) || !IsNumberedSwapFolderName(entry.path().filename().string())) return;
        // A folder that another running instance holds is in use.
        const lumivex::platform::FolderLock lock(entry.path());
        // The lock lives until the end of this visit, so it covers both the sweep and the removal
        // of the folder.
        if (!lock.held()) return;
        ForEachEntry(entry.path(), RemoveIfLeftover);
        // A folder that still holds anything else makes this fail, and the error is dropped, so
        // the folder stays.
        fs::remove(entry.path(), ec);  // only when empty
    });
}

void CVmManager::DeleteAllSwapFiles(const CVmManagerConfiguration& configuration) {
    ::DeleteAllSwapFiles(configuration, *CVmSystem::Default());
}

std::int64_t CVmManager::GetDiskFreeBlocks(const std::string& path, std::int64_t blockBytes) {
    // Also keeps the division below from dividing by zero.
    if (blockBytes <= 0) return 0;
    const std::uint64_t free = lumivex::platform::DiskFreeBytes(path);
    // Part blocks are dropped: 1000000 free bytes with blocks of 262144 give 3.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(free / static_cast<std::uint64_t>(blockBytes), INT64_MAX));
}
