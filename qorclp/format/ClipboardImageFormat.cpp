/*
 * Turns an image into a flat little-endian payload and back. The payload holds magic, version,
 * pixel type and sizes, scaling, four level values per plane, source type, flags, pattern, header
 * cards and last the pixel lines. EncodeImage writes the fields through Writer in exactly the
 * order in which ReadDescription takes them through Reader, so the two must change together.
 * DecodeImage has the whole payload checked into a Description before it touches the target image.
 * Results are codes; running out of memory while the output or the image is being filled leaves it
 * emptied and gives kNoMemory.
 */
#include "qorclp/ClipboardImageFormat.h"

#include "platform/ImageBytes.h"
#include "qorcim/Header.h"
#include "qorcim/LumivexException.h"
#include "qorcim/VmImage.h"
#include "qorcim/VmManager.h"

#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace lumivex::clipboard {
namespace {

// Writer and Reader copy values byte for byte without swapping, so a big-endian build would
// produce and expect a different format.
static_assert(std::endian::native == std::endian::little, "the payload is written in host order");

// These values are stored in payloads, so existing bits must keep their meaning. ReadDescription
// refuses anything above the seventh bit; a new flag needs its shift changed as well.
enum Flag : std::uint32_t {
    kBayer = 1u << 0,
    kHoneyComb = 1u << 1,
    kDeveloped = 1u << 2,
    kOrgBayer = 1u << 3,
    kOrgHoneyComb = 1u << 4,
    kOrgDeveloped = 1u << 5,
    kOwnLevel = 1u << 6,
};

// Appends to a vector it does not own, which must outlive it. Fields are packed without padding or
// alignment.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
    template <class T>
    void Put(T v) {
        // The size of T decides the width of the field, which is why callers name the type
        // explicitly instead of letting it be deduced.
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        out_.insert(out_.end(), p, p + sizeof v);
    }
    // Writes no length of its own; where the reader needs one, the caller puts it first.
    void PutBytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }

private:
    std::vector<std::uint8_t>& out_;
};

// A cursor over memory it does not own. Each read checks the bytes left before moving, so a failed
// read leaves the position and the target as they were.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
    template <class T>
    bool Get(T& v) {
        if (left_ < sizeof v) return false;
        // Copied rather than read through a cast pointer, because fields behind cards of arbitrary
        // length can be unaligned.
        std::memcpy(&v, data_, sizeof v);
        data_ += sizeof v;
        left_ -= sizeof v;
        return true;
    }
    // Returns a pointer into the payload, not a copy, so it is valid only as long as the caller's
    // buffer.
    const std::uint8_t* Take(std::size_t n) {
        if (left_ < n) return nullptr;
        const std::uint8_t* p = data_;
        data_ += n;
        left_ -= n;
        return p;
    }
    std::size_t Left() const noexcept { return left_; }

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

// Has to pass before the stored number is cast to ImageDataType and used to work out the pixel
// size.
bool KnownType(std::int32_t type) {
    return type == DataTypeInt8 || type == DataTypeInt16 || type == DataTypeInt32 || type == DataTypeReal32 ||
           type == DataTypeReal64;
}

bool KnownPattern(std::int32_t v) {
    switch (static_cast<CFAPattern>(v)) {
        case CFAPattern::NONE:
        case CFAPattern::RGGB:
        case CFAPattern::GRBG:
        case CFAPattern::BGGR:
        case CFAPattern::GBRG:
        case CFAPattern::GMYC:
        case CFAPattern::HC_BGRG:
        case CFAPattern::HC_RGBG:
        case CFAPattern::HC_GBGR:
        case CFAPattern::HC_GRGB: return true;
    }
    return false;
}

// Everything but the pixels, read and checked before any memory is taken.
struct Description {
    std::int32_t type = 0;
    bool isSigned = false;
    std::int32_t width = 0, height = 0, planes = 0, dimension = 0;
    double bscale = 1.0, bzero = 0.0;
    std::vector<double> min, max, range, gamma;
    std::int32_t sourceType = 0;
    std::uint32_t flags = 0;
    // -1 stands for an image whose header gives no pattern.
    std::int32_t pattern = -1;
    std::vector<std::string> cards;
    // Points into the payload, so a Description must not outlive the buffer it was read from.
    const std::uint8_t* pixels = nullptr;
    std::int64_t pixelBytes = 0;
};

