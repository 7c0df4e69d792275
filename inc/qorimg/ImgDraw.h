// Line and text drawing in display colours, and the text rasteriser behind
// the text.
//
// A colour is a COLORREF (red in bits 0-7, green 8-15, blue 16-23). Channel
// value c (0..255) becomes LevelMin + (LevelMax - LevelMin) x c / 255 of
// its plane (in double, stored as float), so that a colour looks the same
// on screen whatever the image's range; a grey image takes the colour's
// lightness (min + max of the channels) / 2. Each operation records one
// history step ("draw_line", "draw_text").
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using COLORREF = std::uint32_t;

// The font fields that the drawing reads, by their Windows names. The face
// name is UTF-8; a negative height is the character height in pixels, a
// positive one the cell height (ascent plus descent), 0 a default of 16
// pixels of character height; a width of 0 keeps the face's proportions,
// another value is the average character width. Weight 0..1000 (400
// normal, 700 bold).
struct LOGFONTW {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::string lfFaceName;
};

namespace lumivex {

// One line of text rendered in monochrome through FreeType, with the face
// fontconfig chooses for the face name, weight and slant, and per character
// the first face of fontconfig's fallback list that has it.
class QORIMG_EXPORT TextRasterizer {
public:
    struct Bitmap {
        int cx = 0, cy = 0;
        // cx x cy bytes, top row first: 1 where the text is, 0 background.
        std::vector<std::uint8_t> ink;
    };
    // The line measured by its advances into cx (sum of advances) x cy (the
    // first face's ascent plus descent) and drawn with its baseline at the
    // ascent. No value when no face can be had or the text measures 0.
    static std::optional<Bitmap> Render(const std::string& text, const LOGFONTW& font);
    // The path of the face fontconfig gives first for the font; empty when
    // none.
    static std::string FacePath(const LOGFONTW& font);
    // Whether fontconfig knows a face holding the character.
    static bool HasFaceFor(char32_t c);
};

}  // namespace lumivex

// Draws a one-pixel line in place. Registered values: none.
class QORIMG_EXPORT CImgDrawLine : public CZylImage {
public:
    CImgDrawLine() = default;
    CImgDrawLine(const CImgDrawLine& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgDrawLine() override = default;

    // Both end points are drawn; pixels of the line outside the image are
    // skipped. Records "draw_line" (begin, end, channels). A memory error
    // while fetching a pixel passes to the caller, the record uncommitted.
    void Do(CPoint begin, CPoint end, COLORREF colour);

private:
    void DoColor(CPoint begin, CPoint end, COLORREF colour);
    void DoMono(CPoint begin, CPoint end, COLORREF colour);
    template <class Draw>
    void Raster(CPoint begin, CPoint end, Draw&& draw);
    void DrawPixel(int x, int y, float r, float g, float b);
    void DrawPixel(int x, int y, float v);
    static int ContinueLoop(int current, int end, int step) { return step < 0 ? current >= end : end >= current; }
};

// Renders a text into a coverage mask and blends it into a copy of the
// source at a position. Registers the enumerations "FontHeightUnit" and
// "FontWeight" when the library loads.
class QORIMG_EXPORT CImgDrawText : public CZylImage {
public:
    // The font height in character cells or in em.
    enum FontHeightUnit : std::int32_t { CELL = 0, EM = 1 };
    enum FontWeight : std::int32_t {
        DONTCARE = 0,
        THIN = 100,
        EXTRALIGHT = 200,
        LIGHT = 300,
        NORMAL = 400,
        MEDIUM = 500,
        SEMIBOLD = 600,
        BOLD = 700,
        EXTRABOLD = 800,
        HEAVY = 900
    };

    CImgDrawText() = default;
    CImgDrawText(const CImgDrawText& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgDrawText() override = default;

    // The destination arrives with the source's size and planes. In the
    // source's display scale the box whose top-left pixel is the position
    // becomes source x (1 - coverage) + colour x coverage (with antialias
    // the coverage of 2 x 2 supersamples: 0, 0.25 .. 1); outside it the
    // destination equals the source. 1 when drawn; 0, with nothing
    // recorded, without a memory manager, a source of another size, when no
    // face can be had, the text measures nothing, or memory runs out.
    int Do(CZylImage* source, CPoint position, const std::string& text, const LOGFONTW* font, COLORREF colour,
           int antialias);
};
