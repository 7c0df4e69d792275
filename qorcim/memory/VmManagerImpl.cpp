// The block memory manager: admission, placement, LRU swap-out and the swap
// file's region bookkeeping.
//
// Every operation takes the manager's critical section (re-entrant), so the
// bookkeeping stays consistent when images are made or destroyed on one
// thread while another fetches blocks; images in parallel mode hold the same
// section around their fetches.
#include "VmManagerImpl.h"

#include "qorreg/Config.h"
#include "PlatformMemory.h"
#include "platform/ImageBytes.h"
#include "qorcim/Progress.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

const std::string kSection = "VMManager";
constexpr std::int64_t kMB = std::int64_t{1} << 20;

using Lock = std::lock_guard<CVmManager::CriticalSection>;

// Wide enough for products of two block counts or sizes.
__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

// The lines (height x planes) and bytes of an image of lines of
// `bytesPerLine` bytes: a one-column image whose element is a line. A size
// that int64 cannot hold cannot be allocated either.
lumivex::ImageBytes CheckedSize(std::int64_t bytesPerLine, std::int64_t height, std::int64_t planes) {
    const lumivex::ImageBytes size =
        lumivex::CheckedImageBytes(1, height, planes, bytesPerLine, lumivex::kUnknownSourceBytes);
    if (!size.fits()) throw lumivex::CVmMemoryAllocationError();
    return size;
}

int ClampToInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

std::atomic<std::int64_t> CVmManagerImpl::available_swap_mb_{0};

// ---- CVmHandle, CVmMemory, CVmManager ----

CVmHandle::CVmHandle(std::int64_t blockBytes, std::int64_t blockCount, std::weak_ptr<CVmManager> manager)
    : manager_(std::move(manager)),
      block_bytes_(blockBytes),
      block_count_(blockCount),
      blocks_(static_cast<std::size_t>(std::max<std::int64_t>(blockCount, 0))) {}

void CVmHandle::Set(std::int64_t block, CVmBlock::Type type, std::int64_t slot) {
    CVmBlock& b = blocks_.at(static_cast<std::size_t>(block));
    b.type = type;
    b.slot = slot;
}

void CVmMemory::Reset() { *this = CVmMemory(); }

CVmManager::~CVmManager() = default;

void CVmManager::FreeHandle(std::shared_ptr<CVmHandle>& handle) {
    if (handle) handle->Delete();
    handle.reset();
}

std::shared_ptr<CVmManager> CVmManager::Create(std::unique_ptr<CVmManagerConfiguration> configuration) {
    return CVmManagerImpl::Create(std::move(configuration));
}

// ---- construction and destruction ----

std::shared_ptr<CVmManagerImpl> CVmManagerImpl::Create(std::unique_ptr<CVmManagerConfiguration> configuration,
                                                       std::shared_ptr<CVmSystem> system) {
    if (!configuration) configuration = CVmManagerConfiguration::CurrentConfiguration();
    if (!system) system = CVmSystem::Default();
    std::shared_ptr<CVmManagerImpl> manager(new CVmManagerImpl(std::move(configuration), std::move(system)));
    manager->self_ = manager;
    manager->Construct();
    return manager;
}

CVmManagerImpl::CVmManagerImpl(std::unique_ptr<CVmManagerConfiguration> configuration,
                               std::shared_ptr<CVmSystem> system)
    : configuration_(std::move(configuration)),
      system_(std::move(system)),
      block_size_(configuration_->block_size > 0 ? configuration_->block_size : 262144),
      block_size_kb_(block_size_ / 1024),
      memory_ratio_(configuration_->memory_ratio),
      reserved_memory_(configuration_->reserved_memory),
      min_memory_(configuration_->min_memory_size) {}

