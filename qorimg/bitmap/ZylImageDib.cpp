// Display bitmaps of processing images: the packed bitmap of GetDib and the
// painting of ToDIB, each with its row path and, where the planes lie in
// single blocks, its kernel path giving the same bytes.
#include "qorimg/ZylImage.h"

#include "HalideBuffers.h"
#include "qorimg/BitmapKernels.h"
#include "qorimg/Dib.h"
#include "qorimg/GeometryKernels.h"
#include "qorimg/ImgColorPalette.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ToneKernels.h"
#include "qordib/DibTypes.h"
#include "qordib/GlobalBlock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace bm = lumivex::img::bitmap;

namespace {

using Policy = CVmManager::AllocationPolicy;

bool WholePlanes(const CZylImage& image) {
    return image.GetVmImage() && image.GetAllocationPolicy() != Policy::FixedSize;
}

// The byte of GetDib: in double, NaN at full scale.
struct WindowD {
    double lo, hi, range;
    std::uint8_t operator()(float f) const noexcept {
        const double v = f;
        if (v <= lo) return 0;
        if (v >= hi) return 255;
        if (v != v) return 255;
        // A window whose ends are not numbers (levels of a plane with no
        // spread) draws black rather than converting NaN.
        const double t = (v - lo) / range * 255.0;
        if (!(t >= 0.0)) return 0;
        return t >= 255.0 ? 255 : std::uint8_t(t);
    }
};

// The byte of ToDIB: the window's ends and the scale in float.
struct WindowF {
    float lo, hi, scale;
    std::uint8_t operator()(float v) const noexcept {
        if (v <= lo) return 0;
        if (v >= hi) return 255;
        if (v != v) return 255;
        return std::uint8_t((v - lo) * scale);
    }
};

// The 32-bit colour kernels' byte, (v - min) / range x 255 clamped, NaN at
// full scale: in float for the block-memory bitmap (its kernel works in
// float) ...
struct WindowKernelF {
    float lo, range;
    std::uint8_t operator()(float v) const noexcept {
        float n = (v - lo) / range;
        n = std::isnan(n) ? 1.0f : std::min(n, 1.0f);
        n = std::max(n, 0.0f);
        return std::uint8_t(int(n * 255.0f));
    }
};

// ... and in double for the memory bitmap, whose kernel takes the float
// window in double.
struct WindowKernelD {
    double lo, range;
    std::uint8_t operator()(float v) const noexcept {
        double t = (double(v) - lo) / range;
        t = std::isnan(t) ? 1.0 : std::min(t, 1.0);
        t = std::max(t, 0.0);
        return std::uint8_t(t * 255.0);
    }
};

WindowD MakeWindowD(const CZylImage& im, int p) {
    return WindowD{im.GetLevelMin(p), im.GetLevelMax(p), im.GetLevelRange(p)};
}
WindowF MakeWindowF(const CZylImage& im, int p) {
    return WindowF{float(im.GetLevelMin(p)), float(im.GetLevelMax(p)), 255.0f / float(im.GetLevelRange(p))};
}

// trunc(pow(b / 255, gamma) x 255) for every byte b, limited to 0..255 so
// that no exponent makes the conversion undefined.
std::array<std::uint8_t, 256> GammaTable(double gamma, bool apply) {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        double v = apply ? std::pow(b / 255.0, gamma) * 255.0 : double(b);
        v = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 255.0);
        t[std::size_t(b)] = std::uint8_t(v);
    }
    return t;
}

// Rows of up to three planes pinned for one image row.
class RowPins {
public:
    RowPins(const CZylImage& image, int planes) : image_(image), planes_(planes) {}
    void Fetch(int y) {
        for (int k = 0; k < planes_; ++k) {
            pins_[k] = std::make_unique<CVmImage::AutoReleaseHandle>(image_.ScopedHandle());
            const int p = std::min(k, image_.GetPlanes() - 1);
            rows_[k] = image_.GetImageAdr(0, y, p, CZylImage::ModeReadLock, pins_[k]->handle());
        }
    }
    const float* operator[](int k) const noexcept { return rows_[k]; }

private:
    const CZylImage& image_;
    int planes_;
    std::unique_ptr<CVmImage::AutoReleaseHandle> pins_[3];
    const float* rows_[3] = {nullptr, nullptr, nullptr};
};

