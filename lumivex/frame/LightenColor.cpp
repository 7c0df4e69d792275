#include "lumivex/LightenColor.h"

#include <algorithm>

namespace lumivex {

namespace {

struct Hls {
    int h = 0;  // each a byte: hue × 255 / 360, lightness and saturation × 255
    int l = 0;
    int s = 0;
};

// The Part's real-valued forms truncated to bytes, computed as exact
// fractions so that a value that is a whole number is not cut below it.
Hls ToHls(int r, int g, int b) {
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    Hls out;
    out.l = (mx + mn) / 2;  // (max + min) / 510 × 255
    if (mx == mn) return out;
    const int d = mx - mn;
    out.s = d * 255 / (mx + mn <= 255 ? mx + mn : 510 - mx - mn);
    // Hue in degrees is n / d; the later channels win ties: red, then
    // green, then blue.
    int n = 0;
    if (b == mx)
        n = 60 * (4 * d + (mx - g) - (mx - r));
    else if (g == mx)
        n = 60 * (2 * d + (mx - r) - (mx - b));
    else
        n = 60 * (6 * d + (mx - b) - (mx - g));
    if (n > 360 * d) n -= 360 * d;
    out.h = n * 255 / (360 * d);
    return out;
}

float HueValue(float m1, float m2, float hue) {
    if (hue > 360.0f)
        hue -= 360.0f;
    else if (hue < 0.0f)
        hue += 360.0f;
    if (hue < 60.0f) return m1 + (m2 - m1) * hue / 60.0f;
    if (hue < 180.0f) return m2;
    if (hue < 240.0f) return m1 + (m2 - m1) * (240.0f - hue) / 60.0f;
    return m1;
}

Colour FromHls(const Hls& c) {
    if (c.s == 0) return MakeColour(std::uint8_t(c.l), std::uint8_t(c.l), std::uint8_t(c.l));
    const float h = static_cast<float>(c.h) * 360.0f / 255.0f;
    const float l = static_cast<float>(c.l) / 255.0f;
    const float s = static_cast<float>(c.s) / 255.0f;
    const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float m1 = 2.0f * l - m2;
    auto channel = [&](float hue) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(HueValue(m1, m2, hue) * 255.0f), 0, 255));
    };
    return MakeColour(channel(h + 120.0f), channel(h), channel(h - 120.0f));
}

}  // namespace

Colour LightenColor(Colour colour, int percent) {
    Hls c = ToHls(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    c.s /= 2;
    c.l += (255 - c.l) * percent / 100;
    return FromHls(c);
}

}  // namespace lumivex
