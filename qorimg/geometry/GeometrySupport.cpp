// Shared services of the geometric operations and the one place where their
// whole-plane paths are bound to the geometry kernels.
#include "GeometrySupport.h"

#include "qorcim/CfaMove.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/GeometryKernels.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <HalideRuntime.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace lumivex::img::geometry {

bool WholePlanes(const CZylImage* a, const CZylImage* b) {
    using Policy = CVmManager::AllocationPolicy;
    return a && b && a->GetVmImage() && b->GetVmImage() && a->GetAllocationPolicy() != Policy::FixedSize &&
           b->GetAllocationPolicy() != Policy::FixedSize;
}

bool ChangeCanvas(CZylImage& dst, int width, int height, int progress) {
    if (progress) return dst.ChangeSize(width, height, dst.GetProgressHandle(), LoadString(6111).c_str());
    return dst.ChangeSize(width, height, CImage::ProgressPtr{});
}

bool ReadSimplify() {
    int on = 1;
    lumivex::CRegistry::Read("History", "Simplify", 1, &on, lumivex::CRegistry::TYPE_BOOL);
    return on != 0;
}

void ResetHead(CZylImage& image, const std::shared_ptr<lumivex::ImageHistoryNode>& node) {
    if (image.History()) image.History()->reset(node);
}

void FollowPixels(CZylImage& dst, const CZylImage& src, const lumivex::wcs::PixelMap& map, const char* operation) {
    CHeader* header = dst.GetHeader();
    if (!header) return;
    if (const CHeader* from = src.GetHeader()) lumivex::wcs::TakeSolution(*header, *from);
    (void)lumivex::wcs::FollowPixels(*header, map, src.GetHeight(), dst.GetWidth(), dst.GetHeight(), operation);
}

void DropSolution(CZylImage& dst, const CZylImage& src, const char* operation, const char* reason) {
    CHeader* header = dst.GetHeader();
    if (!header) return;
    if (const CHeader* from = src.GetHeader()) lumivex::wcs::TakeSolution(*header, *from);
    (void)lumivex::wcs::RemoveSolution(*header, operation, reason);
}

bool SolutionMoved(const CZylImage& result, const CZylImage& source) {
    const CHeader* header = result.GetHeader();
    const CHeader* from = source.GetHeader();
    // A source without a solution tells nothing of a move (a window a
    // dialog cuts from its source to meet a cut result holds none).
    return header && from && lumivex::wcs::HasSolution(*from) && !lumivex::wcs::SameSolution(*header, *from);
}

void DropPartlyMovedSolution(CZylImage& result, const CZylImage& source) {
    if (!SolutionMoved(result, source)) return;
    (void)lumivex::wcs::RemoveSolution(*result.GetHeader(), "selection",
                                       "the operation moved the selected pixels only");
}

namespace {

constexpr const char* kCfaKeywords[] = {"BAYERPAT", "XBAYROFF", "YBAYROFF", "BAYOFFX", "BAYOFFY", "QO-CFAPT"};

// The map as a move by whole pixels: a signed permutation and a whole
// translation (a quarter turn's sine and cosine are within 1e-15 of them).
std::optional<lumivex::cfa::SampleMove> WholePixels(const lumivex::wcs::PixelMap& map) {
    lumivex::cfa::SampleMove move;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const double r = std::round(map.m[i][j]);
            if (!(std::fabs(map.m[i][j] - r) < 1e-9) || r < -1.0 || r > 1.0) return std::nullopt;
            move.m[std::size_t(i)][std::size_t(j)] = int(r);
        }
        const double r = std::round(map.t[i]);
        if (!(std::fabs(map.t[i] - r) < 1e-6) || std::fabs(r) > 9e15) return std::nullopt;
        move.t[std::size_t(i)] = std::int64_t(r);
    }
    const auto& m = move.m;
    const bool straight = m[0][0] != 0 && m[1][1] != 0 && m[0][1] == 0 && m[1][0] == 0;
    const bool turned = m[0][0] == 0 && m[1][1] == 0 && m[0][1] != 0 && m[1][0] != 0;
    if (!straight && !turned) return std::nullopt;
    return move;
}

// The destination's pattern cards made the source's, in their places where
// the destination has them.
void TakeCfaCards(CHeader& header, const CHeader& source) {
    if (&header == &source) return;
    for (const char* keyword : kCfaKeywords) {
        const std::string k(keyword);
        const int from = source.Find(k), at = header.Find(k);
        if (from < 0) {
            header.DeleteAll(k);
        } else if (at < 0) {
            header.Add(source.GetAt(from));
        } else if (header.GetAt(at) != source.GetAt(from)) {
            header.SetAt(at, source.GetAt(from));
        }
    }
}

