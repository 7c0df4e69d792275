// The module's enumeration classes: one class per registered enumeration,
// with the registered name and the values, numbers and order of the
// catalogue's table.
//
// Equality is the scripting rule, not the C++ one: only AutoWhiteBalance
// compares with plain integers; every other class compares equal only to
// values of its own class. pybind11 would derive the rule from whether the
// C++ type converts to int, which is the other way round for several of the
// program's types, so both operators are set here for every class.
#include "ModuleParts.h"

#include "qorimg/ImgFilter.h"
#include "qorimg/ImgStarRemoval.h"
#include "qorspi/EnumTable.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>

namespace py = pybind11;

namespace lumivex::python {

namespace {

using spi::EnumValueRow;

struct ClassRow {
    const char* name;
    // Null: the values are the catalogue table's row of that name.
    std::span<const EnumValueRow> own;
};

// The image class library registers its own conversion levels (the levels
// of every read's type conversion step); the catalogue's table has no row.
constexpr EnumValueRow kChangeBitsLevels[] = {
    {"Raw", 0}, {"Auto", 1}, {"Cooked", 2}, {"CookedGmm", 3}, {"MinMax", 4},
};

// The classes in the module's order, with the program type of each below.
constexpr ClassRow kClasses[] = {
    {"DataType", {}},
    {"SourceType", {}},
    {"RawReadType", {}},
    {"SelectionType", {}},
    {"FitsPlaneMethod", {}},
    {"AutoLevelMethod", {}},
    {"AutoLevelColor", {}},
    {"AutoWhiteBalance", {}},
    {"CFAPattern", {}},
    {"BayerDisposeMethod", {}},
    {"BayerRoundUpGMethod", {}},
    {"HoneycombDirection", {}},
    {"ArithmeticOperator", {}},
    {"InterpolationMethod", {}},
    {"StackingMethod", {}},
    {"ToneMode", {}},
    {"FlipMethod", {}},
    {"MosaicMethod", {}},
    {"ResizeAlign", {}},
    {"SelectChannel", {}},
    {"PseudoColorPalette", {}},
    {"MaskSize", {}},
    {"StarSeparationMethod", {}},
    {"WaveletType", {}},
    {"MetcalfTimeUnit", {}},
    {"MetcalfFlip", {}},
    {"EdgeFilterType", {}},
    {"ToneCurvePreset", {}},
    {"ResolutionUnit", {}},
    {"FontWeight", {}},
    {"FontHeightUnit", {}},
    {"DrawPointsType", {}},
    {"EasyStackingImageType", {}},
    {"ImageChangeBitsLevel", kChangeBitsLevels},
};

using ClassTypes =
    std::tuple<ImageDataType, ImageSourceType, RawReadType, SelectionType, FITS_ONEPLANEIMAGETYPE_METHOD,
               CImgAutoLevel::Method, CImgAutoLevel::LevelColor, AutoWhiteBalance, CFAPattern, eBAYER_DISPOSEMETHOD,
               eBAYER_ROUNDUPGMETHOD, eHONEYCOMB_DIRECT, CImgCalculation::Operator, CInterp::Method,
               CImgComposit::Method, ToneOffset, CImgFlip::Method, CImgMosaic::METHOD, CImgResize::Align,
               CImgSeparation::SelectChannel, CImgFalseColor::Palette, MaskSize, CImgStarRemoval::StarSeparationMethod,
               CImgWavelet::WaveletType, MetcalfUnitTime, MetcalfFlip, EdgeFilterType, ToneCurvePreset, ResolutionUnit,
               CImgDrawText::FontWeight, CImgDrawText::FontHeightUnit, DrawPointsType, EasyStackingImageType,
               ImageChangeBitsLevel>;
static_assert(std::tuple_size_v<ClassTypes> == std::size(kClasses));

void SetEquality(py::handle cls, bool withIntegers) {
    if (withIntegers) {
        // The number against the other operand by Python's own equality;
        // None never matches.
        cls.attr("__eq__") = py::cpp_function(
            [](const py::object& a, const py::object& b) { return !b.is_none() && py::int_(a).equal(b); },
            py::name("__eq__"), py::is_method(cls), py::arg("other"));
        cls.attr("__ne__") = py::cpp_function(
            [](const py::object& a, const py::object& b) { return b.is_none() || !py::int_(a).equal(b); },
            py::name("__ne__"), py::is_method(cls), py::arg("other"));
    } else {
        cls.attr("__eq__") = py::cpp_function(
            [](const py::object& a, const py::object& b) {
                return py::type::handle_of(a).is(py::type::handle_of(b)) && py::int_(a).equal(py::int_(b));
            },
            py::name("__eq__"), py::is_method(cls), py::arg("other"));
        cls.attr("__ne__") = py::cpp_function(
            [](const py::object& a, const py::object& b) {
                return !py::type::handle_of(a).is(py::type::handle_of(b)) || !py::int_(a).equal(py::int_(b));
            },
            py::name("__ne__"), py::is_method(cls), py::arg("other"));
    }
}

std::span<const EnumValueRow> ValuesOf(const ClassRow& row, const std::type_info& type) {
    if (!row.own.empty()) return row.own;
    const spi::EnumTypeRow* table = spi::find_enum_row(row.name);
    if (!table) throw std::runtime_error(std::string("no enumeration row ") + row.name);
    if (*table->type != type) throw std::runtime_error(std::string("enumeration row of another type: ") + row.name);
    return table->values;
}

template <class T>
void BindClass(py::module_& m, const ClassRow& row) {
    // Values are made from 32-bit signed numbers: a type with another
    // underlying type would accept other ranges in its constructor.
    static_assert(std::is_same_v<std::underlying_type_t<T>, std::int32_t>, "enumerations are 32-bit signed");
    py::enum_<T> cls(m, row.name);
    for (const auto& v : ValuesOf(row, typeid(T))) cls.value(std::string(v.name).c_str(), static_cast<T>(v.number));
    SetEquality(cls, std::string_view(row.name) == "AutoWhiteBalance");
}

template <std::size_t... I>
void BindAll(py::module_& m, std::index_sequence<I...>) {
    (BindClass<std::tuple_element_t<I, ClassTypes>>(m, kClasses[I]), ...);
}

}  // namespace

void build_enum_classes(py::module_& m) { BindAll(m, std::make_index_sequence<std::size(kClasses)>()); }

}  // namespace lumivex::python
