// The JPEG reader and writer (library qorjpg, over libjpeg-turbo, API 6.2).
//
// CJpeg reads baseline and progressive JPEG files and JPEG data held in
// memory into an 8-bit CImage: grey gives one plane, colour three (red,
// green, blue); CMYK and YCCK become RGB, their samples taken as inverted
// when the file carries the Adobe marker. Image line 0 is the file's first
// row: the Exif orientation is not applied, the sensor's orientation is kept.
//
// Every member is static and returns a file-I/O result code: 0 success, 2
// the file cannot be created, 3 cannot be opened, 4 the data cannot be read
// (damaged, or ending before the image does), 5 a failed write or bad
// options, 6 no memory, 7 an invalid header. libjpeg's errors end the call
// through its error handler, never the process; the declared size is checked
// (through lumivex::CheckedImageBytes, allowing for the codec's largest
// ratio) before anything is allocated.
//
// The format text recorded in the image is the writers' "JPEG" or "JPEG
// (プログレッシブ)"; GetProgressiveMode reads it back.
//
// Writes go to a new file in the target's folder that replaces the target
// only when everything was written; on failure the target stays as it was.
//
// Progress goes to the target window as WM_PROGRESS (none for a null one).
#pragma once

#include "qorjpg/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class QORJPG_EXPORT CJpeg {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // The whole image, recorded as "open_jpeg"; the Exif cards are read too.
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  WindowHandle target = {}, const char* caption = nullptr);
    // Size and planes without pixels, and the Exif cards. `progressive`, when
    // not null, is 1 for a progressive file, else 0.
    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, int* progressive = nullptr,
                                        WindowHandle target = {}, const char* caption = nullptr);
    // A reduced preview: with `cullRatio` 0 `cullStdWidth` is the wanted
    // width in pixels, else a scale factor below 1; every r-th pixel of every
    // r-th row, r = width / wanted width or 1 / factor, cut to an integer. A
    // width of 0 (or one that asks for no reduction) reads the whole image.
    // The codec scales by the largest of 1/2, 1/4 and 1/8 not beyond 1/r and
    // the rest is point-thinned. Records nothing.
    [[nodiscard]] static int ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                           int cullRatio, double cullStdWidth, WindowHandle target = {},
                                           const char* caption = nullptr);
    // A JPEG of `size` bytes at `data` (an embedded preview); records
    // nothing and names no file.
    [[nodiscard]] static int ReadMemory(const ManagerPtr& manager, CImage* image, const std::uint8_t* data,
                                        std::size_t size, WindowHandle target = {}, const char* caption = nullptr);
    // An 8-bit image of one or three planes, its stored bytes; quality 0 to
    // 100 on libjpeg's scale (tables limited to baseline values), the
    // progressive flag giving libjpeg's simple progression. When the image
    // came from a JPEG file with an Exif orientation and no step of its
    // history since the open turned or mirrored it, the file gets that
    // orientation in an Exif segment of its own, so that other viewers turn
    // the unturned rows as they turned the original's. `error`, when given,
    // gets the system's cause of a failed write (errno; 0 where none is
    // known, and after a success).
    [[nodiscard]] static int Write(CImage* image, const std::filesystem::path& path, int quality, int progressive,
                                   WindowHandle target = {}, const char* caption = nullptr, int* error = nullptr);

    // 1 when a recorded format text names a progressive file.
    static int GetProgressiveMode(const std::string& format);
};

namespace lumivex::jpeg {

// Registers the reader of type 8 (".jpg", ".jpeg") with the file front and
// installs the JPEG writer and format-text reader in its FormatWriters. The
// program calls it once at start-up, before any file is read or written.
QORJPG_EXPORT void RegisterJpegLibrary();

}  // namespace lumivex::jpeg
