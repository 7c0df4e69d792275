// The generic check of a library's kernels: every build of every pipeline
// (the table of lumivex_halide_kernel_set: AVX and SSE4.1, and AVX2 and
// plain x86-64 where a pipeline has four) gives the same result code and the
// same output bytes on the same arguments. The arguments come from each
// pipeline's metadata alone: outputs of a small and a large shape prefilled
// with one pattern (some pipelines read their output), inputs of the extent
// Halide's bounds query asks for, filled with finite values, scalars drawn
// small. A new pipeline is checked here without a line of test code; the
// library's own tests check what the values must be.
#include "platform/KernelBuildTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using lumivex::test::KernelBuildEntry;

struct Buffer {
    halide_buffer_t buf{};
    std::vector<halide_dimension_t> dim;
    std::vector<uint8_t> bytes;

    void Allocate() {
        int64_t stride = 1, count = 1;
        for (auto& d : dim) {
            d.stride = int32_t(stride);
            stride *= d.extent;
            count *= d.extent;
        }
        bytes.assign(size_t(count * buf.type.bytes()) + 1, 0);
        buf.host = bytes.data();
        buf.dim = dim.data();
    }
};

void FillFinite(Buffer& b, std::mt19937& rng) {
    const halide_type_t t = b.buf.type;
    const size_t n = (b.bytes.size() - 1) / t.bytes();
    std::uniform_real_distribution<double> value(-4.0, 260.0);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = b.bytes.data() + i * t.bytes();
        if (t.code == halide_type_float && t.bits == 32) {
            const float v = float(value(rng));
            std::memcpy(p, &v, 4);
        } else if (t.code == halide_type_float && t.bits == 64) {
            const double v = value(rng);
            std::memcpy(p, &v, 8);
        } else {
            for (int k = 0; k < t.bytes(); ++k) p[k] = uint8_t(rng());
        }
    }
}

halide_scalar_value_t SmallScalar(halide_type_t t, std::mt19937& rng) {
    halide_scalar_value_t v{};
    std::uniform_int_distribution<int> small(0, 7);
    std::uniform_real_distribution<double> real(0.5, 2.0);
    if (t.code == halide_type_float) {
        if (t.bits == 32)
            v.u.f32 = float(real(rng));
        else
            v.u.f64 = real(rng);
    } else if (t.bits == 1) {
        v.u.b = small(rng) % 2 == 1;
    } else {
        const int n = small(rng) + 1;
        switch (t.bits) {
            case 8: v.u.u8 = uint8_t(n); break;
            case 16: v.u.u16 = uint16_t(n); break;
            case 32: v.u.u32 = uint32_t(n); break;
            default: v.u.u64 = uint64_t(n); break;
        }
    }
    return v;
}

// Extent of dimension `d` of a `dims`-dimensional buffer in shape `shape`:
// a few elements (every tail path), or enough for the vector and chunk paths.
int32_t ShapeExtent(int shape, int dims, int d) {
    if (shape == 0) return d == 0 ? (dims == 1 ? 29 : 7) : 5;
    return d == 0 ? (dims == 1 ? 9001 : 263) : 11;
}

// The runtime's messages of the last refused call (the default handler
// would end the program).
std::string g_lastError;
void RecordError(void*, const char* message) { g_lastError = message; }

bool ProcessorHasAvx() { return __builtin_cpu_supports("avx"); }
bool ProcessorHasAvx2() { return __builtin_cpu_supports("avx2"); }

// The builds of `e` other than SSE4.1 that this processor can run, with
// their names.
std::vector<std::pair<const char*, int (*)(void**)>> OtherBuilds(const KernelBuildEntry& e) {
    std::vector<std::pair<const char*, int (*)(void**)>> builds;
    if (ProcessorHasAvx()) builds.emplace_back("avx", e.avx);
    if (e.avx2 && ProcessorHasAvx2()) builds.emplace_back("avx2", e.avx2);
    if (e.plain) builds.emplace_back("plain", e.plain);
    return builds;
}

