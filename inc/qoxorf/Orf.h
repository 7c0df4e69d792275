// The Olympus ORF reader (library qoxorf) on the camera-raw core.
//
// Every member returns a file I/O result code (0 success); format text
// "OLYMPUS ORF", settings section "Dialog\\LoadOrf", history record "open_olympus" with
// color_info, raw_type and dark_image.
#pragma once

#include "qoxorf/Export.h"

#include "qorraw/RawFrame.h"

#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>

class CImage;
class CVmManager;

class QOXORF_EXPORT COrf {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // COLOR and GRAY develop the mosaic (colorInfo != 0: the camera's
    // colours, else the section's settings); RAW keeps it with its pattern
    // and gains in the header. A given dark frame is subtracted.
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  int colorInfo, RawReadType rawType, CImage* dark, WindowHandle target = {},
                                  const char* caption = nullptr);
    // The Exif cards and the raw size.
    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle target = {},
                                        const char* caption = nullptr);
    // The embedded preview; 17 without one, 9 when its JPEG does not decode.
    [[nodiscard]] static int ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                           WindowHandle target = {}, const char* caption = nullptr);
    // 1 for a TIFF of magic "RO" or "RS" that LibRaw opens.
    static int IsReadable(const std::filesystem::path& path);
};

// Not registered with the file front: the front sends every ORF file to the
// raw-read helper program, and reads here are for that helper and the tools.
