// The Fourier operation, its transfers between images and arrays, and the
// shift and rotation estimates by phase-only correlation.
#include "qorimg/ImgFourier.h"

#include "qorimg/ImageMask.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/MeasureKernels.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameters.h"

#include <HalideRuntime.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr const char* kCaptionFourier = "フーリエ変換実行中...";
constexpr const char* kCaptionShift = "並進ずれ計算中...";
constexpr const char* kCaptionRotation = "回転ずれ計算中...";

bool HasPlane(const CZylImage* image, int plane) {
    return image && image->GetWidth() > 0 && image->GetHeight() > 0 && plane >= 0 && plane < image->GetPlanes() &&
           image->GetImageAdr(0, 0, plane, CZylImage::ModeRead, nullptr) != nullptr;
}

// The plane's pixels when the image keeps each plane in one block (rows
// follow each other at the width's stride), else null.
const float* WholePlane(const CZylImage* image, int plane) {
    if (!image || !image->GetVmImage() || image->GetAllocationPolicy() == CVmManager::AllocationPolicy::FixedSize)
        return nullptr;
    return image->GetImageAdr(0, 0, plane, CZylImage::ModeRead, nullptr);
}

float* WholePlaneForWrite(CZylImage* image, int plane) {
    if (!image || !image->GetVmImage() || image->GetAllocationPolicy() == CVmManager::AllocationPolicy::FixedSize)
        return nullptr;
    return image->GetImageAdr(0, 0, plane, CZylImage::ModeWrite, nullptr);
}

// A plane of W x H floats as the kernels see it.
struct PlaneBuffer {
    halide_dimension_t dim[2];
    halide_buffer_t buf{};
    PlaneBuffer(const float* plane, int W, int H) {
        dim[0] = halide_dimension_t(0, W, 1);
        dim[1] = halide_dimension_t(0, H, W);
        buf.host = reinterpret_cast<std::uint8_t*>(const_cast<float*>(plane));
        buf.type = halide_type_t(halide_type_float, 32);
        buf.dimensions = 2;
        buf.dim = dim;
    }
};

// The first H rows of an array of row length W: (component, column, row).
struct ArrayBuffer {
    halide_dimension_t dim[3];
    halide_buffer_t buf{};
    ArrayBuffer(const dcomplex* array, int W, int H) {
        dim[0] = halide_dimension_t(0, 2, 1);
        dim[1] = halide_dimension_t(0, W, 2);
        dim[2] = halide_dimension_t(0, H, 2 * W);
        buf.host = reinterpret_cast<std::uint8_t*>(const_cast<dcomplex*>(array));
        buf.type = halide_type_t(halide_type_float, 32);
        buf.dimensions = 3;
        buf.dim = dim;
    }
};

void Step(CZylImage* progressImg) {
    // The transfers never stop half-way: the cancel poll is not read.
    if (progressImg) (void)progressImg->ShowProgress(1);
}

// The first largest value over rows top .. bottom - 1 and columns 0 ..
// right - 1 of plane 0, starting from the scan's first pixel.
void FirstLargest(const CZylImage& image, int top, int bottom, int right, int& col, int& row, float& value) {
    top = std::clamp(top, 0, image.GetHeight());
    bottom = std::clamp(bottom, top, image.GetHeight());
    right = std::clamp(right, 0, image.GetWidth());
    col = 0;
    row = top;
    value = 0.0f;
    bool first = true;
    for (int y = top; y < bottom; ++y) {
        const float* p = image.GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr);
        for (int x = 0; x < right; ++x) {
            if (first || p[x] > value) {
                value = p[x];
                col = x;
                row = y;
                first = false;
            }
        }
    }
}

