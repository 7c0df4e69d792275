// The pixel store of one image.
#include "qorcim/VmImage.h"

#include "qorcim/Kernels.h"
#include "qorcim/Progress.h"
#include "platform/ImageBytes.h"
#include "PlatformMemory.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <mutex>

namespace {

using Guard = std::unique_lock<CVmManager::CriticalSection>;

// The manager's critical section, taken only in parallel mode.
Guard EnterIf(bool parallel, CVmManager& manager) { return parallel ? Guard(manager.GetCriticalSection()) : Guard(); }

// One lock on a block for the life of the object.
class BlockPin {
public:
    BlockPin(CVmManager& manager, const std::shared_ptr<CVmHandle>& handle, std::int64_t block)
        : manager_(manager), handle_(handle), block_(block), held_(manager.LockBlock(handle, true, block)) {}
    ~BlockPin() {
        if (held_) manager_.LockBlock(handle_, false, block_);
    }
    BlockPin(const BlockPin&) = delete;
    BlockPin& operator=(const BlockPin&) = delete;
    bool held() const noexcept { return held_; }

private:
    CVmManager& manager_;
    const std::shared_ptr<CVmHandle>& handle_;
    std::int64_t block_;
    bool held_;
};

}  // namespace

CVmImage::AutoReleaseHandle::~AutoReleaseHandle() {
    if (!image_) return;
    try {
        // False only for a block no longer locked: nothing to undo.
        (void)image_->Unlock(address_);
    } catch (...) {
        // the manager or the blocks are gone: nothing left to unlock
    }
    image_ = nullptr;
}

CVmImage::CVmImage(const std::shared_ptr<CVmManager>& manager, std::int64_t bitsPerPixel, std::int64_t width,
                   std::int64_t height, std::int64_t planes, const std::shared_ptr<lumivex::Progress>& progress)
    : width_(width), height_(height), planes_(planes) {
    bytes_pixel_ = bitsPerPixel < 0 ? -(bitsPerPixel / 8) : bitsPerPixel / 8;
    const bool sizes_valid = width >= 0 && height >= 0 && planes >= 0;
    if (sizes_valid) {
        // Every byte offset must fit, and with the whole size its parts do.
        const lumivex::ImageBytes size =
            lumivex::CheckedImageBytes(width, height, planes, bytes_pixel_, lumivex::kUnknownSourceBytes);
        if (!size.fits()) throw lumivex::CVmMemoryAllocationError();
        bytes_line_ = width * bytes_pixel_;
        total_lines_ = planes * height;
    }
    lines_per_block_ = manager && sizes_valid ? manager->GetLinesPerBlock(bytes_line_, height_, planes_) : 0;
    if (lines_per_block_ < 1) {
        std::cerr << "m_nLinesPerBlock(" << lines_per_block_ << ") <= 0" << std::endl;
        throw lumivex::CVmMemoryAllocationError();
    }
    block_count_ = manager->GetBlockCount(bytes_line_, height_, planes_);
    handle_ = manager->AllocImageHandle(bytes_line_, height_, planes_, progress);
    if (!handle_) {
        std::cerr << "m_VmHandle is nullptr" << std::endl;
        throw lumivex::CVmMemoryAllocationError();
    }
}

CVmImage::CVmImage(const CVmImage& source, const std::shared_ptr<lumivex::Progress>& progress, Residence residence)
    : CVmImage() {
    CopyImage(source, progress, residence);
}

CVmImage::~CVmImage() {
    if (!handle_) return;
    try {
        if (const auto manager = handle_->VmManager()) manager->ReleaseHandle(handle_);
    } catch (...) {
        // a destructor never throws; the blocks go with the manager
    }
    handle_.reset();
}

CVmImage::BlockShape CVmImage::GetBlockShape() const noexcept {
    return BlockShape{std::min(total_lines_, lines_per_block_), width_};
}

std::int64_t CVmImage::GetBlockLineCount(std::int64_t block) const noexcept {
    const std::int64_t first = block * lines_per_block_;
    return std::min(total_lines_, first + lines_per_block_) - first;
}

std::shared_ptr<CVmManager> CVmImage::VmManager() const { return handle_ ? handle_->VmManager() : nullptr; }

std::shared_ptr<CVmManager> CVmImage::RequireManager() const {
    auto manager = VmManager();
    if (!manager) throw lumivex::CVmManagerHandleDeletedError();
    return manager;
}

CVmManager::AllocationPolicy CVmImage::GetAllocationPolicy() const { return RequireManager()->GetAllocationPolicy(); }

std::uint8_t* CVmImage::GetImageAdr(std::int64_t x, std::int64_t y, std::int64_t plane, bool readOnly, bool lock,
                                    AddressHandle* handle) {
    return GetImageAdr(RequireManager(), x, y, plane, readOnly, lock, handle);
}

