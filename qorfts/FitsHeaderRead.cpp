// Reading the primary header of a FITS file into an image.
#include "qorfts/Fits.h"

#include "platform/CLocaleText.h"
#include "FitsCards.h"
#include "FitsInternal.h"
#include "qorcim/LumivexException.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <stdexcept>

using namespace lumivex::fits;

namespace {

constexpr std::string_view kEndKey = "END       ";
constexpr std::string_view kSimpleKey = "SIMPLE  = ";

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The cards of the header blocks up to END. The first card must be SIMPLE,
// and END must come within the block limit: a file that is not FITS ends
// the reading at its first card, and no file can make the card list grow
// beyond the limit.
int ReadHeaderCards(CImage* image, CFitsFile& file) {
    std::array<char, CFits::kBlockBytes> block;
    bool first = true;
    for (int n = 0; n < CFits::kMaxHeaderBlocks; ++n) {
        if (!file.Read(block.data(), static_cast<std::int64_t>(block.size()))) return FitsResult::kReadError;
        for (std::size_t r = 0; r < block.size() / kCard; ++r) {
            const std::string_view card(block.data() + r * kCard, kCard);
            if (first) {
                first = false;
                if (!KeyIs(card, kSimpleKey)) return FitsResult::kInvalidHeader;
            }
            if (card.substr(0, 10) == kEndKey) return FitsResult::kOk;
            const int rc = CFits::ParseHeaderRecord(image, card);
            if (rc != 0) return rc;
        }
    }
    return FitsResult::kInvalidHeader;
}

bool IsImageType(ImageDataType type) noexcept {
    switch (type) {
        case DataTypeInt8:
        case DataTypeInt16:
        case DataTypeInt32:
        case DataTypeReal32:
        case DataTypeReal64: return true;
        default: return false;
    }
}

}  // namespace

namespace lumivex::fits {

std::optional<std::string> FindCard(const CHeader& header, std::string_view keyword) {
    const int index = header.Find(std::string(keyword));
    if (index < 0) return std::nullopt;
    return header.GetAt(index);
}

int ReadHeaderUnchecked(CImage* image, CFitsFile& file, CFits::Method method) {
    const int rc = ReadHeaderCards(image, file);
    if (rc != 0) return rc;

    if (!IsImageType(image->GetBitsPixel()) || image->GetWidth() <= 0 || image->GetHeight() <= 0 ||
        image->GetPlanes() <= 0)
        return FitsResult::kInvalidHeader;

    CHeader& header = *image->GetHeader();
    if (const auto type = FindCard(header, "QO-TYPE")) {
        if (DropLeadingQuote(ValueFrom11(*type)).substr(0, 8) != "RGB     ") return FitsResult::kInvalidHeader;
    }

    CFits::SettingOnePlaneImageType(image, method);

    // Camera texts. A doubled quote inside a quoted value stands for one
    // quote (the writer doubles them), so the value ends at the first single
    // quote.
    std::string maker;
    if (const auto card = FindCard(header, "QO-MAKER"))
        maker =
            std::string(Trim(std::string_view(UntilClosingQuote(DropLeadingQuote(ValueFrom11(*card)))).substr(0, 20)));
    header.SetCameraMaker(maker);
    std::string model;
    auto modelCard = FindCard(header, "QO-MODEL");
    if (!modelCard) modelCard = FindCard(header, "INSTRUME");
    if (modelCard) model = std::string(Trim(UntilClosingQuote(DropLeadingQuote(ValueFrom11(*modelCard)))));
    header.SetCameraModel(model);

    if (const auto card = FindCard(header, "GAIN")) {
        if (const auto v = ScanLeadingReal(Trim(Value20(*card)))) header.SetGain(static_cast<float>(*v));
    }
    if (const auto card = FindCard(header, "CCD-TEMP")) {
        if (const auto v = ScanLeadingReal(Trim(Value20(*card)))) header.SetTemperature(static_cast<float>(*v));
    }
    return FitsResult::kOk;
}

int ReadHeaderChecked(CImage* image, CFitsFile& file, CFits::Method method) {
    // The cards set BSCALE, BZERO, the one-plane type and the camera facts
    // only when present: each file starts from a new image's values.
    image->ResetReadFacts();
    try {
        return ReadHeaderUnchecked(image, file, method);
    } catch (const lumivex::CUnsupportedDataTypeError&) {
        return FitsResult::kInvalidHeader;
    } catch (const lumivex::CUnsupportedSourceTypeError&) {
        return FitsResult::kInvalidHeader;
    } catch (const std::out_of_range&) {
        // a capture-program version beyond 32 bits
        return FitsResult::kInvalidHeader;
    }
}

}  // namespace lumivex::fits

