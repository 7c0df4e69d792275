// The exported float sort, loaded the way the processing library loads it:
// the program does not link qorsmd, it opens it with dlopen and looks the
// sort up by its undecorated name. Results are compared with std::sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "qorsmd/QorSmd.h"
#include "SortCheck.h"

namespace {

using lumivex::smd::SortFloatFunction;
using lumivex::smd::SortLibrary;
using lumivex::smd::test::Bits;
using lumivex::smd::test::CpuHasAvx2;
using lumivex::smd::test::FencedFloats;
using lumivex::smd::test::IsSortedFormOf;

constexpr float kInf = std::numeric_limits<float>::infinity();

class SortTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_ = std::make_unique<SortLibrary>(QORSMD_LIBRARY_PATH); }
    static void TearDownTestSuite() { library_.reset(); }

    void SetUp() override {
        if (!CpuHasAvx2()) GTEST_SKIP() << "the processor has no AVX2";
        ASSERT_TRUE(*library_) << library_->error();
        sort_ = library_->function();
    }

    // Sorts a copy of input placed between guard elements and checks the
    // guards and the result.
    void ExpectSorted(const std::vector<float>& input) {
        constexpr std::size_t kGuard = 16;
        constexpr std::uint32_t kGuardBits = 0x7fa5a5a5;  // a signalling NaN nobody produces
        std::vector<std::uint32_t> buffer(input.size() + 2 * kGuard, kGuardBits);
        float* data = reinterpret_cast<float*>(buffer.data()) + kGuard;
        std::copy(input.begin(), input.end(), data);
        sort_(data, input.size());
        for (std::size_t i = 0; i < kGuard; ++i) {
            ASSERT_EQ(buffer[i], kGuardBits) << "guard " << kGuard - i << " before the array changed";
            ASSERT_EQ(buffer[kGuard + input.size() + i], kGuardBits) << "guard " << i << " after the array changed";
        }
        EXPECT_TRUE(IsSortedFormOf(input, data, input.size()));
    }

    static inline std::unique_ptr<SortLibrary> library_;
    SortFloatFunction sort_ = nullptr;
};

// ---------------------------------------------------------------------------

TEST_F(SortTest, LibraryLoadsAndExportsTheUndecoratedName) {
    void* handle = ::dlopen(QORSMD_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(::dlsym(handle, "qsort_float_avx2"), reinterpret_cast<void*>(sort_));
    ::dlclose(handle);

    // By bare file name (the test runs with the library folder on the
    // loader's search path), and from the folder of a loaded module.
    SortLibrary by_name;
    ASSERT_TRUE(by_name) << by_name.error();
    EXPECT_EQ(by_name.function(), sort_);
    SortLibrary next_to = SortLibrary::NextTo(reinterpret_cast<const void*>(sort_));
    ASSERT_TRUE(next_to) << next_to.error();
    EXPECT_EQ(next_to.function(), sort_);

    SortLibrary missing("libqorsmd-no-such-library.so");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.function(), nullptr);
    EXPECT_FALSE(missing.error().empty());
    SortLibrary nowhere = SortLibrary::NextTo(nullptr);
    EXPECT_FALSE(nowhere);
    EXPECT_FALSE(nowhere.error().empty());

    SortLibrary moved(std::move(by_name));
    EXPECT_EQ(moved.function(), sort_);
    EXPECT_EQ(by_name.function(), nullptr);  // NOLINT(bugprone-use-after-move): the moved-from state is defined
}

// ---------------------------------------------------------------------------
// Input shapes at sizes around every threshold of the algorithm: one vector
// (8), the network sizes (16 ... 256), the partition's scalar pre-steps and
// set-aside vectors (257 ... 300), and large inputs.

struct Shape {
    const char* name;
    std::function<std::vector<float>(std::size_t, std::mt19937&)> make;
};

std::vector<float> Generate(std::size_t n, const std::function<float(std::size_t)>& f) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = f(i);
    return v;
}

float RandomFiniteOrInfinite(std::mt19937& rng) {
    for (;;) {
        const float x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (!std::isnan(x)) return x;  // every magnitude: subnormals, zeros, infinities
    }
}