std::uint8_t* CVmImage::GetImageAdr(const std::shared_ptr<CVmManager>& manager, std::int64_t x, std::int64_t y,
                                    std::int64_t plane, bool readOnly, bool lock, AddressHandle* handle) {
    if (!manager || !handle_) throw lumivex::CVmManagerHandleDeletedError();
    const Guard guard = EnterIf(parallel_, *manager);

    // A coordinate outside the image's bytes has no block.
    std::int64_t line = 0, offset = 0, column = 0;
    if (__builtin_mul_overflow(plane, height_, &line) || __builtin_add_overflow(line, y, &line) ||
        __builtin_mul_overflow(line, bytes_line_, &offset) || __builtin_mul_overflow(x, bytes_pixel_, &column) ||
        __builtin_add_overflow(offset, column, &offset) || offset < 0)
        throw lumivex::CVmMemoryAllocationError();
    const std::int64_t block = offset / bytes_line_ / lines_per_block_;
    if (block >= block_count_) throw lumivex::CVmMemoryAllocationError();

    auto* address = static_cast<std::uint8_t*>(manager->GetBlockAddress(handle_, block, readOnly));
    if (!address) throw lumivex::CVmMemoryAllocationError();
    if (lock) {
        if (!manager->LockBlock(handle_, true, block)) throw lumivex::CVmMemoryAllocationError();
        if (handle) handle->block = block;
    }
    return address + (offset - block * lines_per_block_ * bytes_line_);
}

void* CVmImage::GetBlockOnMemory(std::int64_t block, bool readOnly) {
    return RequireManager()->GetBlockAddress(handle_, block, readOnly);
}

bool CVmImage::Unlock(const AddressHandle& handle) {
    const auto manager = RequireManager();
    if (handle.block < 0) return false;
    const Guard guard = EnterIf(parallel_, *manager);
    return manager->LockBlock(handle_, false, handle.block);
}

void CVmImage::UnlockAll() {
    const auto manager = RequireManager();
    const Guard guard = EnterIf(parallel_, *manager);
    manager->UnlockAllBlocks(handle_);
}

bool CVmImage::IsOnMemory() const { return RequireManager()->IsHandleOnMemory(handle_); }

void CVmImage::TakeIntoUse() {
    if (!handle_) return;
    const auto manager = RequireManager();
    const Guard guard = EnterIf(parallel_, *manager);
    for (std::int64_t j = 0; j < block_count_; ++j)
        if (!manager->GetBlockAddress(handle_, j, false)) throw lumivex::CVmMemoryAllocationError();
}

void CVmImage::CopyImage(const CVmImage& source, const std::shared_ptr<lumivex::Progress>& progress,
                         Residence residence) {
    if (&source == this) return;
    const auto manager = source.RequireManager();
    const Guard guard = EnterIf(parallel_, *manager);

    // The target is normally empty; blocks it still has are given back.
    if (handle_) {
        if (const auto own = handle_->VmManager()) own->ReleaseHandle(handle_);
        handle_.reset();
    }
    width_ = source.width_;
    height_ = source.height_;
    planes_ = source.planes_;
    bytes_pixel_ = source.bytes_pixel_;
    bytes_line_ = source.bytes_line_;
    lines_per_block_ = source.lines_per_block_;
    total_lines_ = source.total_lines_;
    block_count_ = source.block_count_;

    // The copy gets exactly the source's block layout, whatever the manager's
    // policy is now; every block's lines are copied over, so its memory need
    // not be cleared first.
    {
        const lumivex::platform::PageMemory::ContentsUnneeded copied_over;
        handle_ = manager->AllocHandle(source.handle_->GetBlockSize(), source.handle_->GetBlockCount(), progress);
    }
    if (!handle_) throw lumivex::CVmMemoryAllocationError();
    DoCopyImage(source, *manager, progress, residence);
}

void CVmImage::DoCopyImage(const CVmImage& source, CVmManager& manager,
                           const std::shared_ptr<lumivex::Progress>& progress, Residence residence) {
    lumivex::ScopedProgress scope(progress, static_cast<int>(std::min<std::int64_t>(block_count_, INT_MAX)));
    int last_percent = -1;
    for (std::int64_t j = 0; j < block_count_; ++j) {
        bool copied = false;
        if (residence == Residence::SwapFile) {
            // Straight from the source into the swap file: the copy's memory
            // is never touched, so a copy of one whole-image block costs no
            // more than one of many small ones. Where the file refuses, the
            // block is copied in memory below.
            const void* from = manager.GetBlockAddress(source.handle_, j, true);
            const BlockPin source_pin(manager, source.handle_, j);
            copied = from && source_pin.held() && manager.SwapOutBlock(handle_, j, from);
        }
        if (!copied) {
            // Both blocks stay in memory while their addresses are in use:
            // fetching the target may otherwise evict the source.
            const void* from = manager.GetBlockAddress(source.handle_, j, true);
            const BlockPin source_pin(manager, source.handle_, j);
            void* to = from && source_pin.held() ? manager.GetBlockAddress(handle_, j, false) : nullptr;
            const BlockPin target_pin(manager, handle_, j);
            if (to && target_pin.held()) {
                lumivex::kernels::CopyBytes2D(static_cast<const std::uint8_t*>(from), static_cast<std::uint8_t*>(to),
                                              bytes_line_, lines_per_block_);
                copied = true;
            }
        }
        if (!copied) {
            manager.ReleaseHandle(handle_);
            throw lumivex::CVmMemoryAllocationError();
        }
        if (progress) {
            const int percent = static_cast<int>((j + 1) * 100 / block_count_);
            if (percent != last_percent) {
                progress->update(percent);
                last_percent = percent;
            }
        }
    }
}
