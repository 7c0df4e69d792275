// Pixel-type conversion of the image object: the choice of mapping and way,
// the "change_type" history record, the window test and the scaled copy.
//
// A conversion builds the converted image beside the source and moves it
// into this image only once it is complete, so a conversion that fails
// (memory exhausted, a block that cannot be had) leaves this image as it was:
// pixels, type, signed flag, scale, levels and history.
#include "qorcim/Image.h"

#include "ImageConvertRoutines.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/RawConversion.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using lumivex::cim::ProgressPtr;

bool IsIntegerType(ImageDataType type) {
    return type == DataTypeInt8 || type == DataTypeInt16 || type == DataTypeInt32;
}

bool IsRealType(ImageDataType type) { return type == DataTypeReal32 || type == DataTypeReal64; }

bool InMemoryWhole(const CImage& image) {
    return image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
}

// Whether [low, high] is at most 2^n wide for type 8, 16 or 32 (n = 0 for
// any other type). The bound is 2^n, not 2^n - 1: a window exactly 256 wide
// still fits 8 bits.
bool WindowFits(ImageDataType type, double low, double high) {
    const int n = type == DataTypeInt8 ? 8 : type == DataTypeInt16 ? 16 : type == DataTypeInt32 ? 32 : 0;
    return !(std::ldexp(1.0, n) < high - low);
}

// The converted copy of `src` (integer destination), or null. The choice
// between Raw and Cooked for Auto is made on `self`'s window and the
// values of `src`.
std::unique_ptr<CImage> ConvertToInt(const CImage& self, const CImage& src, ImageDataType type, bool bSigned,
                                     ImageChangeBitsLevel level, const ProgressPtr& progress) {
    using namespace lumivex::cim;
    using L = ImageChangeBitsLevel;
    if (level != L::Raw && level != L::Cooked && level != L::CookedGmm && level != L::MinMax)
        level = AutoLevel(self, src, type, bSigned);
    const bool whole = InMemoryWhole(src);
    switch (level) {
        case L::Raw:
            return whole ? MemChangeBitsToIntRaw(src, type, bSigned, progress)
                         : VmChangeBitsToIntRaw(src, type, bSigned, progress);
        case L::Cooked:
            return whole ? MemChangeBitsToIntCooked(src, type, bSigned, progress)
                         : VmChangeBitsToIntCooked(src, type, bSigned, progress);
        case L::CookedGmm: return VmChangeBitsToIntCookedGmm(src, type, bSigned, progress);
        default:
            return whole ? MemChangeBitsToIntMinMax(src, type, bSigned, progress)
                         : VmChangeBitsToIntMinMax(src, type, bSigned, progress);
    }
}

// The converted copy of `src` (real destination), or null; a source of the
// destination type is copied whole.
std::unique_ptr<CImage> ConvertToReal(const CImage& src, ImageDataType type, const ProgressPtr& progress) {
    using namespace lumivex::cim;
    if (src.GetBitsPixel() == type) return src.Clone(progress);
    return InMemoryWhole(src) ? MemChangeBitsToReal(src, type, progress) : VmChangeBitsToReal(src, type, progress);
}

}  // namespace

ImageChangeBitsLevel lumivex::cim::AutoLevel(const CImage& window, const CImage& data, ImageDataType type,
                                             bool bSigned) {
    // The window first: the data's test measures them.
    return window.IsBitsChangeable(type, bSigned) && RawKeepsValues(data, type) ? ImageChangeBitsLevel::Raw
                                                                                : ImageChangeBitsLevel::Cooked;
}

bool CImage::ChangeBits(ImageDataType type, bool bSigned, ImageChangeBitsLevel level, const ProgressPtr& progress) {
    return ChangeBits(nullptr, type, bSigned, level, progress);
}

bool CImage::ChangeBits(ImageDataType type, bool bSigned, ImageChangeBitsLevel level, ProgressTarget target,
                        const char* caption) {
    return ChangeBits(nullptr, type, bSigned, level, MakeProgress(target, caption));
}

