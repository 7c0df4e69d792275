// A movable block of memory that owns its bytes: the program's form of a
// movable global memory block, in which packed bitmaps travel between the
// readers, the clipboard, the scanner and the image object.
//
// The block is reached through a lock: Lock() returns the address of the
// bytes and counts one lock, Unlock() removes it, and the address stays valid
// while the block is locked. Only an unlocked block changes its size (the
// bytes may then move). BlockLock holds one lock for its own lifetime, which
// is how the functions that take a block keep their "lock, work, unlock"
// promise on every path.
//
// The block's control record stays where it is when the GlobalBlock object is
// moved, so a BlockLock taken through one object stays valid after a move.
// A block must not be freed (destroyed, assigned to, Free()) while a BlockLock
// on it is alive.
//
// Allocation never throws: a block that cannot be had is a null block, as a
// failed allocation gives a null handle. The lock count is atomic, so several
// threads may lock and read one block at once; changing a block (ReAllocate,
// Free, writing its bytes) needs the caller's own exclusion.
#pragma once

#include "qordib/Export.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumivex {

class QORDIB_EXPORT GlobalBlock {
public:
    // The null block: no bytes, size 0, Lock() gives null.
    GlobalBlock() noexcept = default;
    GlobalBlock(GlobalBlock&&) noexcept = default;
    GlobalBlock& operator=(GlobalBlock&&) noexcept = default;
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    ~GlobalBlock() = default;

    // A new block of `size` bytes (zero-filled when `zeroFill`); the null
    // block when the memory cannot be had.
    static GlobalBlock Allocate(std::size_t size, bool zeroFill = true) noexcept;
    // A new block holding a copy of this block's bytes; the null block for a
    // null block or when the memory cannot be had.
    GlobalBlock Duplicate() const noexcept;

    explicit operator bool() const noexcept { return static_cast<bool>(control_); }
    // The size in bytes; 0 for the null block.
    std::size_t Size() const noexcept { return control_ ? control_->size : 0; }
    int LockCount() const noexcept { return control_ ? control_->locks.load() : 0; }

    // The address of the bytes, valid until the matching Unlock; counts one
    // lock. Null for the null block. Locking a const block gives read access.
    std::uint8_t* Lock() noexcept;
    const std::uint8_t* Lock() const noexcept;
    // Removes one lock; false when the block is null or not locked.
    [[nodiscard]] bool Unlock() const noexcept;

    // Gives the block `size` bytes, keeping the bytes both sizes share; bytes
    // beyond the old size are zero-filled when `zeroFill`. False, with the
    // block unchanged, for the null block, a locked block or when the memory
    // cannot be had.
    [[nodiscard]] bool ReAllocate(std::size_t size, bool zeroFill = true) noexcept;
    // Gives the bytes back; the block is null afterwards.
    void Free() noexcept { control_.reset(); }

private:
    struct Control {
        ~Control();
        std::uint8_t* data = nullptr;
        std::size_t size = 0;
        mutable std::atomic<int> locks{0};
    };
    friend class BlockLock;
    friend class ConstBlockLock;

    std::unique_ptr<Control> control_;
};

// One lock on a block for the lifetime of this object. On a null block it
// holds nothing: data() is null and size() 0.
class QORDIB_EXPORT BlockLock {
public:
    explicit BlockLock(GlobalBlock& block) noexcept;
    ~BlockLock();
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;

    std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    const GlobalBlock::Control* control_;
    std::uint8_t* data_;
    std::size_t size_;
};

// The same for reading a block the caller may not change.
class QORDIB_EXPORT ConstBlockLock {
public:
    explicit ConstBlockLock(const GlobalBlock& block) noexcept;
    ~ConstBlockLock();
    ConstBlockLock(const ConstBlockLock&) = delete;
    ConstBlockLock& operator=(const ConstBlockLock&) = delete;

    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    const GlobalBlock::Control* control_;
    const std::uint8_t* data_;
    std::size_t size_;
};

// While an object of this class lives, every block allocation or enlargement
// of more than `maxBytes` bytes on the calling thread fails as when memory
// runs out. It lets callers bound the memory that untrusted input may ask for
// and lets tests reach the out-of-memory paths. Limits nest; the innermost
// one applies.
class QORDIB_EXPORT GlobalBlockAllocationLimit {
public:
    explicit GlobalBlockAllocationLimit(std::size_t maxBytes) noexcept;
    ~GlobalBlockAllocationLimit();
    GlobalBlockAllocationLimit(const GlobalBlockAllocationLimit&) = delete;
    GlobalBlockAllocationLimit& operator=(const GlobalBlockAllocationLimit&) = delete;

private:
    std::size_t previous_;
};

}  // namespace lumivex
