// Undefined pixels: a FITS file marks them in integer data by the stored
// value its BLANK card names, the program's images by NaN, which only real
// pixels can hold. A read turns the one into the other, a save to an integer
// type the other way round.
#include "qorfts/Fits.h"

#include "FitsCards.h"
#include "FitsInternal.h"
#include "platform/CLocaleText.h"
#include "qorcim/LumivexException.h"
#include "qorcim/UnclearedImageScope.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using lumivex::fits::FindCard;

constexpr const char* kBlankKeyword = "BLANK";

// The stored element of each integer type as the file holds its bits: 8-bit
// data are unsigned, 16 and 32 bits two's complement (an unsigned image
// keeps the same bits and tells them apart by BZERO).
template <ImageDataType Type>
struct Stored;
template <>
struct Stored<DataTypeInt8> {
    using Bits = std::uint8_t;
    using Unsigned = std::uint8_t;
    using Real = float;
    static constexpr ImageDataType kReal = DataTypeReal32;
};
template <>
struct Stored<DataTypeInt16> {
    using Bits = std::int16_t;
    using Unsigned = std::uint16_t;
    using Real = float;
    static constexpr ImageDataType kReal = DataTypeReal32;
};
template <>
struct Stored<DataTypeInt32> {
    using Bits = std::int32_t;
    using Unsigned = std::uint32_t;
    // A float would round stored values beyond 2^24.
    using Real = double;
    static constexpr ImageDataType kReal = DataTypeReal64;
};

template <class Bits>
bool Holds(std::int64_t value) noexcept {
    return value >= std::int64_t{std::numeric_limits<Bits>::lowest()} &&
           value <= std::int64_t{std::numeric_limits<Bits>::max()};
}

// Calls `f` with each line of `plane`, pinned while `f` runs.
template <class T, class F>
void EachLine(const CImage& image, bool write, F f) {
    CVmImage* store = image.GetVmImage();
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            CVmImage::AutoReleaseHandle pin = store->ScopedHandle();
            f(p, y, reinterpret_cast<T*>(store->GetImageAdr(0, y, p, !write, true, pin)));
        }
}

template <ImageDataType Type>
bool AnyStored(const CImage& image, typename Stored<Type>::Bits blank) {
    using Bits = typename Stored<Type>::Bits;
    bool found = false;
    const int width = image.GetWidth();
    EachLine<Bits>(image, false, [&](int, int, const Bits* line) {
        for (int x = 0; x < width && !found; ++x) found = line[x] == blank;
    });
    return found;
}

// The image as real pixels of the same stored values (scale and offset stay
// the image's), NaN where the stored value is the blank one.
template <ImageDataType Type>
int ToRealWithNaN(CImage* image, typename Stored<Type>::Bits blank) {
    using S = Stored<Type>;
    using Bits = typename S::Bits;
    using Real = typename S::Real;
    const bool isSigned = Type != DataTypeInt8 && image->IsSigned();
    std::unique_ptr<CImage> real;
    {
        // Every pixel is written below before anything reads one.
        const lumivex::UnclearedImageScope uncleared;
        real = std::make_unique<CImage>(image->VmManager(), S::kReal, image->GetWidth(), image->GetHeight(),
                                        image->GetPlanes(), 1.0, 0.0, image->IsSigned());
    }
    const int width = image->GetWidth();
    CVmImage* target = real->GetVmImage();
    EachLine<Bits>(*image, false, [&](int p, int y, const Bits* line) {
        CVmImage::AutoReleaseHandle pin = target->ScopedHandle();
        Real* out = reinterpret_cast<Real*>(target->GetImageAdr(0, y, p, false, true, pin));
        for (int x = 0; x < width; ++x) {
            const Bits v = line[x];
            out[x] = v == blank ? std::numeric_limits<Real>::quiet_NaN()
                     : isSigned ? static_cast<Real>(v)
                                : static_cast<Real>(static_cast<typename S::Unsigned>(v));
        }
    });
    image->SetBitsPixel(S::kReal);
    if (!image->SwapPixels(*real)) {
        image->SetBitsPixel(Type);
        return FitsResult::kNoMemory;
    }
    // The values are the file's integers still: what a conversion rounds of
    // them is judged on that type's grid.
    image->GetHeader()->SetStoredIntegerType(static_cast<int>(Type));
    return FitsResult::kOk;
}

template <ImageDataType Type>
bool HasBlankPixels(const CImage& image, std::int64_t blank) {
    using Bits = typename Stored<Type>::Bits;
    return Holds<Bits>(blank) && AnyStored<Type>(image, static_cast<Bits>(blank));
}

// --- Saves ---

// The stored values the defined pixels (those whose source pixel is a
// number) hold: whether each of a few candidates is among them, and which of
// the type's lowest values are, as many of them as there are pixels and two
// more (every value of 8 and 16 bits in all but the smallest images), so
// that a free one but 0 is always among them unless the pixels hold every
// value of the type.
template <class Bits>
class UsedValues {
public:
    static constexpr std::int64_t kLowest = std::numeric_limits<Bits>::lowest();
    static constexpr std::uint64_t kRange = std::uint64_t{1} << (8 * sizeof(Bits));

