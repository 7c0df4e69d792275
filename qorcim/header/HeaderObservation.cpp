// Camera metadata of CHeader and the observation facts read from and
// written to its cards.
#include "qorcim/Header.h"

#include "AstroDate.h"
#include "platform/CLocaleText.h"
#include "CardText.h"
#include "qorreg/Registry.h"
#include "platform/Utf16Text.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace lumivex::cards;
namespace astro = lumivex::astro;
using lumivex::text::format_c;

namespace {

// The numerator of -1 is the mark for "no value". The text getters test for a numerator above -1,
// so this pair gives an empty text, while the tagFRational getters hand it out as it is.
constexpr tagFRational kUnknown{-1.0, 1.0};

// Whole part of a positive quotient for a "%d" text (cut, never rounded).
int WholePart(double v) noexcept {
    // The negated test also catches NaN, which fails every comparison. Converting a double that
    // int cannot hold is undefined, so the limit must be checked before the cast.
    if (!(v < static_cast<double>(INT_MAX))) return INT_MAX;
    return static_cast<int>(v);
}

// The time text of a card: its text just after the opening quote.
constexpr std::size_t kQuotedTextColumn = 11;

// Rounds the record's seconds to whole seconds, or to tenths, carrying into
// minutes, hours and days, and gives the UT card's time text.
std::string RoundedTimeText(tagADATE& date, bool tenths) {
    // The work is done in whole units of a second or a tenth, so a rounded value can never print
    // as 60 seconds. With tenths, 59.96 s becomes 600 units, which is one minute and 0 units, and
    // the text ends in "00.000".
    const double scale = tenths ? 10.0 : 1.0;
    const double units = std::floor(date.second * scale + 0.5);
    const double perMinute = 60.0 * scale;
    const double minutes = std::floor(units / perMinute);
    // The old seconds are already counted in the units, so they are cleared before the carry, and
    // the remainder below one minute is put back afterwards.
    date.second = 0.0;
    if (minutes != 0.0) astro::AddSeconds(date, minutes * 60.0);
    date.second = (units - minutes * perMinute) / scale;
    // The two literal zeros pad the tenths to three decimals, so both forms have the 12 characters
    // that the UT cards reserve.
    if (tenths) return format_c("%02d:%02d:%04.1f00", date.hour, date.minute, date.second);
    return format_c("%02d:%02d:%02d.000", date.hour, date.minute, static_cast<int>(date.second));
}

bool ReadSetting(const char* name) {
    int on = 0;
    CRegistry::Read("IO", name, 0, &on, CRegistry::TYPE_BOOL);
    return on != 0;
}

}  // namespace

// --- Camera metadata ---

void CHeader::SetWBShootingGainBayer(int index, double gain) noexcept {
    // An index outside the table is ignored.
    if (index >= 0 && index < static_cast<int>(wbBayer_.size())) wbBayer_[static_cast<std::size_t>(index)] = gain;
}

// The array must hold as many gains as the member table, because the whole table is overwritten. A
// null pointer leaves it unchanged.
void CHeader::SetWBShootingGainBayer(const double* gains) {
    if (gains) std::copy(gains, gains + wbBayer_.size(), wbBayer_.begin());
}

// An index out of range gives 0.0, which a caller cannot tell from a stored gain of zero.
double CHeader::GetWBShootingGainBayer(int index) const noexcept {
    return index >= 0 && index < static_cast<int>(wbBayer_.size()) ? wbBayer_[static_cast<std::size_t>(index)] : 0.0;
}

void CHeader::GetWBShootingGainBayer(double* gains) const {
    if (gains) std::copy(wbBayer_.begin(), wbBayer_.end(), gains);
}

void CHeader::SetWBShootingGainHoneyComb(int index, double gain) noexcept {
    if (index >= 0 && index < static_cast<int>(wbHoneyComb_.size())) {
        wbHoneyComb_[static_cast<std::size_t>(index)] = gain;
    }
}

void CHeader::SetWBShootingGainHoneyComb(const double* gains) {
    if (gains) std::copy(gains, gains + wbHoneyComb_.size(), wbHoneyComb_.begin());
}

double CHeader::GetWBShootingGainHoneyComb(int index) const noexcept {
    return index >= 0 && index < static_cast<int>(wbHoneyComb_.size()) ? wbHoneyComb_[static_cast<std::size_t>(index)]
                                                                       : 0.0;
}

// The caller's buffer must have room for the whole table; its length is not passed in.
void CHeader::GetWBShootingGainHoneyComb(double* gains) const {
    if (gains) std::copy(wbHoneyComb_.begin(), wbHoneyComb_.end(), gains);
}

