// Enum parameters of the catalogue's operations: the defaults a parameter
// set is built with, and the readers that turn a given value back into a
// number of one program enumeration.
//
// A parameter value of the enum kind carries its type's identity and a value
// name, never a number. The readers decide by the name alone and refuse
// everything else with an empty result: another kind (an integer 1 for an
// interpolation method), a value of another enumeration even when the name
// exists there too, an unregistered or empty name, a name in another case.
// A default is made from the name registered for its number, so the types
// are registered before the sets that use them are built; an unregistered
// type or number gives a default with the empty name, which every reader
// refuses. Nothing here throws or takes a lock.
#pragma once

#include "qorspi/EnumTable.h"

#include "qorcim/EnumManager.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcim/ImageParameters.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace lumivex {

namespace spi_detail {
// The registry keeps its by-identity lookup to the code that defines
// enumerations; the catalogue is that code.
struct EnumRegistryLookup : EnumManager {
    using EnumManager::get;
};
}  // namespace spi_detail

// The definition registered for T's identity when it is one of T; else null.
template <class T>
std::shared_ptr<EnumDefine<T>> get_enum_define() {
    return std::dynamic_pointer_cast<EnumDefine<T>>(spi_detail::EnumRegistryLookup::get(typeid(T).hash_code()));
}

// An enum value of T named as registered for the number (empty name when T
// or the number has none).
template <class T>
ImageParameterValue make_enum_default(std::int32_t number) {
    ImageParameters holder;
    holder.set("value", static_cast<T>(number));
    return holder.get("value");
}

// The number of an enum value of T by its registered name.
template <class T>
std::optional<T> get_enum_parameter(const ImageParameterValue& value) {
    if (!value.is_enum() || value.get_enum_id() != typeid(T).hash_code()) return std::nullopt;
    const auto def = get_enum_define<T>();
    if (!def) return std::nullopt;
    return def->value_of(value.get_enum_value_name());
}

// The numbers of an enum array of T, in order; empty when any name is
// unknown (a list without names gives a present, empty list).
template <class T>
std::optional<std::vector<T>> get_enum_array_parameter(const ImageParameterValue& value) {
    if (!value.is_enum_array() || value.get_enum_id() != typeid(T).hash_code()) return std::nullopt;
    const auto def = get_enum_define<T>();
    if (!def) return std::nullopt;
    std::vector<T> numbers;
    for (const auto& name : value.get_enum_value_names()) {
        const auto number = def->value_of(name);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}

// The defaults of the catalogue's optional enum parameters.
inline ImageParameterValue make_fits_plane_method_default() {
    return make_enum_default<FITS_ONEPLANEIMAGETYPE_METHOD>(0);
}
inline ImageParameterValue make_raw_read_type_default() { return make_enum_default<RawReadType>(RAW_READ_COLOR); }
inline ImageParameterValue make_honeycomb_direction_default() {
    return make_enum_default<eHONEYCOMB_DIRECT>(HONEYCOMB_DIRECT_DEFAULT);
}
inline ImageParameterValue make_auto_level_color_default() {
    return make_enum_default<CImgAutoLevel::LevelColor>(CImgAutoLevel::NON);
}
inline ImageParameterValue make_source_type_default() { return make_enum_default<ImageSourceType>(SourceTypeReal32); }
// 1 (BICUBIC) or 0 (BILINEAR), as the operation's entry gives it.
inline ImageParameterValue make_interpolation_method_default(int number) {
    return make_enum_default<CInterp::Method>(number);
}
inline ImageParameterValue make_tone_curve_preset_default() { return make_enum_default<ToneCurvePreset>(0); }
inline ImageParameterValue make_auto_white_balance_default() { return make_enum_default<AutoWhiteBalance>(0); }
inline ImageParameterValue make_font_height_unit_default() {
    return make_enum_default<CImgDrawText::FontHeightUnit>(CImgDrawText::EM);
}
inline ImageParameterValue make_font_weight_default() {
    return make_enum_default<CImgDrawText::FontWeight>(CImgDrawText::NORMAL);
}

}  // namespace lumivex
