// AVX2 quicksort of 32-bit floats.
//
// Long ranges are split around a pivot taken from 32 samples by a partition
// that handles 8 elements per vector compare (a compress permutation and two
// full-width stores, no branch per element); ranges of at most 256 elements
// are sorted by fixed sorting networks over up to 32 vectors. A depth budget
// hands badly split inputs to the standard sort.
//
// This file is compiled with -mavx2. Vector loads and stores are unaligned;
// partial vectors at the end of a range use masked loads and stores, so no
// element outside the caller's array is ever touched.
//
// Zeros: compare-exchanges are written so that equal inputs are swapped, not
// duplicated (the min and max instructions return their second operand for
// equal values), which keeps the result a permutation of the input bits.

#include "SortAvx2.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>

namespace lumivex::smd::detail {
namespace {

constexpr std::uint64_t kNetworkLimit = 256;  // largest range of the network sort
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------
// Constant tables

using LaneRow = std::array<std::int32_t, 8>;
using LaneTable = std::array<LaneRow, 256>;

// Row m: the lanes whose bit in m is clear in ascending order, then the lanes
// whose bit is set in descending order. Bit j of m is set when lane j is at or
// above the pivot, so the permuted vector holds the front elements first and
// the back elements, reversed, at its top.
constexpr LaneTable make_compress_permutation_table() {
    LaneTable table{};
    for (int m = 0; m < 256; ++m) {
        int out = 0;
        for (int lane = 0; lane < 8; ++lane)
            if (((m >> lane) & 1) == 0) table[m][out++] = lane;
        for (int lane = 7; lane >= 0; --lane)
            if (((m >> lane) & 1) != 0) table[m][out++] = lane;
    }
    return table;
}

// Row m: lane j is all ones when bit j of m is set.
constexpr LaneTable make_lane_mask_table() {
    LaneTable table{};
    for (int m = 0; m < 256; ++m)
        for (int lane = 0; lane < 8; ++lane) table[m][lane] = ((m >> lane) & 1) != 0 ? -1 : 0;
    return table;
}

alignas(32) constexpr LaneTable compress_permutation_table = make_compress_permutation_table();
alignas(32) constexpr LaneTable lane_mask_table = make_lane_mask_table();

[[gnu::always_inline]] inline __m256i table_row(const LaneTable& table, unsigned row) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(table[row].data()));
}

// Mask of the first `lanes` lanes (0 to 8).
[[gnu::always_inline]] inline __m256i first_lanes(std::int32_t lanes) {
    return table_row(lane_mask_table, (1u << lanes) - 1u);
}

// ---------------------------------------------------------------------------
// Compile-time loops: every vector index below is a constant, so the vector
// arrays of the networks live in registers (and spill slots), never indexed
// memory.

template <class F, std::size_t... I>
[[gnu::always_inline]] inline void static_for_impl(F&& f, std::index_sequence<I...>) {
    (f(std::integral_constant<std::size_t, I>{}), ...);
}

template <std::size_t N, class F>
[[gnu::always_inline]] inline void static_for(F&& f) {
    static_for_impl(f, std::make_index_sequence<N>{});
}

// ---------------------------------------------------------------------------
// Vector primitives

// a receives the lane-wise minima, b the maxima; equal lanes are exchanged.
[[gnu::always_inline]] inline void compare_exchange(__m256& a, __m256& b) {
    const __m256 low = _mm256_min_ps(a, b);
    const __m256 high = _mm256_max_ps(b, a);
    a = low;
    b = high;
}

// Reverses the lanes within every W-group.
template <int W>
[[gnu::always_inline]] inline __m256 reverse_groups(__m256 v) {
    if constexpr (W == 2) {
        return _mm256_permute_ps(v, 0xB1);  // 1 0 3 2
    } else if constexpr (W == 4) {
        return _mm256_permute_ps(v, 0x1B);  // 3 2 1 0
    } else {
        static_assert(W == 8);
        const __m256 r = _mm256_permute_ps(v, 0x1B);
        return _mm256_permute2f128_ps(r, r, 0x01);
    }
}

