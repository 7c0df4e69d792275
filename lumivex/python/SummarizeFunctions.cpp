// lumivex.summarize: measurements of a whole image as plain numbers. The
// first five pass the plane index to the image's statistics as given (a
// negative index pools the planes); skydev, stddev and peak resolve it first:
// an index at or above the plane count means grey, and a one-plane image is
// always measured on plane 0. Any negative index stands for grey there.
#include "ModuleParts.h"

#include "lumivex/python/LumivexException.h"

#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <tuple>

namespace py = pybind11;

namespace lumivex::python {

namespace {

using ImagePtr = std::shared_ptr<CZylImage>;

constexpr int kGrey = -1;

int ResolvePlane(const CZylImage& image, int plane) {
    if (plane >= image.GetPlanes() || plane < 0) plane = kGrey;
    if (image.GetPlanes() == 1) plane = 0;
    return plane;
}

// The image to measure and its plane: a grey copy (plane 0) for the grey
// setting, the image itself otherwise.
struct Measured {
    std::unique_ptr<CZylImage> copy;
    const CZylImage* image;
    int plane;
};

Measured MeasuredPlane(const ImagePtr& img, int nPlane) {
    const int plane = ResolvePlane(*img, nPlane);
    if (plane != kGrey) return {nullptr, img.get(), plane};
    std::unique_ptr<CZylImage> copy = img->Clone();
    if (!copy) throw LumivexException("Could not allocate the grey copy of the image");
    if (!copy->ToGray(img.get(), 0)) throw LumivexException("The image has no grey value (it is not a colour image)");
    const CZylImage* image = copy.get();
    return {std::move(copy), image, 0};
}

double SkyDeviation(const ImagePtr& img, float fMin, float fMode, int nPlane) {
    const int plane = ResolvePlane(*img, nPlane);
    double deviation = 0.0;
    lumivex::LentImage<CImgAutoLevel>(img.get())->GetLevelDoubleRangeStd(fMin, fMode, deviation, plane == kGrey ? 1 : 0,
                                                                         plane, nullptr);
    return deviation;
}

double StdDev(const ImagePtr& img, int nPlane) {
    const Measured m = MeasuredPlane(img, nPlane);
    return m.image->GetStdDev(m.plane);
}

// The first strictly greatest pixel in row order, from the smallest normal
// float; (-1, -1, FLT_MIN) when no pixel is above it.
std::tuple<int, int, float> Peak(const ImagePtr& img, int nPlane) {
    if (img->GetBitsPixel() != DataTypeReal32 || !img->GetVmImage())
        throw LumivexException("Unsupported pixel type: peak needs an image of REAL32 pixels");
    const Measured m = MeasuredPlane(img, nPlane);
    float best = FLT_MIN;
    int bx = -1, by = -1;
    const int w = m.image->GetWidth(), h = m.image->GetHeight();
    for (int y = 0; y < h; ++y) {
        const float* row = m.image->GetImageAdr(0, y, m.plane, CZylImage::ModeRead, nullptr);
        // The row's maximum first (NaN never taken), eight lanes at a time;
        // the running search would take the first pixel of that value.
        float lane[8];
        std::fill(lane, lane + 8, best);
        int x = 0;
        for (; x + 8 <= w; x += 8)
            for (int k = 0; k < 8; ++k) lane[k] = row[x + k] > lane[k] ? row[x + k] : lane[k];
        float top = best;
        for (const float v : lane) top = v > top ? v : top;
        for (; x < w; ++x) top = row[x] > top ? row[x] : top;
        if (!(top > best)) continue;
        best = top;
        bx = int(std::find(row, row + w, top) - row);
        by = y;
    }
    return {bx, by, best};
}

}  // namespace

void build_summarize_module(py::module_& summarize) {
    const auto img = [] { return py::arg("img").none(false); };
    summarize.def(
        "min", [](const ImagePtr& i, int p) { return std::get<0>(i->GetMinMax(p)); }, img(), py::arg("nPlane") = 0,
        "最小値\n\n画像全体の最小値を求めます。\n\nArgs:\n    img (Image): 入力画像\n"
        "    nPlane (int): 測定するチャンネル (既定値 0、負の値で全チャンネル)\n\nReturns:\n    float: 最小値\n");
    summarize.def(
        "max", [](const ImagePtr& i, int p) { return std::get<1>(i->GetMinMax(p)); }, img(), py::arg("nPlane") = 0,
        "最大値\n\n画像全体の最大値を求めます。\n\nArgs:\n    img (Image): 入力画像\n"
        "    nPlane (int): 測定するチャンネル (既定値 0、負の値で全チャンネル)\n\nReturns:\n    float: 最大値\n");
    summarize.def(
        "minmax", [](const ImagePtr& i, int p) { return i->GetMinMax(p); }, img(), py::arg("nPlane") = 0,
        "最小最大値\n\n画像全体の最小値と最大値を求めます。\n\nArgs:\n    img (Image): 入力画像\n"
        "    nPlane (int): 測定するチャンネル (既定値 0、負の値で全チャンネル)\n\n"
        "Returns:\n    tuple: (最小値, 最大値)\n");
    summarize.def(
        "average", [](const ImagePtr& i, int p) { return std::get<2>(i->GetMinMaxAvr(p)); }, img(),
        py::arg("nPlane") = 0,
        "平均値\n\n画像全体の平均値を求めます。\n\nArgs:\n    img (Image): 入力画像\n"
        "    nPlane (int): 測定するチャンネル (既定値 0、負の値で全チャンネル)\n\nReturns:\n    float: 平均値\n");
    summarize.def(
        "mode", [](const ImagePtr& i, int p, int bins, int sub) { return std::get<2>(i->GetMinMaxMode(p, bins, sub)); },
        img(), py::arg("nPlane") = 0, py::arg("nBin") = 256, py::arg("nSubBin") = 128,
        "最頻値\n\n画像全体の最頻値を近似的に求めます。画素値は実数なのでヒストグラムを使い、"
        "一次分解能 nBin でピークを絞り込み、二次分解能 nSubBin で実数の最頻値を求めます。"
        "分解能は両者の積なので、大きすぎる値はメモリを使い果たすか時間がかかります。"
        "求める精度に見合った値を選んでください。\n\nArgs:\n    img (Image): 入力画像\n"
        "    nPlane (int): 測定するチャンネル (既定値 0)\n    nBin (int): 一次分解能 (既定値 256)\n"
        "    nSubBin (int): 二次分解能 (既定値 128)\n\nReturns:\n    float: 最頻値\n");
    summarize.def("skydev", &SkyDeviation, img(), py::arg("fMin"), py::arg("fMode"), py::arg("nPlane") = -1,
                  "スカイ偏差\n\n通常の統計上の偏差と異なり、値が fMin 以上 fMode 以下の画素だけを使い、"
                  "fMode からの偏差を求めます。画像の最頻値をスカイとみなし、スカイのピークの裾の"
                  "左半分の広がりを測ります。\n\nArgs:\n    img (Image): 入力画像\n"
                  "    fMin (float): 下限 (通常は 0 で構いません)\n    fMode (float): 最頻値\n"
                  "    nPlane (int): 測定するチャンネル (既定値 -1: グレースケール)\n\n"
                  "Returns:\n    float: スカイ偏差\n");
    summarize.def("stddev", &StdDev, img(), py::arg("nPlane") = -1,
                  "標準偏差\n\n画像全体の標準偏差を求めます。\n\nArgs:\n    img (Image): 入力画像\n"
                  "    nPlane (int): 測定するチャンネル (既定値 -1: グレースケール)\n\n"
                  "Returns:\n    float: 標準偏差\n");
    summarize.def("peak", &Peak, img(), py::arg("nPlane") = -1,
                  "ピーク座標\n\n画像のピークの座標を求めます。\n\nArgs:\n    img (Image): 入力画像\n"
                  "    nPlane (int): 測定するチャンネル (既定値 -1: グレースケール)\n\n"
                  "Returns:\n    tuple: (X 座標, Y 座標, 画素値)\n");
}

}  // namespace lumivex::python
