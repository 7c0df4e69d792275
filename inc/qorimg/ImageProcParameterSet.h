// The parameters an operation accepts, and the check and completion of the
// parameters given to one run.
//
// A set is either plain (definitions, each required, optional with a default
// or optional and nullable, with a declared value type) or an overload list
// (plain sets tried in order; the first that fits the given parameters
// applies). Type tags compare exactly: an int32 given for a float64
// parameter is a finding, never a conversion. Findings come in one order:
// required definitions in declaration order, then optional ones, then names
// the set does not define in ascending byte order.
//
// Misuse throws std::runtime_error ("Invalid definition." for a definition on
// an overload list, "Invalid usage." for a plain-set query on one, "Not
// resolved overload" when no overload fits a resolution); unacceptable
// parameters never throw from a plain set: they give findings, an empty
// vector or an empty ImageParameters. A value type; copies share the
// definitions, which never change once made. No locks.
#pragma once

#include "qorimg/Export.h"

#include "qorcim/ImageParameterValue.h"
#include "qorcim/ImageParameters.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace lumivex {

class ImageProcExecuteContext;

struct QORIMG_EXPORT ImageProcParameterDef {
    using Type = ImageParameterValue::Type;

    // Required plus optional definitions the set held when this one was made.
    std::uint64_t order_hint = 0;
    std::string name;
    Type type = Type::Null;
    // typeid(E).hash_code() for definitions made with an enum type, else 0.
    std::uint64_t enum_type = 0;
    ImageParameterValue default_value;
    bool nullable = false;
    // Counts every definition the set made; breaks ties of order_hint left
    // by a name moving between required and optional, so that declaration
    // order stays the order of the def calls.
    std::uint64_t sequence = 0;

    // A default that is not null and of the declared type.
    bool has_typed_default() const noexcept { return !default_value.is_null() && default_value.type() == type; }
};

struct QORIMG_EXPORT ImageProcParameterValidationError {
    enum Code : std::int32_t {
        NoError = 0,
        Missing = 1,         // required and not given, or null without a typed default
        Undefined = 2,       // a given name the set does not define
        TypeMismatch = 3,    // a given value of another type tag
        NoOverload = 4,      // no overload fits (empty name)
        InvalidFlowItem = 6  // a flow item that is no history step (empty name)
    };
    std::int32_t code = NoError;
    std::string name;

    friend bool operator==(const ImageProcParameterValidationError&,
                           const ImageProcParameterValidationError&) = default;
};

class QORIMG_EXPORT ImageProcParameterSet {
public:
    using Type = ImageParameterValue::Type;
    using DefPtr = std::shared_ptr<ImageProcParameterDef>;
    using DefMap = std::map<std::string, DefPtr>;
    using Errors = std::vector<ImageProcParameterValidationError>;
    using Resolution = std::vector<std::pair<std::string, ImageParameterValue>>;

    ImageProcParameterSet() = default;
    // An overload list of copies of the sets, in order; an empty list gives
    // an empty plain set.
    ImageProcParameterSet(std::initializer_list<ImageProcParameterSet> overloads);
    ImageProcParameterSet(const ImageProcParameterSet& other) = default;
    ImageProcParameterSet& operator=(const ImageProcParameterSet& other) = default;
    // The source is left an empty plain set.
    ImageProcParameterSet(ImageProcParameterSet&& other) noexcept;
    ImageProcParameterSet& operator=(ImageProcParameterSet&& other) noexcept;
    ~ImageProcParameterSet() = default;

    // --- Definitions (each returns this set) ---
    // A name already defined in the same category keeps its definition; one
    // defined in the other category moves here.

    ImageProcParameterSet& def(const std::string& name, Type type);
    ImageProcParameterSet& def(const std::string& name, Type type, const std::type_info& enum_type);
    // Optional with the default; nullable when the default is null.
    ImageProcParameterSet& def(const std::string& name, Type type, const ImageParameterValue& default_value);
    ImageProcParameterSet& def(const std::string& name, Type type, const std::type_info& enum_type,
                               const ImageParameterValue& default_value);
    ImageProcParameterSet& def_nullable(const std::string& name, Type type);
    // Defaults of the argument's own type (not the declared one): bool,
    // int32, float32, float64, string.
    ImageProcParameterSet& def(const std::string& name, Type type, bool default_value);
    ImageProcParameterSet& def(const std::string& name, Type type, int default_value);
    ImageProcParameterSet& def(const std::string& name, Type type, float default_value);
    ImageProcParameterSet& def(const std::string& name, Type type, double default_value);
    ImageProcParameterSet& def(const std::string& name, Type type, const std::u16string& default_value);
    ImageProcParameterSet& def(const std::string& name, Type type, const char16_t* default_value);
    ImageProcParameterSet& def(const std::string& name, Type type, const char* default_value);

