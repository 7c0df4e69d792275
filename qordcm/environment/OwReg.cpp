/*
 * Reads the settings of one product and version from that product's own registry keys. Every
 * access builds its path with GetSubkey, which allows for the separate machine keys of 32-bit
 * programs, and numbers and switches are read as text first and converted afterwards.
 */
#include "qordcm/OwReg.h"

#include "../shift/TextRules.h"

using lumivex::CRegistry;
using lumivex::RegistryHive;

namespace {

constexpr std::size_t kMaxChars = 127;  // what the value's buffer holds

// The comparison ignores case, and any other text counts as false, so "on" is true while "2" and
// "Y" are not.
bool IsTrueWord(const std::string& t) {
    const std::string u = lumivex::dcm::UpperAscii(t);
    return u == "YES" || u == "TRUE" || u == "ON" || u == "1";
}

}  // namespace

std::string COwReg::GetSubkey(RegistryHive hive, const std::string& section) const {
    // A 64-bit process sees the 32-bit products' machine keys there.
    const bool redirected = hive == RegistryHive::LocalMachine && sizeof(void*) == 8;
    // Only the machine hive in a 64-bit process gets the extra path element; other hives use the
    // plain path whatever the size of a pointer.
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
    // Type 1 takes the leading integer of the text, and any other type is read as a yes/no word.
    // `def` applies only when the read fails: a stored word that is not recognised gives 0, not
    // `def`.
    if (out) *out = type == 1 ? lumivex::dcm::LeadingInt(text) : (IsTrueWord(text) ? 1 : 0);
    return 1;
}

int COwReg::IsInstalled() const {
    return CRegistry::KeyPathExists(RegistryHive::LocalMachine, GetSubkey(RegistryHive::LocalMachine, "General")) ? 1
                                                                                                                  : 0;
}
