// The block memory manager: every image's pixels live in blocks that it keeps
// in process memory up to a memory limit and moves to one swap file beyond.
#pragma once

#include "qorcim/Export.h"

#include "qorcim/LumivexException.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumivex {
class Progress;
}

class CVmManager;

// Settings of the manager, section "VMManager" of the settings store.
class QORCIM_EXPORT CVmManagerConfiguration {
public:
    std::int64_t block_size = 262144;      // bytes (stored as BlockSize, in KB)
    std::int32_t memory_ratio = 70;        // percent of physical memory after the reserve
    std::int32_t min_memory_size = 32;     // MB, lower bound of the memory limit
    std::int32_t reserved_memory = -1;     // MB kept back for the system; <= 0 automatic
    std::int64_t max_disk_size = 8000;     // MB, upper bound of the swap file
    std::int32_t wow64_memory_ratio = 90;  // percent of the free address space (32-bit processes)
    bool avail_phys_memory = true;         // shrink the limit to the memory available now
    std::string vm_drive;                  // swap folder; empty: the user's private swap folder

    // The defaults, without reading the store.
    static std::unique_ptr<CVmManagerConfiguration> DefaultConfiguration();
    // The defaults overlaid with the values stored in section "VMManager".
    static std::unique_ptr<CVmManagerConfiguration> CurrentConfiguration();
};

// One block of a handle: where its data are.
struct QORCIM_EXPORT CVmBlock {
    enum Type : std::int32_t {
        NotPlaced = 0,  // only between creation and placement of a handle
        OnMemory = 1,   // slot: id of the memory entry
        OnDisk = 2,     // slot: first disk block of its region of the swap file
    };
    Type type = NotPlaced;
    std::int64_t slot = -1;
};

// The blocks of one image. Created by the manager; shared by the image and
// the manager's memory entries; linked to the manager only weakly.
class QORCIM_EXPORT CVmHandle {
public:
    CVmHandle(std::int64_t blockBytes, std::int64_t blockCount, std::weak_ptr<CVmManager> manager);
    CVmHandle(const CVmHandle&) = default;
    CVmHandle& operator=(const CVmHandle&) = default;

    std::int64_t GetBlockSize() const noexcept { return block_bytes_; }
    std::int64_t GetBlockCount() const noexcept { return block_count_; }
    void Set(std::int64_t block, CVmBlock::Type type, std::int64_t slot);
    CVmBlock::Type GetType(std::int64_t block) const { return blocks_.at(static_cast<std::size_t>(block)).type; }
    std::int64_t GetSlotIndex(std::int64_t block) const { return blocks_.at(static_cast<std::size_t>(block)).slot; }
    // The manager, or empty when it is gone.
    std::shared_ptr<CVmManager> VmManager() const { return manager_.lock(); }

protected:
    friend class CVmManager;
    void Delete() { manager_.reset(); }

private:
    std::weak_ptr<CVmManager> manager_;
    std::int64_t block_bytes_;
    std::int64_t block_count_;
    std::vector<CVmBlock> blocks_;
};

// The settings record exchanged with the main window's settings page.
struct QORCIM_EXPORT VMSTATUS {
    std::int64_t block_size_kb = 0;
    std::int64_t memory_ratio = 0;     // percent
    std::int64_t reserved_memory = 0;  // MB, -1 automatic
    std::int64_t min_memory = 0;       // MB
    std::int64_t disk_limit = 0;       // MB
    std::int64_t available_swap = 0;   // MB
    std::string swap_folder;
    std::string swap_drive;
};

class QORCIM_EXPORT CVmManager {
public:
    enum class AllocationPolicy : std::int32_t {
        FixedSize = 0,   // blocks of the manager's block size, whole lines each
        PerPlane = 1,    // one block per plane
        WholeImage = 2,  // one block for the whole image
    };

    struct MemoryLimit {
        std::int64_t reserved = 0;  // bytes kept back for the system
        std::int64_t limit = 0;     // bytes that blocks may use
    };

    struct MemoryInfo {
        std::int64_t total_physical = 0;
        std::int64_t available_physical = 0;  // now
        std::int64_t reserved = 0;            // as computed at construction
        std::int64_t limit = 0;               // as computed at construction
    };

    // Re-entrant for the thread that holds it.
    using CriticalSection = std::recursive_mutex;