// Gives kOk only when every field has passed and the payload is used up to its last byte. After
// kInvalid the description may be partly filled and must not be used.
int ReadDescription(Reader& r, Description& d) {
    const std::uint8_t* magic = r.Take(sizeof kImageMagic);
    if (!magic || std::memcmp(magic, kImageMagic, sizeof kImageMagic) != 0) return kInvalid;
    std::uint32_t version = 0, isSigned = 0;
    if (!r.Get(version) || version != kImageFormatVersion) return kInvalid;
    if (!r.Get(d.type) || !KnownType(d.type)) return kInvalid;
    if (!r.Get(isSigned) || isSigned > 1) return kInvalid;
    d.isSigned = isSigned != 0;
    if (!r.Get(d.width) || !r.Get(d.height) || !r.Get(d.planes) || !r.Get(d.dimension)) return kInvalid;
    // The product is formed in 64 bits, since two sides that each pass their limit could still
    // overflow 32 bits when multiplied.
    if (d.width < 1 || d.height < 1 || d.planes < 1 || d.width > kMaxSide || d.height > kMaxSide ||
        d.planes > kMaxPlanes || std::int64_t{d.width} * d.height > kMaxPlanePixels)
        return kInvalid;
    // The dimension repeats what the plane count says, 2 for one plane and 3 for more; a payload
    // in which they disagree is refused.
    if (d.dimension != (d.planes > 1 ? 3 : 2)) return kInvalid;
    if (!r.Get(d.bscale) || !r.Get(d.bzero)) return kInvalid;
    // The level table is bounded by the plane count checked above.
    if (r.Left() < std::size_t(d.planes) * 4 * sizeof(double)) return kInvalid;
    for (std::int32_t p = 0; p < d.planes; ++p) {
        double v[4];
        // The result can be ignored because the check above has made sure of 32 bytes per plane,
        // 96 for three planes.
        for (double& x : v) (void)r.Get(x);
        d.min.push_back(v[0]);
        d.max.push_back(v[1]);
        d.range.push_back(v[2]);
        d.gamma.push_back(v[3]);
    }
    std::uint32_t count = 0;
    if (!r.Get(d.sourceType) || !r.Get(d.flags) || !r.Get(d.pattern) || !r.Get(count)) return kInvalid;
    // Shifting by 7 leaves only undefined bits: 0x7F gives 0 and passes, 0x80 gives 1 and is
    // refused.
    if (d.flags >> 7 != 0 || (d.pattern != -1 && !KnownPattern(d.pattern))) return kInvalid;
    if (count > kMaxCards) return kInvalid;
    // Each card takes at least its length field: a count the payload cannot
    // hold is refused before the list grows.
    if (r.Left() < std::size_t{count} * sizeof(std::uint32_t)) return kInvalid;
    d.cards.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!r.Get(length) || length > kMaxCardBytes) return kInvalid;
        const std::uint8_t* text = r.Take(length);
        if (!text) return kInvalid;
        // Built from pointer and length, so a card may contain zero bytes and no longer depends on
        // the payload.
        d.cards.emplace_back(reinterpret_cast<const char*>(text), length);
    }
    std::uint64_t bytes = 0;
    if (!r.Get(bytes)) return kInvalid;
    // The size computed from the dimensions, the stored size and the bytes left must all agree, so
    // both a short payload and trailing bytes are refused. An image of 10x4x3 at two bytes per
    // pixel needs exactly 240.
    const ImageBytes need =
        CheckedImageBytes(d.width, d.height, d.planes, CImage::BytesPerPixel(static_cast<ImageDataType>(d.type)),
                          static_cast<std::int64_t>(r.Left()));
    if (!need.fits() || bytes != static_cast<std::uint64_t>(need.bytes) ||
        r.Left() != static_cast<std::size_t>(need.bytes))
        return kInvalid;
    d.pixelBytes = need.bytes;
    d.pixels = r.Take(static_cast<std::size_t>(need.bytes));
    return kOk;
}

}  // namespace

