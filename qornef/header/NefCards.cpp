// The NEF header: the basic cards, the camera clock in UTC, the exposure
// cards and one COMMENT card per metadata item, and the header-only read.
#include "qornef/Nef.h"

#include "qorraw/RawDecoder.h"

#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorexf/Exif.h"
#include "qorexf/ExifRead.h"

#include "platform/CLocaleText.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace lumivex::nef {

using lumivex::text::format_c;
namespace {

using namespace lumivex::raw;

// Builds the header of a NEF image in two passes: cards made from the image, the clock and single
// metadata items, then a COMMENT card for each named item with text, some of which also fill typed
// fields of CHeader. Items come from a NikonItemSource that must stay open through both passes,
// while DateCards reads the file by itself through CExifRead. The small parsers cut numbers out of
// display text. ReadHeader takes a separate path through CExif::ExifRead.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// The null end pointer means that text after the number goes unreported: "50 mm" gives 50.
double Number(const std::string& s) { return lumivex::text::strtod_c(s.c_str(), nullptr); }

// The leading run of characters of `set`.
std::string Leading(const std::string& s, const char* set) { return s.substr(0, s.find_first_not_of(set)); }

// "n/d" or "n" as a rational.
tagFRational Fraction(const std::string& run) {
    // "1/250" becomes 1 over 250, and "30" becomes 30 over 1.
    tagFRational r;
    const auto slash = run.find('/');
    r.numerator = Number(run.substr(0, slash));
    r.denominator = slash == std::string::npos ? 1.0 : Number(run.substr(slash + 1));
    return r;
}

// Fields as the camera prints them, with a full year and months from 1; std::tm counts both
// differently, and ToUtc converts.
struct Clock {
    int year, month, day, hour, minute, second;
};

// "YYYY:MM:DD HH:MM:SS", split at the colons and the blank.
std::optional<Clock> ParseClock(const std::string& text) {
    Clock c{};
    // All six numbers are required, so a date without a time is refused. Ranges are left to ToUtc.
    if (lumivex::text::sscanf_c(text.c_str(), "%d:%d:%d %d:%d:%d", &c.year, &c.month, &c.day, &c.hour, &c.minute,
                                &c.second) != 6)
        return std::nullopt;
    return c;
}

// The camera's local clock as UTC; none before 1970, for fields out of
// range or a time the local zone does not have.
std::optional<std::tm> ToUtc(const Clock& c) {
    // Checked before mktime, which would quietly carry an hour of 25 into the next day instead of
    // failing.
    if (c.year < 1970 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour < 0 || c.hour > 23 ||
        c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 59)
        return std::nullopt;
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    // -1 lets mktime work out whether summer time applied on that date. The zone is the one of the
    // machine that runs this, not one read from the file.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    // mktime moves 31 April to 1 May: such a stamp is no time at all.
    if (when == std::time_t(-1) || local.tm_mday != c.day || local.tm_mon != c.month - 1) return std::nullopt;
    std::tm utc{};
    if (gmtime_r(&when, &utc) == nullptr) return std::nullopt;
    return utc;
}

void DateCards(CImage* image, const std::filesystem::path& path) {
    CExifRead exif;
    // A file without a usable date simply gets no date cards; the caller is not told, and the
    // header goes on.
    if (!exif.OpenImage(path) || !exif.Analyze()) return;
    // DateTimeOriginal lives in the Exif directory; the first image
    // directory is asked first, as the sub-second time is.
    std::string date, subsec;
    if ((!exif.GetData(4, 36867, &date) || date.empty()) && !exif.GetData(0, 36867, &date)) return;
    if (date.empty()) return;
    // The sub-second text is optional: when both directories lack it, the time is written with
    // .000.
    if (!exif.GetData(4, 37521, &subsec)) (void)exif.GetData(0, 37521, &subsec);
    const auto clock = ParseClock(date);
    if (!clock) return;
    const auto utc = ToUtc(*clock);
    if (!utc) return;
    // The day is taken after the conversion, so it can differ from the camera's: 23:30 in a zone
    // five hours behind UTC is 04:30 of the next day.
    const std::string day = format_c("%04d-%02d-%02d", utc->tm_year + 1900, utc->tm_mon + 1, utc->tm_mday);
    // The digits are a decimal fraction, not a count of milliseconds: second 7 with "25" is
    // written as 07.250, and with "05" as 07.050.
    const std::string digits = Leading(Trim(subsec), "0123456789");
    const std::string time = digits.empty() ? format_c("%02d:%02d:%02d.000", utc->tm_hour, utc->tm_min, utc->tm_sec)
                                            : format_c("%02d:%02d:%06.3f", utc->tm_hour, utc->tm_min,
                                                       // Whole milliseconds, so 59.9996 s never reads 60.000.
                                                       utc->tm_sec + std::floor(Number("0." + digits) * 1000) / 1000);
    CNef::AddFitsHeader(image,
                        format_c("DATE-OBS= '%-10.10s'         / Observation start date (YYYY-MM-DD)", day.c_str()));
    CNef::AddFitsHeader(image,
                        format_c("UT      = '%-12.12s'       / Typical UTC at exposure (HH:MM:SS.S)", time.c_str()));
    CNef::AddFitsHeader(image, "TIMESYS = 'UTC     '           / Time System used in this header");
}

// The item's value as a non-integer item, or none (failed or integer).
std::optional<NikonItemValue> DataItem(NikonItemSource& items, std::uint32_t id) {
    auto v = items.Value(id);
    if (!v || v->integer) return std::nullopt;
    return v;
}

}  // namespace

