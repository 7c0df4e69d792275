// The pixel store of one image: its blocks in the block memory manager.
//
// Lines are numbered across planes (line = plane x height + y) and block b
// holds lines b x lines-per-block onwards. An address obtained without a
// lock is valid only until the next block fetch of any image, which may swap
// its block out; an address that is used while another fetch can happen (in
// a parallel region, or beside a second address) must be locked, for
// example through a ScopedHandle:
//
//     CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
//     const auto* line = image.GetImageAdr(0, y, plane, true, true, pin);
//     ... // the block stays in memory until `pin` goes out of scope
#pragma once

#include "qorcim/Export.h"

#include "qorcim/VmManager.h"

#include <cstdint>
#include <memory>

class QORCIM_EXPORT CVmImage {
public:
    // The block an address request locked; -1 when none.
    struct AddressHandle {
        std::int64_t block = -1;
    };

    // Unlocks the block recorded in its address handle when it goes out of
    // scope. Never throws (a manager that is gone is ignored).
    class AutoReleaseHandle {
    public:
        explicit AutoReleaseHandle(CVmImage* image = nullptr) noexcept : image_(image) {}
        AutoReleaseHandle(AutoReleaseHandle&& other) noexcept : image_(other.image_), address_(other.address_) {
            other.image_ = nullptr;
        }
        AutoReleaseHandle(const AutoReleaseHandle&) = delete;
        AutoReleaseHandle& operator=(const AutoReleaseHandle&) = delete;
        AutoReleaseHandle& operator=(AutoReleaseHandle&&) = delete;
        ~AutoReleaseHandle();

        operator AddressHandle*() noexcept { return &address_; }
        AddressHandle* handle() noexcept { return &address_; }

    private:
        CVmImage* image_;
        AddressHandle address_;
    };

    // The lines of a full block and the width of a line, in pixels.
    struct BlockShape {
        std::int64_t lines = 0;
        std::int64_t width = 0;
    };

    // An image without pixels.
    CVmImage() = default;
    // Blocks for planes x height lines of width pixels of |bitsPerPixel| / 8
    // bytes. Throws lumivex::CVmMemoryAllocationError when the shape cannot
    // be cut into blocks or the manager gives no blocks.
    CVmImage(const std::shared_ptr<CVmManager>& manager, std::int64_t bitsPerPixel, std::int64_t width,
             std::int64_t height, std::int64_t planes, const std::shared_ptr<lumivex::Progress>& progress = {});
    // Where a copy's blocks are left: in memory, or each written to the swap
    // file as soon as it is copied (for a copy that is kept only to be read
    // back later: the process then grows by a block, not by the image). A
    // block the swap file cannot take stays in memory.
    enum class Residence { Memory, SwapFile };

    // A copy of every block of `source`, in the source's manager.
    CVmImage(const CVmImage& source, const std::shared_ptr<lumivex::Progress>& progress = {},
             Residence residence = Residence::Memory);
    CVmImage& operator=(const CVmImage&) = delete;
    // Gives the blocks back; never throws.
    virtual ~CVmImage();

    std::int64_t GetWidth() const noexcept { return width_; }
    std::int64_t GetHeight() const noexcept { return height_; }
    std::int64_t GetPlanes() const noexcept { return planes_; }
    std::int64_t GetBytesPixel() const noexcept { return bytes_pixel_; }
    std::int64_t GetBytesPerLine() const noexcept { return bytes_line_; }
    std::int64_t GetLinesPerBlock() const noexcept { return lines_per_block_; }
    std::int64_t GetBlockCount() const noexcept { return block_count_; }
    std::shared_ptr<CVmHandle>& GetVmHandle() noexcept { return handle_; }
    const std::shared_ptr<CVmHandle>& GetVmHandle() const noexcept { return handle_; }
    void SetParallel(bool parallel) noexcept { parallel_ = parallel; }
    bool GetParallel() const noexcept { return parallel_; }

    BlockShape GetBlockShape() const noexcept;
    // Lines of block `block` (the last block may be shorter).
    std::int64_t GetBlockLineCount(std::int64_t block) const noexcept;
    // Empty when the manager is gone.
    std::shared_ptr<CVmManager> VmManager() const;
    CVmManager::AllocationPolicy GetAllocationPolicy() const;

    // Address of pixel (x, y) of `plane`, its block brought into memory;
    // readOnly false marks the block changed; lock keeps it in memory until
    // unlocked and records it in `handle`. Never null: throws
    // lumivex::CVmMemoryAllocationError when the block cannot be had.
    std::uint8_t* GetImageAdr(std::int64_t x, std::int64_t y, std::int64_t plane, bool readOnly, bool lock,
                              AddressHandle* handle = nullptr);
    // Start of block `block`, or null when it cannot be brought into memory.
    void* GetBlockOnMemory(std::int64_t block, bool readOnly);
    // Removes the lock recorded in `handle`; false when it records none or
    // its block is not in memory.
    [[nodiscard]] bool Unlock(const AddressHandle& handle);
    void UnlockAll();
    // True when no block is swapped out.
    bool IsOnMemory() const;
    // Brings every block into memory marked changed, so that a later
    // swap-out writes it again: for an image read back from the swap file
    // that is written from now on (a write through an address fetched for
    // reading leaves a block clean, and the swap-out of a clean block that
    // has a disk copy would drop it). Throws
    // lumivex::CVmMemoryAllocationError when a block cannot be had.
    void TakeIntoUse();

    AutoReleaseHandle ScopedHandle() noexcept { return AutoReleaseHandle(this); }
    std::shared_ptr<AutoReleaseHandle> SharedHandle() { return std::make_shared<AutoReleaseHandle>(this); }

    // Makes this image a copy of `source` (shape and pixels) in the source's
    // manager. Throws lumivex::CVmManagerHandleDeletedError when the source
    // has no manager and lumivex::CVmMemoryAllocationError when the blocks
    // cannot be had (this image is then left without blocks).
    void CopyImage(const CVmImage& source, const std::shared_ptr<lumivex::Progress>& progress = {},
                   Residence residence = Residence::Memory);

protected:
    std::uint8_t* GetImageAdr(const std::shared_ptr<CVmManager>& manager, std::int64_t x, std::int64_t y,
                              std::int64_t plane, bool readOnly, bool lock, AddressHandle* handle);

private:
    std::shared_ptr<CVmManager> RequireManager() const;
    void DoCopyImage(const CVmImage& source, CVmManager& manager, const std::shared_ptr<lumivex::Progress>& progress,
                     Residence residence);

    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
    std::int64_t planes_ = 0;
    std::int64_t bytes_pixel_ = 0;
    std::int64_t bytes_line_ = 0;
    std::int64_t lines_per_block_ = 0;
    std::int64_t total_lines_ = 0;
    std::int64_t block_count_ = 0;
    std::shared_ptr<CVmHandle> handle_;
    bool parallel_ = true;
};
