// Internal interface of the AVX2 float sort. Everything declared here is
// compiled for AVX2 and must only be called on processors that have it.
// Only qorsmd.cpp (the export) and the white-box tests include this file.
#pragma once

#include <cstdint>

namespace lumivex::smd::detail {

// Result of pivot selection for a range of more than 256 elements.
enum pivot_kind : std::int32_t {
    ordinary = 0,    // partition and recurse
    all_equal = 1,   // every element has one value: nothing to do
    two_values = 2,  // exactly two distinct values: one partition finishes it
};

struct pivot_choice {
    std::int32_t kind;
    float value;
};

// The whole sort: NaN elements are moved to the end (their order there is
// unspecified), the numbers before them are sorted ascending.
void sort_floats(float* data, std::uint64_t count);

// Moves every NaN to the end of data[0, count) without changing the bit
// pattern of any element; returns the number of non-NaN elements, which now
// come first.
std::uint64_t move_nans_to_end(float* data, std::uint64_t count);

// Sorts the inclusive range data[left] ... data[right] (no NaN). After
// `budget` levels of partitioning the standard sort takes over.
void sort_float_range(float* data, std::uint64_t left, std::uint64_t right, std::uint64_t budget);

// Sorts n <= 256 elements starting at first with a fixed sorting network;
// nothing at first[n] or beyond is read or written.
void sort_small_range(float* first, std::int32_t n);

// Pivot of the inclusive range [left, right], right - left >= 256.
pivot_choice choose_pivot(const float* data, std::uint64_t left, std::uint64_t right);

// Pivot when all 32 samples equal `common`: scans the range for a second and
// a third value.
pivot_choice pivot_of_flat_range(const float* data, float common, std::uint64_t left, std::uint64_t right);

// Partitions [left, end) (end - left > 256) into elements below pivot
// followed by elements at or above it; returns the index of the first of the
// latter. smallest and biggest are combined with the range's minimum and
// maximum.
std::uint64_t partition_around_pivot(float* data, std::uint64_t left, std::uint64_t end, float pivot, float& smallest,
                                     float& biggest);

}  // namespace lumivex::smd::detail
