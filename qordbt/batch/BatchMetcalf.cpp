/*
 * Stacks a set of frames onto a base image while following a target that moves at a steady rate,
 * by adding, averaging, median or sigma clipping. Run fixes the reference time and picks one of
 * two paths: Composit sums frames into an accumulator, while MedianComposit stores them band by
 * band and combines each band. Both paths get a frame's shift and rotation from Place, which joins
 * the star fit with the motion since the base time, and both ask the shared run state whether to
 * stop. Trace, when enabled, must handle a frame before Place, because it sets the points the fit
 * works from. History is committed only after the pixels are finished, so a stopped run records
 * nothing.
 */
#include "qordbt/BatchMetcalf.h"

#include "qordbt/BatchRunState.h"
#include "qordbt/BatchText.h"
#include "qordbt/ImageSet.h"

#include "qorcim/EnumManager.h"
#include "qorcim/Header.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/PrcShift.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgMedianComposit.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <utility>

namespace lumivex::bt {

namespace {

// The names the history records these settings by; whichever library
// registers them first, the other finds the same types.
__attribute__((constructor(103))) void RegisterMetcalfEnums() {
    EnumManager::define<MetcalfUnitTime>("MetcalfTimeUnit")
        ->add("DAY", MetcalfUnitTime::DAY)
        .add("HOUR", MetcalfUnitTime::HOUR)
        .add("MIN", MetcalfUnitTime::MIN)
        .add("SEC", MetcalfUnitTime::SEC);
    EnumManager::define<MetcalfFlip>("MetcalfFlip")
        ->add("NORMAL", MetcalfFlip::NORMAL)
        .add("HORIZON", MetcalfFlip::HORIZON)
        .add("VERTICAL", MetcalfFlip::VERTICAL);
}

// Fills every plane of dest row by row. Where dest has more planes than src, the extra ones repeat
// plane 0, so a mono source fills a colour target. The row length comes from dest, so src must be
// at least as wide and as high.
void Copy(CZylImage& dest, const CZylImage& src) {
    for (int p = 0; p < dest.GetPlanes(); ++p)
        for (int y = 0; y < dest.GetHeight(); ++y) {
            float* to = dest.GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            const float* from = src.GetImageAdr(0, y, p < src.GetPlanes() ? p : 0, CZylImage::ModeRead, nullptr);
            if (to && from) std::copy(from, from + dest.GetWidth(), to);
        }
}

// Returns 0 for a missing image, header or time; Run and AddMotion both treat 0 as "no time
// known".
double MidTime(const CZylImage* image) {
    const CHeader* header = image ? image->GetHeader() : nullptr;
    double jd = 0;
    return header && header->GetMidDateTime(&jd) ? jd : 0;
}

// A rate in units 0 (hours of time or degrees); other units are not written.
bool ToUnit0(double value, int unit, double& out) {
    // Both divisions bring a value to unit 0: 90 in unit 1 and 5400 in unit 2 each give 1.5. On
    // false, out is left as it was and the caller leaves that parameter out of the history.
    switch (unit) {
        case 0: out = value; return true;
        case 1: out = value / 60; return true;
        case 2: out = value / 3600; return true;
        default: return false;
    }
}

// An item with an open document is recorded through the frame itself, any other by its file path.
void AddSource(StackHistoryCommitter& committer, CImageSet& set, int item, CZylImage& frame) {
    if (set.GetAt(item).pDoc)
        committer.add(&frame, {});
    else
        committer.add(std::filesystem::path(set.GetFile(item)), {});
}

// Each channel's median over the whole frame (0 for channels it lacks).
std::array<float, 3> ChannelMedians(const CZylImage& frame) {
    std::array<float, 3> m{0, 0, 0};
    std::vector<float> values;
    for (int p = 0; p < std::min(frame.GetPlanes(), 3); ++p) {
        values.clear();
        for (int y = 0; y < frame.GetHeight(); ++y) {
            const float* row = frame.GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr);
            if (row) values.insert(values.end(), row, row + frame.GetWidth());
        }
        if (values.empty()) continue;
        // With an even count this is the upper of the two middle values: for 1, 2, 3, 4 the index
        // is 2 and the result 3. nth_element puts that value in place without sorting the rest.
        auto mid = values.begin() + std::ptrdiff_t(values.size() / 2);
        std::nth_element(values.begin(), mid, values.end());
        m[std::size_t(p)] = *mid;
    }
    return m;
}

}  // namespace

BatchMetcalfStacker::BatchMetcalfStacker(CImageSet& set, BatchRunState& state) : set_(set), state_(state) {
    // The rates are taken once, here, so every frame placed by this object moves at the same
    // speed.
    CPrcShift shift;
    shift.GetParamPerSec(&vx_, &vy_);
}