bool CImage::ChangeBits(CImage* src, ImageDataType type, bool bSigned, ImageChangeBitsLevel level,
                        const ProgressPtr& progress) {
    CImage& source = src ? *src : *this;

    lumivex::ImageParameters params;
    params.set("type", type);
    params.set("signed", bSigned);
    // A level without a name behaves as Auto, and is recorded as the level
    // it behaves as, so that the step has a written form.
    const bool named = level >= ImageChangeBitsLevel::Raw && level <= ImageChangeBitsLevel::MinMax;
    params.set("match", named ? level : ImageChangeBitsLevel::Auto);
    // In place the image is its own source, so that the step links to the
    // head the image had before it.
    lumivex::ImageHistoryCommitter record(this, lumivex::ImageHistoryCommitter::Type::UnaryProcessing, "change_type",
                                          &source, params, nullptr);

    if (type == m_BitsPixel) {
        if (bSigned == m_bSigned) return true;
        if (type == DataTypeInt8 || IsRealType(type)) {
            m_bSigned = bSigned;
            return true;
        }
    }
    if (!IsIntegerType(type) && !IsRealType(type)) return false;
    if (!source.m_pVmImage) return false;

    std::unique_ptr<CImage> converted;
    try {
        converted = IsRealType(type) ? ConvertToReal(source, type, progress)
                                     : ConvertToInt(*this, source, type, bSigned, level, progress);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!converted) return false;

    *this = std::move(*converted);
    // A real image keeps the source's flag until here; an integer one got
    // the destination's.
    if (IsRealType(type)) m_bSigned = bSigned;
    record.commit();
    return true;
}

bool CImage::ChangeBits(CImage* src, ImageDataType type, bool bSigned, ImageChangeBitsLevel level,
                        ProgressTarget target, const char* caption) {
    return ChangeBits(src, type, bSigned, level, MakeProgress(target, caption));
}

bool CImage::IsBitsChangeable(ImageDataType type, bool bSigned) const {
    return IsBitsChangeableRaw(type, m_LevelMin, m_LevelMax, bSigned);
}

bool CImage::IsBitsChangeableRaw(ImageDataType type, const std::vector<double>& mins, const std::vector<double>& maxs,
                                 bool /*bSigned: the width matters, not the position*/) const {
    if (IsRealType(type)) return true;
    // Over this image's planes, as far as the values go; no values at all
    // set no bound.
    const std::size_t planes = static_cast<std::size_t>(std::max(GetPlanes(), 1));
    const std::size_t nMin = std::min(planes, mins.size());
    const std::size_t nMax = std::min(planes, maxs.size());
    if (nMin == 0 || nMax == 0) return true;
    const double low = *std::min_element(mins.begin(), mins.begin() + static_cast<std::ptrdiff_t>(nMin));
    const double high = *std::max_element(maxs.begin(), maxs.begin() + static_cast<std::ptrdiff_t>(nMax));
    return WindowFits(type, low, high);
}

bool CImage::IsBitsChangeableRaw(ImageDataType type, const double* mins, const double* maxs, bool bSigned) const {
    // The arrays always hold three values, whatever the number of planes.
    if (!mins || !maxs) return IsRealType(type);
    return IsBitsChangeableRaw(type, std::vector<double>(mins, mins + 3), std::vector<double>(maxs, maxs + 3), bSigned);
}

std::unique_ptr<CImage> CImage::ScalingAppliedImage() const {
    std::unique_ptr<CImage> scaled;
    try {
        scaled = lumivex::cim::VmScalingApplied(*this, m_fBscale, m_fBzero, nullptr);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The stored values are physical now; keeping the old scale would apply
    // it twice.
    if (scaled) {
        scaled->m_fBscale = 1.0;
        scaled->m_fBzero = 0.0;
    }
    return scaled;
}
