// What the file front's writers reach beyond FITS, TIFF and PNG, and how
// they ask the user for write options.
//
// FormatWriters holds the writers and format-text readers of the JPEG, GIF,
// BMP, SBIG and Mutoh libraries and the clipboard; each library installs
// its own when the program starts. An empty writer answers 17 (not
// supported), an empty text reader 0, an empty SBIG subtype 0 (not an SBIG
// image) and an empty SBIG check 1. A writer's last argument, not null, gets
// the system's cause of a failed write (errno; 0 where none is known), which
// the save's box names.
//
// FileWriteUi holds the save option dialogs and the conversion question
// (the Qt face qorios installs them). Each takes the values to show and gives
// the accepted ones back: 1 on OK, 0 on Cancel (values then untouched).
// Without a handler a dialog answers as if cancelled.
#pragma once

#include "qorios_core/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <functional>
#include <string>
#include <vector>

namespace lumivex {

struct FormatWriters {
    using Window = msg::WindowHandle;
    // image (8-bit), path, quality 10 to 100, progressive flag.
    std::function<int(CImage*, const std::string&, int quality, int progressive, Window, const char*, int* error)>
        writeJpeg;
    std::function<int(const std::string& format)> jpegProgressiveMode;
    // GIF kind as given (0 to 3 are the known ones).
    std::function<int(CImage*, const std::string&, int kind, Window, const char*, int* error)> writeGif;
    std::function<int(const std::string& format)> gifType;
    // Bits per pixel as given.
    std::function<int(CImage*, const std::string&, int bits, Window, const char*, int* error)> writeBmp;
    // SBIG: the subtype flag of an image's header (0 none), whether a
    // subtype goes with an extension (without its full stop), whether the
    // image can still be written as that subtype, and the compression flag
    // of a recorded format text. The subtype given to writeSbig carries the
    // compression request in its top bit.
    std::function<int(const CImage*)> sbigType;
    std::function<int(int subtype, const std::string& extension)> sbigIsType;
    std::function<int(const CImage*, int subtype)> sbigIsWritable;
    std::function<int(const std::string& format)> sbigCompression;
    std::function<int(CImage*, const std::string&, unsigned subtype, Window, const char*, int* error)> writeSbig;
    // Mutoh kind 1 MTF, 0 BIN; no progress.
    std::function<int(CImage*, const std::string&, int kind)> writeMutoh;
    // The image's 24-bit display bitmap onto the clipboard.
    std::function<int(CImage*, Window, const char*)> writeClipboard;
};

QORIOS_CORE_EXPORT void SetFormatWriters(FormatWriters writers);
QORIOS_CORE_EXPORT FormatWriters GetFormatWriters();

// What a save option dialog shows and gives back.
struct SaveFitsChoice {
    ImageDataType bitsPixel = DataTypeReal32;
};
struct SaveTiffChoice {
    int bitsPixel = 8;  // 8 or 16
    int compress = 0;   // 0 none, 1 LZW, 2 PackBits
    int byteOrder = 0;  // 0 Intel, 1 Motorola
};
struct SaveJpegChoice {
    int quality = 7;  // 1 to 10
    int progressive = 0;
};
struct SavePngChoice {
    int compression = 5;  // as the dialog shows it
    int interlace = 0;
    int bits16 = 0;  // 0 8 bits, 1 16 bits
};
struct SaveSbigChoice {
    std::string subtypeText;  // "ST-7" ...
    int compress = 0;
};

struct FileWriteUi {
    // The conversion question: 0 clip, 1 compress into the range, `choice`
    // the one shown first; `clipLosses` what clipping loses, each a line
    // the question shows.
    std::function<int(int& choice, const std::vector<std::string>& clipLosses)> askChangeBits;
    std::function<int(const CImage&, SaveFitsChoice&)> askSaveFits;
    std::function<int(SaveTiffChoice&)> askSaveTiff;
    std::function<int(SaveJpegChoice&)> askSaveJpeg;
    std::function<int(int& bits)> askSaveBmp;  // 8 or 24
    std::function<int(SavePngChoice&)> askSavePng;
    std::function<int(int& kind)> askSaveGif;  // 0 to 3
    std::function<int(SaveSbigChoice&)> askSaveSbig;
};

QORIOS_CORE_EXPORT void SetFileWriteUi(FileWriteUi ui);
QORIOS_CORE_EXPORT FileWriteUi GetFileWriteUi();

// The format texts recorded after a write.
QORIOS_CORE_EXPORT const char* JpegFormatText(int progressive);
// Null for a kind outside 0 to 3.
QORIOS_CORE_EXPORT const char* GifFormatText(int kind);
QORIOS_CORE_EXPORT const char* MutohFormatText(int kind);
QORIOS_CORE_EXPORT const char* BmpFormatText();
// The SBIG save dialog's text of a subtype flag.
QORIOS_CORE_EXPORT std::string SbigSubtypeText(int subtype);

// The data type that a source type stands for (0 -> 0; 1, 2, 4, 8 -> 8;
// 12, 14, 16 -> 16; 24, 32 -> 32; 64, -64 -> -64; -32 -> -32). Throws
// lumivex::CUnsupportedSourceTypeError for any other value.
QORIOS_CORE_EXPORT ImageDataType DataTypeOfSourceType(int sourceType);

}  // namespace lumivex
