// The byte-order reversal and row thinning of the FITS library's kernels,
// against plain loops, with buffers placed against inaccessible pages so
// that any access outside them faults.
#include "FitsTestSupport.h"

#include "qorfts/KernelRuntime.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// `bytes` of memory whose first byte follows an inaccessible page and, in a
// second placement, whose last byte precedes one.
class GuardedBuffer {
public:
    GuardedBuffer(std::size_t bytes, bool atEnd) {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t body = (bytes + page_ - 1) / page_ * page_;
        size_ = body + 2 * page_;
        base_ = static_cast<std::uint8_t*>(
            mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + page_ + body, page_, PROT_NONE);
        data_ = atEnd ? base_ + page_ + body - bytes : base_ + page_;
    }
    ~GuardedBuffer() { munmap(base_, size_); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    std::uint8_t* data() const { return data_; }

private:
    std::size_t page_ = 0, size_ = 0;
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
};

std::vector<std::uint8_t> Reversed(const std::vector<std::uint8_t>& in, int size) {
    std::vector<std::uint8_t> out(in.size());
    for (std::size_t k = 0; k + size <= in.size(); k += size)
        for (int b = 0; b < size; ++b) out[k + b] = in[k + size - 1 - b];
    return out;
}

TEST(FitsKernels, ReverseByteOrderAtEveryLength) {
    const std::vector<std::int64_t> counts{0, 1, 2, 15, 33, 8191, 8192, 8193, 3 * 8192 + 6};
    for (const ImageDataType type : {DataTypeInt16, DataTypeInt32, DataTypeReal32, DataTypeReal64}) {
        const int size = CImage::BytesPerPixel(type);
        for (const std::int64_t count : counts) {
            const std::size_t bytes = static_cast<std::size_t>(count * size);
            std::vector<std::uint8_t> input(bytes);
            std::mt19937 rng(static_cast<unsigned>(count * 7 + size));
            for (auto& b : input) b = static_cast<std::uint8_t>(rng());
            const auto expected = Reversed(input, size);
            for (const bool atEnd : {false, true}) {
                GuardedBuffer src(std::max<std::size_t>(bytes, 1), atEnd), dst(std::max<std::size_t>(bytes, 1), atEnd);
                if (bytes > 0) std::memcpy(src.data(), input.data(), bytes);
                CFits::ReverseByteOrderBuffer(dst.data(), src.data(), type, count);
                EXPECT_EQ(std::vector<std::uint8_t>(dst.data(), dst.data() + bytes), expected)
                    << "copy, type " << type << ", " << count << " elements";
                CFits::ReverseByteOrderBuffer(src.data(), type, count);
                EXPECT_EQ(std::vector<std::uint8_t>(src.data(), src.data() + bytes), expected)
                    << "in place, type " << type << ", " << count << " elements";
            }
        }
    }
    // Single bytes have no order.
    std::uint8_t one[3] = {1, 2, 3};
    CFits::ReverseByteOrderBuffer(one, DataTypeInt8, 3);
    EXPECT_EQ(one[0], 1);
    EXPECT_EQ(one[2], 3);
}

TEST(FitsKernels, ThinKeepsEveryRthElement) {
    for (const ImageDataType type : {DataTypeInt8, DataTypeInt16, DataTypeReal32, DataTypeReal64}) {
        const int size = CImage::BytesPerPixel(type);
        for (const int ratio : {1, 2, 3, 10, 97}) {
            for (const int sourceCount : {1, 9, 100, 1001}) {
                const int count = std::max(1, sourceCount / ratio);
                if ((count - 1) * ratio + 1 > sourceCount) continue;
                std::vector<std::uint8_t> source(static_cast<std::size_t>(sourceCount * size));
                for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 31 + 7);
                GuardedBuffer src(source.size(), true), dst(static_cast<std::size_t>(count * size), true);
                std::memcpy(src.data(), source.data(), source.size());
                CFits::ReadThin(dst.data(), count, src.data(), sourceCount, type, ratio);
                for (int x = 0; x < count; ++x)
                    ASSERT_EQ(std::memcmp(dst.data() + x * size, source.data() + x * ratio * size, size), 0)
                        << "type " << type << " ratio " << ratio << " x " << x;
            }
        }
    }
}

TEST(FitsKernels, ThinRefusesASourceTooShort) {
    // The refusal is the runtime's error: keep it off the test's output.
    auto& runtime = lumivex::FtsKernelRuntime();
    const auto previous = runtime.SetErrorHandler([](void*, const char*) {});
    std::vector<std::uint16_t> source(10, 7), destination(4, 0xAAAA);
    // Four elements at ratio 3 need 10 source elements; 9 are too few.
    CFits::ReadThin(reinterpret_cast<std::uint8_t*>(destination.data()), 4,
                    reinterpret_cast<const std::uint8_t*>(source.data()), 9, DataTypeInt16, 3);
    EXPECT_EQ(destination, std::vector<std::uint16_t>(4, 0xAAAA));
    CFits::ReadThin(reinterpret_cast<std::uint8_t*>(destination.data()), 4,
                    reinterpret_cast<const std::uint8_t*>(source.data()), 10, DataTypeInt16, 3);
    EXPECT_EQ(destination, std::vector<std::uint16_t>(4, 7));
    runtime.SetErrorHandler(previous);
}

