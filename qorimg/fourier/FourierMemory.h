// Aligned plane memory of the Fourier classes: 16-byte aligned blocks that
// report failure by a null pointer (the transforms turn it into their own
// result), and the element limit that keeps every byte count in range.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace lumivex::img::fourier {

// Far beyond any memory, and small enough that count * 8 bytes never wraps.
inline constexpr std::size_t kMaxElements = std::size_t(1) << 40;

// Blocks from this size on are planes: they are placed on huge-page
// boundaries and offered to the kernel's huge pages, so that the first
// touch of a fresh plane (every estimate makes new ones) faults a 2 MiB page
// at a time instead of 4 KiB.
inline constexpr std::size_t kHugePage = std::size_t(2) << 20;

inline void* AllocAligned(std::size_t bytes) noexcept {
    if (bytes == 0) bytes = 16;
    if (bytes > std::numeric_limits<std::size_t>::max() - kHugePage) return nullptr;
    if (bytes >= 4 * kHugePage) {
        const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        void* p = std::aligned_alloc(kHugePage, rounded);
        if (p) (void)madvise(p, rounded, MADV_HUGEPAGE);  // only advice: without it, small pages
        return p;
    }
    return std::aligned_alloc(16, (bytes + 15) & ~std::size_t(15));
}

template <typename T>
inline void FreeAligned(T* p) noexcept {
    std::free(const_cast<void*>(static_cast<const void*>(p)));
}

// log2 of a power of two, by its bit position.
inline int Log2(int n) noexcept {
    int b = 0;
    while ((1 << b) < n) ++b;
    return b;
}

}  // namespace lumivex::img::fourier
