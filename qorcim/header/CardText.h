// Text helpers of the FITS card list: keyword fields, the card code page and
// the number scanners of the typed reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumivex::cards {

constexpr std::size_t kCardLength = 80;
constexpr std::size_t kKeywordLength = 8;
// Where the value of a card starts (after "KEYWORD=" and a blank).
constexpr std::size_t kValueColumn = 10;

// The 8-character keyword field of a keyword: its first 8 characters,
// padded with blanks.
std::string KeywordField(std::string_view keyword);

// The text of a card from `pos` on (empty when the card is shorter).
inline std::string_view Tail(std::string_view card, std::size_t pos) noexcept {
    return pos < card.size() ? card.substr(pos) : std::string_view{};
}

inline bool IsBlank(std::string_view text) noexcept { return text.find_first_not_of(' ') == std::string_view::npos; }

// UTF-16 text as card text: the first `maxUnits` code units, every
// character that is not printable ASCII (0x20 to 0x7E) replaced by "?"
// (a surrogate pair is one character). A null pointer is an empty text.
std::string CardFromUtf16(const char16_t* text, std::size_t maxUnits);
std::string CardFromUtf16(std::u16string_view text, std::size_t maxUnits);

// Bytes of a file record as card text: read as UTF-8, then as above.
std::string CardFromBytes(std::string_view bytes);

// Leading white space skipped, an optional sign and decimal digits that fit
// a signed 32-bit int. False, with `out` unchanged, otherwise.
bool ScanInt(std::string_view text, int& out);

// Leading white space skipped, an optional sign, digits with an optional
// decimal point (at least one digit), an optional exponent introduced by E,
// e, D or d. Infinite results (overflow) are refused; "inf", "nan" and hex
// forms are not numbers here. False, with `out` unchanged, otherwise.
bool ScanReal(std::string_view text, double& out);

// Decimal digits at text[pos] (at least one, at most 9) into `out`; `pos`
// moves past them.
bool ScanDigits(std::string_view text, std::size_t& pos, int& out);

}  // namespace lumivex::cards
