// Both builds of every min/max filter, called directly by their compiled
// names: each against OpenCV, each against the plain fold on planes with NaN,
// the two bit for bit equal; and the metadata that names the arguments. This
// program links the kernels' archives with a runtime of its own, not qorimg.
#include "MinMaxTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "max_filter_11x11_float.h"
#include "max_filter_13x13_float.h"
#include "max_filter_15x15_float.h"
#include "max_filter_17x17_float.h"
#include "max_filter_19x19_float.h"
#include "max_filter_21x21_float.h"
#include "max_filter_3x3_float.h"
#include "max_filter_5x5_float.h"
#include "max_filter_7x7_float.h"
#include "max_filter_9x9_float.h"
#include "min_filter_11x11_float.h"
#include "min_filter_13x13_float.h"
#include "min_filter_15x15_float.h"
#include "min_filter_17x17_float.h"
#include "min_filter_19x19_float.h"
#include "min_filter_21x21_float.h"
#include "min_filter_3x3_float.h"
#include "min_filter_5x5_float.h"
#include "min_filter_7x7_float.h"
#include "min_filter_9x9_float.h"

#include "platform/KernelBuildTable.h"

using namespace lumivex::kernels;

// The builds, from qorimg's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(pipeline) LUMIVEX_KERNEL_BUILDS(pipeline, halide_buffer_t*, halide_buffer_t*)

// Each of these lines names one pipeline whose two builds the kMembers table then holds beside its
// radius, kind and metadata function. The first test crosses that table with kCases, runs the
// builds the processor supports through RunFilter, and checks every output against an expected
// plane computed once per input. It keeps the outputs side by side so that the builds can also be
// compared with each other. The second test reads only the metadata and filters nothing.
LUMIVEX_DECLARE_BUILDS(min_filter_3x3_float)
LUMIVEX_DECLARE_BUILDS(min_filter_5x5_float)
LUMIVEX_DECLARE_BUILDS(min_filter_7x7_float)
LUMIVEX_DECLARE_BUILDS(min_filter_9x9_float)
LUMIVEX_DECLARE_BUILDS(min_filter_11x11_float)
LUMIVEX_DECLARE_BUILDS(min_filter_13x13_float)
LUMIVEX_DECLARE_BUILDS(min_filter_15x15_float)
LUMIVEX_DECLARE_BUILDS(min_filter_17x17_float)
LUMIVEX_DECLARE_BUILDS(min_filter_19x19_float)
LUMIVEX_DECLARE_BUILDS(min_filter_21x21_float)
LUMIVEX_DECLARE_BUILDS(max_filter_3x3_float)
LUMIVEX_DECLARE_BUILDS(max_filter_5x5_float)
LUMIVEX_DECLARE_BUILDS(max_filter_7x7_float)
LUMIVEX_DECLARE_BUILDS(max_filter_9x9_float)
LUMIVEX_DECLARE_BUILDS(max_filter_11x11_float)
LUMIVEX_DECLARE_BUILDS(max_filter_13x13_float)
LUMIVEX_DECLARE_BUILDS(max_filter_15x15_float)
LUMIVEX_DECLARE_BUILDS(max_filter_17x17_float)
LUMIVEX_DECLARE_BUILDS(max_filter_19x19_float)
LUMIVEX_DECLARE_BUILDS(max_filter_21x21_float)