struct BuildResult {
    int rc = 0;
    std::vector<std::vector<uint8_t>> outputs;
};

TEST(KernelBuildTable, ListsPipelinesWithTheirBuilds) {
    ASSERT_GT(lumivex::test::kKernelBuildCount, 0);
    for (int i = 0; i < lumivex::test::kKernelBuildCount; ++i) {
        const KernelBuildEntry& e = lumivex::test::kKernelBuilds[i];
        ASSERT_NE(e.metadata(), nullptr) << e.name;
        EXPECT_NE(e.avx, nullptr) << e.name;
        EXPECT_NE(e.sse41, nullptr) << e.name;
        // Four builds or two: AVX2 and plain come together.
        EXPECT_EQ(e.avx2 == nullptr, e.plain == nullptr) << e.name;
        EXPECT_EQ(lumivex::test::FindKernelBuilds(e.name), &e);
    }
}

TEST(KernelBuilds, EveryBuildOfEveryPipelineAgrees) {
    halide_set_error_handler(&RecordError);
    for (int i = 0; i < lumivex::test::kKernelBuildCount; ++i) {
        const KernelBuildEntry& e = lumivex::test::kKernelBuilds[i];
        const halide_filter_metadata_t* m = e.metadata();
        int computed = 0;  // shapes the pipeline computed
        for (int shape = 0; shape < 2; ++shape) {
            SCOPED_TRACE(std::string(e.name) + (shape == 0 ? " (small)" : " (large)"));
            std::mt19937 rng(uint32_t(1000 * i + shape));
            std::vector<Buffer> buffers(size_t(m->num_arguments));
            std::vector<halide_scalar_value_t> scalars(size_t(m->num_arguments));
            std::vector<void*> args(size_t(m->num_arguments));
            for (int a = 0; a < m->num_arguments; ++a) {
                const halide_filter_argument_t& arg = m->arguments[a];
                if (arg.kind == halide_argument_kind_input_scalar) {
                    scalars[a] = SmallScalar(arg.type, rng);
                    args[a] = &scalars[a];
                    continue;
                }
                Buffer& b = buffers[a];
                b.buf.type = arg.type;
                b.buf.dimensions = arg.dimensions;
                b.dim.assign(size_t(arg.dimensions), halide_dimension_t{});
                for (int d = 0; d < arg.dimensions; ++d)
                    b.dim[d] = halide_dimension_t(0, ShapeExtent(shape, arg.dimensions, d), 0);
                b.buf.dim = b.dim.data();
                if (arg.kind == halide_argument_kind_output_buffer) b.Allocate();
                args[a] = &b.buf;
            }
            // Bounds query: the inputs (host still null) take the region the
            // outputs need.
            // Drawn scalars can ask for a region the outputs do not hold (a
            // rectangle past their edge): both builds refuse alike then.
            g_lastError.clear();
            const int query = e.sse41(args.data());
            if (query != 0) {
                for (const auto& [buildName, build] : OtherBuilds(e))
                    EXPECT_EQ(build(args.data()), query) << buildName << ": " << g_lastError;
                continue;
            }
            for (int a = 0; a < m->num_arguments; ++a) {
                if (m->arguments[a].kind != halide_argument_kind_input_buffer) continue;
                Buffer& b = buffers[a];
                // An empty region read comes back with an extent of zero or
                // less.
                for (int d = 0; d < b.buf.dimensions; ++d) {
                    b.dim[d] = b.buf.dim[d];
                    b.dim[d].extent = std::max(b.dim[d].extent, 0);
                }
                b.Allocate();
                FillFinite(b, rng);
            }
            std::vector<std::vector<uint8_t>> prefill;
            for (int a = 0; a < m->num_arguments; ++a) {
                if (m->arguments[a].kind != halide_argument_kind_output_buffer) continue;
                FillFinite(buffers[a], rng);
                prefill.push_back(buffers[a].bytes);
            }
            auto run = [&](int (*build)(void**)) {
                size_t o = 0;
                for (int a = 0; a < m->num_arguments; ++a)
                    if (m->arguments[a].kind == halide_argument_kind_output_buffer) buffers[a].bytes = prefill[o++];
                for (auto& b : buffers) b.buf.host = b.bytes.empty() ? nullptr : b.bytes.data();
                BuildResult r;
                r.rc = build(args.data());
                for (int a = 0; a < m->num_arguments; ++a)
                    if (m->arguments[a].kind == halide_argument_kind_output_buffer)
                        r.outputs.push_back(buffers[a].bytes);
                return r;
            };
            const BuildResult sse41 = run(e.sse41);
            if (sse41.rc == 0) ++computed;
            for (const auto& [buildName, build] : OtherBuilds(e)) {
                const BuildResult other = run(build);
                EXPECT_EQ(other.rc, sse41.rc) << buildName;
                ASSERT_EQ(other.outputs.size(), sse41.outputs.size()) << buildName;
                for (size_t o = 0; o < other.outputs.size(); ++o)
                    EXPECT_TRUE(other.outputs[o] == sse41.outputs[o]) << buildName << " output " << o;
            }
        }
        EXPECT_GT(computed, 0) << e.name << " refused every shape: " << g_lastError;
    }
}

