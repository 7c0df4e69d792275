// Arithmetic with a constant, the six thresholds, the Gaussian blur and the
// digital development, in
// lumivex.processing (a new image; the source unchanged) and in
// lumivex.processing.inplace (the image itself changed; None returned).
// Each is a thin binding over its processing-library operation.
#include "ArgumentCasters.h"
#include "ModuleParts.h"

#include "qorimg/ImgFilterBlur.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "lumivex/python/LumivexException.h"

#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace lumivex::python {

namespace {

using ImagePtr = std::shared_ptr<CZylImage>;

// Hands ownership straight through when a clone succeeded. Code below dereferences the clones
// without a test of its own, so each one passes through here first and a null becomes a
// LumivexException.
std::unique_ptr<CZylImage> Checked(std::unique_ptr<CZylImage> image) {
    if (!image) throw LumivexException("Could not allocate the result image");
    return image;
}

// An index at or above the plane count means every plane; a one-plane image
// always uses plane 0.
int ResolvePlane(const CZylImage& image, int plane) {
    // With three planes, 2 stays 2, while 3 becomes -1. With one plane, 5 first becomes -1 and the
    // next test turns it into 0. A negative index on an image of several planes passes through
    // unchanged.
    if (plane >= image.GetPlanes()) plane = -1;
    if (image.GetPlanes() == 1) plane = 0;
    return plane;
}

using Threshold = void (CZylImage::*)(int, float, float);

// One row per bound function: op selects the calculation, while title and formula go only into the
// docstring. The SUB row is also the one that gets the extra bFloorZero argument.
struct ArithmeticRow {
    const char* name;
    CImgCalculation::Operator op;
    const char* title;
    const char* formula;
};

const ArithmeticRow kArithmetic[] = {
    {"add", CImgCalculation::ADD, "加算関数（スカラー版）", "x + y"},
    {"sub", CImgCalculation::SUB, "減算関数（スカラー版）", "x - y"},
    {"mul", CImgCalculation::MUL, "乗算関数（スカラー版）", "x \\times y"},
    {"div", CImgCalculation::DIV, "除算関数（スカラー版）", "x / y"},
};

// op is a pointer to a member function of CZylImage, so it is called on the very image whose
// pixels are to be replaced.
struct ThresholdRow {
    const char* name;
    Threshold op;
    const char* title;
    const char* condition;
};

const ThresholdRow kThresholds[] = {
    {"threshold_lt", &CZylImage::ThresholdLessThan, "閾値関数（LessThan; 未満）", "x < y"},
    {"threshold_le", &CZylImage::ThresholdLessThanEqual, "閾値関数（LessThanEqual; 以下）", "x \\leq y"},
    {"threshold_gt", &CZylImage::ThresholdGreaterThan, "閾値関数（GreaterThan; 超）", "x > y"},
    {"threshold_ge", &CZylImage::ThresholdGreaterThanEqual, "閾値関数（GreaterThanEqual; 以上）", "x \\geq y"},
    {"threshold_eq", &CZylImage::ThresholdEqual, "閾値関数（Equal; 等しい）", "x = y"},
    {"threshold_ne", &CZylImage::ThresholdNotEqual, "閾値関数（NotEqual; 等しくない）", "x \\neq y"},
};

// Added to the docstrings of the forms that return a new image; the inplace forms get an empty
// string instead, since they return None.
const char* kReturns = "\nReturns:\n    Image: 演算結果画像\n";

// Destination and source may be the same object, as the inplace form passes one image for both.
// The float from Python is widened to double here, so a value of 0.1 arrives with float precision,
// about 0.100000001.
void Calculate(CZylImage& destination, CZylImage& source, float value, CImgCalculation::Operator op, bool cut) {
    lumivex::LentImage<CImgCalculation> lent(destination);
    lent->Do(double(value), op, cut ? 1 : 0, lent.Arg(&source), nullptr, 0);
}

// Callers must pass two different images. A blurred pixel depends on its neighbours, so writing
// into the source would feed already blurred values into later pixels.
void Blur(CZylImage& destination, CZylImage& source, double radius) {
    lumivex::LentImage<CImgFilterBlur> lent(destination);
    lent->GaussianFilter(radius, lent.Arg(&source), nullptr, 0);
}

// The reference smoothing of the development: a Gaussian of this sigma over
// each source plane, prepared afresh for every call so that the result never
// depends on what the destination object held before.
constexpr double kDevelopSigma = 5.0;

// The per-plane values of one development call (one or three planes).
struct DevelopArrays {
    // For a one-plane image the caller fills only entry 0; the zero initialisers keep the other
    // two entries defined when the arrays are handed on.
    int channel[3] = {0, 0, 0};
    float unused1[3] = {0, 0, 0}, unused2[3] = {0, 0, 0}, mul[3] = {0, 0, 0};
};

// Prepares the destination's reference smoothing of the source, develops
// and frees the smoothing again (it would otherwise keep the source's rows
// and a pointer to a source that may be gone).
void Develop(CZylImage& destination, CZylImage& source, double strength, const DevelopArrays& a, float offset) {
    lumivex::LentImage<CImgFilterSpecial> lent(destination);
    auto& d = *lent;
    CZylImage* const src = lent.Arg(&source);
    // Three sigmas are given whatever the plane count, all the same value, so each plane is
    // smoothed alike.
    const double sigma[3] = {kDevelopSigma, kDevelopSigma, kDevelopSigma};
    // Development depends on the smoothing, so it runs only if the preparation reports success.
    // The loop after it covers all three slots and runs in both cases, so a failed preparation is
    // emptied too.
    if (d.DigitalDvlpPrepareBlur(0, sigma, 0.0, src))
        d.DigitalDvlpOnly(1, src, strength, a.channel, a.unused1, a.unused2, offset, a.mul, nullptr, 0);
    for (int p = 0; p < 3; ++p) d.GetFilterProc(p).Empty();
}

// The digital_development bindings declare no py::arg, so they have no none(false) to turn None
// away and it can arrive as a null pointer. This must run before the first use of img. The
// type_error ends the call; pybind11 does not go on to another overload after it.
void RequireImage(const ImagePtr& img) {
    if (!img) throw py::type_error("digital_development(): incompatible function arguments (None for the image)");
}

const char* kDevelopDoc =
    "\nデジタル現像\n\n"
    "参照のぼかしは呼び出しごとに半径（シグマ）5 のガウスぼかしで作ります。\n"
    "引数は位置引数のみです: 画像, 強さ, 参照チャンネル, 未使用, 未使用, オフセット, 倍率。\n";

}  // namespace