// Swap A, copy its real parts into an image shaped like `shape`, blur that
// (over the rows of the band when one is given) and write it back into A.
// Returns the blurred image, or null when an image cannot be had.
std::unique_ptr<CZylImage> BlurSurface(CFftd& f, const CZylImage& shape, double radius, const CRect* band,
                                       bool cloneShape) {
    f.Swap(0);
    std::unique_ptr<CZylImage> surface;
    if (cloneShape) {
        surface = shape.CloneWithoutImage();
    } else {
        surface = std::make_unique<CZylImage>();
        if (!surface->Create(shape)) surface.reset();
    }
    if (!surface) return nullptr;
    CImgFourier::GetImage(nullptr, surface.get(), nullptr, 0, f.GetImageAdrA(), f.GetWidth(), f.GetHeight());
    auto blurred = std::make_unique<CImgFilterBlur>();
    if (!blurred->Create(*surface)) return nullptr;
    lumivex::ImageProcExecuteContext context = lumivex::ImageProcExecuteContext::make_partial_context(band);
    if (!blurred->GaussianFilter(radius, 0, 0.0, 0.0, 0, 255.0, 0.0, surface.get(), band ? &context : nullptr, 0))
        return nullptr;
    CImgFourier::PutImage(nullptr, blurred.get(), nullptr, 0, f.GetImageAdrA(), nullptr, f.GetWidth(), f.GetHeight());
    return blurred;
}

}  // namespace

void CImgFourier::RequestedSize(const CZylImage* image, const CRect* rect, int& w, int& h) {
    if (rect) {
        int left = 0, top = 0, right = 0, bottom = 0;
        image->NormalizeRect(rect, left, top, right, bottom);
        w = CFftd::GetFloorPowerOf2(right - left);
        h = CFftd::GetFloorPowerOf2(bottom - top);
    } else {
        w = image->GetWidth();
        h = image->GetHeight();
    }
}

void CImgFourier::PutImage(CZylImage* progressImg, const CZylImage* real, const CZylImage* imag, int plane,
                           dcomplex* array, const CRect* rect, int fftWidth, int fftHeight) {
    if (!array || !HasPlane(real, plane)) return;
    int left = 0, top = 0, right = real->GetWidth(), bottom = real->GetHeight();
    if (rect) real->NormalizeRect(rect, left, top, right, bottom);
    const int cols = std::clamp(std::min(right - left, fftWidth), 0, fftWidth);
    const int rows = std::clamp(std::min(bottom - top, fftHeight), 0, fftHeight);
    const bool withImag = HasPlane(imag, plane);
    // A square plane of the transform's width, held in one block, goes in
    // with one pipeline call (no progress: the pipeline path reports none).
    if (!rect && !withImag && real->GetWidth() == fftWidth && real->GetHeight() == fftWidth && fftHeight >= fftWidth) {
        if (const float* whole = WholePlane(real, plane)) {
            PlaneBuffer in(whole, fftWidth, fftWidth);
            ArrayBuffer out(array, fftWidth, fftWidth);
            if (lumivex::kernels::put_fft_real_float(&in.buf, &out.buf) == 0) return;
        }
    }
    for (int y = 0; y < rows; ++y) {
        const float* re = real->GetImageAdr(left, top + y, plane, ModeRead, nullptr);
        dcomplex* out = array + std::size_t(y) * std::size_t(fftWidth);
        const float* im = nullptr;
        int imCols = 0;
        if (withImag && top + y < imag->GetHeight() && left < imag->GetWidth()) {
            im = imag->GetImageAdr(left, top + y, plane, ModeRead, nullptr);
            imCols = std::min(cols, imag->GetWidth() - left);
        }
        for (int x = 0; x < cols; ++x) out[x] = dcomplex{re[x], (im && x < imCols) ? im[x] : 0.0f};
        Step(progressImg);
    }
}

