// One line of text in monochrome through fontconfig and FreeType.
#include "qorimg/ImgDraw.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumivex {

namespace {

// fontconfig's configuration is shared by the process; its queries are
// made under one lock.
std::mutex& FontconfigLock() {
    // A function-local static is built on first use, and C++ makes that initialisation
    // thread-safe.
    static std::mutex m;
    return m;
}

// UTF-8 to code points; a malformed sequence gives U+FFFD for its first
// byte.
std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of continuation bytes, and -1 marks a byte
        // that cannot start a sequence. C3 A9 has n = 1 and c = 3, and the loop makes it 3 * 64 +
        // 0x29 = 0xE9.
        int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = n >= 0 && i + std::size_t(n) < s.size() + (n == 0 ? 1 : 0);
        for (int k = 1; ok && k <= n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + std::size_t(k)]);
            ok = (t >> 6) == 2;
            c = (c << 6) | (t & 0x3F);
        }
        // A four-byte form can encode up to 0x1FFFFF, hence the range test. Only one byte is
        // skipped, so a text ending in the cut sequence E2 82 yields two U+FFFD.
        if (!ok || c > 0x10FFFF) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += std::size_t(n) + 1;
    }
    return out;
}

struct FaceFile {
    std::string path;
    int index = 0;
    // Valid only while the FontList that filled it lives; path, by contrast, is a copy.
    FcCharSet* charset = nullptr;  // owned by the font set
};

// The faces fontconfig sorts for the font, best first (per-character
// fallback walks them in order).
class FontList {
public:
    // Builds a pattern from the font, lets fontconfig complete it and keeps the sorted result. Any
    // early return leaves faces_ empty, which callers must test before taking the first face.
    explicit FontList(const LOGFONTW& font) {
        const std::lock_guard<std::mutex> lock(FontconfigLock());
        if (!FcInit()) return;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return;
        if (!font.lfFaceName.empty())
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.lfFaceName.c_str()));
        // The font's weight is on the OpenType scale and fontconfig has its own, where 400 becomes
        // 80. A weight of zero or less adds nothing, which leaves the choice to the substitutions
        // below.
        if (font.lfWeight > 0)
            FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(font.lfWeight, 1, 1000)));
        FcPatternAddInteger(pattern, FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Both substitutions must run before the sort, the configuration's rules first, so that
        // the defaults fill only what is still unset.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // The third argument trims the list: faces that add no characters beyond those of better
        // matches are dropped.
        set_ = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
        if (!set_) return;
        for (int i = 0; i < set_->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            FcCharSet* charset = nullptr;
            // A pattern without a file cannot be opened, so it is skipped. A missing index stays
            // 0, and a missing charset stays null, which FaceFor passes over.
            if (FcPatternGetString(set_->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(set_->fonts[i], FC_INDEX, 0, &index);
            FcPatternGetCharSet(set_->fonts[i], FC_CHARSET, 0, &charset);
            faces_.push_back(FaceFile{reinterpret_cast<const char*>(file), index, charset});
        }
    }
    ~FontList() {
        if (set_) FcFontSetDestroy(set_);
    }
    FontList(const FontList&) = delete;
    FontList& operator=(const FontList&) = delete;

    const std::vector<FaceFile>& Faces() const noexcept { return faces_; }
    // The first face that has the character; the first face otherwise.
    int FaceFor(char32_t c) const {
        for (std::size_t i = 0; i < faces_.size(); ++i)
            if (faces_[i].charset && FcCharSetHasChar(faces_[i].charset, c)) return int(i);
        // Index 0 is valid only for a non-empty list; Render returns before this when there are no
        // faces.
        return 0;
    }

private:
    FcFontSet* set_ = nullptr;
    std::vector<FaceFile> faces_;
};

// FreeType's library and the faces opened for one rendering.
class Faces {
public:
    Faces() { ok_ = FT_Init_FreeType(&library_) == 0; }
    ~Faces() {
        // Faces belong to the library, so they are released before it. Null entries stand for
        // files that failed to open.
        for (auto& f : faces_)
            if (f.second) FT_Done_Face(f.second);
        if (ok_) FT_Done_FreeType(library_);
    }
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;
    FT_Face Open(const FaceFile& file) {
        if (!ok_) return nullptr;
        // One collection file can hold several faces, so the index is part of the key.
        const auto key = file.path + "#" + std::to_string(file.index);
        auto it = faces_.find(key);
        if (it != faces_.end()) return it->second;
        FT_Face face = nullptr;
        if (FT_New_Face(library_, file.path.c_str(), file.index, &face) != 0) face = nullptr;
        // A failure is stored too, as null, so that a bad file is tried once and not again for
        // each character.
        faces_[key] = face;
        return face;
    }

private:
    FT_Library library_ = nullptr;
    bool ok_ = false;
    std::map<std::string, FT_Face> faces_;
};

// The pixel sizes of the em square for the font on this face: a negative
// height is the character (em) height, a positive one the cell (ascent
// plus descent); a width is the average character width.
void SetSize(FT_Face face, const LOGFONTW& font) {
    double em = 16.0;
    if (font.lfHeight < 0) em = -double(font.lfHeight);
    if (font.lfHeight > 0) {
        const double cell = double(face->ascender - face->descender);
        // Scales the em so that ascent plus descent fill the height. With ascender 1900, descender
        // -500 and 2048 units per em, a height of 24 gives 24 * 2048 / 2400 = 20.48 pixels.
        em = cell > 0 ? font.lfHeight * double(face->units_per_EM) / cell : font.lfHeight;
    }
    double emX = em;
    if (font.lfWidth > 0) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const double avg = os2 && os2->xAvgCharWidth > 0 ? double(os2->xAvgCharWidth) : face->units_per_EM * 0.5;
        // The same scaling across: a width of 10 on a face with an average of 1024 units and an em
        // of 2048 gives 20 pixels.
        emX = font.lfWidth * double(face->units_per_EM) / avg;
    }
    // Sizes are in 1/64 point, and at 72 dpi a point is one pixel. The floor of 1.0 keeps tiny
    // requests from becoming a zero size, which FreeType treats as unset.
    const auto x = FT_F26Dot6(std::lround(std::max(emX, 1.0) * 64.0));
    const auto y = FT_F26Dot6(std::lround(std::max(em, 1.0) * 64.0));
    (void)FT_Set_Char_Size(face, x, y, 72, 72);  // a failed size keeps the face's own, drawn still
}

}  // namespace

