// Helpers of the float sort tests: the standard-sort oracle and arrays fenced
// by inaccessible pages.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

namespace lumivex::smd::test {

inline bool CpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

inline std::uint32_t Bits(float x) { return std::bit_cast<std::uint32_t>(x); }

inline std::string Describe(float x) {
    std::ostringstream out;
    out << x << " (0x" << std::hex << Bits(x) << ")";
    return out.str();
}

// Checks that actual[0, n) is the sorted form of input: the numbers in the
// order std::sort gives them (zeros of either sign count as equal), then the
// NaNs, with every bit pattern of the input present exactly as often.
inline ::testing::AssertionResult IsSortedFormOf(const std::vector<float>& input, const float* actual, std::size_t n) {
    if (input.size() != n) return ::testing::AssertionFailure() << "size mismatch";
    std::vector<float> numbers;
    numbers.reserve(n);
    for (float x : input)
        if (!std::isnan(x)) numbers.push_back(x);
    std::sort(numbers.begin(), numbers.end());

    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const float want = numbers[i];
        const float got = actual[i];
        if (Bits(want) != Bits(got) && !(want == 0.0f && got == 0.0f))
            return ::testing::AssertionFailure()
                   << "index " << i << " of " << n << ": " << Describe(got) << ", expected " << Describe(want);
    }
    for (std::size_t i = numbers.size(); i < n; ++i)
        if (!std::isnan(actual[i]))
            return ::testing::AssertionFailure() << "index " << i << " of " << n << ": " << Describe(actual[i])
                                                 << ", expected a NaN (there are " << numbers.size() << " numbers)";

    std::vector<std::uint32_t> in_bits(n), out_bits(n);
    for (std::size_t i = 0; i < n; ++i) {
        in_bits[i] = Bits(input[i]);
        out_bits[i] = Bits(actual[i]);
    }
    std::sort(in_bits.begin(), in_bits.end());
    std::sort(out_bits.begin(), out_bits.end());
    const auto diff = std::mismatch(in_bits.begin(), in_bits.end(), out_bits.begin());
    if (diff.first != in_bits.end())
        return ::testing::AssertionFailure()
               << "the result is not a permutation of the input: bit pattern 0x" << std::hex << *diff.first
               << " (input) against 0x" << *diff.second << " (result)";
    return ::testing::AssertionSuccess();
}

// `count` floats placed flush against an inaccessible page, before or after
// them, so that any access across that edge faults. The other pages are
// readable and, unless made read-only, writable.
class FencedFloats {
public:
    enum class Edge { kBefore, kAfter };

    FencedFloats(std::size_t count, Edge edge) {
        page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t bytes = count * sizeof(float);
        body_ = (bytes + page_ - 1) / page_ * page_;
        size_ = body_ + 2 * page_;
        void* map = ::mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) return;
        base_ = static_cast<char*>(map);
        if (body_ > 0 && ::mprotect(base_ + page_, body_, PROT_READ | PROT_WRITE) != 0) return;
        char* start = edge == Edge::kBefore ? base_ + page_ : base_ + page_ + body_ - bytes;
        data_ = reinterpret_cast<float*>(start);
    }

    ~FencedFloats() {
        if (base_ != nullptr) ::munmap(base_, size_);
    }

    FencedFloats(const FencedFloats&) = delete;
    FencedFloats& operator=(const FencedFloats&) = delete;

    float* data() const { return data_; }
    bool ok() const { return data_ != nullptr; }

    void Fill(const std::vector<float>& values) { std::copy(values.begin(), values.end(), data_); }

    // Forbids writes to the array (reads stay allowed).
    bool MakeReadOnly() { return body_ == 0 || ::mprotect(base_ + page_, body_, PROT_READ) == 0; }

private:
    std::size_t page_ = 0;
    std::size_t body_ = 0;
    std::size_t size_ = 0;
    char* base_ = nullptr;
    float* data_ = nullptr;
};

}  // namespace lumivex::smd::test