void CNef::AddFitsHeader(CImage* image, const std::string& card) {
    if (!image || !image->GetHeader()) return;
    // Pads short cards with blanks and cuts long ones, because a FITS card is exactly 80
    // characters.
    image->GetHeader()->Add(format_c("%-80.80s", card.c_str()));
}

int CNef::MakeRequiredHeader(CImage* image, const std::filesystem::path& path, int updateSize) {
    auto items = MakeExifItemSource();
    return MakeRequiredHeader(*items, image, path, updateSize);
}

// Cards are added as the work proceeds and are not taken back, so a failure part of the way leaves
// the earlier ones in the header.
int CNef::MakeRequiredHeader(NikonItemSource& items, CImage* image, const std::filesystem::path& path, int updateSize) {
    if (!image) return kReadFailed;
    AddFitsHeader(image, format_c("SIMPLE  = %20.20s", "T"));
    AddFitsHeader(image, format_c("BITPIX  = %20d / # of bits storing pixel values", int(image->GetBitsPixel())));
    AddFitsHeader(image, format_c("NAXIS   = %20d / # of axes in frame", 2));
    AddFitsHeader(image, format_c("NAXIS1  = %20d / # of pixels/row", image->GetWidth()));
    AddFitsHeader(image, format_c("NAXIS2  = %20d / # of rows in frame", image->GetHeight()));
    if (items.Open(path) != 0) return kReadFailed;
    // Declared only after Open succeeded, so each later return closes the source and a failed open
    // does not.
    struct Closer {
        NikonItemSource& s;
        ~Closer() { s.Close(); }
    } closer{items};

    DateCards(image, path);

    const auto exposure = items.Value(33434);
    // The one item whose absence ends the whole header. If it is present but an integer, only the
    // EXPTIME card is left out.
    if (!exposure) return kReadFailed;
    if (!exposure->integer) {
        const std::string& t = exposure->text;
        const auto slash = t.find('/');
        // Zero stands for no usable time: a denominator of 0 leaves it so, and no card is written.
        double seconds = 0;
        if (slash == std::string::npos) {
            seconds = Number(t);
        } else if (const double d = Number(t.substr(slash + 1)); d != 0) {
            seconds = 1.0 / d;
        }
        if (seconds > 0) AddFitsHeader(image, format_c("EXPTIME = %20.2f / Exposure time (sec)", seconds));
    }
    if (const auto model = DataItem(items, 272)) {
        const std::string t = Trim(model->text);
        if (!t.empty()) AddFitsHeader(image, format_c("INSTRUME= '%-20.20s' / Name of instrument", t.c_str()));
    }
    if (const auto f = DataItem(items, 33437)) {
        std::string t = Trim(f->text);
        // The letter has to go, as number parsing would stop at it: "F5.6" becomes "5.6".
        std::erase(t, 'F');
        if (const double n = Number(t); n > 0)
            AddFitsHeader(image, format_c("F-RATIO = %20.2f / Monochromatic F-Ratio", n));
    }
    if (const auto focal = DataItem(items, 37386); focal && !focal->values.empty() && focal->values[0] > 0)
        AddFitsHeader(image, format_c("FOC-LEN = %20.3f / Focal length of telescope (mm)", focal->values[0]));
    if (updateSize) {
        // When the developed size is not known, the image keeps the size it has.
        if (const auto size = items.DevelopedSize()) {
            image->SetWidth(size->first);
            image->SetHeight(size->second);
        }
    }

    const auto ids = items.Items();
    if (!ids) return kReadFailed;
    CHeader* header = image->GetHeader();
    for (const std::uint32_t id : *ids) {
        if (id == 37385 || id == 306) continue;
        const char* name = ItemName(id);
        if (!name) continue;
        const auto v = items.Value(id);
        // Unlike the exposure item above, a value that fails here costs only its own card.
        if (!v) continue;
        const std::string text = Trim(ItemText(id, *v));
        if (text.empty()) continue;
        // The widths fill one card exactly: 14 characters of prefix, 21 of name, 3 for the sign
        // and 42 of text make 80. Longer text is cut on the card only; the typed fields below use
        // all of it.
        if (header) header->Add(format_c("COMMENT [NEF] %-21.21s = %-42.42s", name, text.c_str()));
        if (!header) continue;
        switch (id) {
            case 271: header->SetCameraMaker(text); break;
            case 272: header->SetCameraModel(text); break;
            // Leading drops a unit after the number, so text such as "1/250 s" is stored as 1 over
            // 250.
            case 33434: header->SetExposureShutterSpeed(Fraction(Leading(text, "0123456789/."))); break;
            case 33437: {
                std::string t = text;
                // Leading stops at the first character outside its set, so with the letter still
                // in front the run would be empty.
                if (!t.empty() && (t[0] == 'f' || t[0] == 'F')) t.erase(0, 1);
                header->SetExposureFNumber(Fraction(Leading(t, "0123456789/.")));
                break;
            }
            case 37386: {
                const double mm = Number(Leading(text, "0123456789."));
                if (mm > 0) header->SetFocalLength(tagFRational{mm, 1.0});
                break;
            }
            case 0x80002: {
                // Guards the three-letter prefix test below, which ignores case: "ISO200" gives
                // 200.
                if (text.size() < 3) break;
                std::string head = text.substr(0, 3);
                for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
                if (head != "iso") break;
                const double iso = Number(Leading(text.substr(3), "0123456789."));
                // The upper bound comes before the cast, since a double beyond 65535 does not fit
                // the 16-bit field.
                if (iso > 0 && iso <= 65535) header->SetISO(std::uint16_t(iso));
                break;
            }
            // Chosen by the item's number, not by the text that went on the card.
            case 0x80005: header->SetLightSource(LightSourceText(v->number)); break;
            default: break;
        }
    }
    return kSuccess;
}

// The container check comes before the Exif read, so a file of another kind gives kWrongFormat and
// not kReadFailed.
int CNef::ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle, const char*, int originalSize) {
    if (!image) return kCannotOpen;
    if (!CheckNef(path)) return kWrongFormat;
    if (!CExif::ExifRead(image, path, 0)) return kReadFailed;
    if (originalSize) {
        int w = 0, h = 0;
        // The original size is an extra: if this call fails, the image's original size is left
        // alone and the header read still succeeds.
        if (CDcRawImage::Read(nullptr, nullptr, path, {}, nullptr, 1, &w, &h) == kSuccess) {
            image->SetOrgWidth(w);
            image->SetOrgHeight(h);
        }
    }
    return kSuccess;
}

}  // namespace lumivex::nef