    // Makes the process's manager. An empty configuration means the one in
    // the settings store. Deletes leftover swap files of earlier runs.
    static std::shared_ptr<CVmManager> Create(std::unique_ptr<CVmManagerConfiguration> configuration = nullptr);
    // Deletes leftover swap files (and numbered swap folders not in use).
    static void DeleteAllSwapFiles(const CVmManagerConfiguration& configuration);
    // Stores the settings edited in the settings page.
    static void WriteVmStatus(const VMSTATUS& status);

    virtual ~CVmManager();

    // Frees memory for one block of the handle's block size by swapping out
    // least-recently-used unlocked blocks.
    [[nodiscard]] virtual bool SwapOut(const std::shared_ptr<CVmHandle>& handle) = 0;
    // Moves one block of the handle to the swap file and gives its memory
    // back; false (the block stays where it was) when it is not in memory,
    // is locked or cannot be written. With `contents` (a block's size of
    // bytes) the swap file gets those bytes in place of the block's own,
    // whose memory is then given back untouched.
    [[nodiscard]] virtual bool SwapOutBlock(const std::shared_ptr<CVmHandle>& handle, std::int64_t block,
                                            const void* contents = nullptr) = 0;
    virtual std::int64_t GetBlockSize() const = 0;
    virtual AllocationPolicy GetAllocationPolicy() const = 0;
    // Applies to images allocated from now on.
    virtual void SetAllocationPolicy(AllocationPolicy policy) = 0;
    // 0 when the shape cannot be cut into blocks (a line longer than a
    // block, or an empty dimension).
    virtual std::int64_t GetLinesPerBlock(std::int64_t bytesPerLine, std::int64_t height,
                                          std::int64_t planes) const = 0;
    virtual std::int64_t GetBlockCount(std::int64_t bytesPerLine, std::int64_t height, std::int64_t planes) const = 0;
    virtual std::shared_ptr<CVmHandle> AllocImageHandle(std::int64_t bytesPerLine, std::int64_t height,
                                                        std::int64_t planes,
                                                        const std::shared_ptr<lumivex::Progress>& progress) = 0;
    // Empty when not all blocks can be placed.
    virtual std::shared_ptr<CVmHandle> AllocHandle(std::int64_t blockBytes, std::int64_t blockCount,
                                                   const std::shared_ptr<lumivex::Progress>& progress) = 0;
    virtual std::shared_ptr<CVmHandle> AllocHandle(std::int64_t blockCount,
                                                   const std::shared_ptr<lumivex::Progress>& progress) = 0;
    // Gives every block back; the caller's pointer is reset.
    virtual void ReleaseHandle(std::shared_ptr<CVmHandle>& handle) = 0;
    // Brings the block into memory; null when that is impossible. Without a
    // lock the address is valid only until the next fetch of any block.
    virtual void* GetBlockAddress(const std::shared_ptr<CVmHandle>& handle, std::int64_t block, bool readOnly) = 0;
    // Adds (lock) or removes one lock; false when the block is not in memory.
    [[nodiscard]] virtual bool LockBlock(const std::shared_ptr<CVmHandle>& handle, bool lock, std::int64_t block) = 0;
    virtual void UnlockAllBlocks(const std::shared_ptr<CVmHandle>& handle) = 0;
    virtual bool IsHandleOnMemory(const std::shared_ptr<CVmHandle>& handle) const = 0;
    virtual MemoryLimit GetMemoryLimit() const = 0;
    virtual VMSTATUS GetVmStatus() const = 0;
    virtual VMSTATUS GetDefaultVmStatus() const = 0;
    virtual std::int64_t GetDiskUsedBytes() const = 0;
    virtual MemoryInfo GetMemoryInfo() const = 0;
    virtual std::int64_t GetCommittedBlocks() const = 0;
    virtual std::int64_t GetDiskBlockLimit() const = 0;
    virtual std::int64_t GetMemoryBlockLimit() const = 0;
    virtual std::int64_t GetTotalBlockLimit() const = 0;
    virtual CriticalSection& GetCriticalSection() const = 0;

protected:
    CVmManager() = default;
    CVmManager(const CVmManager&) = delete;
    CVmManager& operator=(const CVmManager&) = delete;

    // Free bytes of the volume of `path` in whole blocks.
    static std::int64_t GetDiskFreeBlocks(const std::string& path, std::int64_t blockBytes);
    // Cuts the handle's link to the manager and drops the caller's pointer.
    static void FreeHandle(std::shared_ptr<CVmHandle>& handle);
};
