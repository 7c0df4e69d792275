// The Photo CD image reader (library qorpcd, our own code).
//
// A Photo CD image pack keeps each picture at five resolutions. The three
// lower ones are stored plain, each at a fixed 2048-byte sector: Base/16
// (192 x 128) at sector 4, Base/4 (384 x 256) at sector 23 and Base (768 x
// 512) at sector 96, as pairs of luma rows each followed by the pair's two
// chroma rows of half width. CPhotoCD decodes these, turns PhotoYCC into RGB
// clamped to 0 to 255 and applies the pack's orientation (the low two bits
// of byte 0xE02: quarter turns), so that a portrait picture stands upright.
// 4Base and 16Base add Huffman-coded residuals on top of Base; they are not
// decoded (17).
//
// Read returns a file-I/O result code: 0 success, 3 the file cannot be
// opened, 5 a resolution outside 1 to 5 (or no image), 6 no memory, 7 not an
// image pack, or a file shorter than the sectors of the chosen resolution,
// 17 the resolutions 4 and 5.
#pragma once

#include "qorpcd/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>
#include <string>

class QORPCD_EXPORT CPhotoCD {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    static constexpr int kSectorBytes = 2048;

    // One resolution (1 Base/16 to 5 16Base) into three 8-bit planes, red,
    // green and blue, recorded as "open_photocd" with its `resolution`.
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  int resolution, WindowHandle target = {}, const char* caption = nullptr);
    // The text the load dialog shows for a resolution, "Base/16 (192 x 128)"
    // to "16Base (3072 x 2048)"; empty outside 1 to 5.
    static std::string GetResolutionString(int resolution);
};

namespace lumivex::pcd {

// Registers the Photo CD reader (type 13, at the resolution of the read
// options) with the file front. The program calls it once at start-up.
QORPCD_EXPORT void RegisterPhotoCdLibrary();

}  // namespace lumivex::pcd