namespace {

using namespace minmax_test;

// r and isMax pick the expected output as well as describe the filter, so a wrong value here
// compares a filter with the wrong disk or the opposite kind.
struct Member {
    const char* name;
    int r;
    bool isMax;
    // The index is shared with kBuildNames and Runnable. Reorder all three together, or a build
    // runs under the other one's processor check and name.
    KernelFn builds[2];  // avx, sse41
    const halide_filter_metadata_t* (*metadata)();
};

// The string, both builds and the metadata function come from one token, so the name in failure
// messages cannot drift from the functions called: min_filter_3x3_float gives
// min_filter_3x3_float_avx, min_filter_3x3_float_sse41 and min_filter_3x3_float_metadata.
#define LUMIVEX_MEMBER(pipeline, r, isMax) \
    { #pipeline, r, isMax, {pipeline##_avx, pipeline##_sse41 }, &pipeline##_metadata }

// The radius is written by hand and must be half of the side less one: 11x11 goes with (11 - 1) /
// 2 = 5.
const Member kMembers[] = {
    LUMIVEX_MEMBER(min_filter_3x3_float, 1, false),    LUMIVEX_MEMBER(max_filter_3x3_float, 1, true),
    LUMIVEX_MEMBER(min_filter_5x5_float, 2, false),    LUMIVEX_MEMBER(max_filter_5x5_float, 2, true),
    LUMIVEX_MEMBER(min_filter_7x7_float, 3, false),    LUMIVEX_MEMBER(max_filter_7x7_float, 3, true),
    LUMIVEX_MEMBER(min_filter_9x9_float, 4, false),    LUMIVEX_MEMBER(max_filter_9x9_float, 4, true),
    LUMIVEX_MEMBER(min_filter_11x11_float, 5, false),  LUMIVEX_MEMBER(max_filter_11x11_float, 5, true),
    LUMIVEX_MEMBER(min_filter_13x13_float, 6, false),  LUMIVEX_MEMBER(max_filter_13x13_float, 6, true),
    LUMIVEX_MEMBER(min_filter_15x15_float, 7, false),  LUMIVEX_MEMBER(max_filter_15x15_float, 7, true),
    LUMIVEX_MEMBER(min_filter_17x17_float, 8, false),  LUMIVEX_MEMBER(max_filter_17x17_float, 8, true),
    LUMIVEX_MEMBER(min_filter_19x19_float, 9, false),  LUMIVEX_MEMBER(max_filter_19x19_float, 9, true),
    LUMIVEX_MEMBER(min_filter_21x21_float, 10, false), LUMIVEX_MEMBER(max_filter_21x21_float, 10, true),
};

const char* const kBuildNames[2] = {"avx", "sse41"};

// Build 0 needs both instruction sets and build 1 only SSE4.1, so a processor that passes for 0
// also passes for 1. Calling a build the processor lacks could end the program with an illegal
// instruction.
bool Runnable(int build) {
    return build == 0 ? __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1")
                      : __builtin_cpu_supports("sse4.1") != 0;
}

struct Case {
    int w, h;
    // In plane coordinates: {7, 5, {2, 1, 3, 3}} asks for columns 2 to 4 and rows 1 to 3 of a 7 x
    // 5 plane.
    Rect out;
};

// Whole planes in both schedule cases and their borders, and rectangles.
const Case kCases[] = {
    {300, 200, {0, 0, 300, 200}},  {1, 1, {0, 0, 1, 1}},         {63, 31, {0, 0, 63, 31}},
    {64, 32, {0, 0, 64, 32}},      {65, 33, {0, 0, 65, 33}},     {300, 200, {37, 11, 100, 50}},
    {300, 200, {5, 190, 295, 10}}, {300, 200, {236, 0, 64, 33}}, {7, 5, {2, 1, 3, 3}},
};

// Each build on NaN-free planes against OpenCV, and on planes with NaN
// against the plain fold; the two builds' outputs equal bit for bit.
TEST(MinMaxFilterBuilds, BothBuildsMatchTheOraclesAndEachOther) {
    for (const Member& m : kMembers) {
        for (const Case& c : kCases) {
            for (bool withNaN : {false, true}) {
                // The seed leaves out the kind, so the minimum and maximum of one radius get the
                // same plane: 300 x 200 at r = 1 is seeded with 2100 + 200 + 1 = 2301.
                Plane in = RandomPlane(c.w, c.h, uint32_t(c.w * 7 + c.h + m.r));
                if (withNaN) SprinkleNaN(in, 30, uint32_t(m.r));
                // With NaN the result depends on the order in which samples are folded, so only
                // the plain fold can serve as the reference there.
                const Plane want = withNaN ? FoldFilter(in, m.r, m.isMax) : OpenCvFilter(in, m.r, m.isMax);
                FilterRun runs[2];
                for (int b = 0; b < 2; ++b) {
                    if (!Runnable(b)) continue;
                    runs[b] = RunFilter(m.builds[b], in, c.out);
                    std::string first;
                    const std::string what = std::string(m.name) + " " + kBuildNames[b] + " " + Describe(in, c.out) +
                                             (withNaN ? " with NaN" : "");
                    ASSERT_EQ(runs[b].rc, 0) << what;
                    EXPECT_TRUE(runs[b].guardIntact) << what;
                    EXPECT_EQ(CountDifferences(runs[b].out, want, c.out, &first), 0) << what << ", first " << first;
                }
                // A skipped build leaves its entry without an output, so the two are compared only
                // when both ran.
                if (Runnable(0) && Runnable(1)) {
                    // Bytes are compared because a NaN is unequal even to itself, while == would
                    // let 0.0 pass for -0.0.
                    EXPECT_EQ(std::memcmp(runs[0].out.px.data(), runs[1].out.px.data(), runs[0].out.px.size() * 4), 0)
                        << m.name << " " << Describe(in, c.out);
                }
            }
        }
    }
}

TEST(MinMaxFilterBuilds, MetadataNamesTheArguments) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        const halide_filter_metadata_t* md = m.metadata();
        EXPECT_STREQ(md->name, m.name);
        // This has to stop the test on a mismatch, since a[0] and a[1] are read below without
        // another check.
        ASSERT_EQ(md->num_arguments, 2);
        const halide_filter_argument_t* a = md->arguments;
        // The std::string makes EXPECT_EQ compare the text; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(a[0].name), "input");
        EXPECT_EQ(a[0].kind, halide_argument_kind_input_buffer);
        EXPECT_EQ(std::string(a[1].name), "output");
        EXPECT_EQ(a[1].kind, halide_argument_kind_output_buffer);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(a[i].dimensions, 2);
            EXPECT_TRUE(a[i].type == halide_type_t(halide_type_float, 32));
        }
    }
}

}  // namespace
