// The sort's inner steps, called directly: pivot selection on inputs whose
// samples are known, the partition, and the depth budget's fallback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "SortAvx2.h"
#include "SortCheck.h"

namespace {

namespace detail = lumivex::smd::detail;
using lumivex::smd::test::Bits;
using lumivex::smd::test::CpuHasAvx2;
using lumivex::smd::test::IsSortedFormOf;

class SortKernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CpuHasAvx2()) GTEST_SKIP() << "the processor has no AVX2";
    }
};

// The pivot rule computed independently: the 32 samples are the runs of 8
// at left, left + d, left + 2d and left + 3d with d = (right - left - 8) / 4;
// rank 16 of them is the pivot, moved one float up when it equals the
// smallest sample.
float ExpectedOrdinaryPivot(const std::vector<float>& v) {
    const std::size_t right = v.size() - 1;
    const std::size_t d = (right - 8) / 4;
    std::vector<float> samples;
    for (std::size_t run = 0; run < 4; ++run)
        for (std::size_t k = 0; k < 8; ++k) samples.push_back(v[run * d + k]);
    std::sort(samples.begin(), samples.end());
    if (samples[16] == samples[0]) return std::nextafter(samples[16], std::numeric_limits<float>::infinity());
    return samples[16];
}

TEST_F(SortKernelTest, PivotChoice) {
    struct Case {
        const char* name;
        std::vector<float> input;
        std::int32_t kind;
        float value;
    };
    std::vector<Case> cases;
    {
        std::vector<float> v(1002, 3.0f);  // samples all 3.0; one other value, larger
        for (std::size_t i : {100, 300, 600, 990}) v[i] = 8.0f;
        cases.push_back({"3.0 with 8.0 outside the samples", v, detail::two_values, 8.0f});
    }
    {
        std::vector<float> v(1002, 8.0f);  // the other value is smaller
        v[999] = 3.0f;
        cases.push_back({"8.0 with 3.0 near the end", v, detail::two_values, 8.0f});
    }
    {
        std::vector<float> v(1002, 5.0f);  // median of 5, 1 and 9
        v[100] = 1.0f;
        v[900] = 9.0f;
        cases.push_back({"5.0 with 1.0 and 9.0", v, detail::ordinary, 5.0f});
    }
    {
        std::vector<float> v(1002, 2.0f);  // median of 2, 7 and 4
        v[100] = 7.0f;
        v[1001] = 4.0f;
        cases.push_back({"2.0 with 7.0 and 4.0 last", v, detail::ordinary, 4.0f});
    }
    {
        std::vector<float> v(1000, 0.0f);  // 24 zero samples: rank 16 is the smallest
        for (std::size_t i = 700; i < 1000; ++i) v[i] = 1.0f + 8.0f * static_cast<float>(i - 700) / 299.0f;
        cases.push_back({"zeros then 1 to 9", v, detail::ordinary, std::numeric_limits<float>::denorm_min()});
    }
    {
        std::vector<float> v(300, -2.5f);
        cases.push_back({"constant", v, detail::all_equal, -2.5f});
    }
    std::mt19937 rng(5);
    for (std::size_t n : {257, 258, 1000, 4099}) {
        std::vector<float> v(n);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (float& x : v) x = d(rng);
        cases.push_back({"random", v, detail::ordinary, ExpectedOrdinaryPivot(v)});
        for (float& x : v) x = rng() % 2 ? 1.5f : 6.0f;  // two values, samples differ
        cases.push_back({"random two values", v, detail::ordinary, ExpectedOrdinaryPivot(v)});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", n = " + std::to_string(c.input.size()));
        const detail::pivot_choice got = detail::choose_pivot(c.input.data(), 0, c.input.size() - 1);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(Bits(got.value), Bits(c.value)) << got.value << " against " << c.value;
    }
}