void CImgFourier::GetImage(CZylImage* progressImg, CZylImage* first, CZylImage* second, int plane,
                           const dcomplex* array, int fftWidth, int fftHeight) {
    if (!array) return;
    for (int which = 0; which < 2; ++which) {
        CZylImage* result = which == 0 ? first : second;
        if (!HasPlane(result, plane)) continue;
        const int cols = std::min(result->GetWidth(), fftWidth);
        const int rows = std::min(result->GetHeight(), fftHeight);
        if (result->GetWidth() == fftWidth && result->GetHeight() == fftWidth && fftHeight >= fftWidth) {
            if (float* whole = WholePlaneForWrite(result, plane)) {
                ArrayBuffer in(array, fftWidth, fftWidth);
                PlaneBuffer out(whole, fftWidth, fftWidth);
                const int r = which == 0 ? lumivex::kernels::get_fft_real_float(&in.buf, &out.buf)
                                         : lumivex::kernels::get_fft_imaginary_float(&in.buf, &out.buf);
                if (r == 0) continue;
            }
        }
        for (int y = 0; y < rows; ++y) {
            float* out = result->GetImageAdr(0, y, plane, ModeWrite, nullptr);
            const dcomplex* in = array + std::size_t(y) * std::size_t(fftWidth);
            for (int x = 0; x < cols; ++x) out[x] = which == 0 ? in[x].re : in[x].im;
            Step(progressImg);
        }
    }
}

namespace {

std::vector<float> Component(const dcomplex* array, int width, int height, bool imaginary) {
    if (!array || width <= 0 || height <= 0) return {};
    std::vector<float> out(std::size_t(width) * std::size_t(height));
    ArrayBuffer in(array, width, height);
    PlaneBuffer plane(out.data(), width, height);
    const int r = imaginary ? lumivex::kernels::get_fft_imaginary_float(&in.buf, &plane.buf)
                            : lumivex::kernels::get_fft_real_float(&in.buf, &plane.buf);
    if (r != 0) {
        // The pipeline refuses only what a plain copy can still do.
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = imaginary ? array[i].im : array[i].re;
    }
    return out;
}

}  // namespace

std::vector<float> CImgFourier::GetReal(const dcomplex* array, int width, int height) {
    return Component(array, width, height, false);
}

std::vector<float> CImgFourier::GetImag(const dcomplex* array, int width, int height) {
    return Component(array, width, height, true);
}

void CImgFourier::CopyDcomplex(const dcomplex* source, dcomplex* destination, int count) {
    if (source && destination && count > 0) std::copy(source, source + count, destination);
}

int CImgFourier::Do(int inverse, int realImaginary, int window, CZylImage* imaginarySource, CZylImage* firstResult,
                    CZylImage* secondResult, const CRect* rect, int progress) {
    const lumivex::ImageParameters params;
    const auto group = lumivex::ImageHistoryTupledGroup::create({firstResult, secondResult});
    auto record = imaginarySource ? group->BinaryProcessingScope("fourier_real", this, imaginarySource, params)
                                  : group->UnaryProcessingScope("fourier_real", this, params);
    int w = 0, h = 0;
    RequestedSize(this, rect, w, h);
    CFftd f;
    if (!f.Create(w, h)) {
        ShowProgressEnd();
        return 0;
    }
    if (progress) f.SetProgressImg(this);
    ShowProgressInit(progress, kCaptionFourier, 100 * GetPlanes());
    for (int p = 0; p < GetPlanes(); ++p) {
        f.Init();
        PutImage(this, this, imaginarySource, p, f.GetImageAdrA(), rect, f.GetWidth(), f.GetHeight());
        if (inverse && !realImaginary) f.ToReIm(0);
        if (window) f.Windowing(0);
        if (f.Do(inverse ? 1 : 0, 0) != 0) {
            ShowProgressEnd();
            return 0;
        }
        if (!inverse && !realImaginary) f.ToAmpPhase(0);
        GetImage(this, firstResult, secondResult, p, f.GetImageAdrA(), f.GetWidth(), f.GetHeight());
    }
    // One commit after the last plane leaves the same single node that a
    // commit per plane would.
    if (firstResult || secondResult) record.commit();
    ShowProgressEnd();
    return 1;
}

