// Keys come from one generator per thread: the bins of the equalisation
// are filled on several threads at once, and a shared generator would be a
// data race (and a lock on every pixel).
#include "qorimg/PixelSort.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

std::minstd_rand& Generator() {
    thread_local std::minstd_rand generator{std::random_device{}()};
    return generator;
}

bool Less(float a, float b) noexcept { return std::isnan(b) ? !std::isnan(a) : a < b; }

}  // namespace

void CPixelSort::SeedThread(std::uint32_t seed) { Generator().seed(seed); }

void CPixelSort::Alloc(int capacity) {
    capacity_ = std::max(capacity, 0);
    count_ = 0;
    entries_.clear();
    entries_.shrink_to_fit();
    entries_.resize(std::size_t(capacity_));
}

void CPixelSort::Grow(int capacity) {
    if (capacity <= capacity_) return;
    capacity_ = capacity;
    entries_.resize(std::size_t(capacity_));
}

void CPixelSort::Add(int x, int y, float value) {
    if (count_ >= capacity_) return;
    entries_[std::size_t(count_++)] = Entry{x, y, value, std::int32_t(Generator()() & 0x7fffffff)};
}

int CPixelSort::Get(int index, int& x, int& y, float& value) const {
    if (index < 0 || index >= count_) return 0;
    const Entry& e = entries_[std::size_t(index)];
    x = e.x, y = e.y, value = e.value;
    return 1;
}

void CPixelSort::SortRandomTie() {
    std::sort(entries_.begin(), entries_.begin() + count_, [](const Entry& a, const Entry& b) {
        if (Less(a.value, b.value)) return true;
        if (Less(b.value, a.value)) return false;
        return a.key < b.key;
    });
}

void CPixelSort::Sort() {
    std::stable_sort(entries_.begin(), entries_.begin() + count_,
                     [](const Entry& a, const Entry& b) { return Less(a.value, b.value); });
}
