// The byte-order reversal and row thinning of the FITS library's kernels,
// against plain loops, with buffers placed against inaccessible pages so
// that any access outside them faults.
#include "FitsTestSupport.h"

#include "qorfts/KernelRuntime.h"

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