int CImgFourier::DoLogPolar(CZylImage* result, const CRect* rect, int logTone, int progress) {
    auto record = lumivex::make_unary_history_committer(result, "log_polar", this, lumivex::ImageParameters{}, nullptr);
    int w = 0, h = 0;
    RequestedSize(this, rect, w, h);
    CFftd f;
    if (!f.Create(w, h)) {
        ShowProgressEnd();
        return 0;
    }
    ShowProgressInit(progress, kCaptionFourier, 100 * GetPlanes());
    for (int p = 0; p < GetPlanes(); ++p) {
        f.Init();
        PutImage(this, this, nullptr, p, f.GetImageAdrA(), rect, f.GetWidth(), f.GetHeight());
        if (!f.ToLogPolar(h / 16, 1, 0, 180, logTone, 0)) {
            ShowProgressEnd();
            return 0;
        }
        GetImage(this, result, nullptr, p, f.GetImageAdrA(), f.GetWidth(), f.GetHeight());
    }
    ShowProgressEnd();
    record.commit();
    return 1;
}

int CImgFourier::CalcShiftByPOC(CZylImage* second, CZylImage* surface, double sigma, const CRect* rect, double& dx,
                                double& dy, double& peak, int& width, int& height, int progress,
                                const std::shared_ptr<lumivex::image::logging::Logger>& /*logger*/) {
    int w = 0, h = 0;
    RequestedSize(this, rect, w, h);
    width = w;
    height = h;
    ShowProgressInit(progress, kCaptionShift, int(h * (sigma > 0 ? 19.5 : 18.5)));
    CFftd f;
    if (!second || !f.Create(w, h)) {
        ShowProgressEnd();
        return 0;
    }
    if (progress) f.SetProgressImg(this);
    PutImage(this, this, nullptr, 0, f.GetImageAdrA(), rect, f.GetWidth(), f.GetHeight());
    PutImage(this, second, nullptr, 0, f.GetImageAdrB(), rect, f.GetWidth(), f.GetHeight());
    f.Windowing(0);
    f.Windowing(1);
    if (f.Do(0, 0) != 0 || f.Do(0, 1) != 0) {
        ShowProgressEnd();
        return 0;
    }
    f.CalcPOC();
    if (f.Do(1, 0) != 0) {
        ShowProgressEnd();
        return 0;
    }
    const auto blurred = BlurSurface(f, *this, sigma > 0 ? sigma : 1.0, nullptr, false);
    if (!blurred) {
        ShowProgressEnd();
        return 0;
    }
    if (sigma > 0) {
        f.PeakOfPOC(nullptr, nullptr, dx, dy, peak);
    } else {
        int col = 0, row = 0;
        float value = 0.0f;
        FirstLargest(*blurred, 0, h, w, col, row, value);
        f.PeakOfPOC(&col, &row, dx, dy, peak);
    }
    if (surface) GetImage(nullptr, surface, nullptr, 0, f.GetImageAdrA(), f.GetWidth(), f.GetHeight());
    ShowProgressEnd();
    return 1;
}

