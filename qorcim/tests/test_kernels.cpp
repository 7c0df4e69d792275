// qorcim's byte kernels through its dispatchers and runtime: results against
// plain loops, refusals, error reporting, build choice, first use from
// several threads, and the splitting helpers.
//
// ctest runs this program a second time with LUMIVEX_HALIDE_FORCE_SSE41=1;
// BuildChoice checks that the dispatchers then really took the SSE4.1 build.
#include "KernelErrorRecorder.h"
#include "qorcim/Kernels.h"
#include "CimKernelsInternal.h"
#include "qorcim/KernelRuntime.h"

#include <HalideBuffer.h>
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <latch>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;
using KernelFn = int (*)(halide_buffer_t*, halide_buffer_t*);

constexpr uint8_t kSentinel = 0xA5;
constexpr int kGuard = 64;  // sentinel bytes after every output

Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = uint8_t(rng());
    // never equal to the sentinel, so that an unwritten byte shows
    for (auto& v : b) v = v == kSentinel ? 0 : v;
    return b;
}

// Byte reversal by value: load each group as an integer, swap it with the
// compiler's builtin, store it back (independent of the index formula of the
// pipelines).
Bytes ReversedByValue(const Bytes& in, int group) {
    Bytes out(in.size());
    for (size_t k = 0; k + size_t(group) <= in.size(); k += size_t(group)) {
        if (group == 2) {
            uint16_t v;
            std::memcpy(&v, &in[k], 2);
            v = __builtin_bswap16(v);
            std::memcpy(&out[k], &v, 2);
        } else if (group == 4) {
            uint32_t v;
            std::memcpy(&v, &in[k], 4);
            v = __builtin_bswap32(v);
            std::memcpy(&out[k], &v, 4);
        } else {
            uint64_t v;
            std::memcpy(&v, &in[k], 8);
            v = __builtin_bswap64(v);
            std::memcpy(&out[k], &v, 8);
        }
    }
    return out;
}

KernelFn ReverseKernel(int group) {
    switch (group) {
        case 2: return &lumivex::kernels::reverse_byte_order_uint16;
        case 4: return &lumivex::kernels::reverse_byte_order_uint32;
        default: return &lumivex::kernels::reverse_byte_order_uint64;
    }
}

// Output storage of n bytes followed by a guard, all holding the sentinel.
struct GuardedOutput {
    explicit GuardedOutput(size_t n) : storage(n + kGuard, kSentinel), size(n) {}
    uint8_t* data() { return storage.data(); }
    Bytes Written() const { return Bytes(storage.begin(), storage.begin() + long(size)); }
    bool GuardIntact() const {
        for (size_t i = size; i < storage.size(); ++i)
            if (storage[i] != kSentinel) return false;
        return true;
    }
    bool Untouched() const {
        for (uint8_t v : storage)
            if (v != kSentinel) return false;
        return true;
    }
    Bytes storage;
    size_t size;
};

// Runs the reversal of `in` through the dispatcher and returns the bytes written.
Bytes RunReverse(int group, Bytes in, int* rc, bool* guardIntact) {
    in.reserve(in.size() + 1);  // real memory even for an empty string
    GuardedOutput out(in.size());
    const halide_type_t element(halide_type_uint, uint8_t(8 * group));
    Halide::Runtime::Buffer<void> a(element, in.data(), int(in.size()) / group);
    Halide::Runtime::Buffer<void> b(element, out.data(), int(in.size()) / group);
    *rc = ReverseKernel(group)(a.raw_buffer(), b.raw_buffer());
    *guardIntact = out.GuardIntact();
    return out.Written();
}

// Collects the runtime's messages while a test runs.
struct ErrorRecorder : lumivex::test::KernelErrorRecorder {
    ErrorRecorder() : KernelErrorRecorder(lumivex::CimKernelRuntime()) {}
};

bool EnvironmentForcesSse41() {
    const char* v = std::getenv("LUMIVEX_HALIDE_FORCE_SSE41");
    return v && std::string(v) == "1";
}

// ---------------------------------------------------------------------------

