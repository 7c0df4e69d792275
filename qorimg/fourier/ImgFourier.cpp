// The Fourier operation, its transfers between images and arrays, and the
// shift and rotation estimates by phase-only correlation.
#include "qorimg/ImgFourier.h"

#include "qorimg/ImageMask.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/MeasureKernels.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameters.h"
#include "qorcim/PlateSolution.h"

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

// Rows in kBands contiguous bands, one per worker: each band's result is
// found alone and the bands are joined in scan order, which is what a
// single scan from the first row finds. Only a plane held in one block is
// read by several workers; a block-wise plane is scanned as one band.
constexpr int kBands = 64;

struct Best {
    int col = -1;
    int row = -1;
    float value = 0.0f;
};

// Best of rows [top, bottom) and columns [0, right) of plane 0 by `better`
// (which sees the band's best so far), joined in scan order by `joins`.
template <class Better>
Best ScanBands(const CZylImage& image, int top, int bottom, int right, Better better) {
    Best bands[kBands];
    const float* plane = WholePlane(&image, 0);
    const std::size_t stride = std::size_t(image.GetWidth());
    const int rows = bottom - top, count = plane ? kBands : 1;
#pragma omp parallel for schedule(static) if (plane != nullptr)
    for (int b = 0; b < count; ++b) {
        const int y0 = top + int(std::int64_t(rows) * b / count), y1 = top + int(std::int64_t(rows) * (b + 1) / count);
        Best best;
        for (int y = y0; y < y1; ++y) {
            const float* p =
                plane ? plane + std::size_t(y) * stride : image.GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr);
            for (int x = 0; x < right; ++x)
                if (better(best, p[x])) best = {x, y, p[x]};
        }
        bands[b] = best;
    }
    Best all;
    for (int b = 0; b < count; ++b)
        if (bands[b].col >= 0 && (all.col < 0 || bands[b].value > all.value)) all = bands[b];
    return all;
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
    if (bottom <= top || right <= 0) return;
    value = image.GetImageAdr(0, top, 0, CZylImage::ModeRead, nullptr)[0];
    // A first pixel that is not a number is never beaten; otherwise the
    // scan keeps the first largest of the numbers, the first pixel's place
    // when nothing beats it.
    if (std::isnan(value)) return;
    const Best best = ScanBands(image, top, bottom, right,
                                [](const Best& b, float v) { return b.col < 0 ? !std::isnan(v) : v > b.value; });
    if (best.col >= 0 && best.value > value) {
        col = best.col;
        row = best.row;
        value = best.value;
    }
}

// The first largest value above 0 of plane 0 (col and row stay -1 and the
// value 0 when none exceeds 0).
void LargestAboveZero(const CZylImage& image, int& col, int& row, float& value) {
    const Best best = ScanBands(image, 0, image.GetHeight(), image.GetWidth(),
                                [](const Best& b, float v) { return v > (b.col < 0 ? 0.0f : b.value); });
    col = best.col;
    row = best.row;
    value = best.col >= 0 ? best.value : 0.0f;
}