void CVmManagerImpl::Construct() {
    const auto store = lumivex::Config::DefaultConfig();
    ::DeleteAllSwapFiles(*configuration_, *system_);

    const MemoryLimit limit = GetMemoryLimit();
    reserved_bytes_ = limit.reserved;
    limit_bytes_ = limit.limit;
    const auto limit_mb = static_cast<std::int32_t>(std::min<std::int64_t>(limit_bytes_ / kMB, INT32_MAX));
    store->set(kSection, "AcquiredMemory", limit_mb);
    memory_block_limit_ = limit_bytes_ / block_size_;

    // A configured folder on a network, optical or removable volume is
    // ignored: the swap file goes to the private folder.
    swap_drive_ = configuration_->vm_drive;
    if (!swap_drive_.empty() && !system_->IsUsableSwapDrive(swap_drive_)) swap_drive_.clear();
    fs::path folder = swap_drive_.empty() ? system_->TempFolder() : fs::path(swap_drive_);
    swap_folder_ = folder.string();

    // On the root of a volume the swap file gets a numbered folder of its own.
    if (!swap_drive_.empty() && system_->IsDriveRoot(folder)) {
        bool made = false;
        for (int i = 0; i < 1000 && !made; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "~QO.%03d", i);
            const fs::path candidate = folder / name;
            if (!lumivex::platform::MakePrivateFolder(candidate)) continue;
            auto lock = std::make_unique<lumivex::platform::FolderLock>(candidate);
            // Another instance's clean-up may have taken it in between.
            if (!lock->held() || !lock->StillAt(candidate)) continue;
            folder = candidate;
            swap_folder_ = folder.string();
            numbered_folder_ = candidate;
            numbered_folder_lock_ = std::move(lock);
            made = true;
        }
        if (!made) throw std::runtime_error("Disk full: " + configuration_->vm_drive);
    }

    // 80 % of the free space, in blocks.
    const std::uint64_t free_bytes = system_->DiskFreeBytes(folder);
    const auto free_blocks = static_cast<std::int64_t>(
        std::min<std::uint64_t>(free_bytes / static_cast<std::uint64_t>(block_size_), INT64_MAX / 8));
    const std::int64_t c = free_blocks * 8 / 10;

    if (c >= 1) {
        auto file = system_->OpenSwapFile(folder);
        if (file && file->IsOpen()) swap_file_ = std::move(file);
    }
    if (!swap_file_) {
        disk_block_limit_ = 0;
        available_swap_mb_ = 0;
        return;
    }
    disk_limit_mb_ = store->get(kSection, "MaxDiskSize", std::int32_t{8000});
    const std::int64_t limit_blocks = std::max<std::int64_t>(disk_limit_mb_, 0) * kMB / block_size_;
    disk_block_limit_ = std::min(limit_blocks, c);
    available_swap_mb_ = static_cast<std::int64_t>((u128{static_cast<std::uint64_t>(c)} * block_size_) >> 20);
}

CVmManagerImpl::~CVmManagerImpl() {
    swap_file_.reset();  // the file has no name: closing it frees its space
    if (!numbered_folder_.empty()) {
        std::error_code ec;
        fs::remove(numbered_folder_, ec);  // only when empty
    }
    numbered_folder_lock_.reset();
    entries_.clear();
}

// ---- policy and shape ----

CVmManager::AllocationPolicy CVmManagerImpl::GetAllocationPolicy() const {
    Lock lock(critical_section_);
    return policy_;
}

void CVmManagerImpl::SetAllocationPolicy(AllocationPolicy policy) {
    Lock lock(critical_section_);
    policy_ = policy;
}

std::int64_t CVmManagerImpl::GetLinesPerBlock(std::int64_t bytesPerLine, std::int64_t height,
                                              std::int64_t planes) const {
    const AllocationPolicy policy = GetAllocationPolicy();
    switch (policy) {
        case AllocationPolicy::FixedSize:
        case AllocationPolicy::PerPlane:
        case AllocationPolicy::WholeImage: break;
        default: throw lumivex::CVmMemoryAllocationError();
    }
    if (bytesPerLine <= 0 || height <= 0 || planes <= 0) return 0;
    switch (policy) {
        case AllocationPolicy::FixedSize: return block_size_ / bytesPerLine;
        case AllocationPolicy::PerPlane: return height;
        default: return CheckedSize(bytesPerLine, height, planes).elements;
    }
}