// Runs once for each scope, and every lambda that needs the inplace flag keeps its own copy. If
// the scope already holds a function of the same name, scope.def adds the new one as an overload,
// tried after the earlier ones.
void build_scalar_functions(py::module_& scope, bool inplace) {
    const std::string returns = inplace ? "" : kReturns;
    for (const ArithmeticRow& row : kArithmetic) {
        const auto op = row.op;
        const bool isSub = op == CImgCalculation::SUB;
        std::string doc = std::string("\n") + row.title + "\n\n画素を入力 x、第二引数のスカラーを y として :math:`" +
                          row.formula + "` を求めます。\n\nArgs:\n    img (Image): " +
                          (inplace && op == CImgCalculation::ADD ? "画像" : "左辺画像") +
                          "\n    fValue (float): 右辺値\n";
        if (isSub) doc += "    bFloorZero (bool): 0 以下の結果を 0 に切り詰めるかどうか\n";
        doc += returns;
        // Both bindings below share this body. It captures op and inplace by value because the
        // Python function outlives the loop and this call.
        const auto run = [op, inplace](const ImagePtr& img, float value, bool cut) -> py::object {
            if (inplace) {
                Calculate(*img, *img, value, op, cut);
                return py::none();
            }
            // Only the shape is cloned, as the calculation fills the pixels from img. Threshold
            // functions need a full Clone instead because they work on the pixels already in the
            // image.
            ImagePtr result(Checked(img->CloneWithoutImage()));
            Calculate(*result, *img, value, op, cut);
            return py::cast(result);
        };
        // Only subtraction exposes the cut flag to Python; the other three go through a wrapper
        // that fixes it to false.
        if (isSub)
            scope.def(row.name, run, py::arg("img").none(false), py::arg("fValue"), py::arg("bFloorZero") = false,
                      doc.c_str());
        else
            scope.def(
                row.name, [run](const ImagePtr& img, float value) { return run(img, value, false); },
                py::arg("img").none(false), py::arg("fValue"), doc.c_str());
    }
    for (const ThresholdRow& row : kThresholds) {
        const Threshold op = row.op;
        const std::string doc = std::string("\n") + row.title +
                                "\n\n画素を入力 x、第二引数のスカラーを y とし、:math:`" + row.condition +
                                "` を満たす画素を第三引数のスカラーで置き換えます。\n\nArgs:\n"
                                "    img (Image): 入力画像\n    fThreshold (float): 閾値\n"
                                "    fValue (float): 置き換える値\n    nPlane (int): 対象チャンネル\n" +
                                returns;
        scope.def(
            row.name,
            [op, inplace](const ImagePtr& img, float threshold, float value, int nPlane) -> py::object {
                // The default of -1 stays -1 on a colour image, so every plane is thresholded; on
                // a one-plane image it becomes 0.
                const int plane = ResolvePlane(*img, nPlane);
                if (inplace) {
                    ((*img).*op)(plane, threshold, value);
                    return py::none();
                }
                // The threshold overwrites the object it is called on, so the copy must carry the
                // pixels and img stays as it was.
                ImagePtr copy(Checked(img->Clone()));
                ((*copy).*op)(plane, threshold, value);
                return py::cast(copy);
            },
            py::arg("img").none(false), py::arg("fThreshold"), py::arg("fValue"), py::arg("nPlane") = -1, doc.c_str());
    }
    const std::string blurDoc =
        "\nガウスぼかし\n\nArgs:\n    img (Image): 入力画像\n    fRadius (float): フィルタ半径\n" + returns;
    scope.def(
        "gaussian_blur",
        [inplace](const ImagePtr& img, double radius) -> py::object {
            // Checked ahead of both branches, before anything is cloned or written.
            CheckedReal(radius, "fRadius");
            if (inplace) {
                // The clone serves as the unchanged source while img is overwritten, so even the
                // inplace form needs room for a second image during the call.
                std::unique_ptr<CZylImage> copy = Checked(img->Clone());
                Blur(*img, *copy, radius);
                return py::none();
            }
            ImagePtr result(Checked(img->CloneWithoutImage()));
            Blur(*result, *img, radius);
            return py::cast(result);
        },
        py::arg("img").none(false), py::arg("fRadius"), blurDoc.c_str());
    // Positional only: neither form names its arguments.
    scope.def(
        "digital_development",
        [inplace](const ImagePtr& img, double strength, int channel, float unused1, float unused2, float offset,
                  float mul) -> py::object {
            RequireImage(img);
            const int planes = img->GetPlanes();
            // An image of two planes, for example, gives None in either module and is left
            // untouched. The test also keeps the loop below within the three entries of
            // DevelopArrays.
            if (planes != 1 && planes != 3) return py::none();
            DevelopArrays a;
            for (int p = 0; p < planes; ++p) {
                // The scalar form applies one setting to every plane; the overload below takes a
                // list with one entry per plane.
                a.channel[p] = channel;
                a.unused1[p] = unused1;
                a.unused2[p] = unused2;
                a.mul[p] = mul;
            }
            if (inplace) {
                std::unique_ptr<CZylImage> copy = Checked(img->Clone());
                Develop(*img, *copy, strength, a, offset);
                return py::none();
            }
            ImagePtr result(Checked(img->CloneWithoutImage()));
            Develop(*result, *img, strength, a, offset);
            return py::cast(result);
        },
        kDevelopDoc);
    // Reached when the arguments do not fit the scalar form, since a list does not convert to int
    // or float. pybind11 tries overloads in the order they were defined.
    scope.def(
        "digital_development",
        [](const ImagePtr& img, double strength, const std::vector<int>& channel, const std::vector<float>& unused1,
           const std::vector<float>& unused2, float offset, const std::vector<float>& mul) -> py::object {
            RequireImage(img);
            const std::size_t planes = std::size_t(img->GetPlanes());
            if (planes != 1 && planes != 3) return py::none();
            // Each list needs at least one entry per plane, and extra entries are ignored. For a
            // three-plane image, lists of two give None; for a one-plane image, lists of three use
            // entry 0 only. The copy loop below relies on this check for its indexing.
            if (channel.size() < planes || unused1.size() < planes || unused2.size() < planes || mul.size() < planes)
                return py::none();
            DevelopArrays a;
            for (std::size_t p = 0; p < planes; ++p) {
                a.channel[p] = channel[p];
                a.unused1[p] = unused1[p];
                a.unused2[p] = unused2[p];
                a.mul[p] = mul[p];
            }
            // A new image in both modules; the source never changes.
            ImagePtr result(Checked(img->CloneWithoutImage()));
            Develop(*result, *img, strength, a, offset);
            return py::cast(result);
        },
        kDevelopDoc);
}

}  // namespace lumivex::python