std::string TextRasterizer::FacePath(const LOGFONTW& font) {
    FontList list(font);
    return list.Faces().empty() ? std::string() : list.Faces().front().path;
}

bool TextRasterizer::HasFaceFor(char32_t c) {
    LOGFONTW font;
    FontList list(font);
    // Asks the charsets directly instead of FaceFor, whose 0 can also mean that no face has the
    // character.
    for (const FaceFile& f : list.Faces())
        if (f.charset && FcCharSetHasChar(f.charset, c)) return true;
    return false;
}

std::optional<TextRasterizer::Bitmap> TextRasterizer::Render(const std::string& text, const LOGFONTW& font) {
    FontList list(font);
    if (list.Faces().empty()) return std::nullopt;
    Faces faces;
    FT_Face primary = faces.Open(list.Faces().front());
    if (!primary) return std::nullopt;
    SetSize(primary, font);
    // Read after SetSize, since the metrics follow the current size. The primary face alone sets
    // the line's height and baseline, also for glyphs from fallback faces.
    const int ascent = int(primary->size->metrics.ascender >> 6);
    const int descent = int((-primary->size->metrics.descender) >> 6);
    const std::u32string chars = Decode(text);

    // Measure: the sum of the advances, each in whole pixels.
    struct Glyph {
        // Borrowed from the Faces object, which must outlive the glyph list.
        FT_Face face;
        FT_UInt index;
        int advance;
    };
    std::vector<Glyph> glyphs;
    long width = 0;
    for (char32_t c : chars) {
        FT_Face face = faces.Open(list.Faces()[std::size_t(list.FaceFor(c))]);
        // A fallback file that cannot be opened leaves the character to the primary face, at worst
        // as its missing-glyph shape.
        if (!face) face = primary;
        if (face != primary) SetSize(face, font);
        const FT_UInt index = FT_Get_Char_Index(face, c);
        int advance = 0;
        // Advances are in 1/64 pixel and are rounded: 672, or 10.5 pixels, becomes 11. A glyph
        // that fails to load keeps 0 but stays in the list.
        if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) == 0) advance = int((face->glyph->advance.x + 32) >> 6);
        glyphs.push_back(Glyph{face, index, advance});
        width += advance;
    }
    const int cy = ascent + descent;
    // Empty text ends here with width 0. The upper limit is 1048576 pixels and also keeps the
    // conversion to int in range.
    if (width <= 0 || cy <= 0 || width > 1 << 20) return std::nullopt;
    Bitmap out;
    out.cx = int(width);
    out.cy = cy;
    out.ink.assign(std::size_t(out.cx) * std::size_t(out.cy), 0);
    int pen = 0;
    for (const Glyph& g : glyphs) {
        // Loaded again because a face has a single glyph slot, which each load overwrites.
        if (FT_Load_Glyph(g.face, g.index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
            const FT_Bitmap& b = g.face->glyph->bitmap;
            // The baseline lies at row ascent, and bitmap_top counts upwards from it: with ascent
            // 15 and bitmap_top 12 the glyph starts at row 3.
            const int left = pen + g.face->glyph->bitmap_left, top = ascent - g.face->glyph->bitmap_top;
            for (unsigned r = 0; r < b.rows; ++r)
                for (unsigned c = 0; c < b.width; ++c) {
                    // The pitch can be negative, so the row number is made signed first; an
                    // unsigned product would lose the sign.
                    const unsigned char* row = b.buffer + std::ptrdiff_t(r) * b.pitch;
                    const bool on =
                        b.pixel_mode == FT_PIXEL_MODE_MONO ? (row[c >> 3] >> (7 - (c & 7))) & 1 : row[c] >= 128;
                    const int x = left + int(c), y = top + int(r);
                    // Glyphs may reach past their advance or, from a fallback face, past the
                    // line's height; those pixels are cut off.
                    if (on && x >= 0 && x < out.cx && y >= 0 && y < out.cy)
                        out.ink[std::size_t(y) * std::size_t(out.cx) + std::size_t(x)] = 1;
                }
        }
        pen += g.advance;
    }
    return out;
}

}  // namespace lumivex
