#include "qorbtc/SelfFlatStandIn.h"

#include "StandInRows.h"
#include "qorbtc/FilterSpecialStandIn.h"

#include <algorithm>
#include <new>

namespace sti = lumivex::standin;

int CImgSelfFlat::MakeFlatImage(double radius, double strength, CZylImage* src, std::shared_ptr<CZylImage>* flat) {
    sti::RecordFilterCall({"MakeFlatImage",
                           flat ? flat->get() : nullptr,
                           src,
                           src ? sti::StandInRect(*src, nullptr) : CRect{},
                           {radius, strength}});
    if (!src || src->IsEmpty() || !flat) return 0;
    try {
        auto made = std::make_shared<CZylImage>();
        if (!made->Create(*src)) {
            flat->reset();
            return 0;
        }
        const int W = src->GetWidth(), H = src->GetHeight();
        std::vector<float> line, out(static_cast<std::size_t>(W));
        for (int p = 0; p < src->GetPlanes(); ++p) {
            const double planeMean = src->GetAvrGrayRaw(p);
            for (int y = 0; y < H; ++y) {
                sti::ReadLine(*src, y, p, line);
                double sum = 0.0;
                for (float v : line) sum += v;
                const double value = planeMean + (sum / W - planeMean) * std::clamp(strength, 0.0, 1.0);
                std::fill(out.begin(), out.end(), float(value));
                sti::WriteLine(*made, y, p, 0, out.data(), W);
            }
        }
        *flat = std::move(made);
        return 1;
    } catch (const std::bad_alloc&) {
        flat->reset();
        return 0;
    }
}

int CImgSelfFlat::Do(CZylImage* dst, CZylImage* src, CZylImage* flat, const float flatAvr[3],
                     lumivex::ImageProcExecuteContext* context) {
    const CRect r = src ? sti::StandInRect(*src, context) : CRect{};
    sti::RecordFilterCall({"SelfFlatDo", dst, src, r, {flatAvr[0], flatAvr[1], flatAvr[2]}});
    if (!sti::StandInShapesFit(dst, src) || dst == src || !sti::StandInShapesFit(flat, src)) return 0;
    std::vector<float> s, f, out(std::size_t(std::max(0, r.right - r.left)));
    for (int p = 0; p < src->GetPlanes() && r.left < r.right; ++p) {
        const double mean = flatAvr[std::min(p, 2)];
        for (int y = r.top; y < r.bottom; ++y) {
            sti::ReadLine(*src, y, p, s);
            sti::ReadLine(*flat, y, p, f);
            for (int x = r.left; x < r.right; ++x) {
                const float fv = f[std::size_t(x)], sv = s[std::size_t(x)];
                out[std::size_t(x - r.left)] = fv != 0.0f ? float(double(sv) / fv * mean) : sv;
            }
            sti::WriteLine(*dst, y, p, r.left, out.data(), r.right - r.left);
        }
    }
    return 1;
}
