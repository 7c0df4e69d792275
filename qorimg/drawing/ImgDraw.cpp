// Line and text drawing.
#include "qorimg/ImgDraw.h"

#include "qorcim/EnumManager.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgLevels.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// The enumerations of the text's parameters, registered when the library
// loads so that replayed histories and scripts resolve their names.
const bool kFontEnums = [] {
    lumivex::EnumManager::define<CImgDrawText::FontHeightUnit>("FontHeightUnit")
        ->add("CELL", CImgDrawText::CELL)
        .add("EM", CImgDrawText::EM);
    lumivex::EnumManager::define<CImgDrawText::FontWeight>("FontWeight")
        ->add("DONTCARE", CImgDrawText::DONTCARE)
        .add("THIN", CImgDrawText::THIN)
        .add("EXTRALIGHT", CImgDrawText::EXTRALIGHT)
        .add("LIGHT", CImgDrawText::LIGHT)
        .add("NORMAL", CImgDrawText::NORMAL)
        .add("MEDIUM", CImgDrawText::MEDIUM)
        .add("SEMIBOLD", CImgDrawText::SEMIBOLD)
        .add("BOLD", CImgDrawText::BOLD)
        .add("EXTRABOLD", CImgDrawText::EXTRABOLD)
        .add("HEAVY", CImgDrawText::HEAVY);
    return true;
}();

int Red(COLORREF c) { return int(c & 0xFF); }
int Green(COLORREF c) { return int((c >> 8) & 0xFF); }
int Blue(COLORREF c) { return int((c >> 16) & 0xFF); }

float LevelValue(const CZylImage& im, int plane, int c) {
    return float(im.GetLevelMin(plane) + (im.GetLevelMax(plane) - im.GetLevelMin(plane)) * c / 255.0);
}

double Lightness(COLORREF c) {
    const int lo = std::min({Red(c), Green(c), Blue(c)}), hi = std::max({Red(c), Green(c), Blue(c)});
    return (lo + hi) * 0.5;
}

// The two-image composite at a whole-pixel shift without rotation, each
// image through its planes' display levels (0..255) and the result back
// through the first image's levels. `out` takes the result's pixels inside
// the second image's box only: beyond it the composite gives the first
// image's pixels again, but after the display-scale round trip, which may
// move a value by a rounding step. `out` keeps its own history: the
// composite's step lands on a scratch image, so that the drawing leaves one
// step of its own. False when the composite cannot be carried out or memory
// runs out, and for what the composite refuses without a word (pixels
// other than 32-bit float, plane counts other than 1 and 3), which would
// otherwise paste its untouched zeros.
bool Composite(CZylImage& out, CZylImage& first, CZylImage& second, int shiftX, int shiftY,
               CImgComposit::Method method) {
    if (out.GetWidth() != first.GetWidth() || out.GetHeight() != first.GetHeight() ||
        out.GetPlanes() != first.GetPlanes() || !second.GetVmImage())
        return false;
    for (const CZylImage* image : {&first, &second})
        if (image->GetBitsPixel() != DataTypeReal32 || (image->GetPlanes() != 1 && image->GetPlanes() != 3))
            return false;
    CImgComposit result;
    if (!result.Create(first) || !result.GetVmImage()) return false;
    result.Do(&first, &second, shiftX, shiftY, 0.0, 0, method, CInterp::NEAREST, 1);
    const CRect box{shiftX, shiftY, shiftX + second.GetWidth(), shiftY + second.GetHeight()};
    out.Paste(&result, &box);
    return true;
}

// The source's pixels into the destination of its shape (both float), the
// destination's history left as it is.
void CopyPixels(CZylImage& out, CZylImage& in) {
    const int w = out.GetWidth();
    for (int p = 0; p < out.GetPlanes(); ++p)
        for (int y = 0; y < out.GetHeight(); ++y) {
            CVmImage::AutoReleaseHandle sp = in.ScopedHandle(), dp = out.ScopedHandle();
            const float* s = in.GetImageAdr(0, y, p, CZylImage::ModeReadLock, sp);
            float* d = out.GetImageAdr(0, y, p, CZylImage::ModeLock, dp);
            std::memcpy(d, s, std::size_t(w) * sizeof(float));
        }
}

}  // namespace

