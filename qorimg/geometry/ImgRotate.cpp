// Rotation by any angle (row fetch or rotation kernels), quarter and half
// turns by moving pixels, and the merging of successive turns in the
// history.
#include "qorimg/ImgGeometry.h"

#include "GeometrySupport.h"
#include "ResamplePasses.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ImgSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace geo = lumivex::img::geometry;

namespace {

constexpr double kPi = 3.141592653589793;

// Value (x, y) of a plane for the quarter and half turns: direct from the
// plane when it is one block, else through the store.
class PlaneReader {
public:
    PlaneReader(const CZylImage* image, int plane) : image_(image), plane_(plane), pin_(image->ScopedHandle()) {
        if (image->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
            base_ = image->GetImageAdr(0, 0, plane, CZylImage::ModeReadLock, pin_);
        width_ = image->GetWidth();
    }
    float operator()(int x, int y) const {
        if (base_) return base_[std::size_t(y) * width_ + x];
        return *image_->GetImageAdr(x, y, plane_, CZylImage::ModeRead, nullptr);
    }

private:
    const CZylImage* image_;
    int plane_;
    CVmImage::AutoReleaseHandle pin_;
    const float* base_ = nullptr;
    std::size_t width_ = 0;
};

}  // namespace

int CImgRotate::Do(double degrees, std::uint32_t colour, CZylImage* src, int expand, CInterp::Method method,
                   int progress) {
    const double red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    // One value per plane: the array form reads as many as the source has.
    const int g = int(float(0.299 * red + 0.587 * green + 0.114 * blue));
    std::vector<double> outside(std::size_t(std::max({3, GetPlanes(), src ? src->GetPlanes() : 0})));
    if (GetPlanes() < 1) {
        // An image without planes has no levels to convert through.
    } else if (GetDimension() > 2) {
        // Red, green and blue fill the first three planes; a plane beyond
        // them has no channel of its own and takes the grey level.
        const double ch[3] = {red, green, blue};
        for (int p = 0; p < int(outside.size()); ++p) {
            const int level = std::min(p, GetPlanes() - 1);
            const double v = p < 3 ? ch[p] : double(g);
            outside[std::size_t(p)] = double(float(v / 255.0 * GetLevelRange(level) + GetLevelMin(level)));
        }
    } else {
        const double v = g / 255.0 * GetLevelRange(0) + GetLevelMin(0);
        std::fill(outside.begin(), outside.end(), v);
    }
    return Do(degrees, outside.data(), src, expand, method, progress);
}

int CImgRotate::Do(double degrees, const double* outside, CZylImage* src, int expand, CInterp::Method method,
                   int progress) {
    if (!src || src->IsEmpty() || !outside) return 0;
    const int W = src->GetWidth(), H = src->GetHeight();
    lumivex::ImageParameters params;
    params.set("degrees", degrees);
    params.set("outside", std::vector<double>(outside, outside + src->GetPlanes()));
    params.set("expand", bool(expand != 0));
    params.set("interpolation_method", method);
    auto record = UnaryProcessingScope("rotate", src, params);

    if (degrees == 0.0) {
        Do0(src, progress);
        record.commit();
        return 1;
    }
    InitStdPtCtr();
    SetStdCtr(GetWidth() / 2, GetHeight() / 2);
    const double rad = degrees * kPi / 180.0, s = std::sin(rad), c = std::cos(rad);
    if (expand) {
        const int w0 = GetWidth(), h0 = GetHeight();
        const int hw = w0 / 2, hh = h0 / 2;
        const double corners[4][2] = {{double(-hw), double(hh)},
                                      {double(w0 - hw - 1), double(hh)},
                                      {double(-hw), double(hh - h0 + 1)},
                                      {double(w0 - hw - 1), double(hh - h0 + 1)}};
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (const auto& k : corners) {
            const double rx = std::ceil(k[0] * c - k[1] * s), ry = std::ceil(k[0] * s + k[1] * c);
            minX = std::min(minX, rx), maxX = std::max(maxX, rx);
            minY = std::min(minY, ry), maxY = std::max(maxY, ry);
        }
        // A one-pixel side gives no extent between its corners; the canvas
        // keeps at least one pixel.
        const int nw = std::max(1, int(maxX - minX)), nh = std::max(1, int(maxY - minY));
        if (!geo::ChangeCanvas(*this, nw, nh, progress)) return 0;
    }
    const int dw = GetWidth(), dh = GetHeight(), planes = GetPlanes();
    const double dx = (dw - W) * 0.5, dy = (dh - H) * 0.5;

    // The row fetch's rule about the source's integer middle, plane by plane
    // on all threads, straight from planes kept in one block and through the
    // store otherwise, so the result does not depend on the store. (The
    // rotation kernels rotate_<method>_float turn about half the size, a half
    // pixel off that middle for odd sizes, and cover up to W rather than
    // W - 1.) Every plane is turned, whatever their number.
    ShowProgressInit(progress, 6112, dh * planes);
    for (int p = 0; p < planes; ++p)
        geo::RotateLikeInterp(*src, *this, p, method, -dx, -dy, double(W / 2), double(H / 2), s, c, float(outside[p]),
                              [this](int n) { ShowProgress(n); });
    ShowProgressEnd();
    // Result pixel P shows the source at C + R (P - d - C): C the source's
    // integer middle, d the canvas growth on each side, R the turn above.
    const double cx = double(W / 2) + dx, cy = double(H / 2) + dy;
    const auto map = geo::Map(c, s, -s, c, double(W / 2) - (c * cx + s * cy), double(H / 2) - (-s * cx + c * cy));
    geo::FollowPixels(*this, *src, map, "rotate");
    // A turn by quarters onto whole pixels moves the samples; any other
    // resamples them, and the mosaic is left as it is.
    geo::FollowMosaic(*this, *src, map, "rotate");
    record.commit();
    return 1;
}

void CImgRotate::Do0(CZylImage* src, int progress) {
    InitStdPtCtr();
    const int w = std::min(GetWidth(), src->GetWidth()), h = std::min(GetHeight(), src->GetHeight());
    const int planes = std::min(GetPlanes(), src->GetPlanes());
    ShowProgressInit(progress, 6112, h * planes);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y) {
            CVmImage::AutoReleaseHandle sp = src->ScopedHandle(), dp = ScopedHandle();
            const float* s = src->GetImageAdr(0, y, p, ModeReadLock, sp);
            float* d = GetImageAdr(0, y, p, ModeLock, dp);
            std::memcpy(d, s, std::size_t(w) * sizeof(float));
            ShowProgress(1);
        }
    ShowProgressEnd();
}

