// Implementation of the block memory manager, with the memory and swap-file
// objects it works through and the machine facts it asks for.
#pragma once

// Not part of qorcim's interface: exported (QORCIM_EXPORT) only because the
// tests drive these internals directly, and a test reaches only what the
// library exports.
#include "qorcim/Export.h"

#include "qorcim/VmManager.h"

#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <utility>

namespace lumivex::platform {
struct MemoryStatus;
class FolderLock;
}  // namespace lumivex::platform

// The memory of one block.
class QORCIM_EXPORT CVmMemoryInterface {
public:
    // Zero-filled, page-aligned memory; empty when the system has none.
    static std::unique_ptr<CVmMemoryInterface> Alloc(std::int64_t bytes);
    virtual ~CVmMemoryInterface();
    virtual void* GetAddress() const = 0;
    virtual bool IsEmpty() const = 0;
    // Memory obtained and aligned to 16 bytes.
    virtual bool IsValid() const = 0;
};

// The swap file. Transfers are true only when every byte was moved.
class QORCIM_EXPORT CVmVirtualMemory {
public:
    virtual ~CVmVirtualMemory();
    virtual bool IsOpen() const = 0;
    virtual bool Seek(std::int64_t offset) = 0;
    // Moves to `length` and makes that the end of the file.
    virtual bool SetSize(std::int64_t length) = 0;
    virtual bool Read(void* buffer, std::int64_t bytes) = 0;
    virtual bool Write(const void* buffer, std::int64_t bytes) = 0;
    // The folder holding the file; the file itself has no name there.
    virtual std::filesystem::path GetPath() const = 0;

    // The swap file of this platform in `folder` (check IsOpen).
    static std::unique_ptr<CVmVirtualMemory> Open(const std::filesystem::path& folder);
};

// What the manager asks of the machine. Tests replace single answers.
class QORCIM_EXPORT CVmSystem {
public:
    virtual ~CVmSystem();
    virtual lumivex::platform::MemoryStatus ReadMemoryStatus() const;
    virtual bool IsWow64() const;
    // The user's private swap folder (the "temporary folder" of swap files).
    virtual std::filesystem::path TempFolder() const;
    virtual std::uint64_t DiskFreeBytes(const std::filesystem::path& path) const;
    // A folder on a local disk or RAM file system, fit for a swap file.
    virtual bool IsUsableSwapDrive(const std::filesystem::path& path) const;
    // A folder that is the root of a mounted file system: swap files go into
    // numbered ~QO.nnn folders there.
    virtual bool IsDriveRoot(const std::filesystem::path& path) const;
    virtual std::unique_ptr<CVmVirtualMemory> OpenSwapFile(const std::filesystem::path& folder) const;
    virtual std::unique_ptr<CVmMemoryInterface> AllocMemory(std::int64_t bytes) const;

    static const std::shared_ptr<CVmSystem>& Default();
};

// The memory limit for the given figures and settings.
QORCIM_EXPORT CVmManager::MemoryLimit ComputeMemoryLimit(const lumivex::platform::MemoryStatus& status,
                                                         const CVmManagerConfiguration& configuration, bool wow64);

// Deletes leftover swap files as CVmManager::DeleteAllSwapFiles does, asking
// `system` for the folders.
QORCIM_EXPORT void DeleteAllSwapFiles(const CVmManagerConfiguration& configuration, const CVmSystem& system);

// One block in memory.
struct QORCIM_EXPORT CVmMemory {
    std::unique_ptr<CVmMemoryInterface> memory;
    std::int64_t size = 1;    // in manager blocks
    std::int64_t stamp = -1;  // access stamp
    std::shared_ptr<CVmHandle> owner;
    std::int64_t index = -1;        // block index in the owner
    std::int64_t disk_region = -1;  // first disk block of a valid disk copy, -1 none
    bool dirty = false;
    std::int64_t lock_count = 0;

    void Reset();
};

class QORCIM_EXPORT CVmManagerImpl final : public CVmManager {
public:
    // `system` empty: the real machine.
    static std::shared_ptr<CVmManagerImpl> Create(std::unique_ptr<CVmManagerConfiguration> configuration,
                                                  std::shared_ptr<CVmSystem> system = nullptr);
    ~CVmManagerImpl() override;

    bool SwapOut(const std::shared_ptr<CVmHandle>& handle) override;
    bool SwapOutBlock(const std::shared_ptr<CVmHandle>& handle, std::int64_t block,
                      const void* contents = nullptr) override;
    std::int64_t GetBlockSize() const override { return block_size_; }
    AllocationPolicy GetAllocationPolicy() const override;
    void SetAllocationPolicy(AllocationPolicy policy) override;
    std::int64_t GetLinesPerBlock(std::int64_t bytesPerLine, std::int64_t height, std::int64_t planes) const override;
    std::int64_t GetBlockCount(std::int64_t bytesPerLine, std::int64_t height, std::int64_t planes) const override;
    std::shared_ptr<CVmHandle> AllocImageHandle(std::int64_t bytesPerLine, std::int64_t height, std::int64_t planes,
                                                const std::shared_ptr<lumivex::Progress>& progress) override;
    std::shared_ptr<CVmHandle> AllocHandle(std::int64_t blockBytes, std::int64_t blockCount,
                                           const std::shared_ptr<lumivex::Progress>& progress) override;
    std::shared_ptr<CVmHandle> AllocHandle(std::int64_t blockCount,
                                           const std::shared_ptr<lumivex::Progress>& progress) override;
    void ReleaseHandle(std::shared_ptr<CVmHandle>& handle) override;
    void* GetBlockAddress(const std::shared_ptr<CVmHandle>& handle, std::int64_t block, bool readOnly) override;
    bool LockBlock(const std::shared_ptr<CVmHandle>& handle, bool lock, std::int64_t block) override;
    void UnlockAllBlocks(const std::shared_ptr<CVmHandle>& handle) override;
    bool IsHandleOnMemory(const std::shared_ptr<CVmHandle>& handle) const override;
    MemoryLimit GetMemoryLimit() const override;
    VMSTATUS GetVmStatus() const override;
    VMSTATUS GetDefaultVmStatus() const override;
    std::int64_t GetDiskUsedBytes() const override;
    MemoryInfo GetMemoryInfo() const override;
    std::int64_t GetCommittedBlocks() const override;
    std::int64_t GetDiskBlockLimit() const override;
    std::int64_t GetMemoryBlockLimit() const override;
    std::int64_t GetTotalBlockLimit() const override;
    CriticalSection& GetCriticalSection() const override { return critical_section_; }

