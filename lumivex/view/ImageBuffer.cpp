#include "lumivex/ImageBuffer.h"

#include "lumivex/DisplayKernels.h"
#include "lumivex/ViewInfo.h"
#include "qorcim/LumivexException.h"
#include "qorimg/ZylImage.h"

#include <HalideRuntime.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace lumivex {

namespace {

constexpr const char* kRenderCaption = "表示処理中...";

// The grid pixels along an image extent at a step.
int GridExtent(int extent, int step) noexcept {
    return extent <= 0 ? 0 : int((std::int64_t(extent) + step - 1) / step);
}

// The grid rectangle that draws the visible source: the grid pixels of its
// image pixels and one more on every side, limited to the image.
Rect NeededGrid(const CViewInfo& view, int step, int imageWidth, int imageHeight) noexcept {
    const Rect& s = view.m_rcSource;
    const int l = std::max(std::min(s.left, s.right), 0), r = std::max(s.left, s.right);
    const int t = std::max(std::min(s.top, s.bottom), 0), b = std::max(s.top, s.bottom);
    if (r <= l || b <= t) return {};
    const Rect need{l / step - 1, t / step - 1, GridExtent(r, step) + 1, GridExtent(b, step) + 1};
    return Intersect(need, {0, 0, GridExtent(imageWidth, step), GridExtent(imageHeight, step)});
}

// --- The row rules ---

// The constants of one render: per plane the float levels and scale (the
// level rule) and the double minimum and range (the gamma position), and
// the gamma set's three tables. Kept per render, so renders never share them.
struct RowRule {
    float mn[3] = {};
    float mx[3] = {};
    float sc[3] = {};
    double lmin[3] = {};
    double lrange[3] = {};
    const double* table[3] = {};
    bool gamma = false;
    bool invert = false;
    bool colour = false;
    int plane = 0;
    int bits = 0;
};

// L_p(v); NaN is level 255, and no out-of-range float reaches an integer.
inline int Level(float v, float mn, float mx, float sc) noexcept {
    if (v <= mn) return 0;
    if (v >= mx || v != v) return 255;
    const float f = (v - mn) * sc;
    return f >= 255.f ? 255 : (f > 0.f ? static_cast<int>(f) : 0);
}

// The gamma table entry of a position (truncated, limited to 0..255; NaN
// counts as the top), plus one half, truncated.
inline int TableValue(const double* table, double position) noexcept {
    int i;
    if (position != position || position >= 255.0)
        i = 255;
    else if (position > 0.0)
        i = static_cast<int>(position);
    else
        i = 0;
    const double t = table[i] + 0.5;
    return t >= 255.0 ? 255 : (t > 0.0 ? static_cast<int>(t) : 0);
}

// S_p(v): the unlimited position on the 0..255 scale, in double, as float.
inline float Position(float v, const RowRule& r, int p) noexcept {
    return static_cast<float>((double(v) - r.lmin[p]) / r.lrange[p] * 255.0);
}

inline void Store16(std::uint8_t* out, int x, int y, int r, int g, int b) noexcept {
    if (((x + y) & 1) == 0) {
        r = std::min(r + 4, 255);
        g = std::min(g + 4, 255);
        b = std::min(b + 4, 255);
    }
    const auto w = static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    out[0] = static_cast<std::uint8_t>(w & 0xFF);
    out[1] = static_cast<std::uint8_t>(w >> 8);
}

// Stores the three channel values (or the one-plane level on 8 bits).
inline void StorePixel(const RowRule& r, std::uint8_t* out, int x, int y, int red, int green, int blue,
                       int index8) noexcept {
    switch (r.bits) {
        case 8: *out = static_cast<std::uint8_t>(index8); break;
        case 16: Store16(out, x, y, red, green, blue); break;
        default:
            out[0] = static_cast<std::uint8_t>(blue);
            out[1] = static_cast<std::uint8_t>(green);
            out[2] = static_cast<std::uint8_t>(red);
            break;
    }
}

// One pixel by the per-pixel rules; v holds the plane values (one-plane:
// v[0] is the shown plane's).
inline void PixelSingle(const RowRule& r, const float* v, std::uint8_t* out, int x, int y) noexcept {
    if (r.colour) {
        const int lr = Level(v[0], r.mn[0], r.mx[0], r.sc[0]);
        const int lg = Level(v[1], r.mn[1], r.mx[1], r.sc[1]);
        const int lb = Level(v[2], r.mn[2], r.mx[2], r.sc[2]);
        if (r.bits == 8) {
            StorePixel(r, out, x, y, 0, 0, 0, (lb & 0xC0) | ((lg >> 5) << 3) | (lr >> 5));
        } else if (!r.gamma) {
            StorePixel(r, out, x, y, lr, lg, lb, 0);
        } else {
            StorePixel(r, out, x, y, TableValue(r.table[0], double(Position(v[0], r, 0)) + 0.5),
                       TableValue(r.table[1], double(Position(v[1], r, 1)) + 0.5),
                       TableValue(r.table[2], double(Position(v[2], r, 2)) + 0.5), 0);
        }
        return;
    }
    const int p = r.plane;
    const int l = Level(v[0], r.mn[p], r.mx[p], r.sc[p]);
    const int c = r.invert ? 255 - l : l;
    if (r.bits == 8 || !r.gamma) {
        StorePixel(r, out, x, y, c, c, c, c);
        return;
    }
    double i;
    const float s = Position(v[0], r, p);
    if (!r.invert) {
        i = double(s) + 0.5;
    } else {
        // NaN stands at the top of the scale, so inverted it is the bottom.
        const double t = s != s ? 0.0 : 255.0 - double(s);
        i = std::clamp(t, 0.0, 255.0);
    }
    StorePixel(r, out, x, y, TableValue(r.table[0], i), TableValue(r.table[1], i), TableValue(r.table[2], i), 0);
}

// Four levels at once: (v >= max) ? 255 : max((v - min) x scale, 0), with
// NaN at 255; returns the levels before truncation.
inline __m128 Levels4(__m128 v, float mn, float mx, float sc) noexcept {
    const __m128 f = _mm_max_ps(_mm_mul_ps(_mm_sub_ps(v, _mm_set1_ps(mn)), _mm_set1_ps(sc)), _mm_setzero_ps());
    const __m128 top = _mm_or_ps(_mm_cmpge_ps(v, _mm_set1_ps(mx)), _mm_cmpunord_ps(v, v));
    const __m128 lim = _mm_min_ps(f, _mm_set1_ps(255.f));
    return _mm_or_ps(_mm_and_ps(top, _mm_set1_ps(255.f)), _mm_andnot_ps(top, lim));
}

inline int TableEntry(const double* table, int index) noexcept {
    const double t = table[std::clamp(index, 0, 255)] + 0.5;
    return t >= 255.0 ? 255 : (t > 0.0 ? static_cast<int>(t) : 0);
}

// Four pixels from x on, by the four-wide rules.
inline void PixelsFour(const RowRule& r, const float* const* src, std::uint8_t* out, int x, int y) noexcept {
    const int bpp = r.bits == 8 ? 1 : r.bits == 16 ? 2 : 3;
    alignas(16) int lv[3][4];
    alignas(16) int gi[3][4];
    const int planes = r.colour ? 3 : 1;
    for (int k = 0; k < planes; ++k) {
        const int p = r.colour ? k : r.plane;
        const __m128 f = Levels4(_mm_loadu_ps(src[k]), r.mn[p], r.mx[p], r.sc[p]);
        _mm_store_si128(reinterpret_cast<__m128i*>(lv[k]), _mm_cvttps_epi32(f));
        _mm_store_si128(reinterpret_cast<__m128i*>(gi[k]),
                        _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(f, _mm_set1_ps(0.5f)), _mm_set1_ps(255.f))));
    }
    for (int j = 0; j < 4; ++j) {
        std::uint8_t* o = out + j * bpp;
        if (r.colour) {
            if (r.bits == 8)
                StorePixel(r, o, x + j, y, 0, 0, 0, (lv[2][j] & 0xC0) | ((lv[1][j] >> 5) << 3) | (lv[0][j] >> 5));
            else if (!r.gamma)
                StorePixel(r, o, x + j, y, lv[0][j], lv[1][j], lv[2][j], 0);
            else
                StorePixel(r, o, x + j, y, TableEntry(r.table[0], gi[0][j]), TableEntry(r.table[1], gi[1][j]),
                           TableEntry(r.table[2], gi[2][j]), 0);
            continue;
        }
        const int c = r.invert ? 255 - lv[0][j] : lv[0][j];
        if (r.bits == 8 || !r.gamma) {
            StorePixel(r, o, x + j, y, c, c, c, c);
        } else {
            const int i = r.invert ? 255 - gi[0][j] : gi[0][j];
            StorePixel(r, o, x + j, y, TableEntry(r.table[0], i), TableEntry(r.table[1], i), TableEntry(r.table[2], i),
                       0);
        }
    }
}

