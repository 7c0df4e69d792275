// The basic filters with fixed neighbourhoods.
#include "qorimg/ImgFilter.h"

#include "FilterFrame.h"
#include "qorimg/ImgLevels.h"

#include "qorcim/EnumManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

namespace lf = lumivex::img::filter;
namespace lv = lumivex::img::levels;

namespace {

// Computes means, ranks and Laplacians over small fixed neighbourhoods, for single pixels and for
// whole images. Both uses share MeanAt, RankAt and LaplacianAt, which read through a RowSet that
// holds the needed rows and resolves positions beyond the border. The image operations first check
// that source and destination fit, then read from a copy if both are the same image. Rectangle
// operations run row by row on the calling thread, while LaplacianFilter spreads its rows over
// threads and records history. MakeWork builds enlarged copies with a mirrored border.
constexpr int kCaptionMedian = 6120;
constexpr int kCaptionUnsharp = 6122;
constexpr int kCaptionDDWork = 6125;
constexpr int kCaptionWork = 6126;
constexpr int kCaptionEdge = 6143;
constexpr int kCaptionMinMax = 6153;

// Registered while the library loads, before any history can name a type.
__attribute__((constructor(102))) void QorImgRegisterEdgeFilterType() {
    lumivex::EnumManager::define<EdgeFilterType>("EdgeFilterType")
        ->add("LAPLACIAN1", EdgeFilterType::LAPLACIAN1)
        .add("LAPLACIAN2", EdgeFilterType::LAPLACIAN2)
        .add("LAPLACIAN3", EdgeFilterType::LAPLACIAN3);
}

// The row of offset dy from y: mirrored without repeat above, with repeat
// below, then clamped.
int RowOf(int y, int dy, int h) {
    // With h 10, row -1 gives 1, row 10 gives 9 and row 11 gives 8. The clamp matters for images
    // smaller than the neighbourhood: h 1 with offset -2 gives 2, then -1, then 0.
    int r = y + dy;
    if (r < 0) r = -r;
    if (r > h - 1) r = 2 * h - 1 - r;
    return std::clamp(r, 0, h - 1);
}

// The column of offset dx from x: the other side of the pixel beyond a
// side, then clamped.
int ColOf(int x, int dx, int w) {
    // With w 10, column 0 and offset -2 read column 2, and column 9 with offset 1 reads column 8.
    // In an image one pixel wide both sides miss and the clamp gives 0.
    int c = x + dx;
    if (c < 0 || c > w - 1) c = x - dx;
    return std::clamp(c, 0, w - 1);
}

// The rows a neighbourhood of radius r around y reads, held for reading.
class RowSet {
public:
    // r is at most 2.
    RowSet(const CZylImage& image, int y, int r, int plane) : r_(r) {
        const int h = image.GetHeight();
        for (int dy = -r; dy <= r; ++dy) {
            auto& held = held_[std::size_t(dy + r)];
            // The holder stays in the set as long as the pointer taken from it is used. Near a
            // border two entries can hold the same row: with y 0 and r 1, both offsets -1 and 1
            // lead to row 1.
            held.emplace(image, 0, RowOf(y, dy, h), plane);
            rows_[std::size_t(dy + r)] = held->get();
        }
    }
    // dy must lie within the radius given to the constructor, because it indexes the rows
    // directly; only the column is corrected at the border.
    float At(int dx, int dy, int x, int w) const { return rows_[std::size_t(dy + r_)][ColOf(x, dx, w)]; }

private:
    // Five entries serve the largest radius, 2. Smaller radii fill the front of the array and
    // leave the rest null.
    std::array<const float*, 5> rows_{};
    std::array<std::optional<lf::HeldRow>, 5> held_;
    int r_;
};

// The neighbour offsets of a type, centre excluded.
struct Offsets {
    // Twenty is the largest set: 5 by 5 less the centre and the four corners.
    std::array<std::array<int, 2>, 20> d{};
    int n = 0;
};

// Type 0 has 4 neighbours, type 1 has 8 and type 2 has 20. Any other type gets an empty list, so
// loops over it do nothing. The tables are built once, on the first call, and are only read
// afterwards.
const Offsets& Neighbours(int type) {
    static const auto make = [](int t) {
        Offsets o;
        if (t == 0) {
            o.d[0] = {0, -1}, o.d[1] = {-1, 0}, o.d[2] = {1, 0}, o.d[3] = {0, 1};
            o.n = 4;
            return o;
        }
        const int r = t == 1 ? 1 : 2;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                if (dx == 0 && dy == 0) continue;
                if (r == 2 && std::abs(dx) == 2 && std::abs(dy) == 2) continue;  // the corners
                o.d[std::size_t(o.n++)] = {dx, dy};
            }
        return o;
    };
    static const Offsets table[3] = {make(0), make(1), make(2)};
    static const Offsets none{};
    return type >= 0 && type <= 2 ? table[type] : none;
}