// Exchanges the lower and upper halves of every W-group.
template <int W>
[[gnu::always_inline]] inline __m256 swap_group_halves(__m256 v) {
    if constexpr (W == 2) {
        return _mm256_permute_ps(v, 0xB1);  // 1 0 3 2
    } else if constexpr (W == 4) {
        return _mm256_permute_ps(v, 0x4E);  // 2 3 0 1
    } else {
        static_assert(W == 8);
        return _mm256_permute2f128_ps(v, v, 0x01);
    }
}

// Blend mask selecting the upper half of every W-group.
template <int W>
constexpr int upper_halves() {
    if constexpr (W == 2)
        return 0xAA;
    else if constexpr (W == 4)
        return 0xCC;
    else
        return 0xF0;
}

// Compares every lane with its partner p (a permutation of v that pairs lanes
// symmetrically); the lower half of each group keeps the minima.
template <int W>
[[gnu::always_inline]] inline __m256 keep_min_low(__m256 v, __m256 p) {
    // Both instructions return p for equal lanes, so equal partners swap.
    return _mm256_blend_ps(_mm256_min_ps(v, p), _mm256_max_ps(v, p), upper_halves<W>());
}

// Lane j of every U-group against lane U - 1 - j.
template <int U>
[[gnu::always_inline]] inline __m256 mirror_step(__m256 v) {
    return keep_min_low<U>(v, reverse_groups<U>(v));
}

// Lane j of the lower half of every U-group against lane j + U/2.
template <int U>
[[gnu::always_inline]] inline __m256 half_step(__m256 v) {
    return keep_min_low<U>(v, swap_group_halves<U>(v));
}

// Merge inside each vector at width W: the mirror step, then half steps of
// decreasing width down to 2.
template <int W>
[[gnu::always_inline]] inline __m256 in_vector_merge(__m256 v) {
    v = mirror_step<W>(v);
    if constexpr (W >= 8) v = half_step<4>(v);
    if constexpr (W >= 4) v = half_step<2>(v);
    return v;
}

// Merge across the M vectors starting at First, at width W.
template <int W, std::size_t First, std::size_t M>
[[gnu::always_inline]] inline void cross_vector_merge(__m256* v) {
    if constexpr (M > 1) {
        constexpr std::size_t half = M / 2;
        static_for<half>([&](auto i) __attribute__((always_inline)) {
            v[First + half + i] = reverse_groups<W>(v[First + half + i]);
        });
        static_for<half>([&](auto i)
                             __attribute__((always_inline)) { compare_exchange(v[First + i], v[First + M - 1 - i]); });
        cross_vector_merge<W, First, half>(v);
        cross_vector_merge<W, First + half, half>(v);
    }
}

// ---------------------------------------------------------------------------
// Column networks: compare-exchange pairs of whole vectors, first index the
// smaller, in the order applied.

struct Comparator {
    std::uint8_t low;
    std::uint8_t high;
};

template <std::size_t K>
struct ColumnNetwork;

template <>
struct ColumnNetwork<1> {
    static constexpr std::array<Comparator, 0> pairs{};
};

template <>
struct ColumnNetwork<2> {
    static constexpr std::array<Comparator, 1> pairs{{{0, 1}}};
};

template <>
struct ColumnNetwork<4> {
    static constexpr std::array<Comparator, 5> pairs{{{0, 2}, {1, 3}, {0, 1}, {2, 3}, {1, 2}}};
};

