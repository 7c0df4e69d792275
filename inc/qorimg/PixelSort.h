// A list of pixels (column, row, value) of fixed room, sorted by value with
// equal values ordered by random keys or by value alone. Every item carries
// a key drawn from this thread's generator when it is added, as a float.
#pragma once

#include "qorimg/Export.h"

#include <cstdint>
#include <vector>

class QORIMG_EXPORT CPixelSort {
public:
    struct Entry {
        std::int32_t x;
        std::int32_t y;
        float value;
        float key;
    };
    static_assert(sizeof(Entry) == 16);

    CPixelSort() = default;
    CPixelSort(const CPixelSort&) = delete;
    CPixelSort& operator=(const CPixelSort&) = delete;
    ~CPixelSort() = default;

    // Room for `capacity` entries (none below 0), every one zeroed, count 0.
    void Allocate(int capacity);
    // More room, keeping the entries; never less than the count.
    void Grow(int capacity);
    // Appends while there is room, with a key from this thread's generator;
    // otherwise nothing.
    void Add(int x, int y, float value);
    // 1 and the entry for 0 <= index < capacity (entries never added read as
    // zeros), else 0.
    [[nodiscard]] int Get(int index, int& x, int& y, float& value) const;
    // By value ascending (NaN last), equal values by key, equal keys in the
    // order added.
    void SortRandomTie();
    // By value ascending (NaN last); equal values stay in the order added.
    void SortByValue();

    int Capacity() const noexcept { return capacity_; }
    int Count() const noexcept { return count_; }
    const Entry* Entries() const noexcept { return entries_.data(); }

    // Seeds this thread's key generator (tests reproduce a run with it).
    static void SeedThread(std::uint32_t seed);
    // The key Add would give the next entry on this thread, after which the
    // thread's generator stands where `count` calls of Add would have left
    // it; the other count - 1 keys follow by KeyAfter. A count of 0 takes
    // nothing and returns 0. Lists filled on several threads at once use it
    // to give every entry the key a serial fill would have given it.
    static std::int32_t TakeKeys(std::uint64_t count);
    // The key `steps` entries after `key` in a thread's sequence.
    static std::int32_t KeyAfter(std::int32_t key, std::uint64_t steps) noexcept;
    // KeyAfter(key, 1): the step of the generator (std::minstd_rand),
    // reduced modulo the Mersenne prime 2^31 - 1 by folding.
    static constexpr std::int32_t NextKey(std::int32_t key) noexcept {
        const std::uint64_t p = std::uint64_t(std::uint32_t(key)) * 48271u;
        const std::uint64_t r = (p & 0x7fffffffu) + (p >> 31);
        return std::int32_t(r >= 0x7fffffffu ? r - 0x7fffffffu : r);
    }

private:
    int capacity_ = -1;
    int count_ = 0;
    std::vector<Entry> entries_;
};