bool Typed(int type) { return type >= 0 && type <= 2; }

// Mean, with the plain mean when asked.
float MeanAt(const RowSet& rows, int x, int w, int type, double weight, double* plain) {
    const float p = rows.At(0, 0, x, w);
    // An unknown type gives the pixel itself and leaves *plain unwritten, so a caller that reads
    // it must set it beforehand.
    if (!Typed(type)) return p;
    const Offsets& o = Neighbours(type);
    double s = 0.0;
    for (int i = 0; i < o.n; ++i) s += rows.At(o.d[std::size_t(i)][0], o.d[std::size_t(i)][1], x, w);
    if (plain) *plain = (s + p) / (o.n + 1);
    // The centre counts 1 and each neighbour counts weight. With type 0, centre 10, neighbours of
    // 20 and weight 0.5 this is (40 + 10) / 3 = 16.67, while the plain mean is 90 / 5 = 18.
    return float((weight * s + p) / (weight * o.n + 1.0));
}

// The sample of rank k (clamped) of the sorted neighbourhood.
float RankAt(const RowSet& rows, int x, int w, int type, int rank) {
    if (!Typed(type)) return rows.At(0, 0, x, w);
    const Offsets& o = Neighbours(type);
    // Room for the centre and the 20 neighbours of type 2; only the first n entries are sorted.
    std::array<double, 21> v{};
    v[0] = rows.At(0, 0, x, w);
    for (int i = 0; i < o.n; ++i) v[std::size_t(i + 1)] = rows.At(o.d[std::size_t(i)][0], o.d[std::size_t(i)][1], x, w);
    const int n = o.n + 1;
    // NaN is ordered after every number. A bare less-than would not be a valid ordering for
    // std::sort once a NaN is present.
    std::sort(v.begin(), v.begin() + n, [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
    // Rank 0 is the minimum. For type 1 rank 8 is the maximum, and larger ranks clamp to it.
    return float(v[std::size_t(std::clamp(rank, 0, n - 1))]);
}

// Each kernel is stored row by row and sums to 0, so a flat area gives no response.
constexpr int kLaplacian[3][9] = {{0, -1, 0, -1, 4, -1, 0, -1, 0},
                                  {-1, -1, -1, -1, 8, -1, -1, -1, -1},
                                  {1, -2, 1, -2, 4, -2, 1, -2, 1}};

// The type indexes kLaplacian directly, so callers test it here before calling LaplacianAt.
bool EdgeTyped(EdgeFilterType t) { return int(t) >= 0 && int(t) <= 2; }

float LaplacianAt(const RowSet& rows, int x, int w, EdgeFilterType type, double levelMin) {
    const int* k = kLaplacian[int(type)];
    double s = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) s += k[(dy + 1) * 3 + dx + 1] * double(rows.At(dx, dy, x, w));
    // The sign of the edge is dropped and the result starts at levelMin instead of 0. With
    // LAPLACIAN1, centre 10 and neighbours of 8, the sum is 40 - 32 = 8, stored as levelMin + 8.
    return float(std::fabs(s) + levelMin);
}

// Usable accepts a source larger than the destination. Equal sizes are required here because the
// same x and y address both images.
bool Fits(const CZylImage& dst, const CZylImage* src) {
    return lf::Usable(dst, src) && src->GetWidth() == dst.GetWidth() && src->GetHeight() == dst.GetHeight();
}

lf::Rect RectOf(const CZylImage& image, const CRect* rect) {
    lf::Rect r;
    image.NormalizeRect(rect, r.left, r.top, r.right, r.bottom);
    return r;
}

// The rectangle operations: each plane of [first, last) and each row on
// the calling thread; value(rows, x) gives the pixel.
template <class Value>
void RectRows(CZylImage& dst, const CZylImage& src, int first, int last, int radius, const lf::Rect& rect, int caption,
              int showProgress, Value&& value) {
    // The total counts one step for each row of each plane. The max calls keep an empty rectangle
    // or plane range from making it negative.
    dst.ShowProgressInit(showProgress, caption, std::max(rect.Height(), 0) * std::max(last - first, 0));
    const int w = src.GetWidth();
    for (int p = first; p < last && !rect.Empty(); ++p) {
        const lf::PlaneRows drows(dst, p, true);
        for (int y = rect.top; y < rect.bottom; ++y) {
            // The holder is declared outside the Row call so that the row stays held until all its
            // pixels are written.
            std::optional<lf::HeldRow> dh;
            float* d = drows.Row(rect.left, y, dh);
            const RowSet rows(src, y, radius, p);
            // d starts at column rect.left, hence the shifted index, while value gets the image
            // column.
            for (int x = rect.left; x < rect.right; ++x) d[x - rect.left] = value(rows, x, w);
            (void)dst.ShowProgress(1);  // the operations run to their end
        }
    }
    // Reached for an empty rectangle too, so the progress started above is closed.
    dst.ShowProgressEnd();
}

}  // namespace