void BatchMetcalfStacker::AddMotion(double jd, double& dx, double& dy) const {
    // Only frames and bases that both carry a time move.
    if (t0_ == 0 || jd == 0) return;
    // Times are in days, so 86400 turns the difference into seconds. For a frame 0.01 day after
    // the base, the factor is -864: with both rates at 0.01, dx grows by 8.64 and dy falls by
    // 8.64. The opposite signs are part of the convention and must stay paired with the rates.
    dx -= (t0_ - jd) * 86400 * vx_;
    dy += (t0_ - jd) * 86400 * vy_;
}

ImageParameters BatchMetcalfStacker::HistoryParams(const MetcalfOptions& o, bool withMethod) const {
    ImageParameters params;
    if (withMethod) params.set("method", CImgComposit::ADD);
    params.set("interpolation", CInterp::Method(o.interpolation));
    // These starting values match the defaults passed to the reads below.
    int unitTime = 2, unitRa = 1, unitDc = 1, flip = 0;
    double motionRa = 0, motionDc = 0, posDc = 0, angle = 0, focal = 1000, pixelW = 9, pixelH = 9;
    (void)CRegistry::Read("PrcShift", "UnitTime", 2, &unitTime, CRegistry::TYPE_INT);
    (void)CRegistry::Read("PrcShift", "MotionRa", 0.0, &motionRa);
    (void)CRegistry::Read("PrcShift", "MotionDc", 0.0, &motionDc);
    (void)CRegistry::Read("PrcShift", "UnitRa", 1, &unitRa, CRegistry::TYPE_INT);
    (void)CRegistry::Read("PrcShift", "UnitDc", 1, &unitDc, CRegistry::TYPE_INT);
    (void)CRegistry::Read("PrcShift", "PosDc", 0.0, &posDc);
    (void)CRegistry::Read("PrcShift", "ImageAngle", 0.0, &angle);
    (void)CRegistry::Read("PrcShift", "ImageFlip", 0, &flip, CRegistry::TYPE_INT);
    (void)CRegistry::Read("PrcOptics", "FocLen", 1000.0, &focal);
    (void)CRegistry::Read("PrcOptics", "PixelW", 9.0, &pixelW);
    (void)CRegistry::Read("PrcOptics", "PixelH", 9.0, &pixelH);
    params.set("time_unit", MetcalfUnitTime(unitTime));
    double value = 0;
    if (ToUnit0(motionRa, unitRa, value)) params.set("motion_ra", value);
    if (ToUnit0(motionDc, unitDc, value)) params.set("motion_dec", value);
    params.set("dec", posDc);
    params.set("up", angle);
    params.set("flip", MetcalfFlip(flip));
    params.set("focal_length", focal);
    params.set("chip_width", pixelW);
    params.set("chip_height", pixelH);
    // Both stacking paths call this while building their committer, before any Trace call of the
    // run, so the point recorded is where tracking starts and not where it ends. Negative
    // coordinates count as no point.
    if (o.posFix && o.fixMethod == 0 && o.trace && !tracked_.empty() && tracked_[0].fx >= 0 && tracked_[0].fy >= 0)
        params.set("stdpt1", std::vector<double>{tracked_[0].fx, tracked_[0].fy});
    return params;
}

void BatchMetcalfStacker::SetTimeCards(CZylImage& result, int method) const {
    double start = 0, end = 0, total = 0;
    int n = 0;
    for (int i = 0; i < set_.GetSize(); ++i) {
        if (!set_.IsUsed(i)) continue;
        auto image = set_.GetImageHeader(i);
        const CHeader* header = image ? image->GetHeader() : nullptr;
        double s = 0, e = 0, exposure = 0;
        if (!header || !header->GetDateTime(&s) || !header->GetEndDateTime(&e) || !header->GetExposureTime(&exposure))
            continue;
        // The first counted frame seeds both ends; later ones can only widen the span.
        start = n ? std::min(start, s) : s;
        end = n ? std::max(end, e) : e;
        total += exposure;
        ++n;
    }
    CHeader* header = result.GetHeader();
    // The result's times are written only if every used item supplied start, end and exposure; a
    // single gap leaves the header untouched.
    if (n == 0 || n != set_.GetUsedSize() || !header) return;
    const double mean = total / n;
    // Two 60 second frames give a total of 120 over 2 exposures when added. The other methods keep
    // the level of a single frame, so they record 60 over 1.
    if (method == kMetcalfAdd)
        (void)header->SetMidDateTime(start, end, total, n, mean);
    else
        (void)header->SetMidDateTime(start, end, mean, 1, mean);
}

