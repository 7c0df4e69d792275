// Both builds of each byte kernel, called directly by their compiled names,
// against plain loops; and what the dispatcher asks the runtime. This program
// links the kernels' archives with a runtime of its own, not qorcim.
#include <HalideBuffer.h>
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "copy_uint8.h"
#include "reverse_byte_order_uint16.h"
#include "reverse_byte_order_uint32.h"
#include "reverse_byte_order_uint64.h"

#include "platform/KernelBuildTable.h"

using namespace lumivex::kernels;
using KernelFn = int (*)(halide_buffer_t*, halide_buffer_t*);

// The builds, from qorcim's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(pipeline) LUMIVEX_KERNEL_BUILDS(pipeline, halide_buffer_t*, halide_buffer_t*)

LUMIVEX_DECLARE_BUILDS(copy_uint8)
LUMIVEX_DECLARE_BUILDS(reverse_byte_order_uint16)
LUMIVEX_DECLARE_BUILDS(reverse_byte_order_uint32)
LUMIVEX_DECLARE_BUILDS(reverse_byte_order_uint64)

namespace {

using Bytes = std::vector<uint8_t>;

// The fixed seed gives the same bytes on every run, so a mismatch can be repeated. Each draw has
// 32 bits, and the cast keeps the low eight.
Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = uint8_t(rng());
    return b;
}

// The position in Builds() is the index b in the test loops, so avx must stay first and sse41
// second, the same order as in ReverseKernel::builds and in the copy array. A build that is not
// runnable is skipped, because its instructions would end the program on such a processor.
struct Build {
    const char* name;
    bool runnable;
};

std::vector<Build> Builds() {
    return {{"avx", __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1")},
            {"sse41", __builtin_cpu_supports("sse4.1") != 0}};
}

struct ReverseKernel {
    // Bytes per element. It must be a power of two, because the plain loop finds the mirrored byte
    // with an XOR.
    int group;
    KernelFn builds[2];  // avx, sse41
};

const ReverseKernel kReverse[] = {
    {2, {reverse_byte_order_uint16_avx, reverse_byte_order_uint16_sse41}},
    {4, {reverse_byte_order_uint32_avx, reverse_byte_order_uint32_sse41}},
    {8, {reverse_byte_order_uint64_avx, reverse_byte_order_uint64_sse41}},
};

TEST(KernelBuilds, ReverseByteOrderBuildsMatchPlainLoop) {
    const auto builds = Builds();
    for (const ReverseKernel& k : kReverse) {
        const int g = k.group, v = 128 / g;
        const halide_type_t element(halide_type_uint, uint8_t(8 * g));
        // Lengths are in bytes and must be multiples of g, since n / g becomes the extent. With g
        // = 4, v is 32, so the short lengths are 4, 28, 32 and 36; the long ones lie on and around
        // multiples of 8192 and just past 1 << 20.
        for (int n : {g, v - g, v, v + g, 8192 - g, 8192, 10000, 3 * 8192 + 7 * g, (1 << 20) + g}) {
            const Bytes in = RandomBytes(size_t(n), uint32_t(n + g));
            Bytes want(in.size());
            // XOR with g - 1 flips the low index bits, which mirrors a byte within its group: for
            // g = 4, indices 4, 5, 6, 7 read from 7, 6, 5, 4.
            for (int i = 0; i < n; ++i) want[size_t(i)] = in[size_t(i ^ (g - 1))];
            for (int b = 0; b < 2; ++b) {
                if (!builds[size_t(b)].runnable) continue;
                // The 16 extra bytes of 0x5A lie outside the extent given to the kernel, so a
                // vector store that runs past the end changes their count below.
                Bytes in_copy = in, out(in.size() + 16, 0x5A);
                // The element type is set at run time, so the extent counts elements, not bytes.
                // The buffers wrap the vectors' memory, which must outlive the call.
                Halide::Runtime::Buffer<void> a(element, in_copy.data(), n / g), r(element, out.data(), n / g);
                ASSERT_EQ(k.builds[b](a.raw_buffer(), r.raw_buffer()), 0);
                EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()))
                    << builds[size_t(b)].name << " group " << g << " length " << n;
                EXPECT_EQ(std::count(out.begin() + n, out.end(), 0x5A), 16);
            }
        }
    }
}

