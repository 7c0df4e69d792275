// The shared generator pieces that the geometry kernels do not exercise on
// their own (the mirror rule, the float-safe conversions, the NaN-explicit
// interval test), compiled with Halide's JIT, each in scalar and in vector
// code.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "GeneratorPieces.h"

namespace {

using namespace Halide;
namespace hp = lumivex::halide_pieces;

// f(x) for x in [min, min + n), once plain and once vectorised by 8.
template <typename T>
std::vector<std::vector<T>> Realize(const Expr& e, const Var& x, int min, int n) {
    std::vector<std::vector<T>> r;
    for (bool vector : {false, true}) {
        Func f;
        f(x) = e;
        if (vector) f.vectorize(x, 8, TailStrategy::GuardWithIf);
        Buffer<T> out(n);
        out.set_min(min);
        f.realize(out, get_jit_target_from_environment().with_feature(Target::StrictFloat));
        r.emplace_back(out.begin(), out.end());
    }
    return r;
}

TEST(GeneratorPieces, MirrorReflectsAboutAnExplicitBase) {
    Var x;
    // extent 5, base 0: c = -5 .. 9
    for (const auto& got : Realize<int>(hp::Mirror(x, 0, 5), x, -5, 15))
        EXPECT_EQ(got, (std::vector<int>{3, 4, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1, 0, 1}));
    // extent 3 (radius 4 about column 0 reads 0 1 2 1 0 1 2 1 0)
    for (const auto& got : Realize<int>(hp::Mirror(x, 0, 3), x, -4, 9))
        EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 1, 0, 1, 2, 1, 0}));
    // a base other than 0, and extent 1 (everything maps to the base)
    for (const auto& got : Realize<int>(hp::Mirror(x, 10, 4), x, 7, 10))
        EXPECT_EQ(got, (std::vector<int>{13, 12, 11, 10, 11, 12, 13, 12, 11, 10}));
    for (const auto& got : Realize<int>(hp::Mirror(x, -3, 1), x, -6, 6)) EXPECT_EQ(got, (std::vector<int>(6, -3)));
}

TEST(GeneratorPieces, FloatConversionsStayInRange) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {-inf, -3e10f, -2.5f, -0.5f, 0.0f, 0.75f, 2.5f, 1e9f, 3e10f, inf};
    Buffer<float> in(values.data(), int(values.size()));
    Var x;
    for (const auto& got : Realize<int>(hp::TruncToInt(in(x)), x, 0, int(values.size())))
        EXPECT_EQ(got, (std::vector<int>{-(1 << 30), -(1 << 30), -2, 0, 0, 0, 2, 1000000000, 1 << 30, 1 << 30}));
}

TEST(GeneratorPieces, HalfOpenTestIsFalseForNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> v = {0.0f, 1.0f, 2.0f, nan, 1.0f, 1.0f, 0.5f, 3.0f};
    const std::vector<float> lo = {0.0f, 0.0f, 0.0f, 0.0f, nan, 0.0f, 1.0f, 0.0f};
    const std::vector<float> hi = {2.0f, 2.0f, 2.0f, 2.0f, 2.0f, nan, 2.0f, 3.0f};
    Buffer<float> bv(const_cast<float*>(v.data()), 8), blo(const_cast<float*>(lo.data()), 8),
        bhi(const_cast<float*>(hi.data()), 8);
    Var x;
    Expr e = select(hp::InHalfOpen(bv(x), blo(x), bhi(x)), 1, 0);
    for (const auto& got : Realize<int>(e, x, 0, 8)) EXPECT_EQ(got, (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
