// The texts of the camera SDK's property values and the property table of
// the comment cards. Every text is built in its own string: a lens name of
// any length fits.
#include "qorcrw/Crw.h"

#include "platform/CLocaleText.h"

#include <cstring>

using lumivex::text::format_c;

namespace {

// GetPropertyString_EDSDK wraps the raw bytes in a Value, picks a format by property id and
// returns the text, while PropertyTable lists the ids and names a caller walks through. Coded
// values go through Lookup or WhiteBalance, where a code without a row gives an empty text. An
// empty string means there is nothing to show, and nullopt means a rational was too short or had a
// zero denominator. No state is kept between calls, and the tables are constant. The constant
// below is the word that marks a setting as undefined.
constexpr std::int32_t kUndefined = 0x7FFFFFFF;

// The order counts as well as the content: RAWInfo writes its cards in this sequence and needs
// WhiteBalance before ColorTemperature. A property without a row here gets no comment card, even
// if the switch below has a text for it.
const CCrw::PropertyEntry kProperties[] = {
    {0x0002, 0, "ProductName"},
    {0x0015, 0, "BodyID"},
    {0x0004, 0, "OwnerName"},
    {0x0005, 0, "MakerName"},
    {0x0006, 0, "DateTime"},
    {0x0007, 0, "FirmwareVersion"},
    {0x0100, 0, "ImageQuality"},
    {0x0101, 0, "JpegQuality"},
    {0x0102, 0, "Orientation"},
    {0x0103, 0, "ICCProfile"},
    {0x0104, 0, "FocusInformation"},
    {0x0105, 0, "DigitalExposure"},
    {0x0106, 0, "WhiteBalance"},
    {0x0107, 0, "ColorTemperature"},
    {0x0108, 0, "WhiteBalanceShift"},
    {0x0109, 0, "Contrast"},
    {0x010A, 0, "ColorSaturation"},
    {0x010B, 0, "ColorTone"},
    {0x010C, 0, "Sharpness"},
    {0x010D, 0, "ColorSpace"},
    {0x010E, 0, "ToneCurve"},
    {0x010F, 0, "PhotoEffect"},
    {0x0110, 0, "FilterEffect"},
    {0x0111, 0, "ToningEffect"},
    {0x0113, 0, "ColorMatrix"},
    {0x0114, 0, "PictureStyle"},
    {0x0115, 0, "PictureStyleDesc"},
    {0x0200, 0, "PictureStyleCaption"},
    {0x0300, 0, "Linear"},
    {0x0301, 0, "ClickWBPoint"},
    {0x0302, 0, "WBCoeffs"},
    {0x0400, 0, "ShootingMode"},
    {0x0401, 0, "DriveMode"},
    {0x0402, 0, "ISOSpeed"},
    {0x0403, 0, "MeteringMode"},
    {0x0404, 0, "AFMode"},
    {0x0405, 0, "Aperture"},
    {0x0406, 0, "ShutterSpeed"},
    {0x0407, 0, "ExposureCompensation"},
    {0x0409, 0, "FocalLength"},
    {0x040B, 0, "Bracket"},
    {0x040C, 0, "WhiteBalanceBracket"},
    {0x040D, 0, "LensName"},
    {0x040E, 0, "AutoExposureBracket"},
    {0x040F, 0, "FlashExposureBracket"},
    {0x0410, 0, "ISOBracket"},
    {0x0411, 0, "NoiseReduction"},
    {0x0412, 0, "FlashOn"},
    {0x0413, 0, "RedEye"},
    {0x0414, 0, "FlashMode"},
    {0x0416, 0, "LensStatus"},
    {0x0418, 0, "Artist"},
    {0x0419, 0, "Copyright"},
    {0x01000415, 0, "TempStatus"},
};

struct Named {
    std::int32_t value;
    const char* text;
};

// A linear search for an exact match; the array's length comes from its type, so a table can grow
// without a count to keep in step.
template <std::size_t N>
std::string Lookup(const Named (&table)[N], std::int32_t v) {
    for (const Named& n : table)
        if (n.value == v) return n.text;
    return {};
}

// A view of the caller's bytes, which it neither copies nor frees; it must not outlive them. Has
// is the bounds check for Int and UInt, which do none of their own.
struct Value {
    const std::uint8_t* bytes;
    std::uint32_t size;