    // Bookkeeping figures, for diagnostics and tests.
    std::int64_t GetMemoryBlocksInUse() const;
    std::int64_t GetDiskBlocksInUse() const;
    std::int64_t GetFreeDiskRegionCount() const;
    bool HasSwapFile() const;

    // Transfers to and from the swap file since the manager was made.
    struct SwapTraffic {
        std::int64_t reads = 0;
        std::int64_t writes = 0;
        std::int64_t bytes_read = 0;
        std::int64_t bytes_written = 0;
    };
    SwapTraffic GetSwapTraffic() const;

    // The swap space found at the last construction of a manager, in MB.
    static std::int64_t AvailableSwapMB() noexcept { return available_swap_mb_.load(); }

private:
    CVmManagerImpl(std::unique_ptr<CVmManagerConfiguration> configuration, std::shared_ptr<CVmSystem> system);
    void Construct();

    std::int64_t Units(const CVmHandle& handle) const { return handle.GetBlockSize() / block_size_; }
    bool AllocOnMemory(const std::shared_ptr<CVmHandle>& handle, std::int64_t block);
    bool SwapOutEntry(CVmMemory& entry);
    bool ReleaseDiskCopy(const CVmHandle& handle);
    void ReleaseBlock(CVmHandle& handle, std::int64_t block);
    void RemoveEntry(std::map<std::int64_t, CVmMemory>::iterator it);
    // Index in the free-region stack of a region of `size` blocks, searched
    // from the top down; -1 when there is none.
    std::int64_t FindFreeRegion(std::int64_t size) const;
    void RemoveFreeRegion(std::int64_t index);
    void PushFreeRegion(std::int64_t first, std::int64_t size);
    // Takes a free region of `size` blocks off the stack and returns its
    // first block: one of exactly that size when there is one, else the
    // start of the smallest larger region once neighbours are merged (the
    // rest stays free); -1 when no free region is large enough.
    std::int64_t TakeFreeRegion(std::int64_t size);
    // Joins free regions that touch into one, in file order.
    void MergeFreeRegions();
    // Appends `size` blocks to the used part of the swap file, taking along
    // a free region that ends it, and returns the first block; -1 when the
    // disk limit is reached or, with `setSize`, the file cannot grow.
    std::int64_t GrowRegion(std::int64_t size, bool setSize);
    bool WriteRegion(std::int64_t first, const void* data, std::int64_t bytes);
    bool ReadRegion(std::int64_t first, void* data, std::int64_t bytes);

    std::weak_ptr<CVmManagerImpl> self_;
    std::unique_ptr<CVmManagerConfiguration> configuration_;
    std::shared_ptr<CVmSystem> system_;
    std::int64_t block_size_;
    AllocationPolicy policy_ = AllocationPolicy::FixedSize;
    std::int64_t memory_block_limit_ = 0;
    std::int64_t memory_blocks_in_use_ = 0;
    std::map<std::int64_t, CVmMemory> entries_;
    std::deque<std::int64_t> free_ids_;
    std::int64_t id_counter_ = 0;
    std::int64_t stamp_counter_ = 0;
    std::int64_t disk_block_limit_ = 0;
    std::int64_t disk_blocks_in_use_ = 0;
    // (first disk block, size in blocks); the top of the stack is the back.
    // A region's byte offset in the swap file is first block x block size.
    std::vector<std::pair<std::int64_t, std::int64_t>> free_regions_;
    std::unique_ptr<CVmVirtualMemory> swap_file_;
    SwapTraffic traffic_;
    std::int64_t committed_blocks_ = 0;
    std::int64_t block_size_kb_;
    std::int32_t memory_ratio_;
    std::int32_t reserved_memory_;
    std::int32_t min_memory_;
    std::int64_t disk_limit_mb_ = 0;
    std::string swap_folder_;
    std::string swap_drive_;
    std::int64_t reserved_bytes_ = 0;
    std::int64_t limit_bytes_ = 0;
    // A numbered ~QO.nnn folder made on a file-system root, held locked so
    // that other instances' clean-up leaves it alone.
    std::unique_ptr<lumivex::platform::FolderLock> numbered_folder_lock_;
    std::filesystem::path numbered_folder_;
    mutable CriticalSection critical_section_;

    static std::atomic<std::int64_t> available_swap_mb_;
};