    // `name`, optional otherwise, is needed by one value of the enum
    // parameter `choice` (given, or its default): a weight by a weighted
    // mean. The run still refuses the choice without it; this lets a caller
    // name the argument first (the scripting module raises TypeError).
    // `name` need not be defined in this set: on an overload list a choice
    // may need what only another overload takes.
    ImageProcParameterSet& need_with(const std::string& name, const std::string& choice,
                                     const ImageParameterValue& value);
    // The names go together: one given (not null) needs each of the others
    // (a centre per source). The run refuses a part of them; as need_with,
    // this lets a caller name the rest first.
    ImageProcParameterSet& need_together(std::initializer_list<std::string> names);
    // The array parameter `name` takes exactly `length` elements (a centre's
    // x and y); the run refuses another length, and a caller can refuse it
    // first by its name.
    ImageProcParameterSet& fix_length(const std::string& name, std::size_t length);

    // --- Queries of a plain set ---

    std::set<std::string> names() const;
    std::set<std::string> required_names() const;
    std::set<std::string> optional_names() const;
    // Required first, then optional; Null for an undefined name.
    Type get_type(const std::string& name) const;
    // Whether a null value stands for the parameter not given (def_nullable,
    // or a null default); false for an undefined name.
    bool is_nullable(const std::string& name) const;
    // typeid(E).hash_code() of an enum parameter defined with its type; 0
    // for any other or an undefined name.
    std::uint64_t enum_type(const std::string& name) const;
    // The length fix_length gave the name; 0 for any length.
    std::size_t fixed_length(const std::string& name) const;
    // The names that the choices of the parameters need and the parameters
    // lack (or hold as null), in the order need_with and need_together were
    // called, each once.
    // On an overload list: those of the overload the parameters choose, as
    // a run chooses it; none when none fits.
    std::vector<std::string> missing_for_choices(const ImageParameters& params) const;

    // --- Overloads ---

    std::uint64_t overload_count() const noexcept { return overloads_.size(); }
    bool has_overload() const noexcept { return !overloads_.empty(); }
    // Throws std::out_of_range at or past overload_count().
    const ImageProcParameterSet& get_overload(std::uint64_t index) const;
    // The first overload that fits the parameters (names and values) or the
    // argument names alone (extra names do not exclude); none on a plain set.
    std::optional<ImageProcParameterSet> resolve_overload(const ImageParameters& params,
                                                          const ImageProcExecuteContext* context) const;
    std::optional<ImageProcParameterSet> resolve_overload_by_args(const std::set<std::string>& names,
                                                                  const ImageProcExecuteContext* context) const;

    // --- Checking and completing (the context changes no result) ---

    Errors validate(const ImageParameters& params, const ImageProcExecuteContext* context) const;
    // Every definition with the given value or its default (nullable ones
    // absent from the parameters as null); empty when validate finds anything.
    Resolution resolve(const ImageParameters& params, const ImageProcExecuteContext* context) const;
    // The parameters completed by the defaults; a nullable parameter not
    // given stays absent. Empty when validate finds anything.
    ImageParameters resolved(const ImageParameters& params, const ImageProcExecuteContext* context) const;
    // The registry's checking of a run: as validate and resolved (overloads
    // chosen alike), except that a nullable parameter given as the null
    // value is taken, as one not given, and stays absent when resolved, and
    // that the null value given for any other parameter, a defaulted one
    // too, is a finding (Missing).
    Errors validate_run(const ImageParameters& params, const ImageProcExecuteContext* context) const;
    ImageParameters resolved_run(const ImageParameters& params, const ImageProcExecuteContext* context) const;

protected:
    std::uint64_t next_order_hint() const noexcept { return requires_.size() + optionals_.size(); }
    void remove_from_requires(const std::string& name) { requires_.erase(name); }
    void remove_from_optionals(const std::string& name) { optionals_.erase(name); }
    std::vector<DefPtr> ordered_requires() const { return ordered(requires_); }
    std::vector<DefPtr> ordered_optionals() const { return ordered(optionals_); }
    static std::vector<DefPtr> ordered(const DefMap& defs);

private:
    ImageProcParameterSet& add(bool required, const std::string& name, Type type, std::uint64_t enum_type,
                               const ImageParameterValue& default_value, bool nullable);
    void require_plain() const;
    static ImageProcParameterValidationError check(const ImageProcParameterDef& def, const ImageParameterValue& value,
                                                   bool takeNulls);
    Errors validate_with(const ImageParameters& params, bool takeNulls) const;
    ImageParameters resolved_with(const ImageParameters& params, bool takeNulls) const;
    std::optional<ImageProcParameterSet> choose(const ImageParameters& params, bool takeNulls) const;

    // `name` is needed when `choice` holds `value`, or, with `given`, when
    // `choice` is given at all.
    struct Need {
        std::string name;
        std::string choice;
        ImageParameterValue value;
        bool given = false;
    };

    DefMap requires_;
    DefMap optionals_;
    std::vector<Need> needs_;
    std::map<std::string, std::size_t> lengths_;
    std::vector<ImageProcParameterSet> overloads_;
    std::uint64_t next_sequence_ = 0;
};

}  // namespace lumivex