// --- Lines ---

void CImgDrawLine::Do(CPoint begin, CPoint end, COLORREF colour) {
    lumivex::ImageParameters params;
    params.set("begin_x", std::int32_t(begin.x));
    params.set("begin_y", std::int32_t(begin.y));
    params.set("end_x", std::int32_t(end.x));
    params.set("end_y", std::int32_t(end.y));
    params.set("red", std::int32_t(Red(colour)));
    params.set("green", std::int32_t(Green(colour)));
    params.set("blue", std::int32_t(Blue(colour)));
    auto record = InplaceProcessingScope("draw_line", params);
    if (IsColor())
        DoColor(begin, end, colour);
    else
        DoMono(begin, end, colour);
    record.commit();
}

void CImgDrawLine::DoColor(CPoint begin, CPoint end, COLORREF colour) {
    const int planes = GetPlanes();
    const float r = LevelValue(*this, 0, Red(colour));
    const float g = planes > 1 ? LevelValue(*this, 1, Green(colour)) : r;
    const float b = planes > 2 ? LevelValue(*this, 2, Blue(colour)) : r;
    Raster(begin, end, [&](int x, int y) { DrawPixel(x, y, r, g, b); });
}

void CImgDrawLine::DoMono(CPoint begin, CPoint end, COLORREF colour) {
    const float l = float(Lightness(colour));
    const float v = float(double(l / 255.0f) * (GetLevelMax(0) - GetLevelMin(0)) + GetLevelMin(0));
    Raster(begin, end, [&](int x, int y) { DrawPixel(x, y, v); });
}

template <class Draw>
void CImgDrawLine::Raster(CPoint begin, CPoint end, Draw&& draw) {
    const int x1 = begin.x, y1 = begin.y, x2 = end.x, y2 = end.y;
    if (x1 == x2) {
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) draw(x1, y);
        return;
    }
    if (y1 == y2) {
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) draw(x, y1);
        return;
    }
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    int x = x1, y = y1;
    if (dx < dy) {
        int e = 2 * dx - dy;
        while (ContinueLoop(y, y2, sy)) {
            draw(x, y);
            if (e >= 0) {
                x += sx;
                e += 2 * dx - 2 * dy;
            } else {
                e += 2 * dx;
            }
            y += sy;
        }
    } else {
        int e = 2 * dy - dx;
        while (ContinueLoop(x, x2, sx)) {
            draw(x, y);
            x += sx;
            if (e >= 0) {
                y += sy;
                e += 2 * dy - 2 * dx;
            } else {
                e += 2 * dy;
            }
        }
    }
}

void CImgDrawLine::DrawPixel(int x, int y, float r, float g, float b) {
    // End points from scripts or replayed histories may lie outside.
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    const float v[3] = {r, g, b};
    for (int p = 0; p < std::min(GetPlanes(), 3); ++p) SetPixelGrayRaw(x, y, v[p], p);
}

void CImgDrawLine::DrawPixel(int x, int y, float v) {
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    SetPixelGrayRaw(x, y, v, 0);
}

// --- Text ---

