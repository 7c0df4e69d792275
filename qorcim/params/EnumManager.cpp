/*
 * Keeps a process-wide registry of enumeration definitions and translates between qualified text
 * such as "lumivex.Mode.Fast" and a definition with its value names. A definition is filed under
 * its type name, for reading text, and under its numeric type id, for writing it. Parsing reports
 * failure as an empty pair and writing as an empty string, so callers test the definition before
 * using the rest. The lookups reach the registry through Instance(), which builds it on first use.
 */
#include "qorcim/EnumManager.h"

#include <cstddef>
#include <mutex>
#include <string_view>

namespace lumivex {

namespace {

constexpr std::string_view kPrefix = "lumivex.";

// The registry itself; a shared pointer so that it can be dropped and made
// anew as a whole.
std::shared_ptr<EnumManager>& instance_slot() {
    static std::shared_ptr<EnumManager> slot;
    return slot;
}

// Guards the making and dropping of the registry.
std::mutex& instance_mutex() {
    static std::mutex mutex;
    return mutex;
}

// A fixed set: std::isspace would follow the C locale and has undefined behaviour for a negative
// char.
bool is_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Trims ASCII white space; list texts are script text, never localised.
std::string_view trim(std::string_view s) noexcept {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// substr clamps to the length of s, so a text shorter than the prefix compares unequal instead of
// throwing.
bool starts_with_prefix(std::string_view s) noexcept { return s.substr(0, kPrefix.size()) == kPrefix; }

}  // namespace

EnumManager& EnumManager::Instance() {
    // Threads that look a name up first at the same moment get the one
    // registry, never one a later thread replaces and frees.
    const std::lock_guard<std::mutex> lock(instance_mutex());
    auto& slot = instance_slot();
    // The constructor runs with the mutex held and std::mutex is not recursive, so nothing it
    // calls may come back through Instance().
    if (!slot) slot.reset(new EnumManager());
    return *slot;
}

void EnumManager::ResetInstance() {
    const std::lock_guard<std::mutex> lock(instance_mutex());
    instance_slot().reset();
}

void EnumManager::enter(const DefinePtr& def) {
    // emplace leaves an existing key alone: the first definition entered under a name or an id
    // stays in force.
    by_type_name_.emplace(def->name(), def);
    by_type_id_.emplace(def->type_id(), def);
}

EnumManager::DefinePtr EnumManager::get(std::uint64_t type_id) {
    const auto& ids = Instance().by_type_id_;
    const auto it = ids.find(type_id);
    return it == ids.end() ? nullptr : it->second;
}

std::pair<EnumManager::DefinePtr, std::string> EnumManager::by_name(const std::string& text) {
    std::string_view s = text;
    while (starts_with_prefix(s)) s.remove_prefix(kPrefix.size());
    // "lumivex.Mode.Fast" is "Mode.Fast" by now and splits into type "Mode" and value "Fast"; a
    // second dot, as in "Mode.Fast.x", is refused below.
    const std::size_t dot = s.find('.');
    if (dot == std::string_view::npos) return {};
    const std::string type_name(s.substr(0, dot));
    std::string value_name(s.substr(dot + 1));
    if (value_name.find('.') != std::string::npos) return {};
    const auto& names = Instance().by_type_name_;
    const auto it = names.find(type_name);
    if (it == names.end() || !it->second->contains(value_name)) return {};
    return {it->second, std::move(value_name)};
}

std::pair<EnumManager::DefinePtr, std::vector<std::string>> EnumManager::by_names(const std::string& text) {
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return {};
    // The view is made before substr, so inner points into text itself; std::string::substr would
    // return a temporary and leave it dangling.
    const std::string_view inner = std::string_view(text).substr(1, text.size() - 2);

    DefinePtr def;
    std::string type_name;
    std::vector<std::string> values;
    std::size_t begin = 0;
    for (;;) {
        // Pieces between commas; the white space around a comma goes with
        // the trimming of each piece.
        const std::size_t comma = inner.find(',', begin);
        std::string_view piece =
            trim(inner.substr(begin, comma == std::string_view::npos ? inner.npos : comma - begin));
        if (starts_with_prefix(piece)) piece.remove_prefix(kPrefix.size());
        const std::size_t dot = piece.find('.');
        // Only a piece with exactly one dot counts; others are passed over. "[]" gives one empty
        // piece, so no type is ever found and the result is the empty pair.
        if (dot != std::string_view::npos && piece.find('.', dot + 1) == std::string_view::npos) {
            const std::string_view piece_type = piece.substr(0, dot);
            std::string value(piece.substr(dot + 1));
            // The first counted piece fixes the type. A later piece of another type, or with an
            // unknown value, fails the whole list.
            if (!def) {
                type_name = std::string(piece_type);
                const auto& names = Instance().by_type_name_;
                const auto it = names.find(type_name);
                if (it == names.end()) return {};
                def = it->second;
            }
            if (piece_type != type_name || !def->contains(value)) return {};
            values.push_back(std::move(value));
        }
        if (comma == std::string_view::npos) break;
        begin = comma + 1;
    }
    if (!def) return {};
    return {std::move(def), std::move(values)};
}

// The value name is not checked against the definition; a caller that needs a registered name
// tests contains() itself, as ImageParameterValue::enum_text does.
std::string EnumManager::to_string(std::uint64_t type_id, const std::string& value_name) {
    const DefinePtr def = get(type_id);
    if (!def) return {};
    return std::string(kPrefix) + def->name() + "." + value_name;
}

std::string EnumManager::to_string(std::uint64_t type_id, const std::vector<std::string>& value_names) {
    const DefinePtr def = get(type_id);
    if (!def) return {};
    const std::string qualifier = std::string(kPrefix) + def->name() + ".";
    std::string out = "[";
    for (std::size_t i = 0; i < value_names.size(); ++i) {
        if (i) out += ", ";
        out += qualifier;
        out += value_names[i];
    }
    out += "]";
    return out;
}

}  // namespace lumivex