int CFits::ReadHeader(CImage* image, const std::filesystem::path& path, Method method, WindowHandle /*target*/,
                      const char* /*caption*/) {
    if (!image || !image->GetHeader()) return FitsResult::kWriteError;
    CFitsFile file;
    if (!file.OpenRead(path)) return FitsResult::kCannotOpen;
    return ReadHeader(image, file, method);
}

int CFits::ReadHeader(CImage* image, CFitsFile& file, Method method) {
    if (!image || !image->GetHeader()) return FitsResult::kWriteError;
    return ReadHeaderChecked(image, file, method);
}

int CFits::ParseHeaderRecord(CImage* image, std::string_view card) {
    if (KeyIs(card, kSimpleKey)) {
        const std::string_view value = ValueFrom11(card);
        const std::size_t at = value.find_first_not_of(' ');
        if (at == std::string_view::npos || (value[at] != 'T' && value[at] != 'F')) return FitsResult::kNotSupported;
    } else if (KeyIs(card, "BITPIX  = ")) {
        const int bitpix = LeadingInt(ValueFrom11(card));
        switch (bitpix) {
            case 0:
            case 8:
            case 16:
            case 32:
            case -32:
            case -64: image->SetBitsPixel(static_cast<ImageDataType>(bitpix)); break;
            default: throw lumivex::CUnsupportedDataTypeError();
        }
    } else if (KeyIs(card, "NAXIS   = ")) {
        switch (LeadingInt(ValueFrom11(card))) {
            case 1:
                image->SetPlanes(1);
                image->SetOrgPlanes(1);
                image->SetHeight(1);
                image->SetOrgHeight(1);
                break;
            case 2:
                image->SetPlanes(1);
                image->SetOrgPlanes(1);
                break;
            case 3:
                image->SetPlanes(3);
                image->SetOrgPlanes(3);
                break;
            default: return FitsResult::kNotSupported;
        }
    } else if (card.size() >= 10 && card.substr(0, 5) == "NAXIS" && IsDigit(card[5]) && card.substr(6, 4) == "  = ") {
        // A length beyond the int range is no size we can hold: refused like
        // a zero or negative one, rather than clamped to another size.
        const long long length = LeadingLong(ValueFrom11(card));
        if (length > INT_MAX && card[5] >= '1' && card[5] <= '3') return FitsResult::kInvalidHeader;
        const int value = static_cast<int>(std::max<long long>(length, INT_MIN));
        switch (card[5]) {
            case '1':
                image->SetWidth(value);
                image->SetOrgWidth(value);
                break;
            case '2':
                image->SetHeight(value);
                image->SetOrgHeight(value);
                break;
            case '3':
                image->SetPlanes(value);
                image->SetOrgPlanes(value);
                break;
            default: return FitsResult::kInvalidHeader;
        }
    } else if (KeyIs(card, "BZERO   = ")) {
        image->SetBzero(LeadingReal(ValueFrom11(card)));
    } else if (KeyIs(card, "BSCALE  = ")) {
        image->SetBscale(LeadingReal(ValueFrom11(card)));
    }
    image->GetHeader()->Add(std::string(card));
    return FitsResult::kOk;
}

