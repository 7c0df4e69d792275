// The movable memory block behind packed bitmaps.
#include "qordib/GlobalBlock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace lumivex {

namespace {

// The innermost allocation limit of the calling thread (none: SIZE_MAX).
thread_local std::size_t t_allocation_limit = SIZE_MAX;

// Sizes beyond PTRDIFF_MAX are refused before the allocator sees them: no
// object can be that large, and sanitizer allocators abort on them.
bool Refused(std::size_t size) noexcept {
    return size > t_allocation_limit || size > static_cast<std::size_t>(PTRDIFF_MAX);
}

}  // namespace

GlobalBlock::Control::~Control() { std::free(data); }

GlobalBlock GlobalBlock::Allocate(std::size_t size, bool zeroFill) noexcept {
    GlobalBlock block;
    if (Refused(size)) return block;
    // One byte at least, so that an empty block still has an address.
    const std::size_t bytes = size ? size : 1;
    void* data = zeroFill ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!data) return block;
    auto* control = new (std::nothrow) Control;
    if (!control) {
        std::free(data);
        return block;
    }
    control->data = static_cast<std::uint8_t*>(data);
    control->size = size;
    block.control_.reset(control);
    return block;
}

GlobalBlock GlobalBlock::Duplicate() const noexcept {
    if (!control_) return {};
    GlobalBlock copy = Allocate(control_->size, false);
    if (copy && control_->size) std::memcpy(copy.control_->data, control_->data, control_->size);
    return copy;
}

std::uint8_t* GlobalBlock::Lock() noexcept {
    if (!control_) return nullptr;
    control_->locks.fetch_add(1);
    return control_->data;
}

const std::uint8_t* GlobalBlock::Lock() const noexcept {
    if (!control_) return nullptr;
    control_->locks.fetch_add(1);
    return control_->data;
}

bool GlobalBlock::Unlock() const noexcept {
    if (!control_) return false;
    int n = control_->locks.load();
    while (n > 0) {
        if (control_->locks.compare_exchange_weak(n, n - 1)) return true;
    }
    return false;
}

bool GlobalBlock::ReAllocate(std::size_t size, bool zeroFill) noexcept {
    if (!control_ || control_->locks.load() != 0 || Refused(size)) return false;
    const std::size_t old = control_->size;
    void* data = std::realloc(control_->data, size ? size : 1);
    if (!data) return false;
    control_->data = static_cast<std::uint8_t*>(data);
    if (zeroFill && size > old) std::memset(control_->data + old, 0, size - old);
    control_->size = size;
    return true;
}

BlockLock::BlockLock(GlobalBlock& block) noexcept
    : control_(block.control_.get()), data_(block.Lock()), size_(block.Size()) {}

BlockLock::~BlockLock() {
    if (control_) control_->locks.fetch_sub(1);
}

ConstBlockLock::ConstBlockLock(const GlobalBlock& block) noexcept
    : control_(block.control_.get()), data_(block.Lock()), size_(block.Size()) {}

ConstBlockLock::~ConstBlockLock() {
    if (control_) control_->locks.fetch_sub(1);
}

GlobalBlockAllocationLimit::GlobalBlockAllocationLimit(std::size_t maxBytes) noexcept : previous_(t_allocation_limit) {
    t_allocation_limit = maxBytes;
}

GlobalBlockAllocationLimit::~GlobalBlockAllocationLimit() { t_allocation_limit = previous_; }

}  // namespace lumivex
