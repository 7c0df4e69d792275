// The settings library: shared helpers of CRegistry and Config, and the hooks
// through which the user interface supplies the SHIFT state and the monitors.
#include "RegistryAccess.h"

#include "platform/CLocaleText.h"

#include <climits>
#include <mutex>

namespace lumivex {

namespace {

// Guards both hooks below. It is held just long enough to store or copy a hook; the hook itself is
// called after the lock is released.
std::mutex g_hookMutex;
ShiftKeyProbe g_shiftProbe;
DisplayLayoutProvider g_displayProvider;

}  // namespace

void CRegistry::SetShiftKeyProbe(ShiftKeyProbe probe) {
    std::lock_guard lock(g_hookMutex);
    g_shiftProbe = std::move(probe);
}

void CRegistry::SetDisplayLayoutProvider(DisplayLayoutProvider provider) {
    std::lock_guard lock(g_hookMutex);
    g_displayProvider = std::move(provider);
}

DisplayLayout CRegistry::CurrentDisplayLayout() {
    DisplayLayoutProvider provider;
    {
        // Copying the provider keeps its call out of the lock: the mutex is not recursive, so a
        // provider that set a hook while it was held would deadlock.
        std::lock_guard lock(g_hookMutex);
        provider = g_displayProvider;
    }
    return provider ? provider() : DisplayLayout{};
}

namespace reg {

bool ShiftHeld() {
    ShiftKeyProbe probe;
    {
        std::lock_guard lock(g_hookMutex);
        probe = g_shiftProbe;
    }
    return probe && probe();
}

settings::Hive& HiveOf(RegistryHive hive) {
    return hive == RegistryHive::LocalMachine ? settings::MachineHive() : settings::UserHive();
}

// The limit counts UTF-16 units, not UTF-8 bytes, so a character outside the basic plane takes two
// of the 511.
bool KeyPathFits(const std::string& path) { return settings::Utf8ToUtf16(path).size() <= 511; }

std::optional<std::string> SectionKey(const std::string& section) {
    std::string key = std::string(kProductKey) + '\\' + section;
    if (!KeyPathFits(key)) return std::nullopt;
    return key;
}

// Data that is not a string is taken as little-endian UTF-16 up to the first zero unit: the bytes
// 31 00 32 00 give "12". An odd last byte is dropped.
std::string DataAsText(const settings::Value& value) {
    if (value.type() == settings::ValueType::String) {
        const std::string& t = value.text();
        return t.substr(0, t.find('\0'));
    }
    const std::vector<std::uint8_t> raw = value.RawData();
    std::u16string units;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const auto u = static_cast<char16_t>(raw[i] | (raw[i + 1] << 8));
        if (u == 0) break;
        units += u;
    }
    return settings::Utf16ToUtf8(units);
}

// Clamps instead of wrapping: 99999999999 gives 2147483647.
int LeadingInt(const std::string& text) {
    const long long v = text::strtoll_c(text.c_str());
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

long long LeadingInt64(const std::string& text) { return text::strtoll_c(text.c_str()); }

// Folds ASCII letters alone and trims nothing, so "YES" is true while " yes" is false.
bool IsTrueWord(const std::string& text) {
    std::string t = text;
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t == "yes" || t == "true" || t == "on" || t == "1";
}

}  // namespace reg
}  // namespace lumivex