TEST(ReverseByteOrderKernel, GivenBytesOneToEight) {
    const struct {
        int group;
        Bytes expected;
    } cases[] = {
        {2, {2, 1, 4, 3, 6, 5, 8, 7}},
        {4, {4, 3, 2, 1, 8, 7, 6, 5}},
        {8, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        int rc = 0;
        bool guard = false;
        EXPECT_EQ(RunReverse(c.group, {1, 2, 3, 4, 5, 6, 7, 8}, &rc, &guard), c.expected) << c.group;
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(guard);
    }
}

// Lengths around the vector width, around 8192 bytes, 10000 bytes (the last
// vector moved back to end at the last element) and a long string.
TEST(ReverseByteOrderKernel, MatchesPlainLoopAtEveryLength) {
    for (int g : {2, 4, 8}) {
        const int v = 128 / g;
        const std::vector<int> lengths = {
            0, g, 3 * g, v - g, v, v + g, 127 * g, 8192 - g, 8192, 8192 + g, 10000, 3 * 8192 + 5 * g, (4 << 20) + g};
        for (int n : lengths) {
            const Bytes in = RandomBytes(size_t(n), uint32_t(n * 8 + g));
            int rc = -1;
            bool guard = false;
            const Bytes got = RunReverse(g, in, &rc, &guard);
            EXPECT_EQ(rc, 0) << "group " << g << " length " << n;
            EXPECT_TRUE(guard) << "wrote past the end: group " << g << " length " << n;
            EXPECT_TRUE(got == ReversedByValue(in, g)) << "group " << g << " length " << n;
        }
    }
}

// Inputs placed right after and right before an inaccessible page: a kernel
// that loads even one byte outside its input crashes the test.
TEST(ReverseByteOrderKernel, ReadsNothingOutsideItsInput) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t span = 4 * page;
    auto* base = static_cast<uint8_t*>(
        mmap(nullptr, span + 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(base, MAP_FAILED);
    ASSERT_EQ(mprotect(base, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(base + page + span, page, PROT_NONE), 0);
    uint8_t* const first = base + page;       // an input starting here has nothing before it
    uint8_t* const end = base + page + span;  // an input ending here has nothing after it
    for (int g : {2, 4, 8}) {
        for (int n : {g, 16, 64, 96, 128, 160, 192, 256, 1000, 4096, 8192, 8192 + 2 * g, int(span)}) {
            if (n % g) continue;
            for (uint8_t* in : {first, end - n}) {
                const Bytes src = RandomBytes(size_t(n), uint32_t(n + g));
                std::memcpy(in, src.data(), src.size());
                Bytes out(size_t(n), kSentinel);
                ASSERT_EQ(lumivex::kernels::ReverseByteOrder(in, out.data(), n, g), 0);
                EXPECT_TRUE(out == ReversedByValue(src, g))
                    << "group " << g << " length " << n << (in == first ? " at a page start" : " at a page end");
            }
        }
    }
    munmap(base, span + 2 * page);
}

struct CopyCase {
    int width, lines;
    int inputWidth;  // the input's lines may be longer than the output's
};

TEST(CopyUint8Kernel, MatchesSourceAtEveryShape) {
    const CopyCase cases[] = {
        {0, 0, 0},     {0, 5, 0},     {5, 0, 5},     {1, 1, 1},    {3, 7, 3},         {127, 3, 127},     {128, 3, 128},
        {129, 3, 129}, {255, 2, 255}, {129, 3, 300}, {1, 1000, 1}, {10000, 1, 10000}, {4099, 300, 4099},
    };
    for (const CopyCase& c : cases) {
        Bytes in = RandomBytes(size_t(c.inputWidth) * size_t(c.lines), uint32_t(c.width * 31 + c.lines));
        in.reserve(in.size() + 1);  // real memory even for an empty block
        GuardedOutput out(size_t(c.width) * size_t(c.lines));
        Halide::Runtime::Buffer<uint8_t> a(in.data(), c.inputWidth, c.lines);
        Halide::Runtime::Buffer<uint8_t> b(out.data(), c.width, c.lines);
        ASSERT_EQ(lumivex::kernels::copy_uint8(a.raw_buffer(), b.raw_buffer()), 0) << c.width << "x" << c.lines;
        EXPECT_TRUE(out.GuardIntact()) << c.width << "x" << c.lines;
        const Bytes got = out.Written();
        bool same = true;
        for (int y = 0; y < c.lines && same; ++y)
            for (int x = 0; x < c.width && same; ++x)
                same = got[size_t(y) * size_t(c.width) + size_t(x)] == in[size_t(y) * size_t(c.inputWidth) + size_t(x)];
        EXPECT_TRUE(same) << c.width << "x" << c.lines << " from lines of " << c.inputWidth;
    }
}

// ---------------------------------------------------------------------------

enum class Defect { InputType, OutputType, InputStride, OutputStride, InputTooShort };

struct RefusalCase {
    const char* kernel;
    KernelFn fn;
    int dims;  // 2 for the copy, 1 for the byte order
    int bits;  // of the pipeline's element
    Defect defect;
    int expectedCode;
    const char* bufferNamed;  // in the runtime's message
};

// A defective call must be refused before anything is written.
TEST(KernelEntryChecks, DefectiveBuffersAreRefusedAndNothingIsWritten) {
    using namespace lumivex::kernels;
    const RefusalCase cases[] = {
        {"copy_uint8", &copy_uint8, 2, 8, Defect::InputType, halide_error_code_bad_type, "input"},
        {"copy_uint8", &copy_uint8, 2, 8, Defect::OutputType, halide_error_code_bad_type, "output"},
        {"copy_uint8", &copy_uint8, 2, 8, Defect::InputStride, halide_error_code_constraint_violated, "input"},
        {"copy_uint8", &copy_uint8, 2, 8, Defect::OutputStride, halide_error_code_constraint_violated, "output"},
        {"copy_uint8", &copy_uint8, 2, 8, Defect::InputTooShort, halide_error_code_access_out_of_bounds, "input"},
        {"reverse_byte_order_uint16", &reverse_byte_order_uint16, 1, 16, Defect::InputType, halide_error_code_bad_type,
         "input"},
        {"reverse_byte_order_uint32", &reverse_byte_order_uint32, 1, 32, Defect::OutputType, halide_error_code_bad_type,
         "reversed"},
        {"reverse_byte_order_uint32", &reverse_byte_order_uint32, 1, 32, Defect::InputStride,
         halide_error_code_constraint_violated, "input"},
        {"reverse_byte_order_uint64", &reverse_byte_order_uint64, 1, 64, Defect::OutputStride,
         halide_error_code_constraint_violated, "reversed"},
        // an input shorter than the output
        {"reverse_byte_order_uint64", &reverse_byte_order_uint64, 1, 64, Defect::InputTooShort,
         halide_error_code_access_out_of_bounds, "input"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.kernel);
        ErrorRecorder recorder;
        // Two lines of 264 bytes (or one string of 264 bytes, whole elements
        // of any width): wide enough for the vector paths.
        const int n = 264;
        const int extent = c.dims == 2 ? n : n * 8 / c.bits;
        Bytes in = RandomBytes(4 * n, 7);
        GuardedOutput out(4 * n);
        halide_dimension_t inDim[2], outDim[2];
        halide_buffer_t a{}, b{};
        a.host = in.data();
        b.host = out.data();
        a.type = b.type = halide_type_t(halide_type_uint, uint8_t(c.bits));
        a.dimensions = b.dimensions = c.dims;
        a.dim = inDim;
        b.dim = outDim;
        const int lines = 2;
        inDim[0] = outDim[0] = halide_dimension_t(0, extent, 1);
        inDim[1] = outDim[1] = halide_dimension_t(0, lines, n);
        switch (c.defect) {
            case Defect::InputType:
                a.type = c.dims == 2 ? halide_type_t(halide_type_uint, 16) : halide_type_t(halide_type_float, 32);
                break;
            case Defect::OutputType: b.type = halide_type_t(halide_type_int, 8); break;
            case Defect::InputStride:
                inDim[0].stride = 2;
                inDim[1].stride = 2 * n;
                break;
            case Defect::OutputStride:
                outDim[0].stride = 2;
                outDim[1].stride = 2 * n;
                break;
            case Defect::InputTooShort:
                if (c.dims == 2) {
                    inDim[0].extent = n - 4;  // lines shorter than the output's
                } else {
                    inDim[0].extent = extent - 1;
                }
                break;
        }
        EXPECT_EQ(c.fn(&a, &b), c.expectedCode);
        EXPECT_TRUE(out.Untouched());
        ASSERT_EQ(ErrorRecorder::Messages().size(), 1u);
        EXPECT_NE(ErrorRecorder::Messages()[0].find(c.bufferNamed), std::string::npos) << ErrorRecorder::Messages()[0];
    }
}

// The runtime's own handler would abort the process; qorcim's reports the
// failure on stderr and lets the call return its code.
TEST(KernelErrors, DefaultHandlerReportsOnStderrAndReturns) {
    lumivex::SetKernelErrorHandler(nullptr);
    Bytes in(16), out(32, kSentinel);
    Halide::Runtime::Buffer<uint8_t> a(in.data(), 16, 1);
    Halide::Runtime::Buffer<uint8_t> b(out.data(), 32, 1);  // longer than the input
    testing::internal::CaptureStderr();
    const int rc = lumivex::kernels::copy_uint8(a.raw_buffer(), b.raw_buffer());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, halide_error_code_access_out_of_bounds);
    EXPECT_EQ(err.rfind("qorcim kernel error: ", 0), 0u) << err;
    EXPECT_NE(err.find("input"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    EXPECT_EQ(lumivex::SetKernelErrorHandler(&lumivex::IgnoreKernelError), &lumivex::ReportKernelErrorToStderr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(lumivex::kernels::copy_uint8(a.raw_buffer(), b.raw_buffer()), halide_error_code_access_out_of_bounds);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    lumivex::SetKernelErrorHandler(nullptr);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == kSentinel; }));
}

// ---------------------------------------------------------------------------

void CallEveryKernelOnce() {
    Bytes in = RandomBytes(10000, 3);
    for (int g : {2, 4, 8}) {
        int rc = -1;
        bool guard = false;
        ASSERT_EQ(RunReverse(g, in, &rc, &guard), ReversedByValue(in, g));
        ASSERT_EQ(rc, 0);
    }
    Bytes out(in.size());
    Halide::Runtime::Buffer<uint8_t> a(in.data(), 200, 50), b(out.data(), 200, 50);
    ASSERT_EQ(lumivex::kernels::copy_uint8(a.raw_buffer(), b.raw_buffer()), 0);
    ASSERT_EQ(out, in);
}

TEST(BuildChoice, DispatchersTakeTheBuildTheProcessorAndTheEnvironmentAllow) {
    CallEveryKernelOnce();
    const lumivex::KernelBuildChoices choices = lumivex::GetKernelBuildChoices();
    if (EnvironmentForcesSse41()) {
        EXPECT_TRUE(lumivex::IsSse41KernelBuildForced());
        EXPECT_EQ(lumivex::CurrentKernelBuild(), lumivex::KernelBuild::Sse41);
        EXPECT_EQ(choices.avx, 0u);
        EXPECT_GE(choices.sse41, 4u);  // each pipeline asked, and was refused the AVX build
    } else {
        const bool avx = __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1");
        EXPECT_FALSE(lumivex::IsSse41KernelBuildForced());
        EXPECT_EQ(lumivex::CurrentKernelBuild(), avx ? lumivex::KernelBuild::Avx : lumivex::KernelBuild::Sse41);
        EXPECT_GE(avx ? choices.avx : choices.sse41, 4u);
        EXPECT_EQ(avx ? choices.sse41 : choices.avx, 0u);
    }
}

// Threads making the first calls together each get correct results, and the
// dispatchers settle on one build.
TEST(BuildChoice, FirstCallsFromSeveralThreadsAtOnce) {
    const lumivex::KernelBuildChoices before = lumivex::GetKernelBuildChoices();
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            CallEveryKernelOnce();  // its failures count for this test, whichever thread
        });
    }
    for (auto& th : threads) th.join();
    const lumivex::KernelBuildChoices after = lumivex::GetKernelBuildChoices();
    if (before.avx + before.sse41 == 0) {
        EXPECT_GE(after.avx + after.sse41, 4u);  // this process's first calls
    }
    EXPECT_TRUE(after.avx == 0 || after.sse41 == 0) << after.avx << " " << after.sse41;
}