// The output is cleared first, so it is empty after each failure code and never holds an older
// payload.
int EncodeImage(const CImage& image, std::vector<std::uint8_t>& out) {
    out.clear();
    CVmImage* store = image.GetVmImage();
    const int bytesPixel = image.GetBytesPixel();
    if (!store || bytesPixel == 0) return kUnsupported;
    const int width = image.GetWidth(), height = image.GetHeight(), planes = image.GetPlanes();
    const ImageBytes size = CheckedImageBytes(width, height, planes, bytesPixel, kUnknownSourceBytes);
    if (!size.fits()) return kUnsupported;
    try {
        const CHeader* header = image.GetHeader();
        const std::vector<std::string> cards = header ? header->Records() : std::vector<std::string>{};
        std::size_t cardBytes = 0;
        for (const auto& c : cards) cardBytes += 4 + c.size();
        // Reserves for the fixed fields, four doubles per plane, the cards with their 4-byte
        // lengths and the pixels. This is only an estimate to avoid regrowing; a wrong value would
        // not change the payload.
        out.reserve(128 + std::size_t(planes) * 32 + cardBytes + static_cast<std::size_t>(size.bytes));
        Writer w(out);
        w.PutBytes(kImageMagic, sizeof kImageMagic);
        w.Put<std::uint32_t>(kImageFormatVersion);
        w.Put<std::int32_t>(image.GetBitsPixel());
        w.Put<std::uint32_t>(image.IsSigned() ? 1 : 0);
        w.Put<std::int32_t>(width);
        w.Put<std::int32_t>(height);
        w.Put<std::int32_t>(planes);
        w.Put<std::int32_t>(planes > 1 ? 3 : 2);
        w.Put<double>(image.GetBscale());
        w.Put<double>(image.GetBzero());
        for (int p = 0; p < planes; ++p) {
            const auto i = static_cast<std::size_t>(p);
            // A level table may have fewer entries than the image has planes. The fallback keeps
            // four values per plane, as ReadDescription expects.
            const auto level = [i](const std::vector<double>& v, double fallback) {
                return i < v.size() ? v[i] : fallback;
            };
            w.Put<double>(level(image.GetLevelMin(), 0.0));
            w.Put<double>(level(image.GetLevelMax(), 1.0));
            w.Put<double>(level(image.GetLevelRange(), 1.0));
            w.Put<double>(level(image.GetLevelGamma(), 1.0));
        }
        w.Put<std::int32_t>(image.GetSourceType());
        std::uint32_t flags = 0;
        flags |= image.IsBayerImage() ? kBayer : 0u;
        flags |= image.IsHoneyCombImage() ? kHoneyComb : 0u;
        flags |= image.IsDevelopmentImage() ? kDeveloped : 0u;
        flags |= image.IsOrgBayerImage() ? kOrgBayer : 0u;
        flags |= image.IsOrgHoneyCombImage() ? kOrgHoneyComb : 0u;
        flags |= image.IsOrgDevelopmentImage() ? kOrgDeveloped : 0u;
        flags |= image.HasOwnLevel() ? kOwnLevel : 0u;
        w.Put<std::uint32_t>(flags);
        const std::optional<CFAPattern> pattern = header ? header->GetCFAPattern() : std::nullopt;
        w.Put<std::int32_t>(pattern ? static_cast<std::int32_t>(*pattern) : -1);
        // Cards longer than a payload may hold are cut, as a FITS card is.
        w.Put<std::uint32_t>(static_cast<std::uint32_t>(std::min<std::size_t>(cards.size(), kMaxCards)));
        // Must stop at the same limit as the count written above, or the reader would take card
        // bytes for the fields that follow.
        for (std::size_t i = 0; i < cards.size() && i < kMaxCards; ++i) {
            const std::size_t n = std::min<std::size_t>(cards[i].size(), kMaxCardBytes);
            w.Put<std::uint32_t>(static_cast<std::uint32_t>(n));
            w.PutBytes(cards[i].data(), n);
        }
        w.Put<std::uint64_t>(static_cast<std::uint64_t>(size.bytes));
        const std::size_t line = std::size_t(width) * std::size_t(bytesPixel);
        // The address is asked for line by line because lines can lie in different blocks; only
        // the bytes within one line are taken as contiguous.
        for (int p = 0; p < planes; ++p) {
            for (int y = 0; y < height; ++y) {
                w.PutBytes(store->GetImageAdr(0, y, p, true, false, nullptr), line);
            }
        }
    } catch (const std::bad_alloc&) {
        out = {};
        return kNoMemory;
    } catch (const CVmManagerException&) {
        out = {};
        return kNoMemory;
    }
    return kOk;
}

