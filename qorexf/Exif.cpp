/*
 * Turns the Exif tags of a picture file into FITS cards and camera fields of an image's header,
 * and reads the orientation on its own. Both public calls load a table through ReadFileTable, look
 * tags up in it, and turn any exception into 0. The size and bit depth on the cards come from the
 * image, so its pixels must be described before ExifRead runs. A tag that is absent or unusable
 * drops only what depends on it, and the result is still 1.
 */
#include "qorexf/Exif.h"

#include "ExifSource.h"

#include "platform/CLocaleText.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using lumivex::text::format_c;

constexpr std::uint16_t kTagMake = 0x010F;
constexpr std::uint16_t kTagModel = 0x0110;
constexpr std::uint16_t kTagExposureTime = 33434;
constexpr std::uint16_t kTagFNumber = 33437;
constexpr std::uint16_t kTagIsoSpeed = 34855;
constexpr std::uint16_t kTagDateTimeOriginal = 36867;
constexpr std::uint16_t kTagSubSecTimeOriginal = 37521;
constexpr std::uint16_t kTagFocalLength = 37386;
constexpr std::uint16_t kTagOrientation = 0x0112;

// A FITS card is exactly 80 characters: shorter text is padded with blanks, longer text is cut.
std::string Card(const std::string& text) { return format_c("%-80.80s", text.c_str()); }

// The ASCII value of the tag, looked for in the Exif directory first and
// then in IFD0 (some cameras put the shooting tags there).
std::optional<std::string> Text(const qorexf::Table& table, std::uint16_t tag, bool exifFirst) {
    const int first = exifFirst ? qorexf::kSlotExif : qorexf::kSlotIfd0;
    const int second = exifFirst ? qorexf::kSlotIfd0 : qorexf::kSlotExif;
    for (const int slot : {first, second}) {
        const qorexf::Entry* entry = table.Find(slot, tag);
        // An entry that is not ASCII is passed over, and the second directory still gets its turn.
        if (entry != nullptr && entry->type == qorexf::kTypeAscii) return qorexf::AsciiText(entry->bytes);
    }
    return std::nullopt;
}

// Unlike Text, the first entry found decides, even when it holds no usable number. The denominator
// comes back unchecked, so callers must test it before they divide.
bool Rational(const qorexf::Table& table, std::uint16_t tag, double& numerator, double& denominator) {
    for (const int slot : {qorexf::kSlotExif, qorexf::kSlotIfd0}) {
        const qorexf::Entry* entry = table.Find(slot, tag);
        if (entry != nullptr) return qorexf::Number(*entry, 0, numerator, denominator);
    }
    return false;
}

// Text made up of blanks alone gives an empty string, which later suppresses the INSTRUME card.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A FITS string value of at most `width` characters: printable ASCII kept,
// every other character (a UTF-8 sequence counts as one) written as '?',
// quotes doubled, and a doubled quote never cut in half.
std::string FitsString(const std::string& text, std::size_t width) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t step = 1;
        // A lead byte takes its continuation bytes with it, so a two-byte letter becomes one '?'
        // and not two.
        if (c >= 0xC0) {
            while (i + step < text.size() && (static_cast<unsigned char>(text[i + step]) & 0xC0) == 0x80) ++step;
        }
        const std::string piece = c == '\''                 ? "''"
                                  : (c >= 0x20 && c < 0x7F) ? std::string(1, static_cast<char>(c))
                                                            : "?";
        // The width counts what is written, not what is read. With 19 of 20 characters used, a
        // quote needs two and the text ends at 19.
        if (out.size() + piece.size() > width) break;
        out += piece;
        i += step;
    }
    return out;
}