int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The shutdown reaches the pool that qorcim's kernels run on (the one that
// unloading the library stops), and the pool comes back on the next call.
TEST(KernelThreadPool, ShutdownStopsTheWorkersAndKernelsRunAgain) {
    lumivex::ShutdownKernelThreadPool();
    const int base = ThreadCount();
    CallEveryKernelOnce();  // 10000 bytes: two chunks in parallel
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(ThreadCount(), base);
    }
    lumivex::ShutdownKernelThreadPool();
    // The workers are joined; their /proc entries may lag an instant behind.
    for (int i = 0; i < 5000 && ThreadCount() != base; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ThreadCount(), base);
    CallEveryKernelOnce();
}

// ---------------------------------------------------------------------------

// Stands in for a pipeline in the splitting tests: records whether a call
// exceeds the limit, fails every failEvery-th call, forwards the others.
struct CallCheck {
    int64_t limit = 0;
    int failEvery = 0;
    KernelFn forward = nullptr;
    int calls = 0;
    int overLimit = 0;
};
CallCheck g_check;
constexpr int kInjectedFailure = halide_error_code_buffer_allocation_too_large;

int CheckedKernel(halide_buffer_t* input, halide_buffer_t* output) {
    ++g_check.calls;
    for (const halide_buffer_t* b : {input, output}) {
        // in bytes, whatever the element
        int64_t product = b->type.bytes();
        for (int d = 0; d < b->dimensions; ++d) {
            product *= b->dim[d].extent;
            if (int64_t{b->dim[d].extent} * b->dim[d].stride * b->type.bytes() > g_check.limit) ++g_check.overLimit;
        }
        if (product > g_check.limit) ++g_check.overLimit;
    }
    if (g_check.failEvery > 0 && g_check.calls % g_check.failEvery == 0) return kInjectedFailure;
    return g_check.forward(input, output);
}

