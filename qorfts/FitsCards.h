// Card texts of FITS headers: the value fields, the number rules of the
// reader, and the 2880-byte output block of the writer.
#pragma once

#include "qorfts/Fits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivex::fits {

constexpr std::size_t kCard = 80;
constexpr std::size_t kValueColumn = 10;  // where the value starts (column 11)

// The card from column 11 on; empty for a shorter card.
inline std::string_view ValueFrom11(std::string_view card) noexcept {
    return card.size() > kValueColumn ? card.substr(kValueColumn) : std::string_view{};
}
// Columns 11 to 30 (the fixed-format value field).
inline std::string_view Value20(std::string_view card) noexcept { return ValueFrom11(card).substr(0, 20); }

// Whether the card's first ten characters are `key` (a keyword padded to 8
// and "= ").
inline bool KeyIs(std::string_view card, std::string_view key) noexcept { return card.substr(0, 10) == key; }

// White space (blanks, tabs, line ends) removed at both ends.
std::string_view Trim(std::string_view text) noexcept;
// One leading (or trailing) quote removed, when there is one.
std::string_view DropLeadingQuote(std::string_view text) noexcept;
std::string_view DropTrailingQuote(std::string_view text) noexcept;
// The text up to the closing quote, a doubled quote standing for one quote;
// the whole text when no closing quote follows.
std::string UntilClosingQuote(std::string_view text);
std::string UpperAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;

// Leading white space skipped, an optional sign and decimal digits; 0 when
// there are none; clamped to the int range.
int LeadingInt(std::string_view text) noexcept;
// The same, saturated at plus or minus 2^32 instead, so that a value beyond
// the int range can be told from INT_MAX and INT_MIN.
long long LeadingLong(std::string_view text) noexcept;
// Leading white space skipped, a decimal real number (sign, digits with an
// optional point, an exponent introduced by E, e, D or d); nothing when the
// text does not begin with one.
std::optional<double> ScanLeadingReal(std::string_view text);
// The same, 0 when there is no number.
inline double LeadingReal(std::string_view text) { return ScanLeadingReal(text).value_or(0.0); }

// A real value of a card: the shortest text that reads back as the same
// double, with a decimal point and an upper-case exponent ("1.0", "32768.0",
// "1.0E-09", "2.3283064365386963E-10"). Only for finite values.
std::string RealValueText(double value);

// The header being written: cards collect in a block that goes to the file
// when it is full.
class CardBlockWriter {
public:
    explicit CardBlockWriter(CFitsFile& file) : file_(file) {}

    // The card's first 80 bytes, each byte outside printable ASCII as "?",
    // padded with blanks; false when the file write fails.
    bool WriteCard(std::string_view text);
    // Blank cards up to the end of the block (nothing when it is empty).
    bool PadBlock();

private:
    CFitsFile& file_;
    std::array<char, CFits::kBlockBytes> block_{};
    std::size_t fill_ = 0;
};

}  // namespace lumivex::fits