// --- Halide descriptors over our own memory ---

struct Descriptor {
    halide_buffer_t buf{};
    halide_dimension_t dim[3]{};

    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // (x, y) or, with channels, (channel, x, y); dense.
    void Set(void* host, halide_type_t type, int width, int height, int channels, int minX = 0, int minY = 0) {
        buf.host = static_cast<std::uint8_t*>(host);
        buf.type = type;
        if (channels > 1) {
            buf.dimensions = 3;
            dim[0] = {0, channels, 1, 0};
            dim[1] = {minX, width, channels, 0};
            dim[2] = {minY, height, channels * width, 0};
        } else {
            buf.dimensions = 2;
            dim[0] = {minX, width, 1, 0};
            dim[1] = {minY, height, width, 0};
        }
        buf.dim = dim;
    }
    // (x, y) or (channel, x, y) over rows rowStride elements apart.
    void SetStrided(void* host, halide_type_t type, int width, int height, int channels, int minX, int minY,
                    int rowStride) {
        Set(host, type, width, height, channels, minX, minY);
        dim[buf.dimensions - 1].stride = rowStride;
    }
    halide_buffer_t* get() { return &buf; }
};

}  // namespace

int DisplayStep(int zoomCode) noexcept {
    if (zoomCode >= -2) return 1;
    return std::max(1, static_cast<int>(std::floor(0.5 / GetZoomScale(zoomCode) + 1e-9)));
}

