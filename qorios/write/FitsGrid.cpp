// The copy of an image in an integer FITS file's own stored form.
#include "FitsGrid.h"

#include "WriteSupport.h"

#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorimg/ZylImage.h"

#include "qorcim/LumivexException.h"
#include "qorcim/RawConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>
#include <tuple>
#include <type_traits>

namespace lumivex::write {

namespace {

// Calls `f` with a value of the C++ type the image stores its samples in.
template <class F>
bool WithSample(const CImage& image, F f) {
    switch (image.GetBitsPixel()) {
        case DataTypeInt8: f(std::uint8_t{}); return true;
        case DataTypeInt16: image.IsSigned() ? f(std::int16_t{}) : f(std::uint16_t{}); return true;
        case DataTypeInt32: image.IsSigned() ? f(std::int32_t{}) : f(std::uint32_t{}); return true;
        case DataTypeReal32: f(float{}); return true;
        case DataTypeReal64: f(double{}); return true;
        default: return false;
    }
}

// The stored range of a FITS integer type: 8-bit data are unsigned, 16 and
// 32 bits two's complement (their unsigned forms are a BZERO). Stored
// floats have no range of their own: one beyond float's is an infinity,
// which gives no finite value back.
struct StoredRange {
    double lo = 0.0, hi = 0.0;
};

std::optional<StoredRange> RangeOf(ImageDataType type) {
    switch (type) {
        case DataTypeInt8: return StoredRange{0.0, 255.0};
        case DataTypeInt16: return StoredRange{-32768.0, 32767.0};
        case DataTypeInt32: return StoredRange{-2147483648.0, 2147483647.0};
        case DataTypeReal32:
            return StoredRange{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        default: return std::nullopt;
    }
}

// The stored float s whose double(s) x BSCALE + BZERO is `v` as the image
// holds it; nothing where no float gives it. The nearest float of the
// inverse, or one of its neighbours where the division rounded the other
// way.
std::optional<float> StoredFloat(double v, const FitsGrid& grid, bool inFloat) {
    const float nearest = static_cast<float>((v - grid.bzero) / grid.bscale);
    const float infinity = std::numeric_limits<float>::infinity();
    for (const float s : {nearest, std::nextafter(nearest, infinity), std::nextafter(nearest, -infinity)}) {
        const double back = static_cast<double>(s) * grid.bscale + grid.bzero;
        if (inFloat ? static_cast<float>(back) == static_cast<float>(v) : back == v) return s;
    }
    return std::nullopt;
}

// The BZERO of an integer type's form of the other sign: -128 marks signed
// bytes, 2^15 and 2^31 unsigned 16 and 32-bit integers.
std::optional<double> OtherSignZero(ImageDataType type) {
    switch (type) {
        case DataTypeInt8: return -128.0;
        case DataTypeInt16: return 32768.0;
        case DataTypeInt32: return 2147483648.0;
        default: return std::nullopt;
    }
}

// Writes each pixel's stored value of the grid into the copy's line of the
// FITS stored type `Out`; false at the first value off the grid.
//
// `clamp`: the truncating copy's fill, which gives every value its nearest
// stored one and a value beyond the range the range's end; it never fails.
template <class In, class Out>
bool FillLines(const CImage& image, CImage* copy, const FitsGrid& grid, const StoredRange& range, bool clamp = false) {
    CVmImage* source = image.GetVmImage();
    CVmImage* target = copy ? copy->GetVmImage() : nullptr;
    const double scale = image.GetBscale(), offset = image.GetBzero();
    // A float image holds the nearest float of each value, and so of each
    // step of the grid; any other image the double.
    const bool inFloat = image.GetBitsPixel() == DataTypeReal32;
    const int width = image.GetWidth();
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            CVmImage::AutoReleaseHandle in = source->ScopedHandle();
            CVmImage::AutoReleaseHandle out = target ? target->ScopedHandle() : CVmImage::AutoReleaseHandle();
            const In* from = reinterpret_cast<const In*>(source->GetImageAdr(0, y, p, true, true, in));
            Out* to = target ? reinterpret_cast<Out*>(target->GetImageAdr(0, y, p, false, true, out)) : nullptr;
            for (int x = 0; x < width; ++x) {
                const double v = static_cast<double>(from[x]) * scale + offset;
                if constexpr (std::is_floating_point_v<Out>) {
                    // Real data mark an undefined pixel by NaN itself.
                    if (std::isnan(v)) {
                        if (to) to[x] = std::numeric_limits<Out>::quiet_NaN();
                        continue;
                    }
                    const std::optional<float> s = StoredFloat(v, grid, inFloat);
                    if (!s) return false;
                    if (to) to[x] = *s;
                    continue;
                }
                if (std::isnan(v)) {
                    if (to) to[x] = 0;
                    continue;
                }
                const double k = std::nearbyint((v - grid.bzero) / grid.bscale);
                if (clamp) {
                    // An infinity is a value beyond the range like any other.
                    if (to) to[x] = static_cast<Out>(k < range.lo ? range.lo : k > range.hi ? range.hi : k);
                    continue;
                }
                if (!(k >= range.lo && k <= range.hi)) return false;
                const double back = k * grid.bscale + grid.bzero;
                if (inFloat ? static_cast<float>(back) != static_cast<float>(v) : back != v) return false;
                if (to) to[x] = static_cast<Out>(k);
            }
        }
    return true;
}

}  // namespace

std::optional<FitsGrid> OwnFitsGrid(const CImage* image, const std::string& path) {
    if (CZylImageIO::GetFileType(path) != ImageFileType::kFits) return std::nullopt;
    // The header read opens the file: a name that is no regular file is
    // never opened.
    if (!IsOwnFile(image, path)) return std::nullopt;
    CZylImage header;
    CReadParam options;
    options.SetFileTypeDefaulted(path);
    if (!CZylImageIO::ReadHeaderFile(&header, path, &options, 0)) return std::nullopt;
    return FitsGrid{header.GetBitsPixel(), header.GetBscale(), header.GetBzero()};
}

namespace {

GridCopyResult FillCopy(CImage* image, const FitsGrid& grid, lumivex::msg::WindowHandle window, bool clamp,
                        std::unique_ptr<CImage>& out) {
    out.reset();
    const std::optional<StoredRange> range = RangeOf(grid.type);
    if (!range || !(grid.bscale != 0.0) || !std::isfinite(grid.bscale) || !std::isfinite(grid.bzero))
        return GridCopyResult::kOffGrid;
    // The raw conversion gives the copy its type, header, history and levels;
    // its values are then replaced by the grid's.
    std::unique_ptr<CImage> copy;
    if (ConvertCopy(image, grid.type, true, Level::Raw, window, copy) != R::kOk) return GridCopyResult::kNoMemory;
    bool fits = false;
    try {
        WithSample(*image, [&](auto in) {
            using In = decltype(in);
            switch (grid.type) {
                case DataTypeInt8: fits = FillLines<In, std::uint8_t>(*image, copy.get(), grid, *range, clamp); break;
                case DataTypeInt16: fits = FillLines<In, std::int16_t>(*image, copy.get(), grid, *range, clamp); break;
                case DataTypeReal32: fits = FillLines<In, float>(*image, copy.get(), grid, *range, clamp); break;
                default: fits = FillLines<In, std::int32_t>(*image, copy.get(), grid, *range, clamp); break;
            }
        });
    } catch (const std::bad_alloc&) {
        return GridCopyResult::kNoMemory;
    } catch (const lumivex::CLumivexException&) {
        return GridCopyResult::kNoMemory;
    }
    if (!fits) return GridCopyResult::kOffGrid;
    copy->SetBscale(grid.bscale);
    copy->SetBzero(grid.bzero);
    out = std::move(copy);
    return GridCopyResult::kCopied;
}

}  // namespace

GridCopyResult GridCopy(CImage* image, const FitsGrid& grid, lumivex::msg::WindowHandle window,
                        std::unique_ptr<CImage>& out) {
    return FillCopy(image, grid, window, false, out);
}

bool RawKeepsValues(const CImage* image, ImageDataType type) {
    if (type == DataTypeReal32 || type == DataTypeReal64) return true;
    if (!RangeOf(type) || !image) return false;
    try {
        return lumivex::cim::RawKeepsValues(*image, type);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const lumivex::CLumivexException&) {
        return false;
    }
}

bool UnshiftedKeepsValues(const CImage* image, ImageDataType type) {
    if (!image || !image->GetVmImage() || (type != DataTypeInt8 && type != DataTypeInt16)) return false;
    const double hi = type == DataTypeInt8 ? 255.0 : 65535.0;
    try {
        for (int p = 0; p < std::max(image->GetPlanes(), 1); ++p) {
            const auto [low, high] = image->GetMinMax(p);
            // Undefined pixels alone leave nothing to compare: NaN passes.
            if (!(low > -1.0 || std::isnan(low)) || !(high < hi + 1.0 || std::isnan(high))) return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const lumivex::CLumivexException&) {
        return false;
    }
    return true;
}

GridCopyResult TruncatedCopy(CImage* image, ImageDataType type, lumivex::msg::WindowHandle window,
                             std::unique_ptr<CImage>& out) {
    out.reset();
    if (!image || !RangeOf(type) || type == DataTypeReal32) return GridCopyResult::kOffGrid;
    double mean = 0.0;
    try {
        mean = std::get<2>(image->GetMinMaxAvrRaw(0));
    } catch (const std::bad_alloc&) {
        return GridCopyResult::kNoMemory;
    } catch (const lumivex::CLumivexException&) {
        return GridCopyResult::kNoMemory;
    }
    // In the window the raw conversion clips to (the whole shift that holds
    // the most values, lumivex::cim::FullestRawShift), in the unit it works
    // in: by a whole number of the image's steps, so that a stored whole
    // number stays one; where those steps are finer than one unit, in whole
    // units, since 2^16 steps of 1e-5 would span less than one and keep next
    // to nothing. The window centred on plane 0's mean where that holds as
    // many; a mean of NaN or infinity moves nothing there.
    const StoredRange range = *RangeOf(type);
    const double scale = image->GetBscale(), offset = image->GetBzero();
    const bool units = scale != 0.0 && std::fabs(scale) < 1.0;
    const double onMean = units ? std::nearbyint(mean * scale + offset) : std::nearbyint(mean);
    double centre = std::isfinite(onMean) ? onMean : 0.0;
    try {
        centre = -lumivex::cim::FullestRawShift(*image, units, range.lo, range.hi, -centre);
    } catch (const std::bad_alloc&) {
        return GridCopyResult::kNoMemory;
    } catch (const lumivex::CLumivexException&) {
        return GridCopyResult::kNoMemory;
    }
    if (units) return FillCopy(image, FitsGrid{type, 1.0, centre}, window, true, out);
    const FitsGrid grid{type, scale, offset + centre * scale};
    return FillCopy(image, grid, window, true, out);
}

namespace {

// Each defined pixel of `image` into the copy's line of `Out` as its value
// in whole units, clamped to Out's range: cut toward zero, or rounded to the
// nearest where `nearest`.
template <class In, class Out>
void FillUnits(const CImage& image, CImage& copy, bool nearest) {
    CVmImage* source = image.GetVmImage();
    CVmImage* target = copy.GetVmImage();
    const double scale = image.GetBscale(), offset = image.GetBzero();
    constexpr double lo = static_cast<double>(std::numeric_limits<Out>::lowest());
    constexpr double hi = static_cast<double>(std::numeric_limits<Out>::max());
    const int width = image.GetWidth();
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            CVmImage::AutoReleaseHandle in = source->ScopedHandle();
            CVmImage::AutoReleaseHandle out = target->ScopedHandle();
            const In* from = reinterpret_cast<const In*>(source->GetImageAdr(0, y, p, true, true, in));
            Out* to = reinterpret_cast<Out*>(target->GetImageAdr(0, y, p, false, true, out));
            for (int x = 0; x < width; ++x) {
                const double v = static_cast<double>(from[x]) * scale + offset;
                if (std::isnan(v)) continue;
                const double k = nearest ? std::nearbyint(v) : std::trunc(v);
                to[x] = static_cast<Out>(k < lo ? lo : k > hi ? hi : k);
            }
        }
}

}  // namespace

int OffsetFreeCopy(CImage* image, ImageDataType type, ImageChangeBitsLevel level, lumivex::msg::WindowHandle window,
                   std::unique_ptr<CImage>& out) {
    out.reset();
    if (!image || (type != DataTypeInt8 && type != DataTypeInt16)) return R::kNoMemory;
    if (const int code = ConvertCopy(image, type, false, level, window, out); code != R::kOk) return code;
    CImage& copy = *out;
    const double scale = copy.GetBscale(), offset = copy.GetBzero();
    if (scale == 1.0 && offset == 0.0) return R::kOk;
    if (SettledLevel(image, type, false, level) == Level::Raw) {
        // The raw conversion's values, without its move: in its own unit,
        // whole numbers of the image's steps where they are a unit or more
        // (cut as it cuts), else whole units rounded (a step of 1e-5 leaves
        // whole values a hair below themselves).
        const double own = image->GetBscale();
        const bool nearest = own != 0.0 && std::fabs(own) < 1.0;
        try {
            WithSample(*image, [&](auto in) {
                using In = decltype(in);
                if (type == DataTypeInt8)
                    FillUnits<In, std::uint8_t>(*image, copy, nearest);
                else
                    FillUnits<In, std::uint16_t>(*image, copy, nearest);
            });
        } catch (const std::bad_alloc&) {
            out.reset();
            return R::kNoMemory;
        } catch (const lumivex::CLumivexException&) {
            out.reset();
            return R::kNoMemory;
        }
    } else {
        // The rendering stays; its window goes to the stored values that
        // now stand for themselves.
        std::vector<double>& lows = copy.LevelMinRef();
        std::vector<double>& highs = copy.LevelMaxRef();
        std::vector<double>& ranges = copy.LevelRangeRef();
        if (scale != 0.0 && std::isfinite(scale) && std::isfinite(offset))
            for (std::size_t p = 0; p < std::min(lows.size(), highs.size()); ++p) {
                const double a = (lows[p] - offset) / scale, b = (highs[p] - offset) / scale;
                lows[p] = std::min(a, b);
                highs[p] = std::max(a, b);
                if (p < ranges.size()) ranges[p] = highs[p] - lows[p];
            }
    }
    copy.SetBscale(1.0);
    copy.SetBzero(0.0);
    return R::kOk;
}

bool OnGrid(const CImage* image, const FitsGrid& grid) {
    const std::optional<StoredRange> range = RangeOf(grid.type);
    if (!image || !image->GetVmImage() || !range || !(grid.bscale != 0.0) || !std::isfinite(grid.bscale) ||
        !std::isfinite(grid.bzero))
        return false;
    bool fits = false;
    try {
        WithSample(*image, [&](auto in) {
            using In = decltype(in);
            fits = grid.type == DataTypeReal32 ? FillLines<In, float>(*image, nullptr, grid, *range)
                                               : FillLines<In, std::int32_t>(*image, nullptr, grid, *range);
        });
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const lumivex::CLumivexException&) {
        return false;
    }
    return fits;
}

ImageDataType ExactRealType(const CImage* image) {
    const double scale = image->GetBscale(), offset = image->GetBzero();
    if (image->GetBitsPixel() == DataTypeReal32 && scale == 1.0 && offset == 0.0) return DataTypeReal32;
    bool inFloat = true;
    try {
        WithSample(*image, [&](auto sample) {
            using In = decltype(sample);
            CVmImage* store = image->GetVmImage();
            const int width = image->GetWidth();
            for (int p = 0; p < image->GetPlanes() && inFloat; ++p)
                for (int y = 0; y < image->GetHeight() && inFloat; ++y) {
                    CVmImage::AutoReleaseHandle pin = store->ScopedHandle();
                    const In* line = reinterpret_cast<const In*>(store->GetImageAdr(0, y, p, true, true, pin));
                    for (int x = 0; x < width && inFloat; ++x) {
                        const double v = static_cast<double>(line[x]) * scale + offset;
                        inFloat = std::isnan(v) || static_cast<double>(static_cast<float>(v)) == v;
                    }
                }
        });
    } catch (const std::bad_alloc&) {
        // Unmeasured values keep every digit.
        return DataTypeReal64;
    } catch (const lumivex::CLumivexException&) {
        return DataTypeReal64;
    }
    return inFloat ? DataTypeReal32 : DataTypeReal64;
}

std::optional<FitsGrid> OtherTypeGrid(const CImage* image, const FitsGrid& file, ImageDataType type) {
    const std::optional<double> otherSign = OtherSignZero(type);
    if (!otherSign || !image) return std::nullopt;
    // The sign's BZERO belongs to its own width; in another width it would
    // only move the values.
    const auto scaled = [](const FitsGrid& g) {
        return g.bscale != 1.0 || (g.bzero != 0.0 && g.bzero != OtherSignZero(g.type));
    };
    std::vector<FitsGrid> grids;
    if (scaled(file)) grids.push_back(FitsGrid{type, file.bscale, file.bzero});
    // The image's own steps: the samples of an integer image go as they
    // are where they fit the type, whatever BZERO moved them.
    const FitsGrid own{image->GetBitsPixel(), image->GetBscale(), image->GetBzero()};
    if (scaled(own) && (own.bscale != file.bscale || own.bzero != file.bzero))
        grids.push_back(FitsGrid{type, own.bscale, own.bzero});
    grids.push_back(FitsGrid{type, 1.0, 0.0});
    grids.push_back(FitsGrid{type, 1.0, *otherSign});
    for (const FitsGrid& grid : grids)
        if (OnGrid(image, grid)) return grid;
    return std::nullopt;
}

std::optional<FitsGrid> NewFileGrid(const CImage* image, ImageDataType type) {
    // A new file has no scale of its own; the FITS file the image came from
    // or was last saved to lends it its, as a save back onto it would keep
    // it (an image read as floats holds no scale itself).
    FitsGrid source{DataTypeNone, 1.0, 0.0};
    if (image && !image->GetOrgFilePath().empty())
        if (const std::optional<FitsGrid> own = OwnFitsGrid(image, image->GetOrgFilePath())) source = *own;
    return OtherTypeGrid(image, source, type);
}

bool KeepsRealGrid(const CImage* image, const FitsGrid& grid) {
    const ImageDataType held = image ? image->GetBitsPixel() : DataTypeNone;
    if (grid.type != DataTypeReal32) return false;
    // A plain float file read as doubles is kept in floats too: each double
    // the file gave is one.
    if (grid.bscale == 1.0 && grid.bzero == 0.0) return held == DataTypeReal64;
    return held == DataTypeReal32 || held == DataTypeReal64;
}

std::vector<std::string> FitsTypeValueLosses(const CImage* image, const std::string& path, ImageDataType type) {
    if (type == DataTypeReal32) {
        const std::optional<FitsGrid> grid = OwnFitsGrid(image, path);
        if (!grid || !KeepsRealGrid(image, *grid) || OnGrid(image, *grid)) return {};
        // The values stay as they are; the file's form does not.
        if (ExactRealType(image) == DataTypeReal32) return {"BSCALE と BZERO (値に含めて保存されます)"};
        return {"32 ビット浮動小数点のデータ (64 ビット浮動小数点で保存されます)"};
    }
    if (type != DataTypeInt8 && type != DataTypeInt16 && type != DataTypeInt32) return {};
    const std::optional<FitsGrid> grid = OwnFitsGrid(image, path);
    // The file's own BITPIX keeps every value, on its grid or in a real type.
    if (!grid || grid->type == type || OtherTypeGrid(image, *grid, type)) return {};
    // Integer samples the raw conversion brings into the type go in raw:
    // in the image's own scale (an integer image saved in its own width,
    // say) no value moves, in whole units (steps finer than a unit) none
    // moves by half a unit. Real samples going raw lose their fractions.
    const ImageDataType held = image->GetBitsPixel();
    const bool integers = held == DataTypeInt8 || held == DataTypeInt16 || held == DataTypeInt32;
    if (integers && FitsRaw(image, type, true)) return {};
    return {std::to_string(static_cast<int>(type)) + " ビット整数に収まらない値"};
}

ImageDataType FirstFitsSaveType(const CImage* image, const std::string& path) {
    const std::optional<FitsGrid> grid = OwnFitsGrid(image, path);
    if (!grid || !IsFitsType(static_cast<int>(grid->type))) return FirstFitsType(image, DataTypeNone);
    if (grid->type == DataTypeReal32 || grid->type == DataTypeReal64 || OnGrid(image, *grid)) return grid->type;
    return ExactRealType(image);
}

}  // namespace lumivex::write