int CImgFourier::CalcShiftByPOC(CZylImage* first, CZylImage* second, std::unique_ptr<CFftdCache>& cache, double sigma,
                                const CRect* rect, double& dx, double& dy, double& peak, int& width, int& height,
                                int progress, double* plainPeak) {
    if (!first) return 0;
    int w = 0, h = 0;
    RequestedSize(first, rect, w, h);
    first->ShowProgressInit(progress, kCaptionShift, int(h * (sigma > 0 ? 19.5 : 18.5)));
    if (cache && (cache->type() != CFftdCache::Shift || cache->Width() != w || cache->Height() != h)) cache.reset();
    CFftd f;
    if (!f.Create(w, h)) {
        width = w;
        height = h;
        first->ShowProgressEnd();
        return 0;
    }
    if (progress) f.SetProgressImg(first);
    const std::size_t count = std::size_t(f.GetWidth()) * std::size_t(f.GetHeight());
    PutImage(first, first, nullptr, 0, f.GetImageAdrA(), rect, f.GetWidth(), f.GetHeight());
    f.Windowing(0);
    if (cache && cache->Size() == count) {
        if (f.Do(0, 0) != 0) {
            first->ShowProgressEnd();
            return 0;
        }
        std::copy(cache->GetImageAdr(), cache->GetImageAdr() + count, f.GetImageAdrB());
    } else {
        if (!second) {
            first->ShowProgressEnd();
            return 0;
        }
        PutImage(first, second, nullptr, 0, f.GetImageAdrB(), rect, f.GetWidth(), f.GetHeight());
        f.Windowing(1);
        if (f.Do(0, 0) != 0 || f.Do(0, 1) != 0) {
            first->ShowProgressEnd();
            return 0;
        }
        auto fresh = std::make_unique<CFftdCache>(CFftdCache::Shift, w, h);
        std::copy(f.GetImageAdrB(), f.GetImageAdrB() + std::min(count, fresh->Size()), fresh->GetImageAdr());
        cache = std::move(fresh);
    }
    f.CalcPOC();
    if (f.Do(1, 0) != 0) {
        first->ShowProgressEnd();
        return 0;
    }
    f.Swap(0);
    auto S = first->CloneWithoutImage();
    if (!S) {
        first->ShowProgressEnd();
        return 0;
    }
    GetImage(nullptr, S.get(), nullptr, 0, f.GetImageAdrA(), f.GetWidth(), f.GetHeight());

    // Zero displacement often comes from a fixed pattern (hot pixels, a
    // gradient) rather than the sky: then a second peak that reaches a
    // thousandth of it after the centre is removed is taken instead.
    const int cx = f.GetWidth() / 2, cy = f.GetHeight() / 2;
    int scol = -1, srow = -1;
    float sbest = 0.0f;
    for (int y = 0; y < S->GetHeight(); ++y) {
        const float* p = S->GetImageAdr(0, y, 0, ModeRead, nullptr);
        for (int x = 0; x < S->GetWidth(); ++x)
            if (p[x] > sbest) {
                sbest = p[x];
                scol = x;
                srow = y;
            }
    }
    if (scol == cx && srow == cy) {
        auto C = S->Clone();
        CImgFilterBlur D;
        if (C && D.Create(*first)) {
            C->SetPixelGrayRaw(cx, cy, 0.0f, 0);
            if (D.GaussianFilter(1.0, 0, 0.0, 0.0, 0, 255.0, 0.0, C.get(), nullptr, 0)) {
                int dcol = 0, drow = 0;
                float dbest = 0.0f;
                FirstLargest(D, 0, D.GetHeight(), D.GetWidth(), dcol, drow, dbest);
                if (!(dcol == cx && drow == cy) && double(dbest) / double(sbest) >= 0.001) {
                    if (plainPeak) {
                        // The peak of the path the replacement skips: the
                        // blurred surface's first largest value.
                        CImgFilterBlur plain;
                        if (!plain.Create(*S) || !plain.GaussianFilter(sigma > 0 ? sigma : 1.0, 0, 0.0, 0.0, 0, 255.0,
                                                                       0.0, S.get(), nullptr, 0)) {
                            first->ShowProgressEnd();
                            return 0;
                        }
                        int pcol = 0, prow = 0;
                        float pbest = 0.0f;
                        FirstLargest(plain, 0, h, w, pcol, prow, pbest);
                        *plainPeak = pbest;
                    }
                    PutImage(nullptr, &D, nullptr, 0, f.GetImageAdrA(), nullptr, f.GetWidth(), f.GetHeight());
                    f.PeakOfPOC(&dcol, &drow, dx, dy, peak);
                    first->ShowProgressEnd();
                    return 1;
                }
            }
        }
    }
    // Steps of the member form on S: S already holds the swapped surface,
    // so the blur runs on it directly.
    CImgFilterBlur blurred;
    if (!blurred.Create(*S) ||
        !blurred.GaussianFilter(sigma > 0 ? sigma : 1.0, 0, 0.0, 0.0, 0, 255.0, 0.0, S.get(), nullptr, 0)) {
        first->ShowProgressEnd();
        return 0;
    }
    PutImage(nullptr, &blurred, nullptr, 0, f.GetImageAdrA(), nullptr, f.GetWidth(), f.GetHeight());
    if (sigma > 0) {
        f.PeakOfPOC(nullptr, nullptr, dx, dy, peak);
    } else {
        int col = 0, row = 0;
        float value = 0.0f;
        FirstLargest(blurred, 0, h, w, col, row, value);
        f.PeakOfPOC(&col, &row, dx, dy, peak);
    }
    if (plainPeak) *plainPeak = peak;
    first->ShowProgressEnd();
    return 1;
}