namespace {

using NodePtr = std::shared_ptr<lumivex::ImageHistoryNode>;

NodePtr HeadCopy(const CZylImage* src) {
    const NodePtr head = src->HistoryNode();
    return head ? head->clone() : nullptr;
}

NodePtr FirstSource(const NodePtr& node) { return node->depends().empty() ? nullptr : node->depends().front(); }

bool Clockwise(const NodePtr& node) {
    const auto v = node->params().get("clockwise");
    return v.is_null() ? true : v.get_bool();
}

// A new record on the destination alone, committed at once.
void CommitOwnStep(CZylImage& dst, const std::string& name, const lumivex::ImageParameters& params) {
    auto record = dst.UnaryProcessingScope(name, &dst, params);
    record.commit();
}

}  // namespace

int CImgRotate::Do90(int clockwise, CZylImage* src, int progress) {
    if (!src || src->IsEmpty()) return 0;
    const bool d = clockwise != 0;
    lumivex::ImageParameters params;
    params.set("clockwise", d);
    auto record = UnaryProcessingScope("rotate90", src, params);
    InitStdPtCtr();
    const int W = src->GetWidth(), H = src->GetHeight();
    if (!geo::ChangeCanvas(*this, GetHeight(), GetWidth(), progress)) return 0;
    const int planes = GetPlanes();
    for (int p = 0; p < planes && p < src->GetPlanes(); ++p) SetLevel(p, src->GetLevelMin(p), src->GetLevelMax(p));
    const int nw = GetWidth(), nh = GetHeight();
    ShowProgressInit(progress, 6112, planes * nh);
    for (int p = 0; p < planes; ++p) {
        const PlaneReader at(src, std::min(p, src->GetPlanes() - 1));
        for (int k = 0; k < nh; ++k) {
            const int Y = d ? k : nh - 1 - k;
            CVmImage::AutoReleaseHandle pin = ScopedHandle();
            float* row = GetImageAdr(0, Y, p, ModeLock, pin);
            if (d)
                for (int X = 0; X < nw && X < H; ++X) row[X] = at(Y, H - 1 - X);
            else
                for (int X = 0; X < nw && X < H; ++X) row[X] = at(W - 1 - Y, X);
            ShowProgress(1);
        }
    }
    ShowProgressEnd();
    const auto map = d ? geo::Map(0, 1, -1, 0, 0, H - 1) : geo::Map(0, -1, 1, 0, W - 1, 0);
    geo::FollowPixels(*this, *src, map, "rotate90");
    geo::FollowMosaic(*this, *src, map, "rotate90");

    const NodePtr n = HeadCopy(src);
    if (!geo::ReadSimplify() || !n || !record.is_allow()) {
        record.commit();
        return 1;
    }
    const NodePtr s = FirstSource(n);
    if (n->name() == "rotate90" && s) {
        if (Clockwise(n) != d) {
            geo::ResetHead(*this, s);  // the two quarter turns cancel
        } else {
            record.abort();
            geo::ResetHead(*this, s);
            CommitOwnStep(*this, "rotate180", {});
        }
    } else if (n->name() == "rotate180" && s) {
        record.abort();
        geo::ResetHead(*this, s);
        lumivex::ImageParameters turned;
        turned.set("clockwise", !d);
        CommitOwnStep(*this, "rotate90", turned);
    } else {
        record.commit();
    }
    return 1;
}