DisplayArea PlanDisplayArea(const CViewInfo& view, int imageWidth, int imageHeight) noexcept {
    DisplayArea d;
    d.step = DisplayStep(view.m_nZoom);
    d.imageWidth = std::max(imageWidth, 0);
    d.imageHeight = std::max(imageHeight, 0);
    const Rect need = NeededGrid(view, d.step, d.imageWidth, d.imageHeight);
    if (IsRectEmpty(need)) return d;
    // A quarter of the shown extent on every side, so that scrolling by the
    // steps of the bars and the keys mostly stays inside the bitmap.
    const int mx = need.Width() / 4 + 1, my = need.Height() / 4 + 1;
    d.area = Intersect({need.left - mx, need.top - my, need.right + mx, need.bottom + my},
                       {0, 0, GridExtent(d.imageWidth, d.step), GridExtent(d.imageHeight, d.step)});
    return d;
}

bool CoversView(const DisplayBitmap& bitmap, const CViewInfo& view, int imageWidth, int imageHeight) noexcept {
    const DisplayArea& w = bitmap.where;
    if (w.step != DisplayStep(view.m_nZoom) || w.imageWidth != imageWidth || w.imageHeight != imageHeight) return false;
    const Rect need = NeededGrid(view, w.step, imageWidth, imageHeight);
    if (IsRectEmpty(need)) return true;
    return need.left >= w.area.left && need.top >= w.area.top && need.right <= w.area.right &&
           need.bottom <= w.area.bottom;
}

CImageBuffer::CImageBuffer() : bitmap_(std::make_shared<DisplayBitmap>()) {}

CImageBuffer::~CImageBuffer() = default;

int CImageBuffer::Create(int width, int height, int bits) {
    if (width < 0 || height < 0) return 0;
    return Create(DisplayArea{{0, 0, width, height}, 1, width, height}, bits);
}