std::vector<std::string> CfaCards(const CHeader& header) {
    std::vector<std::string> cards;
    for (const char* keyword : kCfaKeywords)
        if (const int at = header.Find(std::string(keyword)); at >= 0) cards.push_back(header.GetAt(at));
    return cards;
}

// The samples form no one pattern: the image is no longer a mosaic.
void LoseMosaic(CZylImage& image, CHeader& header, const char* operation) {
    image.SetBayerImage(false);
    image.SetHoneyCombImage(false);
    header.SetCFAPattern(CFAPattern::NONE);
    header.SetWBShootingGain(0);
    lumivex::cfa::RemoveCfaCards(header);
    std::string note =
        std::string("HISTORY Colour filter pattern removed (") + operation + "): the samples form no one pattern";
    if (note.size() > 80) note.resize(80);
    if (header.GetCount() == 0 || header.GetAt(header.GetCount() - 1) != note) header.Add(note);
}

}  // namespace

void FollowMosaic(CZylImage& dst, const CZylImage& src, std::initializer_list<lumivex::wcs::PixelMap> pieces,
                  const char* operation) {
    namespace cfa = lumivex::cfa;
    CHeader* header = dst.GetHeader();
    const CHeader* from = src.GetHeader();
    if (!header || !from || src.GetPlanes() != 1 || pieces.size() == 0) return;
    std::vector<cfa::SampleMove> moves;
    for (const auto& piece : pieces) {
        const auto move = WholePixels(piece);
        if (!move) return;  // resampled: no longer the samples of any pattern
        moves.push_back(*move);
    }
    const bool mosaic = src.IsBayerImage() || src.IsHoneyCombImage();
    std::optional<CFAPattern> stated = from->GetCFAPattern();
    // A mosaic whose pattern was left to the camera's lists takes the one
    // they give for the source, whose size and file may name it.
    if (mosaic && (!stated || *stated == CFAPattern::NONE)) {
        CFAPattern found = CFAPattern::NONE;
        if (lumivex::LentImage<CImgInformation>(src)->GetAutoCFA(&found)) stated = found;
    }

    std::optional<CFAPattern> moved = stated;
    bool lost = false;
    if (stated && *stated != CFAPattern::NONE) {
        moved = cfa::MovedPattern(*stated, moves.front());
        for (const auto& move : moves)
            if (cfa::MovedPattern(*stated, move) != moved) moved.reset();
        lost = !moved;
    }
    // The cards of each piece: the same pattern from every piece, or none.
    // (The whole header: the cards that tell how BAYERPAT reads, SWCREATE,
    // are read with it.)
    const CHeader cards(*from);
    CHeader first(cards);
    cfa::MoveCfaCards(first, moves.front());
    for (const auto& move : moves) {
        CHeader piece(cards);
        cfa::MoveCfaCards(piece, move);
        if (CfaCards(piece) != CfaCards(first)) lost = true;
    }

    TakeCfaCards(*header, *from);
    if (lost) {
        LoseMosaic(dst, *header, operation);
        return;
    }
    TakeCfaCards(*header, first);
    if (!stated) return;
    header->SetCFAPattern(*moved);
    const int code = int(*stated);
    if (code >= 1 && code <= 4) {
        std::array<double, 4> gains{};
        from->GetWBShootingGainBayer(gains.data());
        header->SetWBShootingGainBayer(cfa::MovedBayerGains(gains, moves.front()).data());
    } else if (code >= 11 && code <= 14) {
        std::array<double, 8> gains{};
        from->GetWBShootingGainHoneyComb(gains.data());
        header->SetWBShootingGainHoneyComb(cfa::MovedHoneycombGains(gains, moves.front()).data());
    }
}

void DropPartlyMovedMosaic(CZylImage& result, const CZylImage& source, bool unmoved) {
    CHeader* header = result.GetHeader();
    const CHeader* from = source.GetHeader();
    if (!header || !from || header == from || source.GetPlanes() != 1 || result.GetPlanes() != 1) return;
    if (header->GetCFAPattern() == from->GetCFAPattern() && CfaCards(*header) == CfaCards(*from) &&
        result.IsBayerImage() == source.IsBayerImage() && result.IsHoneyCombImage() == source.IsHoneyCombImage())
        return;
    if (unmoved) {
        result.SetBayerImage(source.IsBayerImage());
        result.SetHoneyCombImage(source.IsHoneyCombImage());
        if (const auto p = from->GetCFAPattern()) header->SetCFAPattern(*p);
        std::array<double, 4> bayer{};
        std::array<double, 8> honeycomb{};
        from->GetWBShootingGainBayer(bayer.data());
        from->GetWBShootingGainHoneyComb(honeycomb.data());
        header->SetWBShootingGainBayer(bayer.data());
        header->SetWBShootingGainHoneyComb(honeycomb.data());
        header->SetWBShootingGain(from->IsWBShootingGain());
        TakeCfaCards(*header, *from);
        return;
    }
    LoseMosaic(result, *header, "selection");
}

