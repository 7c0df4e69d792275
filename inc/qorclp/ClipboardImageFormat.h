// The program's own clipboard format: an image with everything a FITS save
// would keep and more (levels, gamma, colour-filter pattern, header cards),
// so that a copy pasted back into the program loses nothing.
//
// The payload, all numbers little-endian, no padding:
//
//   offset  size  field
//        0     8  magic "LVX2IMG\0"
//        8     4  version (u32, 1)
//       12     4  data type (i32: 8, 16, 32, -32, -64)
//       16     4  signed flag (u32, 0 or 1)
//       20     4  width (i32)
//       24     4  height (i32)
//       28     4  planes (i32)
//       32     4  dimension (i32, 2 or 3)
//       36     8  BSCALE (f64)
//       44     8  BZERO (f64)
//       52  32xP  per plane: level minimum, maximum, range, gamma (f64 each)
//        .     4  source type (i32, bits per sample; negative for reals)
//        .     4  flags (u32): bit 0 Bayer, 1 honeycomb, 2 developed,
//                 3 original Bayer, 4 original honeycomb, 5 original
//                 developed, 6 own levels
//        .     4  colour-filter pattern (i32; -1 when none is set)
//        .     4  card count (u32)
//        .     .  per card: length (u32), then that many bytes
//        .     8  pixel bytes (u64)
//        .     .  the pixels: plane after plane, line after line, top line
//                 first, samples in their stored type
//
// The payload comes from other processes, so Decode trusts nothing in it:
// the magic and version, the type, the shape against the input limits, the
// card count and lengths, and width x height x planes x bytes (in 64 bits)
// against the pixel bytes present, all before any pixel memory is taken.
#pragma once

#include "qorclp_core/Export.h"

#include "qorcim/Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace lumivex::clipboard {

// The MIME type under which the payload travels.
inline constexpr std::string_view kImageMimeType = "application/x-lumivex2-image";
inline constexpr char kImageMagic[8] = {'L', 'V', 'X', '2', 'I', 'M', 'G', '\0'};
inline constexpr std::uint32_t kImageFormatVersion = 1;

// Limits of a payload: a side of at most 65,535, at most 2^31 samples in a
// plane, at most 64 planes, at most 100,000 cards of at most 4,096 bytes.
inline constexpr std::int64_t kMaxSide = 65535;
inline constexpr std::int64_t kMaxPlanePixels = std::int64_t{1} << 31;
inline constexpr std::int64_t kMaxPlanes = 64;
inline constexpr std::uint32_t kMaxCards = 100000;
inline constexpr std::uint32_t kMaxCardBytes = 4096;

// Result codes of the file front: 0, 6 for no memory, 7 for a payload that
// cannot be decoded, 17 for an image that cannot be encoded (no pixels).
inline constexpr int kOk = 0;
inline constexpr int kNoMemory = 6;
inline constexpr int kInvalid = 7;
inline constexpr int kUnsupported = 17;

// The image as a payload. 17 for an image without pixels or of an unknown
// type, 6 when memory runs out (out is then empty).
QORCLP_CORE_EXPORT int EncodeImage(const CImage& image, std::vector<std::uint8_t>& out);

// Replaces the pixels and description of `image` by the payload's, in
// blocks of `manager` (empty: the current store's). 7 for a malformed
// payload, with the image untouched; 6 when memory runs out, with the image
// left without pixels. The history is not touched.
QORCLP_CORE_EXPORT int DecodeImage(const std::uint8_t* data, std::size_t size,
                                   const std::shared_ptr<CVmManager>& manager, CImage* image);

}  // namespace lumivex::clipboard
