#include "qorbtc/FilterSpecialStandIn.h"

#include "StandInRows.h"
#include "qorimg/ImageProcExecuteContext.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace lumivex::standin {

namespace {
std::mutex& CallMutex() {
    static std::mutex m;
    return m;
}
std::vector<FilterCall>& Calls() {
    static std::vector<FilterCall> calls;
    return calls;
}
}  // namespace

void RecordFilterCall(FilterCall call) {
    const std::lock_guard lock(CallMutex());
    // Nobody takes the record in the program itself, so it keeps only the
    // latest calls.
    constexpr std::size_t kKept = 4096;
    auto& calls = Calls();
    if (calls.size() >= kKept) calls.erase(calls.begin(), calls.begin() + kKept / 2);
    calls.push_back(std::move(call));
}

std::vector<FilterCall> TakeFilterCalls() {
    const std::lock_guard lock(CallMutex());
    std::vector<FilterCall> out;
    out.swap(Calls());
    return out;
}

CRect StandInRect(const CZylImage& image, ImageProcExecuteContext* context) {
    int l = 0, t = 0, r = 0, b = 0;
    image.NormalizeRect(context, l, t, r, b);
    return CRect{l, t, r, b};
}

bool StandInShapesFit(const CZylImage* destination, const CZylImage* source) {
    return destination && source && !destination->IsEmpty() && !source->IsEmpty() &&
           destination->GetWidth() == source->GetWidth() && destination->GetHeight() == source->GetHeight() &&
           destination->GetPlanes() >= source->GetPlanes();
}

}  // namespace lumivex::standin

namespace sti = lumivex::standin;

int CImgFilterSpecial::DigitalDvlp1(CZylImage* dst, int blurType, const double edge[3], double edgeWeight,
                                    const double gain[3], CZylImage* src, float min[3], float range[3], float* a256,
                                    float mul[3], lumivex::ImageProcExecuteContext*, int) {
    sti::RecordFilterCall({"DigitalDvlp1",
                           dst,
                           src,
                           src ? sti::StandInRect(*src, nullptr) : CRect{},
                           {double(blurType), edge[0], edge[1], edge[2], edgeWeight, gain[0], gain[1], gain[2]}});
    if (!src || src->IsEmpty() || !min || !range || !a256 || !mul) return 0;
    for (int p = 0; p < 3; ++p) {
        const int q = std::min(p, src->GetPlanes() - 1);
        min[p] = float(src->GetLevelMin(q));
        range[p] = float(src->GetLevelRange(q));
        mul[p] = float(gain[p]);
    }
    // The sky level: the plane-0 mean on the display scale, kept off 0 so the
    // development's curve stays finite.
    const double mean = src->GetAvrGrayRaw(0);
    *a256 = float(std::clamp(src->To256(mean, 0), 1.0, 255.0));
    return 1;
}

int CImgFilterSpecial::DigitalDvlpOnly(CZylImage* dst, int mode, CZylImage* src, double strength, const int mask[3],
                                       const float min[3], const float range[3], float a256, const float mul[3],
                                       lumivex::ImageProcExecuteContext* context, int) {
    const CRect r = src ? sti::StandInRect(*src, context) : CRect{};
    sti::RecordFilterCall({"DigitalDvlpOnly",
                           dst,
                           src,
                           r,
                           {double(mode), strength, double(mask[0]), double(mask[1]), double(mask[2]), double(a256)}});
    if (!sti::StandInShapesFit(dst, src) || dst == src) return 0;
    const double a = double(a256) / 255.0;
    sti::Neighbourhood3x3(*dst, *src, r, [&](int p, float m, float) {
        const int q = std::min(p, 2);
        const double rng = range[q] != 0.0f ? double(range[q]) : 1.0;
        const double u = std::max(0.0, (double(m) - double(min[q])) / rng);
        const double developed = u * (1.0 + a) / (u + a) * double(mul[q]);
        return float((u + (developed - u) * strength) * rng + double(min[q]));
    });
    return 1;
}

int CImgFilterSpecial::GetDigitalDvlp_Mean_nR(double edge) {
    return std::max(1, int(std::ceil(std::isfinite(edge) ? edge : 0.0)));
}

namespace {

double Threshold01(const CZylImage& src, int p, double threshold) {
    return src.GetLevelMin(p) + threshold * src.GetLevelRange(p);
}

}  // namespace

int CImgFilterSpecial::StarSharpFilter(CZylImage* dst, const double radius[3], const double strength[3],
                                       const double threshold[3], int mode, CZylImage* src,
                                       lumivex::ImageProcExecuteContext* context, int) {
    const CRect r = src ? sti::StandInRect(*src, context) : CRect{};
    sti::RecordFilterCall({"StarSharpFilter",
                           dst,
                           src,
                           r,
                           {radius[0], radius[1], radius[2], strength[0], strength[1], strength[2], threshold[0],
                            threshold[1], threshold[2], double(mode)}});
    if (!sti::StandInShapesFit(dst, src) || dst == src) return 0;
    double level[3], gain[3];
    for (int p = 0; p < 3; ++p) {
        const int q = std::min(p, src->GetPlanes() - 1);
        level[p] = Threshold01(*src, q, threshold[p]);
        gain[p] = (12.0 - strength[p]) / 12.0;
    }
    sti::Neighbourhood3x3(*dst, *src, r, [&](int p, float m, float mean) {
        const int q = std::min(p, 2);
        return double(m) > level[q] ? float(m + gain[q] * (double(m) - mean)) : m;
    });
    return 1;
}

int CImgFilterSpecial::StarEnhanceFilter2(CZylImage* dst, const double radius[3], const double magnification[3],
                                          const double threshold[3], int mode, CZylImage* src,
                                          lumivex::ImageProcExecuteContext* context, int) {
    const CRect r = src ? sti::StandInRect(*src, context) : CRect{};
    sti::RecordFilterCall({"StarEnhanceFilter2",
                           dst,
                           src,
                           r,
                           {radius[0], radius[1], radius[2], magnification[0], magnification[1], magnification[2],
                            threshold[0], threshold[1], threshold[2], double(mode)}});
    if (!sti::StandInShapesFit(dst, src) || dst == src) return 0;
    double level[3];
    for (int p = 0; p < 3; ++p) level[p] = Threshold01(*src, std::min(p, src->GetPlanes() - 1), threshold[p]);
    sti::Neighbourhood3x3(*dst, *src, r, [&](int p, float m, float mean) {
        const int q = std::min(p, 2);
        const double excess = std::max(0.0, double(m) - mean);
        return double(m) > level[q] ? float(m + magnification[q] * 0.25 * excess) : m;
    });
    return 1;
}

int CImgFilterSpecial::StarEnhanceFilter2_nR(double radius) {
    return int(std::isfinite(radius) ? std::max(0.0, radius) : 0.0) + 1;
}