// Stores the speed in one of two normal forms, 1/x below one second and x/1 from one second on.
// 10/1250 becomes 1/125, and 5/2 becomes 2.5/1. A denominator that is not positive, or a numerator
// of -1 or less, stores the unknown mark.
void CHeader::SetExposureShutterSpeed(tagFRational speed) noexcept {
    if (speed.numerator > -1.0 && speed.denominator > 0.0) {
        const double v = speed.numerator / speed.denominator;
        shutterSpeed_ = v < 1.0 ? tagFRational{1.0, speed.denominator / speed.numerator} : tagFRational{v, 1.0};
    } else {
        shutterSpeed_ = kUnknown;
    }
}

void CHeader::GetExposureShutterSpeed(tagFRational* speed) const noexcept {
    if (speed) *speed = shutterSpeed_;
}

void CHeader::GetExposureShutterSpeed(std::string& text) const {
    const tagFRational& s = shutterSpeed_;
    if (!(s.numerator > -1.0 && s.denominator > 0.0)) {
        text.clear();
    } else if (s.numerator / s.denominator < 1.0) {
        // The quotient is cut, so a stored 0.3 s gives "1/3 sec." and 2.5 s gives "2 sec." in the
        // branch below.
        text = format_c("1/%d sec.", WholePart(s.denominator / s.numerator));
    } else {
        text = format_c("%d sec.", WholePart(s.numerator / s.denominator));
    }
}

// Unlike the shutter speed, the fraction is kept as given, and just the denominator is tested
// here. The text getter tests the numerator as well; 28/10 reads "f/2.8".
void CHeader::SetExposureFNumber(tagFRational fnumber) noexcept {
    fNumber_ = fnumber.denominator > 0.0 ? fnumber : kUnknown;
}

void CHeader::GetExposureFNumber(tagFRational* fnumber) const noexcept {
    if (fnumber) *fnumber = fNumber_;
}

void CHeader::GetExposureFNumber(std::string& text) const {
    if (fNumber_.numerator > -1.0 && fNumber_.denominator > 0.0) {
        text = format_c("f/%.01f", fNumber_.numerator / fNumber_.denominator);
    } else {
        text.clear();
    }
}

void CHeader::SetFocalLength(tagFRational length) noexcept {
    focalLength_ = length.denominator > 0.0 ? length : kUnknown;
}

void CHeader::GetFocalLength(tagFRational* length) const noexcept {
    if (length) *length = focalLength_;
}

// --- Observation facts ---

namespace {

// Reads into a local first, so the caller's variable keeps its old value when the card cannot be
// read. Returns 1 for success and 0 for failure, as the getters below do.
int ReadDouble(const CHeader& header, const char* keyword, double* out) {
    double v = 0.0;
    if (!out || !header.GetHeaderDouble(std::string(keyword), v)) return 0;
    *out = v;
    return 1;
}

}  // namespace

int CHeader::GetExposureTime(double* seconds) const { return ReadDouble(*this, "EXPTIME", seconds); }

int CHeader::GetFocLen(double* length) const { return ReadDouble(*this, "FOC-LEN", length); }

int CHeader::GetFRatio(double* ratio) const { return ReadDouble(*this, "F-RATIO", ratio); }

// DET-TMP is tried first and taken as kelvin, so 253.15 gives -20. If it gives no number, CCD-TEMP
// is used without conversion.
int CHeader::GetCoolingTemperature(double* celsius) const {
    if (!celsius) return 0;
    double kelvin = 0.0;
    if (GetHeaderDouble(std::string("DET-TMP"), kelvin)) {
        *celsius = kelvin - 273.15;
        return 1;
    }
    const std::string* card = FindCard("CCD-TEMP");
    if (!card) return 0;
    // A quoted value of 8 characters, else a plain number.
    const bool quoted = card->size() > 20 && (*card)[10] == '\'' && (*card)[19] == '\'';
    // The quotes at offsets 10 and 19 enclose offsets 11 to 18. Any other layout is scanned from
    // the value column on.
    const std::string_view text = quoted ? std::string_view(*card).substr(11, 8) : Tail(*card, kValueColumn);
    double value = 0.0;
    if (!ScanReal(text, value)) return 0;
    *celsius = value;
    return 1;
}

