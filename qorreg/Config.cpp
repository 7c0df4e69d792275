/*
 * Serves settings below one key prefix, fixed when the object is made; each factory builds that
 * prefix and ends in MakeStoreConfig. Reads funnel into two methods: the narrower integers go
 * through the 64-bit read, which asks the user hive only, while bool and double start from the
 * text read, which falls back to the machine hive. Writes and removals go to the user hive alone,
 * so machine values stay as they are.
 */
#include "qorreg/Config.h"

#include "RegistryAccess.h"

#include "platform/CLocaleText.h"

namespace lumivex {

using settings::Value;
using settings::ValueType;

namespace {

// The text reads take at most 256 bytes: 127 UTF-16 units and the NUL.
constexpr std::size_t kTextBufferBytes = 256;

// A string value's text when it fits the text buffer.
std::optional<std::string> BufferedText(const Value& v) {
    // The +1 counts the NUL: 127 units need 256 bytes and pass, 128 need 258 and are turned down
    // whole rather than cut.
    if ((settings::Utf8ToUtf16(v.text()).size() + 1) * 2 > kTextBufferBytes) return std::nullopt;
    return v.text().substr(0, v.text().find('\0'));
}

std::shared_ptr<Config> MakeStoreConfig(std::string prefix);

}  // namespace

Config::~Config() = default;

std::shared_ptr<Config> Config::DefaultConfig() { return Open(std::string()); }

std::shared_ptr<Config> Config::Open(const std::string& name) { return MakeStoreConfig(Path(name).native()); }

// No product key is put in front, so name must be the full key path.
std::shared_ptr<Config> Config::OpenAbsolute(const std::string& name) { return MakeStoreConfig(name + '\\'); }

std::filesystem::path Config::Path(const std::string& name) {
    std::string p = std::string(reg::kProductKey) + '\\';
    if (!name.empty()) p += name + '\\';
    return std::filesystem::path(p);
}

StoreConfig::StoreConfig(std::string prefix) : prefix_(std::move(prefix)) {
    if (prefix_.empty() || prefix_.back() != '\\') prefix_ += '\\';
}

namespace {

// make_shared needs a constructor it can reach, so Made offers a public one that hands the prefix
// on to StoreConfig.
std::shared_ptr<Config> MakeStoreConfig(std::string prefix) {
    struct Made : StoreConfig {
        explicit Made(std::string p) : StoreConfig(std::move(p)) {}
    };
    return std::make_shared<Made>(std::move(prefix));
}

}  // namespace

// --- Reads ---

bool StoreConfig::get(const std::string& section, const std::string& name, bool def) const {
    const std::string t = get(section, name, std::string());
    // A text that is present decides the matter: "maybe" gives false even when def is true.
    if (!t.empty()) return reg::IsTrueWord(t);
    // A boolean stored as a number is found in the user hive only.
    const std::int32_t n = get(section, name, std::int32_t{-1});
    // -1 stands for "no number", so a stored -1 gives def as well.
    return n != -1 ? n != 0 : def;
}

double StoreConfig::get(const std::string& section, const std::string& name, double def) const {
    const std::string t = get(section, name, std::string());
    if (t.empty()) return def;
    char* end = nullptr;
    const double v = text::strtod_c(t.c_str(), &end);
    // An end still at the start of the text means that no number was found; "12abc" gives 12.
    return end != t.c_str() ? v : def;
}

std::int64_t StoreConfig::get(const std::string& section, const std::string& name, std::int64_t def) const {
    const std::string k = key(section);
    const std::optional<Value> v = settings::UserHive().QueryValue(k, name);
    if (!v || reg::Refused(k, name, *v)) return def;
    switch (v->type()) {
        case ValueType::String: {
            const auto t = BufferedText(*v);
            // Text is saturated to the range of int, so "5000000000" gives 2147483647, while a
            // QWORD keeps its 64 bits.
            return t && !t->empty() ? std::int64_t{reg::LeadingInt(*t)} : def;
        }
        case ValueType::DWord:
        case ValueType::QWord: return static_cast<std::int64_t>(v->number());
        default: return def;
    }
}

std::uint64_t StoreConfig::get(const std::string& section, const std::string& name, std::uint64_t def) const {
    return static_cast<std::uint64_t>(get(section, name, static_cast<std::int64_t>(def)));
}

std::uint32_t StoreConfig::get(const std::string& section, const std::string& name, std::uint32_t def) const {
    return static_cast<std::uint32_t>(get(section, name, std::uint64_t{def}));
}

// The default survives the trip through the unsigned types: -1 widens to 4294967295 and narrows
// back to -1.
std::int32_t StoreConfig::get(const std::string& section, const std::string& name, std::int32_t def) const {
    return static_cast<std::int32_t>(get(section, name, static_cast<std::uint32_t>(def)));
}

std::string StoreConfig::get(const std::string& section, const std::string& name, const std::string& def) const {
    const std::string k = key(section);
    std::optional<Value> v = settings::UserHive().QueryValue(k, name);
    // The machine hive is asked only when the user hive has no value at all; a user value that is
    // of another type, refused, empty or too long yields def.
    if (!v) v = settings::MachineHive().QueryValue(k, name);
    if (!v || v->type() != ValueType::String || reg::Refused(k, name, *v)) return def;
    const auto t = BufferedText(*v);
    return t && !t->empty() ? *t : def;
}

// Without this overload a literal default would convert to bool, which the language prefers to
// building a std::string.
std::string StoreConfig::get(const std::string& section, const std::string& name, const char* def) const {
    return get(section, name, std::string(def ? def : ""));
}

// --- Writes ---

bool StoreConfig::set(const std::string& section, const std::string& name, bool value) const {
    // This lands in the const char* overload. Without it the pointer would convert to bool and the
    // method would call itself without end.
    return set(section, name, value ? "yes" : "no");
}

bool StoreConfig::set(const std::string& section, const std::string& name, double value) const {
    // Six decimals are kept, so 0.1234567 reads back as 0.123457; the number parser skips the
    // leading blanks of the padding.
    return set(section, name, text::format_c(value >= 0 ? "%13.6f" : "%14.6f", value));
}

bool StoreConfig::set(const std::string& section, const std::string& name, std::int64_t value) const {
    return settings::UserHive().SetValue(key(section), name, Value::QWord(static_cast<std::uint64_t>(value))) ==
           settings::Status::Ok;
}

bool StoreConfig::set(const std::string& section, const std::string& name, std::uint64_t value) const {
    return set(section, name, static_cast<std::int64_t>(value));
}

bool StoreConfig::set(const std::string& section, const std::string& name, std::uint32_t value) const {
    return settings::UserHive().SetValue(key(section), name, Value::DWord(value)) == settings::Status::Ok;
}

bool StoreConfig::set(const std::string& section, const std::string& name, std::int32_t value) const {
    return set(section, name, static_cast<std::uint32_t>(value));
}

bool StoreConfig::set(const std::string& section, const std::string& name, const std::string& value) const {
    return settings::UserHive().SetValue(key(section), name, Value::String(value)) == settings::Status::Ok;
}

bool StoreConfig::set(const std::string& section, const std::string& name, const char* value) const {
    if (!value) return false;
    return set(section, name, std::string(value));
}

bool StoreConfig::remove(const std::string& section, const std::string& name) const {
    return settings::UserHive().DeleteValue(key(section), name) == settings::Status::Ok;
}

}  // namespace lumivex
