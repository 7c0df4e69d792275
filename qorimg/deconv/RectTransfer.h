// The rectangle of a deconvolution and the copies of its planes between
// the image and one buffer of plane after plane, line after line.
#pragma once

#include "qorimg/ZylImage.h"

#include <cstring>

namespace lumivex::deconv {

struct RectArea {
    int left = 0, top = 0, width = 0, height = 0;
};

// The context's partial rectangle clipped to the image when it differs in
// size from the image, else the whole image; false for an empty one.
inline bool ChooseRect(const CZylImage& image, lumivex::ImageProcExecuteContext* context, RectArea& area) {
    int l = 0, t = 0, r = 0, b = 0;
    image.NormalizeRect(context, l, t, r, b);
    if (r <= l || b <= t) return false;
    if (r - l == image.GetWidth() && b - t == image.GetHeight()) l = t = 0;
    area = RectArea{l, t, r - l, b - t};
    return true;
}

// When the planes lie in whole blocks one address serves every line of a
// plane; blocks of lines need each line's own.
template <bool Read>
void Transfer(const CZylImage& image, const RectArea& a, float* buffer) {
    const bool whole = image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
    const std::size_t planeSize = std::size_t(a.width) * std::size_t(a.height);
    const auto mode = Read ? CZylImage::ModeRead : CZylImage::ModeWrite;
    for (int p = 0; p < image.GetPlanes(); ++p) {
        float* base = whole ? image.GetImageAdr(0, 0, p, mode, nullptr) : nullptr;
        for (int y = 0; y < a.height; ++y) {
            float* line = whole ? base + (std::size_t(a.top + y) * std::size_t(image.GetWidth()) + std::size_t(a.left))
                                : image.GetImageAdr(a.left, a.top + y, p, mode, nullptr);
            float* buf = buffer + planeSize * std::size_t(p) + std::size_t(y) * std::size_t(a.width);
            if constexpr (Read)
                std::memcpy(buf, line, std::size_t(a.width) * sizeof(float));
            else
                std::memcpy(line, buf, std::size_t(a.width) * sizeof(float));
        }
    }
}

inline void ReadRect(const CZylImage& image, const RectArea& a, float* buffer) { Transfer<true>(image, a, buffer); }
inline void WriteRect(CZylImage& image, const RectArea& a, const float* buffer) {
    Transfer<false>(image, a, const_cast<float*>(buffer));
}

}  // namespace lumivex::deconv
