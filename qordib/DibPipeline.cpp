// The display pipeline: decode, convert to 24 bits, resample, dither.
#include "qordib/QorDib.h"

#include <utility>

namespace {

// The block of a step's result when it is the caller's own: it goes back to
// the caller's variable on failure instead of being freed with the
// intermediate blocks.
struct Current {
    HDIB block;
    bool callers = false;
};

}  // namespace

HDIB GetStretchOptimizedDib(int deviceBitsPixel, HDIB& dib, int width, int height, int bilinear) noexcept {
    if (DecordRle(&dib) == 0) return {};

    Current current;
    const int bits = GetDibBitCount(dib);
    current.callers = bits != 1 && bits != 4 && bits != 8;  // those come back as a new bitmap
    current.block = ConvertDibTo24(dib);
    if (!current.block) return {};

    const auto giveBack = [&] {
        if (current.callers) dib = std::move(current.block);
        return HDIB{};
    };

    if (width != 0 && height != 0) {
        HDIB stretched = StretchDib(current.block, width, height, bilinear);
        if (!stretched) {
            // The bilinear stretch has freed its input; the nearest one kept it.
            return giveBack();
        }
        // The bilinear stretch leaves its input: the caller's block goes back,
        // an intermediate one is freed.
        if (current.block) giveBack();
        current.block = std::move(stretched);
        current.callers = false;
    }

    if (deviceBitsPixel > 8) return std::move(current.block);
    if (DitherDib24(current.block) == 0) return giveBack();
    return std::move(current.block);
}

HDIB GetOptimizedDib(int deviceBitsPixel, HDIB& dib) noexcept {
    return GetStretchOptimizedDib(deviceBitsPixel, dib, 0, 0, 0);
}
