// Internal helpers of the settings library shared by CRegistry and Config.
#pragma once

#include "qorreg/Registry.h"
#include "SettingsStore.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex::reg {

// "Software\Orlenwick\Lumivex\10.0", the root of the program's settings.
inline constexpr const char* kProductKey = "Software\\Orlenwick\\Lumivex\\10.0";
// "Software\Orlenwick", which holds one key per product.
inline constexpr const char* kMakerKey = "Software\\Orlenwick";

settings::Hive& HiveOf(RegistryHive hive);

// The product key, a backslash and the section, or nothing when the whole
// path is longer than 511 UTF-16 units.
std::optional<std::string> SectionKey(const std::string& section);
// The same limit for any key path.
bool KeyPathFits(const std::string& path);

// The value's data as text, whatever its type (a string's text, any other
// value's bytes read as UTF-16 units), ending at the first NUL.
std::string DataAsText(const settings::Value& value);

// Leading decimal number of a text, saturated to the range of int.
int LeadingInt(const std::string& text);
long long LeadingInt64(const std::string& text);
// "yes", "true", "on" or "1", ignoring ASCII case.
bool IsTrueWord(const std::string& text);

// The installed SHIFT probe says SHIFT is held.
bool ShiftHeld();

// A setting with a limited range (SettingLimits.cpp) whose stored value is
// not one it accepts; reads take such a value as missing.
bool Refused(std::string_view key, std::string_view name, const settings::Value& value);
// Removes every such value from the user hive; "section\name = value" of
// each one removed.
std::vector<std::string> RemoveRefusedValues();

}  // namespace lumivex::reg