int CHeader::GetDetector(std::string& name) const {
    const std::string* card = FindCard("INSTRUME");
    if (!card) card = FindCard("DETECTOR");
    if (!card) return 0;
    // The inside of a quoted value of up to 20 characters.
    std::string text(Tail(*card, kQuotedTextColumn).substr(0, 20));
    // A slash behind the last quote separates value and comment, so it is blanked. One before that
    // quote belongs to the name and stays, as in 'A/B'.
    const std::size_t lastQuote = text.rfind('\'');
    if (lastQuote != std::string::npos) {
        const std::size_t slash = text.find('/', lastQuote + 1);
        if (slash != std::string::npos) text[slash] = ' ';
    }
    for (char& c : text) {
        if (c == '\'') c = ' ';
    }
    // A value of blanks alone yields an empty name, and the call still returns 1.
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    const std::size_t last = text.find_last_not_of(" \t\r\n\v\f");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    // Cards hold bytes; the result is well-formed UTF-8.
    name = lumivex::text::utf16_to_utf8(lumivex::text::utf8_to_utf16(text));
    return 1;
}

// Combines the date of DATE-OBS with the first time source present: UT-END or UT-STR as asked,
// then a "T" part in DATE-OBS itself, then UT, then TIME-OBS. The result is built in a local
// record, so a failure leaves the caller's date untouched.
int CHeader::ReadDateTime(bool end, tagADATE* date) const {
    if (!date) return 0;
    const std::string* dateCard = FindCard("DATE-OBS");
    if (!dateCard) return 0;
    const std::string_view text = Tail(*dateCard, kQuotedTextColumn);
    if (IsBlank(text)) return 0;

    tagADATE record;
    std::size_t pos = 0;
    // The length test must come before text[pos++], which checks the separator and steps past it
    // in one go.
    if (!ScanDigits(text, pos, record.year) || pos >= text.size() || text[pos++] != '-') return 0;
    if (!ScanDigits(text, pos, record.month) || pos >= text.size() || text[pos++] != '-') return 0;
    if (!ScanDigits(text, pos, record.day)) return 0;
    // Two-digit years of the old date form.
    if (record.year < 100) record.year += record.year >= 70 ? 1900 : 2000;

    std::string_view timeText;
    const std::string* own = FindCard(end ? "UT-END" : "UT-STR");
    const std::string* other = nullptr;
    if (own) {
        // The view points into the header's own card, so it is valid while the cards stay
        // unchanged, as they do in this const method.
        timeText = Tail(*own, kQuotedTextColumn);
    } else if (pos < text.size() && text[pos] == 'T') {
        timeText = text.substr(pos + 1);
    } else if ((other = FindCard("UT")) || (other = FindCard("TIME-OBS"))) {
        timeText = Tail(*other, kQuotedTextColumn);
    } else {
        return 0;
    }

    std::size_t t = 0;
    if (!ScanDigits(timeText, t, record.hour) || t >= timeText.size() || timeText[t++] != ':') return 0;
    if (!ScanDigits(timeText, t, record.minute) || t >= timeText.size() || timeText[t++] != ':') return 0;
    // The seconds are scanned as a real number, so a fraction such as 30.5 is kept.
    if (!ScanReal(timeText.substr(t), record.second)) return 0;
    record.zone = 0.0;

    // Without an end card the time read is the start: the end lies the
    // exposure time later.
    if (end && !own) {
        double exposure = 0.0;
        if (!GetHeaderDouble(std::string("EXPTIME"), exposure)) return 0;
        astro::AddSeconds(record, exposure);
    }
    *date = record;
    return 1;
}

int CHeader::GetDateTime(tagADATE* date) const { return ReadDateTime(false, date); }

int CHeader::GetDateTime(double* jd) const {
    tagADATE d;
    if (!jd || !ReadDateTime(false, &d)) return 0;
    *jd = astro::GetJd(d);
    return 1;
}

int CHeader::GetEndDateTime(tagADATE* date) const { return ReadDateTime(true, date); }

int CHeader::GetEndDateTime(double* jd) const {
    tagADATE d;
    if (!jd || !ReadDateTime(true, &d)) return 0;
    *jd = astro::GetJd(d);
    return 1;
}

// Both ends must be readable. Averaging Julian dates avoids calendar arithmetic: 2460000.50 and
// 2460000.52 give 2460000.51.
int CHeader::GetMidDateTime(double* jd) const {
    tagADATE start, end;
    if (!jd || !ReadDateTime(false, &start) || !ReadDateTime(true, &end)) return 0;
    *jd = (astro::GetJd(start) + astro::GetJd(end)) / 2.0;
    return 1;
}

int CHeader::GetMidDateTime(tagADATE* date) const {
    double jd = 0.0;
    if (!date || !GetMidDateTime(&jd)) return 0;
    *date = astro::JdToDate2(jd);
    return 1;
}

