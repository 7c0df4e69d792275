// The metadata item table and the English value texts of the COMMENT cards.
#include "qornef/Nef.h"

#include "platform/CLocaleText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>

namespace lumivex::nef {

using lumivex::text::format_c;
namespace {

struct Named {
    std::uint32_t id;
    const char* name;
};

// The order of the rows is the order ItemIds hands out, so moving a row changes the list its
// callers see. Names repeat, as "WhiteBalance" stands at both 0x80005 and 0x8000B, which leaves
// the id as the key. A new row also needs a kEnumerations entry or a case in Render; without one
// its text is a single blank.
constexpr Named kItems[] = {
    {256, "Width"},
    {257, "Length"},
    {282, "WidthResolution"},
    {283, "LengthResolution"},
    {258, "BitDepth"},
    {262, "Type"},
    {306, "Date/Time"},
    {270, "ImageDescription"},
    {271, "Maker"},
    {272, "Model"},
    {305, "Software"},
    {315, "ArtistName"},
    {33432, "Copyright"},
    {34675, "ICCProfile"},
    {33723, "IPTC"},
    {37510, "UserComment"},
    {36864, "ExifVersion"},
    {33434, "ExposureTime"},
    {33437, "FNumber"},
    {34850, "ExposureProgram"},
    {37380, "ExposureBias"},
    {37383, "ExposureMeteringMode"},
    {37385, "Flash"},
    {37386, "FocalLength"},
    {0x80002, "ISO_Sensitivity"},
    {0x80004, "FileFormat"},
    {0x80005, "WhiteBalance"},
    {0x80006, "EdgeEnhancement"},
    {0x80007, "FocusMode"},
    {0x80008, "FlashSynchronizedMode"},
    {0x80009, "AutomaticFlashMode"},
    {0x8000B, "WhiteBalance"},
    {0x8000D, "ProgramShiftStatus"},
    {0x8000E, "ExposureDeviation"},
    {0x80080, "BRTCNTCompensation"},
    {0x80081, "Gamma"},
    {0x80082, "ConverterLens"},
    {0x80084, "LensInfomation"},
    {0x80083, "LensType"},
    {0x8008A, "AFAreaMode"},
    {0x8008B, "AFPreferedArea"},
    {0x8008D, "ColorRecurrence"},
    {0x80094, "ChromaAdjustment"},
    {0x8009D, "DateTimePrint"},
    {0x30001, "GPSLatitudeRef."},
    {0x30002, "GPSLatitude"},
    {0x30003, "GPSLongitudeRef."},
    {0x30004, "GPSLongitude"},
    {0x30006, "GPSAltitude"},
    {0x30007, "GPSTimeStamp"},
    {0x30008, "GPSSatellites"},
    {0x30012, "GPSMapDatum"},
};

using Choices = std::initializer_list<std::pair<int, const char*>>;

// An item whose integer value picks one of a fixed set of texts. Choices is an initializer_list,
// which refers to its pairs and does not own them: the arrays behind it live as long as
// kEnumerations because they are braced into that object. A Choices built inside a function and
// kept after it would dangle.
struct Enumeration {
    std::uint32_t id;
    Choices choices;
};

// Render searches this table before its switch, so an id listed here takes its text from here and
// a case for the same id would not be reached. The values need not be contiguous or sorted, since
// the lookup compares them one by one.
const Enumeration kEnumerations[] = {
    {262,
     {{0, "WhiteIsZero"},
      {1, "BlackIsZero"},
      {2, "RGB"},
      {5, "CMYK"},
      {6, "YCbCr"},
      {8, "CIE Lab"},
      {9, "Palette color"},
      {32803, "Color Filter Array"}}},
    {34850,
     {{0, "Undefined"},
      {1, "Manual"},
      {2, "Program Auto"},
      {3, "Aperture Priority Auto"},
      {4, "Shutter Priority Auto"},
      {5, "Biased toward depth of field"},
      {6, "Biased toward fast shutter speed"},
      {7, "Portrait mode"},
      {8, "Landscape mode"}}},
    {37383,
     {{0, "Undefined"},
      {1, "Average"},
      {2, "Center-Weighted Average"},
      {3, "Spot"},
      {4, "Multi Spot"},
      {5, "Pattern"},
      {6, "Patial"}}},
    {0x30001, {{0, "North"}, {1, "South"}, {2, "East"}, {3, "West"}}},
    {0x30003, {{0, "North"}, {1, "South"}, {2, "East"}, {3, "West"}}},
    {0x80004,
     {{0, "JPEG-Basic"},
      {1, "JPEG-Normal"},
      {2, "JPEG-Fine"},
      {16, "TIFF-YCbCr"},
      {17, "TIFF-RGB"},
      {32, "NEF-RAW"},
      {38, "NEF-RGB"},
      {39, "Compression NEF"}}},
    {0x80006,
     {{0, "Sharpening-None"},
      {1, "Sharpening-Low"},
      {2, "Sharpening-Normal"},
      {3, "Sharpening-High"},
      {4, "Sharpening-Medium Low"},
      {5, "Sharpening-Medium High"},
      {9, "Sharpening-Auto"}}},
    {0x80007,
     {{0, "Manual Focus Mode"},
      {16, "Single Servo AF (Focus Priority)"},
      {17, "Continuous Servo AF (Release Priority)"},
      {18, "Auto servo AF"},
      {32, "Preset"}}},
    {0x80008,
     {{0, "Front-curtain Sync"},
      {1, "Slow Sync"},
      {2, "Rear-curtain Sync"},
      {3, "Rear with Slow Sync"},
      {16, "Red-eye Reduction"},
      {17, "Red-eye Reduction with Slow Sync"},
      {32, "OFF"}}},
    {0x80009,
     {{0, "Non-TTL Auto"},
      {1, "Manual"},
      {2, "FP High-Speed Sync"},
      {3, "New TTL"},
      {4, "AA"},
      {5, "inside SB TTL"},
      {6, "inside SB Manual"},
      {7, "outside SB TTL"},
      {8, "outside SB AA"},
      {9, "outside SB A"},
      {10, "outside SB Manual"},
      {11, "commander TTL"},
      {12, "commander AA"},
      {13, "commander Manual"},
      {14, "no comunication SB"},
      {15, "inside SB Repeating"},
      {16, "commander"},
      {17, "inside SB & commander"},
      {18, "inside SB Manual & Commander"},
      {19, "outside SB Repeating"},
      {20, "outside SB TTL & commander"},
      {21, "outside SB AA & commander"},
      {22, "outside SB Manula & commander"},
      {23, "outside SB repeating & commander"},
      {24, "outside SB A & commander"},
      {25, "None"}}},
    {0x80080,
     {{1, "Normal"},
      {2, "Auto"},
      {257, "Brightness (+)"},
      {258, "Brightness (-)"},
      {260, "Contrast (+)"},
      {264, "Contrast (-)"},
      {266, "B & W"},
      {268, "Sepia"}}},
    {0x80081,
     {{0, "Normal"},
      {1, "Low-contrast"},
      {2, "High-contrast"},
      {3, "Black and White"},
      {4, "Auto"},
      {5, "Medium Low"},
      {6, "Medium Hight"},
      {16, "DownLoad"},
      {17, "User-defined custom curve1"},
      {18, "User-defined custom curve2"},
      {19, "User-defined custom curve3"}}},
    {0x80082,
     {{0, "Not Attached"},
      {1, "Attached"},
      {4097, "Fisheye Converter Type 1"},
      {4098, "Fisheye Converter Type 2"},
      {8193, "Wide Converter"},
      {12289, "Tele Converter Type 1"},
      {12290, "Tele Converter Type 2"},
      {16385, "Slide Adaptor"}}},
    {0x8008A, {{0, "Single Area AF"}, {1, "Dynamic AF"}, {2, "Close Range Prior Dynamic"}}},
    {0x8008B, {{0, "Center"}, {1, "Top"}, {2, "Bottom"}, {3, "Left"}, {4, "Right"}}},
    {0x8008D,
     {{0, "None"},
      {1, "sRGB"},
      {2, "AdobeRGB"},
      {3, "Mode 3"},
      {4, "Mode 4"},
      {5, "Mode 5"},
      {6, "Black & White"},
      {10, "D1Color"}}},
};

// One white balance value with its text in both languages. ItemText shows the English one for item
// 0x80005 and LightSourceText returns the Japanese one, so a new value needs both.
struct Light {
    int value;
    const char* english;
    const char* japanese;
};

constexpr Light kLights[] = {
    {0, "Auto", "オート"},
    {1, "Incandescent", "電球"},
    {2, "Fluorescent", "蛍光灯"},
    {3, "Direct Sunlight", "晴天"},
    {4, "Flash", "フラッシュ"},
    {5, "Shade", "晴天日陰"},
    {6, "Overcast", "Overcast"},
    {7, "Preset White Balance", "プリセット"},
    {23, "Preset1 White Balance", "プリセット１"},
    {39, "Preset2 White Balance", "プリセット２"},
    {55, "Preset3 White Balance", "プリセット３"},
    {71, "Preset4 White Balance", "プリセット４"},
    {8, "Color Temperature", "色温度"},
    {9, "Application Custom", "カスタム"},
    {10, "Auto2", "オート２"},
    {11, "Underwater", "水中"},
    {12, "Auto1", "オート１"},
    {13, "Auto0", "オート０"},
    {14, "Natural light auto", "自然光(オート)"},
};

// Searches by value, because the rows are not in numeric order and a value is not an index: 23
// gives "Preset1 White Balance", the ninth row. A value outside the table, such as 99, gives the
// "Unknown" entry. Both the table and that entry are static, so the reference stays valid after
// the call.
const Light& LightOf(std::int64_t value) {
    static const Light unknown{-1, "Unknown", "不明"};
    for (const Light& l : kLights)
        if (l.value == value) return l;
    return unknown;
}

// An index past the end reads as 0.0, so the cases in Render can ask for a fixed number of values
// without testing the length of the list. A missing value therefore looks the same as a stored
// zero.
double At(const NikonItemValue& v, std::size_t i) { return i < v.values.size() ? v.values[i] : 0.0; }
// A whole value as the file holds it (truncated as a C cast would), or
// nothing when no integer type holds it: the values come from outside, a
// rational of 4294967295/1 among them, and a NaN or a value past the range
// has no integer at all.
std::optional<long long> Whole(const NikonItemValue& v, std::size_t i) {
    const double x = At(v, i);
    // 2^63 is one more than the greatest long long and a double holds it exactly, which is why the
    // comparison below is strict.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // The range test is negated as a whole because both comparisons are false for a NaN; written
    // as two "outside" tests it would let the NaN through to the cast, whose result would be
    // undefined.
    if (!(x > -kLimit && x < kLimit)) return std::nullopt;
    // The fraction is dropped towards zero: 2.9 gives 2 and -0.5 gives 0.
    return static_cast<long long>(x);
}

// The whole values `first`..`first + n - 1`, or nothing when one of them is
// not a whole value any integer holds.
template <std::size_t N>
std::optional<std::array<long long, N>> Wholes(const NikonItemValue& v, std::size_t first) {
    // A list that is too short does not make this fail, because the absent values come from At as
    // zeros: Wholes<5> over three values ends in two zeros. One value out of range discards the
    // whole result, so a caller never formats a partly filled array.
    std::array<long long, N> out{};
    for (std::size_t k = 0; k < N; ++k) {
        const auto w = Whole(v, first + k);
        if (!w) return std::nullopt;
        out[k] = *w;
    }
    return out;
}

// The value stays 64 bits wide and the key is widened to it, so 4294967297 does not pass for 1. A
// value without a text gives a blank, not an empty string.
std::string Enumerated(const Choices& choices, std::int64_t value) {
    for (const auto& [k, text] : choices)
        if (k == value) return text;
    return " ";
}

// The id decides which field of the value is read: `number` for the enumerations and plain
// integers, `text` for strings, `values` for numbers with fractions or several parts, and `bytes`
// for flags. A source that fills a different field for an id gets the blank or zero text of that
// case.
std::string Render(std::uint32_t id, const NikonItemValue& v) {
    for (const Enumeration& e : kEnumerations)
        if (e.id == id) return Enumerated(e.choices, v.number);
    switch (id) {
        case 256:
        case 257:
        case 0x8000B:
        case 0x80094:
        // Right-aligned in ten columns, so 4288 is preceded by six blanks. With a precision of 0,
        // C formatting prints no digit for zero, and the result is then ten blanks.
        case 0x8009D: return format_c("%10.0lld", static_cast<long long>(v.number));
        case 258: {
            // The first value is the number of depths and the depths follow it: {3, 8, 8, 8}
            // prints three columns of 8. An empty optional equals no number, so an unusable count
            // passes all three tests and ends at the blank below, as does a count of 4 or a depth
            // that Wholes refuses.
            const auto n = Whole(v, 0);
            if (n == 1)
                if (const auto d = Wholes<1>(v, 1)) return format_c("%10lld", (*d)[0]);
            if (n == 2)
                if (const auto d = Wholes<2>(v, 1)) return format_c("%-10lld %10lld", (*d)[0], (*d)[1]);
            if (n == 3)
                if (const auto d = Wholes<3>(v, 1))
                    return format_c("%-10lld %-10lld %-10lld", (*d)[0], (*d)[1], (*d)[2]);
            return " ";
        }
        case 270:
        case 271:
        case 272:
        case 305:
        case 315:
        case 33432:
        case 33437:
        case 33723:
        case 34675:
        case 37510:
        case 0x80002:
        case 0x30008:
        // The limit counts bytes. Starting at 0, substr accepts a shorter or empty text and
        // returns it whole.
        case 0x30012: return v.text.substr(0, 42);
        case 282:
        case 283: return format_c("%5.1f", At(v, 0));
        case 306: {
            // Year, month, day, hour and minute must be whole, while the seconds keep their
            // fraction and are read apart with At. {2004, 3, 7, 9, 5, 2.5} gives "2004/03/07
            // 09:05:02.500000"; without a sixth value the seconds print as 00.000000.
            const auto d = Wholes<5>(v, 0);
            if (!d) return " ";
            return format_c("%04lld/%02lld/%02lld %02lld:%02lld:%09.06f", (*d)[0], (*d)[1], (*d)[2], (*d)[3], (*d)[4],
                            At(v, 5));
        }
        // The unit is joined on without a space, so "1/250" becomes "1/250sec.". The text is cut
        // to 37 bytes first, which keeps the unit whole and the result within 41 bytes.
        case 33434: return v.text.substr(0, 37) + "sec.";
        case 36864:
            if (v.text == "0200") return "Exif Version 2.0";
            if (v.text == "0210") return "Exif Version 2.1";
            if (v.text == "0220") return "Exif Version 2.2";
            return "Unknown Exif Version";
        case 37380:
        // The sign is printed for positive values too: 0.333 gives " +0.3 EV".
        case 0x8000E: return format_c("%+5.1f EV", At(v, 0));
        case 37385:
        case 0x8000D:
            // The first byte is read below, so an empty list has to leave here. Of the possible
            // bytes, 1 and 0 have a text and the others give a blank.
            if (v.bytes.empty()) return " ";
            return v.bytes[0] == 1 ? "True" : v.bytes[0] == 0 ? "False" : " ";
        case 37386: return format_c("%5.1f mm", At(v, 0));
        case 0x30002:
        // Degrees, minutes and seconds are three separate values, and only the seconds show a
        // decimal: {35, 41, 5.5} gives " 35deg 41min 5.5sec".
        case 0x30004: return format_c("%3.0fdeg %02.0fmin %02.1fsec", At(v, 0), At(v, 1), At(v, 2));
        case 0x30006: return format_c("%+5.1f", At(v, 0));
        // The zero flag means nothing beside a precision: "%02.0d" prints as
        // this does.
        case 0x30007: {
            // The three parts are cut to whole numbers and padded with blanks: {14, 5, 9.7} gives
            // "14: 5: 9".
            const auto t = Wholes<3>(v, 0);
            if (!t) return " ";
            return format_c("%2.0lld:%2.0lld:%2.0lld", (*t)[0], (*t)[1], (*t)[2]);
        }
        case 0x80083: {
            // The length is tested first, so the byte tests after it cannot read past the end.
            // Each of the three flags must be 0 or 1. {1, 0, 1} gives "NikonLens ,D Type" and {1,
            // 1, 0} gives "NikonLens , DType : Active,Conventional".
            if (v.bytes.size() < 3 || v.bytes[0] > 1 || v.bytes[1] > 1 || v.bytes[2] > 1) return " ";
            std::string s = v.bytes[0] ? "NikonLens" : "OtherLens";
            s += v.bytes[1] ? " , DType : Active" : " ";
            s += v.bytes[2] ? ",D Type" : ",Conventional";
            return s;
        }
        case 0x80084: {
            // The order is wide focal length, wide aperture, tele focal length, tele aperture. A
            // zero among them, which is also what At gives for a missing one, blanks the whole
            // text. {24, 2.8, 70, 2.8} prints both ends, each aperture left-aligned in five
            // columns.
            if (At(v, 0) == 0 || At(v, 1) == 0 || At(v, 2) == 0 || At(v, 3) == 0) return " ";
            const auto wide = Whole(v, 0), tele = Whole(v, 2);
            if (!wide || !tele) return " ";
            return format_c("Zoom : Wide:%lld mm f/%-5.1f Tele:%lld mm f/%-5.1f", *wide, At(v, 1), *tele, At(v, 3));
        }
        // An unlisted value prints "Unknown" here, where the enumerations would give a blank.
        case 0x80005: return LightOf(v.number).english;
        default: return " ";
    }
}

}  // namespace

// Returns null for an id outside kItems, so the caller has to test before building a string from
// it. The pointer refers to a string literal and must not be freed.
const char* ItemName(std::uint32_t id) noexcept {
    for (const Named& n : kItems)
        if (n.id == id) return n.name;
    return nullptr;
}

// The list is built at the first call and shared by later ones, so the reference stays valid while
// the program runs. It follows the row order of kItems, not the numeric order of the ids.
const std::vector<std::uint32_t>& ItemIds() {
    static const std::vector<std::uint32_t> ids = [] {
        std::vector<std::uint32_t> v;
        for (const Named& n : kItems) v.push_back(n.id);
        return v;
    }();
    return ids;
}

std::string ItemText(std::uint32_t id, const NikonItemValue& value) {
    std::string s = Render(id, value);
    // The size test is needed because resize would otherwise lengthen a shorter text to 79 with
    // null characters.
    if (s.size() > 79) s.resize(79);
    return s;
}

// Does not pass through ItemText, so the 79-byte cut does not apply. A value outside the table
// gives the Japanese text of the unknown entry.
std::string LightSourceText(std::int64_t value) { return LightOf(value).japanese; }

}  // namespace lumivex::nef