// Null data is accepted only with size 0, and then fails at the magic like any payload that is too
// short. On kInvalid the image has not been touched.
int DecodeImage(const std::uint8_t* data, std::size_t size, const std::shared_ptr<CVmManager>& manager, CImage* image) {
    if (!image || (!data && size != 0)) return kInvalid;
    Description d;
    Reader r(data, size);
    if (const int rc = ReadDescription(r, d); rc != kOk) return rc;
    try {
        // Type and sizes have to be set before AllocImage, which is given nothing but the manager.
        image->SetBitsPixel(static_cast<ImageDataType>(d.type));
        image->SetSigned(d.isSigned);
        image->SetWidth(d.width);
        image->SetHeight(d.height);
        image->SetPlanes(d.planes);
        image->SetBscale(d.bscale);
        image->SetBzero(d.bzero);
        if (!image->AllocImage(manager)) {
            image->EmptyImage();
            return kNoMemory;
        }
        CVmImage* store = image->GetVmImage();
        const std::size_t line = std::size_t(d.width) * std::size_t(image->GetBytesPixel());
        const std::uint8_t* src = d.pixels;
        for (int p = 0; p < d.planes; ++p) {
            // The source advances by one line per row across all planes, in total by the pixel
            // byte count that ReadDescription has matched against the payload.
            for (int y = 0; y < d.height; ++y, src += line) {
                std::memcpy(store->GetImageAdr(0, y, p, false, false, nullptr), src, line);
            }
        }
        image->LevelMinRef() = d.min;
        image->LevelMaxRef() = d.max;
        image->LevelRangeRef() = d.range;
        image->LevelGammaRef() = d.gamma;
        image->SetOwnLevel((d.flags & kOwnLevel) != 0);
        image->SetSourceType(static_cast<ImageSourceType>(d.sourceType));
        image->SetBayerImage((d.flags & kBayer) != 0);
        image->SetHoneyCombImage((d.flags & kHoneyComb) != 0);
        image->SetDevelopmentImage((d.flags & kDeveloped) != 0);
        image->SetOrgBayerImage((d.flags & kOrgBayer) != 0);
        image->SetOrgHoneyCombImage((d.flags & kOrgHoneyComb) != 0);
        image->SetOrgDevelopmentImage((d.flags & kOrgDeveloped) != 0);
        // The payload has no separate original size, so the decoded size is entered as the
        // original one.
        image->SetOrgPlanes(d.planes);
        image->SetOrgWidth(d.width);
        image->SetOrgHeight(d.height);
        CHeader* header = image->GetHeader();
        header->DeleteAll(std::string{});
        // Inserting at the current count appends, so the cards keep the order they have in the
        // payload.
        for (const auto& card : d.cards) header->InsertAt(header->GetCount(), card);
        if (d.pattern >= 0) header->SetCFAPattern(static_cast<CFAPattern>(d.pattern));
    } catch (const std::bad_alloc&) {
        // Emptied so that the caller is not left with a partly filled image.
        image->EmptyImage();
        return kNoMemory;
    } catch (const CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    return kOk;
}

}  // namespace lumivex::clipboard
