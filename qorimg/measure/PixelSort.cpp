// Keys come from one generator per thread: the bins of the equalisation
// are filled on several threads at once, and a shared generator would be a
// data race (and a lock on every pixel).
#include "qorimg/PixelSort.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Keys are the generator's outputs as they stand: its modulus keeps them
// below 2^31, and TakeKeys and KeyAfter step through the same sequence.
static_assert(std::minstd_rand::multiplier == 48271 && std::minstd_rand::increment == 0 &&
              std::minstd_rand::modulus == 2147483647);
constexpr std::uint64_t kMultiplier = std::minstd_rand::multiplier, kModulus = std::minstd_rand::modulus;

std::minstd_rand& Generator() {
    thread_local std::minstd_rand generator{std::random_device{}()};
    return generator;
}

bool Less(float a, float b) noexcept { return std::isnan(b) ? !std::isnan(a) : a < b; }

}  // namespace

void CPixelSort::SeedThread(std::uint32_t seed) { Generator().seed(seed); }

std::int32_t CPixelSort::KeyAfter(std::int32_t key, std::uint64_t steps) noexcept {
    std::uint64_t factor = 1, base = kMultiplier;
    for (; steps; steps >>= 1, base = base * base % kModulus)
        if (steps & 1) factor = factor * base % kModulus;
    return std::int32_t(std::uint64_t(std::uint32_t(key)) * factor % kModulus);
}

static_assert(CPixelSort::NextKey(1) == 48271 && CPixelSort::NextKey(2147483646) == 2147483647 - 48271);

std::int32_t CPixelSort::TakeKeys(std::uint64_t count) {
    if (count == 0) return 0;
    std::minstd_rand& g = Generator();
    const std::int32_t first = std::int32_t(g() & 0x7fffffff);
    // A state in 1 .. modulus - 1 is taken as it is by seed().
    g.seed(std::uint32_t(KeyAfter(first, count - 1)));
    return first;
}

void CPixelSort::Allocate(int capacity) {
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
    entries_[std::size_t(count_++)] = Entry{x, y, value, float(std::int32_t(Generator()() & 0x7fffffff))};
}

int CPixelSort::Get(int index, int& x, int& y, float& value) const {
    if (index < 0 || index >= capacity_) return 0;
    const Entry& e = entries_[std::size_t(index)];
    x = e.x, y = e.y, value = e.value;
    return 1;
}

// Keys of float precision can repeat; equal keys keep the order added, so
// the comparison stays a strict weak order.
void CPixelSort::SortRandomTie() {
    std::stable_sort(entries_.begin(), entries_.begin() + count_, [](const Entry& a, const Entry& b) {
        if (Less(a.value, b.value)) return true;
        if (Less(b.value, a.value)) return false;
        return a.key < b.key;
    });
}

void CPixelSort::SortByValue() {
    std::stable_sort(entries_.begin(), entries_.begin() + count_,
                     [](const Entry& a, const Entry& b) { return Less(a.value, b.value); });
}