int CImageBuffer::Create(const DisplayArea& where, int bits) {
    if (where.step < 1 || where.imageWidth < 0 || where.imageHeight < 0) return 0;
    auto bitmap = std::make_shared<DisplayBitmap>();
    bitmap->where = where;
    Rect& a = bitmap->where.area;
    a = Intersect(a, {0, 0, GridExtent(where.imageWidth, where.step), GridExtent(where.imageHeight, where.step)});
    bitmap->width = a.Width();
    bitmap->height = a.Height();
    bitmap->bits = bits;
    const std::uint64_t bytes =
        std::uint64_t(bitmap->width) * std::uint64_t(bitmap->height) * std::uint64_t(bitmap->BytesPerPixel());
    if (bytes > std::uint64_t(std::numeric_limits<std::ptrdiff_t>::max() / 2)) return 0;
    try {
        bitmap->store.resize(static_cast<std::size_t>(bytes));
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
    bitmap_ = std::move(bitmap);
    return 1;
}

int CImageBuffer::Render(const std::shared_ptr<CZylImage>& image, int channel, int invert, const Rect* region,
                         int progress) {
    m_bShowProgress = progress;
    image_ = image;
    gamma_ = image ? image->GetGammaPtr() : nullptr;
    m_bGammaOn = image ? image->GetGammaEnable() : 0;
    m_nChannel = channel == -1 ? 0 : channel;
    m_bInvert = invert;
    if (!image || !bitmap_) return 1;
    const Rect& a = bitmap_->where.area;
    const int k = bitmap_->where.step;
    if (region) {
        if (IsRectEmpty(*region)) return 1;
        // The grid pixels whose image pixels lie in the region, limited to
        // the image's grid as a whole bitmap limits it (a start past the
        // last column still renders that column), then to the bitmap.
        auto up = [k](int v) { return v <= 0 ? 0 : int((std::int64_t(v) + k - 1) / k); };
        const int gw = GridExtent(bitmap_->where.imageWidth, k), gh = GridExtent(bitmap_->where.imageHeight, k);
        ruleLeft_ = std::clamp(up(region->left), 0, std::max(gw - 1, 0));
        ruleRight_ = std::clamp(up(region->right), 0, gw);
        left_ = std::max(ruleLeft_, a.left);
        right_ = std::min(ruleRight_, a.right);
        top_ = std::max(std::clamp(up(region->top), 0, std::max(gh - 1, 0)), a.top);
        bottom_ = std::min(std::clamp(up(region->bottom), 0, gh), a.bottom);
    } else {
        ruleLeft_ = 0;
        ruleRight_ = GridExtent(bitmap_->where.imageWidth, k);
        left_ = a.left;
        right_ = a.right;
        top_ = a.top;
        bottom_ = a.bottom;
    }
    const int planes = image->GetPlanes();
    for (int p = 0; p < 3; ++p) {
        const bool has = p == 0 ? planes > 0 : planes > 2;
        if (has && static_cast<std::size_t>(p) < image->GetLevelMin().size()) {
            m_fLevelMin[p] = static_cast<float>(image->GetLevelMin(p));
            m_fLevelMax[p] = static_cast<float>(image->GetLevelMax(p));
            m_fLevelScale[p] = static_cast<float>(255.0 / image->GetLevelRange(p));
        } else {
            m_fLevelMin[p] = m_fLevelMax[p] = m_fLevelScale[p] = 0.f;
        }
    }
    m_fGrayMax = m_fLevelMax[0];
    m_fGrayMin = m_fLevelMin[0];
    m_fGrayScale = m_fLevelScale[0];
    // Nothing to convert: no region left, a bitmap the image does not fill,
    // levels missing, or a bit count the builder does not render.
    if (right_ <= left_ || bottom_ <= top_) return 1;
    if (GridExtent(image->GetWidth(), k) < right_ || GridExtent(image->GetHeight(), k) < bottom_ || planes <= 0 ||
        image->GetLevelMin().empty())
        return 1;
    if (bitmap_->BytesPerPixel() == 0) return 1;

    const bool colour = planes >= 3 && m_nChannel == 0;
    const int plane = planes < 3 ? 0 : ((m_nChannel >= 1 && m_nChannel <= 3) ? m_nChannel - 1 : 0);

    // The conversion runs on a copy of this buffer: the progress window pumps
    // events, and a render or a new bitmap of this buffer meanwhile (a band
    // of a level change, a snapshot taken over as the display) must neither
    // move the region nor the levels of this one, nor take the store it
    // writes.
    CImageBuffer work(*this);
    // A quiet render leaves the image's progress alone: it may run while a
    // report of another render of the image is open (a paint during it).
    if (progress) image->ShowProgressInit(progress, kRenderCaption, bottom_ - top_);
    Path path = path_;
    if (path == Path::Auto)
        path = image->GetAllocationPolicy() == CVmManager::AllocationPolicy::FixedSize ? Path::RowFour : Path::Kernel;
    bool ok = false;
    if (path == Path::Kernel) {
        ok = work.RenderKernel(*image, colour, plane);
        // A failed kernel call leaves its region to the row path.
        if (!ok) path = Path::RowFour;
    }
    if (!ok) ok = work.RenderRows(*image, colour, plane, path == Path::RowFour);
    lastPath_ = path;
    if (progress) image->ShowProgressEnd();
    return ok ? 1 : 0;
}

bool CImageBuffer::RenderRows(CZylImage& image, bool colour, int plane, bool fourWide) {
    RowRule r;
    for (int p = 0; p < 3; ++p) {
        r.mn[p] = m_fLevelMin[p];
        r.mx[p] = m_fLevelMax[p];
        r.sc[p] = m_fLevelScale[p];
        const bool has = static_cast<std::size_t>(p) < image.GetLevelMin().size();
        r.lmin[p] = has ? image.GetLevelMin(p) : 0.0;
        r.lrange[p] = has ? image.GetLevelRange(p) : 1.0;
    }
    const CGamma* g = gamma_;
    r.gamma = m_bGammaOn != 0 && g != nullptr && bitmap_->bits != 8;
    for (int c = 0; c < 3; ++c) r.table[c] = g ? g->GetGammaTbl(c) : nullptr;
    if (r.gamma && (!r.table[0] || !r.table[1] || !r.table[2])) r.gamma = false;
    r.invert = !colour && m_bInvert != 0;
    r.colour = colour;
    r.plane = plane;
    r.bits = bitmap_->bits;
    const int bpp = bitmap_->BytesPerPixel();
    const int nplanes = colour ? 3 : 1;
    const DisplayArea& where = bitmap_->where;
    const int k = where.step;
    // The four-wide rule takes groups of four from the first multiple of
    // four in the rendered span of the image's grid on, as long as whole
    // groups fit in it, and the rest pixel by pixel. A bitmap of a part
    // keeps the groups of that span: a group cut by the bitmap's edge is
    // computed whole and stored in part, so every pixel is the one a
    // bitmap of the whole image holds.
    const int first4 = (ruleLeft_ + 3) / 4 * 4;
    const int last4 = fourWide && ruleRight_ > first4 ? first4 + (ruleRight_ - first4) / 4 * 4 : first4;
    auto inGroups = [&](int x) { return fourWide && x >= first4 && x < last4; };
    auto groupOf = [&](int x) { return first4 + (x - first4) / 4 * 4; };
    const int readL = inGroups(left_) ? groupOf(left_) : left_;
    const int readR = inGroups(right_ - 1) ? groupOf(right_ - 1) + 4 : right_;
    const int rw = readR - readL;
    // Sub-sampled rows are gathered into lines of their samples first.
    std::vector<float> lines;
    if (k > 1) {
        try {
            lines.resize(std::size_t(nplanes) * std::size_t(rw));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    for (int y = top_; y < bottom_; ++y) {
        const float* src[3] = {};
        // Three rows are read side by side: each stays locked while the
        // others are fetched, so that a swapping image memory cannot move it.
        CVmImage::AddressHandle held[3];
        struct Release {
            CZylImage& im;
            CVmImage::AddressHandle* h;
            int n;
            ~Release() {
                for (int q = 0; q < n; ++q)
                    if (h[q].block >= 0) (void)im.Unlock(h[q]);  // a block already gone needs no unlock
            }
        } release{image, held, nplanes};
        try {
            for (int q = 0; q < nplanes; ++q) {
                src[q] = image.GetImageAdr(readL * k, y * k, colour ? q : plane,
                                           nplanes > 1 ? CZylImage::ModeReadLock : CZylImage::ModeRead,
                                           nplanes > 1 ? &held[q] : nullptr);
                if (!src[q]) return false;
            }
        } catch (const lumivex::CVmMemoryAllocationError&) {
            return false;
        }
        if (k > 1) {
            for (int q = 0; q < nplanes; ++q) {
                float* line = lines.data() + std::size_t(q) * rw;
                for (int i = 0; i < rw; ++i) line[i] = src[q][std::size_t(i) * k];
                src[q] = line;
            }
        }
        std::uint8_t* row = bitmap_->Row(y - where.area.top);
        auto at = [&](int x) { return row + std::size_t(x - where.area.left) * bpp; };
        for (int x = readL; x < readR;) {
            if (inGroups(x)) {
                const float* s4[3] = {src[0] + (x - readL), nplanes > 1 ? src[1] + (x - readL) : nullptr,
                                      nplanes > 2 ? src[2] + (x - readL) : nullptr};
                if (x >= left_ && x + 4 <= right_) {
                    PixelsFour(r, s4, at(x), x, y);
                } else {
                    std::uint8_t group[4 * 3];
                    PixelsFour(r, s4, group, x, y);
                    for (int j = 0; j < 4; ++j)
                        if (x + j >= left_ && x + j < right_) std::memcpy(at(x + j), group + j * bpp, std::size_t(bpp));
                }
                x += 4;
            } else {
                float v[3];
                for (int q = 0; q < nplanes; ++q) v[q] = src[q][x - readL];
                PixelSingle(r, v, at(x), x, y);
                ++x;
            }
        }
        if (m_bShowProgress) (void)image.ShowProgress(1);  // the render is not cancelled
    }
    return true;
}

namespace {

// One strip of grid rows gathered from the planes at the grid's step: task t
// takes plane t % planes and kGatherRows rows of the strip.
constexpr int kGatherRows = 8;

struct Gather {
    const float* const* planes;
    int nplanes;
    int imageWidth;
    int step;
    int left;
    int width;
    int stripRows;
    float* scratch;
    int y0;
    int rows;
};

int GatherTask(void*, int task, std::uint8_t* closure) {
    const Gather& g = *reinterpret_cast<const Gather*>(closure);
    const int q = task % g.nplanes;
    const int j0 = task / g.nplanes * kGatherRows, j1 = std::min(j0 + kGatherRows, g.rows);
    const std::size_t k = std::size_t(g.step);
    float* strip = g.scratch + std::size_t(q) * std::size_t(g.width) * std::size_t(g.stripRows);
    for (int j = j0; j < j1; ++j) {
        const float* src =
            g.planes[q] + std::size_t(g.y0 + j) * k * std::size_t(g.imageWidth) + std::size_t(g.left) * k;
        float* d = strip + std::size_t(j) * std::size_t(g.width);
        for (int i = 0; i < g.width; ++i) d[i] = src[std::size_t(i) * k];
    }
    return 0;
}

}  // namespace

bool CImageBuffer::RenderKernel(CZylImage& image, bool colour, int plane) {
    const int iw = image.GetWidth(), ih = image.GetHeight();
    const int bits = bitmap_->bits;
    const DisplayArea& where = bitmap_->where;
    const int k = where.step;
    const int nplanes = colour ? 3 : 1;
    const float* adr[3] = {};
    struct Unlock {
        CZylImage& im;
        bool on;
        ~Unlock() {
            if (on) im.UnlockAll();
        }
    } unlock{image, colour};
    try {
        for (int q = 0; q < nplanes; ++q) {
            adr[q] = image.GetImageAdr(0, 0, colour ? q : plane, colour ? CZylImage::ModeReadLock : CZylImage::ModeRead,
                                       nullptr);
            if (!adr[q]) return false;
        }
    } catch (const lumivex::CVmMemoryAllocationError&) {
        return false;
    }
    if (bitmap_->store.empty()) return false;
    const int channels = bits == 8 || bits == 16 ? 1 : 3;
    const halide_type_t outType = bits == 16 ? halide_type_t(halide_type_uint, 16) : halide_type_t(halide_type_uint, 8);
    const int rw = right_ - left_, rh = bottom_ - top_;
    const int bpp = bitmap_->BytesPerPixel();
    // The kernels write the rows y0 .. y0 + rows of the region straight into
    // the bitmap, addressed in grid coordinates.
    Descriptor out;
    auto target = [&](int y0, int rows) {
        out.SetStrided(bitmap_->Row(y0 - where.area.top) + std::size_t(left_ - where.area.left) * bpp, outType, rw,
                       rows, channels, left_, y0, bitmap_->width * channels);
    };
    Descriptor in[3];
    halide_buffer_t* ins[3] = {};
    if (k == 1) {
        for (int q = 0; q < nplanes; ++q) {
            in[q].Set(const_cast<float*>(adr[q]), halide_type_t(halide_type_float, 32), iw, ih, 1);
            ins[q] = in[q].get();
        }
        target(top_, rh);
        return RunKernel(image, colour, plane, ins, out.get());
    }
    // The kernels read planes with unit steps along a row: the samples of a
    // strip of grid rows are gathered first, a strip of about a megabyte a
    // plane, so the gathering never costs what a copy of the planes would.
    const int rows = std::clamp(int((std::size_t(1) << 18) / std::size_t(std::max(rw, 1))), 1, rh);
    std::vector<float> scratch;
    try {
        scratch.resize(std::size_t(nplanes) * std::size_t(rw) * std::size_t(rows));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Each sample of a strip costs a cache line of its own once the step
    // passes sixteen floats, so the gathering is spread over the kernels'
    // own workers, a few grid rows a task, as the kernels that follow are.
    Gather gather{adr, nplanes, iw, k, left_, rw, rows, scratch.data(), 0, 0};
    for (int y0 = top_; y0 < bottom_; y0 += rows) {
        const int n = std::min(rows, bottom_ - y0);
        gather.y0 = y0;
        gather.rows = n;
        const int tasks = nplanes * ((n + kGatherRows - 1) / kGatherRows);
        if (halide_do_par_for(nullptr, GatherTask, 0, tasks, reinterpret_cast<std::uint8_t*>(&gather)) != 0)
            for (int t = 0; t < tasks; ++t) (void)GatherTask(nullptr, t, reinterpret_cast<std::uint8_t*>(&gather));
        for (int q = 0; q < nplanes; ++q) {
            float* strip = scratch.data() + std::size_t(q) * rw * rows;
            in[q].Set(strip, halide_type_t(halide_type_float, 32), rw, n, 1, left_, y0);
            ins[q] = in[q].get();
        }
        target(y0, n);
        if (!RunKernel(image, colour, plane, ins, out.get())) return false;
    }
    return true;
}

bool CImageBuffer::RunKernel(CZylImage& image, bool colour, int plane, halide_buffer_t* const* in,
                             halide_buffer_t* out) {
    const int bits = bitmap_->bits;
    const CGamma* g = gamma_;
    const bool gammaOn = m_bGammaOn != 0 && g != nullptr && bits != 8;
    const bool pure = gammaOn && g->IsPure();
    const float fGamma = gammaOn ? static_cast<float>(g->GetGamma()) : 1.f;
    double co[3] = {1, 1, 1}, wh[3] = {255, 255, 255}, bl[3] = {0, 0, 0};
    if (g) {
        g->GetColor(co[0], co[1], co[2]);
        g->GetWhite(wh[0], wh[1], wh[2]);
        g->GetBlack(bl[0], bl[1], bl[2]);
    }
    const float fc[3] = {float(co[0]), float(co[1]), float(co[2])};
    const float fb[3] = {float(bl[0]), float(bl[1]), float(bl[2])};
    const float fr[3] = {float(wh[0] - bl[0]), float(wh[1] - bl[1]), float(wh[2] - bl[2])};
    auto lmin = [&](int p) { return static_cast<float>(image.GetLevelMin(p)); };
    auto lrange = [&](int p) { return static_cast<float>(image.GetLevelRange(p)); };
    namespace d = lumivex::display;
    int rc = -1;
    if (colour) {
        halide_buffer_t *R = in[0], *G = in[1], *B = in[2];
        const float a0 = lmin(0), r0 = lrange(0), a1 = lmin(1), r1 = lrange(1), a2 = lmin(2), r2 = lrange(2);
        if (bits == 8)
            rc = d::image_buffer_8bit_float(R, G, B, a0, r0, a1, r1, a2, r2, out);
        else if (bits == 16)
            rc = !gammaOn ? d::image_buffer_16bit_float(R, G, B, a0, r0, a1, r1, a2, r2, out)
                 : pure   ? d::image_buffer_16bit_gamma_pure_float(R, G, B, a0, r0, a1, r1, a2, r2, fGamma, out)
                          : d::image_buffer_16bit_gamma_float(R, G, B, a0, r0, a1, r1, a2, r2, fGamma, fc[0], fb[0],
                                                              fr[0], fc[1], fb[1], fr[1], fc[2], fb[2], fr[2], out);
        else
            rc = !gammaOn ? d::image_buffer_32bit_float(R, G, B, a0, r0, a1, r1, a2, r2, out)
                 : pure   ? d::image_buffer_32bit_gamma_pure_float(R, G, B, a0, r0, a1, r1, a2, r2, fGamma, out)
                          : d::image_buffer_32bit_gamma_float(R, G, B, a0, r0, a1, r1, a2, r2, fGamma, fc[0], fb[0],
                                                              fr[0], fc[1], fb[1], fr[1], fc[2], fb[2], fr[2], out);
    } else {
        halide_buffer_t* I = in[0];
        const float a = lmin(plane), r = lrange(plane);
        const bool inv = m_bInvert != 0;
        if (bits == 8) {
            rc = inv ? d::image_buffer_gray_invert_8bit_float(I, a, r, out)
                     : d::image_buffer_gray_8bit_float(I, a, r, out);
        } else if (bits == 16) {
            if (!gammaOn)
                rc = inv ? d::image_buffer_gray_invert_16bit_float(I, a, r, out)
                         : d::image_buffer_gray_16bit_float(I, a, r, out);
            else if (pure)
                rc = inv ? d::image_buffer_gray_invert_16bit_gamma_pure_float(I, a, r, fGamma, out)
                         : d::image_buffer_gray_16bit_gamma_pure_float(I, a, r, fGamma, out);
            else
                rc = inv ? d::image_buffer_gray_invert_16bit_gamma_float(I, a, r, fGamma, fc[0], fb[0], fr[0], fc[1],
                                                                         fb[1], fr[1], fc[2], fb[2], fr[2], out)
                         : d::image_buffer_gray_16bit_gamma_float(I, a, r, fGamma, fc[0], fb[0], fr[0], fc[1], fb[1],
                                                                  fr[1], fc[2], fb[2], fr[2], out);
        } else {
            if (!gammaOn)
                rc = inv ? d::image_buffer_gray_invert_32bit_float(I, a, r, out)
                         : d::image_buffer_gray_32bit_float(I, a, r, out);
            else if (pure)
                rc = inv ? d::image_buffer_gray_invert_32bit_gamma_pure_float(I, a, r, fGamma, out)
                         : d::image_buffer_gray_32bit_gamma_pure_float(I, a, r, fGamma, out);
            else
                rc = inv ? d::image_buffer_gray_invert_32bit_gamma_float(I, a, r, fGamma, fc[0], fb[0], fr[0], fc[1],
                                                                         fb[1], fr[1], fc[2], fb[2], fr[2], out)
                         : d::image_buffer_gray_32bit_gamma_float(I, a, r, fGamma, fc[0], fb[0], fr[0], fc[1], fb[1],
                                                                  fr[1], fc[2], fb[2], fr[2], out);
        }
    }
    return rc == 0;
}

}  // namespace lumivex
