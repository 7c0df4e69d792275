// Tests of qorimg's display conversion of colour images
// (image_buffer_32bit_float) shared by the program that calls it through
// qorimg's entry and the program that calls both builds directly: against
// the display kernels' numpy model, once per door of BitmapDoors().
#pragma once

#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "DisplayTestSupport.h"

namespace bitmap_cases {

using B = halide_buffer_t*;
using F = float;
using Fn = int (*)(B, B, B, F, F, F, F, F, F, B);

// Every way into the kernel of this program (defined by each program).
std::vector<Fn> BitmapDoors();

using lumivex::test::Block;

TEST(BitmapKernels, ColourBytesMatchTheModel) {
    const std::vector<Fn> doors = BitmapDoors();
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Shape {
        int x0, y0, w, h, pw, ph, pixelBytes;
    };
    lumivex::test::DisplayOracle oracle;
    std::vector<std::pair<int, std::unique_ptr<Block<uint8_t>>>> runs;
    std::vector<std::unique_ptr<Block<float>>> keep;
    uint32_t seed = 5;
    for (Shape s : {Shape{0, 0, 1, 1, 1, 1, 3}, Shape{1, 0, 127, 63, 127, 63, 4}, Shape{0, 0, 128, 64, 128, 64, 3},
                    Shape{-3, -2, 300, 70, 250, 66, 4}}) {
        std::vector<const Block<float>*> pp;
        std::vector<B> pb;
        for (int p = 0; p < 3; ++p) {
            keep.push_back(std::make_unique<Block<float>>(0, 0, s.pw, s.ph));
            const auto v = lumivex::test::RandomFloats(size_t(s.pw) * size_t(s.ph) * 2, seed++, -0.5f, 1.5f,
                                                       {nan, inf, -inf, 0.0f, 0.25f});
            size_t k = 0;
            keep.back()->Fill([&] { return v[k++]; });
            pp.push_back(keep.back().get());
            pb.push_back(keep.back()->get());
        }
        const std::vector<float> lv = {0.25f, 0.0f, -0.2f, 1.3f, 1.0f, -0.8f};
        int id = -1;
        for (Fn f : doors) {
            auto out = std::make_unique<Block<uint8_t>>(s.x0, s.y0, s.w, s.h, 3, s.pixelBytes);
            if (id < 0) id = oracle.Add("image_buffer_32bit_float", pp, *out, lv);
            ASSERT_EQ(f(pb[0], pb[1], pb[2], lv[0], lv[1], lv[2], lv[3], lv[4], lv[5], out->get()), 0);
            runs.emplace_back(id, std::move(out));
        }
    }
    oracle.Run();
    for (auto& [id, out] : runs) {
        const auto want = oracle.Read<uint8_t>(id, ".out");
        EXPECT_EQ(lumivex::test::Compare(out->data(), want, want), "") << "case " << id;
    }
}

}  // namespace bitmap_cases
