// The builds of the resampling kernels called directly by their compiled
// names: the four builds of the nearest and Lanczos resolution changes (AVX2,
// AVX, SSE4.1, plain x86-64) give the same bits, and the table lists four
// builds for exactly those three pipelines. This program links the kernels'
// archives with a runtime of its own, not qorimg.
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "GeometryTestSupport.h"
#include "resolution_lanczos2_float.h"
#include "resolution_lanczos3_float.h"
#include "resolution_bicubic_float.h"
#include "resolution_nearest_float.h"

#include "platform/KernelBuildTable.h"

using namespace lumivex::kernels;

namespace {

using B = halide_buffer_t*;
using I = int32_t;

LUMIVEX_KERNEL_FOUR_BUILDS(resolution_nearest_float, B, I, I, B)
LUMIVEX_KERNEL_FOUR_BUILDS(resolution_lanczos2_float, B, I, I, B)
LUMIVEX_KERNEL_FOUR_BUILDS(resolution_lanczos3_float, B, I, I, B)

using lumivex::test::Block;
using lumivex::test::FirstBlockDifference;
using lumivex::test::RandomFloats;

using Build = int (*)(B, I, I, B);
struct Member {
    const char* name;
    Build avx2, avx, sse41, plain;
};
const Member kMembers[] = {{"nearest", resolution_nearest_float_avx2, resolution_nearest_float_avx,
                            resolution_nearest_float_sse41, resolution_nearest_float_plain},
                           {"lanczos2", resolution_lanczos2_float_avx2, resolution_lanczos2_float_avx,
                            resolution_lanczos2_float_sse41, resolution_lanczos2_float_plain},
                           {"lanczos3", resolution_lanczos3_float_avx2, resolution_lanczos3_float_avx,
                            resolution_lanczos3_float_sse41, resolution_lanczos3_float_plain}};

TEST(ResampleBuilds, FourBuildsOfTheResolutionMembersAgree) {
    struct Shape {
        int inW, inH, x0, y0, outW, outH, newW, newH;
    };
    // Tiles and rows, growing and shrinking, a window away from (0, 0).
    const Shape shapes[] = {{130, 70, 0, 0, 257, 133, 257, 133},
                            {130, 70, 0, 0, 61, 29, 61, 29},
                            {30, 7, 0, 0, 65, 3, 65, 3},
                            {100, 50, 2, 3, 70, 40, 150, 80}};
    const bool avx = __builtin_cpu_supports("avx"), avx2 = __builtin_cpu_supports("avx2");
    uint32_t seed = 1;
    for (const Shape& sh : shapes) {
        Block<float> in(0, 0, sh.inW, sh.inH);
        std::vector<float> v = RandomFloats(size_t(sh.inW) * size_t(sh.inH), seed++, -50.0f, 150.0f);
        size_t i = 0;
        in.Fill([&] { return v[i++]; });
        for (const Member& m : kMembers) {
            SCOPED_TRACE(std::string(m.name) + " to " + std::to_string(sh.newW) + "x" + std::to_string(sh.newH));
            Block<float> base(sh.x0, sh.y0, sh.outW, sh.outH);
            ASSERT_EQ(m.sse41(in.get(), sh.newW, sh.newH, base.get()), 0);
            struct Other {
                const char* name;
                Build call;
                bool runs;
            };
            for (const Other& o :
                 {Other{"plain", m.plain, true}, Other{"avx", m.avx, avx}, Other{"avx2", m.avx2, avx2}}) {
                if (!o.runs) continue;
                Block<float> out(sh.x0, sh.y0, sh.outW, sh.outH);
                ASSERT_EQ(o.call(in.get(), sh.newW, sh.newH, out.get()), 0) << o.name;
                EXPECT_EQ(FirstBlockDifference(out.data(), base.data()), "") << o.name;
            }
        }
    }
}

TEST(ResampleBuilds, OnlyTheFourBuildMembersHaveFourBuilds) {
    int four = 0;
    for (int i = 0; i < lumivex::test::kKernelBuildCount; ++i) {
        const lumivex::test::KernelBuildEntry& e = lumivex::test::kKernelBuilds[i];
        if (e.avx2 == nullptr) continue;
        ++four;
        const std::string name = e.name;
        EXPECT_TRUE(name == "lumivex::kernels::resolution_nearest_float" ||
                    name == "lumivex::kernels::resolution_lanczos2_float" ||
                    name == "lumivex::kernels::resolution_lanczos3_float")
            << name;
    }
    EXPECT_EQ(four, 3);
    const lumivex::test::KernelBuildEntry* bilinear = lumivex::test::FindKernelBuilds("resolution_bilinear_float");
    ASSERT_NE(bilinear, nullptr);
    EXPECT_EQ(bilinear->plain, nullptr);
}

}  // namespace

// Callers look the buffers up by the names the generator declares: the
// dispatcher's metadata name them so, the output included, whichever build
// the compilation made last.
TEST(ResampleBuilds, DispatcherMetadataNameTheArgumentsAsDeclared) {
    const halide_filter_metadata_t* const all[] = {
        resolution_nearest_float_metadata(), resolution_lanczos2_float_metadata(), resolution_lanczos3_float_metadata(),
        resolution_bicubic_float_metadata()};
    const std::vector<std::string> want = {"input", "new_width", "new_height", "output"};
    for (const halide_filter_metadata_t* md : all) {
        SCOPED_TRACE(md->name);
        ASSERT_EQ(md->num_arguments, int(want.size()));
        for (int i = 0; i < md->num_arguments; ++i) EXPECT_EQ(std::string(md->arguments[i].name), want[size_t(i)]);
        EXPECT_EQ(md->arguments[3].kind, halide_argument_kind_output_buffer);
    }
}
