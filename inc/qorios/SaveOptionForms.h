// What the save option dialogs hold, and the rules between their controls
// and the option values, without a toolkit (the Qt faces are in
// qorios/qt/SaveDialogs.h).
#pragma once

#include "qorios_core/Export.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumivex {

// The FITS dialog: bit radio 0..3 (8, 16, 32, 64 bits) and data kind 0
// integer, 1 real.
struct FitsSaveForm {
    int bitsIndex = 0;
    int dataKind = 0;
    // Which bit radios can be chosen (8, 16, 32, 64).
    bool enabled[4] = {true, true, true, true};
};

// The form of a FITS pixel type; the form unchanged for any other value.
QORIOS_CORE_EXPORT FitsSaveForm FitsFormOf(int bitsPixel, FitsSaveForm form = {});
// The enabling rule: 64 bits with integers becomes 32, 8 or 16 bits with
// reals becomes 32; 8 and 16 bits only for integers, 64 only for reals.
QORIOS_CORE_EXPORT void ApplyFitsEnabling(FitsSaveForm& form);
// The pixel type of a form, or nothing for a pair FITS cannot hold (the
// dialog then shows FitsFormRefusal and stays).
QORIOS_CORE_EXPORT std::optional<int> FitsBitsPixelOf(const FitsSaveForm& form);
QORIOS_CORE_EXPORT const char* FitsFormRefusal();

// The GIF list shows GIF89a, GIF89a interlaced, GIF87a, GIF87a interlaced.
QORIOS_CORE_EXPORT const char* GifListText(int item);
QORIOS_CORE_EXPORT int GifItemOfType(int type);  // 2 -> 0, 3 -> 1, 0 -> 2, any other -> 3
QORIOS_CORE_EXPORT int GifTypeOfItem(int item);  // 0 -> 2, 1 -> 3, 2 -> 0, 3 -> 1, none -> 2

// The TIFF dialog's indexes (compression combo, byte-order radio, bits radio).
struct TiffSaveIndexes {
    int compress = -1;
    int byteOrder = -1;
    int bits = -1;
};
QORIOS_CORE_EXPORT TiffSaveIndexes TiffIndexesOf(int bitsPixel, int compress, int byteOrder);
// bitsPixel 8 or 16, compress, byteOrder 0 or 1.
QORIOS_CORE_EXPORT void TiffValuesOf(const TiffSaveIndexes& indexes, int& bitsPixel, int& compress, int& byteOrder);
QORIOS_CORE_EXPORT const char* TiffCompressionText(int index);  // "無圧縮", "LZW圧縮", "Packbits圧縮"

// The edit beside a 1..10 slider: the value the slider follows, or nothing
// (not an unsigned number, or outside 1..10).
QORIOS_CORE_EXPORT std::optional<int> SliderValueOfEdit(std::string_view text);
// The JPEG dialog's check of its edit at OK: the quality, or the message
// to show (in `refusal`).
QORIOS_CORE_EXPORT std::optional<int> JpegQualityOf(std::string_view text, std::string& refusal);
// The PNG dialog's exchange of its edit: any integer (no range), or nothing
// for a text that is not one.
QORIOS_CORE_EXPORT std::optional<int> PngCompressionOf(std::string_view text);
// The framework's text when an integer cannot be read.
QORIOS_CORE_EXPORT const char* IntegerExchangeRefusal();

}  // namespace lumivex