// The three planes as Halide buffers, one set per calling thread.
class PlaneBuffers {
public:
    PlaneBuffers(const float* const plane[3], int w, int h)
        : r_(plane[0], bm::FloatType(), {{0, w, 1}, {0, h, w}}),
          g_(plane[1], bm::FloatType(), {{0, w, 1}, {0, h, w}}),
          b_(plane[2], bm::FloatType(), {{0, w, 1}, {0, h, w}}) {}
    halide_buffer_t* r() { return r_.get(); }
    halide_buffer_t* g() { return g_.get(); }
    halide_buffer_t* b() { return b_.get(); }

private:
    bm::HostBuffer r_, g_, b_;
};

// Small pictures stay on the calling thread: starting the team costs more
// than their rows.
bool Parallel(std::int64_t rows, std::int64_t width) { return rows * width >= 65536; }

// Runs band(a, b) over bands of the rows [lo, hi) on the OpenMP threads (the
// bitmap kernels run on their calling thread); true when every band
// succeeded.
template <class F>
bool InBands(int lo, int hi, int width, F&& band) {
    const int n = hi - lo;
    if (n <= 0) return true;
    const int rows = std::max(16, (n + 63) / 64);
    const int count = (n + rows - 1) / rows;
    int failed = 0;
#pragma omp parallel for schedule(dynamic) reduction(+ : failed) if (Parallel(n, width))
    for (int k = 0; k < count; ++k) {
        const int a = lo + k * rows, b = std::min(hi, a + rows);
        failed += band(a, b) ? 0 : 1;
    }
    return failed == 0;
}

}  // namespace

// --- GetDib ---