std::int64_t CVmManagerImpl::GetBlockCount(std::int64_t bytesPerLine, std::int64_t height, std::int64_t planes) const {
    const std::int64_t lines = GetLinesPerBlock(bytesPerLine, height, planes);
    if (lines < 1) throw lumivex::CVmMemoryAllocationError();
    const std::int64_t total = CheckedSize(bytesPerLine, height, planes).elements;
    return total / lines + (total % lines != 0 ? 1 : 0);
}

std::shared_ptr<CVmHandle> CVmManagerImpl::AllocImageHandle(std::int64_t bytesPerLine, std::int64_t height,
                                                            std::int64_t planes,
                                                            const std::shared_ptr<lumivex::Progress>& progress) {
    switch (GetAllocationPolicy()) {
        case AllocationPolicy::FixedSize: return AllocHandle(GetBlockCount(bytesPerLine, height, planes), progress);
        case AllocationPolicy::PerPlane:
            if (bytesPerLine <= 0 || height <= 0 || planes <= 0) return nullptr;
            return AllocHandle(CheckedSize(bytesPerLine, height, 1).bytes, planes, progress);
        case AllocationPolicy::WholeImage:
            if (bytesPerLine <= 0 || height <= 0 || planes <= 0) return nullptr;
            return AllocHandle(CheckedSize(bytesPerLine, height, planes).bytes, 1, progress);
        default: throw lumivex::CVmMemoryAllocationError();
    }
}

// ---- allocation and release ----

std::shared_ptr<CVmHandle> CVmManagerImpl::AllocHandle(std::int64_t blockCount,
                                                       const std::shared_ptr<lumivex::Progress>& progress) {
    return AllocHandle(block_size_, blockCount, progress);
}

std::shared_ptr<CVmHandle> CVmManagerImpl::AllocHandle(std::int64_t blockBytes, std::int64_t blockCount,
                                                       const std::shared_ptr<lumivex::Progress>& progress) {
    Lock lock(critical_section_);
    if (blockBytes <= 0 || blockCount <= 0) return nullptr;
    const std::int64_t units = blockBytes / block_size_ + (blockBytes % block_size_ != 0 ? 1 : 0);

    // Admission: the blocks plus two more of this size must fit beside what
    // is promised already.
    if (i128{memory_block_limit_} + disk_block_limit_ < (i128{blockCount} + 2) * units + committed_blocks_)
        return nullptr;

    auto handle = std::make_shared<CVmHandle>(units * block_size_, blockCount, std::weak_ptr<CVmManager>(self_));
    lumivex::ScopedProgress scope(progress, ClampToInt(blockCount));
    int last_percent = -1;

    const auto place_on_disk = [&](std::int64_t e) {
        if (free_regions_.empty() && disk_blocks_in_use_ == disk_block_limit_ && !ReleaseDiskCopy(*handle))
            return false;
        std::int64_t region = TakeFreeRegion(units);
        if (region < 0) region = GrowRegion(units, true);
        if (region < 0) return false;
        handle->Set(e, CVmBlock::OnDisk, region);
        return true;
    };

    std::int64_t e = 0;
    try {
        for (; e < blockCount; ++e) {
            if (progress) {
                const int percent = static_cast<int>((e + 1) * 100 / blockCount);
                if (percent != last_percent) {
                    progress->update(percent);
                    last_percent = percent;
                }
            }
            if (!AllocOnMemory(handle, e) && !place_on_disk(e)) break;
        }
    } catch (...) {
        for (std::int64_t k = e - 1; k >= 0; --k) ReleaseBlock(*handle, k);
        throw;
    }
    if (e < blockCount) {
        for (std::int64_t k = e - 1; k >= 0; --k) ReleaseBlock(*handle, k);
        if (progress) progress->finalize();
        return nullptr;
    }
    committed_blocks_ += blockCount * units;
    return handle;
}