// Finds up to two tracked points again in this frame and stores them as its standard points. Each
// centroid found becomes the centre of the search in the next frame, so frames must come in an
// order where a point moves less than half the search range between neighbours.
void BatchMetcalfStacker::Trace(CZylImage& image, int searchRange) {
    const int r = searchRange / 2;
    for (std::size_t k = 0; k < tracked_.size() && k < 2; ++k) {
        CfPoint& p = tracked_[k];
        // With a range of 21, r is 10, so a point at x 100.7 is searched from 90 to 110.
        CRect box{int(p.fx) - r, int(p.fy) - r, int(p.fx) + r, int(p.fy) + r};
        double cx = 0, cy = 0;
        image.GetCentroid(cx, cy, &box);
        image.SetStdPt(int(k), CfPoint(cx, cy));
        p = CfPoint(cx, cy);
    }
}

bool BatchMetcalfStacker::Place(CZylImage& result, CZylImage& frame, const MetcalfOptions& o, double& dx, double& dy,
                                double& rot) {
    dx = dy = rot = 0;
    if (!o.posFix) return !state_.ShouldStop(kRunComposit);
    if (o.fixMethod == 0) (void)result.GetFitPrm(&frame, dx, dy, rot);
    if (state_.ShouldStop(kRunComposit)) return false;
    AddMotion(MidTime(&frame), dx, dy);
    return true;
}

int BatchMetcalfStacker::Run(CZylImage& result, int base, const std::vector<int>& order, const MetcalfOptions& o) {
    t0_ = 0;
    if (o.posFix) {
        const auto header = base >= 0 && base < set_.GetSize() ? set_.GetImageHeader(base) : nullptr;
        t0_ = MidTime(header.get());
        // The run goes on after this message, but AddMotion then adds nothing to any frame.
        if (t0_ == 0) (void)ShowMessage(kMetcalfNoBaseTime, MB_OK | MB_ICONINFORMATION);
    }
    // This method needs a first standard point on the result; if none is set, the centroid found
    // without a search box takes its place.
    if (o.posFix && o.fixMethod == 1 && !result.IsValidStdPt(0)) {
        double cx = 0, cy = 0;
        result.GetCentroid(cx, cy, static_cast<CRect*>(nullptr));
        result.SetStdPt(0, CfPoint(cx, cy));
    }
    switch (o.method) {
        case kMetcalfAdd: return Composit(result, base, order, o, false);
        case kMetcalfMean:
            return o.sigmaClipping ? MedianComposit(result, base, order, o, true)
                                   : Composit(result, base, order, o, true);
        case kMetcalfMedian: return MedianComposit(result, base, order, o, false);
        default: return 0;
    }
}

// Sums into a separate accumulator because result serves as the reference for Place on every
// frame. Its pixels are therefore unchanged until the final loop, and a stop before that leaves
// them as they were.
int BatchMetcalfStacker::Composit(CZylImage& result, int base, const std::vector<int>& order, const MetcalfOptions& o,
                                  bool divide) {
    StackHistoryCommitter committer(&result, "metcalf_stack", HistoryParams(o, true), nullptr);
    auto acc = std::make_unique<CImgComposit>();
    if (!acc->Create(result)) {
        (void)ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
        return 0;
    }
    Copy(*acc, result);
    const bool tracing = o.posFix && o.fixMethod == 0 && o.trace;
    int added = 0;
    for (int item : order) {
        if (!set_.IsUsed(item)) continue;
        int cancelled = 0;
        auto frame = set_.GetImage(item, 0, nullptr, &cancelled, 0);
        // A cancelled load ends the whole run, while a frame that merely fails to load is skipped
        // below.
        if (cancelled || state_.ShouldStop(kRunComposit)) return 0;
        // The base is passed over because the accumulator already began as a copy of result;
        // adding it again would count it twice.
        if (!frame || item == base) continue;
        if (tracing) Trace(*frame, o.searchRange);
        double dx = 0, dy = 0, rot = 0;
        if (!Place(result, *frame, o, dx, dy, rot)) return 0;
        AddSource(committer, set_, item, *frame);
        ++added;
        acc->Do(acc.get(), frame.get(), dx, dy, rot, 1, CImgComposit::ADD, CInterp::Method(o.interpolation), 0);
    }
    // For a mean over 4 used items, a summed pixel of 400 becomes 100.
    const double divisor = divide ? std::max(set_.GetUsedSize(), 1) : 1.0;
    for (int p = 0; p < result.GetPlanes(); ++p)
        for (int y = 0; y < result.GetHeight(); ++y) {
            const float* from = acc->GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr);
            float* to = result.GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            if (!from || !to) continue;
            for (int x = 0; x < result.GetWidth(); ++x) to[x] = float(double(from[x]) / divisor);
        }
    if (added) committer.commit();
    return 1;
}