lumivex::wcs::PixelMap Map(double m00, double m01, double m10, double m11, double tx, double ty) {
    lumivex::wcs::PixelMap map;
    map.m[0][0] = m00, map.m[0][1] = m01, map.m[1][0] = m10, map.m[1][1] = m11;
    map.t[0] = tx, map.t[1] = ty;
    return map;
}

lumivex::wcs::PixelMap PlacedRead(const CZylImage& source, double dx, double dy, double rotate, double scale,
                                  int use_center) {
    const CfPoint centre = use_center ? source.GetStdCtr() : CfPoint{source.GetWidth() * 0.5, source.GetHeight() * 0.5};
    // The reads turn only for an angle that is not 0 (their sine and cosine
    // are then exact).
    const double theta = rotate * 3.14159265358979323846 / 180.0;
    const double sn = rotate != 0.0 ? std::sin(theta) : 0.0, cs = rotate != 0.0 ? std::cos(theta) : 1.0;
    const double cx = centre.fx, cy = centre.fy, s = scale;
    return Map(s * cs, s * sn, -s * sn, s * cs, cx - s * cs * (cx + dx) - s * sn * (cy + dy),
               cy + s * sn * (cx + dx) - s * cs * (cy + dy));
}

void FollowFirstSolved(CZylImage& dst, std::initializer_list<Placed> sources, const char* operation) {
    for (const Placed& p : sources) {
        const CHeader* from = p.source ? p.source->GetHeader() : nullptr;
        if (!from || !lumivex::wcs::HasSolution(*from)) continue;
        FollowPixels(dst, *p.source, p.map, operation);
        return;
    }
    if (CHeader* header = dst.GetHeader())
        (void)lumivex::wcs::RemoveSolution(*header, operation, "no source of its pixels has one");
}

const float* PinnedRows::Row(int y, int plane) {
    for (const Entry& e : rows_)
        if (e.y == y && e.plane == plane) return e.row;
    auto pin = std::make_unique<CVmImage::AutoReleaseHandle>(image_->ScopedHandle());
    const float* row = image_->GetImageAdr(0, y, plane, CZylImage::ModeReadLock, pin->handle());
    rows_.push_back(Entry{y, plane, row, std::move(pin)});
    return row;
}

namespace {

// A float plane over caller memory, optionally placed at (x0, y0).
class FloatPlane {
public:
    FloatPlane(const float* host, int width, int lines, int x0 = 0, int y0 = 0) {
        dim_[0] = halide_dimension_t(x0, width, 1);
        dim_[1] = halide_dimension_t(y0, lines, width);
        buf_.host = reinterpret_cast<std::uint8_t*>(const_cast<float*>(host));
        buf_.type = halide_type_t(halide_type_float, 32);
        buf_.dimensions = 2;
        buf_.dim = dim_;
    }
    FloatPlane(const FloatPlane&) = delete;
    FloatPlane& operator=(const FloatPlane&) = delete;
    halide_buffer_t* get() { return &buf_; }

private:
    halide_dimension_t dim_[2];
    halide_buffer_t buf_{};
};

}  // namespace

bool CopyRectPlane(const float* src, int srcWidth, int srcHeight, float* dst, int width, int height, int left,
                   int top) {
    FloatPlane in(src, srcWidth, srcHeight);
    FloatPlane out(dst, width, height, left, top);
    return kernels::copy_float(in.get(), out.get()) == 0;
}

bool PasteWithFillPlane(const float* src, int srcWidth, int srcHeight, float* dst, int width, int height, float fill,
                        int x0, int x1, int y0, int y1, int shiftX, int shiftY) {
    FloatPlane in(src, srcWidth, srcHeight);
    FloatPlane out(dst, width, height);
    return kernels::paste_with_fill_float(in.get(), fill, x0, x1, y0, y1, shiftX, shiftY, out.get()) == 0;
}

// The resampling kernels resolution_<method>_float (qorimg/ResampleKernels.h)
// sample with taps clamped at the edges and their own nearest rounding,
// while the resolution change's row paths follow the interpolator's rules
// (CInterp, and the own bilinear that continues the line past the last
// column): bound here, the result would depend on how the store keeps the
// planes. The row path runs on every store until both follow one rule.
bool ResolutionPlane(CInterp::Method /*method*/, const float* /*src*/, int /*srcWidth*/, int /*srcHeight*/,
                     float* /*dst*/, int /*width*/, int /*height*/) {
    return false;
}

}  // namespace lumivex::img::geometry
