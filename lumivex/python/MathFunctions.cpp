// The per-pixel math functions of lumivex.processing: one math kernel call
// per plane into a new image shaped like the first argument (pixels 0, empty
// history); the arguments never change.
//
// A plane goes to its kernel as one dense width x height float array. A
// plane that lies in one block is used where it is, locked for the call; a
// plane spread over several blocks is gathered into one dense copy and, for
// a result, scattered back afterwards. Only images of float pixels are
// accepted: a narrower plane would be read beyond its end.
#include "ModuleParts.h"
#include "PlaneAccess.h"

#include "lumivex/MathKernels.h"
#include "lumivex/python/LumivexException.h"

#include "qorimg/ZylImage.h"

#include <HalideRuntime.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

namespace lumivex::python {

namespace {

// Halide kernels return 0 on success. Any other status becomes an exception that leaves the
// caller's plane loop at once, so a half-filled result is dropped and never reaches Python.
void Check(int status) {
    if (status != 0) throw LumivexException("math kernel failed with status " + std::to_string(status));
}

// Width, height and plane count must all agree; nothing is stretched or repeated. A (6000, 4000,
// 3) image against a (6000, 4000, 1) one throws, although their planes are the same size. The two
// names serve only the message.
void CheckSameDimension(const CZylImage& a, const CZylImage& b, const char* nameA, const char* nameB) {
    if (a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && a.GetPlanes() == b.GetPlanes()) return;
    const auto shape = [](const CZylImage& i) {
        return "(" + std::to_string(i.GetWidth()) + ", " + std::to_string(i.GetHeight()) + ", " +
               std::to_string(i.GetPlanes()) + ")";
    };
    throw LumivexException(std::string("Invalid dimension: `") + nameA + "` " + shape(a) + "!= `" + nameB + "` " +
                           shape(b));
}

using UnaryKernel = int (*)(halide_buffer_t*, halide_buffer_t*);
using ScalarKernel = int (*)(halide_buffer_t*, float, halide_buffer_t*);
using BinaryKernel = int (*)(halide_buffer_t*, halide_buffer_t*, halide_buffer_t*);

// The Plane objects live for one pass of the loop, so the planes of one pass are let go before the
// next are opened. The kernel sees a single plane at a time and cannot mix channels.
ImagePtr RunUnary(UnaryKernel kernel, const ImagePtr& img) {
    ImagePtr result = NewResult(*img);
    for (int p = 0; p < img->GetPlanes(); ++p) {
        Plane in(*img, p, false), out(*result, p, true);
        Check(kernel(in.buffer(), out.buffer()));
        // Has to follow the kernel call: a result plane spread over several blocks gets its values
        // here, and would otherwise keep the zeros of the new image. When Check throws, this step
        // is skipped along with the result.
        out.Finish();
    }
    return result;
}

// Works like RunUnary, with the same value handed to the kernel for each plane: a three-plane
// image gets one common exponent or limit, not one per channel.
ImagePtr RunScalar(ScalarKernel kernel, const ImagePtr& img, float value) {
    ImagePtr result = NewResult(*img);
    for (int p = 0; p < img->GetPlanes(); ++p) {
        Plane in(*img, p, false), out(*result, p, true);
        Check(kernel(in.buffer(), value, out.buffer()));
        out.Finish();
    }
    return result;
}

ImagePtr RunBinary(BinaryKernel kernel, const ImagePtr& lhs, const ImagePtr& rhs) {
    // Checked before NewResult, so mismatched images fail before a result is allocated. The loop
    // below also relies on it, since it counts the planes of lhs and uses the same index on rhs.
    CheckSameDimension(*lhs, *rhs, "lhs", "rhs");
    // Equal dimensions say nothing about the pixel type, so rhs needs this check of its own before
    // its planes are read as floats.
    RequireFloatPixels(*rhs);
    ImagePtr result = NewResult(*lhs);
    for (int p = 0; p < lhs->GetPlanes(); ++p) {
        Plane a(*lhs, p, false), b(*rhs, p, false), out(*result, p, true);
        Check(kernel(a.buffer(), b.buffer(), out.buffer()));
        out.Finish();
    }
    return result;
}

// Takes max(img, low) into a work plane, then min(work, high) into the result. With limits 0.2 and
// 0.8, a pixel of 0.1 becomes 0.2 and stays there, while 0.9 passes the first step and becomes
// 0.8. The upper limit is applied last, so it wins where the limits cross: pixel 5, low 8, high 3
// gives 8, then 3.
ImagePtr ClampImages(const ImagePtr& img, const ImagePtr& low, const ImagePtr& high) {
    CheckSameDimension(*img, *low, "img", "min_img");
    CheckSameDimension(*img, *high, "img", "max_img");
    RequireFloatPixels(*low);
    RequireFloatPixels(*high);
    ImagePtr result = NewResult(*img);
    // Both factors are widened before the multiplication: 50000 x 50000 is 2,500,000,000, more
    // than a 32-bit int can hold. The one buffer serves all planes.
    std::vector<float> work(std::size_t(img->GetWidth()) * std::size_t(img->GetHeight()));
    for (int p = 0; p < img->GetPlanes(); ++p) {
        // A fresh view of the same buffer on each pass. Values left from the previous plane do no
        // harm, because the max step overwrites them before the min step reads.
        Plane w(*img, work);
        {
            // The inner block closes the source and the lower limit before the upper limit and the
            // result are opened. Besides the work plane, only two planes are then held at once,
            // which saves memory when planes have to be gathered into dense copies.
            Plane in(*img, p, false), lo(*low, p, false);
            Check(math::math_max_float(in.buffer(), lo.buffer(), w.buffer()));
        }
        Plane hi(*high, p, false), out(*result, p, true);
        Check(math::math_min_float(w.buffer(), hi.buffer(), out.buffer()));
        out.Finish();
    }
    return result;
}

// The same two steps with one pair of limits for the whole image; here too the upper limit wins if
// low is greater than high.
ImagePtr ClampScalars(const ImagePtr& img, float low, float high) {
    ImagePtr result = NewResult(*img);
    std::vector<float> work(std::size_t(img->GetWidth()) * std::size_t(img->GetHeight()));
    for (int p = 0; p < img->GetPlanes(); ++p) {
        Plane w(*img, work), in(*img, p, false), out(*result, p, true);
        Check(math::math_max_scalar_float(in.buffer(), low, w.buffer()));
        Check(math::math_min_scalar_float(w.buffer(), high, out.buffer()));
        out.Finish();
    }
    return result;
}

// The docstring: title, the defining sentence, any further lines, the
// arguments and the result.
std::string Doc(const char* title, const std::string& sentence, const std::string& extra, const std::string& args) {
    // The leading newline keeps the title off the signature line that pybind11 puts in front of a
    // docstring by default.
    std::string doc = std::string("\n") + title + "\n\n" + sentence + "\n";
    // The extra text must end in its own newline, as must args, because the next heading adds just
    // one more to form the blank line. With no extra text, the sentence is followed by one blank
    // line and then "Args:".
    if (!extra.empty()) doc += "\n" + extra;
    return doc + "\nArgs:\n" + args + "\nReturns:\n    Image: 演算結果画像\n";
}

// One row describes one published function. A row with nothing to add uses "" for extra, not a
// null pointer, because Doc receives it as a std::string.
struct UnaryRow {
    const char* name;
    UnaryKernel kernel;
    const char* title;
    const char* sentence;
    const char* extra;
};

// Adding a row is enough to publish another function, provided its kernel takes one input and one
// output buffer. The documented examples for round and trunc give the same numbers; 3.5 tells the
// two rules apart, as rounding to the even side gives 4 and cutting towards zero gives 3.
const UnaryRow kUnary[] = {
    {"abs", &math::math_abs_float, "絶対値関数", "各画素の絶対値 :math:`|x|` を求めます。", ""},
    {"acos", &math::math_acos_float, "逆余弦関数", "各画素の逆余弦 :math:`\\arccos x` を求めます。", ""},
    {"acosh", &math::math_acosh_float, "逆双曲線余弦関数",
     "各画素の逆双曲線余弦 :math:`\\operatorname{arcosh} x` を求めます。", ""},
    {"asin", &math::math_asin_float, "逆正弦関数", "各画素の逆正弦 :math:`\\arcsin x` を求めます。", ""},
    {"asinh", &math::math_asinh_float, "逆双曲線正弦関数",
     "各画素の逆双曲線正弦 :math:`\\operatorname{arsinh} x` を求めます。", ""},
    {"atan", &math::math_atan_float, "逆正接関数", "各画素の逆正接 :math:`\\arctan x` を求めます。", ""},
    {"atanh", &math::math_atanh_float, "逆双曲線正接関数",
     "各画素の逆双曲線正接 :math:`\\operatorname{artanh} x` を求めます。", ""},
    {"ceil", &math::math_ceil_float, "天井関数", "各画素以上の最小の整数 :math:`\\lceil x \\rceil` を求めます。", ""},
    {"cos", &math::math_cos_float, "余弦関数", "各画素の余弦 :math:`\\cos x` を求めます。", ""},
    {"cosh", &math::math_cosh_float, "双曲線余弦関数", "各画素の双曲線余弦 :math:`\\cosh x` を求めます。", ""},
    {"exp", &math::math_exp_float, "指数関数", "各画素の指数関数 :math:`e^x` を求めます。", ""},
    {"floor", &math::math_floor_float, "床関数", "各画素以下の最大の整数 :math:`\\lfloor x \\rfloor` を求めます。", ""},
    {"log", &math::math_log_float, "自然対数関数", "各画素の自然対数 :math:`\\log_e x` を求めます。", ""},
    {"log2", &math::math_log2_float, "二進対数関数", "各画素の二進対数 :math:`\\log_2 x` を求めます。", ""},
    {"log10", &math::math_log10_float, "常用対数関数", "各画素の常用対数 :math:`\\log_{10} x` を求めます。", ""},
    {"round", &math::math_round_float, "四捨五入関数",
     "各画素を最も近い整数 :math:`\\operatorname{round}(x)` に丸めます。小数部がちょうど 0.5 "
     "のときは偶数の側に丸めます。",
     "- `2.5` => `2`\n- `-2.5` => `-2`\n"},
    {"sin", &math::math_sin_float, "正弦関数", "各画素の正弦 :math:`\\sin x` を求めます。", ""},
    {"sinh", &math::math_sinh_float, "双曲線正弦関数", "各画素の双曲線正弦 :math:`\\sinh x` を求めます。", ""},
    {"sqrt", &math::math_sqrt_float, "平方根関数", "各画素の平方根 :math:`\\sqrt{x}` を求めます。", ""},
    {"tan", &math::math_tan_float, "正接関数", "各画素の正接 :math:`\\tan x` を求めます。", ""},
    {"tanh", &math::math_tanh_float, "双曲線正接関数", "各画素の双曲線正接 :math:`\\tanh x` を求めます。", ""},
    {"trunc", &math::math_trunc_float, "切り捨て関数",
     "各画素を 0 の方向に丸めた整数 :math:`\\operatorname{trunc}(x)` を求めます。",
     "- `2.5` => `2`\n- `-2.5` => `-2`\n"},
};

const char* kImgArg = "    img (Image): 入力画像\n";
const char* kLhsArg = "    lhs (Image): 入力画像\n";

}  // namespace

void build_math_functions(py::module_& processing) {
    for (const UnaryRow& row : kUnary) {
        // The lambda captures this copy of the pointer, so it does not depend on the loop variable
        // when Python calls it later.
        const UnaryKernel kernel = row.kernel;
        const std::string doc = Doc(row.title, row.sentence, row.extra, kImgArg);
        Define(
            processing, row.name, [kernel](const ImagePtr& img) { return RunUnary(kernel, img); },
            py::arg("img").none(false), doc.c_str());
    }
    // Pairs the scalar and image versions of one operation, which share a Python name but have
    // their own kernels, titles and argument texts.
    struct PairRow {
        const char* name;
        ScalarKernel scalar;
        BinaryKernel binary;
        const char* scalarTitle;
        const char* imageTitle;
        const char* scalarSentence;
        const char* imageSentence;
        const char* valueArg;
        const char* rhsArg;
    };
    const PairRow pairs[] = {
        {"pow", &math::math_pow_scalar_float, &math::math_pow_float, "べき乗関数（スカラー版）", "べき乗関数",
         "各画素 x をスカラー y でべき乗した :math:`x^y` を求めます。",
         "各画素 x を第二画像の同じ位置の画素 y でべき乗した :math:`x^y` を求めます。", "    value (float): べき指数\n",
         "    rhs (Image): べき指数画像\n"},
        {"min", &math::math_min_scalar_float, &math::math_min_float, "最小値関数（スカラー版）", "最小値関数",
         "各画素 x とスカラー y の小さい方 :math:`\\min(x, y)` を求めます。",
         "各画素 x と第二画像の同じ位置の画素 y の小さい方 :math:`\\min(x, y)` を求めます。",
         "    value (float): 比較値\n", "    rhs (Image): 比較画像\n"},
        {"max", &math::math_max_scalar_float, &math::math_max_float, "最大値関数（スカラー版）", "最大値関数",
         "各画素 x とスカラー y の大きい方 :math:`\\max(x, y)` を求めます。",
         "各画素 x と第二画像の同じ位置の画素 y の大きい方 :math:`\\max(x, y)` を求めます。",
         "    value (float): 比較値\n", "    rhs (Image): 比較画像\n"},
    };
    for (const PairRow& row : pairs) {
        // Copied out of the row because pairs is a local array that is gone once this function
        // returns, while the lambdas live as long as the module.
        const ScalarKernel scalar = row.scalar;
        const BinaryKernel binary = row.binary;
        const std::string scalarDoc = Doc(row.scalarTitle, row.scalarSentence, "", std::string(kImgArg) + row.valueArg);
        const std::string imageDoc = Doc(row.imageTitle, row.imageSentence, "", std::string(kLhsArg) + row.rhsArg);
        // The type of the second argument chooses the version: pow(img, 2.0) reaches RunScalar and
        // pow(img, other) reaches RunBinary. Refusing None with none(false) matters because the
        // Run functions dereference their images without a null test.
        Define(
            processing, row.name, [scalar](const ImagePtr& img, float value) { return RunScalar(scalar, img, value); },
            py::arg("img").none(false), py::arg("value"), scalarDoc.c_str());
        Define(
            processing, row.name,
            [binary](const ImagePtr& lhs, const ImagePtr& rhs) { return RunBinary(binary, lhs, rhs); },
            py::arg("lhs").none(false), py::arg("rhs").none(false), imageDoc.c_str());
    }
    // Shared by both versions of clamp. The nesting in the formula is the order of the kernel
    // calls, max inside and min outside.
    const std::string clampLine = "これは :math:`\\min(\\max(x, low), high)` と同じです。\n";
    const std::string imageDoc = Doc(
        "クランプ関数", "各画素 x を第二・第三画像の同じ位置の画素 low, high の範囲 :math:`[low, high]` に収めます。",
        clampLine, "    img (Image): 入力画像\n    low_img (Image): 最小値画像\n    high_img (Image): 最大値画像\n");
    // Both limits must be of one kind: images here, numbers in the version below. A call with one
    // image and one number fits neither and ends in a TypeError.
    Define(processing, "clamp", &ClampImages, py::arg("img").none(false), py::arg("low_img").none(false),
           py::arg("high_img").none(false), imageDoc.c_str());
    const std::string scalarDoc =
        Doc("クランプ関数（スカラー版）", "各画素 x をスカラー low, high の範囲 :math:`[low, high]` に収めます。",
            clampLine, "    img (Image): 入力画像\n    low_value (float): 最小値\n    high_value (float): 最大値\n");
    Define(processing, "clamp", &ClampScalars, py::arg("img").none(false), py::arg("low_scalar"),
           py::arg("high_scalar"), scalarDoc.c_str());
}

}  // namespace lumivex::python