// A refused call's message names the buffer as the generator declares it,
// in every build: the builds are made apart, so none names it with the
// "$<n>" Halide gives a second pipeline of the same name in one process.
// Each output in turn is handed one dimension too many.
TEST(KernelBuilds, EveryBuildNamesTheBufferItRefuses) {
    halide_set_error_handler(&RecordError);
    for (int i = 0; i < lumivex::test::kKernelBuildCount; ++i) {
        const KernelBuildEntry& e = lumivex::test::kKernelBuilds[i];
        const halide_filter_metadata_t* m = e.metadata();
        auto builds = OtherBuilds(e);
        builds.emplace_back("sse41", e.sse41);
        for (int spoiled = 0; spoiled < m->num_arguments; ++spoiled) {
            const halide_filter_argument_t& target = m->arguments[spoiled];
            if (target.kind != halide_argument_kind_output_buffer) continue;
            std::mt19937 rng{uint32_t(i)};
            std::vector<Buffer> buffers(size_t(m->num_arguments));
            std::vector<halide_scalar_value_t> scalars(size_t(m->num_arguments));
            std::vector<void*> args(size_t(m->num_arguments));
            for (int a = 0; a < m->num_arguments; ++a) {
                const halide_filter_argument_t& arg = m->arguments[a];
                if (arg.kind == halide_argument_kind_input_scalar) {
                    scalars[a] = SmallScalar(arg.type, rng);
                    args[a] = &scalars[a];
                    continue;
                }
                Buffer& b = buffers[a];
                const int dims = arg.dimensions + (a == spoiled ? 1 : 0);
                b.buf.type = arg.type;
                b.buf.dimensions = dims;
                b.dim.assign(size_t(dims), halide_dimension_t{});
                for (int d = 0; d < dims; ++d) b.dim[d] = halide_dimension_t(0, ShapeExtent(0, dims, d), 0);
                b.Allocate();
                args[a] = &b.buf;
            }
            for (const auto& [buildName, build] : builds) {
                SCOPED_TRACE(std::string(e.name) + " " + buildName + ", " + target.name);
                g_lastError.clear();
                EXPECT_EQ(build(args.data()), halide_error_code_bad_dimensions);
                EXPECT_NE(g_lastError.find(std::string("buffer ") + target.name + " "), std::string::npos)
                    << g_lastError;
                EXPECT_EQ(g_lastError.find('$'), std::string::npos) << g_lastError;
            }
        }
    }
}

}  // namespace