// An unknown type gives radius 0: the RowSet then holds only the pixel's own row, which is all
// MeanAt and RankAt read in that case.
int CImgFilter::GetMinMaxR(int type) { return type == 0 || type == 1 ? 1 : type == 2 ? 2 : 0; }

// Takes hold of its rows for this one pixel, so it costs far more per pixel than the image
// operations, which hold them once for a whole row.
float CImgFilter::GetMeanRaw(const CZylImage& image, int x, int y, int type, double weight, int plane,
                             double* plainMean) {
    const RowSet rows(image, y, GetMinMaxR(type), plane);
    return MeanAt(rows, x, image.GetWidth(), type, weight, plainMean);
}

float CImgFilter::GetMedianRaw(const CZylImage& image, int x, int y, int type, int plane) {
    const RowSet rows(image, y, GetMinMaxR(type), plane);
    // The neighbour count is even, so half of it is the exact middle once the centre is added:
    // rank 2 of 5, 4 of 9 or 10 of 21.
    return RankAt(rows, x, image.GetWidth(), type, Neighbours(type).n / 2);
}

float CImgFilter::GetMinMaxRaw(const CZylImage& image, int x, int y, int type, int rank, int plane) {
    const RowSet rows(image, y, GetMinMaxR(type), plane);
    return RankAt(rows, x, image.GetWidth(), type, rank);
}

// Pixels come from plane, the added minimum from levelPlane. An unknown type gives 0 with no
// minimum added.
float CImgFilter::GetLaplacianRaw(const CZylImage& image, int x, int y, EdgeFilterType type, int plane,
                                  int levelPlane) {
    if (!EdgeTyped(type)) return 0.0f;
    const RowSet rows(image, y, 1, plane);
    return LaplacianAt(rows, x, image.GetWidth(), type, image.GetLevelMin(levelPlane));
}