void CImgRotate::Do180(CZylImage* src, int progress) {
    if (!src || src->IsEmpty()) return;
    auto record = UnaryProcessingScope("rotate180", src, {});
    InitStdPtCtr();
    const int w = GetWidth(), h = GetHeight(), planes = GetPlanes();
    ShowProgressInit(progress, 6112, planes * h);
    for (int p = 0; p < planes; ++p) {
        const int sp = std::min(p, src->GetPlanes() - 1);
        for (int y = 0; y < h; ++y) {
            CVmImage::AutoReleaseHandle spin = src->ScopedHandle(), dpin = ScopedHandle();
            const float* s = src->GetImageAdr(0, h - 1 - y, sp, ModeReadLock, spin);
            float* d = GetImageAdr(0, y, p, ModeLock, dpin);
            for (int x = 0; x < w; ++x) d[x] = s[w - 1 - x];
            ShowProgress(1);
        }
    }
    ShowProgressEnd();
    geo::FollowPixels(*this, *src, geo::Map(-1, 0, 0, -1, w - 1, h - 1), "rotate180");
    geo::FollowMosaic(*this, *src, geo::Map(-1, 0, 0, -1, w - 1, h - 1), "rotate180");

    const NodePtr n = HeadCopy(src);
    if (!geo::ReadSimplify() || !n || !record.is_allow()) {
        record.commit();
        return;
    }
    if (n->name() == "rotate180" && n->depends().size() == 1) {
        geo::ResetHead(*this, n->depends().front());  // two half turns cancel
    } else if (n->name() == "rotate90") {
        // The changed copy is a step of its own, so it gets its own id.
        n->params().set("clockwise", !Clockwise(n));
        n->refresh_uuid();
        geo::ResetHead(*this, n);
    } else {
        record.commit();
    }
}
