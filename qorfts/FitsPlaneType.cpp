// Whether a one-plane image is monochrome, Bayer or honeycomb data, from the
// cards that cameras, capture programs and this program write.
#include "qorfts/Fits.h"

#include "FitsCards.h"
#include "FitsInternal.h"
#include "qorcim/CfaMove.h"
#include "qorcim/LumivexException.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

using namespace lumivex::fits;

namespace {

// Turns header cards into an image's Bayer or honeycomb flag, CFA pattern, source type and
// shooting gains. SettingOnePlaneImageType clears the earlier state, works out one pattern code
// from BAYERPAT and QO-CFAPT, then lets the requested method and QO-MTYPE decide how that code is
// applied. The gains must come after the flags and the pattern, since StoreShootingGains reads
// both back from the image and its header. One name table serves both directions, text to code
// here and code to text through FitsCfaPatternName, with code 0 meaning no pattern.
struct CfaName {
    std::string_view name;
    int code;
    bool fromBayerPat;  // honeycomb names come only from QO-CFAPT
};

constexpr std::array<CfaName, 9> kCfaNames{{
    {"RGGB", 1, true},
    {"GRBG", 2, true},
    {"BGGR", 3, true},
    {"GBRG", 4, true},
    {"GMYC", 5, true},
    {"BGRG", 11, false},
    {"RGBG", 12, false},
    {"GBGR", 13, false},
    {"GRGB", 14, false},
}};

// Gives 0 when no name matches; with bayerPatOnly set, "RGBG" gives 0 although the table holds it
// as 12.
int LookupCfa(std::string_view name, bool bayerPatOnly) {
    for (const CfaName& entry : kCfaNames)
        if ((!bayerPatOnly || entry.fromBayerPat) && EqualsNoCase(entry.name, name)) return entry.code;
    return 0;
}

enum class MonoType { None, Bayer, Honeycomb, Mono };

// Only a missing card gives None. Any text other than the two mosaic names, even an empty one,
// counts as Mono and so keeps BAYERPAT from making the image a mosaic.
MonoType ReadMonoType(const CHeader& header) {
    const auto card = FindCard(header, "QO-MTYPE");
    if (!card) return MonoType::None;
    // The writer pads the kind to 20 characters between the quotes, so the cut ends just before
    // its closing quote; a shorter value still carries that quote and loses it after the trim.
    const std::string_view text = DropTrailingQuote(Trim(DropLeadingQuote(ValueFrom11(*card)).substr(0, 20)));
    if (EqualsNoCase(text, "Bayer")) return MonoType::Bayer;
    if (EqualsNoCase(text, "Honeycomb")) return MonoType::Honeycomb;
    return MonoType::Mono;
}

// NaN marks an absent card, so the caller can reject missing gains with one kind of test.
double GainCard(const CHeader& header, std::string_view keyword) {
    const auto card = FindCard(header, keyword);
    return card ? LeadingReal(Value20(*card)) : std::numeric_limits<double>::quiet_NaN();
}

void StoreShootingGains(CImage* image, CHeader& header) {
    const auto pattern = header.GetCFAPattern();
    if (!pattern) return;
    const int code = static_cast<int>(*pattern);
    // GMYC (5) has no red, green and blue cells to spread the three gains over.
    if (code == 0 || code == 5) return;
    const double r = GainCard(header, "QO-SWGR");
    const double g = GainCard(header, "QO-SWGG");
    const double b = GainCard(header, "QO-SWGB");
    // All three gains or none: a partial set leaves the header's gains untouched.
    if (std::isnan(r) || std::isnan(g) || std::isnan(b)) return;
    if (image->IsBayerImage() && code >= 1 && code <= 4) {
        // Cell order must stay the inverse of GainsOf in the writer: GRBG (2) stores g, r, b, g,
        // and GainsOf takes red from cell 1, green from 0 and blue from 2.
        std::array<double, 4> cells{};
        switch (code) {
            case 1: cells = {r, g, g, b}; break;
            case 2: cells = {g, r, b, g}; break;
            case 3: cells = {b, g, g, r}; break;
            default: cells = {g, b, r, g}; break;
        }
        header.SetWBShootingGainBayer(cells.data());
        header.SetWBShootingGain(1);
    } else if (image->IsHoneyCombImage() && code >= 11 && code <= 14) {
        // The pattern's four cells, then the same cells with R and B exchanged.
        std::array<double, 8> cells{};
        switch (code) {
            case 11: cells = {b, g, r, g, r, g, b, g}; break;
            case 12: cells = {r, g, b, g, b, g, r, g}; break;
            case 13: cells = {g, b, g, r, g, r, g, b}; break;
            default: cells = {g, r, g, b, g, b, g, r}; break;
        }
        header.SetWBShootingGainHoneyComb(cells.data());
        header.SetWBShootingGain(1);
    }
}

ImageSourceType CheckSourceType(int value) {
    if (!IsSourceType(value)) throw lumivex::CUnsupportedSourceTypeError();
    return static_cast<ImageSourceType>(value);
}

}  // namespace

