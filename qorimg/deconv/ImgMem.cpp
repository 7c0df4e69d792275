// The maximum-entropy operation over its plane driver, and the Gaussian
// point-spread function of both deconvolutions.
#include "qorimg/ImgMem.h"

#include "../filter/UndefinedPixels.h"

#include "qorimg/DeconvolutionCore.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgSupport.h"

#include "qorcim/ImageParameters.h"

#include "RectTransfer.h"

#include <cmath>
#include <memory>
#include <new>

// Builds the normalised Gaussian kernel and runs the maximum-entropy restoration with it. Do
// checks its input, reads the chosen rectangle into one buffer, lets the plane driver fill a
// second one, and has DecodeStatus reduce each plane's status to success, failure or cancel. The
// image is written and the history record committed after the last plane, so an early return
// leaves no partial result. MakeGauss hands its caller an array to release with delete[], or null
// when memory fails.
float* CImgMem::MakeGauss(double sigma, int width, int height) {
    const std::size_t count = width > 0 && height > 0 ? std::size_t(width) * std::size_t(height) : 0;
    auto* g = new (std::nothrow) float[count ? count : 1];
    if (!g || !count) return g;
    double sum = 0.0;
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            // The centre lies at half the size: at 64 it falls on element 32, which becomes a
            // single peak, while at 63 it is 31.5 and elements 31 and 32 share the peak on each
            // axis.
            const double dx = j - 0.5 * width, dy = i - 0.5 * height;
            const float v =
                float(std::exp(-(dx * dx + dy * dy) / ((sigma + sigma) * sigma)) / (sigma * 6.28318 * sigma));
            g[std::size_t(i) * width + j] = v;
            sum += v;
        }
    // Dividing by the sampled sum makes the kernel add up to one even where the frame cuts off the
    // tails.
    for (std::size_t k = 0; k < count; ++k) g[k] = float(double(g[k]) / sum);
    return g;
}

// Reads the decimal digits from the lowest up, and the first one that decides wins: 8 gives 2
// (cancelled), 1 to 4 or 7 give 1 (failed), others are passed over. So 60 gives 0, 18 gives 2 and
// 81 gives 1; the sign is ignored.
int CImgMem::DecodeStatus(int status) {
    for (int s = status < 0 ? -status : status; s != 0; s /= 10) {
        const int digit = s % 10;
        if (digit == 8) return 2;
        if ((digit >= 1 && digit <= 4) || digit == 7) return 1;
    }
    return 0;
}

int CImgMem::Do(double radius, double noise, int iteration, lumivex::ImageProcExecuteContext* context, int progress) {
    if (!std::isfinite(radius) || !std::isfinite(noise) || radius <= 0.0 || noise <= 0.0) return 0;
    if (!GetVmImage() || GetWidth() <= 0 || GetHeight() <= 0 || GetPlanes() <= 0 ||
        !GetImageAdr(0, 0, 0, ModeRead, nullptr))
        return 0;
    lumivex::deconv::RectArea area;
    if (!lumivex::deconv::ChooseRect(*this, context, area)) return 0;
    // An undefined pixel would spread through the iterations to the whole
    // image: each is filled from its surroundings for the restoration and
    // undefined again afterwards, whatever the outcome.
    lumivex::img::UndefinedPixelsHeld undefined(*this);

    lumivex::ImageParameters params;
    params.set("radius", radius);
    params.set("noise", noise);
    params.set("iteration", iteration);
    auto record = lumivex::make_unary_history_committer(this, "deconvolution_mem", this, params, context);

    const std::size_t planeSize = std::size_t(area.width) * std::size_t(area.height);
    const int planes = GetPlanes();
    std::unique_ptr<float[]> source(new (std::nothrow) float[planeSize * std::size_t(planes)]);
    std::unique_ptr<float[]> result(new (std::nothrow) float[planeSize * std::size_t(planes)]);
    std::unique_ptr<float[]> psf(MakeGauss(radius, 63, 63));
    if (!source || !result || !psf) return 0;
    lumivex::deconv::ReadRect(*this, area, source.get());
    // A plane without positive flux has no normalisation: refused as a
    // whole before any plane runs.
    for (int p = 0; p < planes; ++p) {
        double sum = 0.0;
        const float* s = source.get() + planeSize * std::size_t(p);
        for (std::size_t i = 0; i < planeSize; ++i) sum += s[i];
        // Written as a negation so that a NaN sum is refused too.
        if (!(sum > 0.0)) return 0;
    }
    CZylImage* target = progress ? this : nullptr;
    for (int p = 0; p < planes; ++p) {
        const std::size_t off = planeSize * std::size_t(p);
        // The driver is handed the square of the noise.
        const int status =
            lumivex::deconv::MemDeconvolvePlane(source.get() + off, result.get() + off, area.width, area.height,
                                                psf.get(), noise * noise, iteration, target, planes > 1 ? p + 1 : 0);
        const int failure = DecodeStatus(status);
        if (failure == 2) {
            lumivex::UiNotifier::Message(lumivex::img::LoadString(6149), 64);
            return 0;
        }
        if (failure == 1) {
            lumivex::UiNotifier::Message(lumivex::img::LoadString(6148), 0);
            return 0;
        }
    }
    lumivex::deconv::WriteRect(*this, area, result.get());
    record.commit();
    return 1;
}
