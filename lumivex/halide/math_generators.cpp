// Halide generator of the per-pixel math kernels: one definition switched by
// the operation gives every member. Each output element depends on the input
// elements at the same coordinates only.
//
// Shapes: unary (input, output), scalar (input, value, output) and binary
// (lhs, rhs, output). The exponential and the logarithms are Halide's own
// single-precision forms (so every path of the schedule, vector or scalar,
// gives the same bits); the twelve trigonometric and hyperbolic functions
// are the C library's, element by element.
#include <map>
#include <string>

#include "Halide.h"

namespace {

using namespace Halide;

enum class Shape { Unary, Scalar, Binary };

struct Operation {
    Shape shape;
};

const std::map<std::string, Operation>& Operations() {
    static const std::map<std::string, Operation> ops = {
        {"abs", {Shape::Unary}},         {"acos", {Shape::Unary}},        {"acosh", {Shape::Unary}},
        {"asin", {Shape::Unary}},        {"asinh", {Shape::Unary}},       {"atan", {Shape::Unary}},
        {"atanh", {Shape::Unary}},       {"ceil", {Shape::Unary}},        {"cos", {Shape::Unary}},
        {"cosh", {Shape::Unary}},        {"exp", {Shape::Unary}},         {"floor", {Shape::Unary}},
        {"log", {Shape::Unary}},         {"log2", {Shape::Unary}},        {"log10", {Shape::Unary}},
        {"round", {Shape::Unary}},       {"sin", {Shape::Unary}},         {"sinh", {Shape::Unary}},
        {"sqrt", {Shape::Unary}},        {"tan", {Shape::Unary}},         {"tanh", {Shape::Unary}},
        {"trunc", {Shape::Unary}},       {"pow_scalar", {Shape::Scalar}}, {"pow", {Shape::Binary}},
        {"min_scalar", {Shape::Scalar}}, {"min", {Shape::Binary}},        {"max_scalar", {Shape::Scalar}},
        {"max", {Shape::Binary}},
    };
    return ops;
}

Expr NaN() { return Internal::Call::make(Float(32), "nan_f32", {}, Internal::Call::PureExtern); }

// The C-library functions of one float (Halide calls them element by
// element, also inside vector loops).
Expr Libm(const std::string& name, const Expr& x) {
    static const std::map<std::string, Expr (*)(Expr)> functions = {
        {"acos", &acos}, {"acosh", &acosh}, {"asin", &asin}, {"asinh", &asinh}, {"atan", &atan}, {"atanh", &atanh},
        {"cos", &cos},   {"cosh", &cosh},   {"sin", &sin},   {"sinh", &sinh},   {"tan", &tan},   {"tanh", &tanh},
    };
    return functions.at(name)(x);
}

// x to the power v: the first matching rule gives the result.
Expr Power(const Expr& x, const Expr& v) {
    Expr p = Internal::halide_exp(v * Internal::halide_log(abs(x)));
    Expr iv = floor(v);
    return select(x > 0.0f, p,                // positive base
                  v == 0.0f, 1.0f,            // anything to the power 0, NaN and 0 included
                  x == 0.0f, 0.0f,            // 0 to any other power
                  v != iv, NaN(),             // negative base, fractional power
                  iv % 2.0f == 0.0f, p, -p);  // negative base, even or odd power
}

// x < v ? x : v, with any NaN operand giving v; spelt with is_nan so that no
// rewrite into min() can change which operand a NaN picks.
Expr Smaller(const Expr& x, const Expr& v) { return select(!is_nan(x) && !is_nan(v) && x < v, x, v); }
Expr Larger(const Expr& x, const Expr& v) { return select(!is_nan(x) && !is_nan(v) && x > v, x, v); }

class PixelMath : public Generator<PixelMath> {
public:
    GeneratorParam<std::string> op{"op", "abs"};

    // Declared here so that it follows every input added below.
    Output<Buffer<float, 2>> output{"output"};

    void configure() {
        const auto it = Operations().find(op);
        if (it == Operations().end()) throw std::runtime_error("unknown math operation " + std::string(op));
        shape_ = it->second.shape;
        if (shape_ == Shape::Binary) {
            first_ = add_input<Buffer<float, 2>>("lhs");
            second_ = add_input<Buffer<float, 2>>("rhs");
        } else {
            first_ = add_input<Buffer<float, 2>>("input");
            if (shape_ == Shape::Scalar) value_ = add_input<float>("value");
        }
    }

    void generate() {
        Expr a = (*first_)(x, y);
        Expr v = shape_ == Shape::Binary ? Expr((*second_)(x, y)) : shape_ == Shape::Scalar ? Expr(*value_) : Expr();
        const std::string name = op;
        Expr r;
        if (name == "abs")
            r = abs(a);
        else if (name == "ceil")
            r = ceil(a);
        else if (name == "floor")
            r = floor(a);
        else if (name == "trunc")
            r = trunc(a);
        else if (name == "round")
            r = round(a);  // halfway to the even neighbour
        else if (name == "sqrt")
            r = sqrt(a);
        else if (name == "exp")
            r = Internal::halide_exp(a);
        else if (name == "log")
            r = Internal::halide_log(a);
        else if (name == "log2")
            r = Internal::halide_log(a) * 1.4426950f;
        else if (name == "log10")
            r = Internal::halide_log(a) * 0.43429446f;
        else if (name == "pow" || name == "pow_scalar")
            r = Power(a, v);
        else if (name == "min" || name == "min_scalar")
            r = Smaller(a, v);
        else if (name == "max" || name == "max_scalar")
            r = Larger(a, v);
        else
            r = Libm(name, a);
        output(x, y) = r;
    }

    void schedule() {
        // Tiles of 64 x 32 when the first plane holds one: each strip of 32
        // rows is a task, sixteen tiles side by side are the lanes of one
        // vector (one operation per row and column offset of a tile), the
        // last tiles of a strip and partial tiles guarded. Otherwise one
        // task per row.
        Func out = output;
        Var xo{"xo"}, xi{"xi"}, yo{"yo"}, yi{"yi"}, t{"t"}, lane{"lane"};
        Expr big = first_->width() >= 64 && first_->height() >= 32;
        out.specialize(big)
            .tile(x, y, xo, yo, xi, yi, 64, 32, TailStrategy::GuardWithIf)
            .split(xo, t, lane, 16, TailStrategy::GuardWithIf)
            .reorder(lane, xi, yi, t, yo)
            .vectorize(lane)
            .parallel(yo);
        out.parallel(y);
    }

private:
    Shape shape_ = Shape::Unary;
    GeneratorInput<Buffer<float, 2>>* first_ = nullptr;
    GeneratorInput<Buffer<float, 2>>* second_ = nullptr;
    GeneratorInput<float>* value_ = nullptr;
    Var x{"x"}, y{"y"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(PixelMath, math)
