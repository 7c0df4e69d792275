// The settings whose values are limited to a range or a set: the one table
// that every read and the start-up check consult, so that a value edited by
// hand or written by another program never reaches the code that relies on
// the range (an 8-bit FITS type taken for a wrapped number, a memory block
// larger than any memory).
#include "RegistryAccess.h"

#include "platform/CLocaleText.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <vector>

namespace lumivex::reg {

namespace {

// How the setting is stored: as the decimal text CRegistry writes, or as
// the number (or its decimal text) that Config writes and reads.
enum class Form { Text, Number };

struct Limited {
    const char* section;  // below the product key
    const char* name;
    Form form;
    std::vector<long long> values;  // when not empty, only these
    long long lo = std::numeric_limits<long long>::min();
    long long hi = std::numeric_limits<long long>::max();
};

Limited OneOf(const char* section, const char* name, Form form, std::initializer_list<long long> values) {
    return Limited{section, name, form, values};
}

Limited Within(const char* section, const char* name, Form form, long long lo, long long hi) {
    return Limited{section, name, form, {}, lo, hi};
}

// The values the program itself stores for these settings, and those its
// readers take as they are.
const std::vector<Limited>& Table() {
    static const std::vector<Limited> table = {
        // The save options of the file formats.
        OneOf("IO", "SaveFitsBitsPixel", Form::Text, {8, 16, 32, -32, -64}),
        Within("IO", "SaveFitsLevelExpansion", Form::Text, -1, 4),
        OneOf("IO", "SaveTiffBitsPixel", Form::Text, {1, 2, 4, 8, 12, 14, 16, 24, 32, 64, -32, -64}),
        Within("IO", "SaveTiffCompress", Form::Text, 0, 2),
        Within("IO", "SaveTiffByteOrder", Form::Text, 0, 1),
        Within("IO", "SaveJpegQuality", Form::Text, 1, 10),
        Within("IO", "SavePngCompression", Form::Text, 0, 10),
        OneOf("IO", "SaveBmpBits", Form::Text, {8, 24}),
        OneOf("IO", "SaveBmpBitsPixel", Form::Text, {8, 24}),
        // The block memory: a block is at least one kilobyte and at most a
        // thousand times the default, the shares are percentages (0 leaves
        // the least memory) and the least memory is a size in megabytes.
        Within("VMManager", "BlockSize", Form::Number, 1, 262144),
        Within("VMManager", "MemoryRatio", Form::Number, 0, 100),
        Within("VMManager", "Wow64MemoryRatio", Form::Number, 0, 100),
        Within("VMManager", "MinMemorySize", Form::Number, 0, std::numeric_limits<std::int32_t>::max()),
    };
    return table;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The entry of a key path and value name, or none.
const Limited* Find(std::string_view key, std::string_view name) {
    const std::string_view product = kProductKey;
    if (key.size() <= product.size() + 1 || !SameText(key.substr(0, product.size()), product) ||
        key[product.size()] != '\\')
        return nullptr;
    const std::string_view section = key.substr(product.size() + 1);
    for (const Limited& l : Table())
        if (SameText(name, l.name) && SameText(section, l.section)) return &l;
    return nullptr;
}

// A whole decimal integer, blanks around it allowed; none for anything
// else (no digits, trailing characters, beyond 64 bits).
std::optional<long long> WholeInteger(const std::string& text) {
    std::size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return std::nullopt;
    std::size_t b = text.find_last_not_of(' ') + 1;
    const std::string t = text.substr(a, b - a);
    std::size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
    errno = 0;
    const long long v = std::strtoll(t.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return v;
}

// The number a stored value holds in the setting's form, or none.
std::optional<long long> Held(const Limited& l, const settings::Value& v) {
    switch (v.type()) {
        case settings::ValueType::String: return WholeInteger(v.text().substr(0, v.text().find('\0')));
        // Config reads a 32-bit value as a signed number; CRegistry reads
        // only texts, so a number stored for it holds nothing it reads.
        case settings::ValueType::DWord:
            if (l.form == Form::Text) return std::nullopt;
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(v.number()));
        case settings::ValueType::QWord:
            if (l.form == Form::Text) return std::nullopt;
            return static_cast<long long>(v.number());
        default: return std::nullopt;
    }
}

bool Accepts(const Limited& l, const settings::Value& v) {
    const std::optional<long long> n = Held(l, v);
    if (!n) return false;
    if (!l.values.empty()) {
        for (const long long a : l.values)
            if (a == *n) return true;
        return false;
    }
    return *n >= l.lo && *n <= l.hi;
}

// The stored value as the user's file shows it.
std::string Shown(const settings::Value& v) {
    switch (v.type()) {
        case settings::ValueType::String: return "\"" + v.text().substr(0, v.text().find('\0')) + "\"";
        case settings::ValueType::DWord:
        case settings::ValueType::QWord: return text::format_c("%llu", static_cast<unsigned long long>(v.number()));
        default: return "(" + std::to_string(v.RawData().size()) + " bytes)";
    }
}

}  // namespace

bool Refused(std::string_view key, std::string_view name, const settings::Value& value) {
    const Limited* l = Find(key, name);
    return l && !Accepts(*l, value);
}

std::vector<std::string> RemoveRefusedValues() {
    std::vector<std::string> removed;
    settings::Hive& user = settings::UserHive();
    for (const Limited& l : Table()) {
        const std::string key = std::string(kProductKey) + '\\' + l.section;
        const std::optional<settings::Value> v = user.QueryValue(key, l.name);
        if (!v || Accepts(l, *v)) continue;
        removed.push_back(std::string(l.section) + '\\' + l.name + " = " + Shown(*v));
        // Without the value its default applies; when the file cannot be
        // written the reads still pass over it.
        (void)user.DeleteValue(key, l.name);
    }
    return removed;
}

}  // namespace lumivex::reg