    UsedValues(std::vector<std::int64_t> candidates, std::uint64_t pixels)
        : candidates_(std::move(candidates)), window_(pixels + 2 < kRange ? pixels + 2 : kRange) {
        seen_.assign(static_cast<std::size_t>(window_), false);
        candidateSeen_.assign(candidates_.size(), false);
    }
    void Note(Bits v) {
        const std::uint64_t at = Index(v);
        if (at < window_) seen_[static_cast<std::size_t>(at)] = true;
        for (std::size_t i = 0; i < candidates_.size(); ++i)
            if (std::int64_t{v} == candidates_[i]) candidateSeen_[i] = true;
    }
    bool Used(std::int64_t v) const {
        for (std::size_t i = 0; i < candidates_.size(); ++i)
            if (v == candidates_[i]) return candidateSeen_[i];
        const std::uint64_t at = Index(static_cast<Bits>(v));
        return at >= window_ || seen_[static_cast<std::size_t>(at)];
    }
    // The lowest stored value but 0 that no defined pixel holds.
    std::optional<std::int64_t> Free() const {
        for (std::uint64_t at = 0; at < window_; ++at) {
            const std::int64_t v = kLowest + static_cast<std::int64_t>(at);
            if (v != 0 && !seen_[static_cast<std::size_t>(at)]) return v;
        }
        return std::nullopt;
    }

private:
    static std::uint64_t Index(Bits v) noexcept { return static_cast<std::uint64_t>(std::int64_t{v} - kLowest); }
    std::vector<std::int64_t> candidates_;
    std::uint64_t window_;
    std::vector<bool> seen_;
    std::vector<bool> candidateSeen_;
};

// The header of a copy none of whose pixels is undefined.
void ClearBlank(CHeader& header) {
    header.DeleteAll(std::string(kBlankKeyword));
    header.SetUndefinedMark(std::nullopt);
}

template <class Real, class Bits>
bool MarkBlanks(const CImage& source, CImage* converted, std::optional<std::int64_t> own, bool moveDefined,
                std::optional<CFits::BlankMove>* move) {
    const int width = source.GetWidth();
    CVmImage* sourceStore = source.GetVmImage();
    // Reads the source line beside each converted line.
    const auto pairs = [&](bool write, auto f) {
        EachLine<Bits>(*converted, write, [&](int p, int y, Bits* line) {
            CVmImage::AutoReleaseHandle pin = sourceStore->ScopedHandle();
            const Real* in = reinterpret_cast<const Real*>(sourceStore->GetImageAdr(0, y, p, true, true, pin));
            f(in, line);
        });
    };

    constexpr std::int64_t lo = std::numeric_limits<Bits>::lowest();
    constexpr std::int64_t hi = std::numeric_limits<Bits>::max();
    // The file's own value keeps a save back as its file was; else the
    // type's lowest value, the usual choice, then its highest. A BLANK of 0
    // is never written: astropy takes it for no BLANK at all, so 8-bit data
    // start at their highest value.
    std::vector<std::int64_t> candidates;
    if (own && Holds<Bits>(*own) && *own != 0) candidates.push_back(*own);
    if (lo != 0) candidates.push_back(lo);
    candidates.push_back(hi);
    const std::uint64_t pixels =
        std::uint64_t(width) * std::uint64_t(source.GetHeight()) * std::uint64_t(std::max(source.GetPlanes(), 1));
    UsedValues<Bits> used(candidates, pixels);
    const Bits first = static_cast<Bits>(candidates.front());
    bool anyNaN = false;
    std::uint64_t onFirst = 0;
    pairs(false, [&](const Real* in, Bits* line) {
        for (int x = 0; x < width; ++x) {
            if (std::isnan(in[x])) {
                anyNaN = true;
            } else {
                used.Note(line[x]);
                onFirst += line[x] == first ? 1 : 0;
            }
        }
    });
    CHeader& header = *converted->GetHeader();
    ClearBlank(header);
    if (move) move->reset();
    if (!anyNaN) return true;

    std::optional<std::int64_t> blank;
    for (std::int64_t c : candidates)
        if (!used.Used(c)) {
            blank = c;
            break;
        }
    if (!blank) blank = used.Free();
    // Defined pixels hold every value of the type (a mapping spread them
    // over the whole range): no value is left for the undefined ones but by
    // moving those on the first candidate one step inwards, which changes
    // data, so only when the caller allows it.
    const bool nudge = !blank;
    const std::int64_t chosen = blank.value_or(candidates.front());
    const Bits mark = static_cast<Bits>(chosen);
    const Bits inward = static_cast<Bits>(chosen == hi ? hi - 1 : chosen + 1);
    if (nudge) {
        if (move) *move = CFits::BlankMove{chosen, std::int64_t{inward}, onFirst};
        if (!moveDefined) return true;
    }
    pairs(true, [&](const Real* in, Bits* line) {
        for (int x = 0; x < width; ++x) {
            if (std::isnan(in[x]))
                line[x] = mark;
            else if (nudge && line[x] == mark)
                line[x] = inward;
        }
    });
    header.Add(lumivex::text::format_c("BLANK   = %20lld / value of undefined pixels", static_cast<long long>(chosen)));
    header.SetUndefinedMark(chosen);
    return true;
}

