// The reader of headerless pixel dumps (type 14): the layout comes from the
// user's dialog, a script or a history, and is checked before anything is
// allocated.
#pragma once

#include "qorraw/Export.h"

#include "qorcim/WindowMessage.h"

#include <cstdint>
#include <filesystem>
#include <memory>

class CImage;
class CVmManager;

// The layout of a pixel dump, seven 32-bit numbers in this order.
struct RAWIMAGE {
    std::int32_t type = -32;  // 8, 16, 32, -32 or -64 (ImageDataType)
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t planes = 1;     // 1 or 3, stored plane after plane
    std::int32_t skip = 0;       // header bytes before the first sample
    std::int32_t bigEndian = 0;  // 0 little-endian, 1 big-endian
    std::int32_t isSigned = 1;   // integer samples are signed
};

class QORRAW_EXPORT CRawImage {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // Rows of each plane in turn from `skip` on, recorded as "open_raw" with
    // all seven numbers. Signed 8-bit samples become signed 16-bit pixels
    // (the 8-bit pixel type is unsigned). 0; 3 the file cannot be opened; 4
    // the file is shorter than skip + the data; 5 the layout is impossible
    // (a size of 0 or less, planes other than 1 and 3, an unknown type,
    // unsigned floats, a size that overflows, a negative skip); 6 no memory.
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  const RAWIMAGE* layout, WindowHandle progress = {}, const char* caption = nullptr);
};

namespace lumivex::raw {

// Registers the pixel-dump reader (type 14) with the file front; its layout
// comes from the read options. The program calls it once at start-up.
QORRAW_EXPORT void RegisterRawImageReader();

}  // namespace lumivex::raw