int CImgDrawText::Do(CZylImage* source, CPoint position, const std::string& text, const LOGFONTW* font, COLORREF colour,
                     int antialias) {
    (void)kFontEnums;
    if (!source || !font || !source->GetVmImage() || !GetVmImage() || source->GetWidth() != GetWidth() ||
        source->GetHeight() != GetHeight() || source->GetPlanes() != GetPlanes())
        return 0;
    lumivex::ImageParameters params;
    params.set("x", std::int32_t(position.x));
    params.set("y", std::int32_t(position.y));
    params.set("text", text);
    params.set("red", std::int32_t(Red(colour)));
    params.set("green", std::int32_t(Green(colour)));
    params.set("blue", std::int32_t(Blue(colour)));
    params.set("font_name", font->lfFaceName);
    params.set("font_height", std::int32_t(std::abs(font->lfHeight)));
    if (font->lfHeight > 0) params.set("font_height_unit", CELL);
    // A weight without a registered name would be written as an enumeration
    // value with an empty name, which no script can read back: it is left
    // out, and a replay takes the face's default weight.
    if (!lumivex::EnumManager::to_string(FontWeight(font->lfWeight)).empty())
        params.set("font_weight", FontWeight(font->lfWeight));
    if (font->lfItalic) params.set("italic", true);
    params.set("antialias", antialias != 0);
    auto record = UnaryProcessingScope("draw_text", source, params);

    const int n = antialias ? 2 : 1;
    const std::shared_ptr<CVmManager> manager = VmManager();
    if (!manager) return 0;
    LOGFONTW scaled = *font;
    scaled.lfHeight *= n;
    scaled.lfWidth *= n;
    const auto bitmap = lumivex::TextRasterizer::Render(text, scaled);
    if (!bitmap || bitmap->cx / n < 1 || bitmap->cy / n < 1) return 0;
    try {
        const int mw = bitmap->cx / n, mh = bitmap->cy / n;
        auto ink = [&](int x, int y) { return bitmap->ink[std::size_t(y) * std::size_t(bitmap->cx) + x] != 0; };
        CZylImage mask(manager, DataTypeReal32, mw, mh, 1, 1.0, 0.0, 1);
        // The background fraction of each mask pixel.
        for (int y = 0; y < mh; ++y) {
            CVmImage::AutoReleaseHandle pin = mask.ScopedHandle();
            float* m = mask.GetImageAdr(0, y, 0, ModeLock, pin);
            for (int x = 0; x < mw; ++x) {
                if (n == 1) {
                    m[x] = ink(x, y) ? 0.0f : 1.0f;
                    continue;
                }
                const int background =
                    !ink(2 * x, 2 * y) + !ink(2 * x + 1, 2 * y) + !ink(2 * x, 2 * y + 1) + !ink(2 * x + 1, 2 * y + 1);
                m[x] = 0.25f * float(background);
            }
        }
        mask.SetLevel(0, 0.0, 1.0);
        // The text lies over the source: the pixels outside its box are the
        // source's too, whatever the destination held.
        if (source != this && source->GetBitsPixel() == DataTypeReal32 && GetBitsPixel() == DataTypeReal32)
            CopyPixels(*this, *source);
        // Cut the text out of the source, then add the colour by coverage.
        if (!Composite(*this, *source, mask, position.x, position.y, CImgComposit::MUL)) return 0;
        for (int y = 0; y < mh; ++y) {
            CVmImage::AutoReleaseHandle pin = mask.ScopedHandle();
            float* m = mask.GetImageAdr(0, y, 0, ModeLock, pin);
            for (int x = 0; x < mw; ++x) m[x] = 1.0f - m[x];
        }
        if (!IsColor()) {
            CZylImage copy(mask);
            if (!copy.GetVmImage()) return 0;
            CImgCalculation::Run(mask, Lightness(colour) / 255.0, CImgCalculation::MUL, 0, &copy, nullptr, 0);
            if (!Composite(*this, *this, mask, position.x, position.y, CImgComposit::ADD)) return 0;
        } else {
            CZylImage tint(manager, DataTypeReal32, mw, mh, 3, 1.0, 0.0, 1);
            const float k[3] = {float(Red(colour) / 255.0), float(Green(colour) / 255.0), float(Blue(colour) / 255.0)};
            for (int p = 0; p < 3; ++p) {
                for (int y = 0; y < mh; ++y) {
                    CVmImage::AutoReleaseHandle mp = mask.ScopedHandle(), tp = tint.ScopedHandle();
                    const float* m = mask.GetImageAdr(0, y, 0, ModeReadLock, mp);
                    float* t = tint.GetImageAdr(0, y, p, ModeLock, tp);
                    for (int x = 0; x < mw; ++x) t[x] = k[p] * m[x];
                }
                tint.SetLevel(p, 0.0, 1.0);
            }
            if (!Composite(*this, *this, tint, position.x, position.y, CImgComposit::ADD)) return 0;
        }
    } catch (const std::bad_alloc&) {
        // The store's allocation error is one too.
        return 0;
    }
    record.commit();
    return 1;
}