bool CVmManagerImpl::AllocOnMemory(const std::shared_ptr<CVmHandle>& handle, std::int64_t block) {
    const std::int64_t units = Units(*handle);
    if (memory_blocks_in_use_ + units > memory_block_limit_) return false;
    std::unique_ptr<CVmMemoryInterface> memory = system_->AllocMemory(handle->GetBlockSize());
    if (!memory || memory->IsEmpty()) return false;
    if (!memory->IsValid()) throw lumivex::CVmMemoryAllocationError();

    std::int64_t id;
    if (!free_ids_.empty()) {
        id = free_ids_.front();
        free_ids_.pop_front();
    } else {
        if (id_counter_ == INT64_MAX) return false;
        id = id_counter_++;
    }
    CVmMemory& entry = entries_[id];
    entry.memory = std::move(memory);
    entry.size = units;
    entry.stamp = stamp_counter_++;
    entry.owner = handle;
    entry.index = block;
    entry.disk_region = -1;
    entry.dirty = false;
    entry.lock_count = 0;
    memory_blocks_in_use_ += units;
    handle->Set(block, CVmBlock::OnMemory, id);
    return true;
}

void CVmManagerImpl::RemoveEntry(std::map<std::int64_t, CVmMemory>::iterator it) {
    memory_blocks_in_use_ -= it->second.size;
    free_ids_.push_back(it->first);
    it->second.Reset();
    entries_.erase(it);
}

void CVmManagerImpl::ReleaseBlock(CVmHandle& handle, std::int64_t block) {
    const std::int64_t units = Units(handle);
    switch (handle.GetType(block)) {
        case CVmBlock::OnMemory:
            if (const auto it = entries_.find(handle.GetSlotIndex(block)); it != entries_.end()) {
                if (it->second.disk_region >= 0) PushFreeRegion(it->second.disk_region, units);
                RemoveEntry(it);
            }
            break;
        case CVmBlock::OnDisk: PushFreeRegion(handle.GetSlotIndex(block), units); break;
        default: break;
    }
    handle.Set(block, CVmBlock::NotPlaced, -1);
}

void CVmManagerImpl::ReleaseHandle(std::shared_ptr<CVmHandle>& handle) {
    Lock lock(critical_section_);
    if (!handle) return;
    committed_blocks_ -= Units(*handle) * handle->GetBlockCount();
    for (std::int64_t e = 0; e < handle->GetBlockCount(); ++e) ReleaseBlock(*handle, e);
    FreeHandle(handle);
}

// ---- fetch, swap-out, locks ----

void* CVmManagerImpl::GetBlockAddress(const std::shared_ptr<CVmHandle>& handle, std::int64_t block, bool readOnly) {
    Lock lock(critical_section_);
    if (!handle || block < 0 || block >= handle->GetBlockCount()) return nullptr;

    if (handle->GetType(block) == CVmBlock::OnMemory) {
        const auto it = entries_.find(handle->GetSlotIndex(block));
        if (it == entries_.end()) return nullptr;
        if (!readOnly) it->second.dirty = true;
        it->second.stamp = stamp_counter_++;
        return it->second.memory->GetAddress();
    }
    if (handle->GetType(block) != CVmBlock::OnDisk) return nullptr;

    const std::int64_t region = handle->GetSlotIndex(block);
    // The block's whole memory is read from the file or given back.
    const lumivex::platform::PageMemory::ContentsUnneeded read_over;
    const bool placed = AllocOnMemory(handle, block) || (SwapOut(handle) && AllocOnMemory(handle, block)) ||
                        (ReleaseDiskCopy(*handle) && SwapOut(handle) && AllocOnMemory(handle, block));
    if (!placed) return nullptr;

    const auto it = entries_.find(handle->GetSlotIndex(block));
    CVmMemory& entry = it->second;
    if (!ReadRegion(region, entry.memory->GetAddress(), entry.size * block_size_)) {
        RemoveEntry(it);
        handle->Set(block, CVmBlock::OnDisk, region);
        return nullptr;
    }
    entry.dirty = !readOnly;
    entry.stamp = stamp_counter_++;
    entry.disk_region = region;  // the disk copy stays valid until the block is written to
    return entry.memory->GetAddress();
}