// Gives -1 for a missing character or a non-digit. No valid field is negative, so the range checks
// in ShotTime also catch this.
int Digits(const std::string& text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

struct UtcTime {
    std::tm fields{};
    int milliseconds = 0;
};

// "YYYY:MM:DD HH:MM:SS" read as the camera's local clock and turned into UTC
// with the process's time zone; nothing for fields that form no valid time
// or a year before 1970.
std::optional<UtcTime> ShotTime(const std::string& stamp, const std::optional<std::string>& subSeconds) {
    const std::string text = Trim(stamp);
    // The length is tested first because the other tests index up to position 16. Text after the
    // 19th character is ignored.
    if (text.size() < 19 || text[4] != ':' || text[7] != ':' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return std::nullopt;
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // mktime would silently turn 31 April into 1 May, so impossible days are refused here. The
    // month is already known to be 1 to 12, which keeps the index in range.
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return std::nullopt;

    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Leaves it to mktime to decide whether daylight saving applied on that day.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    // -1 is also 1969-12-31 23:59:59 UTC, a second no camera of ours took.
    if (when == static_cast<std::time_t>(-1)) return std::nullopt;
    UtcTime utc;
    // The date may change along with the hour: 01:00 on 1 May at UTC+2 becomes 23:00 on 30 April.
    // DATE-OBS and UT therefore both come from these fields.
    if (gmtime_r(&when, &utc.fields) == nullptr) return std::nullopt;
    if (subSeconds) {
        // The digits are the fraction's: "25" is 0.25 s. Milliseconds are
        // cut, not rounded, so that 59.9996 s never prints as 60.000.
        const std::string digits = Trim(*subSeconds);
        // Exactly three digits are taken: "25" runs 2, 25 and is filled up to 250, while "1234"
        // stops at 123. Text without a leading digit gives 0.
        for (std::size_t i = 0; i < 3; ++i) {
            const int d = i < digits.size() && digits[i] >= '0' && digits[i] <= '9' ? digits[i] - '0' : -1;
            if (d < 0) {
                for (std::size_t k = i; k < 3; ++k) utc.milliseconds *= 10;
                break;
            }
            utc.milliseconds = utc.milliseconds * 10 + d;
        }
    }
    return utc;
}

// The Exif table of a file whose container carries one; false when it has
// none or it cannot be read.
bool ReadFileTable(const std::filesystem::path& path, qorexf::Table& table) {
    // A file whose container carries no Exif is turned away before it is opened for the table.
    const qorexf::Container kind = qorexf::ContainerOf(path, qorexf::ExtensionList::kMetadataRead);
    if (kind == qorexf::Container::kNone) return false;
    lumivex::RandomAccessFile file;
    return file.Open(path) && qorexf::ReadTable(file, kind, table);
}

int Read(CImage* image, const std::filesystem::path& path) {
    CHeader* header = image->GetHeader();
    if (header == nullptr) return 0;
    qorexf::Table table;
    if (!ReadFileTable(path, table)) return 0;

    std::vector<std::string> cards;
    cards.push_back(Card(format_c("SIMPLE  = %20.20s", "T")));
    cards.push_back(
        Card(format_c("BITPIX  = %20d / # of bits storing pixel values", static_cast<int>(image->GetBitsPixel()))));
    cards.push_back(Card(format_c("NAXIS   = %20d / # of axes in frame", 2)));
    cards.push_back(Card(format_c("NAXIS1  = %20d / # of pixels/row", image->GetWidth())));
    cards.push_back(Card(format_c("NAXIS2  = %20d / # of rows in frame", image->GetHeight())));

    if (const auto stamp = Text(table, kTagDateTimeOriginal, true)) {
        // The three time cards stand or fall together, so the header never gets a UT without its
        // date.
        if (const auto utc = ShotTime(*stamp, Text(table, kTagSubSecTimeOriginal, true))) {
            const std::tm& t = utc->fields;
            const std::string date = format_c("%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
            const std::string time = format_c("%02d:%02d:%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec, utc->milliseconds);
            cards.push_back(
                Card(format_c("DATE-OBS= '%-10.10s'         / Observation start date (YYYY-MM-DD)", date.c_str())));
            cards.push_back(
                Card(format_c("UT      = '%-12.12s'       / Typical UTC at exposure (HH:MM:SS.S)", time.c_str())));
            cards.push_back(Card("TIMESYS = 'UTC     '           / Time System used in this header"));
        }
    }

    double n = 0, d = 0;
    std::optional<tagFRational> shutter;
    if (Rational(table, kTagExposureTime, n, d) && d != 0 && n / d >= 0) {
        const double seconds = n / d;
        cards.push_back(Card(format_c("EXPTIME = %20.2f / Exposure time (sec)", seconds)));
        // Times below one second are stored as one over something: 10/2500 becomes 1/250. Others,
        // 0 included, keep the seconds over 1, so 2.5 s is 2.5/1.
        shutter = seconds > 0 && seconds < 1 ? tagFRational{1.0, d / n} : tagFRational{seconds, 1.0};
    }
    const auto model = Text(table, kTagModel, false);
    const std::string modelText = model ? Trim(*model) : std::string();
    if (!modelText.empty())
        cards.push_back(Card(format_c("INSTRUME= '%-20.20s' / Name of instrument", FitsString(modelText, 20).c_str())));
    std::optional<double> fNumber, focalLength;
    if (Rational(table, kTagFNumber, n, d) && n > 0 && d > 0) {
        fNumber = n / d;
        cards.push_back(Card(format_c("F-RATIO = %20.2f / Monochromatic F-Ratio", *fNumber)));
    }
    if (Rational(table, kTagFocalLength, n, d) && n > 0 && d > 0) {
        focalLength = n / d;
        cards.push_back(Card(format_c("FOC-LEN = %20.3f / Focal length of telescope (mm)", *focalLength)));
    }

    // The header is first changed here, so an exception while the cards are built leaves it as it
    // was.
    for (const std::string& card : cards) header->Add(card);
    if (const auto maker = Text(table, kTagMake, false)) header->SetCameraMaker(Trim(*maker));
    if (model) header->SetCameraModel(modelText);
    if (shutter) header->SetExposureShutterSpeed(*shutter);
    if (fNumber) header->SetExposureFNumber(tagFRational{*fNumber, 1.0});
    if (focalLength) header->SetFocalLength(tagFRational{*focalLength, 1.0});
    // Only an undivided value that fits 16 bits is stored. 65535 still passes, 102400 is left out,
    // and so the cast cannot wrap.
    if (Rational(table, kTagIsoSpeed, n, d) && d == 1.0 && n >= 1 && n <= 65535)
        header->SetISO(static_cast<std::uint16_t>(n));
    return 1;
}

}  // namespace

int CExif::ExifRead(CImage* image, const std::filesystem::path& path, int flag) {
    (void)flag;  // no caller asks for more than the cards above
    if (image == nullptr) return 0;
    try {
        return Read(image, path);
    } catch (...) {
        return 0;
    }
}

// Looks in IFD0 only. The result is 1 to 8 as Exif numbers the orientations, and 0 when there is
// no table, no tag or a value outside that range.
int CExif::ExifOrientation(const std::filesystem::path& path) {
    try {
        qorexf::Table table;
        if (!ReadFileTable(path, table)) return 0;
        const qorexf::Entry* entry = table.Find(qorexf::kSlotIfd0, kTagOrientation);
        double n = 0, d = 0;
        if (entry == nullptr || !qorexf::Number(*entry, 0, n, d) || d != 1.0) return 0;
        return n >= 1 && n <= 8 ? static_cast<int>(n) : 0;
    } catch (...) {
        return 0;
    }
}