TEST(KernelBuilds, CopyBuildsMatchSource) {
    const auto builds = Builds();
    const KernelFn copy[2] = {copy_uint8_avx, copy_uint8_sse41};
    // Widths 127, 128 and 129 test a row just below, at and just above 128 bytes, and 1x1 is the
    // smallest image. Rows are dense, so the whole image is w * h bytes in a row and can be
    // compared in one go.
    const struct { int w, h; } shapes[] = {{1, 1}, {7, 3}, {127, 5}, {128, 5}, {129, 5}, {1000, 9}, {3001, 70}};
    for (const auto& s : shapes) {
        const Bytes in = RandomBytes(size_t(s.w) * size_t(s.h), uint32_t(s.w + s.h));
        for (int b = 0; b < 2; ++b) {
            if (!builds[size_t(b)].runnable) continue;
            Bytes in_copy = in, out(in.size() + 16, 0x5A);
            Halide::Runtime::Buffer<uint8_t> a(in_copy.data(), s.w, s.h), o(out.data(), s.w, s.h);
            ASSERT_EQ(copy[b](a.raw_buffer(), o.raw_buffer()), 0);
            EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()))
                << builds[size_t(b)].name << " " << s.w << "x" << s.h;
            EXPECT_EQ(std::count(out.begin() + long(in.size()), out.end(), 0x5A), 16);
        }
    }
}

// The argument lists that callers and tools read from the metadata.
TEST(KernelBuilds, MetadataNamesTheArguments) {
    const struct {
        const halide_filter_metadata_t* md;
        const char* name;
        const char* output;
        int dims;
        int bits;
    } cases[] = {
        {copy_uint8_metadata(), "copy_uint8", "output", 2, 8},
        {reverse_byte_order_uint16_metadata(), "reverse_byte_order_uint16", "reversed", 1, 16},
        {reverse_byte_order_uint32_metadata(), "reverse_byte_order_uint32", "reversed", 1, 32},
        {reverse_byte_order_uint64_metadata(), "reverse_byte_order_uint64", "reversed", 1, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.md->name, c.name);
        // Must stop the test on failure, as a[0] and a[1] are read next.
        ASSERT_EQ(c.md->num_arguments, 2);
        const halide_filter_argument_t* a = c.md->arguments;
        EXPECT_STREQ(a[0].name, "input");
        EXPECT_EQ(a[0].kind, halide_argument_kind_input_buffer);
        EXPECT_EQ(std::string(a[1].name), c.output);
        EXPECT_EQ(a[1].kind, halide_argument_kind_output_buffer);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(a[i].dimensions, c.dims);
            EXPECT_TRUE(a[i].type == halide_type_t(halide_type_uint, uint8_t(c.bits)));
        }
    }
}

std::vector<std::vector<uint64_t>> g_requests;

int RecordRequest(int count, const uint64_t* features) {
    // The words are copied, so the later check does not depend on the dispatcher's array still
    // being there.
    g_requests.emplace_back(features, features + count);
    return 0;  // as on a processor without AVX
}

// The dispatcher asks once, for the features of the AVX build's target (the
// SSE4.1 build is the fallback that needs no asking), and then keeps its choice.
TEST(KernelBuilds, DispatcherAsksForTheAvxTargetOnce) {
    // This has to come before the first dispatched call of reverse_byte_order_uint32, as a choice
    // already made would leave nothing to record. The tests above call the builds by their own
    // names and so do not use it up.
    halide_set_custom_can_use_target_features(&RecordRequest);
    Bytes in = RandomBytes(64, 1), out(64);
    const halide_type_t element(halide_type_uint, 32);
    Halide::Runtime::Buffer<void> a(element, in.data(), 16), r(element, out.data(), 16);
    // Three calls with one recorded request show that the choice is kept. The output is checked as
    // well, so the fallback build must really have run.
    for (int call = 0; call < 3; ++call) {
        ASSERT_EQ(reverse_byte_order_uint32(a.raw_buffer(), r.raw_buffer()), 0);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(out[size_t(i)], in[size_t(i ^ 3)]);
    }
    halide_set_custom_can_use_target_features(&halide_default_can_use_target_features);
    ASSERT_EQ(g_requests.size(), 1u);
    // One bit per feature, rounded up to whole 64-bit words. Feature f is bit f % 64 of word f /
    // 64, so a feature numbered 70 would be bit 6 of word 1.
    std::vector<uint64_t> want((halide_target_feature_end + 63) / 64, 0);
    // (C++ names, the target feature of pipelines declared in a namespace.)
    for (int f : {halide_target_feature_sse41, halide_target_feature_avx, halide_target_feature_strict_float,
                  halide_target_feature_c_plus_plus_mangling, halide_target_feature_no_runtime})
        want[size_t(f / 64)] |= uint64_t{1} << (f % 64);
    // Whole words are compared, so an extra feature in the request fails as much as a lacking one.
    EXPECT_EQ(g_requests[0], want);
}

}  // namespace