lumivex::GlobalBlock CZylImage::GetDib(int bits) const {
    if ((bits != 8 && bits != 24) || !GetVmImage() || GetWidth() <= 0 || GetHeight() <= 0) return {};
    const std::int64_t stride = lumivex::dib::RowStride(GetWidth(), bits);
    if (stride * GetHeight() > std::int64_t(std::numeric_limits<std::uint32_t>::max())) return {};
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = GetWidth();
    h.biHeight = GetHeight();
    h.biPlanes = 1;
    h.biBitCount = std::uint16_t(bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = std::uint32_t(stride * GetHeight());
    const bool colour = GetPlanes() > 1;
    bool gamma = false;
    for (int p = 0; p < GetPlanes(); ++p) gamma = gamma || GetLevelGamma(p) != 1.0;
    if (gamma) {
        if (bits == 8) return colour ? GetDib8ColorGamma(h) : GetDib8MonoGamma(h);
        return colour ? GetDib24ColorGamma(h) : GetDib24MonoGamma(h);
    }
    if (bits == 8) return colour ? GetDib8Color(h) : GetDib8Mono(h);
    return colour ? GetDib24Color(h) : GetDib24Mono(h);
}

lumivex::GlobalBlock CZylImage::GetDib8Mono(const BITMAPINFOHEADER& h) const { return GetDibRows(h, false, false); }
lumivex::GlobalBlock CZylImage::GetDib8Color(const BITMAPINFOHEADER& h) const { return GetDibRows(h, true, false); }
lumivex::GlobalBlock CZylImage::GetDib24Mono(const BITMAPINFOHEADER& h) const { return GetDibRows(h, false, false); }
lumivex::GlobalBlock CZylImage::GetDib8MonoGamma(const BITMAPINFOHEADER& h) const { return GetDibRows(h, false, true); }
lumivex::GlobalBlock CZylImage::GetDib8ColorGamma(const BITMAPINFOHEADER& h) const { return GetDibRows(h, true, true); }
lumivex::GlobalBlock CZylImage::GetDib24MonoGamma(const BITMAPINFOHEADER& h) const {
    return GetDibRows(h, false, true);
}
lumivex::GlobalBlock CZylImage::GetDib24ColorGamma(const BITMAPINFOHEADER& h) const {
    return GetDibRows(h, true, true);
}

lumivex::GlobalBlock CZylImage::GetDib24Color(const BITMAPINFOHEADER& h) const {
    if (WholePlanes(*this) && GetPlanes() >= 3) {
        const std::size_t bitsBytes = h.biSizeImage;
        // Rows without padding are written whole by the kernel, so the block
        // need not be cleared first; padded rows keep their zero padding.
        const bool padded = lumivex::dib::RowStride(GetWidth(), 24) != std::int64_t(GetWidth()) * 3;
        lumivex::GlobalBlock block = lumivex::GlobalBlock::Allocate(sizeof(BITMAPINFOHEADER) + bitsBytes, padded);
        if (!block) return block;
        bool done = false;
        {
            lumivex::BlockLock lock(block);
            lumivex::dib::WriteStruct(lock.data(), h);
            done = GetDib24ColorKernel(lock.data() + sizeof(BITMAPINFOHEADER),
                                       int(lumivex::dib::RowStride(GetWidth(), 24)));
        }
        if (done) return block;
    }
    return GetDibRows(h, true, false);
}

bool CZylImage::GetDib24ColorKernel(std::uint8_t* bits, int stride) const {
    namespace k = lumivex::kernels;
    const int w = GetWidth(), hgt = GetHeight();
    CVmImage::AutoReleaseHandle pr = ScopedHandle(), pg = ScopedHandle(), pb = ScopedHandle();
    const float* plane[3] = {GetImageAdr(0, 0, 0, ModeReadLock, pr), GetImageAdr(0, 0, 1, ModeReadLock, pg),
                             GetImageAdr(0, 0, 2, ModeReadLock, pb)};
    const double m[3] = {GetLevelMin(0), GetLevelMin(1), GetLevelMin(2)};
    const double q[3] = {GetLevelRange(0), GetLevelRange(1), GetLevelRange(2)};
    const int packed = w * 3;
    auto convert = [&](std::uint8_t* host, int a, int b, int rowBytes) {
        PlaneBuffers in(plane, w, hgt);
        bm::HostBuffer out(host, bm::ByteType(), {{0, 3, 1}, {0, w, 3}, {a, b - a, rowBytes}});
        return k::todib32_float(in.r(), in.g(), in.b(), m[0], q[0], m[1], q[1], m[2], q[2], out.get()) == 0;
    };
    if (packed == stride)
        return InBands(0, hgt, w,
                       [&](int a, int b) { return convert(bits + std::ptrdiff_t(a) * stride, a, b, stride); });
    // Padded rows: the kernel writes packed rows, the paste puts them into
    // the padded ones and leaves the padding zero.
    std::vector<std::uint8_t> tmp;
    try {
        tmp.resize(std::size_t(packed) * std::size_t(hgt));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return InBands(0, hgt, w, [&](int a, int b) {
        std::uint8_t* band = tmp.data() + std::ptrdiff_t(a) * packed;
        if (!convert(band, a, b, packed)) return false;
        bm::HostBuffer in(band, bm::ByteType(), {{0, packed, 1}, {a, b - a, packed}});
        bm::HostBuffer dst(bits + std::ptrdiff_t(a) * stride, bm::ByteType(), {{0, packed, 1}, {a, b - a, stride}});
        return k::paste_uint8(in.get(), 0, packed, a, b, 0, a, dst.get()) == 0;
    });
}

lumivex::GlobalBlock CZylImage::GetDibRows(const BITMAPINFOHEADER& h, bool colour, bool gamma) const {
    const int w = GetWidth(), hgt = GetHeight(), bits = h.biBitCount;
    const std::int64_t stride = lumivex::dib::RowStride(w, bits);
    const std::size_t table = bits == 8 ? 1024 : 0;
    lumivex::GlobalBlock block = lumivex::GlobalBlock::Allocate(sizeof(BITMAPINFOHEADER) + table + h.biSizeImage);
    if (!block) return block;
    lumivex::BlockLock lock(block);
    std::uint8_t* base = lock.data();
    lumivex::dib::WriteStruct(base, h);
    std::uint8_t* colours = base + sizeof(BITMAPINFOHEADER);
    std::uint8_t* pixels = colours + table;

    // The 8-bit colour forms take every plane through plane 0's window.
    const int nPlanes = colour ? 3 : 1;
    WindowD win[3];
    std::array<std::uint8_t, 256> curve[3];
    for (int k = 0; k < nPlanes; ++k) {
        const int p = std::min(k, GetPlanes() - 1);
        win[k] = MakeWindowD(*this, colour && bits == 8 ? 0 : p);
        curve[k] = GammaTable(GetLevelGamma(p), gamma);
    }
    if (bits == 8 && !colour)
        for (int i = 0; i < 256; ++i) colours[4 * i] = colours[4 * i + 1] = colours[4 * i + 2] = std::uint8_t(i);
    if (bits == 24 || !colour) {
        // Rows on the OpenMP threads, each with its own pinned rows.
        lumivex::img::ParallelExceptions errors;
#pragma omp parallel for schedule(static) if (Parallel(hgt, w))
        for (int y = 0; y < hgt; ++y)
            errors.Run([&] {
                RowPins rows(*this, nPlanes);
                rows.Fetch(y);
                auto pixel = [&](int k, int x) { return curve[k][win[k](rows[k][x])]; };
                std::uint8_t* d = pixels + std::ptrdiff_t(hgt - 1 - y) * stride;
                if (bits == 8) {
                    for (int x = 0; x < w; ++x) d[x] = pixel(0, x);
                    return;
                }
                for (int x = 0; x < w; ++x, d += 3) {
                    if (colour)
                        d[0] = pixel(2, x), d[1] = pixel(1, x), d[2] = pixel(0, x);
                    else
                        d[0] = d[1] = d[2] = pixel(0, x);
                }
            });
        errors.Rethrow();
        return block;
    }
    RowPins rows(*this, nPlanes);
    auto pixel = [&](int k, int x) { return curve[k][win[k](rows[k][x])]; };
    // 8-bit colour: count the colours, build the palette, write the indices.
    std::vector<std::int32_t> histogram;
    try {
        histogram.assign(kPaletteHistogramBins, 0);
        int occupied = 0;
        for (int y = 0; y < hgt; ++y) {
            rows.Fetch(y);
            for (int x = 0; x < w; ++x)
                occupied = AddColorToHistogram15(histogram.data(), occupied, std::uint8_t(pixel(0, x)),
                                                 std::uint8_t(pixel(1, x)), std::uint8_t(pixel(2, x)));
        }
        std::fill(colours, colours + 1024, std::uint8_t(0));
        MakePalette256FromHistogram(histogram.data(), reinterpret_cast<tagPaletteColor*>(colours));
    } catch (const std::bad_alloc&) {
        return {};
    }
    // The counts went through the palette's counter one by one; the
    // lookups are independent and share the rows out.
    lumivex::img::ParallelExceptions errors;
#pragma omp parallel for schedule(static) if (Parallel(hgt, w))
    for (int y = 0; y < hgt; ++y)
        errors.Run([&] {
            RowPins mine(*this, 3);
            mine.Fetch(y);
            auto byte = [&](int k, int x) { return int(curve[k][win[k](mine[k][x])]); };
            std::uint8_t* d = pixels + std::ptrdiff_t(hgt - 1 - y) * stride;
            for (int x = 0; x < w; ++x)
                d[x] = std::uint8_t(
                    histogram[std::size_t(((byte(0, x) >> 3) << 10) | ((byte(1, x) >> 3) << 5) | (byte(2, x) >> 3))]);
        });
    errors.Rethrow();
    return block;
}

// --- ToDIB ---

namespace {

// Row y of the bitmap: the memory bitmap's own row, or the block-memory
// bitmap's store row pinned for the time it is written.
class DibRows {
public:
    explicit DibRows(CBaseDIB* dib) : mem_(dynamic_cast<CMemoryDIB*>(dib)), vm_(dynamic_cast<CVmDIB*>(dib)) {}
    bool Valid() const noexcept { return mem_ || vm_; }
    bool IsVm() const noexcept { return vm_ != nullptr; }
    // Bytes per pixel where the pixels are kept.
    int PixelBytes() const noexcept { return vm_ ? vm_->GetStoreBits() / 8 : mem_->GetBitCount() / 8; }
    // The format painted: the bit count, except that a store keeps the
    // format it was made with (a palette store on a screen of more bits).
    int Bits() const noexcept {
        if (!vm_) return mem_->GetBitCount();
        return vm_->GetStoreBits() == 24 ? vm_->GetBitCount() : vm_->GetStoreBits();
    }
    std::uint8_t* Row(int y) {
        if (mem_) return mem_->GetImageAdr8(0, y);
        pin_ = std::make_unique<CVmImage::AutoReleaseHandle>(vm_->GetStore());
        return vm_->RowAdr(y, *pin_, false);
    }

private:
    CMemoryDIB* mem_;
    CVmDIB* vm_;
    std::unique_ptr<CVmImage::AutoReleaseHandle> pin_;
};

}  // namespace

void CZylImage::ToDIB(CBaseDIB* dib, const CRect* rect) const {
    if (!dib || dib->IsEmpty() || !GetVmImage()) return;
    DibRows out(dib);
    if (!out.Valid()) return;
    const int bits = out.Bits();
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return;
    const int dw = dib->GetWidth(), dh = dib->GetHeight();
    int x0 = 0, x1 = dw, y0 = 0, y1 = dh;
    if (rect) {
        x0 = std::clamp(rect->left, 0, dw - 1), x1 = std::clamp(rect->right, 0, dw);
        y0 = std::clamp(rect->top, 0, dh - 1), y1 = std::clamp(rect->bottom, 0, dh);
    }
    // Nothing outside the image is read.
    x1 = std::min(x1, GetWidth()), y1 = std::min(y1, GetHeight());
    if (x0 >= x1 || y0 >= y1) return;
    const bool colour = GetDimension() > 2 && GetPlanes() >= 3;
    const int pb = out.PixelBytes();

    if (colour && bits == 32 && WholePlanes(*this) && ToDIBKernel(dib, x0, y0, x1, y1)) return;

    // Rows on the OpenMP threads, each with its own pinned rows of the image
    // and the bitmap.
    lumivex::img::ParallelExceptions errors;
    if (!colour) {
        const WindowF win = MakeWindowF(*this, 0);
#pragma omp parallel for schedule(static) if (Parallel(y1 - y0, x1 - x0))
        for (int y = y0; y < y1; ++y)
            errors.Run([&] {
                CVmImage::AutoReleaseHandle pin = ScopedHandle();
                const float* s = GetImageAdr(0, y, 0, ModeReadLock, pin);
                DibRows rowOut(dib);
                std::uint8_t* d = rowOut.Row(y);
                for (int x = x0; x < x1; ++x) {
                    const std::uint8_t b = win(s[x]);
                    std::uint8_t* q = d + std::ptrdiff_t(x) * pb;
                    switch (bits) {
                        case 8: *q = b; break;
                        case 16: {
                            std::uint16_t v = 0;
                            CBaseDIB::SetPixel16(&v, x, y, b, b, b);
                            std::memcpy(q, &v, 2);
                            break;
                        }
                        default: q[0] = q[1] = q[2] = b; break;
                    }
                }
            });
        errors.Rethrow();
        return;
    }
    const WindowF win[3] = {MakeWindowF(*this, 0), MakeWindowF(*this, 1), MakeWindowF(*this, 2)};
    const WindowKernelF kf[3] = {{float(GetLevelMin(0)), float(GetLevelRange(0))},
                                 {float(GetLevelMin(1)), float(GetLevelRange(1))},
                                 {float(GetLevelMin(2)), float(GetLevelRange(2))}};
    const WindowKernelD kd[3] = {{double(float(GetLevelMin(0))), double(float(GetLevelRange(0)))},
                                 {double(float(GetLevelMin(1))), double(float(GetLevelRange(1)))},
                                 {double(float(GetLevelMin(2))), double(float(GetLevelRange(2)))}};
    const bool vm = out.IsVm();
#pragma omp parallel for schedule(static) if (Parallel(y1 - y0, x1 - x0))
    for (int y = y0; y < y1; ++y)
        errors.Run([&] {
            RowPins rows(*this, 3);
            rows.Fetch(y);
            DibRows rowOut(dib);
            std::uint8_t* d = rowOut.Row(y);
            for (int x = x0; x < x1; ++x) {
                std::uint8_t* q = d + std::ptrdiff_t(x) * pb;
                const float r = rows[0][x], g = rows[1][x], b = rows[2][x];
                switch (bits) {
                    case 8: {
                        const int R = win[0](r), G = win[1](g), B = win[2](b);
                        *q = std::uint8_t((B & 0xC0) | ((G >> 5) << 3) | (R >> 5));
                        break;
                    }
                    case 16: {
                        std::uint16_t v = 0;
                        CBaseDIB::SetPixel16(&v, x, y, win[0](r), win[1](g), win[2](b));
                        std::memcpy(q, &v, 2);
                        break;
                    }
                    case 24: q[0] = win[2](b), q[1] = win[1](g), q[2] = win[0](r); break;
                    default:
                        // Each kind with its kernel's rounding, so that the path
                        // taken never shows in the bytes.
                        if (vm)
                            q[0] = kf[2](b), q[1] = kf[1](g), q[2] = kf[0](r);
                        else
                            q[0] = kd[2](b), q[1] = kd[1](g), q[2] = kd[0](r);
                        break;
                }
            }
        });
    errors.Rethrow();
}

bool CZylImage::ToDIBKernel(CBaseDIB* dib, int x0, int y0, int x1, int y1) const {
    namespace k = lumivex::kernels;
    const int w = GetWidth(), h = GetHeight();
    const int dw = dib->GetWidth(), dh = dib->GetHeight();
    const int rw = x1 - x0, rh = y1 - y0;
    CVmImage::AutoReleaseHandle pr = ScopedHandle(), pg = ScopedHandle(), pb = ScopedHandle();
    const float* r = GetImageAdr(0, 0, 0, ModeReadLock, pr);
    const float* g = GetImageAdr(0, 0, 1, ModeReadLock, pg);
    const float* b = GetImageAdr(0, 0, 2, ModeReadLock, pb);
    bm::HostBuffer R(r, bm::FloatType(), {{0, w, 1}, {0, h, w}});
    bm::HostBuffer G(g, bm::FloatType(), {{0, w, 1}, {0, h, w}});
    bm::HostBuffer B(b, bm::FloatType(), {{0, w, 1}, {0, h, w}});
    const bool whole = x0 == 0 && y0 == 0 && x1 == dw && y1 == dh && dw == w && dh == h;
    std::vector<std::uint8_t> tmp;

    if (auto* mem = dynamic_cast<CMemoryDIB*>(dib)) {
        if (mem->GetBitCount() != 32) return false;
        const float m[3] = {float(GetLevelMin(0)), float(GetLevelMin(1)), float(GetLevelMin(2))};
        const float q[3] = {float(GetLevelRange(0)), float(GetLevelRange(1)), float(GetLevelRange(2))};
        const int stride = mem->GetAlign();
        const float* plane[3] = {r, g, b};
        // Kernel row k shows image row h - 1 - k; the bitmap's memory row of
        // image row y is dh - 1 - y, so kernel row k is memory row
        // k + dh - h.
        auto bitmapRows = [&](int a) { return mem->GetBits() + std::ptrdiff_t(a - (h - dh)) * stride; };
        auto convert = [&](std::uint8_t* host, int xmin, int xext, int xstride, int a, int bnd, int rowBytes) {
            PlaneBuffers in(plane, w, h);
            bm::HostBuffer out(host, bm::ByteType(), {{0, 4, 1}, {xmin, xext, xstride}, {a, bnd - a, rowBytes}});
            return k::todib32_float(in.r(), in.g(), in.b(), m[0], q[0], m[1], q[1], m[2], q[2], out.get()) == 0;
        };
        if (whole)
            return InBands(0, h, dw, [&](int a, int bnd) { return convert(bitmapRows(a), 0, dw, 4, a, bnd, stride); });
        try {
            tmp.resize(std::size_t(rw) * std::size_t(rh) * 4);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return InBands(h - y1, h - y0, rw, [&](int a, int bnd) {
            std::uint8_t* part = tmp.data() + std::ptrdiff_t(a - (h - y1)) * rw * 4;
            if (!convert(part, x0, rw, 4, a, bnd, rw * 4)) return false;
            bm::HostBuffer in(part, bm::ByteType(), {{0, 4, 1}, {x0, rw, 4}, {a, bnd - a, rw * 4}});
            bm::HostBuffer out(bitmapRows(a), bm::ByteType(), {{0, 4, 1}, {0, dw, 4}, {a, bnd - a, stride}});
            return k::paste3d_uint8(in.get(), x0, x1, a, bnd, x0, a, out.get()) == 0;
        });
    }
    auto* vm = dynamic_cast<CVmDIB*>(dib);
    if (!vm || vm->GetStoreBits() != 24) return false;
    CVmImage* store = vm->GetStore();
    const float m[3] = {float(GetLevelMin(0)), float(GetLevelMin(1)), float(GetLevelMin(2))};
    const float q[3] = {float(GetLevelRange(0)), float(GetLevelRange(1)), float(GetLevelRange(2))};
    const int line = int(store->GetBytesPerLine());
    if (whole && store->GetBlockCount() == 1) {
        CVmImage::AutoReleaseHandle pin(store);
        bm::HostBuffer out(vm->RowAdr(0, pin, false), bm::ByteType(), {{0, 3, 1}, {0, dw, 3}, {0, dh, line}});
        return k::image_buffer_32bit_float(R.get(), G.get(), B.get(), m[0], q[0], m[1], q[1], m[2], q[2], out.get()) ==
               0;
    }
    try {
        tmp.resize(std::size_t(rw) * std::size_t(rh) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    bm::HostBuffer part(tmp.data(), bm::ByteType(), {{0, 4, 1}, {x0, rw, 4}, {y0, rh, rw * 4}});
    if (k::image_buffer_32bit_float(R.get(), G.get(), B.get(), m[0], q[0], m[1], q[1], m[2], q[2], part.get()) != 0)
        return false;
    // Block by block of the store, each block pinned while it is written.
    const std::int64_t perBlock = store->GetLinesPerBlock();
    if (perBlock <= 0) return false;
    for (std::int64_t first = (y0 / perBlock) * perBlock; first < y1; first += perBlock) {
        const int top = int(std::max<std::int64_t>(first, y0));
        const int bottom = int(std::min<std::int64_t>(first + perBlock, y1));
        const int lines = int(std::min<std::int64_t>(perBlock, dh - first));
        CVmImage::AutoReleaseHandle pin(store);
        bm::HostBuffer out(vm->RowAdr(int(first), pin, false), bm::ByteType(),
                           {{0, 3, 1}, {0, dw, 3}, {int(first), lines, line}});
        if (k::paste3d_uint8(part.get(), x0, x1, top, bottom, x0, top, out.get()) != 0) return false;
    }
    return true;
}
