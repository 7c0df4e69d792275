// The DNG reader (library qordng) on the camera-raw core, and the runner of
// an outside DNG converter.
//
// LibRaw reads lossless and lossy DNG itself, so CDng never needs the
// converter and never answers 26 or 27. Every member of CDng returns a file
// I/O result code (0 success); format text "DNG", settings section
// "Dialog\LoadDng", history record "open_dng" with color_info, raw_type and
// dark_image.
#pragma once

#include "qordng/Export.h"

#include "qorraw/RawFrame.h"

#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>
#include <string>

class CImage;
class CVmManager;

class QORDNG_EXPORT CDng {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // COLOR and GRAY develop the mosaic (colorInfo != 0: the camera's
    // colours, else the section's settings); RAW keeps it with its pattern
    // and gains in the header. A given dark frame is subtracted. A
    // demosaiced DNG gives three planes for COLOR and 17 otherwise.
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  int colorInfo, RawReadType rawType, CImage* dark, WindowHandle target = {},
                                  const char* caption = nullptr);
    // The Exif cards and the raw size.
    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle target = {},
                                        const char* caption = nullptr);
    // The embedded preview; 17 without one, 9 when its JPEG does not decode.
    [[nodiscard]] static int ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                           WindowHandle target = {}, const char* caption = nullptr);
    // 1 for a TIFF with DNGVersion that LibRaw opens.
    static int IsReadable(const std::filesystem::path& path);
};

// An outside program that turns another raw format into DNG, named by the
// setting IO "DngConverterPath" (empty by default: none).
class QORDNG_EXPORT CDNGConverter {
public:
    // Non-zero when the setting names a program.
    static int IsInstalled();
    // Runs "<program> <source> <output>" (an argument vector, never a shell)
    // with the output a new file in a private folder of mode 0700; non-zero
    // when the program ended with 0 and wrote the file, whose path comes
    // back in `dng`. The caller removes it with Discard; a failed run leaves
    // nothing behind.
    static int Convert(const std::string& source, std::string& dng);
    // Removes a file Convert made, and its private folder.
    static void Discard(const std::string& dng);
};

// The file front's registration is in "qordng/DngLibrary.h".
