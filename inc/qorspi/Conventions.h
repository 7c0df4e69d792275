// What every registrar and executor of the catalogue shares.
//
// Executors read the parameters the registry has completed (every required
// and every defaulted name present) with the exact-type getters; they never
// commit history (the registry's committer records the step), never free an
// image, pass progress 0 to the operation classes and write nothing into an
// image before every check of theirs has passed. Results:
//   0 success, 1 error (no image, unreadable file, failed copy), 2 failure
//   reported by the class, 3 invalid parameters (an enum name of another
//   type, an array of the wrong length, a parameter where none is taken),
//   4 missing parameter, 5 unsuitable images.
// Where a class refuses silently, the executor checks first (3 for
// parameters, 5 for images), so that 0 always means the destination was
// written.
#pragma once

#include "qorspi/EnumParameters.h"

#include "qorimg/ImageProcParameterSet.h"
#include "qorimg/ImageProcRegistry.h"

#include "qorcim/ImageParameters.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace lumivex::spi {

using Result = ImageProcExecResult;
using Type = ImageParameterValue::Type;
using Registry = ImageProcSpecificationManager;
using Response = ImageProcSpecification::ExpectResponse;
using Planes = ImageProcSpecification::ExpectPlanes;
using Edit = ImageProcSpecificationManager::EditMode;

inline Registry& registry() { return Registry::Instance(); }

// Parameter builders.
// A required enum parameter of T.
template <class T>
ImageProcParameterSet& def_enum(ImageProcParameterSet& set, const std::string& name) {
    return set.def(name, Type::Enum, typeid(T));
}
// An optional enum parameter of T whose default names the number.
template <class T>
ImageProcParameterSet& def_enum(ImageProcParameterSet& set, const std::string& name, std::int32_t number) {
    return set.def(name, Type::Enum, typeid(T), make_enum_default<T>(number));
}
// An optional enum parameter with a ready default (a default maker's value).
template <class T>
ImageProcParameterSet& def_enum(ImageProcParameterSet& set, const std::string& name,
                                const ImageParameterValue& default_value) {
    return set.def(name, Type::Enum, typeid(T), default_value);
}

// `name`, optional otherwise, needed when the enum parameter `choice` of T
// holds `value` (see ImageProcParameterSet::need_with).
template <class T>
ImageProcParameterSet& need_with(ImageProcParameterSet& set, const std::string& name, const std::string& choice,
                                 T value) {
    return set.need_with(name, choice, make_enum_default<T>(static_cast<std::int32_t>(value)));
}

// Every array parameter of the plain set takes exactly `length` values (one
// per channel of a colour image), as its executor reads them: a script is
// told another length by the argument's name (ImageProcParameterSet::
// fix_length) rather than given None.
inline ImageProcParameterSet& fix_array_lengths(ImageProcParameterSet& set, std::size_t length) {
    for (const auto& name : set.names()) {
        const Type type = set.get_type(name);
        if ((type >= Type::BoolArray && type <= Type::StringArray) || type == Type::EnumArray)
            set.fix_length(name, length);
    }
    return set;
}

// Readers.
// The enum parameter of T by name (absent → empty).
template <class T>
std::optional<T> read_enum(const ImageParameters& params, const std::string& name) {
    return get_enum_parameter<T>(params.get(name));
}

// A per-channel float64 list of exactly three elements; empty for another
// length or type.
inline std::optional<std::array<double, 3>> read_float64_triple(const ImageParameters& params,
                                                                const std::string& name) {
    const auto v = params.get(name);
    if (!v.is_float64_array()) return std::nullopt;
    const auto a = v.get_float64_array();
    if (a.size() != 3) return std::nullopt;
    return std::array<double, 3>{a[0], a[1], a[2]};
}

// The path as the readers take it (UTF-16).
inline std::u16string path_text(const std::filesystem::path& path) { return path.u16string(); }

}  // namespace lumivex::spi