    // Counts in whole words: a size of 7 holds one word, not two. A null pointer holds none,
    // whatever the size.
    bool Has(std::uint32_t words) const { return bytes != nullptr && size >= 4 * words; }
    std::int32_t Int(int i) const {
        std::int32_t v;
        // Copied rather than read through a cast pointer, because the bytes need not be aligned
        // for a 32-bit integer.
        std::memcpy(&v, bytes + 4 * i, 4);
        return v;
    }
    std::uint32_t UInt(int i) const { return static_cast<std::uint32_t>(Int(i)); }
    // A rational at word i: signed numerator, unsigned denominator.
    bool Rational(int i, double* q) const {
        // The rational at word 2 needs words 2 and 3, so four words in all. On failure the target
        // is left untouched.
        if (!Has(std::uint32_t(i) + 2)) return false;
        const std::uint32_t d = UInt(i + 1);
        if (d == 0) return false;
        *q = double(Int(i)) / double(d);
        return true;
    }
    // The bytes as a text: up to the first zero, at most `size` of them.
    std::string Text() const {
        if (bytes == nullptr) return {};
        const auto* p = reinterpret_cast<const char*>(bytes);
        // The length limit matters for a value without a closing zero.
        return std::string(p, strnlen(p, size));
    }
};

// Both languages share one row per code, so they cannot differ in which codes are known. 7 has no
// row and gives an empty text.
std::string WhiteBalance(std::int32_t v, bool japanese) {
    struct Row {
        std::int32_t value;
        const char* english;
        const char* japanese;
    };
    static constexpr Row kRows[] = {
        {0, "Auto", "オート"},
        {1, "Daylight", "太陽光"},
        {2, "Cloudy", "くもり"},
        {3, "Tungsten", "白熱電球"},
        {4, "Fluorescent", "白色蛍光灯"},
        {5, "Flash", "ストロボ使用"},
        {6, "Manual", "マニュアル"},
        {8, "Shade", "日陰"},
        {9, "Color temperature", "色温度"},
        {10, "Custom white balance: PC-1", "カスタム１"},
        {11, "Custom white balance: PC-2", "カスタム２"},
        {12, "Custom white balance: PC-3", "カスタム３"},
        {-2, "Copied from another image", "他の画像のホワイトバランス使用"},
        {-1, "By clicking image coordinates", "ホワイトバランスポイント指定"},
    };
    for (const Row& r : kRows)
        if (r.value == v) return japanese ? r.japanese : r.english;
    return {};
}

}  // namespace

const CCrw::PropertyEntry* CCrw::PropertyTable(std::size_t* count) {
    // A caller that wants just the table may pass null for the count.
    if (count) *count = std::size(kProperties);
    return kProperties;
}