int CFits::SetLumivexLevel(CImage* image) {
    const CHeader& header = *image->GetHeader();
    int found = 0;
    for (int i = 0; i < image->GetPlanes(); ++i) {
        const int n = i + 1;
        if (const auto card = FindCard(header, lumivex::text::format_c("QO-LMIN%d", n))) {
            image->SetLevelMin(i, LeadingReal(ValueFrom11(*card)));
            found = 1;
        }
        if (const auto card = FindCard(header, lumivex::text::format_c("QO-LMAX%d", n))) {
            image->SetLevelMax(i, LeadingReal(ValueFrom11(*card)));
            found = 1;
        }
        // A gamma alone is not a level of the file's own.
        if (const auto card = FindCard(header, lumivex::text::format_c("QO-LGMM%d", n)))
            image->SetLevelGmm(i, LeadingReal(ValueFrom11(*card)));
    }
    return found;
}

int CFits::SetSpecialLevel(CImage* image) {
    const CHeader& header = *image->GetHeader();
    const auto black = FindCard(header, "CBLACK");
    const auto white = FindCard(header, "CWHITE");
    if (!black || !white) return 0;
    const int b = LeadingInt(ValueFrom11(*black));
    const int w = LeadingInt(ValueFrom11(*white));
    for (int i = 0; i < image->GetPlanes(); ++i) image->SetLevel(i, b, w);
    return 1;
}

int CFits::CheckFitsRaw(const std::filesystem::path& path) {
    const auto header = ReadHeaderForCheck(path);
    if (!header) return 0;
    return IsOnePlaneCfa(*header) ? 1 : 0;
}

int CFits::CheckFitsMakerRaw(const std::filesystem::path& path) {
    const auto header = ReadHeaderForCheck(path);
    if (!header || !IsOnePlaneCfa(*header)) return 0;
    const auto instrument = FindCard(*header, "INSTRUME");
    if (!instrument) return 0;
    const std::string upper = UpperAscii(*instrument);
    for (const char* maker : {"CANON", "NIKON", "SONY", "FUJIFILM", "OLYMPUS", "PENTAX", "RICOH", "PANASONIC"})
        if (upper.find(maker) != std::string::npos) return 1;
    return 0;
}

namespace lumivex::fits {

std::optional<CHeader> ReadHeaderForCheck(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    CFitsFile file;
    if (!file.OpenRead(path)) return std::nullopt;
    CImage image;
    try {
        // The result is not looked at: the cards read before a failure
        // still tell the kind of file.
        (void)ReadHeaderUnchecked(&image, file, CFits::Method::AUTO);
    } catch (const std::exception&) {
        // A header that cannot be typed is no camera file of ours.
        return std::nullopt;
    }
    return *image.GetHeader();
}

bool IsOnePlaneCfa(const CHeader& header) {
    if (const auto naxis = FindCard(header, "NAXIS"); naxis && LeadingInt(ValueFrom11(*naxis)) == 3) return false;
    return header.Find(std::string("BAYERPAT")) >= 0 || header.Find(std::string("QO-CFAPT")) >= 0;
}

}  // namespace lumivex::fits

bool IsTopDownRowOrder(const CImage* image) {
    if (!image || !image->GetHeader()) return false;
    std::string value;
    if (!image->GetHeader()->GetHeaderString(std::string("ROWORDER"), value)) return false;
    // Trailing blanks of a FITS string are not part of its value.
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return UpperAscii(value) == "TOP-DOWN";
}

int ResolveBottomUp(const CImage* image, int requested) { return requested != 0 && !IsTopDownRowOrder(image) ? 1 : 0; }

int SaveRowsBottomUp(const CImage* image, int setting) {
    const CHeader* header = image ? image->GetHeader() : nullptr;
    const std::optional<bool> read = header ? header->GetFitsRowsBottomUp() : std::nullopt;
    return (read ? *read : setting != 0) ? 1 : 0;
}