void StartCheck(int64_t limit, int failEvery, KernelFn forward) {
    g_check = CallCheck{};
    g_check.limit = limit;
    g_check.failEvery = failEvery;
    g_check.forward = forward;
}

struct CopySplitCase {
    int64_t bytesPerLine, lines, maxCallBytes;
    int calls;
};

// Blocks larger than one call takes: several calls of whole lines, or, for
// lines longer than a call, single-line pieces of the contiguous block. A
// refused call is made good by a plain copy and reported in the result.
TEST(CopyBytes2D, SplitsLargeBlocksIntoCallsTheKernelAccepts) {
    const CopySplitCase cases[] = {
        {300, 7, 1 << 30, 1},  // one call
        {300, 7, 900, 3},      // three lines per call
        {300, 7, 1000, 3},     // three lines per call, limit not a multiple
        {300, 7, 300, 7},      // one line per call
        {300, 7, 299, 8},      // lines longer than a call
        {1000, 3, 128, 24},    // pieces of 128, the last one shorter
        {1, 5000, 100, 50},
    };
    for (const CopySplitCase& c : cases) {
        for (int failEvery : {0, 2}) {
            SCOPED_TRACE(testing::Message() << c.bytesPerLine << "x" << c.lines << " limit " << c.maxCallBytes
                                            << " failing every " << failEvery);
            const size_t n = size_t(c.bytesPerLine * c.lines);
            const Bytes in = RandomBytes(n, uint32_t(n));
            GuardedOutput out(n);
            StartCheck(c.maxCallBytes, failEvery, &lumivex::kernels::copy_uint8);
            ErrorRecorder quiet;
            const int rc = lumivex::kernels::detail::CopyBytes2D(in.data(), out.data(), c.bytesPerLine, c.lines,
                                                                 c.maxCallBytes, &CheckedKernel);
            EXPECT_EQ(rc, failEvery && c.calls >= failEvery ? kInjectedFailure : 0);
            EXPECT_EQ(g_check.calls, c.calls);
            EXPECT_EQ(g_check.overLimit, 0);
            EXPECT_TRUE(out.Written() == in);
            EXPECT_TRUE(out.GuardIntact());
        }
    }
}