// Every line of every plane, through the block memory, lines across block
// boundaries included.
TEST(FitsKernels, PageReversal) {
    const auto manager = fitstest::MakeManager(CVmManager::AllocationPolicy::FixedSize, 1024);
    auto image = fitstest::MakeImage(manager, DataTypeReal64, 13, 11, 3, 5);
    const auto before = fitstest::PixelBytes(*image);
    CFits::ReverseByteOrderPage(image.get());
    EXPECT_EQ(fitstest::PixelBytes(*image), Reversed(before, 8));
    CFits::ReverseByteOrderLine(image.get(), 10, 2);
    auto expected = Reversed(before, 8);
    const std::size_t line = (2 * 11 + 10) * 13 * 8;
    std::copy(before.begin() + line, before.begin() + line + 13 * 8, expected.begin() + line);
    EXPECT_EQ(fitstest::PixelBytes(*image), expected);
}

// The run that forces the SSE4.1 build really uses it.
TEST(FitsKernels, BuildChoiceFollowsTheEnvironment) {
    std::uint8_t v[64] = {};
    CFits::ReverseByteOrderBuffer(v, DataTypeInt16, 32);
    const auto choices = lumivex::FtsKernelRuntime().BuildChoices();
    const char* forced = std::getenv("LUMIVEX_HALIDE_FORCE_SSE41");
    if (forced && std::string(forced) == "1") {
        EXPECT_EQ(choices.avx, 0u);
        EXPECT_GT(choices.sse41, 0u);
    } else {
        EXPECT_GT(choices.avx + choices.sse41, 0u);
    }
}

}  // namespace

namespace {

using namespace fitstest;

// A read takes its store uncleared and its default levels from the extremes
// measured on the way: over freed images full of a marker, every pixel type
// (NaN, infinities and both zeros in the floating ones) under small blocks
// and whole planes reads back the file's pixels, levels equal to those the
// image's own statistics give.
TEST(FitsRead, UnclearedStoresAndMeasuredLevelsMatchTheImage) {
    const fs::path dir = lumivex::test::MakeTempDir("fits-read-uncleared");
    constexpr int kW = 1030, kH = 520;  // planes above 2 MiB: freed ones are kept and reused
    constexpr std::uint8_t kMarker = 0xA5;
    struct Type {
        ImageDataType type;
        bool isSigned;
        double bzero;
    };
    const Type types[] = {{DataTypeInt8, false, 0}, {DataTypeInt16, true, 0},  {DataTypeInt16, false, 32768},
                          {DataTypeInt32, true, 0}, {DataTypeReal32, true, 0}, {DataTypeReal64, true, 0}};
    for (const auto policy : {CVmManager::AllocationPolicy::FixedSize, CVmManager::AllocationPolicy::PerPlane}) {
        const auto manager = MakeManager(policy, 262144);
        for (const Type& t : types) {
            SCOPED_TRACE(std::to_string(int(t.type)) + (t.isSigned ? " signed" : " unsigned") +
                         (policy == CVmManager::AllocationPolicy::FixedSize ? " blocks" : " planes"));
            CImage source(manager, t.type, kW, kH, 2, 1.0, t.bzero, t.isSigned);
            const int bpp = source.GetBytesPixel();
            std::uint32_t state = 5;
            for (int p = 0; p < 2; ++p)
                for (int y = 0; y < kH; ++y) {
                    std::uint8_t* line = source.GetVmImage()->GetImageAdr(0, y, p, false, false);
                    for (int x = 0; x < kW; ++x) {
                        state = state * 1664525u + 1013904223u;
                        std::uint8_t* at = line + std::size_t(x) * bpp;
                        if (t.type == DataTypeReal32 || t.type == DataTypeReal64) {
                            const double pool[] = {0.0, -0.0, NAN, INFINITY, -INFINITY, 1.5, -7.25, 3e5};
                            // The planes' extremes differ: only the second holds -inf.
                            double v = pool[(state >> 8) % 8];
                            // (+inf would meet any stored level and keep it.)
                            if ((p == 0 && std::isinf(v)) || v == INFINITY) v = double(state % 1000) - 500.0;
                            if (t.type == DataTypeReal32) {
                                const float f = float(v);
                                std::memcpy(at, &f, 4);
                            } else {
                                std::memcpy(at, &v, 8);
                            }
                        } else {
                            std::memcpy(at, &state, std::size_t(bpp));
                        }
                    }
                }
            // Stored levels that miss the data: the read replaces them with
            // the data's own (stored levels are text, rounded).
            for (int p = 0; p < 2; ++p) (void)source.SetLevel(p, 1e300, 2e300);
            const fs::path path = dir / ("t" + std::to_string(int(t.type)) + ".fits");
            ASSERT_EQ(CFits::Write(&source, path, 0), FitsResult::kOk);
            const auto marked = [&] {
                for (int copy = 0; copy < 3; ++copy) {
                    CImage m(manager, t.type, kW, kH, 2, 1.0, 0.0, t.isSigned);
                    for (int p = 0; p < 2; ++p)
                        for (int y = 0; y < kH; ++y)
                            std::memset(m.GetVmImage()->GetImageAdr(0, y, p, false, false), kMarker,
                                        std::size_t(kW) * bpp);
                }
            };
            marked();
            CImage back;
            ASSERT_EQ(CFits::Read(manager, &back, path, t.isSigned ? 1 : 0, 0, nullptr, CFits::Method::AUTO, 0),
                      FitsResult::kOk);
            ASSERT_EQ(PixelBytes(back), PixelBytes(source));
            const std::vector<double> lo = back.GetLevelMin(), hi = back.GetLevelMax(), range = back.GetLevelRange();
            back.SetDefaultLevel();
            for (int p = 0; p < 2; ++p) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(lo[std::size_t(p)]),
                          std::bit_cast<std::uint64_t>(back.GetLevelMin(p)));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(hi[std::size_t(p)]),
                          std::bit_cast<std::uint64_t>(back.GetLevelMax(p)));
                EXPECT_EQ(range[std::size_t(p)], back.GetLevelRange()[std::size_t(p)]);
            }
        }
    }
}

}  // namespace