// Unlike Composit, this stores the base like any other frame. Every frame is fetched again for
// each band, which trades repeated reading for a buffer that holds only one band of lines per
// frame.
int BatchMetcalfStacker::MedianComposit(CZylImage& result, int base, const std::vector<int>& order,
                                        const MetcalfOptions& o, bool sigma) {
    StackHistoryCommitter committer(&result, "metcalf_median_stack", HistoryParams(o, false), nullptr);
    CImgMedianComposit stack(&result, sigma ? 1 : 0);
    const int type = sigma ? o.sigmaType : 0;
    const int rows = static_cast<int>(order.size());
    std::vector<std::array<float, 3>> offsets(std::size_t(rows), {0, 0, 0});
    // Type 2 levels the frames before clipping, so that a brighter sky is not mistaken for
    // outliers. It takes a full extra pass, since the mean of the medians must be known before the
    // first Store.
    if (type == 2) {
        std::vector<std::array<float, 3>> medians(static_cast<std::size_t>(rows));
        std::vector<bool> read(std::size_t(rows), false);
        std::array<double, 3> mean{0, 0, 0};
        int n = 0;
        for (int k = 0; k < rows; ++k) {
            const int item = order[std::size_t(k)];
            if (!set_.IsUsed(item)) continue;
            int cancelled = 0;
            auto frame = set_.GetImage(item, 0, nullptr, &cancelled, 0);
            if (cancelled || state_.ShouldStop(kRunComposit)) return 0;
            if (!frame) continue;
            medians[std::size_t(k)] = ChannelMedians(*frame);
            read[std::size_t(k)] = true;
            for (int c = 0; c < 3; ++c) mean[std::size_t(c)] += medians[std::size_t(k)][std::size_t(c)];
            ++n;
        }
        // Channel medians of 100, 110 and 120 have a mean of 110, giving offsets of 10, 0 and -10.
        // Only rows that were read get here, so n is at least 1 when it divides.
        for (int k = 0; k < rows; ++k)
            if (read[std::size_t(k)])
                for (int c = 0; c < 3; ++c)
                    offsets[std::size_t(k)][std::size_t(c)] =
                        float(mean[std::size_t(c)] / n - medians[std::size_t(k)][std::size_t(c)]);
    }
    // At least one line per pass, as a step of zero would never end the loop.
    const int band = std::max(o.rowsPerPass, 1);
    if (!stack.AllocateStoreBuffer(&result, rows, band)) return 0;
    const bool tracing = o.posFix && o.fixMethod == 0 && o.trace;
    std::vector<bool> traced(std::size_t(rows), false);
    const int height = result.GetHeight();
    int added = 0;
    for (int y0 = 0; y0 < height; y0 += band) {
        // Lines y0 to y1 inclusive: consecutive bands share one line.
        const int y1 = y0 + band < height ? y0 + band : height - 1;
        // With 1000 lines and a band of 400, the passes cover 0 to 400, 400 to 800 and 800 to 999.
        for (int k = 0; k < rows; ++k) {
            const int item = order[std::size_t(k)];
            if (!set_.IsUsed(item)) continue;
            int cancelled = 0;
            auto frame = set_.GetImage(item, 0, nullptr, &cancelled, 0);
            if (cancelled || state_.ShouldStop(kRunComposit)) return 0;
            if (!frame) continue;
            // Tracing happens once per row of the order, since each call moves the tracked points
            // on to the next frame's starting place.
            if (tracing && !traced[std::size_t(k)]) {
                Trace(*frame, o.searchRange);
                traced[std::size_t(k)] = true;
            }
            double dx = 0, dy = 0, rot = 0;
            if (!Place(result, *frame, o, dx, dy, rot)) return 0;
            // Sources are listed during the first band only; otherwise the history would name each
            // frame once per band.
            if (y0 == 0) {
                AddSource(committer, set_, item, *frame);
                ++added;
            }
            // The slot is the position in order, not a running count, so a skipped item does not
            // shift the frames after it or their offsets.
            if (!stack.Store(k, frame.get(), y0, y1, dx, dy, rot, 1, type == 2 ? 1 : 0, offsets[std::size_t(k)].data(),
                             CInterp::Method(o.interpolation))) {
                (void)ShowMessage(LoadString(IDS_STACK_NO_MEMORY), MB_OK | MB_ICONWARNING);
                return 0;
            }
        }
        if (sigma)
            stack.Calc(o.sigma, y0, y1, type < 1 ? 1 : 0);
        else
            stack.Calc(y0, y1);
    }
    stack.DeallocateStoreBuffer();
    if (added) committer.commit();
    (void)base;
    return 1;
}

}  // namespace lumivex::bt
