// The Fourier and phase-only-correlation functions of lumivex.processing.
//
// Each takes plane 0 of its square arguments into a CFftd work object of the
// same side through the plane-copy kernels, runs one step of it and copies
// plane 0 of the result out into zeroed clones of an argument (further
// planes stay 0, the history stays empty). The arguments never change.
//
// The work object lays its planes out with a power-of-two side, so any other
// side is refused rather than transformed as another image. A work object
// or step that cannot have its memory gives None.
//
// Only the window keeps its pixels where they were: every other result
// holds frequencies, pixels made from them or quadrants swapped, and drops
// the plate solution its clone carried, with the header's note.
#include "ModuleParts.h"
#include "PlaneAccess.h"

#include "lumivex/FftKernels.h"
#include "lumivex/python/LumivexException.h"

#include "qorcim/Header.h"
#include "qorcim/PlateSolution.h"
#include "qorimg/Fftd.h"
#include "qorimg/ZylImage.h"

#include <HalideRuntime.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace py = pybind11;

namespace lumivex::python {

namespace {

using ImagePair = std::optional<std::tuple<ImagePtr, ImagePtr>>;

struct Named {
    const ImagePtr& image;
    const char* name;
};

// The argument checks, in order: each argument square, all of one width, the
// width a power of two, float pixels. Returns the side.
int CheckArguments(std::initializer_list<Named> args) {
    const bool single = args.size() == 1;
    for (const Named& a : args)
        if (a.image->GetHeight() != a.image->GetWidth())
            throw py::value_error(single ? std::string("width != height")
                                         : std::string("width != height (") + a.name + ")");
    const int n = args.begin()->image->GetWidth();
    bool same = true;
    for (const Named& a : args) same = same && a.image->GetWidth() == n;
    if (!same) {
        std::string text = "Invalid size: (";
        bool first = true;
        for (const Named& a : args) {
            text += (first ? "" : ", ") + std::to_string(a.image->GetWidth());
            first = false;
        }
        throw py::value_error(text + ")");
    }
    if (n < 1 || CFftd::GetCeilPowerOf2(n) != n)
        throw py::value_error("Invalid size: " + std::to_string(n) + " is not a power of 2");
    for (const Named& a : args) RequireFloatPixels(*a.image, "the Fourier functions");
    return n;
}

void Check(int status) {
    if (status != 0) throw LumivexException("FFT kernel failed with status " + std::to_string(status));
}

// One complex array of the work object as (component, x, y).
class Spectrum {
public:
    Spectrum(dcomplex* data, int n) {
        dim_[0] = halide_dimension_t(0, 2, 1);
        dim_[1] = halide_dimension_t(0, n, 2);
        dim_[2] = halide_dimension_t(0, n, 2 * n);
        buffer_.host = reinterpret_cast<std::uint8_t*>(data);
        buffer_.type = halide_type_t(halide_type_float, 32);
        buffer_.dimensions = 3;
        buffer_.dim = dim_;
    }
    halide_buffer_t* buffer() { return &buffer_; }

private:
    halide_dimension_t dim_[3];
    halide_buffer_t buffer_{};
};

void PutReal(const ImagePtr& img, dcomplex* array, int n) {
    Plane in(*img, 0, false);
    Spectrum out(array, n);
    Check(fft::put_fft_real_float(in.buffer(), out.buffer()));
}

void PutComplex(const ImagePtr& re, const ImagePtr& im, dcomplex* array, int n) {
    Plane a(*re, 0, false), b(*im, 0, false);
    Spectrum out(array, n);
    Check(fft::put_fft_float(a.buffer(), b.buffer(), out.buffer()));
}

constexpr const char* kFrequencies = "its pixels are spatial frequencies";
constexpr const char* kFromFrequencies = "its pixels are made from spatial frequencies";
constexpr const char* kSwapped = "pixels rolled round the edge have no one solution";

// A clone of `shape` whose plane 0 is component 0 (real) or 1 of the array;
// with an operation, without the plate solution (the reason given).
ImagePtr Get(const ImagePtr& shape, dcomplex* array, int n, bool imaginary, const char* operation = nullptr,
             const char* reason = nullptr) {
    ImagePtr result = NewResult(*shape);
    Spectrum in(array, n);
    Plane out(*result, 0, true);
    Check(imaginary ? fft::get_fft_imaginary_float(in.buffer(), out.buffer())
                    : fft::get_fft_real_float(in.buffer(), out.buffer()));
    out.Finish();
    if (operation && result->GetHeader()) (void)lumivex::wcs::RemoveSolution(*result->GetHeader(), operation, reason);
    return result;
}

ImagePtr Hann(const ImagePtr& img) {
    const int n = CheckArguments({{img, "img"}});
    CFftd work;
    if (!work.CreateUnfilled(n, n)) return nullptr;
    PutReal(img, work.GetImageAdrA(), n);
    work.Windowing(0);
    return Get(img, work.GetImageAdrA(), n, false);
}

ImagePair Fft(const ImagePtr& img) {
    const int n = CheckArguments({{img, "img"}});
    CFftd work;
    if (!work.CreateUnfilled(n, n)) return std::nullopt;
    PutReal(img, work.GetImageAdrA(), n);
    if (work.Do(0, 0) != 0) return std::nullopt;
    ImagePtr re = Get(img, work.GetImageAdrA(), n, false, "fft", kFrequencies);
    return std::make_tuple(re, Get(img, work.GetImageAdrA(), n, true, "fft", kFrequencies));
}

ImagePtr Ifft(const ImagePtr& re, const ImagePtr& im) {
    const int n = CheckArguments({{re, "imgReal"}, {im, "imgImag"}});
    CFftd work;
    if (!work.CreateUnfilled(n, n)) return nullptr;
    PutComplex(re, im, work.GetImageAdrA(), n);
    if (work.Do(1, 0) != 0) return nullptr;
    return Get(re, work.GetImageAdrA(), n, false, "ifft", kFromFrequencies);
}

ImagePair AmpPhase(const ImagePtr& re, const ImagePtr& im) {
    const int n = CheckArguments({{re, "imgReal"}, {im, "imgImag"}});
    CFftd work;
    if (!work.CreateUnfilled(n, n)) return std::nullopt;
    PutComplex(re, im, work.GetImageAdrA(), n);
    work.ToAmpPhase(0);
    ImagePtr amplitude = Get(re, work.GetImageAdrA(), n, false, "amp_phase", kFrequencies);
    return std::make_tuple(amplitude, Get(im, work.GetImageAdrA(), n, true, "amp_phase", kFrequencies));
}

ImagePtr LogPolar(const ImagePtr& re, const ImagePtr& im, int rhoStart, bool trimRhoEnd, int thetaStart, int thetaEnd,
                  bool logTone) {
    const int n = CheckArguments({{re, "imgReal"}, {im, "imgImag"}});
    CFftd work;
    if (!work.CreateUnfilled(n, n)) return nullptr;
    PutComplex(re, im, work.GetImageAdrA(), n);
    // Array B is the resampling's temporary plane: nothing else is allocated.
    if (!work.ToLogPolar(rhoStart, trimRhoEnd ? 1 : 0, thetaStart, thetaEnd, logTone ? 1 : 0, 0, work.GetImageAdrB()))
        return nullptr;
    return Get(re, work.GetImageAdrA(), n, false, "log_polar", kFrequencies);
}

ImagePtr FftShift(const ImagePtr& img) {
    const int n = CheckArguments({{img, "img"}});
    CFftd work;
    if (!work.CreateUnfilled(n, n)) return nullptr;
    PutReal(img, work.GetImageAdrA(), n);
    work.Swap(0);
    return Get(img, work.GetImageAdrA(), n, false, "fftshift", kSwapped);
}

ImagePair Poc(const ImagePtr& reA, const ImagePtr& imA, const ImagePtr& reB, const ImagePtr& imB) {
    const int n = CheckArguments({{reA, "imgRealA"}, {imA, "imgImagA"}, {reB, "imgRealB"}, {imB, "imgImagB"}});
    CFftd work;
    if (!work.CreateUnfilled(n, n)) return std::nullopt;
    PutComplex(reA, imA, work.GetImageAdrA(), n);
    PutComplex(reB, imB, work.GetImageAdrB(), n);
    work.CalcPOC();
    ImagePtr re = Get(reA, work.GetImageAdrA(), n, false, "poc", kFrequencies);
    return std::make_tuple(re, Get(reA, work.GetImageAdrA(), n, true, "poc", kFrequencies));
}

const char* kSquare = "入力画像は正方形で、一辺が 2 のべき乗である必要があります。\n";
const char* kSpectrumArgs = "    imgReal (Image): 実部画像\n    imgImag (Image): 虚部画像\n";

std::string Doc(const char* title, const std::string& body, const std::string& args, const char* result) {
    return std::string("\n") + title + "\n\n" + body + "\n" + kSquare + "\nArgs:\n" + args + "\nReturns:\n" + result;
}

}  // namespace

void build_fourier_functions(py::module_& processing) {
    Define(processing, "hann", &Hann, py::arg("img").none(false),
           Doc("ハン窓関数",
               "画像にハン窓をかけます。主にフーリエ変換を用いた画像処理で使います。\n"
               "ハン窓関数については https://ja.wikipedia.org/wiki/窓関数 を参照してください。\n",
               "    img (Image): 入力画像\n", "    Image: ハン窓をかけた画像\n")
               .c_str());
    Define(processing, "fft", &Fft, py::arg("img").none(false),
           Doc("高速フーリエ変換関数", "画像をフーリエ変換し、実部と虚部を求めます。\n", "    img (Image): 入力画像\n",
               "    tuple[Image, Image]: (実部画像, 虚部画像)\n")
               .c_str());
    Define(processing, "ifft", &Ifft, py::arg("imgReal").none(false), py::arg("imgImag").none(false),
           Doc("高速逆フーリエ変換関数", "実部画像と虚部画像から逆フーリエ変換で画像を復元します。\n", kSpectrumArgs,
               "    Image: 復元した画像\n")
               .c_str());
    Define(processing, "amp_phase", &AmpPhase, py::arg("imgReal").none(false), py::arg("imgImag").none(false),
           Doc("振幅位相変換関数",
               "フーリエ変換した画像の実部と虚部から振幅と位相（ラジアン）を求めます。\n"
               "結果は零周波数が画像の中心に来るように象限を入れ替えてあります。\n",
               kSpectrumArgs, "    tuple[Image, Image]: (振幅画像, 位相画像)\n")
               .c_str());
    Define(processing, "log_polar", &LogPolar, py::arg("imgReal").none(false), py::arg("imgImag").none(false),
           py::arg("nRhoStart"), py::arg("bTrimRhoEnd"), py::arg("nThetaStart"), py::arg("nThetaEnd"),
           py::arg("bLogTone"),
           Doc("対数極座標変換関数",
               "フーリエ変換した画像を対数極座標に変換し、その実部を返します。\n"
               "列が角度（度）、行が半径の対数に対応します。\n",
               std::string(kSpectrumArgs) +
                   "    nRhoStart (int): 半径の開始値\n    bTrimRhoEnd (bool): 半径の終端を内接円で切るか\n"
                   "    nThetaStart (int): 角度の開始値（度）\n    nThetaEnd (int): 角度の終了値（度）\n"
                   "    bLogTone (bool): 値を対数階調にするか\n",
               "    Image: 対数極座標画像\n")
               .c_str());
    Define(processing, "fftshift", &FftShift, py::arg("img").none(false),
           Doc("スペクトル中心シフト関数",
               "フーリエ変換した画像の象限を入れ替え、零周波数成分を画像の中心に移します。\n"
               "変換したままの画像では零周波数成分は四隅にあります。\n"
               "numpy.fft.fftshift と同じ並べ替えです。\n",
               "    img (Image): 入力画像\n", "    Image: シフトした画像\n")
               .c_str());
    Define(processing, "poc", &Poc, py::arg("imgRealA").none(false), py::arg("imgImagA").none(false),
           py::arg("imgRealB").none(false), py::arg("imgImagB").none(false),
           Doc("位相限定相関法",
               "フーリエ変換した二つの画像 A, B（それぞれ実部と虚部）から位相限定相関を求めます。\n"
               "結果は周波数領域のままの正規化相互パワースペクトルです。\n",
               "    imgRealA (Image): A の実部画像\n    imgImagA (Image): A の虚部画像\n"
               "    imgRealB (Image): B の実部画像\n    imgImagB (Image): B の虚部画像\n",
               "    tuple[Image, Image]: (実部画像, 虚部画像)\n")
               .c_str());
}

}  // namespace lumivex::python
