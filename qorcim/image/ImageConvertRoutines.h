// The pixel work behind CImage::ChangeBits and CImage::ScalingAppliedImage,
// for the image class library's own use.
//
// Every routine builds a new image of the destination type from the source
// (CImage::CloneWithoutImage), fills its pixels, sets its BSCALE, BZERO and
// display levels as the mapping requires and hands it back; null means it
// gave up. The source is only read.
//
// Two ways, with the same answers to the last bit:
// - Mem*: planes that lie whole in memory (allocation policy 1 or 2). Each
//   block (or each plane of the one block, where planes have windows of
//   their own) goes to a typed conversion kernel; a block the kernel refuses
//   is converted by the plain loop instead. They give up without a pixel
//   store or under policy 0; a source whose block layout no longer matches
//   a new image's (the policy changed since it was allocated) is converted
//   line by line.
// - Vm*: line by line through the block memory, under every policy; nothing
//   larger than a line is held, so images larger than memory convert.
//
// Both ways share these rules:
// - Raw and MinMax map the stored values; Cooked and CookedGmm map the
//   physical values (stored x BSCALE + BZERO) against each plane's display
//   window, which is in physical units. Raw maps the physical values instead
//   (rounded to whole units, BSCALE 1) where the image's steps are finer than
//   a unit and its stored values span more than the destination's range.
//   The statistics and the shift are taken in the unit the mapping works in,
//   and the windows Cooked and CookedGmm leave are physical values too.
// - Integer destinations: the value is clamped to the destination's range
//   and truncated toward zero (Raw in whole physical units: rounded); NaN becomes the destination's highest value
//   (also 0/0 where a window or the data range is empty).
// - Statistics (minimum, maximum) are those of CImage::GetMinMaxRaw; the
//   raw shift's mean of plane 0 is exact (the exactly rounded sum over the
//   pixel count), so that it does not depend on the order of summation.
//   Both are taken once before any pixel is written;
//   lumivex::CVmMemoryAllocationError raised while they are taken passes to
//   the caller. Converting routines catch it while they write and give up.
// - Every pair of source and destination kind is served: uint8, int16,
//   uint16, int32, uint32, float, double (by type and signed flag).
//
// Block addresses are used only while their block is locked: a fetch for
// the other image could otherwise push the first one out.
#pragma once

#include "qorcim/Image.h"
#include "qorcim/Progress.h"
#include "qorcim/RawConversion.h"

#include <cstdint>
#include <memory>

namespace lumivex::cim {

using ProgressPtr = std::shared_ptr<Progress>;

// Integer conversions: `type` 8 (unsigned whatever `bSigned`), 16 or 32 (by
// `bSigned`). Null for another type or a source type without a kind.
std::unique_ptr<CImage> MemChangeBitsToIntRaw(const CImage& src, ImageDataType type, bool bSigned,
                                              const ProgressPtr& progress);
std::unique_ptr<CImage> MemChangeBitsToIntCooked(const CImage& src, ImageDataType type, bool bSigned,
                                                 const ProgressPtr& progress);
std::unique_ptr<CImage> MemChangeBitsToIntMinMax(const CImage& src, ImageDataType type, bool bSigned,
                                                 const ProgressPtr& progress);
std::unique_ptr<CImage> VmChangeBitsToIntRaw(const CImage& src, ImageDataType type, bool bSigned,
                                             const ProgressPtr& progress);
std::unique_ptr<CImage> VmChangeBitsToIntCooked(const CImage& src, ImageDataType type, bool bSigned,
                                                const ProgressPtr& progress);
std::unique_ptr<CImage> VmChangeBitsToIntCookedGmm(const CImage& src, ImageDataType type, bool bSigned,
                                                   const ProgressPtr& progress);
std::unique_ptr<CImage> VmChangeBitsToIntMinMax(const CImage& src, ImageDataType type, bool bSigned,
                                                const ProgressPtr& progress);

// Real conversions of the stored values: -64 gives double, any other type
// float. BSCALE, BZERO, levels and the signed flag are the source's.
std::unique_ptr<CImage> MemChangeBitsToReal(const CImage& src, ImageDataType type, const ProgressPtr& progress);
std::unique_ptr<CImage> VmChangeBitsToReal(const CImage& src, ImageDataType type, const ProgressPtr& progress);

// A double image holding stored x bscale + bzero; BSCALE, BZERO and levels
// are the source's (the caller decides what they become).
std::unique_ptr<CImage> VmScalingApplied(const CImage& src, double bscale, double bzero, const ProgressPtr& progress);

// Progress over the lines of an image's planes: step (plane p, line y)
// reports (lines x p + y + 1) x 100 / (planes x lines) when it changes.
class ImageRowsScopedProgress : public ScopedProgress {
public:
    ImageRowsScopedProgress(std::shared_ptr<Progress> sink, std::int64_t planes, std::int64_t lines);
    ~ImageRowsScopedProgress() override = default;

    void step(std::int64_t plane, std::int64_t line);

private:
    std::int64_t planes_;
    std::int64_t lines_;
    std::int64_t total_;
};

}  // namespace lumivex::cim
