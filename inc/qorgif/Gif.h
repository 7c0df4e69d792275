// The GIF reader and writer (library qorgif, over giflib 5.2).
//
// CGif reads the first image of a GIF file into an 8-bit CImage: the image is
// placed at its offset on the logical screen, whose other pixels take the
// background colour, interlaced rows put back in their order. One grey plane
// when every colour of the colour map in use is grey, else red, green and
// blue. A pixel index outside the map takes entry 0; a file without any map
// reads through a grey ramp.
//
// Every member is static and returns a file-I/O result code: 0 success, 2
// the file cannot be created, 3 cannot be opened, 4 the data cannot be read
// (damaged or truncated, or no image in the file), 5 a failed write or bad
// options (a kind outside 0 to 3, an image beyond GIF's 65535 pixels), 6 no
// memory (or no bitmap of the image), 7 an invalid header. The screen and the
// image sizes are checked through lumivex::CheckedImageBytes before anything
// is allocated.
//
// The format text recorded in the image is the writers' text of the file's
// version and interlace ("GIF89aインターレース"); GetType reads it back.
//
// Writes go to a new file in the target's folder that replaces the target
// only when everything was written; on failure the target stays as it was.
//
// Progress goes to the target window as WM_PROGRESS (none for a null one).
#pragma once

#include "qorgif/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>
#include <string>

class CZylImage;

class QORGIF_EXPORT CGif {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // The first image, recorded as "open_gif".
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  WindowHandle target = {}, const char* caption = nullptr);
    // The screen's size and the planes of the first image's colour map,
    // without pixels.
    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle target = {},
                                        const char* caption = nullptr);
    // The 8-bit bitmap of the image (image->GetDib(8): a grey table for one
    // plane, the quantised palette for colour). Kind 0 GIF87a, 1 GIF87a
    // interlaced, 2 GIF89a, 3 GIF89a interlaced; no extension blocks.
    // `error`, when given, gets the system's cause of a failed write (errno;
    // 0 where none is known, and after a success).
    [[nodiscard]] static int Write(CZylImage* image, const std::filesystem::path& path, int kind,
                                   WindowHandle target = {}, const char* caption = nullptr, int* error = nullptr);

    // The kind named by a recorded format text; 2 (GIF89a) when none is.
    static int GetType(const std::string& format);
};

namespace lumivex::gif {

// Registers the reader of type 9 (".gif") with the file front and installs
// the GIF writer and format-text reader in its FormatWriters. The program
// calls it once at start-up, before any file is read or written.
QORGIF_EXPORT void RegisterGifLibrary();

}  // namespace lumivex::gif
