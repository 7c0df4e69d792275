// The PNG reader and writer (library qorpng, over libpng).
//
// CPng reads a PNG file into a CImage and writes 8 or 16-bit PNG files.
// Every member is static and returns a file-I/O result code: 0 success, 2
// the file cannot be created, 3 cannot be opened, 4 the data cannot be read
// (damaged or truncated), 5 a failed write or bad options, 6 no memory, 7 an
// invalid header. A damaged file ends in a code, never in a crash: libpng's
// errors end the call through its error handler, and the declared size is
// checked (through lumivex::CheckedImageBytes, allowing for deflate's
// largest ratio) before anything is allocated.
//
// Pixels: grey becomes one plane, RGB and palettes three; alpha is dropped;
// grey below 8 bits is scaled to 8 bits; 8 and 16-bit samples keep their
// depth (types 8 and 16, unsigned). Image line 0 is the file's first row.
//
// The format text recorded in the image ("PNG 16-bit Adam7") names the bit
// depth and the interlace; GetInterlaceMode reads it back.
//
// Writes go to a new file in the target's folder that replaces the target
// only when everything was written; on failure the target stays as it was.
//
// Progress goes to the target window as WM_PROGRESS (none for a null one).
#pragma once

#include "qorpng/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>
#include <string>

class QORPNG_EXPORT CPng {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // The whole image, recorded as "open_png".
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  WindowHandle target = {}, const char* caption = nullptr);
    // Size, planes and pixel type, without pixels.
    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle target = {},
                                        const char* caption = nullptr);
    // What a file holds that Read drops: an alpha channel or the
    // transparency of a tRNS chunk. A save over the file keeps neither.
    struct Extras {
        bool transparency = false;
    };
    [[nodiscard]] static int ReadExtras(const std::filesystem::path& path, Extras& extras);
    // Compression level 0 to 9, interlace flag (Adam7), bits per sample 8 or
    // 16; one or three planes. Physical values are written rounded and
    // clamped to 0 ... 2^bits - 1. `error`, when given, gets the system's
    // cause of a failed write (errno; 0 where none is known, and after a
    // success).
    [[nodiscard]] static int Write(CImage* image, const std::filesystem::path& path, int compressionLevel,
                                   int interlace, int bitsPerSample, WindowHandle target = {},
                                   const char* caption = nullptr, int* error = nullptr);

    static std::string GetFileFormatString(int bitsPerSample, int interlace);
    // 1 when the format text names an interlaced file.
    static int GetInterlaceMode(const std::string& format);
};
