// The general camera-raw decoder over LibRaw: the visible mosaic as floats
// for the Bayer readers (CDcRawImage), the whole raw area as unsigned 16-bit
// samples (CLibRawImage), and the facts of a raw file the readers share.
//
// Every call builds its own LibRaw object (the library keeps per-object
// state and is not safe across threads), caps LibRaw's allocations by the
// project's limits and records nothing in the image's history.
#pragma once

#include "qorraw/Export.h"

#include "qorcim/CFAPattern.h"
#include "qorcim/WindowMessage.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class CImage;
class CVmManager;

namespace lumivex::raw {

// The most memory LibRaw may take for one file's raw data, in megabytes: a
// plane of 2^31 samples of 16 bits, the largest image a reader accepts.
inline constexpr unsigned kMaxRawMemoryMb = 4096;
// The largest file CLibRawImage loads into memory.
inline constexpr std::int64_t kMaxRawFileBytes = std::int64_t{2} << 30;
// The largest embedded preview taken (bytes of a JPEG or of a bitmap).
inline constexpr std::int64_t kMaxThumbnailBytes = std::int64_t{256} << 20;

// What LibRaw's open_file tells of a file without unpacking it.
struct RawFacts {
    int rawWidth = 0, rawHeight = 0;        // the whole raw area
    int width = 0, height = 0;              // the visible area
    int topMargin = 0, leftMargin = 0;      // the visible area's origin
    unsigned filters = 0;                   // LibRaw's pattern word
    int colors = 0;                         // colour channels
    bool mosaic = false;                    // a 2 x 2 Bayer mosaic
    CFAPattern pattern = CFAPattern::NONE;  // of the visible area
    std::string maker, model;               // from idata
    double gains[4] = {1, 1, 1, 1};         // as-shot, green 1, in cell order
    bool hasGains = false;                  // cam_mul held a white balance
    unsigned maximum = 0;                   // color.maximum
    int bits = 16;                          // smallest b with 2^b - 1 >= maximum
};

// 0 and the facts, 3 (no such file), 17 (LibRaw does not know the file) or
// 6 (no memory). Reads no pixel data.
QORRAW_EXPORT int ProbeRawFile(const std::filesystem::path& path, RawFacts* facts);

// The smallest b with 2^b - 1 >= maximum; a maximum of 0 counts as 16.
QORRAW_EXPORT int BitsForMaximum(unsigned maximum) noexcept;

}  // namespace lumivex::raw

class QORRAW_EXPORT CDcRawImage {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // With an image and sizeOnly 0: the visible area (LibRaw's width x height
    // at top_margin, left_margin) as one float plane, source type the
    // sensor's bits; the header gets the 2 x 2 pattern of that area, the
    // maker and model (unless already set) and the as-shot gains. With
    // sizeOnly 1: `width` and `height` get raw_width x raw_height (0 when
    // unknown) and no pixel is read; the image may be null.
    // 0; 3 the file cannot be opened; 17 LibRaw does not know it or it has
    // no 2 x 2 Bayer mosaic; 7 margins beyond the raw area, or a data error
    // while unpacking; 6 no memory; 22 cancelled.
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  WindowHandle progress = {}, const char* caption = nullptr, int sizeOnly = 0,
                                  int* width = nullptr, int* height = nullptr);
};

class QORRAW_EXPORT CLibRawImage {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // The whole file loaded (up to kMaxRawFileBytes) and unpacked through
    // open_buffer: one plane of unsigned 16-bit samples, raw_width x
    // raw_height, no black subtracted, marked Bayer and undeveloped, levels
    // 0 to 2^(bits + 1) - 1. 0; 25 LibRaw cannot open or unpack the data;
    // 6 the image cannot be allocated; 3 the file cannot be opened.
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  WindowHandle progress = {});
};