bool CVmManagerImpl::SwapOut(const std::shared_ptr<CVmHandle>& handle) {
    Lock lock(critical_section_);
    if (!handle) return false;
    const std::int64_t needed = Units(*handle);

    // Oldest unlocked entries first, until they add up to one block.
    std::vector<std::pair<std::int64_t, std::int64_t>> candidates;  // (stamp, id)
    candidates.reserve(entries_.size());
    for (const auto& [id, entry] : entries_)
        if (entry.lock_count <= 0) candidates.emplace_back(entry.stamp, id);
    std::make_heap(candidates.begin(), candidates.end(), std::greater<>());
    std::vector<std::int64_t> chosen;
    std::int64_t sum = 0;
    for (auto end = candidates.end(); sum < needed && end != candidates.begin(); --end) {
        std::pop_heap(candidates.begin(), end, std::greater<>());
        const std::int64_t id = (end - 1)->second;
        chosen.push_back(id);
        sum += entries_.at(id).size;
    }
    if (sum < needed) return false;

    std::sort(chosen.begin(), chosen.end());
    for (const std::int64_t id : chosen) {
        const auto it = entries_.find(id);
        if (!SwapOutEntry(it->second)) return false;
        RemoveEntry(it);
    }
    return true;
}

bool CVmManagerImpl::SwapOutBlock(const std::shared_ptr<CVmHandle>& handle, std::int64_t block, const void* contents) {
    Lock lock(critical_section_);
    if (!handle || block < 0 || block >= handle->GetBlockCount() || handle->GetType(block) != CVmBlock::OnMemory)
        return false;
    const auto it = entries_.find(handle->GetSlotIndex(block));
    if (it == entries_.end() || it->second.lock_count > 0) return false;
    CVmMemory& entry = it->second;
    if (!contents) {
        if (!SwapOutEntry(entry)) return false;
    } else {
        // A disk copy of the block's own bytes would be stale: the new
        // contents go to a region of their own, taken before the old one is
        // given back so that a failure leaves the block as it was.
        std::int64_t region = TakeFreeRegion(entry.size);
        if (region < 0) region = GrowRegion(entry.size, false);
        if (region < 0) return false;
        if (!WriteRegion(region, contents, entry.size * block_size_)) {
            PushFreeRegion(region, entry.size);
            return false;
        }
        if (entry.disk_region >= 0) PushFreeRegion(entry.disk_region, entry.size);
        entry.disk_region = region;
        handle->Set(block, CVmBlock::OnDisk, region);
    }
    RemoveEntry(it);
    return true;
}

bool CVmManagerImpl::SwapOutEntry(CVmMemory& entry) {
    const std::int64_t bytes = entry.size * block_size_;
    const void* data = entry.memory->GetAddress();
    if (entry.disk_region < 0) {
        std::int64_t region = TakeFreeRegion(entry.size);
        if (region < 0) region = GrowRegion(entry.size, false);
        if (region < 0) {
            std::cerr << "Disk limit has been reached." << std::endl;
            return false;
        }
        if (!WriteRegion(region, data, bytes)) {
            PushFreeRegion(region, entry.size);  // the block stays in memory, the region free
            return false;
        }
        entry.disk_region = region;
    } else if (entry.dirty) {
        if (!WriteRegion(entry.disk_region, data, bytes)) return false;
    }
    entry.owner->Set(entry.index, CVmBlock::OnDisk, entry.disk_region);
    return true;
}

bool CVmManagerImpl::ReleaseDiskCopy(const CVmHandle& handle) {
    const std::int64_t needed = Units(handle);
    for (auto& [id, entry] : entries_) {
        if (entry.disk_region >= 0 && entry.size == needed) {
            PushFreeRegion(entry.disk_region, needed);
            entry.disk_region = -1;
            return true;
        }
    }
    return false;
}

bool CVmManagerImpl::LockBlock(const std::shared_ptr<CVmHandle>& handle, bool lock, std::int64_t block) {
    Lock guard(critical_section_);
    if (!handle || block < 0 || block >= handle->GetBlockCount() || handle->GetType(block) != CVmBlock::OnMemory)
        return false;
    const auto it = entries_.find(handle->GetSlotIndex(block));
    if (it == entries_.end()) return false;
    it->second.lock_count += lock ? 1 : -1;
    return true;
}

