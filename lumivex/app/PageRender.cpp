/*
 * Turns an image's pixel values into packed 8-bit RGB for display. RenderDisplayRgb works out a
 * black level and range for each shown plane, then DisplayLevel maps each pixel through them; rgb
 * is cleared first, so a refused image leaves it empty.
 */
#include "lumivex/PageRender.h"

#include "qorcim/Image.h"

#include <cmath>
#include <new>

namespace lumivex {

std::uint8_t DisplayLevel(double v, double levelMin, double levelRange) {
    if (v <= levelMin) return 0;
    if (!(v < levelMin + levelRange)) return 255;  // NaN too
    // A range of 0 never gets here, as the two tests above then catch every v, so there is no
    // division by zero.
    return static_cast<std::uint8_t>((v - levelMin) / levelRange * 255.0);
}

bool RenderDisplayRgb(const CImage& image, int brightness, std::vector<std::uint8_t>& rgb) {
    rgb.clear();
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    const int planes = image.GetPlanes();
    if (w <= 0 || h <= 0 || planes <= 0) return false;
    // An image of two planes is shown in grey from plane 0.
    const int shown = planes >= 3 ? 3 : 1;
    if (image.GetLevelMin().size() < static_cast<std::size_t>(shown) ||
        image.GetLevelRange().size() < static_cast<std::size_t>(shown)) {
        return false;
    }
    double mins[3]{};
    double ranges[3]{};
    for (int p = 0; p < shown; ++p) {
        // The maximum stays where it is, so the range grows by the amount
        // the minimum goes down.
        const double lowered = image.GetLevelRange(p) * brightness / 256.0;
        // With minimum 0, range 256 and brightness 64, the minimum becomes -64 and the range 320,
        // so level 0 shows as 51 instead of 0.
        mins[p] = image.GetLevelMin(p) - lowered;
        ranges[p] = image.GetLevelRange(p) + lowered;
    }
    try {
        rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x, out += 3) {
            if (shown == 1) {
                out[0] = out[1] = out[2] = DisplayLevel(image.GetPixel(x, y, 0), mins[0], ranges[0]);
            } else {
                for (int p = 0; p < 3; ++p) out[p] = DisplayLevel(image.GetPixel(x, y, p), mins[p], ranges[p]);
            }
        }
    }
    return true;
}

}  // namespace lumivex