const Shape kShapes[] = {
    {"random_bits",
     [](std::size_t n, std::mt19937& rng) {
         return Generate(n, [&](std::size_t) { return RandomFiniteOrInfinite(rng); });
     }},
    {"random_uniform",
     [](std::size_t n, std::mt19937& rng) {
         std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
         return Generate(n, [&](std::size_t) { return d(rng); });
     }},
    {"few_distinct",
     [](std::size_t n, std::mt19937& rng) {
         return Generate(n, [&](std::size_t) { return static_cast<float>(rng() % 8); });
     }},
    {"ascending",
     [](std::size_t n, std::mt19937&) { return Generate(n, [](std::size_t i) { return static_cast<float>(i); }); }},
    {"descending", [](std::size_t n,
                      std::mt19937&) { return Generate(n, [n](std::size_t i) { return static_cast<float>(n - i); }); }},
    {"organ_pipe",
     [](std::size_t n, std::mt19937&) {
         return Generate(n, [n](std::size_t i) { return static_cast<float>(i < n / 2 ? i : n - 1 - i); });
     }},
    {"sawtooth", [](std::size_t n,
                    std::mt19937&) { return Generate(n, [](std::size_t i) { return static_cast<float>(i % 97); }); }},
    {"all_equal", [](std::size_t n, std::mt19937&) { return std::vector<float>(n, 42.5f); }},
    {"two_values",
     [](std::size_t n, std::mt19937& rng) {
         return Generate(n, [&](std::size_t) { return rng() % 2 ? 7.25f : -3.5f; });
     }},
    // One value with a few others scattered, so the samples are all equal.
    {"rare_others",
     [](std::size_t n, std::mt19937& rng) {
         std::vector<float> v(n, 3.0f);
         for (std::size_t k = 0; k < n / 300 + 1 && n > 0; ++k) v[rng() % n] = k % 2 ? 8.0f : 1.0f;
         return v;
     }},
    {"signed_zeros",
     [](std::size_t n, std::mt19937& rng) {
         const float values[] = {-0.0f, 0.0f, -0.0f, 0.0f, -1.0f, 1.0f};
         return Generate(n, [&](std::size_t) { return values[rng() % 6]; });
     }},
    {"infinities",
     [](std::size_t n, std::mt19937& rng) {
         std::uniform_real_distribution<float> d(-1.0f, 1.0f);
         return Generate(n, [&](std::size_t) {
             const unsigned r = rng() % 4;
             return r == 0 ? kInf : r == 1 ? -kInf : d(rng);
         });
     }},
    {"ascending_with_infinite_tail",
     [](std::size_t n, std::mt19937&) {
         return Generate(n, [n](std::size_t i) { return i + 40 >= n ? kInf : static_cast<float>(i) - 1e4f; });
     }},
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class SortShapeTest : public SortTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(SortShapeTest, MatchesStandardSortAroundEveryThreshold) {
    const std::size_t sizes[] = {0,   1,   2,   3,   7,   8,    9,    15,   16,   17,    31,     32,  33,
                                 63,  64,  65,  127, 128, 129,  255,  256,  257,  258,   263,    264, 280,
                                 289, 300, 511, 512, 513, 1000, 1002, 1031, 4099, 65541, 1000000};
    std::mt19937 rng(20240611);
    for (std::size_t n : sizes) {
        SCOPED_TRACE("n = " + std::to_string(n));
        ExpectSorted(GetParam().make(n, rng));
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SortShapeTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& shape) { return std::string(shape.param.name); });

TEST_F(SortTest, EverySizeUpTo300) {
    std::mt19937 rng(7);
    for (std::size_t n = 0; n <= 300; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        for (int round = 0; round < 4; ++round) {
            ExpectSorted(kShapes[0].make(n, rng));  // random bits
            ExpectSorted(kShapes[8].make(n, rng));  // two values
        }
        if (HasFailure()) return;
    }
}

// A comparator network sorts every input when it sorts every input of zeros
// and ones; up to 20 elements (the one-, two- and part of the four-vector
// networks) all of them are tried.
TEST_F(SortTest, EveryZeroOneInputOfUpTo20Elements) {
    std::vector<float> data;
    for (std::size_t n = 2; n <= 20; ++n) {
        data.resize(n);
        for (std::uint32_t pattern = 0; pattern < (1u << n); ++pattern) {
            for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<float>((pattern >> i) & 1);
            sort_(data.data(), n);
            const std::size_t zeros = n - static_cast<std::size_t>(std::popcount(pattern));
            for (std::size_t i = 0; i < n; ++i) {
                if (data[i] != (i < zeros ? 0.0f : 1.0f)) {
                    FAIL() << "n = " << n << ", input bits 0x" << std::hex << pattern << ": index " << std::dec << i
                           << " holds " << data[i];
                }
            }
        }
    }
}

// Examples built so that the 32 samples (runs of 8 at four evenly spaced
// places) miss the odd values.
TEST_F(SortTest, RangesWhoseSamplesAreAllEqual) {
    struct Case {
        const char* name;
        std::vector<float> input;
    };
    std::vector<float> two(1002, 3.0f);
    for (std::size_t i : {100, 300, 600, 990}) two[i] = 8.0f;
    std::vector<float> three(1002, 5.0f);
    three[100] = 1.0f;
    three[900] = 9.0f;
    std::vector<float> zeros(1000, 0.0f);
    for (std::size_t i = 700; i < 1000; ++i) zeros[i] = 1.0f + 8.0f * static_cast<float>(i - 700) / 299.0f;
    std::vector<float> lower_other(5000, 8.0f);
    lower_other[4999] = 3.0f;  // past the last vector the flat scan reads whole

    const Case cases[] = {
        {"two values", two}, {"three values", three}, {"zeros then 1 to 9", zeros}, {"other value last", lower_other}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSorted(c.input);
    }
}

// The array is read and written only inside [data, data + count): each array
// is placed flush against an inaccessible page on one side, then the other.
TEST_F(SortTest, NeverTouchesMemoryOutsideTheArray) {
    std::mt19937 rng(99);
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 300; ++n) sizes.push_back(n);
    for (std::size_t n : {511, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 4099, 100003}) sizes.push_back(n);

    for (std::size_t n : sizes) {
        for (const Shape* shape : {&kShapes[0], &kShapes[8], &kShapes[9]}) {
            const std::vector<float> input = shape->make(n, rng);
            for (auto edge : {FencedFloats::Edge::kBefore, FencedFloats::Edge::kAfter}) {
                FencedFloats fenced(n, edge);
                ASSERT_TRUE(fenced.ok());
                fenced.Fill(input);
                sort_(fenced.data(), n);  // an access across the fence faults
                ASSERT_TRUE(IsSortedFormOf(input, fenced.data(), n)) << shape->name << ", n = " << n;
            }
        }
    }
}