namespace lumivex {

// An unknown code gives an empty view, on which the writer leaves out QO-CFAPT.
std::string_view FitsCfaPatternName(int code) noexcept {
    for (const CfaName& entry : kCfaNames)
        if (entry.code == code) return entry.name;
    return {};
}

}  // namespace lumivex

namespace lumivex::fits {

bool IsSourceType(int value) noexcept {
    switch (value) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 8:
        case 12:
        case 14:
        case 16:
        case 24:
        case 32:
        case 64:
        case -32:
        case -64: return true;
        default: return false;
    }
}

}  // namespace lumivex::fits

void CFits::SettingOnePlaneImageType(CImage* image, Method method) {
    CHeader& header = *image->GetHeader();
    // The branches below only ever set a flag to true, so a repeated call relies on this reset.
    image->SetBayerImage(false);
    image->SetHoneyCombImage(false);
    header.SetCFAPattern(CFAPattern::NONE);
    const auto bitpix = FindCard(header, "BITPIX");
    // A missing BITPIX becomes 0, which IsSourceType accepts; an unsupported value throws.
    image->SetSourceType(CheckSourceType(bitpix ? LeadingInt(Value20(*bitpix)) : 0));

    if (image->GetDimension() <= 2) {
        int w = 0;
        if (const auto card = FindCard(header, "BAYERPAT")) {
            const std::string_view value = ValueFrom11(*card);
            // Fallback for a value without a pair of quotes.
            std::string_view name = value.substr(0, 20);
            const std::size_t q1 = value.find('\'');
            if (q1 != std::string_view::npos) {
                const std::size_t q2 = value.find('\'', q1 + 1);
                if (q2 != std::string_view::npos) name = value.substr(q1 + 1, q2 - q1 - 1);
            }
            w = LookupCfa(Trim(name), true);
            const lumivex::cfa::BayerPatFlips flips = lumivex::cfa::BayerPatOffsets(header);
            w = static_cast<int>(
                lumivex::cfa::FlipBayerPattern(static_cast<CFAPattern>(w), flips.horizontal, flips.vertical));
        }
        // A known name here replaces the BAYERPAT result and is not flipped; an unknown one leaves
        // that result standing.
        if (const auto card = FindCard(header, "QO-CFAPT")) {
            const std::string_view name = DropTrailingQuote(Trim(DropLeadingQuote(ValueFrom11(*card)).substr(0, 8)));
            if (const int code = LookupCfa(name, false); code != 0) w = code;
        }

        // QHY cameras keep BAYERPAT when they bin, although binned data are
        // no longer a mosaic.
        const auto xbin = FindCard(header, "XBINNING");
        const auto ybin = FindCard(header, "YBINNING");
        const int xb = xbin ? LeadingInt(Value20(*xbin)) : -1;
        const int yb = ybin ? LeadingInt(Value20(*ybin)) : -1;
        bool barred = false;
        if (xb > 1 || yb > 1) {
            const auto instrument = FindCard(header, "INSTRUME");
            // The compared text includes the opening quote, so the name must begin right after it.
            barred = instrument && ValueFrom11(*instrument).substr(0, 4) == "'QHY";
        }

        const MonoType mono = ReadMonoType(header);
        const auto dataType = static_cast<ImageSourceType>(image->GetBitsPixel());
        switch (method) {
            case Method::FORCE_RAW:
                // Anything below 11 becomes Bayer, even with no pattern found; the code stored is
                // then 0.
                if (w >= 11) {
                    image->SetHoneyCombImage(true);
                } else {
                    image->SetBayerImage(true);
                    if (w < 1) w = 0;
                }
                header.SetCFAPattern(static_cast<CFAPattern>(w));
                image->SetSourceType(dataType);
                break;
            // The pattern is kept although neither flag is set, so no gains are stored.
            case Method::FORCE_MONO: header.SetCFAPattern(static_cast<CFAPattern>(w)); break;
            default:
                // The declared type wins over the pattern: Honeycomb with code 1 sets the flag but
                // leaves the pattern at NONE.
                if (mono == MonoType::Honeycomb) {
                    image->SetHoneyCombImage(true);
                    image->SetSourceType(dataType);
                    if (w >= 11) header.SetCFAPattern(static_cast<CFAPattern>(w));
                } else if (mono == MonoType::Bayer) {
                    image->SetBayerImage(true);
                    image->SetSourceType(dataType);
                    if (w >= 1 && w <= 10) header.SetCFAPattern(static_cast<CFAPattern>(w));
                } else if (mono == MonoType::None && w >= 1 && w <= 10 && !barred) {
                    // Reached only without QO-MTYPE, and the sole branch that the binning check
                    // can block.
                    image->SetBayerImage(true);
                    header.SetCFAPattern(static_cast<CFAPattern>(w));
                    image->SetSourceType(dataType);
                }
                break;
        }
        if (image->IsBayerImage() || image->IsHoneyCombImage()) StoreShootingGains(image, header);
    }

    // Comes last so that the recorded original type overrides what BITPIX or the mosaic branches
    // set, for images of any dimension.
    if (const auto card = FindCard(header, "QO-ORGBP"))
        image->SetSourceType(CheckSourceType(LeadingInt(Value20(*card))));
}