// The real parts of A with its quadrants exchanged, into a surface of the
// transform's size held in one block: the image Swap and GetImage would
// leave, with the exchange's progress steps. With `best` it also finds what
// LargestAboveZero would find in the surface. False (nothing written) for a
// block-wise surface.
bool SwappedReal(CFftd& f, CZylImage& surface, CZylImage* progressImg, Best* best = nullptr) {
    float* plane = WholePlaneForWrite(&surface, 0);
    if (!plane) return false;
    const int W = f.GetWidth(), H = f.GetHeight(), hx = W / 2, hy = H / 2;
    const dcomplex* a = f.GetImageAdrA();
    Best bands[kBands];
#pragma omp parallel for schedule(static)
    for (int b = 0; b < kBands; ++b) {
        const int y0 = int(std::int64_t(H) * b / kBands), y1 = int(std::int64_t(H) * (b + 1) / kBands);
        Best mine;
        for (int y = y0; y < y1; ++y) {
            float* out = plane + std::size_t(y) * std::size_t(W);
            const dcomplex* in = a + std::size_t((y + hy) % H) * std::size_t(W);
            for (int x = 0; x < W - hx; ++x) out[x] = in[x + hx].re;
            for (int x = W - hx; x < W; ++x) out[x] = in[x - (W - hx)].re;
            if (best)
                for (int x = 0; x < W; ++x)
                    if (out[x] > mine.value) mine = {x, y, out[x]};
        }
        bands[b] = mine;
    }
    if (best) {
        Best all;
        for (const Best& b : bands)
            if (b.col >= 0 && (all.col < 0 || b.value > all.value)) all = b;
        *best = all;
    }
    if (progressImg)
        for (int k = 0; k < H + H / 2; ++k) Step(progressImg);
    return true;
}

// The transform of an estimate against a cache. A matching cache lends the
// transform of its last estimate: its planes are used as they are, so the
// caller clears them (Clear) where its image leaves part of them unwritten;
// otherwise a fresh one is made, which the cache keeps at the end when it
// then matches. Either way the transform leaves without a progress target.
class LentTransform {
public:
    // `unfilled`: a fresh transform's planes are left unfilled, for a
    // caller that zeroes what its images do not cover.
    LentTransform(std::unique_ptr<CFftdCache>& cache, int w, int h, bool unfilled = false) : cache_(cache) {
        const int fw = CFftd::GetCeilPowerOf2(w), fh = CFftd::GetCeilPowerOf2(h);
        count_ = std::size_t(fw) * std::size_t(fh);
        held_ = cache && fw > 0 && fh > 0 && cache->Size() == count_ ? cache->Workspace() : nullptr;
        if (held_ && (held_->GetWidth() != fw || held_->GetHeight() != fh)) held_ = nullptr;
        ready_ = held_ || (unfilled ? local_.CreateUnfilled(w, h) : local_.Create(w, h));
    }
    LentTransform(const LentTransform&) = delete;
    LentTransform& operator=(const LentTransform&) = delete;
    ~LentTransform() {
        get().SetProgressImg(nullptr);
        if (!held_ && ready_ && cache_ && cache_->Size() == count_) cache_->KeepWorkspace(std::move(local_));
    }
    [[nodiscard]] bool Ready() const noexcept { return ready_; }
    [[nodiscard]] bool Fresh() const noexcept { return !held_; }
    CFftd& get() noexcept { return held_ ? *held_ : local_; }
    // Zero planes unless the image put into them covers them: a put from
    // the rectangle (or the whole image) writes only that part.
    void Clear(const CZylImage& image, const CRect* rect) {
        if (!held_) return;
        int left = 0, top = 0, right = image.GetWidth(), bottom = image.GetHeight();
        if (rect) image.NormalizeRect(rect, left, top, right, bottom);
        if (right - left < held_->GetWidth() || bottom - top < held_->GetHeight()) held_->Init();
    }

private:
    std::unique_ptr<CFftdCache>& cache_;
    std::size_t count_ = 0;
    CFftd* held_ = nullptr;
    CFftd local_;
    bool ready_ = false;
};

// Row `row` and column `col` of a surface of the transform's size into A.
void PutCross(const CZylImage& surface, CFftd& f, int col, int row) {
    const int W = f.GetWidth(), H = f.GetHeight();
    col = std::clamp(col, 0, W - 1);
    row = std::clamp(row, 0, H - 1);
    dcomplex* a = f.GetImageAdrA();
    const float* line = surface.GetImageAdr(0, row, 0, CZylImage::ModeRead, nullptr);
    for (int x = 0; x < W; ++x) a[std::size_t(row) * std::size_t(W) + std::size_t(x)] = dcomplex{line[x], 0.0f};
    for (int y = 0; y < H; ++y)
        a[std::size_t(y) * std::size_t(W) + std::size_t(col)] =
            dcomplex{surface.GetImageAdr(col, y, 0, CZylImage::ModeRead, nullptr)[0], 0.0f};
}

