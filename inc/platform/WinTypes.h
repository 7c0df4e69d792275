// Small value types of the settings and window-placement interfaces.
//
// They keep the layout and the field names of the Windows structures they
// stand for (RECT, SIZE, POINT, LOGFONTW, WINDOWPLACEMENT, COLORREF), so that
// stored settings texts and the code that fills them read the same on every
// platform. Coordinates are screen pixels; a rectangle's right and bottom
// edges are exclusive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumivex {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int Width() const noexcept { return right - left; }
    constexpr int Height() const noexcept { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour as 0x00BBGGRR (red in the lowest byte).
using Colour = std::uint32_t;

constexpr Colour MakeColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}

// Face names are UTF-16 with room for 31 units and the terminating NUL.
inline constexpr std::size_t LF_FACESIZE = 32;

// A font description in the form of LOGFONTW.
struct LogFont {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[LF_FACESIZE] = {};

    // The face name up to its NUL (or the whole field when it has none).
    std::u16string_view FaceName() const noexcept {
        std::size_t n = 0;
        while (n < LF_FACESIZE && lfFaceName[n] != 0) ++n;
        return {lfFaceName, n};
    }

    // Copies at most LF_FACESIZE - 1 units and terminates the field; a
    // surrogate pair that would be split by the cut is left out whole.
    void SetFaceName(std::u16string_view name) noexcept {
        std::size_t n = name.size() < LF_FACESIZE - 1 ? name.size() : LF_FACESIZE - 1;
        if (n < name.size() && n > 0 && name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF) --n;
        std::size_t i = 0;
        for (; i < n; ++i) lfFaceName[i] = name[i];
        for (; i < LF_FACESIZE; ++i) lfFaceName[i] = 0;
    }

    friend bool operator==(const LogFont& a, const LogFont& b) noexcept {
        return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
               a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
               a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
               a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
               a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily && a.FaceName() == b.FaceName();
    }
};

// Show commands and placement flags of a top-level window.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr std::uint32_t WPF_SETMINPOSITION = 0x0001;
inline constexpr std::uint32_t WPF_RESTORETOMAXIMIZED = 0x0002;

// The placement of a top-level window in the form of WINDOWPLACEMENT.
struct WindowPlacement {
    std::uint32_t flags = 0;
    int showCmd = SW_SHOWNORMAL;
    Point ptMinPosition;
    Point ptMaxPosition;
    Rect rcNormalPosition;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

}  // namespace lumivex
