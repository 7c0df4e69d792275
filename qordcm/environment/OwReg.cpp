#include "qordcm/OwReg.h"

#include <cctype>
#include <charconv>
#include <climits>

using lumivex::CRegistry;
using lumivex::RegistryHive;

namespace {

constexpr std::size_t kMaxChars = 127;  // what the value's buffer holds

bool IsTrueWord(const std::string& t) {
    std::string u;
    for (char c : t) u.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return u == "YES" || u == "TRUE" || u == "ON" || u == "1";
}

int LeadingInt(const std::string& t) {
    std::size_t k = 0;
    while (k < t.size() && (t[k] == ' ' || t[k] == '\t')) ++k;
    if (k < t.size() && t[k] == '+') ++k;
    long long v = 0;
    const auto r = std::from_chars(t.data() + k, t.data() + t.size(), v);
    if (r.ec == std::errc::result_out_of_range) return t[k] == '-' ? INT_MIN : INT_MAX;
    if (r.ec != std::errc()) return 0;
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

}  // namespace

std::string COwReg::GetSubkey(RegistryHive hive, const std::string& section) const {
    // A 64-bit process sees the 32-bit products' machine keys there.
    const bool redirected = hive == RegistryHive::LocalMachine && sizeof(void*) == 8;
    return std::string(redirected ? "Software\\Wow6432Node\\Orlenwick\\" : "Software\\Orlenwick\\") + m_product + "\\" +
           m_version + "\\" + section;
}

int COwReg::Read(RegistryHive hive, const std::string& section, const std::string& name, const std::string& def,
                 std::string& out) const {
    return CRegistry::ReadKeyPath(hive, GetSubkey(hive, section), name, def, out, kMaxChars);
}

int COwReg::Read(RegistryHive hive, const std::string& section, const std::string& name, int def, int* out,
                 int type) const {
    std::string text;
    if (!Read(hive, section, name, std::string(), text)) {
        if (out) *out = def;
        return 0;
    }
    if (out) *out = type == 1 ? LeadingInt(text) : (IsTrueWord(text) ? 1 : 0);
    return 1;
}

int COwReg::IsInstalled() const {
    return CRegistry::KeyPathExists(RegistryHive::LocalMachine, GetSubkey(RegistryHive::LocalMachine, "General")) ? 1
                                                                                                                  : 0;
}