// Eight times the pixel less its eight neighbours, without sign: a pixel of 10 among nines gives
// 80 - 72 = 8. Borders repeat the edge pixel here, unlike in RowOf and ColOf, and no display
// minimum is added.
float CImgFilter::HighPassRaw(const CZylImage& image, int x, int y, int plane) {
    const int w = image.GetWidth(), h = image.GetHeight();
    double s = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) s += image.GetPixelGrayRaw(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1), plane);
    return float(std::fabs(8.0 * image.GetPixelGrayRaw(x, y, plane) - s));
}

namespace {

// A raw result less the plane's display minimum.
float Gray(const CZylImage& image, float raw, int plane) { return float(double(raw) - image.GetLevelMin(plane)); }

}  // namespace

float CImgFilter::GetMeanGray(const CZylImage& image, int x, int y, int type, double weight, int plane,
                              double* plainMean) {
    return Gray(image, GetMeanRaw(image, x, y, type, weight, plane, plainMean), plane);
}

float CImgFilter::GetMedianGray(const CZylImage& image, int x, int y, int type, int plane) {
    return Gray(image, GetMedianRaw(image, x, y, type, plane), plane);
}

// The raw value already includes this plane's minimum and Gray takes it off again, which leaves
// the bare strength of the edge, apart from float rounding.
float CImgFilter::GetLaplacianGray(const CZylImage& image, int x, int y, EdgeFilterType type, int plane) {
    return Gray(image, GetLaplacianRaw(image, x, y, type, plane, plane), plane);
}

float CImgFilter::GetMean256f(const CZylImage& image, int x, int y, int type, double weight, int plane,
                              double* plainMean) {
    return image.To256(GetMeanRaw(image, x, y, type, weight, plane, plainMean), plane);
}

float CImgFilter::GetMedian256f(const CZylImage& image, int x, int y, int type, int plane) {
    return image.To256(GetMedianRaw(image, x, y, type, plane), plane);
}

// Passing plane for both arguments makes the added minimum belong to the plane whose scale To256
// applies.
float CImgFilter::GetLaplacian256f(const CZylImage& image, int x, int y, EdgeFilterType type, int plane) {
    return image.To256(GetLaplacianRaw(image, x, y, type, plane, plane), plane);
}

// Both shifts are written as soon as either side is smaller than the source, otherwise the
// caller's values stay. For 100 by 100 within 110 by 90 they become 5 and -5, so one can be
// negative.
void CImgFilter::CalcShift(int& dx, int& dy, int /*unused*/, const CZylImage* source) const {
    if (!source) return;
    if (GetWidth() < source->GetWidth() || GetHeight() < source->GetHeight()) {
        dx = (source->GetWidth() - GetWidth()) / 2;
        dy = (source->GetHeight() - GetHeight()) / 2;
    }
}

void CImgFilter::LaplacianFilter(EdgeFilterType type, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                                 int showProgress) {
    // The type is tested first, before it can index the kernel table. A refused call returns
    // without touching the pixels or the history.
    if (!EdgeTyped(type) || !Fits(*this, source) || source->GetPlanes() < GetPlanes()) return;
    lumivex::ImageParameters params;
    params.set("type", type);
    // Set up before any pixel is written and committed as the last step, so an exception from a
    // row leaves before the commit.
    auto record = lumivex::make_unary_history_committer(this, "edge_detection", source, params, context);
    lf::ReadSource read(*this, source);
    const CZylImage& src = *read.get();
    const lf::Rect rect = lv::ProcessingRect(*this, context);
    const int planes = GetPlanes(), w = src.GetWidth();
    // The minimum of plane 0 is added on all planes, unlike in GetLaplacianGray, which uses the
    // plane's own.
    const double levelMin = src.GetLevelMin(0);
    ShowProgressInit(showProgress, kCaptionEdge, std::max(rect.Height(), 0) * planes);
    for (int p = 0; p < planes && !rect.Empty(); ++p) {
        const lf::PlaneRows drows(*this, p, true);
        // Runs on several threads at once, so the row holder and the RowSet are local to each
        // call. Rows can be written in any order because src is never the destination.
        lf::ParallelRows(rect.top, rect.bottom, [&](int y) {
            std::optional<lf::HeldRow> dh;
            float* d = drows.Row(rect.left, y, dh);
            const RowSet rows(src, y, 1, p);
            for (int x = rect.left; x < rect.right; ++x) d[x - rect.left] = LaplacianAt(rows, x, w, type, levelMin);
            (void)ShowProgress(1);  // the operation runs to its end
        });
    }
    ShowProgressEnd();
    record.commit();
}

