// Card text helpers of the FITS reader and writer.
#include "FitsCards.h"

#include "platform/CLocaleText.h"
#include "qorcim/Header.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace lumivex::fits {

namespace {

// The fixed set keeps the test independent of the locale and defined for negative char values,
// which std::isspace is not.
bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The result is a view into the caller's buffer, empty when the text is all white space.
std::string_view SkipSpace(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    return text.substr(i);
}

}  // namespace

std::string_view Trim(std::string_view text) noexcept {
    text = SkipSpace(text);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view DropLeadingQuote(std::string_view text) noexcept {
    if (!text.empty() && text.front() == '\'') text.remove_prefix(1);
    return text;
}

std::string_view DropTrailingQuote(std::string_view text) noexcept {
    if (!text.empty() && text.back() == '\'') text.remove_suffix(1);
    return text;
}

// The opening quote must already be gone: left in place, it would count as the closing one and
// give an empty string. O''HARA' / name gives O'HARA.
std::string UntilClosingQuote(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') {
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                out.push_back('\'');
                ++i;
                continue;
            }
            break;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Only ASCII letters fold, other bytes must match exactly. The length test comes first because the
// loop indexes both texts by the size of `a`.
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// LeadingLong stops at 2^32, still outside the int range, so 5000000000 arrives here as 4294967296
// and becomes INT_MAX.
int LeadingInt(std::string_view text) noexcept {
    return static_cast<int>(std::clamp<long long>(LeadingLong(text), INT_MIN, INT_MAX));
}

long long LeadingLong(std::string_view text) noexcept {
    text = SkipSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Saturated beyond the int range, so that the products cannot overflow.
    constexpr long long kCap = 1LL << 32;
    long long value = 0;
    for (char c : text) {
        if (!IsDigit(c)) break;
        // Once reached, the cap holds through all further digits, since ten times 2^32 exceeds it
        // again.
        value = std::min(value * 10 + (c - '0'), kCap);
    }
    return negative ? -value : value;
}

// The number is copied out character by character because strtod does not know the D exponent:
// 1.5D+03 is handed on as 1.5E+03 and gives 1500.
std::optional<double> ScanLeadingReal(std::string_view text) {
    text = SkipSpace(text);
    std::string number;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.push_back(text[i++]);
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        number.push_back(text[i++]);
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        number.push_back(text[i++]);
        while (i < text.size() && IsDigit(text[i])) {
            number.push_back(text[i++]);
            ++digits;
        }
    }
    // Digits on either side of the point suffice, so "5." and ".5" pass while "-" and "." alone do
    // not.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        // Collected apart from the number, so that "12E+" still reads as 12.
        std::string exponent = "E";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
        const std::size_t first = j;
        while (j < text.size() && IsDigit(text[j])) exponent.push_back(text[j++]);
        if (j > first) number += exponent;  // an exponent without digits is not part of the number
    }
    return lumivex::text::strtod_c(number.c_str());
}

std::string RealValueText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating null, so the length comes from result.ptr.
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == 'e') c = 'E';
    const std::size_t e = text.find('E');
    const std::string_view mantissa = std::string_view(text).substr(0, e);
    // Without an exponent the mantissa is the whole text: 32768 becomes 32768.0, while 1E-09 takes
    // the insertion before its E and becomes 1.0E-09.
    if (mantissa.find('.') == std::string_view::npos) text.insert(mantissa.size(), ".0");
    return text;
}

// On entry there is always room for one card, as `fill_` grows by 80 and returns to 0 at 2880,
// after 36 cards. Until then true means only that the card is buffered.
bool CardBlockWriter::WriteCard(std::string_view text) {
    char* card = block_.data() + fill_;
    // Bytes a FITS header may not hold (a copied card read with them) are
    // written as "?".
    const std::string printable = lumivex::PrintableCardText(text.substr(0, kCard));
    const std::size_t n = printable.size();
    if (n > 0) std::memcpy(card, printable.data(), n);
    std::memset(card + n, ' ', kCard - n);
    fill_ += kCard;
    if (fill_ < block_.size()) return true;
    // Reset before the write, so the block counts as empty even when the write fails.
    fill_ = 0;
    return file_.Write(block_.data(), static_cast<std::int64_t>(block_.size()));
}

// Needed after the last card, or a partly filled block never reaches the file. With 30 cards held,
// six blank ones fill it, and the last of them triggers the write and ends the loop.
bool CardBlockWriter::PadBlock() {
    while (fill_ != 0)
        if (!WriteCard({})) return false;
    return true;
}

}  // namespace lumivex::fits