void CVmManagerImpl::UnlockAllBlocks(const std::shared_ptr<CVmHandle>& handle) {
    Lock lock(critical_section_);
    if (!handle) return;
    for (std::int64_t e = 0; e < handle->GetBlockCount(); ++e) {
        if (handle->GetType(e) != CVmBlock::OnMemory) continue;
        if (const auto it = entries_.find(handle->GetSlotIndex(e)); it != entries_.end()) it->second.lock_count = 0;
    }
}

bool CVmManagerImpl::IsHandleOnMemory(const std::shared_ptr<CVmHandle>& handle) const {
    Lock lock(critical_section_);
    if (!handle) return true;
    for (std::int64_t e = 0; e < handle->GetBlockCount(); ++e)
        if (handle->GetType(e) == CVmBlock::OnDisk) return false;
    return true;
}

// ---- swap-file regions ----

std::int64_t CVmManagerImpl::FindFreeRegion(std::int64_t size) const {
    for (std::size_t i = free_regions_.size(); i-- > 0;)
        if (free_regions_[i].second == size && free_regions_[i].first >= 0) return static_cast<std::int64_t>(i);
    return -1;
}

void CVmManagerImpl::RemoveFreeRegion(std::int64_t index) {
    free_regions_.erase(free_regions_.begin() + index);  // the others keep their order
}

void CVmManagerImpl::PushFreeRegion(std::int64_t first, std::int64_t size) { free_regions_.emplace_back(first, size); }

// Regions are reused at their exact size first, the most recently freed
// first. Images of other block sizes leave regions that fit no new block
// alone, so when none fits exactly, regions that touch are joined and a
// larger one is cut: a manager that held and freed images can then place
// whatever a fresh one can.
std::int64_t CVmManagerImpl::TakeFreeRegion(std::int64_t size) {
    if (const std::int64_t index = FindFreeRegion(size); index >= 0) {
        const std::int64_t first = free_regions_[static_cast<std::size_t>(index)].first;
        RemoveFreeRegion(index);
        return first;
    }
    MergeFreeRegions();
    std::int64_t best = -1;
    for (std::size_t i = free_regions_.size(); i-- > 0;) {
        const std::int64_t s = free_regions_[i].second;
        if (s >= size && (best < 0 || s < free_regions_[static_cast<std::size_t>(best)].second))
            best = static_cast<std::int64_t>(i);
    }
    if (best < 0) return -1;
    auto& region = free_regions_[static_cast<std::size_t>(best)];
    const std::int64_t first = region.first;
    if (region.second == size) {
        RemoveFreeRegion(best);
    } else {
        region.first += size;
        region.second -= size;
    }
    return first;
}

void CVmManagerImpl::MergeFreeRegions() {
    if (free_regions_.size() < 2) return;
    std::sort(free_regions_.begin(), free_regions_.end());
    std::size_t kept = 0;
    for (std::size_t i = 1; i < free_regions_.size(); ++i) {
        auto& last = free_regions_[kept];
        if (last.first + last.second == free_regions_[i].first)
            last.second += free_regions_[i].second;
        else
            free_regions_[++kept] = free_regions_[i];
    }
    free_regions_.resize(kept + 1);
}

std::int64_t CVmManagerImpl::GrowRegion(std::int64_t size, bool setSize) {
    // A free region at the end of the used part is the start of the new one.
    std::int64_t tail = -1;
    for (std::size_t i = 0; i < free_regions_.size(); ++i)
        if (free_regions_[i].first + free_regions_[i].second == disk_blocks_in_use_)
            tail = static_cast<std::int64_t>(i);
    const std::int64_t reused = tail >= 0 ? free_regions_[static_cast<std::size_t>(tail)].second : 0;
    const std::int64_t grow = size - reused;
    if (disk_blocks_in_use_ + grow > disk_block_limit_) return -1;
    if (setSize && (!swap_file_ || !swap_file_->SetSize((disk_blocks_in_use_ + grow) * block_size_))) return -1;
    if (tail >= 0) RemoveFreeRegion(tail);
    const std::int64_t first = disk_blocks_in_use_ - reused;
    disk_blocks_in_use_ += grow;
    return first;
}