template <>
struct ColumnNetwork<8> {
    static constexpr std::array<Comparator, 19> pairs{{
        {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {0, 1}, {2, 3},
        {4, 5}, {6, 7}, {2, 4}, {3, 5}, {1, 4}, {3, 6}, {1, 2}, {3, 4}, {5, 6},
    }};
};

// 60 comparators in 10 layers (one line per layer).
template <>
struct ColumnNetwork<16> {
    static constexpr std::array<Comparator, 60> pairs{{
        {0, 13},  {1, 12},  {2, 15},  {3, 14},  {4, 8},   {5, 6},   {7, 11}, {9, 10},  {0, 5},   {1, 7},
        {2, 9},   {3, 4},   {6, 13},  {8, 14},  {10, 15}, {11, 12}, {0, 1},  {2, 3},   {4, 5},   {6, 8},
        {7, 9},   {10, 11}, {12, 13}, {14, 15}, {0, 2},   {1, 3},   {4, 10}, {5, 11},  {6, 7},   {8, 9},
        {12, 14}, {13, 15}, {1, 2},   {3, 12},  {4, 6},   {5, 7},   {8, 10}, {9, 11},  {13, 14}, {1, 4},
        {2, 6},   {5, 8},   {7, 10},  {9, 13},  {11, 14}, {2, 4},   {3, 6},  {9, 12},  {11, 13}, {3, 5},
        {6, 8},   {7, 9},   {10, 12}, {3, 4},   {5, 6},   {7, 8},   {9, 10}, {11, 12}, {6, 7},   {8, 9},
    }};
};

// 185 comparators in 14 layers (one line per layer; the first four layers
// sort the groups of 16 as a hypercube). Both networks are published ones
// (Bert Dobbelaere's list of the best known sorting networks) and were
// checked on every 0-1 input.
template <>
struct ColumnNetwork<32> {
    static constexpr std::array<Comparator, 185> pairs{{
        {0, 1},   {2, 3},   {4, 5},   {6, 7},   {8, 9},   {10, 11}, {12, 13}, {14, 15}, {16, 17}, {18, 19}, {20, 21},
        {22, 23}, {24, 25}, {26, 27}, {28, 29}, {30, 31}, {0, 2},   {1, 3},   {4, 6},   {5, 7},   {8, 10},  {9, 11},
        {12, 14}, {13, 15}, {16, 18}, {17, 19}, {20, 22}, {21, 23}, {24, 26}, {25, 27}, {28, 30}, {29, 31}, {0, 4},
        {1, 5},   {2, 6},   {3, 7},   {8, 12},  {9, 13},  {10, 14}, {11, 15}, {16, 20}, {17, 21}, {18, 22}, {19, 23},
        {24, 28}, {25, 29}, {26, 30}, {27, 31}, {0, 8},   {1, 9},   {2, 10},  {3, 11},  {4, 12},  {5, 13},  {6, 14},
        {7, 15},  {16, 24}, {17, 25}, {18, 26}, {19, 27}, {20, 28}, {21, 29}, {22, 30}, {23, 31}, {0, 16},  {1, 8},
        {2, 4},   {3, 12},  {5, 10},  {6, 9},   {7, 14},  {11, 13}, {15, 31}, {17, 24}, {18, 20}, {19, 28}, {21, 26},
        {22, 25}, {23, 30}, {27, 29}, {1, 2},   {3, 5},   {4, 8},   {6, 22},  {7, 11},  {9, 25},  {10, 12}, {13, 14},
        {17, 18}, {19, 21}, {20, 24}, {23, 27}, {26, 28}, {29, 30}, {1, 17},  {2, 18},  {3, 19},  {4, 20},  {5, 10},
        {7, 23},  {8, 24},  {11, 27}, {12, 28}, {13, 29}, {14, 30}, {21, 26}, {3, 17},  {4, 16},  {5, 21},  {6, 18},
        {7, 9},   {8, 20},  {10, 26}, {11, 23}, {13, 25}, {14, 28}, {15, 27}, {22, 24}, {1, 4},   {3, 8},   {5, 16},
        {7, 17},  {9, 21},  {10, 22}, {11, 19}, {12, 20}, {14, 24}, {15, 26}, {23, 28}, {27, 30}, {2, 5},   {7, 8},
        {9, 18},  {11, 17}, {12, 16}, {13, 22}, {14, 20}, {15, 19}, {23, 24}, {26, 29}, {2, 4},   {6, 12},  {9, 16},
        {10, 11}, {13, 17}, {14, 18}, {15, 22}, {19, 25}, {20, 21}, {27, 29}, {5, 6},   {8, 12},  {9, 10},  {11, 13},
        {14, 16}, {15, 17}, {18, 20}, {19, 23}, {21, 22}, {25, 26}, {3, 5},   {6, 7},   {8, 9},   {10, 12}, {11, 14},
        {13, 16}, {15, 18}, {17, 20}, {19, 21}, {22, 23}, {24, 25}, {26, 28}, {3, 4},   {5, 6},   {7, 8},   {9, 10},
        {11, 12}, {13, 14}, {15, 16}, {17, 18}, {19, 20}, {21, 22}, {23, 24}, {25, 26}, {27, 28},
    }};
};

template <std::size_t K>
[[gnu::always_inline]] inline void column_sort(__m256* v) {
    constexpr auto& pairs = ColumnNetwork<K>::pairs;
    static_for<pairs.size()>([&](auto c) __attribute__((always_inline)) {
        compare_exchange(v[pairs[c].low], v[pairs[c].high]);
    });
}

template <int W, std::size_t K>
[[gnu::always_inline]] inline void merge_at_width(__m256* v) {
    cross_vector_merge<W, 0, K>(v);
    static_for<K>([&](auto i) __attribute__((always_inline)) { v[i] = in_vector_merge<W>(v[i]); });
}

// Sorts the 8K values of v ascending in vector order, then lane order.
template <std::size_t K>
[[gnu::always_inline]] inline void sort_vectors(__m256* v) {
    column_sort<K>(v);
    merge_at_width<2, K>(v);
    merge_at_width<4, K>(v);
    merge_at_width<8, K>(v);
}

// Network sort of n <= 8K elements. Vectors below K/2 are always complete;
// the others are read and written through lane masks, their empty lanes
// filled with +infinity, which the network carries to the top.
template <std::size_t K>
void sort_block(float* first, std::int32_t n) {
    __m256 v[K];
    __m256i masks[K];
    const __m256 infinity = _mm256_set1_ps(kInfinity);
    static_for<K>([&](auto i) __attribute__((always_inline)) {
        if constexpr (decltype(i)::value < K / 2) {
            v[i] = _mm256_loadu_ps(first + 8 * i);
        } else {
            const std::int32_t lanes = std::clamp(n - static_cast<std::int32_t>(8 * i), 0, 8);
            masks[i] = first_lanes(lanes);
            // A vector wholly past the end is not even addressed.
            v[i] = lanes == 0 ? infinity
                              : _mm256_blendv_ps(infinity, _mm256_maskload_ps(first + 8 * i, masks[i]),
                                                 _mm256_castsi256_ps(masks[i]));
        }
    });
    sort_vectors<K>(v);
    static_for<K>([&](auto i) __attribute__((always_inline)) {
        if constexpr (decltype(i)::value < K / 2) {
            _mm256_storeu_ps(first + 8 * i, v[i]);
        } else {
            if (n > static_cast<std::int32_t>(8 * i)) _mm256_maskstore_ps(first + 8 * i, masks[i], v[i]);
        }
    });
}

[[gnu::always_inline]] inline float lane0(__m256 v) { return _mm256_cvtss_f32(v); }

[[gnu::always_inline]] inline float lane7(__m256 v) {
    const __m128 high = _mm256_extractf128_ps(v, 1);
    return _mm_cvtss_f32(_mm_permute_ps(high, 0x03));
}

[[gnu::always_inline]] inline float horizontal_min(__m256 v) {
    __m128 m = _mm_min_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    m = _mm_min_ps(m, _mm_movehl_ps(m, m));
    m = _mm_min_ss(m, _mm_shuffle_ps(m, m, 0x01));
    return _mm_cvtss_f32(m);
}

[[gnu::always_inline]] inline float horizontal_max(__m256 v) {
    __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 0x01));
    return _mm_cvtss_f32(m);
}

