// The rules of the save option dialogs.
#include "qorios/SaveOptionForms.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace lumivex {

namespace {

// Empty text fails, as do signs and blanks.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Leading blanks aside, as the framework reads numbers from an edit.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

// Negative sizes are the real formats: -32 gives index 2 with kind 1. A size outside the five
// leaves the given form unchanged.
FitsSaveForm FitsFormOf(int bitsPixel, FitsSaveForm form) {
    switch (bitsPixel) {
        case 8: form.bitsIndex = 0, form.dataKind = 0; break;
        case 16: form.bitsIndex = 1, form.dataKind = 0; break;
        case 32: form.bitsIndex = 2, form.dataKind = 0; break;
        case -32: form.bitsIndex = 2, form.dataKind = 1; break;
        case -64: form.bitsIndex = 3, form.dataKind = 1; break;
        default: break;
    }
    return form;
}

// Moves the selection off a size the data kind lacks before setting the flags, so that the
// selected size is an enabled one: integer with index 3 and real with index 0 or 1 all land on
// index 2, which both kinds have.
void ApplyFitsEnabling(FitsSaveForm& form) {
    const bool real = form.dataKind == 1;
    if (!real && form.bitsIndex == 3) form.bitsIndex = 2;
    if (real && (form.bitsIndex == 0 || form.bitsIndex == 1)) form.bitsIndex = 2;
    form.enabled[0] = form.enabled[1] = !real;
    form.enabled[2] = true;
    form.enabled[3] = real;
}

// Reverse of FitsFormOf, without the correction made by ApplyFitsEnabling: real with index 1 gives
// nullopt. An index outside 1 to 3 counts as 0.
std::optional<int> FitsBitsPixelOf(const FitsSaveForm& form) {
    const bool real = form.dataKind == 1;
    const int index = form.bitsIndex >= 1 && form.bitsIndex <= 3 ? form.bitsIndex : 0;
    if (real) {
        if (index < 2) return std::nullopt;
        return index == 2 ? -32 : -64;
    }
    if (index == 3) return std::nullopt;
    static const int kBits[] = {8, 16, 32};
    return kBits[index];
}

const char* FitsFormRefusal() { return "保存できるFITS形式は整数8/16/32ビット、および実数32/64ビットです。"; }

const char* GifListText(int item) {
    static const char* const texts[] = {"GIF89a", "GIF89a インターレース", "GIF87a", "GIF87a インターレース"};
    return item >= 0 && item < 4 ? texts[item] : "";
}

// Maps a type to its list position, and GifTypeOfItem maps it back: type 2 is item 0, type 3 item
// 1, type 0 item 2. Unknown types fall to item 3, whereas unknown items fall to type 2.
int GifItemOfType(int type) { return type == 2 ? 0 : type == 3 ? 1 : type == 0 ? 2 : 3; }

int GifTypeOfItem(int item) {
    switch (item) {
        case 1: return 3;
        case 2: return 0;
        case 3: return 1;
        default: return 2;
    }
}

// Only 8 bits gives index 0; another depth becomes index 1, which TiffValuesOf returns as 16.
TiffSaveIndexes TiffIndexesOf(int bitsPixel, int compress, int byteOrder) {
    return {compress, byteOrder ? 1 : 0, bitsPixel != 8 ? 1 : 0};
}

void TiffValuesOf(const TiffSaveIndexes& indexes, int& bitsPixel, int& compress, int& byteOrder) {
    compress = indexes.compress;
    byteOrder = indexes.byteOrder ? 1 : 0;
    bitsPixel = indexes.bits ? 16 : 8;
}

const char* TiffCompressionText(int index) {
    static const char* const texts[] = {"無圧縮", "LZW圧縮", "Packbits圧縮"};
    return index >= 0 && index < 3 ? texts[index] : "";
}

std::optional<int> SliderValueOfEdit(std::string_view text) {
    text = Trimmed(text);
    // At most nine digits pass, so the conversion below cannot overflow an int.
    if (!AllDigits(text) || text.size() > 9) return std::nullopt;
    int v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    if (v < 1 || v > 10) return std::nullopt;
    return v;
}

// Blanks are not trimmed here, unlike in SliderValueOfEdit, so " 7" is refused as no integer.
// refusal is set only on failure.
std::optional<int> JpegQualityOf(std::string_view text, std::string& refusal) {
    if (!AllDigits(text)) {
        refusal = "画質は整数(1～10)で入力してください。";
        return std::nullopt;
    }
    // Text longer than nine digits keeps INT_MAX and so gets the range message.
    int v = INT_MAX;
    if (text.size() <= 9) std::from_chars(text.data(), text.data() + text.size(), v);
    if (v < 1 || v > 10) {
        refusal = "画質には1から10の値を入力してください。10で最高画質になります。";
        return std::nullopt;
    }
    return v;
}

// Takes a minus sign and sets no range of its own. The whole trimmed text must be consumed, so
// "5x" gives nullopt, as empty or overflowing text does.
std::optional<int> PngCompressionOf(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return std::nullopt;
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

const char* IntegerExchangeRefusal() { return "整数を入力してください。"; }

}  // namespace lumivex