void CImgFilter::UnSharpMask(double amount, int type, double weight, double threshold, CZylImage* source,
                             const CRect* rect, int showProgress) {
    // Plane -1 selects all planes in the overload below.
    UnSharpMask(amount, type, weight, threshold, source, -1, rect, showProgress);
}

void CImgFilter::UnSharpMask(double amount, int type, double weight, double threshold, CZylImage* source, int plane,
                             const CRect* rect, int showProgress) {
    if (!Fits(*this, source) || plane >= GetPlanes() || source->GetPlanes() < GetPlanes()) return;
    lf::ReadSource read(*this, source);
    // A negative plane means the whole range; otherwise the range holds that one plane. Too large
    // a plane was refused above.
    const int first = plane < 0 ? 0 : plane, last = plane < 0 ? GetPlanes() : plane + 1;
    RectRows(*this, *read.get(), first, last, GetMinMaxR(type), RectOf(*this, rect), kCaptionUnsharp, showProgress,
             [&](const RowSet& rows, int x, int w) {
                 const float p = rows.At(0, 0, x, w);
                 // MeanAt leaves plain unwritten for an unknown type. Starting it at p, with m
                 // equal to p as well, makes such a pixel come out unchanged.
                 double plain = p;
                 const float m = MeanAt(rows, x, w, type, weight, &plain);
                 // The plain mean decides whether to sharpen, the weighted mean by how much. With
                 // p 100, both means 90, threshold 0.05 and amount 0.5, the deviation 0.1 passes
                 // and the result is 105. Where p and plain are both 0 the ratio is NaN, the test
                 // fails and p is kept.
                 return std::fabs(plain / p - 1.0) >= threshold ? float(p + (double(p) - m) * amount) : p;
             });
}

void CImgFilter::MedianFilter(int type, CZylImage* source, const CRect* rect, int showProgress) {
    if (!Fits(*this, source) || source->GetPlanes() < GetPlanes()) return;
    lf::ReadSource read(*this, source);
    // For an unknown type this is 0 and RankAt returns the pixel, so the rectangle is simply
    // copied.
    const int mid = Neighbours(type).n / 2;
    RectRows(*this, *read.get(), 0, GetPlanes(), GetMinMaxR(type), RectOf(*this, rect), kCaptionMedian, showProgress,
             [&](const RowSet& rows, int x, int w) { return RankAt(rows, x, w, type, mid); });
}

// The rank picks the filter: 0 takes the minimum, and a rank at or above the neighbour count takes
// the maximum.
void CImgFilter::MinMaxFilter(int type, int rank, CZylImage* source, const CRect* rect, int showProgress) {
    if (!Fits(*this, source) || source->GetPlanes() < GetPlanes()) return;
    lf::ReadSource read(*this, source);
    RectRows(*this, *read.get(), 0, GetPlanes(), GetMinMaxR(type), RectOf(*this, rect), kCaptionMinMax, showProgress,
             [&](const RowSet& rows, int x, int w) { return RankAt(rows, x, w, type, rank); });
}

std::unique_ptr<CZylImage> CImgFilter::MakeFilterWork(int margin, int showProgress) const {
    return MakeWork(margin, showProgress, kCaptionWork, false);
}