// ---------------------------------------------------------------------------
// Partition

struct PartitionState {
    float* data;
    std::uint64_t store;  // next front slot
    std::uint64_t gap;    // distance from the front store to the back store
    __m256 pivot;
    __m256 minimum;
    __m256 maximum;
};

// Writes the front lanes of v at data[store ...] and its back lanes at the top
// of the unfinished region; the surplus lanes of both stores land on slots
// that later stores overwrite.
[[gnu::always_inline]] inline void partition_vector(PartitionState& s, __m256 v) {
    const unsigned mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(v, s.pivot, _CMP_GE_OQ)));
    const __m256 packed = _mm256_permutevar8x32_ps(v, table_row(compress_permutation_table, mask));
    _mm256_storeu_ps(s.data + s.store, packed);
    _mm256_storeu_ps(s.data + s.store + s.gap, packed);
    s.gap -= 8;  // wraps after the last vector; no store follows then
    s.store += 8 - static_cast<std::uint64_t>(_mm_popcnt_u32(mask));
    s.minimum = _mm256_min_ps(v, s.minimum);
    s.maximum = _mm256_max_ps(v, s.maximum);
}

}  // namespace

// ---------------------------------------------------------------------------

std::uint64_t move_nans_to_end(float* data, std::uint64_t count) {
    std::uint64_t low = 0;
    // Arrays without NaN cost one read-only pass.
    for (; low + 8 <= count; low += 8) {
        const __m256 v = _mm256_loadu_ps(data + low);
        if (_mm256_movemask_ps(_mm256_cmp_ps(v, v, _CMP_UNORD_Q)) != 0) break;
    }
    std::uint64_t high = count;
    for (;;) {
        while (low < high && !std::isnan(data[low])) ++low;
        while (low < high && std::isnan(data[high - 1])) --high;
        if (low == high) return low;
        // data[low] is NaN and data[high - 1] a number with high - 1 > low.
        std::swap(data[low], data[high - 1]);
        ++low;
        --high;
    }
}

