// Whole pages of work memory for an operation's own scratch arrays.
#pragma once

#include "qorcim/Export.h"

#include <cstdint>
#include <memory>

namespace lumivex {

// Taken from and given back to the same store of pages as the images'
// blocks: freed pages are kept a moment for the next block of their size,
// and that keeping holds once in the process only while every library takes
// its pages from the one store. The memory reads as zero, as new memory does
// (or as an uncleared image's under an UnclearedImageScope).
class QORCIM_EXPORT WorkPages {
public:
    // Empty when the system gives no memory (or bytes is 0).
    static std::unique_ptr<WorkPages> Allocate(std::uint64_t bytes);
    ~WorkPages();
    WorkPages(const WorkPages&) = delete;
    WorkPages& operator=(const WorkPages&) = delete;

    void* address() const noexcept;

private:
    struct Held;
    explicit WorkPages(std::unique_ptr<Held> held) noexcept;
    std::unique_ptr<Held> held_;
};

}  // namespace lumivex
