// False colour: six palettes, optionally repeated across a brightness
// window.
#include "ColorToneFrame.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace lv = lumivex::img::levels;

namespace {

using Rgb = std::array<std::uint8_t, 3>;
using Table256 = std::array<Rgb, 256>;

// Every eighth entry and the last; the entries between are the linear
// interpolation rounded to nearest, so each channel rises with the entry.
constexpr Rgb kCinnabarRows[33] = {{0, 0, 0},       {10, 0, 0},      {21, 0, 0},      {31, 0, 0},      {44, 0, 0},
                                   {59, 0, 0},      {73, 0, 0},      {89, 0, 0},      {104, 1, 0},     {120, 2, 0},
                                   {135, 5, 0},     {149, 8, 0},     {163, 13, 0},    {176, 19, 0},    {185, 27, 5},
                                   {194, 36, 13},   {202, 46, 23},   {209, 58, 35},   {216, 72, 47},   {220, 87, 62},
                                   {225, 103, 76},  {229, 118, 93},  {233, 133, 109}, {236, 150, 126}, {239, 162, 143},
                                   {242, 176, 159}, {244, 190, 175}, {246, 203, 190}, {248, 215, 205}, {250, 225, 217},
                                   {251, 234, 230}, {252, 244, 239}, {253, 249, 248}};
// Laid out as the table above: row k is palette entry 8k for k up to 31, and row 32 is entry 255,
// not 256.
constexpr Rgb kCyanRows[33] = {{0, 0, 0},       {0, 4, 6},       {0, 8, 14},      {0, 16, 22},     {0, 23, 33},
                               {0, 32, 41},     {0, 39, 54},     {0, 50, 65},     {0, 59, 78},     {0, 69, 89},
                               {0, 80, 102},    {0, 89, 113},    {0, 100, 124},   {0, 111, 138},   {3, 122, 148},
                               {10, 134, 159},  {21, 143, 168},  {33, 154, 177},  {46, 163, 185},  {59, 173, 193},
                               {74, 182, 199},  {91, 190, 206},  {107, 199, 213}, {124, 206, 219}, {140, 213, 224},
                               {158, 219, 228}, {172, 225, 233}, {188, 232, 237}, {201, 236, 241}, {216, 241, 244},
                               {229, 245, 248}, {238, 250, 250}, {246, 252, 252}};

// Expands 33 rows to 256 entries. The last segment runs from 248 to 255, seven steps instead of
// eight, so that entry 255 is exactly the last row. Entry 252 of the cyan rows lies 4/7 of the way
// from red 238 to 246, which is 242.57 and rounds to 243.
Table256 Interpolate(const Rgb (&rows)[33]) {
    Table256 t{};
    for (int i = 0; i < 256; ++i) {
        // Capped at 31 so that rows[k + 1] is at most the last row.
        const int k = std::min(i / 8, 31);
        const int from = k * 8, to = k == 31 ? 255 : from + 8;
        const double f = double(i - from) / double(to - from);
        for (int c = 0; c < 3; ++c)
            t[std::size_t(i)][std::size_t(c)] = std::uint8_t(
                std::lround(rows[k][std::size_t(c)] + (rows[k + 1][std::size_t(c)] - rows[k][std::size_t(c)]) * f));
    }
    return t;
}

// Three ramps of slope 3, one after the other: red fills over entries 0 to 85, green over 85 to
// 170, blue over 170 to 255. Entry 100 is (255, 45, 0).
Table256 BlackBody() {
    Table256 t{};
    for (int i = 0; i < 256; ++i) {
        t[std::size_t(i)] = {std::uint8_t(std::min(255, 3 * i)), std::uint8_t(std::clamp(3 * (i - 85), 0, 255)),
                             std::uint8_t(std::clamp(3 * (i - 170), 0, 255))};
    }
    return t;
}

// Evenly spaced colours, w apart on the 0..255 input scale. The rule is w * (count - 1) = 255:
// 63.75 * 4 and 42.5 * 6. The array is pointed to, not owned.
struct Stops {
    double w;
    int count;
    const Rgb* stops;
};
// Adding or removing a stop here means changing w and count where GetFalseColor builds its Stops.
constexpr Rgb kRainbow1[] = {{0, 0, 255}, {0, 255, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}};
constexpr Rgb kRainbow2[] = {{0, 0, 0},     {0, 0, 255}, {0, 255, 255},  {0, 255, 0},
                             {255, 255, 0}, {255, 0, 0}, {255, 255, 255}};
constexpr Rgb kBlue[] = {{0, 0, 0}, {0, 0, 128}, {0, 0, 255}, {128, 128, 255}, {255, 255, 255}};

}  // namespace