void sort_small_range(float* first, std::int32_t n) {
    std::int32_t k = 32;
    while (k > 1 && 2 * n <= 8 * k) k /= 2;
    switch (k) {
        case 1: sort_block<1>(first, n); break;
        case 2: sort_block<2>(first, n); break;
        case 4: sort_block<4>(first, n); break;
        case 8: sort_block<8>(first, n); break;
        case 16: sort_block<16>(first, n); break;
        default: sort_block<32>(first, n); break;
    }
}

pivot_choice pivot_of_flat_range(const float* data, float common, std::uint64_t left, std::uint64_t right) {
    const __m256 c = _mm256_set1_ps(common);
    std::uint64_t i = left;
    // First element unequal to common: whole vectors while one starts at or
    // below right - 8, then single elements.
    while (i + 8 <= right && _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(data + i), c, _CMP_NEQ_UQ)) == 0) i += 8;
    while (i <= right && data[i] == common) ++i;
    if (i > right) return {all_equal, common};

    const float other = data[i];
    const __m256 o = _mm256_set1_ps(other);
    // First element equal to neither: vectors of which every lane is common
    // or other are passed over.
    while (i + 8 <= right) {
        const __m256 v = _mm256_loadu_ps(data + i);
        const __m256 known = _mm256_or_ps(_mm256_cmp_ps(v, c, _CMP_EQ_OQ), _mm256_cmp_ps(v, o, _CMP_EQ_OQ));
        if (_mm256_movemask_ps(known) != 0xFF) break;
        i += 8;
    }
    while (i <= right && (data[i] == common || data[i] == other)) ++i;
    if (i > right) return {two_values, common > other ? common : other};

    const float third = data[i];
    return {ordinary, std::max(std::min(other, third), std::min(std::max(other, third), common))};
}

pivot_choice choose_pivot(const float* data, std::uint64_t left, std::uint64_t right) {
    const std::uint64_t delta = (right - left - 8) / 4;
    __m256 samples[4] = {
        _mm256_loadu_ps(data + left),
        _mm256_loadu_ps(data + left + delta),
        _mm256_loadu_ps(data + left + 2 * delta),
        _mm256_loadu_ps(data + left + 3 * delta),
    };
    sort_vectors<4>(samples);
    const float smallest = lane0(samples[0]);
    const float largest = lane7(samples[3]);
    const float middle = lane0(samples[2]);  // rank 16 of 0 ... 31
    if (smallest == largest) return pivot_of_flat_range(data, middle, left, right);
    // With the smallest sample as pivot nothing would fall below it; the
    // float just above sends every copy of it to the front instead.
    if (middle == smallest) return {ordinary, std::nextafter(middle, kInfinity)};
    return {ordinary, middle};
}