std::optional<std::string> CCrw::GetPropertyString_EDSDK(std::uint32_t id, std::uint32_t size, const void* value,
                                                         bool japanese) {
    // A null value is given size 0, so Has and Text treat it as holding nothing.
    const Value v{static_cast<const std::uint8_t*>(value), value == nullptr ? 0u : size};
    double q = 0;
    switch (id) {
        case 0x0002:
        case 0x0004:
        case 0x0005:
        case 0x0007:
        case 0x0200:
        case 0x0418:
        // Padded with spaces to 31 characters and cut there; RAWInfo trims the padding again.
        case 0x0419: return format_c("%-31.31s", v.Text().c_str());
        // Returned at full length, unlike the names above; RAWInfo's card still cuts it to 33
        // characters.
        case 0x040D: return v.Text();
        case 0x0006:
            // Six words are enough, so a value with or without a seventh word gives the same text,
            // such as 2021/06/15 22:30:05.
            if (!v.Has(6)) return std::string();
            return format_c("%04d/%02d/%02d %02d:%02d:%02d", v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4),
                            v.Int(5));
        case 0x0015:
            // Left-aligned in ten places: the zero flag yields to the minus.
            if (!v.Has(1)) return std::string();
            // Read as unsigned: a word with its top bit set prints as a large positive number, and
            // the largest, 4294967295, just fills the ten places.
            return format_c("%-10lu", static_cast<unsigned long>(v.UInt(0)));
        case 0x0100:
        case 0x0102:
        case 0x0103:
        case 0x0104:
        case 0x0115:
        // These values are not decoded. The single space counts as a text for a direct caller, but
        // RAWInfo trims it to nothing and writes no card.
        case 0x0302: return std::string(" ");
        case 0x0101:
        case 0x0107:
        case 0x01000415:
            if (!v.Has(1)) return std::string();
            return format_c("%u", v.UInt(0));
        case 0x0105:
        case 0x0407:
        case 0x040E:
        case 0x040F:
        case 0x0410:
            if (!v.Rational(0, &q)) return std::nullopt;
            // Compensation and brackets always show their sign, digital exposure shows one only
            // when negative: 1/3 gives +0.3 for the former and 0.3 for the latter, and -2/3 gives
            // -0.7 for both.
            return format_c(id == 0x0105 ? "%.1f" : "%+.1f", q);
        case 0x0106:
            if (!v.Has(1)) return std::string();
            return WhiteBalance(v.Int(0), japanese);
        case 0x0108: {
            // The exact size is required, so a longer value is refused even though its first two
            // words could be read.
            if (size != 8 || !v.Has(2)) return std::string();
            std::string out;
            // Each axis is left out on its own when undefined: 3 and -2 give "AB:+3 GM:-2", an
            // undefined first word gives "GM:-2", and two undefined words give an empty text.
            if (v.Int(0) != kUndefined) out += format_c("AB:%+d ", v.Int(0));
            if (v.Int(1) != kUndefined) out += format_c("GM:%+d", v.Int(1));
            return out;
        }
        case 0x0109:
        case 0x010A:
        case 0x010B:
            if (!v.Has(1)) return std::string();
            // The sign is always written, so a neutral setting reads +0.
            return v.Int(0) == kUndefined ? std::string("Unknown") : format_c("%+d", v.Int(0));
        case 0x010C:
            // The size decides the layout. One word is the plain sharpness, and undefined gives an
            // empty text here, not Unknown as for the three settings above.
            if (size == 4 && v.Has(1)) return v.Int(0) == kUndefined ? std::string() : format_c("%d", v.Int(0));
            // With two words the second is shown as the applicable figure, and a first word of 0
            // reads as Invalid: 3 and 1 give "3 (Applicable:1)", 0 and 1 give "Invalid
            // (Applicable:1)".
            if (size == 8 && v.Has(2))
                return v.Int(0) != 0 ? format_c("%d (Applicable:%d)", v.Int(0), v.Int(1))
                                     : format_c("Invalid (Applicable:%d)", v.Int(1));
            return std::string();
        // The braces around this and the later cases give each table its own scope; without them
        // the repeated name kT would clash and the jump to a later case could not pass its
        // declaration.
        case 0x010D: {
            static constexpr Named kT[] = {{1, "sRGB"}, {2, "Adobe RGB"}, {kUndefined, "Unknown"}};
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x010E: {
            static constexpr Named kT[] = {{0, "Standard"}, {1, "TCD1"},          {2, "TCD2"},
                                           {3, "TCD3"},     {17, "User setting"}, {128, "Custom setting"}};
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x010F: {
            static constexpr Named kT[] = {{0, "Off"}, {5, "Black and white"}};
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x0110: {
            static constexpr Named kT[] = {{0, "None"}, {1, "Yellow"}, {2, "Orange"}, {3, "Red"}, {4, "Green"}};
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x0111: {
            static constexpr Named kT[] = {{0, "None"},   {1, "Sepia"}, {2, "Blue"},
                                           {3, "Violet"}, {4, "Green"}, {kUndefined, "Unknown"}};
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x0113:
            if (!v.Has(1)) return std::string();
            // The number is checked before it goes into the name, so 0 or 8 gives an empty text
            // instead of a name for a matrix outside 1 to 7.
            if (v.Int(0) >= 1 && v.Int(0) <= 7) return format_c("ColorMatrix%d", v.Int(0));
            return v.Int(0) == kUndefined ? std::string("Unknown") : std::string();
        case 0x0114: {
            static constexpr Named kT[] = {
                {65, "Computer Setting 1"}, {66, "Computer Setting 2"}, {67, "Computer Setting 3"},
                {129, "Standard"},          {130, "Portrait"},          {131, "Landscape"},
                {132, "Neutral"},           {133, "Faithful"},          {134, "Monochrome"}};
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x0300:
            if (!v.Has(1)) return std::string();
            // Any value other than 0 counts as linear, so this text is never empty once a word is
            // present.
            return std::string(v.Int(0) != 0 ? "Linear processing" : "Not linear processing");
        case 0x0301:
            if (!v.Has(2)) return std::string();
            return format_c("X:%d Y:%d", v.Int(0), v.Int(1));
        case 0x0400: {
            static constexpr Named kT[] = {{0, "Program AE"},
                                           {1, "Shutter-Speed Priority AE"},
                                           {2, "Aperture Priority AE"},
                                           {3, "Manual Exposure"},
                                           {4, "Bulb"},
                                           {5, "Auto Depth-of-Field AE"},
                                           {6, "Depth-of-Field AE"},
                                           {7, "Camera setting registered"},
                                           {8, "Look"},
                                           {9, "Auto"},
                                           {10, "Night Scene Portrait"},
                                           {11, "Sports"},
                                           {12, "Portrait"},
                                           {13, "Landscape"},
                                           {14, "Close-Up"},
                                           {15, "Flash Off"},
                                           {-1, "Not valid"}};
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x0401: {
            static constexpr Named kT[] = {{0, "Single-Frame Shooting"},
                                           {1, "Continuous Shooting"},
                                           {2, "Video"},
                                           {3, "Not used"},
                                           {4, "High-Speed Continuous Shooting"},
                                           {5, "Low-Speed Continuous Shooting"},
                                           {16, "10-Sec Self-Timer"},
                                           {17, "2-Sec Self-Timer"}};
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x0402:
            if (!v.Has(1)) return std::string();
            // A value of 0 still gives the text "ISO 0" and therefore a card, although RAWInfo
            // then leaves the header's ISO unset.
            return format_c("ISO %lu", static_cast<unsigned long>(v.UInt(0)));
        case 0x0403: {
            static constexpr Named kT[] = {{1, "Spot metering"},
                                           {3, "Evaluative metering"},
                                           {4, "Partial metering"},
                                           {5, "Center-weighted averaging metering"},
                                           {-1, "Not valid"}};
            // The row for -1 matches a stored word of FFFFFFFF, because Int reads the word as
            // signed.
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x0404: {
            static constexpr Named kT[] = {
                {0, "One-Shot AF"}, {1, "AI Servo AF"}, {2, "AI Focus AF"}, {3, "Manual Focus"}, {-1, "Not valid"}};
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x0405: {
            if (!v.Has(2) || v.UInt(1) == 0) return std::nullopt;
            // Whole-number division first: 1 over 2 names no aperture.
            if (std::int64_t(v.Int(0)) / std::int64_t(v.UInt(1)) < 1) return std::string();
            return format_c("f/%.1f", double(v.Int(0)) / double(v.UInt(1)));
        }
        case 0x0406: {
            if (!v.Has(2) || v.UInt(1) == 0) return std::nullopt;
            q = double(v.Int(0)) / double(v.UInt(1));
            // Below one second the fraction is turned over to show its denominator: 1/250 gives
            // "1/250.0 sec." and 10/25 gives "1/2.5 sec.". The test for q above 0 also keeps a
            // zero numerator out of this division; 0 falls through to "0.0 sec.".
            if (q > 0 && q < 1) return format_c("1/%.1f sec.", double(v.UInt(1)) / double(v.Int(0)));
            return format_c("%.1f sec.", q);
        }
        case 0x0409: {
            double f[3];
            // Focal length, then the short and the long end of the lens, at words 0, 2 and 4. One
            // missing or zero denominator gives up the whole text, so 24 bytes are needed even for
            // a fixed lens.
            for (int i = 0; i < 3; ++i)
                if (!v.Rational(2 * i, &f[i])) return std::nullopt;
            // The ends are compared in whole millimetres: 24 and 105 give "(24.0 - 105.0 mm)",
            // while 50 and 50.4 count as one focal length and show no range.
            const std::string range = static_cast<long long>(f[1]) != static_cast<long long>(f[2])
                                          ? format_c("(%.1f - %.1f mm)", f[1], f[2])
                                          : std::string();
            return format_c("%.1f mm %s", f[0], range.c_str());
        }
        case 0x040B: {
            static constexpr Named kT[] = {
                {1, "AE bracket"}, {2, "ISO bracket"}, {4, "WB bracket"}, {8, "FE bracket"}, {-1, "Bracket off"}};
            // The word is matched as a whole, not bit by bit, so 3 gives an empty text and not the
            // first two names together.
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x040C:
            if (size != 12 || !v.Has(3)) return std::string();
            // The first word chooses the mode and with it which of the others is shown: 1, -3, 0
            // gives "Mode AB (-3)" and 2, 0, 3 gives "Mode GM (+3)".
            switch (v.Int(0)) {
                case 0: return std::string("OFF");
                case 1: return format_c("Mode AB (%+d)", v.Int(1));
                case 2: return format_c("Mode GM (%+d)", v.Int(2));
                case -1: return std::string("Not Supported");
                default: return std::string();
            }
        case 0x0411: {
            static constexpr Named kT[] = {{0, "Off"}, {1, "On 1"}, {2, "On 2"}, {3, "On"}, {4, "Auto"}};
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x0412: {
            static constexpr Named kT[] = {{0, "No flash"}, {1, "Flash"}};
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x0413: {
            static constexpr Named kT[] = {{0, "Off"}, {1, "On"}};
            return v.Has(1) ? Lookup(kT, v.Int(0)) : std::string();
        }
        case 0x0414: {
            if (size != 8 || !v.Has(2)) return std::string();
            static constexpr Named kMode[] = {
                {0, "None"}, {1, "Internal"}, {2, "external E-TTL"}, {3, "external A-TTL"}};
            static constexpr Named kSync[] = {{1, "(1stCurtainSync.)"}, {2, "(2ndCurtainSync.)"}};
            // The two parts are joined without a space, and an unknown code adds nothing: 1 and 2
            // give "Internal(2ndCurtainSync.)", 0 and 0 give "None".
            return Lookup(kMode, v.Int(0)) + Lookup(kSync, v.Int(1));
        }
        case 0x0416:
            if (!v.Has(1)) return std::string();
            return std::string(v.Int(0) == 0 ? "Not attached" : v.Int(0) == 1 ? "Attached" : "Unknown");
        // An id without a case gives an empty text, not nullopt, so RAWInfo skips it quietly.
        default: return std::string();
    }
}