// Whether the transfer of plane 0 of `image` (over the rectangle when one
// is given) writes every element of a W x H array.
bool Covers(const CZylImage* image, const CRect* rect, int W, int H) {
    if (!HasPlane(image, 0)) return false;
    int left = 0, top = 0, right = image->GetWidth(), bottom = image->GetHeight();
    if (rect) image->NormalizeRect(rect, left, top, right, bottom);
    return right - left >= W && bottom - top >= H;
}

// Plane 0 of `from` into the overlapping top-left part of `to`: what the
// transfer out of an array holding `from` leaves there.
void CopyTopLeft(const CZylImage& from, CZylImage& to) {
    if (!HasPlane(&to, 0) || !HasPlane(&from, 0)) return;
    const int cols = std::min(from.GetWidth(), to.GetWidth()), rows = std::min(from.GetHeight(), to.GetHeight());
    for (int y = 0; y < rows; ++y)
        std::copy_n(from.GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr), cols,
                    to.GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr));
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
    // The results hold frequencies, or pixels made from them: no plate
    // solution of the source describes them.
    for (CZylImage* result : {firstResult, secondResult})
        if (result && result->GetHeader())
            (void)lumivex::wcs::RemoveSolution(
                *result->GetHeader(), "fourier_real",
                inverse ? "its pixels are made from spatial frequencies" : "its pixels are spatial frequencies");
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
    if (result && result->GetHeader())
        (void)lumivex::wcs::RemoveSolution(*result->GetHeader(), "log_polar", "its pixels are spatial frequencies");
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
    if (!second || !f.CreateUnfilled(w, h)) {
        ShowProgressEnd();
        return 0;
    }
    const int W = f.GetWidth(), H = f.GetHeight();
    // A plane the image does not cover keeps zeros beyond it.
    for (int a = 0; a < 2; ++a)
        if (!Covers(a == 0 ? this : second, rect, W, H)) f.Zero(a);
    if (progress) f.SetProgressImg(this);
    for (int a = 0; a < 2; ++a) {
        const CZylImage* image = a == 0 ? this : second;
        // An image of the transform's size held in one block goes in
        // windowed in one pass.
        const float* whole =
            !rect && image->GetWidth() == W && image->GetHeight() == H ? WholePlane(image, 0) : nullptr;
        if (whole) {
            f.PutWindowed(whole, a);
        } else {
            PutImage(this, image, nullptr, 0, a == 0 ? f.GetImageAdrA() : f.GetImageAdrB(), rect, W, H);
            f.Windowing(a);
        }
    }
    if (f.Do(0, 0) != 0 || f.Do(0, 1) != 0) {
        ShowProgressEnd();
        return 0;
    }
    f.CalcPOC();
    if (f.Do(1, 0) != 0) {
        ShowProgressEnd();
        return 0;
    }
    const double radius = sigma > 0 ? sigma : 1.0;
    // A surface that covers the transform exactly is read through the
    // quadrant exchange, and only what the refinement reads (the peak's row
    // and column) goes back into A; the blurred image itself is A as the
    // whole-image transfer would leave it.
    if (GetWidth() == W && GetHeight() == H) {
        auto S = std::make_unique<CZylImage>();
        if (!S->Create(*this)) {
            ShowProgressEnd();
            return 0;
        }
        if (SwappedReal(f, *S, progress ? this : nullptr)) {
            CImgFilterBlur blurred;
            if (!blurred.Create(*S) ||
                !blurred.GaussianFilter(radius, 0, 0.0, 0.0, 0, 255.0, 0.0, S.get(), nullptr, 0)) {
                ShowProgressEnd();
                return 0;
            }
            S.reset();
            int col = 0, row = 0;
            float value = 0.0f;
            if (sigma > 0) {
                LargestAboveZero(blurred, col, row, value);
                // The search's progress steps, one per row.
                if (progress)
                    for (int k = 0; k < H; ++k) Step(this);
            } else {
                FirstLargest(blurred, 0, h, w, col, row, value);
            }
            if (col >= 0) {
                PutCross(blurred, f, col, row);
                f.PeakOfPOC(&col, &row, dx, dy, peak, radius);
            } else {
                dx = dy = peak = 0.0;
            }
            if (surface) CopyTopLeft(blurred, *surface);
            ShowProgressEnd();
            return 1;
        }
    }
    const auto blurred = BlurSurface(f, *this, radius, nullptr, false);
    if (!blurred) {
        ShowProgressEnd();
        return 0;
    }
    if (sigma > 0) {
        f.PeakOfPOC(nullptr, nullptr, dx, dy, peak, radius);
    } else {
        int col = 0, row = 0;
        float value = 0.0f;
        FirstLargest(*blurred, 0, h, w, col, row, value);
        f.PeakOfPOC(&col, &row, dx, dy, peak, radius);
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
    // Against a matching cache B is not needed: the correlation reads the
    // cached spectrum.
    LentTransform lent(cache, w, h, true);
    if (!lent.Ready()) {
        width = w;
        height = h;
        first->ShowProgressEnd();
        return 0;
    }
    CFftd& f = lent.get();
    lent.Clear(*first, rect);
    const std::size_t count = std::size_t(f.GetWidth()) * std::size_t(f.GetHeight());
    if (lent.Fresh()) {
        // Against a matching cache B is never read; otherwise the second
        // image goes into it.
        if (!Covers(first, rect, f.GetWidth(), f.GetHeight())) f.Zero(0);
        if (!(cache && cache->Size() == count) && !Covers(second, rect, f.GetWidth(), f.GetHeight())) f.Zero(1);
    }
    f.SetProgressImg(progress ? first : nullptr);
    // An image of the transform's size held in one block goes in windowed
    // in one pass.
    const float* whole = !rect && first->GetWidth() == f.GetWidth() && first->GetHeight() == f.GetHeight()
                             ? WholePlane(first, 0)
                             : nullptr;
    if (whole) {
        f.PutWindowed(whole);
    } else {
        PutImage(first, first, nullptr, 0, f.GetImageAdrA(), rect, f.GetWidth(), f.GetHeight());
        f.Windowing(0);
    }
    const dcomplex* reference = nullptr;
    if (cache && cache->Size() == count) {
        if (f.Do(0, 0) != 0) {
            first->ShowProgressEnd();
            return 0;
        }
        reference = cache->GetImageAdr();
    } else {
        if (!second) {
            first->ShowProgressEnd();
            return 0;
        }
        const float* wholeB = !rect && second->GetWidth() == f.GetWidth() && second->GetHeight() == f.GetHeight()
                                  ? WholePlane(second, 0)
                                  : nullptr;
        if (wholeB) {
            f.PutWindowed(wholeB, 1);
        } else {
            PutImage(first, second, nullptr, 0, f.GetImageAdrB(), rect, f.GetWidth(), f.GetHeight());
            f.Windowing(1);
        }
        if (f.Do(0, 0) != 0 || f.Do(0, 1) != 0) {
            first->ShowProgressEnd();
            return 0;
        }
        cache = std::make_unique<CFftdCache>(CFftdCache::Shift, w, h, f.GetImageAdrB(), count);
        reference = f.GetImageAdrB();
    }
    f.CalcPOC(reference);
    if (f.Do(1, 0) != 0) {
        first->ShowProgressEnd();
        return 0;
    }
    auto S = first->CloneWithoutImage();
    if (!S) {
        first->ShowProgressEnd();
        return 0;
    }
    // A surface that covers the transform exactly is read through the
    // quadrant exchange without making it in A: every later read of A
    // follows a write of the same pixels.
    Best surfacePeak;
    const bool covered = S->GetWidth() == f.GetWidth() && S->GetHeight() == f.GetHeight() &&
                         SwappedReal(f, *S, progress ? first : nullptr, &surfacePeak);
    if (!covered) {
        f.Swap(0);
        GetImage(nullptr, S.get(), nullptr, 0, f.GetImageAdrA(), f.GetWidth(), f.GetHeight());
    }

    // Zero displacement often comes from a fixed pattern (hot pixels, a
    // gradient) rather than the sky: then a second peak that reaches a
    // thousandth of it after the centre is removed is taken instead.
    const int cx = f.GetWidth() / 2, cy = f.GetHeight() / 2;
    int scol = surfacePeak.col, srow = surfacePeak.row;
    float sbest = surfacePeak.col >= 0 ? surfacePeak.value : 0.0f;
    if (!covered) LargestAboveZero(*S, scol, srow, sbest);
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
                    f.PeakOfPOC(&dcol, &drow, dx, dy, peak, 1.0, true);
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
    if (sigma > 0) {
        PutImage(nullptr, &blurred, nullptr, 0, f.GetImageAdrA(), nullptr, f.GetWidth(), f.GetHeight());
        f.PeakOfPOC(nullptr, nullptr, dx, dy, peak, sigma);
    } else {
        int col = 0, row = 0;
        float value = 0.0f;
        FirstLargest(blurred, 0, h, w, col, row, value);
        // The seeded refinement reads A only along the peak's row and
        // column: those are all the blurred surface has to give it.
        if (covered)
            PutCross(blurred, f, col, row);
        else
            PutImage(nullptr, &blurred, nullptr, 0, f.GetImageAdrA(), nullptr, f.GetWidth(), f.GetHeight());
        f.PeakOfPOC(&col, &row, dx, dy, peak, 1.0);
    }
    if (plainPeak) *plainPeak = peak;
    first->ShowProgressEnd();
    return 1;
}

