// The plane-copy kernels of the Fourier functions against element-by-element
// copies (widths below, at and just above one 32-element step), components
// outside 0 and 1 untouched, refusals; and two edge cases of the paste
// kernels (channels above 2 untouched, an input origin moved without
// shifts refused).
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "GeometryTestSupport.h"
#include "KernelErrorRecorder.h"
#include "lumivex/FftKernels.h"
#include "lumivex/KernelRuntime.h"
#include "lumivex/PasteKernels.h"

namespace {

using lumivex::test::Block;
namespace fft = lumivex::fft;

// Bit for bit: the blocks' margins hold NaN sentinels.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Distinct values per plane, so that a swapped component shows.
void FillPlane(Block<float>& b, float base) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) b.at(x, y) = base + float(x) * 0.5f - float(y) * 3.25f;
}

TEST(FftKernels, PlanesRoundTripThroughTheComplexBuffer) {
    for (int w : {1, 3, 31, 32, 33, 64, 65}) {
        SCOPED_TRACE(w);
        const int h = 5;
        Block<float> re(0, 0, w, h), im(0, 0, w, h);
        FillPlane(re, 1.0f);
        FillPlane(im, -100.0f);
        // Three floats per element: component 2 must keep its sentinel.
        Block<float> spectrum(0, 0, w, h, 2, 3), untouched(0, 0, w, h, 2, 3);
        ASSERT_EQ(fft::put_fft_float(re.get(), im.get(), spectrum.get()), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(spectrum.at(x, y, 0), re.at(x, y));
                ASSERT_EQ(spectrum.at(x, y, 1), im.at(x, y));
                ASSERT_EQ(std::memcmp(&spectrum.at(x, y, 2), &untouched.at(x, y, 2), sizeof(float)), 0);
            }
        Block<float> gotRe(0, 0, w, h), gotIm(0, 0, w, h);
        ASSERT_EQ(fft::get_fft_real_float(spectrum.get(), gotRe.get()), 0);
        ASSERT_EQ(fft::get_fft_imaginary_float(spectrum.get(), gotIm.get()), 0);
        EXPECT_TRUE(SameBits(gotRe.data(), re.data()));  // margins included: nothing else written
        EXPECT_TRUE(SameBits(gotIm.data(), im.data()));

        // The real-only form: zeros for the imaginary part.
        ASSERT_EQ(fft::put_fft_real_float(re.get(), spectrum.get()), 0);
        Block<float> back(0, 0, w, h), zeros(0, 0, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) zeros.at(x, y) = 0.0f;
        ASSERT_EQ(fft::get_fft_real_float(spectrum.get(), back.get()), 0);
        EXPECT_TRUE(SameBits(back.data(), re.data()));
        ASSERT_EQ(fft::get_fft_imaginary_float(spectrum.get(), back.get()), 0);
        EXPECT_TRUE(SameBits(back.data(), zeros.data()));
    }
}

TEST(FftKernels, MisdescribedBuffersAreRefusedWithNothingWritten) {
    lumivex::test::KernelErrorRecorder recorder(lumivex::LumivexKernelRuntime());
    Block<float> plane(0, 0, 8, 4), fresh(0, 0, 8, 4);
    FillPlane(plane, 2.0f);
    // Components two floats apart (first stride 2).
    Block<float> spread(0, 0, 8, 4, 2, 2);
    spread.get()->dim[0].stride = 2;
    Block<float> out(0, 0, 8, 4);
    EXPECT_NE(fft::get_fft_real_float(spread.get(), out.get()), 0);
    EXPECT_TRUE(SameBits(out.data(), fresh.data()));
    // A plane of another element type.
    Block<int32_t> ints(0, 0, 8, 4);
    Block<float> spectrum(0, 0, 8, 4, 2, 2), blank(0, 0, 8, 4, 2, 2);
    EXPECT_NE(fft::put_fft_real_float(ints.get(), spectrum.get()), 0);
    EXPECT_TRUE(SameBits(spectrum.data(), blank.data()));
    // An input smaller than the output.
    Block<float> small(0, 0, 4, 4);
    EXPECT_NE(fft::put_fft_float(plane.get(), small.get(), spectrum.get()), 0);
    EXPECT_TRUE(SameBits(spectrum.data(), blank.data()));
}

TEST(PasteKernels, ChannelsAboveTwoAreLeftAlone) {
    Block<uint8_t> src(0, 0, 8, 4, 4, 4);
    src.Fill([n = 0]() mutable { return uint8_t(n++); });
    Block<uint8_t> dst(0, 0, 20, 10, 4, 4), before(0, 0, 20, 10, 4, 4);
    ASSERT_EQ(lumivex::display::paste3d_uint8(src.get(), 2, 10, 3, 7, 0, 0, dst.get()), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 2 && x < 10 && y >= 3 && y < 7;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(dst.at(x, y, c), inside ? src.at(x - 2, y - 3, c) : before.at(x, y, c)) << x << "," << y;
            ASSERT_EQ(dst.at(x, y, 3), before.at(x, y, 3)) << x << "," << y;
        }
}

TEST(PasteKernels, MovedInputOriginWithZeroShiftsIsRefused) {
    lumivex::test::KernelErrorRecorder recorder(lumivex::LumivexKernelRuntime());
    // The input's origin at the rectangle's start, shifts 0: the source
    // window (0, 0) lies before the input's first element.
    Block<uint8_t> src(10, 20, 20, 5);
    src.Fill([] { return uint8_t(9); });
    Block<uint8_t> dst(0, 0, 40, 40), before(0, 0, 40, 40);
    EXPECT_NE(lumivex::display::paste_uint8(src.get(), 10, 30, 20, 25, 0, 0, dst.get()), 0);
    EXPECT_EQ(dst.data(), before.data());
    // With the origin reset to (0, 0) the same call pastes.
    src.get()->dim[0].min = 0;
    src.get()->dim[1].min = 0;
    EXPECT_EQ(lumivex::display::paste_uint8(src.get(), 10, 30, 20, 25, 0, 0, dst.get()), 0);
    EXPECT_EQ(dst.at(10, 20), 9);
    EXPECT_EQ(dst.at(29, 24), 9);
    EXPECT_EQ(dst.at(30, 24), before.at(30, 24));
}

}  // namespace
