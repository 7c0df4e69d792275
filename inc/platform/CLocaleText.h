// Number texts that never depend on the process locale.
//
// The program may run with a locale whose decimal separator is a comma, yet
// every number it stores (settings, FITS cards, history scripts) uses the
// "C" forms. These helpers format with printf conversions and parse with the
// strto* family under the "C" locale, whatever the process locale is.
#pragma once

#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>

namespace lumivex::text {

// The process-wide "C" locale object, created once.
inline locale_t c_locale() noexcept {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Makes the "C" locale current for this thread for the life of the object.
class ScopedCLocale {
public:
    ScopedCLocale() noexcept : previous_(uselocale(c_locale())) {}
    ~ScopedCLocale() { uselocale(previous_); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous_;
};

// printf-style formatting in the "C" locale.
[[gnu::format(printf, 1, 0)]] inline std::string vformat_c(const char* fmt, std::va_list args) {
    ScopedCLocale scope;
    std::va_list copy;
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

[[gnu::format(printf, 1, 2)]] inline std::string format_c(const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    std::string out = vformat_c(fmt, args);
    va_end(args);
    return out;
}

// strtod in the "C" locale over a NUL-terminated text; *end as strtod's.
inline double strtod_c(const char* s, char** end = nullptr) noexcept { return strtod_l(s, end, c_locale()); }

inline long long strtoll_c(const char* s, char** end = nullptr, int base = 10) noexcept {
    return strtoll_l(s, end, base, c_locale());
}

inline unsigned long long strtoull_c(const char* s, char** end = nullptr, int base = 10) noexcept {
    return strtoull_l(s, end, base, c_locale());
}

// sscanf in the "C" locale.
[[gnu::format(scanf, 2, 3)]] inline int sscanf_c(const char* s, const char* fmt, ...) {
    ScopedCLocale scope;
    std::va_list args;
    va_start(args, fmt);
    const int n = std::vsscanf(s, fmt, args);
    va_end(args);
    return n;
}

}  // namespace lumivex::text
