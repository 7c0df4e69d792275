// The process-wide registry of named enumerations.
//
// Enumeration values appear in parameters and history scripts by name, never
// by number: a colour filter pattern RGGB is written lumivex.CFAPattern.RGGB.
// Each enumeration that may appear in a parameter is registered once, during
// start-up on the main thread, under a registered type name (which need not be
// the C++ name of the type) with its value names and values:
//
//     EnumManager::define<CFAPattern>("CFAPattern")
//         ->add("RGGB", CFAPattern::RGGB)
//         .add("BGGR", CFAPattern::BGGR);
//
// Afterwards the registry is only read, and lookups may run on any thread; it
// holds no lock. The registry lives in libqorcim, so every module of the
// process sees the same one. A type's identity is the hash of its
// std::type_info; libstdc++ derives it from the mangled name, so it is the same
// in every module for the same type.
//
// Nothing here fails loudly: unresolvable texts give a null definition,
// writing a value of an unregistered enumeration gives the empty text.
#pragma once

#include "qorcim/Export.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace lumivex {

class ImageParameterValue;

// What every registered enumeration offers without knowing its C++ type.
class QORCIM_EXPORT EnumDefineBase {
public:
    EnumDefineBase(const std::type_info& type_info, std::string name) : name_(std::move(name)), type_info_(type_info) {}
    EnumDefineBase(const EnumDefineBase&) = default;
    EnumDefineBase& operator=(const EnumDefineBase&) = delete;
    virtual ~EnumDefineBase() = default;

    // Whether the value name is defined for the enumeration (byte-wise,
    // case-sensitive).
    virtual bool contains(const std::string& value_name) const = 0;

    // The registered type name, e.g. "DataType" for ImageDataType.
    std::string name() const { return name_; }
    const std::type_info& type_info() const noexcept { return type_info_; }
    std::uint64_t type_id() const noexcept { return type_info_.hash_code(); }
    bool is_same(std::uint64_t type_id) const noexcept { return type_id == this->type_id(); }

private:
    std::string name_;
    const std::type_info& type_info_;
};

// The names and values of one enumeration type T.
template <class T>
class EnumDefine : public EnumDefineBase {
public:
    explicit EnumDefine(std::string name) : EnumDefineBase(typeid(T), std::move(name)) {}

    // Adds a pair. The first name given to a value and the first value given
    // to a name stay; later duplicates are ignored on that side.
    EnumDefine& add(const std::string& value_name, T value) {
        names_.emplace(value, value_name);
        values_.emplace(value_name, value);
        return *this;
    }

    bool contains(const std::string& value_name) const override { return values_.count(value_name) != 0; }

    std::optional<T> value_of(const std::string& value_name) const {
        const auto it = values_.find(value_name);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }

    // The empty text when the value has no name.
    std::string name_of(T value) const {
        const auto it = names_.find(value);
        return it == names_.end() ? std::string() : it->second;
    }

private:
    std::map<T, std::string> names_;
    std::map<std::string, T> values_;
};

class QORCIM_EXPORT EnumManager {
public:
    using DefinePtr = std::shared_ptr<EnumDefineBase>;

    EnumManager(const EnumManager&) = delete;
    EnumManager& operator=(const EnumManager&) = delete;
    ~EnumManager() = default;

    // The registry, created empty on first use.
    static EnumManager& Instance();

    // Registers T under a type name and returns the new, empty definition for
    // the caller to fill with add(). A name or an identity already in use keeps
    // its first definition; the new one is entered only where the key is free.
    template <class T>
    static std::shared_ptr<EnumDefine<T>> define(const std::string& type_name) {
        auto def = std::make_shared<EnumDefine<T>>(type_name);
        Instance().enter(def);
        return def;
    }

    // Resolves "lumivex.Type.Value" or "Type.Value" (any number of leading
    // "lumivex." prefixes). Failure: a null definition and an empty name.
    static std::pair<DefinePtr, std::string> by_name(const std::string& text);

    // Resolves "[lumivex.Type.A, lumivex.Type.B, ...]": all elements of one
    // registered type with defined value names. Elements without a "." are
    // passed over. Failure, or a list of nothing but passed-over elements: a
    // null definition and no names.
    static std::pair<DefinePtr, std::vector<std::string>> by_names(const std::string& text);

    // "lumivex." + registered type name + "." + value name; the empty text
    // for an unregistered identity. The value name is not checked.
    static std::string to_string(std::uint64_t type_id, const std::string& value_name);

    // "[" + the qualified names joined by ", " + "]"; the empty text for an
    // unregistered identity.
    static std::string to_string(std::uint64_t type_id, const std::vector<std::string>& value_names);

    // The bare registered name of a value of T; empty when T is not registered
    // (or its identity belongs to a definition of another type) or the value
    // has no name.
    template <class T>
    static std::string to_string(T value) {
        static_assert(std::is_enum_v<T>, "to_string of a value needs an enumeration type");
        const auto def = std::dynamic_pointer_cast<EnumDefine<T>>(get(typeid(T).hash_code()));
        return def ? def->name_of(value) : std::string();
    }

    // Has no effect; the registry is dropped only as a whole.
    void Reset() {}

protected:
    // The definition registered under an identity, or null.
    static DefinePtr get(std::uint64_t type_id);

private:
    friend class ImageParameterValue;
    friend struct EnumManagerTestAccess;

    EnumManager() = default;

    // Drops the registry and every definition that nobody else holds; the next
    // Instance() makes a new, empty one.
    static void ResetInstance();

    void enter(const DefinePtr& def);

    std::map<std::string, DefinePtr> by_type_name_;
    std::map<std::uint64_t, DefinePtr> by_type_id_;
};

}  // namespace lumivex
