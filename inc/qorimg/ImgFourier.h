// The Fourier operation and the shift and rotation estimates by phase-only
// correlation.
//
// A CImgFourier is itself the (first) image: the caller copies the image to
// transform or to measure into it and calls an operation with the result
// images as arguments. The transform is a CFftd local to each call (array A,
// and B for the estimates); only plane 0 takes part in the estimates.
//
// Transfers between images and arrays never leave either: a rectangle is
// clipped to the image; a rectangle whose sides are not powers of two fills
// the transform (its sides rounded down) with its top-left pixels at the
// transform width's stride; a transfer out writes only where both the array
// and the image reach. A whole square image of the transform's width whose
// plane is held in one block moves in one pipeline call instead of row by
// row (same values; the pipeline path reports no progress). Each operation returns 1 when done and 0 when the
// transform or a temporary image cannot be had (nothing recorded, results
// untouched).
#pragma once

#include "qorimg/Export.h"
#include "qorimg/Fftd.h"
#include "qorimg/ZylImage.h"

#include <memory>
#include <vector>

namespace lumivex::image::logging {
class Logger;
}

class QORIMG_EXPORT CImgFourier : public CZylImage {
public:
    CImgFourier() = default;
    CImgFourier(const CImgFourier& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgFourier() override = default;
    CImgFourier& operator=(const CImgFourier& other) = default;

    // Forward or inverse transform of every plane (this image the real
    // parts, imaginarySource's plane the imaginary ones, or 0). Forward in
    // amplitude/phase mode gives amplitude / phase with frequency 0 at
    // (W / 2, H / 2); real/imaginary mode leaves it at (0, 0). Records one
    // "fourier_real" node over the results (none when both are null).
    [[nodiscard]] int Do(int inverse, int realImaginary, int window, CZylImage* imaginarySource, CZylImage* firstResult,
                         CZylImage* secondResult, const CRect* rect, int progress);
    // Log-polar resampling of every plane into result (0 .. 180 degrees,
    // inner radius H' / 16); records "log_polar".
    [[nodiscard]] int DoLogPolar(CZylImage* result, const CRect* rect, int logTone, int progress);

    // Translation of the second image against this one: dx, dy positive
    // when the second image's content lies right of and below this one's.
    [[nodiscard]] int CalcShiftByPOC(CZylImage* second, CZylImage* surface, double sigma, const CRect* rect, double& dx,
                                     double& dy, double& peak, int& width, int& height, int progress,
                                     const std::shared_ptr<lumivex::image::logging::Logger>& logger);
    // The same with a cache of the second image's spectrum (type Shift).
    // When the surface's largest value lies at zero displacement and a
    // second peak away from it is taken instead, `peak` is that second
    // peak's; `plainPeak`, when given, receives the peak the surface gives
    // without that replacement (equal to `peak` when none was made), so
    // that estimates can be compared on the same footing.
    [[nodiscard]] static int CalcShiftByPOC(CZylImage* first, CZylImage* second, std::unique_ptr<CFftdCache>& cache,
                                            double sigma, const CRect* rect, double& dx, double& dy, double& peak,
                                            int& width, int& height, int progress, double* plainPeak = nullptr);
    // Rotation (degrees, modulo 180) of the second image against this one.
    [[nodiscard]] int CalcRotByRIPOC(CZylImage* second, CZylImage* logPolarFirst, CZylImage* logPolarSecond,
                                     const CRect* rect, double& angle, int& width, int& height, int progress);
    // The same with a cache of the first image's processed spectrum (type
    // Rotation).
    [[nodiscard]] static int CalcRotByRIPOC(CZylImage* first, CZylImage* second, std::unique_ptr<CFftdCache>& cache,
                                            const CRect* rect, double& angle, int& width, int& height, int progress);

    // Rotation by a one-dimensional correlation along the angle axis of the
    // log-polar amplitude spectra (rows of the band 20 .. H - 21 averaged).
    [[nodiscard]] int CalcRotByRIPOC_1D(CZylImage* second, CZylImage* spectrum, CZylImage* correlation,
                                        const CRect* rect, double& angle, int& width, int& height, int progress);

    // Transfers (public for the tests and the dialogs that fill arrays).
    static void PutImage(CZylImage* progressImg, const CZylImage* real, const CZylImage* imag, int plane,
                         dcomplex* array, const CRect* rect, int fftWidth, int fftHeight);
    static void GetImage(CZylImage* progressImg, CZylImage* first, CZylImage* second, int plane, const dcomplex* array,
                         int fftWidth, int fftHeight);
    // The real or the imaginary parts of width x height elements (row
    // length width) through the spectrum pipelines; empty for no array.
    [[nodiscard]] static std::vector<float> GetReal(const dcomplex* array, int width, int height);
    [[nodiscard]] static std::vector<float> GetImag(const dcomplex* array, int width, int height);
    static void CopyDcomplex(const dcomplex* source, dcomplex* destination, int count);

private:
    // The requested size: the rectangle's sides rounded down to powers of
    // two, or the image's own size.
    static void RequestedSize(const CZylImage* image, const CRect* rect, int& w, int& h);
};
