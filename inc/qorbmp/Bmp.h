// The Windows bitmap reader and writer (library qorbmp, our own code).
//
// CBmp reads ".bmp" files (the 14-byte "BM" file header in front of a packed
// bitmap) and packed bitmaps without it (".dib") into an 8-bit CImage: one
// grey plane when every colour of the bitmap is grey, else red, green and
// blue, image line 0 the picture's top line. 1, 4 and 8-bit palettes, 16-bit
// (5-5-5, or 5-6-5 and 4-4-4 bit fields), 24 and 32-bit bitmaps, bottom-up
// and top-down, and 8 and 4-bit run-length data are read.
//
// Every member is static and returns a file-I/O result code: 0 success, 2
// the file cannot be created, 3 cannot be opened, 4 the data cannot be read
// (the rows do not fit the file), 5 a failed write or bad options, 6 no
// memory (or no bitmap of the image), 7 an invalid header, 17 a kind of
// bitmap this reader does not take (the 12-byte core header, JPEG or PNG
// payloads, colour masks other than the standard ones). Every field of the
// headers is checked before it is used and the declared size is checked
// (through lumivex::CheckedImageBytes) before anything is allocated.
//
// The format text recorded in the image is string 4001 "BMP (無圧縮)" or
// 4002 "BMP (RLE圧縮)" by the file's compression; the source type is 8 for
// one plane and 24 for three, the two depths Write takes, so that a save "as
// read" keeps the depth.
//
// Writes go to a new file in the target's folder that replaces the target
// only when everything was written; on failure the target stays as it was.
//
// Progress goes to the target window as WM_PROGRESS (none for a null one).
#pragma once

#include "qorbmp/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>
#include <string>

class CZylImage;

class QORBMP_EXPORT CBmp {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // The whole bitmap, recorded as "open_bmp".
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  WindowHandle target = {}, const char* caption = nullptr);
    // Size and type without pixels. The planes are those of the palette's
    // colours for palette bitmaps and 3 for the others (whose pixels would
    // have to be read to tell grey from colour).
    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle target = {},
                                        const char* caption = nullptr);
    // An uncompressed bitmap of image->GetDib(bitsPixel): 8 bits (a grey
    // table for one plane, the quantised palette for colour) or 24; any
    // other count gives 6. Progress 10, 50 and 100 percent. `error`, when
    // given, gets the system's cause of a failed write (errno; 0 where none
    // is known, and after a success).
    [[nodiscard]] static int Write(CZylImage* image, const std::filesystem::path& path, int bitsPixel,
                                   WindowHandle target = {}, const char* caption = nullptr, int* error = nullptr);
};

namespace lumivex::bmp {

// The library's string table: 4001 "BMP (無圧縮)", 4002 "BMP (RLE圧縮)"; the
// empty text for any other id.
QORBMP_EXPORT const std::string& LoadString(int id);

// Registers the reader of the bitmap types (1 ".bmp", 2 ".dib") with the file
// front and installs the BMP writer in its FormatWriters. The program calls
// it once at start-up, before any file is read or written.
QORBMP_EXPORT void RegisterBmpLibrary();

}  // namespace lumivex::bmp