std::unique_ptr<CZylImage> CImgFilter::MakeDDWork(int margin, int showProgress) const {
    // The extra mean plane is made only for three planes and a dimension above 2; otherwise the
    // result differs from MakeFilterWork just in its caption.
    return MakeWork(margin, showProgress, kCaptionDDWork, GetDimension() > 2 && GetPlanes() == 3);
}

// Returns null both for an unusable image or margin and when memory runs out, so callers have one
// case to test.
std::unique_ptr<CZylImage> CImgFilter::MakeWork(int margin, int showProgress, int caption, bool meanPlane) const {
    const auto manager = VmManager();
    if (!manager || IsEmpty() || margin < 0) return nullptr;
    // A margin of 0 asks for the default of 2, not for no border. An image 100 wide then gives a
    // work image 104 wide.
    const int m = margin == 0 ? 2 : margin;
    const int w = GetWidth(), h = GetHeight(), planes = GetPlanes();
    const int W = w + 2 * m, H = h + 2 * m;
    std::unique_ptr<CZylImage> work;
    try {
        work = std::make_unique<CZylImage>(manager, DataTypeReal32, W, H, planes + (meanPlane ? 1 : 0), 1.0, 0.0, 0);
        if (work->IsEmpty()) return nullptr;
        // The display levels go along with the pixels, as the conversions on the work image below
        // rely on them.
        for (int p = 0; p < planes; ++p) (void)work->SetLevel(p, GetLevelMin(p), GetLevelMax(p));
        if (meanPlane) (void)work->SetLevel(planes, GetLevelMin(0), GetLevelMax(0));
        // With n 100, -1 gives 1 and 100 gives 99. Columns follow this rule too, unlike in ColOf.
        // The clamp covers margins larger than the image.
        const auto wrow = [](int i, int n) {  // top and left without the edge, bottom and right with it
            if (i < 0) i = -i;
            if (i > n - 1) i = 2 * n - 1 - i;
            return std::clamp(i, 0, n - 1);
        };
        // The progress calls need a non-const object. Nothing but progress goes through this
        // pointer.
        auto* self = const_cast<CImgFilter*>(this);
        // One step for each bordered row of each plane, and H more for the mean plane.
        self->ShowProgressInit(showProgress, caption, H * planes + (meanPlane ? H : 0));
        for (int p = 0; p < planes; ++p) {
            const lf::PlaneRows drows(*work, p, true), srows(*this, p);
            for (int y = 0; y < H; ++y) {
                std::optional<lf::HeldRow> dh, sh;
                float* d = drows.Row(0, y, dh);
                // Row y of the work image corresponds to row y - m here; wrow folds those that
                // fall in the border.
                const float* s = srows.Row(0, wrow(y - m, h), sh);
                for (int x = 0; x < W; ++x) d[x] = s[wrow(x - m, w)];
                (void)self->ShowProgress(1);
            }
        }
        if (meanPlane) {
            // The grey of the three on plane 0's scale, from the bordered
            // planes just made, in double precision up to the stored float.
            const CZylImage& wk = *work;
            const lf::PlaneRows mrows(*work, planes, true), r0(wk, 0), r1(wk, 1), r2(wk, 2);
            // This runs over the full bordered size and reads the work image itself, so the loop
            // above must have finished all three planes.
            for (int y = 0; y < H; ++y) {
                std::optional<lf::HeldRow> dh, h0, h1, h2;
                float* d = mrows.Row(0, y, dh);
                const float *a = r0.Row(0, y, h0), *b = r1.Row(0, y, h1), *c = r2.Row(0, y, h2);
                for (int x = 0; x < W; ++x) {
                    // Each plane is brought to the common scale by its own levels before
                    // averaging, since raw values of planes with different levels cannot be
                    // compared directly.
                    const double mean =
                        (wk.To256(double(a[x]), 0) + wk.To256(double(b[x]), 0) + wk.To256(double(c[x]), 0)) / 3.0;
                    d[x] = float(wk.ToRaw(mean, 0));
                }
                (void)self->ShowProgress(1);
            }
        }
        self->ShowProgressEnd();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return work;
}