// The tables are built once, on the first call; C++ makes that initialisation thread-safe, which
// matters because Do's parallel rows get here through GetFalseColor. A palette without a table of
// its own gets the black-body one.
const std::array<std::array<std::uint8_t, 3>, 256>& CImgFalseColor::Table(Palette palette) {
    static const Table256 cinnabar = Interpolate(kCinnabarRows), cyan = Interpolate(kCyanRows), black = BlackBody();
    return palette == CINNABAR ? cinnabar : palette == CYAN ? cyan : black;
}

void CImgFalseColor::GetFalseColor(float value, Palette palette, int repeat, float* red, float* green, float* blue) {
    // Limited before any index is formed: NaN and -inf give 0, +inf 255.
    float x = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 255.0f);
    // The scale is run through repeat times, folded at 256: value 200 with repeat 3 gives 600,
    // which folds to 88. A repeat of 1 changes nothing, and zero or less skips the step.
    if (repeat > 0) {
        x = float(std::fmod(double(float(repeat) * x), 256.0));
        // The remainder can lie between 255 and 256: 170.5 with repeat 3 is 511.5, which folds to
        // 255.5 and is brought back to 255.
        x = std::clamp(x, 0.0f, 255.0f);
    }
    float rgb[3];
    if (palette == RAINBOW1 || palette == RAINBOW2 || palette == BLUE) {
        const Stops s = palette == RAINBOW1   ? Stops{63.75, 5, kRainbow1}
                        : palette == RAINBOW2 ? Stops{42.5, 7, kRainbow2}
                                              : Stops{63.75, 5, kBlue};
        // At x = 255 the quotient reaches the last stop, which has no successor to blend with and
        // is used as it is. For RAINBOW1, x = 100 gives a = 1 and t = 0.5686, between cyan and
        // green, so blue is 255 * 0.4314 = 110.
        const int a = std::min(int(double(x) / s.w), s.count - 1);
        if (a == s.count - 1) {
            for (int c = 0; c < 3; ++c) rgb[c] = s.stops[a][std::size_t(c)];
        } else {
            const double t = (double(x) - a * s.w) / s.w;
            for (int c = 0; c < 3; ++c)
                rgb[c] = float(s.stops[a][std::size_t(c)] * (1.0 - t) + s.stops[a + 1][std::size_t(c)] * t);
        }
    } else if (palette == CINNABAR || palette == CYAN || palette == BLACK_BODY) {
        const Table256& t = Table(palette);
        // Entry 255 is taken directly because entry 256 does not exist. Below it, the fraction of
        // x blends two neighbours: BLACK_BODY at 100.25 has green 45 + 0.25 * 3 = 45.75.
        const int i = std::min(int(x), 255);
        if (i == 255) {
            for (int c = 0; c < 3; ++c) rgb[c] = t[255][std::size_t(c)];
        } else {
            const double f = double(x) - i;
            for (int c = 0; c < 3; ++c)
                rgb[c] =
                    float(t[std::size_t(i)][std::size_t(c)] * (1.0 - f) + t[std::size_t(i) + 1][std::size_t(c)] * f);
        }
    } else {
        // An unknown palette gives a grey of the folded value.
        rgb[0] = rgb[1] = rgb[2] = x;
    }
    *red = rgb[0], *green = rgb[1], *blue = rgb[2];
}

