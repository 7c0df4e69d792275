// The Sony reader's public face: a file to a float mosaic (RAW), the
// camera's colours (colorInfo != 0) or our development; the header without
// pixels, the embedded preview, and the file front's registration.
//
// Format text "SONY RAW", settings section "Dialog\\LoadArw", history record
// "open_sony" with color_info, raw_type and dark_image.
#pragma once

#include "qorarw/Export.h"

#include "qorraw/RawFrame.h"

#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>

class CImage;
class CVmManager;

namespace lumivex::arw {

struct ArwContext;
struct Mosaic;

class QORARW_EXPORT CArwReader {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  int colorInfo, RawReadType rawType, CImage* dark, WindowHandle progress = {},
                                  const char* title = nullptr);
    // Only the original size and the header change.
    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle progress = {},
                                        const char* title = nullptr);
    [[nodiscard]] static int ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                           WindowHandle progress = {}, const char* title = nullptr);
    static int IsReadable(const std::filesystem::path& path);

    // The camera-colour white balance on the mosaic: the fixed 1.78 curve
    // with the floor of the image's smallest value (0 for version 100).
    static void CurveWhiteBalance(Mosaic& image, int version, int sourceType, const double gains[4]);
};

// The file front's registration is in "qorarw/ArwLibrary.h".

}  // namespace lumivex::arw