namespace {

// Window, forward transform, amplitude and phase, log-polar amplitude,
// window, forward transform: the rotation-invariant spectrum of one array.
bool RotationSpectrum(CFftd& f, int nArray, CZylImage* logPolar) {
    f.Windowing(nArray);
    if (f.Do(0, nArray) != 0) return false;
    f.ToAmpPhase(nArray);
    if (!f.ToLogPolar(0, 1, 0, 180, 1, nArray)) return false;
    if (logPolar)
        CImgFourier::GetImage(nullptr, logPolar, nullptr, 0, nArray == 0 ? f.GetImageAdrA() : f.GetImageAdrB(),
                              f.GetWidth(), f.GetHeight());
    f.Windowing(nArray);
    return f.Do(0, nArray) == 0;
}

// Correlation, inverse, blurred band and its seeded peak: the angle.
bool RotationPeak(CFftd& f, const CZylImage& first, int requestedWidth, double& angle) {
    f.CalcPOC();
    if (f.Do(1, 0) != 0) return false;
    const int Hi = first.GetHeight();
    // The band keeps the search near a scale ratio of 1; it is clipped to
    // the image, so short images still give an estimate.
    const int top = std::clamp(Hi / 2 - 20, 0, Hi);
    const int bottom = std::clamp(Hi / 2 + 20, top, std::min(Hi, f.GetHeight()));
    const CRect band{0, top, first.GetWidth(), bottom};
    const auto blurred = BlurSurface(f, first, 1.0, &band, false);
    if (!blurred || bottom <= top) return false;
    int col = 0, row = 0;
    float value = 0.0f;
    FirstLargest(*blurred, top, bottom, std::min(first.GetWidth(), f.GetWidth()), col, row, value);
    double dx = 0.0, dy = 0.0, peak = 0.0;
    f.PeakOfPOC(&col, &row, dx, dy, peak);
    angle = dx * 180.0 / requestedWidth;
    return true;
}

}  // namespace

int CImgFourier::CalcRotByRIPOC(CZylImage* second, CZylImage* logPolarFirst, CZylImage* logPolarSecond,
                                const CRect* rect, double& angle, int& width, int& height, int progress) {
    int w = 0, h = 0;
    RequestedSize(this, rect, w, h);
    ShowProgressInit(progress, kCaptionRotation, int(h * 28.5));
    CFftd f;
    if (!second || !f.Create(w, h)) {
        width = w;
        height = h;
        ShowProgressEnd();
        return 0;
    }
    if (progress) f.SetProgressImg(this);
    PutImage(this, this, nullptr, 0, f.GetImageAdrA(), rect, f.GetWidth(), f.GetHeight());
    PutImage(this, second, nullptr, 0, f.GetImageAdrB(), rect, f.GetWidth(), f.GetHeight());
    const bool ok = RotationSpectrum(f, 0, logPolarFirst) && RotationSpectrum(f, 1, logPolarSecond) &&
                    RotationPeak(f, *this, w, angle);
    ShowProgressEnd();
    return ok ? 1 : 0;
}

