// Text rules the shift's files and settings share: blanks, case-blind
// comparison and leading numbers as the C library's atoi and atof read them
// (blanks first, then as far as the number goes, always the "C" locale).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <string>
#include <string_view>

namespace lumivex::dcm {

inline bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// Blanks and tabs off the end, as fixed-width fields are padded.
inline std::string TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

inline std::string UpperAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

inline bool SameIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// The leading integer; 0 without one, saturated to the range of int.
inline int LeadingInt(std::string_view s) noexcept {
    std::size_t k = 0;
    while (k < s.size() && IsBlank(s[k])) ++k;
    if (k < s.size() && s[k] == '+') ++k;
    long long v = 0;
    const auto r = std::from_chars(s.data() + k, s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range) return k < s.size() && s[k] == '-' ? INT_MIN : INT_MAX;
    if (r.ec != std::errc()) return 0;
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

// The leading real; false (and `out` unchanged) without one or beyond the
// range of a double.
inline bool LeadingReal(std::string_view s, double* out) noexcept {
    std::size_t k = 0;
    while (k < s.size() && IsBlank(s[k])) ++k;
    if (k + 1 < s.size() && s[k] == '+' && s[k + 1] != '-') ++k;
    double v = 0.0;
    const auto r = std::from_chars(s.data() + k, s.data() + s.size(), v);
    if (r.ec != std::errc()) return false;
    *out = v;
    return true;
}

inline double LeadingReal(std::string_view s) noexcept {
    double v = 0.0;
    return LeadingReal(s, &v) ? v : 0.0;
}

// The file front's existence test: the file opens for reading.
inline bool FileOpens(const std::string& path) noexcept {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace lumivex::dcm