// Each pixel becomes a position in the window from min to max, stretched to 0..255, and
// GetFalseColor turns that position into a colour on the destination's levels. min and max are
// given in the source's own level units.
void CImgFalseColor::Do(double min, double max, Palette palette, int repeat, CZylImage* source,
                        lumivex::ImageProcExecuteContext* context, int progress) {
    // A grey source feeds a colour destination: only the size is compared.
    if (!source || !lv::FloatPixels(*this) || !lv::FloatPixels(*source) || source->GetWidth() < GetWidth() ||
        source->GetHeight() < GetHeight())
        return;
    lumivex::ImageParameters params;
    params.set("min", min);
    params.set("max", max);
    params.set("palette", palette);
    params.set("repeat", std::int32_t(repeat));
    auto record = lumivex::make_unary_history_committer(this, "pseudo_color", source, params, context);
    // Three planes are written below, so a destination without colour is left unchanged and its
    // record uncommitted.
    if (!IsColor()) return;
    const double sMin = source->GetLevelMin(0), sRange = source->GetLevelRange(0);
    // m is the window's start on the 0..255 scale and k stretches the window to the full scale.
    // For levels 0..1000 in both images and a window of 200 to 600, m = 51 and k = 255 / (153 -
    // 51) = 2.5; a pixel of 400 sits at 102 and lands on 127.5.
    const float m = float((min - sMin) / sRange * 255.0);
    const float k = float(255.0 / ((max - sMin) / sRange * 255.0 - double(m)));
    const lv::Rect r = lv::ProcessingRect(*this, context);
    float dMin[3], dRange[3];
    for (int c = 0; c < 3; ++c) dMin[c] = float(GetLevelMin(c)), dRange[c] = float(GetLevelRange(c));
    // One step per line, not per plane, because a line's three channels are written together.
    ShowProgressInit(progress, 6117, std::max(r.Height(), 0));
    const bool colour = source->IsColor();
    if (!r.Empty()) {
        const lv::PlaneRows drows[3] = {lv::PlaneRows(*this, 0, true), lv::PlaneRows(*this, 1, true),
                                        lv::PlaneRows(*this, 2, true)};
        // For a grey source all three entries name plane 0, so planes 1 and 2 are never asked of
        // it.
        const lv::PlaneRows srows[3] = {lv::PlaneRows(*source, 0), lv::PlaneRows(*source, colour ? 1 : 0),
                                        lv::PlaneRows(*source, colour ? 2 : 0)};
        lv::LineErrors errors;
#pragma omp parallel for schedule(static)
        for (int y = r.top; y < r.bottom; ++y) {
            errors.Run([&] {
                std::optional<lv::HeldRow> sh[3], dh[3];
                const float* s[3];
                float* d[3];
                for (int c = 0; c < 3; ++c) {
                    d[c] = drows[c].Row(r.left, y, dh[c]);
                    // A grey row is fetched and held once; the other two pointers reuse s[0],
                    // which the first turn of the loop has set.
                    s[c] = colour || c == 0 ? srows[c].Row(r.left, y, sh[c]) : s[0];
                }
                for (int x = 0; x < r.Width(); ++x) {
                    float pos;
                    if (colour) {
                        float n[3];
                        for (int c = 0; c < 3; ++c) n[c] = ((s[c][x] - dMin[c]) * 255.0f / dRange[c] - m) * k;
                        // The weights add up to 1, so a pixel with three equal positions keeps
                        // that position, as a grey source would give.
                        pos = 0.299f * n[0] + 0.587f * n[1] + 0.114f * n[2];
                    } else {
                        pos = ((s[0][x] - dMin[0]) * 255.0f / dRange[0] - m) * k;
                    }
                    float rgb[3];
                    // The position may lie outside 0..255 for pixels beyond the window; it is
                    // limited there before the repeat. A pixel above the window with repeat 3
                    // therefore takes the colour at 765 - 512 = 253, not at 255.
                    GetFalseColor(pos, palette, repeat, &rgb[0], &rgb[1], &rgb[2]);
                    // Stored only after pos has been formed from all channels, so a colour source
                    // may be this same image. On levels of minimum 100 and range 510, a colour
                    // value of 127.5 is stored as 355.
                    for (int c = 0; c < 3; ++c) d[c][x] = rgb[c] * dRange[c] / 255.0f + dMin[c];
                }
                (void)ShowProgress(1);  // the operation always runs to its end
            });
        }
        // A failed line surfaces here, ahead of the commit, so an incomplete result is not
        // recorded.
        errors.Rethrow();
    }
    ShowProgressEnd();
    record.commit();
}
