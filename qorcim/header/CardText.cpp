/*
 * Turns outside text into printable ASCII for cards and reads numbers back out of card values.
 * Every conversion ends in the string_view form of CardFromUtf16, which cuts the text first and
 * replaces characters afterwards. The scanners walk the text by index and stop at the first
 * character that does not belong to the number, so a card comment after the value is ignored. They
 * write their outputs only once the number has passed its checks, so a caller's default survives a
 * failed read.
 */
#include "CardText.h"

#include "platform/CLocaleText.h"
#include "platform/Utf16Text.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace lumivex::cards {
namespace {

// The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return,
// whatever the locale.
bool IsSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

std::size_t SkipSpace(std::string_view text, std::size_t pos = 0) noexcept {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    return pos;
}

}  // namespace

std::string KeywordField(std::string_view keyword) {
    std::string field(keyword.substr(0, kKeywordLength));
    field.resize(kKeywordLength, ' ');
    return field;
}

std::string CardFromUtf16(std::u16string_view text, std::size_t maxUnits) {
    // The limit counts input units, not output characters. A pair split by this cut leaves a lone
    // high surrogate, which still becomes one "?".
    text = text.substr(0, maxUnits);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0x20 && u <= 0x7E) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        // A surrogate pair is one character and becomes one "?".
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
        out.push_back('?');
    }
    return out;
}

std::string CardFromUtf16(const char16_t* text, std::size_t maxUnits) {
    if (!text) return {};
    // Looks at no more than maxUnits units, so a full buffer needs no terminator.
    std::size_t n = 0;
    while (n < maxUnits && text[n] != 0) ++n;
    return CardFromUtf16(std::u16string_view(text, n), maxUnits);
}

std::string CardFromBytes(std::string_view bytes) {
    const std::u16string wide = text::utf8_to_utf16(bytes);
    return CardFromUtf16(std::u16string_view(wide), kCardLength);
}

bool ScanInt(std::string_view text, int& out) {
    std::size_t pos = SkipSpace(text);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    if (pos >= text.size() || !IsDigit(text[pos])) return false;
    std::int64_t value = 0;
    // One above the int maximum, so that the digits of -2147483648 get through the loop; an
    // unsigned 2147483648 is refused after the sign is applied. Stopping here also keeps the
    // 64-bit value from overflowing on long digit runs.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > kLimit) return false;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(value);
    return true;
}

bool ScanReal(std::string_view text, double& out) {
    std::size_t pos = SkipSpace(text);
    std::string number;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) number.push_back(text[pos++]);
    std::size_t digits = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos, ++digits) number.push_back(text[pos]);
    if (pos < text.size() && text[pos] == '.') {
        number.push_back(text[pos++]);
        for (; pos < text.size() && IsDigit(text[pos]); ++pos, ++digits) number.push_back(text[pos]);
    }
    // Digits on both sides of the point are counted together, so ".5" and "5." pass while "." and
    // "-" fail.
    if (digits == 0) return false;
    // FITS writes double-precision exponents with D; an exponent counts only
    // with at least one digit.
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e' || text[pos] == 'D' || text[pos] == 'd')) {
        std::size_t p = pos + 1;
        // Built apart from the number and joined only when a digit follows: "1.5D3" becomes
        // "1.5e3", while "2E+" reads as 2.
        std::string exponent = "e";
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) exponent.push_back(text[p++]);
        if (p < text.size() && IsDigit(text[p])) {
            for (; p < text.size() && IsDigit(text[p]); ++p) exponent.push_back(text[p]);
            number += exponent;
        }
    }
    const double value = text::strtod_c(number.c_str());
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
}

bool ScanDigits(std::string_view text, std::size_t& pos, int& out) {
    std::size_t p = pos;
    int value = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) {
        // A tenth digit fails the scan; nine digits give at most 999999999, which fits an int.
        if (p - pos >= 9) return false;
        value = value * 10 + (text[p] - '0');
    }
    if (p == pos) return false;
    pos = p;
    out = value;
    return true;
}

}  // namespace lumivex::cards
