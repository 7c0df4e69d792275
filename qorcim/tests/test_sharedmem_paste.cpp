// The float paste kernel against a plain loop over the same rectangle.
#include "qorcim/PasteKernels.h"
#include "qorcim/KernelRuntime.h"

#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A float plane with its own mins, optionally with a row stride padded and
// an x stride other than 1.
struct Plane {
    Plane(int minX, int width, int minY, int height, int xStride = 1)
        : data(static_cast<std::size_t>(width * height * xStride)) {
        dim[0] = halide_dimension_t(minX, width, xStride);
        // Rows lie width * xStride floats apart, so stepping in x stays inside its row: width 8
        // with xStride 2 gives a row stride of 16 floats.
        dim[1] = halide_dimension_t(minY, height, width * xStride);
        buf.host = reinterpret_cast<std::uint8_t*>(data.data());
        buf.type = halide_type_t(halide_type_float, 32);
        buf.dimensions = 2;
        buf.dim = dim;
    }
    // buf points into this object's own data and dim, so a copied Plane would still describe the
    // memory of its source.
    Plane(const Plane&) = delete;
    float& at(int x, int y) {
        // Coordinates are absolute, so the mins come off first: with mins (-4, 10) and width 20,
        // at(-2, 12) is element 2 * 20 + 2 = 42. Nothing checks the range.
        return data[static_cast<std::size_t>((y - dim[1].min) * dim[1].stride + (x - dim[0].min) * dim[0].stride)];
    }
    std::vector<float> data;
    halide_dimension_t dim[2];
    // Zeroed first, because the constructor sets only the host, type and dimension fields.
    halide_buffer_t buf{};
};

struct PasteCase {
    const char* name;
    int inMinX, inW, inMinY, inH;
    int outMinX, outW, outMinY, outH;
    // Ends are exclusive. The shift is the input coordinate read for (startX, startY): in "rect
    // with shift", output columns 5..37 read input columns 3..35.
    int startX, endX, startY, endY, shiftX, shiftY;
    int expected;  // 0, or the error the call must return
};

// An empty range must succeed even when its shift lies far outside the input. The refused rows
// each overrun one plane: "input too narrow" needs columns 0..11 of 0..9, and "paste misses
// rectangle" writes columns 5..14 of 0..9.
const PasteCase kCases[] = {
    {"whole 1x1", 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0},
    {"whole plane odd width", 0, 37, 0, 5, 0, 37, 0, 5, 0, 37, 0, 5, 0, 0, 0},
    {"one column", 0, 1, 0, 9, 0, 1, 0, 9, 0, 1, 0, 9, 0, 0, 0},
    {"rect with shift", 0, 40, 0, 30, 0, 64, 0, 20, 5, 38, 2, 19, 3, 7, 0},
    {"mins not 0", -4, 20, 10, 8, 100, 25, -3, 9, 103, 120, -2, 4, -2, 12, 0},
    {"width 8 and 9 (vector edges)", 0, 9, 0, 2, 0, 17, 0, 2, 8, 17, 0, 2, 0, 0, 0},
    {"empty x range", 0, 4, 0, 4, 0, 10, 0, 10, 5, 5, 0, 10, 1000, 0, 0},
    {"empty reversed y range", 0, 4, 0, 4, 0, 10, 0, 10, 0, 10, 7, 3, 0, 1000, 0},
    {"both empty, far outside", 0, 1, 0, 1, 0, 1, 0, 1, 50, -50, 50, -50, -9, 9, 0},
    {"input too narrow", 0, 10, 0, 10, 0, 20, 0, 20, 0, 12, 0, 5, 0, 0, halide_error_code_access_out_of_bounds},
    {"input shifted past its end", 0, 10, 0, 10, 0, 20, 0, 20, 0, 5, 0, 5, 6, 0,
     halide_error_code_access_out_of_bounds},
    {"paste misses rectangle", 0, 30, 0, 30, 0, 10, 0, 10, 5, 15, 0, 3, 0, 0, halide_error_code_access_out_of_bounds},
};

// Inputs are NaN or at least 1, so a copied pixel can't pass for an untouched one.
constexpr float kSentinel = -12345.5f;

TEST(PasteFloatKernel, MatchesPlainLoopAndLeavesTheRestAlone) {
    for (const PasteCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Plane in(c.inMinX, c.inW, c.inMinY, c.inH);
        for (std::size_t i = 0; i < in.data.size(); ++i) in.data[i] = float(i) * 0.25f + 1.0f;
        in.data[0] = std::nanf("7");  // payloads travel unchanged
        Plane out(c.outMinX, c.outW, c.outMinY, c.outH);
        std::fill(out.data.begin(), out.data.end(), kSentinel);

        const int rc = lumivex::kernels::cim::paste_float(&in.buf, c.startX, c.endX, c.startY, c.endY, c.shiftX,
                                                          c.shiftY, &out.buf);
        ASSERT_EQ(rc, c.expected);

        // Walks the whole output, not just the rectangle, to catch stray writes.
        for (int y = c.outMinY; y < c.outMinY + c.outH; ++y)
            for (int x = c.outMinX; x < c.outMinX + c.outW; ++x) {
                float want = kSentinel;
                // A refused call must leave the sentinel everywhere; testing expected first also
                // keeps in.at from indexing past an input that is too small.
                if (c.expected == 0 && x >= c.startX && x < c.endX && y >= c.startY && y < c.endY)
                    want = in.at(x - c.startX + c.shiftX, y - c.startY + c.shiftY);
                const float got = out.at(x, y);
                // Bytes are compared because NaN never equals itself and its payload must match
                // too.
                ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "at (" << x << ", " << y << ")";
            }
    }
}

TEST(PasteFloatKernel, RefusesWrongTypeAndStride) {
    Plane in(0, 8, 0, 8);
    Plane out(0, 8, 0, 8);
    std::fill(out.data.begin(), out.data.end(), kSentinel);
    Plane strided(0, 8, 0, 8, 2);
    EXPECT_EQ(lumivex::kernels::cim::paste_float(&strided.buf, 0, 8, 0, 8, 0, 0, &out.buf),
              halide_error_code_constraint_violated);
    // Only the type tag changes; the memory still holds 32-bit floats, so the refusal has to come
    // before any pixel is read.
    in.buf.type = halide_type_t(halide_type_float, 64);
    EXPECT_EQ(lumivex::kernels::cim::paste_float(&in.buf, 0, 8, 0, 8, 0, 0, &out.buf), halide_error_code_bad_type);
    // One check covers both refused calls, since out is not refilled between them.
    for (const float v : out.data) ASSERT_EQ(v, kSentinel);
}

TEST(PasteFloatKernel, RunsTheBuildTheRunTakes) {
    Plane in(0, 4, 0, 4);
    Plane out(0, 4, 0, 4);
    // The paste runs first so that a build has been chosen before the choices are read below.
    ASSERT_EQ(lumivex::kernels::cim::paste_float(&in.buf, 0, 4, 0, 4, 0, 0, &out.buf), 0);
    const char* forced = std::getenv("LUMIVEX_HALIDE_FORCE_SSE41");
    if (forced && std::string(forced) == "1") {
        EXPECT_TRUE(lumivex::IsSse41KernelBuildForced());
        EXPECT_EQ(lumivex::GetKernelBuildChoices().avx, 0u);
    }
}

}  // namespace