// Gives the start in the zone that StandardTimeZoneHours returns. The record must be marked as
// zone 0 first, since the change is counted from the zone it carries.
int CHeader::GetDateTimeByLst(tagADATE* date) const {
    tagADATE d;
    if (!date || !GetDateTime(&d)) return 0;
    d.zone = 0.0;
    astro::ChangeTimezone(d, astro::StandardTimeZoneHours());
    *date = d;
    return 1;
}

int CHeader::GetMidDateTimeByLst(tagADATE* date) const {
    tagADATE d;
    if (!date || !GetMidDateTime(&d)) return 0;
    d.zone = 0.0;
    astro::ChangeTimezone(d, astro::StandardTimeZoneHours());
    *date = d;
    return 1;
}

// A card already present is replaced where it stands, and `after` then has no effect. A new card
// goes behind the anchor, or through Add when no anchor is named or found.
void CHeader::PutCard(const std::string& keyword, const std::string& card, const char* after) {
    const int at = Find(keyword);
    if (at >= 0) {
        SetAt(at, card);
        return;
    }
    const int anchor = after ? Find(std::string(after)) : -1;
    if (anchor >= 0) {
        InsertAt(anchor + 1, card.substr(0, kCardLength));
    } else {
        Add(card);
    }
}

// Writes the date, time and exposure cards. The FitsUT-STR_END setting decides whether the start
// is startJd itself or is derived from the middle, and whether UT-STR and UT-END are written.
int CHeader::SetMidDateTime(double startJd, double endJd, double exposure) {
    const bool startEnd = ReadSetting("FitsUT-STR_END");
    const bool tenths = ReadSetting("FitsSecFrac");

    // The start of the exposure: the start itself, or the start of an
    // exposure of the given length centred on the middle of the span.
    tagADATE date;
    if (startEnd) {
        date = astro::JdToDate2(startJd);
    } else {
        date = astro::JdToDate2((startJd + endJd) * 0.5);
        // For a span centred on 22:05:00 and an exposure of 120 s, the start is 22:04:00. When
        // neither UT-STR nor UT-END is present, GetMidDateTime adds half of EXPTIME back in effect
        // and returns to the middle, within the rounding of the cards.
        astro::AddSeconds(date, -exposure * 0.5);
    }
    // This test precedes the first PutCard, so a refused date leaves the header as it was.
    if (date.year < 1900) return 0;

    // Rounding may carry into the next day, so the date follows the time.
    const std::string time = RoundedTimeText(date, tenths);
    const std::string day = format_c("%04d-%02d-%02d", date.year, date.month, date.day);
    // The opening quote lands at offset 10, so the text begins where kQuotedTextColumn makes
    // ReadDateTime look for it. The same holds for the UT cards.
    PutCard("DATE-OBS", format_c("DATE-OBS= '%-10.10s'         / Observation start date (YYYY-MM-DD)", day.c_str()));
    PutCard("UT", format_c("UT      = '%-12.12s'       / Typical UTC at exposure (HH:MM:SS.S)", time.c_str()));
    if (startEnd) {
        // UT has just been written, so the anchor exists; UT-END in turn relies on this card.
        // Changing the order would send new cards elsewhere.
        PutCard("UT-STR", format_c("UT-STR  = '%-12.12s'       / UTC at start exposure (HH:MM:SS.S)", time.c_str()),
                "UT");
        tagADATE finish = astro::JdToDate2(endJd);
        const std::string endTime = RoundedTimeText(finish, tenths);
        PutCard("UT-END", format_c("UT-END  = '%-12.12s'       / UTC at end exposure (HH:MM:SS.S)", endTime.c_str()),
                "UT-STR");
    }
    PutCard("EXPTIME", format_c("EXPTIME = %20.2f / Exposure time (sec)", exposure));
    return 1;
}

// The base overload runs first because EXP1TIME is anchored on the EXPTIME card it writes. If it
// refuses the date, neither extra card is written.
int CHeader::SetMidDateTime(double startJd, double endJd, double exposure, int frames, double frameExposure) {
    if (!SetMidDateTime(startJd, endJd, exposure)) return 0;
    PutCard("EXP1TIME", format_c("EXP1TIME= %20.3f / Each exposure time (sec)", frameExposure), "EXPTIME");
    // The relation in the card's text holds when the caller passes matching numbers, such as 10
    // frames of 30 s with an exposure of 300 s.
    PutCard("COADD", format_c("COADD   = %20d / EXPTIME = EXP1TIME x COADD", frames), "EXP1TIME");
    return 1;
}
