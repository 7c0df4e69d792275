/*
 * Holds the parameters an operation accepts, and checks, completes and orders the values given for
 * a call. A set is either plain, with its own required and optional definitions, or a list of
 * overloads; the latter takes no definitions, and the name queries throw on it. Checking and
 * completing first choose an overload and then repeat on it. The flag takeNulls decides which
 * parameters accept a null value, and is set for a run. Completing validates first, so refused
 * input gives an empty result.
 */
#include "qorimg/ImageProcParameterSet.h"

#include <algorithm>
#include <stdexcept>

namespace lumivex {

// The list's elements are const, so each overload is copied in. Overloads have to be plain sets:
// choose calls names() on them, which throws for a nested list.
ImageProcParameterSet::ImageProcParameterSet(std::initializer_list<ImageProcParameterSet> overloads)
    : overloads_(overloads) {}

ImageProcParameterSet::ImageProcParameterSet(ImageProcParameterSet&& other) noexcept
    : requires_(std::move(other.requires_)),
      optionals_(std::move(other.optionals_)),
      needs_(std::move(other.needs_)),
      lengths_(std::move(other.lengths_)),
      overloads_(std::move(other.overloads_)),
      next_sequence_(other.next_sequence_) {
    // A moved-from container is valid but its contents are unspecified, so each is emptied by hand
    // and the source ends as a plain set without parameters, numbering from 0 again.
    other.requires_.clear();
    other.optionals_.clear();
    other.needs_.clear();
    other.lengths_.clear();
    other.overloads_.clear();
    other.next_sequence_ = 0;
}

ImageProcParameterSet& ImageProcParameterSet::operator=(ImageProcParameterSet&& other) noexcept {
    // Without this test a self-move would reach the clears below and wipe the set.
    if (this == &other) return *this;
    requires_ = std::move(other.requires_);
    optionals_ = std::move(other.optionals_);
    needs_ = std::move(other.needs_);
    lengths_ = std::move(other.lengths_);
    overloads_ = std::move(other.overloads_);
    next_sequence_ = other.next_sequence_;
    other.requires_.clear();
    other.optionals_.clear();
    other.needs_.clear();
    other.lengths_.clear();
    other.overloads_.clear();
    other.next_sequence_ = 0;
    return *this;
}

// --- Definitions ---

ImageProcParameterSet& ImageProcParameterSet::add(bool required, const std::string& name, Type type,
                                                  std::uint64_t enum_type, const ImageParameterValue& default_value,
                                                  bool nullable) {
    if (!overloads_.empty()) throw std::runtime_error("Invalid definition.");
    auto def = std::make_shared<ImageProcParameterDef>();
    def->order_hint = next_order_hint();
    def->name = name;
    def->type = type;
    def->enum_type = enum_type;
    def->default_value = default_value;
    def->nullable = nullable;
    def->sequence = next_sequence_++;
    DefMap& target = required ? requires_ : optionals_;
    // emplace keeps an entry that is already there, so a name defined twice as required keeps its
    // first definition. A name defined as optional and then as required goes into the required map
    // and is taken out of the other, so that one lookup answers for it.
    target.emplace(name, std::move(def));
    if (required)
        remove_from_optionals(name);
    else
        remove_from_requires(name);
    return *this;
}

ImageProcParameterSet& ImageProcParameterSet::def(const std::string& name, Type type) {
    return add(true, name, type, 0, ImageParameterValue(), false);
}

ImageProcParameterSet& ImageProcParameterSet::def(const std::string& name, Type type, const std::type_info& enum_type) {
    return add(true, name, type, enum_type.hash_code(), ImageParameterValue(), false);
}

ImageProcParameterSet& ImageProcParameterSet::def(const std::string& name, Type type,
                                                  const ImageParameterValue& default_value) {
    // A null default makes the parameter nullable, just as def_nullable does: when not given, it
    // is left out of the completed parameters instead of being filled in.
    return add(false, name, type, 0, default_value, default_value.is_null());
}

ImageProcParameterSet& ImageProcParameterSet::def(const std::string& name, Type type, const std::type_info& enum_type,
                                                  const ImageParameterValue& default_value) {
    return add(false, name, type, enum_type.hash_code(), default_value, default_value.is_null());
}

ImageProcParameterSet& ImageProcParameterSet::def_nullable(const std::string& name, Type type) {
    return add(false, name, type, 0, ImageParameterValue(), true);
}

ImageProcParameterSet& ImageProcParameterSet::def(const std::string& name, Type type, bool default_value) {
    // The explicit wrapping picks the ImageParameterValue overload; passing the bare bool would
    // call this same method again without end.
    return def(name, type, ImageParameterValue(default_value));
}
ImageProcParameterSet& ImageProcParameterSet::def(const std::string& name, Type type, int default_value) {
    return def(name, type, ImageParameterValue(std::int32_t{default_value}));
}
ImageProcParameterSet& ImageProcParameterSet::def(const std::string& name, Type type, float default_value) {
    return def(name, type, ImageParameterValue(default_value));
}
ImageProcParameterSet& ImageProcParameterSet::def(const std::string& name, Type type, double default_value) {
    return def(name, type, ImageParameterValue(default_value));
}
ImageProcParameterSet& ImageProcParameterSet::def(const std::string& name, Type type,
                                                  const std::u16string& default_value) {
    return def(name, type, ImageParameterValue(default_value));
}
// The pointer overloads are needed for string literals: a pointer turns into bool by a standard
// conversion, which the language prefers to one through a class, so a text default would otherwise
// be stored as true.
ImageProcParameterSet& ImageProcParameterSet::def(const std::string& name, Type type, const char16_t* default_value) {
    return def(name, type, ImageParameterValue(default_value));
}
ImageProcParameterSet& ImageProcParameterSet::def(const std::string& name, Type type, const char* default_value) {
    return def(name, type, ImageParameterValue(default_value));
}

// Records that name must be given when choice has this value. Neither this nor a fixed length is
// looked at by validate; missing_for_choices and fixed_length report them for the caller to act
// on.
ImageProcParameterSet& ImageProcParameterSet::need_with(const std::string& name, const std::string& choice,
                                                        const ImageParameterValue& value) {
    if (!overloads_.empty()) throw std::runtime_error("Invalid definition.");
    needs_.push_back({name, choice, value});
    return *this;
}

ImageProcParameterSet& ImageProcParameterSet::need_together(std::initializer_list<std::string> names) {
    if (!overloads_.empty()) throw std::runtime_error("Invalid definition.");
    // Each ordered pair of different names gives one need, so three names give six, and giving one
    // of them asks for the other two.
    for (const std::string& given : names)
        for (const std::string& name : names)
            if (name != given) needs_.push_back({name, given, ImageParameterValue(), true});
    return *this;
}

ImageProcParameterSet& ImageProcParameterSet::fix_length(const std::string& name, std::size_t length) {
    if (!overloads_.empty()) throw std::runtime_error("Invalid definition.");
    lengths_[name] = length;
    return *this;
}

// --- Queries ---

void ImageProcParameterSet::require_plain() const {
    // A set of overloads has no definitions of its own, so its maps would answer as if no
    // parameter existed; throwing makes the caller go through an overload.
    if (!overloads_.empty()) throw std::runtime_error("Invalid usage.");
}

std::set<std::string> ImageProcParameterSet::names() const {
    require_plain();
    std::set<std::string> out;
    for (const auto& [name, def] : requires_) out.insert(name);
    for (const auto& [name, def] : optionals_) out.insert(name);
    return out;
}

std::set<std::string> ImageProcParameterSet::required_names() const {
    require_plain();
    std::set<std::string> out;
    for (const auto& [name, def] : requires_) out.insert(name);
    return out;
}

std::set<std::string> ImageProcParameterSet::optional_names() const {
    require_plain();
    std::set<std::string> out;
    for (const auto& [name, def] : optionals_) out.insert(name);
    return out;
}

ImageProcParameterSet::Type ImageProcParameterSet::get_type(const std::string& name) const {
    require_plain();
    if (const auto it = requires_.find(name); it != requires_.end()) return it->second->type;
    if (const auto it = optionals_.find(name); it != optionals_.end()) return it->second->type;
    // An unknown name is answered with Null, not an exception; RetypedForReplay depends on this to
    // leave keys that a set does not declare as they were read.
    return Type::Null;
}

bool ImageProcParameterSet::is_nullable(const std::string& name) const {
    require_plain();
    const auto it = optionals_.find(name);
    return it != optionals_.end() && it->second->nullable;
}

std::uint64_t ImageProcParameterSet::enum_type(const std::string& name) const {
    require_plain();
    if (const auto it = requires_.find(name); it != requires_.end()) return it->second->enum_type;
    if (const auto it = optionals_.find(name); it != optionals_.end()) return it->second->enum_type;
    return 0;
}

std::size_t ImageProcParameterSet::fixed_length(const std::string& name) const {
    require_plain();
    const auto it = lengths_.find(name);
    return it == lengths_.end() ? 0 : it->second;
}

std::vector<std::string> ImageProcParameterSet::missing_for_choices(const ImageParameters& params) const {
    if (!overloads_.empty()) {
        const auto chosen = choose(params, true);
        // Nulls are taken here as in a run. When no overload fits the answer is empty, so an empty
        // list does not by itself mean that the parameters are valid.
        return chosen ? chosen->missing_for_choices(params) : std::vector<std::string>();
    }
    const auto given = [&params](const std::string& name) {
        return params.contains(name) && !params.get(name).is_null();
    };
    std::vector<std::string> out;
    for (const Need& need : needs_) {
        if (need.given) {
            if (given(need.choice) && !given(need.name) && std::find(out.begin(), out.end(), need.name) == out.end())
                out.push_back(need.name);
            continue;
        }
        // The choice counts with the value given, else with its default. If the choice defaults to
        // 2 and the need is tied to 2, name is reported even when neither was given.
        ImageParameterValue value;
        if (given(need.choice)) {
            value = params.get(need.choice);
        } else if (const auto it = optionals_.find(need.choice); it != optionals_.end()) {
            value = it->second->default_value;
        }
        if (!(value == need.value) || given(need.name)) continue;
        if (std::find(out.begin(), out.end(), need.name) == out.end()) out.push_back(need.name);
    }
    return out;
}

std::vector<ImageProcParameterSet::DefPtr> ImageProcParameterSet::ordered(const DefMap& defs) {
    std::vector<DefPtr> out;
    out.reserve(defs.size());
    for (const auto& [name, def] : defs) out.push_back(def);
    // The maps are keyed by name, so definition order has to be rebuilt: hints 1, 0, 0 with
    // sequences 0, 1, 2 put the second definition first, then the third, then the first.
    std::sort(out.begin(), out.end(), [](const DefPtr& a, const DefPtr& b) {
        return a->order_hint != b->order_hint ? a->order_hint < b->order_hint : a->sequence < b->sequence;
    });
    return out;
}

// --- Overloads ---

const ImageProcParameterSet& ImageProcParameterSet::get_overload(std::uint64_t index) const {
    return overloads_.at(index);
}

std::optional<ImageProcParameterSet> ImageProcParameterSet::resolve_overload(const ImageParameters& params,
                                                                             const ImageProcExecuteContext*) const {
    return choose(params, false);
}

std::optional<ImageProcParameterSet> ImageProcParameterSet::choose(const ImageParameters& params,
                                                                   bool takeNulls) const {
    if (overloads_.empty()) return std::nullopt;
    const std::set<std::string> keys = params.keys();
    // The first overload that fits wins, so their order matters. Given a and b, an overload that
    // declares only a passes the test on required names, but validate_with reports b as undefined
    // and the search goes on to one declaring both.
    for (const auto& overload : overloads_) {
        if (overload.names().empty()) {
            if (keys.empty()) return overload;
            continue;
        }
        const auto required = overload.required_names();
        const bool all =
            std::all_of(required.begin(), required.end(), [&](const std::string& n) { return keys.count(n) != 0; });
        if (all && overload.validate_with(params, takeNulls).empty()) return overload;
    }
    return std::nullopt;
}

std::optional<ImageProcParameterSet> ImageProcParameterSet::resolve_overload_by_args(
    const std::set<std::string>& names, const ImageProcExecuteContext*) const {
    if (overloads_.empty()) return std::nullopt;
    for (const auto& overload : overloads_) {
        if (overload.names().empty()) {
            if (names.empty()) return overload;
            continue;
        }
        const auto required = overload.required_names();
        // Only names are compared, and names beyond the required ones do not rule an overload out:
        // a and b pick one requiring just a if it comes first. std::includes needs both ranges
        // sorted, which std::set gives.
        if (std::includes(names.begin(), names.end(), required.begin(), required.end())) return overload;
    }
    return std::nullopt;
}

// --- Checking and completing ---

ImageProcParameterValidationError ImageProcParameterSet::check(const ImageProcParameterDef& def,
                                                               const ImageParameterValue& value, bool takeNulls) {
    using E = ImageProcParameterValidationError;
    // A run takes the null value only where it stands for the parameter not
    // given: given for a defaulted one, it would reach the executor as the
    // null value, which reads as 0 or false, not as the default.
    if (value.is_null())
        return {(takeNulls ? def.nullable : def.has_typed_default()) ? E::NoError : E::Missing, def.name};
    // Types must match exactly, with no conversion: a float64 given for a Float32 parameter is a
    // mismatch, so RetypedForReplay has to narrow it before the run.
    return {value.type() != def.type ? E::TypeMismatch : E::NoError, def.name};
}

ImageProcParameterSet::Errors ImageProcParameterSet::validate(const ImageParameters& params,
                                                              const ImageProcExecuteContext*) const {
    return validate_with(params, false);
}

ImageProcParameterSet::Errors ImageProcParameterSet::validate_run(const ImageParameters& params,
                                                                  const ImageProcExecuteContext*) const {
    return validate_with(params, true);
}

ImageProcParameterSet::Errors ImageProcParameterSet::validate_with(const ImageParameters& params,
                                                                   bool takeNulls) const {
    using E = ImageProcParameterValidationError;
    if (!overloads_.empty()) {
        const auto chosen = choose(params, takeNulls);
        if (chosen) return chosen->validate_with(params, takeNulls);
        // The name stays empty because the refusal concerns the values as a whole;
        // RefusedByDefinitions then searches the overloads for a parameter it can name.
        return {E{E::NoOverload, std::string()}};
    }
    Errors out;
    std::set<std::string> accepted;
    // Findings come in definition order, required parameters first, then optional ones, then
    // undefined keys. RefusedByDefinitions reports the first named one, so this order decides
    // which parameter the failure shows.
    for (const auto& def : ordered_requires()) {
        if (params.contains(def->name)) {
            accepted.insert(def->name);
            const E finding = check(*def, params.get(def->name), takeNulls);
            if (finding.code != E::NoError) out.push_back(finding);
        } else {
            out.push_back({E::Missing, def->name});
        }
    }
    for (const auto& def : ordered_optionals()) {
        if (!params.contains(def->name)) continue;
        // Marked as known even if the value is refused, otherwise the key would be reported again
        // as undefined below.
        accepted.insert(def->name);
        const E finding = check(*def, params.get(def->name), takeNulls);
        if (finding.code != E::NoError) out.push_back(finding);
    }
    for (const auto& key : params.keys())
        if (!accepted.count(key)) out.push_back({E::Undefined, key});
    return out;
}

ImageProcParameterSet::Resolution ImageProcParameterSet::resolve(const ImageParameters& params,
                                                                 const ImageProcExecuteContext* context) const {
    if (!overloads_.empty()) {
        const auto chosen = resolve_overload(params, context);
        if (!chosen) throw std::runtime_error("Not resolved overload");
        return chosen->resolve(params, context);
    }
    // Refused parameters give an empty result, as does a set without parameters, so call validate
    // to tell the two apart; a missing overload throws instead.
    if (!validate(params, context).empty()) return {};
    Resolution out;
    for (const auto& def : ordered_requires()) out.emplace_back(def->name, params.get(def->name));
    // Each optional parameter gets an entry here, unlike in resolved_with, which leaves out a
    // nullable one that was not given.
    for (const auto& def : ordered_optionals())
        out.emplace_back(def->name, params.contains(def->name) ? params.get(def->name) : def->default_value);
    return out;
}

ImageParameters ImageProcParameterSet::resolved(const ImageParameters& params, const ImageProcExecuteContext*) const {
    return resolved_with(params, false);
}

ImageParameters ImageProcParameterSet::resolved_run(const ImageParameters& params,
                                                    const ImageProcExecuteContext*) const {
    return resolved_with(params, true);
}

// For example, with r required, b defaulting to 1 and n nullable, a run given r = 5 and n = null
// gets r = 5 and b = 1, and no entry for n.
ImageParameters ImageProcParameterSet::resolved_with(const ImageParameters& params, bool takeNulls) const {
    if (!overloads_.empty()) {
        const auto chosen = choose(params, takeNulls);
        if (!chosen) throw std::runtime_error("Not resolved overload");
        return chosen->resolved_with(params, takeNulls);
    }
    if (!validate_with(params, takeNulls).empty()) return {};
    ImageParameters out;
    for (const auto& def : ordered_requires()) out.set(def->name, params.get(def->name));
    for (const auto& def : ordered_optionals()) {
        // A nullable parameter given as null is one not given.
        const bool given = params.contains(def->name) && !(def->nullable && params.get(def->name).is_null());
        if (given)
            out.set(def->name, params.get(def->name));
        else if (!def->nullable)
            out.set(def->name, def->default_value);
    }
    // The completed parameters are a new object, so the version has to be carried over by hand or
    // it would be lost.
    if (!params.serialized_version().empty()) out.set_serialized_version(params.serialized_version());
    return out;
}

}  // namespace lumivex