// The pivot depends only on [left, right], wherever that range lies.
TEST_F(SortKernelTest, PivotOfAnInnerRange) {
    std::vector<float> v(2000, 1.0f);  // outside the range: a different value
    for (std::size_t i = 500; i < 1502; ++i) v[i] = 3.0f;
    v[600] = 8.0f;
    EXPECT_EQ(detail::choose_pivot(v.data(), 500, 1501).kind, detail::two_values);
    EXPECT_EQ(detail::choose_pivot(v.data(), 500, 1501).value, 8.0f);
    v[600] = 3.0f;
    EXPECT_EQ(detail::choose_pivot(v.data(), 500, 1501).kind, detail::all_equal);
}

// Elements below the pivot come first, then those at or above it; the split
// is their boundary; smallest and biggest take in the range's extremes.
TEST_F(SortKernelTest, PartitionSplitsAroundThePivot) {
    std::mt19937 rng(17);
    std::vector<std::size_t> sizes;
    for (std::size_t n = 257; n <= 300; ++n) sizes.push_back(n);  // every pre-step and set-aside count
    for (std::size_t n : {1000, 4099, 65541}) sizes.push_back(n);

    constexpr std::size_t kOffset = 13;  // the range starts inside a larger array
    for (std::size_t n : sizes) {
        for (float pivot : {-0.5f, 0.0f, 0.999f, 2.0f}) {
            SCOPED_TRACE("n = " + std::to_string(n) + ", pivot = " + std::to_string(pivot));
            std::vector<float> all(n + 2 * kOffset, 77.0f);
            std::uniform_real_distribution<float> d(-1.0f, 1.0f);
            for (std::size_t i = kOffset; i < kOffset + n; ++i) all[i] = rng() % 5 == 0 ? pivot : d(rng);
            const std::vector<float> before(all.begin() + kOffset, all.begin() + kOffset + n);

            float smallest = std::numeric_limits<float>::infinity();
            float biggest = 0.25f;  // larger than nothing in some ranges: stays when so
            const std::uint64_t split =
                detail::partition_around_pivot(all.data(), kOffset, kOffset + n, pivot, smallest, biggest);

            const auto below = static_cast<std::size_t>(
                std::count_if(before.begin(), before.end(), [&](float x) { return x < pivot; }));
            ASSERT_EQ(split, kOffset + below);
            for (std::size_t i = kOffset; i < kOffset + n; ++i) ASSERT_EQ(all[i] < pivot, i < split) << "index " << i;
            for (std::size_t i = 0; i < kOffset; ++i) {
                ASSERT_EQ(all[i], 77.0f);
                ASSERT_EQ(all[kOffset + n + i], 77.0f);
            }
            EXPECT_EQ(smallest, *std::min_element(before.begin(), before.end()));
            EXPECT_EQ(biggest, std::max(0.25f, *std::max_element(before.begin(), before.end())));

            // The same elements, in any order.
            std::vector<float> after(all.begin() + kOffset, all.begin() + kOffset + n);
            std::vector<float> expected = before;
            std::sort(after.begin(), after.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_TRUE(IsSortedFormOf(expected, after.data(), n));
        }
    }
}

// With the budget spent the standard sort finishes the range; small budgets
// mix partitions and that fallback.
TEST_F(SortKernelTest, DepthBudgetFallback) {
    std::mt19937 rng(23);
    for (std::uint64_t budget : {0, 1, 2, 3}) {
        for (std::size_t n : {2, 200, 257, 1000, 50000}) {
            SCOPED_TRACE("budget = " + std::to_string(budget) + ", n = " + std::to_string(n));
            std::vector<float> v(n + 2, -99.0f);
            std::uniform_int_distribution<int> d(-500, 500);
            for (std::size_t i = 1; i <= n; ++i) v[i] = static_cast<float>(d(rng)) / 8.0f;
            const std::vector<float> input(v.begin() + 1, v.end() - 1);
            detail::sort_float_range(v.data(), 1, n, budget);
            EXPECT_TRUE(IsSortedFormOf(input, v.data() + 1, n));
            EXPECT_EQ(v.front(), -99.0f);
            EXPECT_EQ(v.back(), -99.0f);
        }
    }
}

}  // namespace