TEST_F(SortTest, CountsZeroAndOneDoNotTouchTheArray) {
    sort_(nullptr, 0);
    FencedFloats nothing(0, FencedFloats::Edge::kAfter);  // data() points at the fence itself
    ASSERT_TRUE(nothing.ok());
    sort_(nothing.data(), 0);
    sort_(nothing.data(), 1);
}

// An array of equal values (both zero signs count as equal) longer than the
// network sizes is recognised by one scan and left unwritten: the test makes
// it read-only.
TEST_F(SortTest, LongConstantArraysAreNotWritten) {
    std::mt19937 rng(3);
    for (std::size_t n : {257, 1000, 65536}) {
        for (bool zeros : {false, true}) {
            std::vector<float> input(n, -17.0f);
            if (zeros)
                for (float& x : input) x = rng() % 2 ? 0.0f : -0.0f;
            FencedFloats fenced(n, FencedFloats::Edge::kAfter);
            ASSERT_TRUE(fenced.ok());
            fenced.Fill(input);
            ASSERT_TRUE(fenced.MakeReadOnly());
            sort_(fenced.data(), n);
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(Bits(fenced.data()[i]), Bits(input[i])) << i;
        }
    }
}

// NaN elements are not ordered; they go behind all numbers, each bit pattern
// kept, and the numbers are sorted as usual.
TEST_F(SortTest, NanElementsGoBehindTheNumbers) {
    const float quiet = std::numeric_limits<float>::quiet_NaN();
    const float signalling = std::bit_cast<float>(0x7f800001u);
    const float negative = std::bit_cast<float>(0xffc00123u);
    const float nans[] = {quiet, signalling, negative};

    struct Case {
        std::size_t n;
        std::size_t every;  // a NaN at every `every`-th index, 0 for one NaN at the front
    };
    const Case cases[] = {{1, 1},   {2, 1},     {2, 0},    {9, 0},    {9, 2},      {256, 0},    {256, 1},
                          {257, 3}, {300, 300}, {1000, 7}, {1000, 1}, {4099, 100}, {100000, 5}, {100000, 1000}};
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        SCOPED_TRACE("n = " + std::to_string(c.n) + ", every = " + std::to_string(c.every));
        std::vector<float> input = kShapes[0].make(c.n, rng);
        if (c.every == 0) {
            input[0] = quiet;
        } else {
            for (std::size_t i = 0; i < c.n; i += c.every) input[i] = nans[rng() % 3];
        }
        ExpectSorted(input);
        FencedFloats fenced(c.n, FencedFloats::Edge::kAfter);
        ASSERT_TRUE(fenced.ok());
        fenced.Fill(input);
        sort_(fenced.data(), c.n);
        EXPECT_TRUE(IsSortedFormOf(input, fenced.data(), c.n));
    }
}

}  // namespace