template <class Real>
bool MarkBlanksFrom(const CImage& source, CImage* converted, std::optional<std::int64_t> own, bool moveDefined,
                    std::optional<CFits::BlankMove>* move) {
    switch (converted->GetBitsPixel()) {
        case DataTypeInt8: return MarkBlanks<Real, std::uint8_t>(source, converted, own, moveDefined, move);
        case DataTypeInt16: return MarkBlanks<Real, std::int16_t>(source, converted, own, moveDefined, move);
        case DataTypeInt32: return MarkBlanks<Real, std::int32_t>(source, converted, own, moveDefined, move);
        default: return true;
    }
}

}  // namespace

namespace lumivex::fits {

std::optional<std::int64_t> BlankValue(const CHeader& header) {
    const auto card = FindCard(header, kBlankKeyword);
    if (!card || !KeyIs(*card, "BLANK   = ")) return std::nullopt;
    std::string_view value = ValueFrom11(*card);
    if (const std::size_t slash = value.find('/'); slash != std::string_view::npos) value = value.substr(0, slash);
    value = Trim(value);
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || end != value.data() + value.size() || value.empty()) return std::nullopt;
    return v;
}

bool BlankFitsType(std::int64_t value, ImageDataType type) noexcept {
    switch (type) {
        case DataTypeInt8: return Holds<std::uint8_t>(value);
        case DataTypeInt16: return Holds<std::int16_t>(value);
        case DataTypeInt32: return Holds<std::int32_t>(value);
        default: return false;
    }
}

bool HasBlankPixels(const CImage& image) {
    if (image.IsEmpty() || !image.GetHeader()) return false;
    const auto blank = BlankValue(*image.GetHeader());
    if (!blank) return false;
    switch (image.GetBitsPixel()) {
        case DataTypeInt8: return ::HasBlankPixels<DataTypeInt8>(image, *blank);
        case DataTypeInt16: return ::HasBlankPixels<DataTypeInt16>(image, *blank);
        case DataTypeInt32: return ::HasBlankPixels<DataTypeInt32>(image, *blank);
        default: return false;
    }
}

int ReadBlanksAsNaN(CImage* image) {
    const std::int64_t blank = *BlankValue(*image->GetHeader());
    try {
        switch (image->GetBitsPixel()) {
            case DataTypeInt8: return ToRealWithNaN<DataTypeInt8>(image, static_cast<std::uint8_t>(blank));
            case DataTypeInt16: return ToRealWithNaN<DataTypeInt16>(image, static_cast<std::int16_t>(blank));
            case DataTypeInt32: return ToRealWithNaN<DataTypeInt32>(image, static_cast<std::int32_t>(blank));
            default: return FitsResult::kOk;
        }
    } catch (const std::bad_alloc&) {
        return FitsResult::kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        return FitsResult::kNoMemory;
    }
}

}  // namespace lumivex::fits

bool CFits::SetBlankPixels(const CImage& source, CImage* converted, bool moveDefined, std::optional<BlankMove>* move) {
    if (move) move->reset();
    if (!converted || !converted->GetHeader() || source.IsEmpty() || converted->IsEmpty() ||
        source.GetWidth() != converted->GetWidth() || source.GetHeight() != converted->GetHeight() ||
        source.GetPlanes() != converted->GetPlanes())
        return false;
    // The BLANK of the file the image came from, when the save writes that
    // file's type: its value means nothing in another type.
    std::optional<std::int64_t> own;
    if (const CHeader* header = source.GetHeader()) {
        const auto bitpix = FindCard(*header, "BITPIX");
        if (bitpix && lumivex::fits::KeyIs(*bitpix, "BITPIX  = ") &&
            lumivex::fits::LeadingInt(lumivex::fits::ValueFrom11(*bitpix)) ==
                static_cast<int>(converted->GetBitsPixel()))
            own = lumivex::fits::BlankValue(*header);
    }
    try {
        switch (source.GetBitsPixel()) {
            case DataTypeReal32: return MarkBlanksFrom<float>(source, converted, own, moveDefined, move);
            case DataTypeReal64: return MarkBlanksFrom<double>(source, converted, own, moveDefined, move);
            // Integer pixels are all defined: a BLANK card the source
            // carries from its file would mark defined pixels of its value.
            default: ClearBlank(*converted->GetHeader()); return true;
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const lumivex::CVmManagerException&) {
        return false;
    }
}