namespace {

// Window, forward transform, amplitude and phase, log-polar amplitude,
// window, forward transform: the rotation-invariant spectrum of one array.
bool RotationSpectrum(CFftd& f, int nArray, CZylImage* logPolar, dcomplex* scratch = nullptr) {
    f.Windowing(nArray);
    if (f.Do(0, nArray) != 0) return false;
    f.ToAmpPhase(nArray);
    if (!f.ToLogPolar(0, 1, 0, 180, 1, nArray, scratch)) return false;
    if (logPolar)
        CImgFourier::GetImage(nullptr, logPolar, nullptr, 0, nArray == 0 ? f.GetImageAdrA() : f.GetImageAdrB(),
                              f.GetWidth(), f.GetHeight());
    f.Windowing(nArray);
    return f.Do(0, nArray) == 0;
}

// The rows the rotation peak is searched in. The band keeps the search
// near a scale ratio of 1; it is clipped to the image, so short images
// still give an estimate.
CRect RotationBand(const CFftd& f, const CZylImage& first, int& top, int& bottom) {
    const int Hi = first.GetHeight();
    top = std::clamp(Hi / 2 - 20, 0, Hi);
    bottom = std::clamp(Hi / 2 + 20, top, std::min(Hi, f.GetHeight()));
    return CRect{0, top, first.GetWidth(), bottom};
}

// Correlation, inverse, blurred band and its seeded peak: the angle.
bool RotationPeak(CFftd& f, const CZylImage& first, int requestedWidth, double& angle) {
    f.CalcPOC();
    if (f.Do(1, 0) != 0) return false;
    int top = 0, bottom = 0;
    const CRect band = RotationBand(f, first, top, bottom);
    const auto blurred = BlurSurface(f, first, 1.0, &band, false);
    if (!blurred || bottom <= top) return false;
    int col = 0, row = 0;
    float value = 0.0f;
    FirstLargest(*blurred, top, bottom, std::min(first.GetWidth(), f.GetWidth()), col, row, value);
    double dx = 0.0, dy = 0.0, peak = 0.0;
    f.PeakOfPOC(&col, &row, dx, dy, peak, 1.0);
    angle = dx * 180.0 / requestedWidth;
    return true;
}

// RotationPeak against a first spectrum held elsewhere (null: the one in
// A). A surface covering the transform is read through the quadrant
// exchange, and only the peak's row and column, all the refinement reads,
// go back into A.
bool RotationPeakAgainst(CFftd& f, const CZylImage& first, int requestedWidth, const dcomplex* reference,
                         CZylImage* progressImg, double& angle) {
    if (reference)
        f.CalcPOCFrom(reference);
    else
        f.CalcPOC();
    if (f.Do(1, 0) != 0) return false;
    int top = 0, bottom = 0;
    const CRect band = RotationBand(f, first, top, bottom);
    const bool whole = first.GetWidth() == f.GetWidth() && first.GetHeight() == f.GetHeight();
    std::unique_ptr<CZylImage> blurred;
    if (whole) {
        auto surface = std::make_unique<CZylImage>();
        if (!surface->Create(first)) return false;
        if (SwappedReal(f, *surface, progressImg)) {
            auto blur = std::make_unique<CImgFilterBlur>();
            if (!blur->Create(*surface)) return false;
            lumivex::ImageProcExecuteContext context = lumivex::ImageProcExecuteContext::make_partial_context(&band);
            if (!blur->GaussianFilter(1.0, 0, 0.0, 0.0, 0, 255.0, 0.0, surface.get(), &context, 0)) return false;
            blurred = std::move(blur);
        }
    }
    const bool crossOnly = blurred != nullptr;
    if (!blurred) blurred = BlurSurface(f, first, 1.0, &band, false);
    if (!blurred || bottom <= top) return false;
    int col = 0, row = 0;
    float value = 0.0f;
    FirstLargest(*blurred, top, bottom, std::min(first.GetWidth(), f.GetWidth()), col, row, value);
    if (crossOnly) PutCross(*blurred, f, col, row);
    double dx = 0.0, dy = 0.0, peak = 0.0;
    f.PeakOfPOC(&col, &row, dx, dy, peak, 1.0);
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
    LentTransform lent(cache, w, h);
    if (!lent.Ready()) {
        width = w;
        height = h;
        first->ShowProgressEnd();
        return 0;
    }
    CFftd& f = lent.get();
    lent.Clear(*second, rect);
    f.SetProgressImg(progress ? first : nullptr);
    const std::size_t count = std::size_t(f.GetWidth()) * std::size_t(f.GetHeight());
    PutImage(first, second, nullptr, 0, f.GetImageAdrB(), rect, f.GetWidth(), f.GetHeight());
    // Against a matching cache A is free until the correlation fills it:
    // the log-polar step takes it as its temporary plane.
    const bool cached = cache && cache->Size() == count;
    bool ok = RotationSpectrum(f, 1, nullptr, cached ? f.GetImageAdrA() : nullptr);
    const dcomplex* reference = nullptr;
    if (ok && cached) {
        reference = cache->GetImageAdr();
    } else if (ok) {
        PutImage(first, first, nullptr, 0, f.GetImageAdrA(), rect, f.GetWidth(), f.GetHeight());
        ok = RotationSpectrum(f, 0, nullptr);
        if (ok) {
            auto fresh = std::make_unique<CFftdCache>(CFftdCache::Rotation, w, h);
            std::copy(f.GetImageAdrA(), f.GetImageAdrA() + std::min(count, fresh->Size()), fresh->GetImageAdr());
            cache = std::move(fresh);
        }
    }
    ok = ok && RotationPeakAgainst(f, *first, w, reference, progress ? first : nullptr, angle);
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