bool CVmManagerImpl::WriteRegion(std::int64_t first, const void* data, std::int64_t bytes) {
    if (!swap_file_ || !swap_file_->Seek(first * block_size_) || !swap_file_->Write(data, bytes)) return false;
    ++traffic_.writes;
    traffic_.bytes_written += bytes;
    return true;
}

bool CVmManagerImpl::ReadRegion(std::int64_t first, void* data, std::int64_t bytes) {
    if (!swap_file_ || !swap_file_->Seek(first * block_size_) || !swap_file_->Read(data, bytes)) return false;
    ++traffic_.reads;
    traffic_.bytes_read += bytes;
    return true;
}

// ---- limits and status ----

CVmManager::MemoryLimit CVmManagerImpl::GetMemoryLimit() const {
    return ComputeMemoryLimit(system_->ReadMemoryStatus(), *configuration_, system_->IsWow64());
}

VMSTATUS CVmManagerImpl::GetVmStatus() const {
    Lock lock(critical_section_);
    VMSTATUS s;
    s.block_size_kb = block_size_kb_;
    s.memory_ratio = memory_ratio_;
    s.reserved_memory = reserved_memory_;
    s.min_memory = min_memory_;
    s.disk_limit = disk_limit_mb_;
    s.available_swap = available_swap_mb_.load();
    s.swap_folder = swap_folder_;
    s.swap_drive = swap_drive_;
    return s;
}

VMSTATUS CVmManagerImpl::GetDefaultVmStatus() const {
    std::uint64_t free = 0;
    try {
        free = system_->DiskFreeBytes(system_->TempFolder());
    } catch (const std::exception&) {
        // no private folder or no answer: nothing free
    }
    std::int64_t mb = static_cast<std::int64_t>((free / 256 * 8 / 10 * 256) >> 20);
    {
        Lock lock(critical_section_);
        if (swap_drive_.empty()) mb += (block_size_ * disk_blocks_in_use_) >> 20;
    }
    VMSTATUS s;
    s.block_size_kb = 256;
    s.memory_ratio = 70;
    s.reserved_memory = -1;
    s.min_memory = 32;
    s.disk_limit = std::min<std::int64_t>(mb, 8000);
    s.available_swap = 0;
    return s;
}

std::int64_t CVmManagerImpl::GetDiskUsedBytes() const {
    Lock lock(critical_section_);
    return disk_blocks_in_use_ * block_size_;
}

CVmManager::MemoryInfo CVmManagerImpl::GetMemoryInfo() const {
    const lumivex::platform::MemoryStatus now = system_->ReadMemoryStatus();
    MemoryInfo info;
    info.total_physical = static_cast<std::int64_t>(std::min<std::uint64_t>(now.total_physical, INT64_MAX));
    info.available_physical = static_cast<std::int64_t>(std::min<std::uint64_t>(now.available_physical, INT64_MAX));
    info.reserved = reserved_bytes_;
    info.limit = limit_bytes_;
    return info;
}

std::int64_t CVmManagerImpl::GetCommittedBlocks() const {
    Lock lock(critical_section_);
    return committed_blocks_;
}

std::int64_t CVmManagerImpl::GetDiskBlockLimit() const { return disk_block_limit_; }
std::int64_t CVmManagerImpl::GetMemoryBlockLimit() const { return memory_block_limit_; }
std::int64_t CVmManagerImpl::GetTotalBlockLimit() const { return memory_block_limit_ + disk_block_limit_; }

std::int64_t CVmManagerImpl::GetMemoryBlocksInUse() const {
    Lock lock(critical_section_);
    return memory_blocks_in_use_;
}

std::int64_t CVmManagerImpl::GetDiskBlocksInUse() const {
    Lock lock(critical_section_);
    return disk_blocks_in_use_;
}

std::int64_t CVmManagerImpl::GetFreeDiskRegionCount() const {
    Lock lock(critical_section_);
    return static_cast<std::int64_t>(free_regions_.size());
}

bool CVmManagerImpl::HasSwapFile() const { return swap_file_ != nullptr; }

CVmManagerImpl::SwapTraffic CVmManagerImpl::GetSwapTraffic() const {
    Lock lock(critical_section_);
    return traffic_;
}