std::uint64_t partition_around_pivot(float* data, std::uint64_t left, std::uint64_t end, float pivot, float& smallest,
                                     float& biggest) {
    // Scalar steps until the range is a whole number of vectors.
    for (std::uint64_t steps = (end - left) % 8; steps > 0; --steps) {
        const float x = data[left];
        if (x < smallest) smallest = x;
        if (biggest < x) biggest = x;
        if (x < pivot) {
            ++left;
        } else {
            data[left] = data[end - 1];
            --end;
            data[end] = x;
        }
    }

    PartitionState s{
        data, left, (end - left) - 8, _mm256_set1_ps(pivot), _mm256_set1_ps(smallest), _mm256_set1_ps(biggest)};

    // Up to three vectors set aside so that the rest is a multiple of four.
    const std::uint64_t extra = ((end - left) / 8) % 4;
    __m256 aside[3];
    for (std::uint64_t e = 0; e < extra; ++e) aside[e] = _mm256_loadu_ps(data + left + 8 * e);
    left += 8 * extra;

    // 64 elements held in registers make room: every store below lands on
    // slots that have already been read.
    const __m256 front0 = _mm256_loadu_ps(data + left);
    const __m256 front1 = _mm256_loadu_ps(data + left + 8);
    const __m256 front2 = _mm256_loadu_ps(data + left + 16);
    const __m256 front3 = _mm256_loadu_ps(data + left + 24);
    const __m256 back0 = _mm256_loadu_ps(data + end - 32);
    const __m256 back1 = _mm256_loadu_ps(data + end - 24);
    const __m256 back2 = _mm256_loadu_ps(data + end - 16);
    const __m256 back3 = _mm256_loadu_ps(data + end - 8);
    left += 32;
    end -= 32;

    while (left != end) {
        const std::uint64_t free_left = left - s.store;
        const std::uint64_t free_right = s.store + s.gap + 8 - end;
        __m256 v0, v1, v2, v3;
        // Read from the side with less free room.
        if (free_right < free_left) {
            end -= 32;
            v0 = _mm256_loadu_ps(data + end);
            v1 = _mm256_loadu_ps(data + end + 8);
            v2 = _mm256_loadu_ps(data + end + 16);
            v3 = _mm256_loadu_ps(data + end + 24);
            if (end - left >= 32) {
                _mm_prefetch(reinterpret_cast<const char*>(data + end - 32), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(data + end - 16), _MM_HINT_T0);
            }
        } else {
            v0 = _mm256_loadu_ps(data + left);
            v1 = _mm256_loadu_ps(data + left + 8);
            v2 = _mm256_loadu_ps(data + left + 16);
            v3 = _mm256_loadu_ps(data + left + 24);
            left += 32;
            if (end - left >= 32) {
                _mm_prefetch(reinterpret_cast<const char*>(data + left), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(data + left + 16), _MM_HINT_T0);
            }
        }
        partition_vector(s, v0);
        partition_vector(s, v1);
        partition_vector(s, v2);
        partition_vector(s, v3);
    }

    partition_vector(s, front0);
    partition_vector(s, front1);
    partition_vector(s, front2);
    partition_vector(s, front3);
    partition_vector(s, back0);
    partition_vector(s, back1);
    partition_vector(s, back2);
    partition_vector(s, back3);
    for (std::uint64_t e = 0; e < extra; ++e) partition_vector(s, aside[e]);

    smallest = horizontal_min(s.minimum);
    biggest = horizontal_max(s.maximum);
    return s.store;
}

void sort_float_range(float* data, std::uint64_t left, std::uint64_t right, std::uint64_t budget) {
    if (budget == 0) {
        std::sort(data + left, data + right + 1);
        return;
    }
    const std::uint64_t n = right - left + 1;
    if (n <= kNetworkLimit) {
        sort_small_range(data + left, static_cast<std::int32_t>(n));
        return;
    }
    const pivot_choice choice = choose_pivot(data, left, right);
    if (choice.kind == all_equal) return;

    float smallest = kInfinity;
    float biggest = -kInfinity;
    const std::uint64_t split = partition_around_pivot(data, left, right + 1, choice.value, smallest, biggest);
    if (choice.kind == two_values) return;

    // A side is skipped when it is empty or holds only the pivot value.
    if (choice.value != smallest) sort_float_range(data, left, split - 1, budget - 1);
    if (choice.value != biggest) sort_float_range(data, split, right, budget - 1);
}

void sort_floats(float* data, std::uint64_t count) {
    if (count <= 1) return;
    const std::uint64_t numbers = move_nans_to_end(data, count);
    if (numbers <= 1) return;
    const std::uint64_t budget = 2 * static_cast<std::uint64_t>(std::log2(static_cast<double>(numbers)));
    sort_float_range(data, 0, numbers - 1, budget);
}

}  // namespace lumivex::smd::detail