int CImgFourier::CalcRotByRIPOC(CZylImage* first, CZylImage* second, std::unique_ptr<CFftdCache>& cache,
                                const CRect* rect, double& angle, int& width, int& height, int progress) {
    if (!first || !second) return 0;
    int w = 0, h = 0;
    RequestedSize(first, rect, w, h);
    first->ShowProgressInit(progress, kCaptionRotation, int(h * 28.5));
    if (cache && (cache->type() != CFftdCache::Rotation || cache->Width() != w || cache->Height() != h)) cache.reset();
    CFftd f;
    if (!f.Create(w, h)) {
        width = w;
        height = h;
        first->ShowProgressEnd();
        return 0;
    }
    if (progress) f.SetProgressImg(first);
    const std::size_t count = std::size_t(f.GetWidth()) * std::size_t(f.GetHeight());
    PutImage(first, second, nullptr, 0, f.GetImageAdrB(), rect, f.GetWidth(), f.GetHeight());
    bool ok = RotationSpectrum(f, 1, nullptr);
    if (ok && cache && cache->Size() == count) {
        std::copy(cache->GetImageAdr(), cache->GetImageAdr() + count, f.GetImageAdrA());
    } else if (ok) {
        PutImage(first, first, nullptr, 0, f.GetImageAdrA(), rect, f.GetWidth(), f.GetHeight());
        ok = RotationSpectrum(f, 0, nullptr);
        if (ok) {
            auto fresh = std::make_unique<CFftdCache>(CFftdCache::Rotation, w, h);
            std::copy(f.GetImageAdrA(), f.GetImageAdrA() + std::min(count, fresh->Size()), fresh->GetImageAdr());
            cache = std::move(fresh);
        }
    }
    ok = ok && RotationPeak(f, *first, w, angle);
    first->ShowProgressEnd();
    return ok ? 1 : 0;
}

int CImgFourier::CalcRotByRIPOC_1D(CZylImage* second, CZylImage* spectrum, CZylImage* correlation, const CRect* rect,
                                   double& angle, int& width, int& height, int progress) {
    int w = 0, h = 0;
    RequestedSize(this, rect, w, h);
    ShowProgressInit(progress, kCaptionRotation, h * 23);
    CFftd f;
    if (!second || !f.Create(w, h)) {
        width = w;
        height = h;
        ShowProgressEnd();
        return 0;
    }
    if (progress) f.SetProgressImg(this);
    PutImage(this, this, nullptr, 0, f.GetImageAdrA(), rect, f.GetWidth(), f.GetHeight());
    PutImage(this, second, nullptr, 0, f.GetImageAdrB(), rect, f.GetWidth(), f.GetHeight());
    bool ok = true;
    for (int a = 0; a < 2 && ok; ++a) {
        f.Windowing(a);
        ok = f.Do(0, a) == 0;
        if (!ok) break;
        f.ToAmpPhase(a);
        ok = f.ToLogPolar(h / 16, 1, 0, 180, 1, a) != 0;
        if (!ok) break;
        f.Windowing(a);
        ok = f.Do1D(0, a) == 0;
    }
    if (ok && spectrum) GetImage(nullptr, spectrum, nullptr, 0, f.GetImageAdrA(), f.GetWidth(), f.GetHeight());
    if (ok) {
        f.CalcPOC1D();
        ok = f.Do1D(1, 0) == 0;
    }
    if (ok) {
        f.SwapX(0);
        double x = 0.0;
        f.PeakOfPOC1D(x);
        if (correlation) GetImage(nullptr, correlation, nullptr, 0, f.GetImageAdrA(), f.GetWidth(), f.GetHeight());
        angle = x * 180.0 / w;
    }
    ShowProgressEnd();
    return ok ? 1 : 0;
}