TEST(CopyBytes2D, EmptyAndNegativeSizes) {
    uint8_t src[4] = {1, 2, 3, 4}, dst[4] = {0, 0, 0, 0};
    EXPECT_EQ(lumivex::kernels::CopyBytes2D(src, dst, 0, 4), 0);
    EXPECT_EQ(lumivex::kernels::CopyBytes2D(src, dst, 4, 0), 0);
    EXPECT_EQ(lumivex::kernels::CopyBytes2D(src, dst, -1, 4), halide_error_code_buffer_extents_negative);
    EXPECT_EQ(lumivex::kernels::CopyBytes2D(src, dst, 4, -1), halide_error_code_buffer_extents_negative);
    EXPECT_EQ(dst[0] + dst[1] + dst[2] + dst[3], 0);
    EXPECT_EQ(lumivex::kernels::CopyBytes2D(src, dst, 2, 2), 0);
    EXPECT_EQ(std::memcmp(src, dst, 4), 0);
}

struct ReverseSplitCase {
    int64_t bytes;
    int group;
    int64_t maxCallBytes;
    bool inPlace;
    int calls;
};

TEST(ReverseByteOrderHelper, WholeGroupsAnyLengthSplitOrInPlace) {
    const ReverseSplitCase cases[] = {
        {10000, 4, 1 << 30, false, 1}, {10000, 4, 1001, false, 10},  // 1000 bytes per call
        {10000, 8, 8192, false, 2},    {10002, 4, 4096, false, 3},   // two bytes after the last group stay as they are
        {7, 8, 1 << 30, false, 0},                                   // no whole group at all
        {30, 8, 15, false, 3},                                       // one group per call; six bytes stay
        {10001, 2, 1 << 30, true, 0},                                // in place: the plain loop
        {4104, 8, 1 << 30, true, 0},
    };
    for (const ReverseSplitCase& c : cases) {
        for (int failEvery : {0, 2}) {
            SCOPED_TRACE(testing::Message() << c.bytes << " bytes, group " << c.group << ", limit " << c.maxCallBytes
                                            << (c.inPlace ? ", in place" : "") << ", failing every " << failEvery);
            const Bytes in = RandomBytes(size_t(c.bytes), uint32_t(c.bytes + c.group));
            Bytes want = ReversedByValue(in, c.group);
            const int64_t whole = c.bytes - c.bytes % c.group;
            std::copy(in.begin() + whole, in.end(), want.begin() + whole);
            GuardedOutput out(size_t(c.bytes));
            if (c.inPlace) std::copy(in.begin(), in.end(), out.storage.begin());
            const void* src = c.inPlace ? static_cast<const void*>(out.data()) : in.data();
            StartCheck(c.maxCallBytes, failEvery, ReverseKernel(c.group));
            ErrorRecorder quiet;
            const int rc = lumivex::kernels::detail::ReverseByteOrder(src, out.data(), c.bytes, c.group, c.maxCallBytes,
                                                                      &CheckedKernel);
            EXPECT_EQ(rc, failEvery && c.calls >= failEvery ? kInjectedFailure : 0);
            EXPECT_EQ(g_check.calls, c.calls);
            EXPECT_EQ(g_check.overLimit, 0);
            EXPECT_TRUE(out.Written() == want);
            EXPECT_TRUE(out.GuardIntact());
        }
    }
}

TEST(ReverseByteOrderHelper, InvalidArgumentsWriteNothing) {
    uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8}, dst[8] = {};
    EXPECT_EQ(lumivex::kernels::ReverseByteOrder(src, dst, 8, 3), halide_error_code_generic_error);
    EXPECT_EQ(lumivex::kernels::ReverseByteOrder(src, dst, -8, 4), halide_error_code_buffer_extents_negative);
    EXPECT_EQ(lumivex::kernels::ReverseByteOrder(src, dst, 0, 4), 0);
    EXPECT_TRUE(std::all_of(std::begin(dst), std::end(dst), [](uint8_t v) { return v == 0; }));
}

}  // namespace
