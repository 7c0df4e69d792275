// The enumerations that operation parameters, history texts and scripts
// name, as one table: registered name, program type and values in the order
// they are added.
//
// The catalogue's four registration steps walk this table (each step its
// group, see EnumGroup), and the scripting module reads it to offer one
// class per registered name with the same value names and numbers. A row's
// numbers are the enumerators of its program type, so a number found by
// name is used directly as that type.
//
// Registration never fails loudly: a name or a type already in the registry
// keeps its first entry (EnumManager's rule), so a landed library that
// registers its own type when it loads and the catalogue agree as long as
// both use the type below. The table is constant data; no locks.
#pragma once

#include "qorcim/CFAPattern.h"
#include "qorcim/EnumManager.h"
#include "qorcim/Image.h"
#include "qorcim/ImageProcessingContext.h"
#include "qorbtc/ImgProcAdjust.h"
#include "qorbtc/ImgRawDev.h"
#include "qorfts/Fits.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgDraw.h"
#include "qorimg/ImgFilter.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgMosaic.h"
#include "qorimg/ImgStarRemoval.h"
#include "qorimg/ImgWavelet.h"
#include "qorimg/ParameterEnums.h"
#include "qorios/ReadParam.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace lumivex::spi {

// Which registration step registers a row.
enum class EnumGroup : std::int32_t {
    // The groups count from 1, so a row whose group was left zero-initialised belongs to none of
    // the four steps.
    Image = 1,        // register_image_enum_types, with clone
    FitsPlane = 2,    // register_fits_plane_method_enum, with the opens
    Processing = 3,   // register_enum_types, with the processing operations
    EasyStacking = 4  // register_easy_stacking_image_type_enum, last
};

// A name and its number as constant data. The name is a view of a string literal, which lives as
// long as the program, so rows can be copied freely and own nothing.
struct EnumValueRow {
    std::string_view name;
    // Signed on purpose: some lists hold negative numbers, such as REAL32 at -32 and the
    // interpolation NONE at -1.
    std::int32_t number;
};

// Declared ahead because the two types refer to each other: the function pointer type takes a row,
// and the row stores such a pointer.
struct EnumTypeRow;
using EnumRowDefine = void (*)(const EnumTypeRow&);

// A row for one enumeration with the C++ type erased, so that rows of unrelated enumerations fit
// in one array. What still knows the type is `type`, for identity, and `define`, for registration;
// code that walks the table needs no template of its own.
struct EnumTypeRow {
    EnumGroup group;
    std::string_view name;
    // A pointer, because a type_info cannot be copied; the object it points to lasts for the whole
    // program. Compare the objects (*a == *b) or their hash codes rather than the addresses, since
    // the language does not promise a single type_info object per type.
    const std::type_info* type;
    // A scoped enumeration converts to no integer; the one plain row does.
    bool scoped;
    // A view that owns nothing: the array behind it must have static storage, as the lists in
    // enum_values do. Its order is the order in which the values are added.
    std::span<const EnumValueRow> values;
    // Defines the row's type in EnumManager and adds its values in order.
    EnumRowDefine define;
};

// The row arrives as an argument because a plain function pointer carries no state. It has to be a
// row built for the same T, which holds when it is called as row.define(row); with another row the
// numbers would be cast into the wrong enumeration.
template <class T>
void define_enum_row(const EnumTypeRow& row) {
    // The std::string is spelled out because a string_view does not convert to one implicitly.
    auto def = EnumManager::define<T>(std::string(row.name));
    // The cast is needed for scoped enumerations and is not compared with the enumerators, so a
    // mistyped number in a list still compiles and is registered as it stands. For the DataType
    // row, {"REAL32", -32} becomes the name "REAL32" with static_cast<ImageDataType>(-32).
    for (const auto& v : row.values) def->add(std::string(v.name), static_cast<T>(v.number));
}

// T cannot be deduced from the arguments, so each row names it explicitly; that one mention
// settles the identity, the scoped flag and the define function together, and they cannot
// disagree. Being constexpr, it lets the table be built at compile time, ready before any dynamic
// initialiser runs.
template <class T>
constexpr EnumTypeRow enum_row(EnumGroup group, std::string_view name, std::span<const EnumValueRow> values) {
    // Numbers travel as int32, so a narrower enumeration could lose bits in the cast: 400 stored
    // in an unsigned 8-bit type would come back as 144. Such a type stops the build here.
    static_assert(std::is_enum_v<T> && sizeof(T) == sizeof(std::int32_t), "rows hold 32-bit enumerations");
    // The initialisers follow the field order of EnumTypeRow, so a field added or moved there must
    // be matched here. A plain enumeration converts to int and gives scoped = false; an enum class
    // does not and gives true.
    return EnumTypeRow{group, name, &typeid(T), !std::is_convertible_v<T, int>, values, &define_enum_row<T>};
}

namespace enum_values {
// The size of the number is the width in bits and a minus sign marks floating point, as in the
// BITPIX keyword of FITS: INT32 is 32, REAL32 is -32. Taking the absolute value would merge the
// two.
inline constexpr EnumValueRow kDataType[] = {{"INT8", 8},
                                             {"INT16", 16},
                                             {"INT32", 32},
                                             {"REAL32", -32},
                                             {"REAL64", -64}};
// Follows the same sign rule as kDataType but has widths that list lacks, such as 12 and 14.
// Shared names do not make values interchangeable: get_enum_parameter compares the type identity
// first, so a DataType "INT16" is refused where a SourceType is expected.
inline constexpr EnumValueRow kSourceType[] = {{"BINARY", 1}, {"INT2", 2},   {"INT4", 4},     {"INT8", 8},
                                               {"INT12", 12}, {"INT14", 14}, {"INT16", 16},   {"INT24", 24},
                                               {"INT32", 32}, {"INT64", 64}, {"REAL32", -32}, {"REAL64", -64}};
inline constexpr EnumValueRow kRawReadType[] = {{"COLOR", 0}, {"GRAY", 1}, {"RAW", 2}};
inline constexpr EnumValueRow kSelectionType[] = {{"NONE", 0}, {"BOX", 1}, {"ELLIPSE", 2}};
// make_fits_plane_method_default asks for number 0 and so gets AUTO. Without an entry for 0 the
// default would have an empty name, which the readers refuse.
inline constexpr EnumValueRow kFitsPlaneMethod[] = {{"AUTO", 0}, {"FORCE_MONO", 1}, {"FORCE_RAW", 2}};
inline constexpr EnumValueRow kAutoLevelMethod[] = {{"NORMAL", 0},
                                                    {"MEAN", 1},
                                                    {"MEDIAN", 2},
                                                    {"HISTOGRAM", 3},
                                                    {"ALL", 4}};
// The last name is NON, not the NONE of other lists. Lookup goes by exact text, so "NONE" finds
// nothing here.
inline constexpr EnumValueRow kAutoLevelColor[] = {{"LEVEL_COLOR", 0}, {"LEVEL", 1}, {"COLOR", 2}, {"NON", 3}};
// Number 0 is also what make_auto_white_balance_default asks for, so an omitted parameter means
// NONE.
inline constexpr EnumValueRow kAutoWhiteBalance[] = {{"NONE", 0}, {"MODE", 1}, {"MEAN", 2}};
// The numbers jump from 5 to 11, so a number is not a position: HC_BGRG is 11 but sits at index 6.
// Search the list instead of indexing it.
inline constexpr EnumValueRow kCFAPattern[] = {{"NONE", 0},     {"RGGB", 1},    {"GRBG", 2},     {"BGGR", 3},
                                               {"GBRG", 4},     {"GMYC", 5},    {"HC_BGRG", 11}, {"HC_RGBG", 12},
                                               {"HC_GBGR", 13}, {"HC_GRGB", 14}};
inline constexpr EnumValueRow kBayerDisposeMethod[] = {{"NORMAL", 0}, {"ROUNDUP", 1}};
inline constexpr EnumValueRow kBayerRoundUpGMethod[] = {{"G1", 0}, {"G2", 1}, {"AVERAGE", 2}, {"MIN", 3}, {"MAX", 4}};
inline constexpr EnumValueRow kHoneycombDirection[] = {{"DEFAULT", 0}, {"VERTICAL", 1}, {"HORIZONTAL", 2}, {"BOTH", 3}};
// ADD, SUB, MUL and DIV also occur in kStackingMethod under other numbers (SUB is 1 here and 3
// there), so a number must not be carried from one type to the other.
inline constexpr EnumValueRow kArithmeticOperator[] = {{"ADD", 0}, {"SUB", 1}, {"MUL", 2}, {"DIV", 3}};
// NONE is -1 because 0 is a real method, BILINEAR; a test for zero does not detect "no
// interpolation".
inline constexpr EnumValueRow kInterpolationMethod[] = {{"NONE", -1},    {"BILINEAR", 0}, {"BICUBIC", 1},
                                                        {"LANCZOS2", 2}, {"LANCZOS3", 3}, {"NEAREST", 4}};
// SCREEN and UNSCREEN are the composites' own two methods beyond the table
// of the stack operation; they keep their numbers 9 and 10.
inline constexpr EnumValueRow kStackingMethod[] = {{"MEAN", 0},   {"ADD", 1},  {"WEIGHTED_MEAN", 2}, {"SUB", 3},
                                                   {"MUL", 4},    {"DIV", 5},  {"ABS_DIFF", 6},      {"BRIGHTER", 7},
                                                   {"DARKER", 8}, {"NBR", 11}, {"SCREEN", 9},        {"UNSCREEN", 10}};
inline constexpr EnumValueRow kToneMode[] = {{"NONE", 0}, {"MIN", 1}, {"VALUE", 2}};
inline constexpr EnumValueRow kFlipMethod[] = {{"UPDOWN", 0}, {"MIRROR", 1}};
inline constexpr EnumValueRow kMosaicMethod[] = {{"OVERLAP", 0}, {"TRANSPARENT", 1}, {"BRIGHT", 2}, {"DARK", 3}};
// The number is 3 x vertical + horizontal, with left, center, right and top, center, bottom each
// counted 0, 1, 2. The name gives the horizontal part first: RIGHT_CENTER is 3 x 1 + 2 = 5.
inline constexpr EnumValueRow kResizeAlign[] = {{"LEFT_TOP", 0},    {"CENTER_TOP", 1},    {"RIGHT_TOP", 2},
                                                {"LEFT_CENTER", 3}, {"CENTER_CENTER", 4}, {"RIGHT_CENTER", 5},
                                                {"LEFT_BOTTOM", 6}, {"CENTER_BOTTOM", 7}, {"RIGHT_BOTTOM", 8}};
// Each colour and its complement are 3 apart: RED 0 and CYAN 3, GREEN 1 and MAGENTA 4, BLUE 2 and
// YELLOW 5.
inline constexpr EnumValueRow kSelectChannel[] = {{"RED", 0},  {"GREEN", 1},   {"BLUE", 2},
                                                  {"CYAN", 3}, {"MAGENTA", 4}, {"YELLOW", 5}};
inline constexpr EnumValueRow kPseudoColorPalette[] = {{"RAINBOW1", 0}, {"RAINBOW2", 1}, {"BLUE", 2},
                                                       {"CYAN", 3},     {"CINNABAR", 4}, {"BLACK_BODY", 5}};
// DaubechiesN has number N - 1, so Daubechies4 is 3; Haar takes 0, being the first of that family.
// These names are in mixed case and must be given that way, as "HAAR" is not found.
inline constexpr EnumValueRow kWaveletType[] = {
    {"Haar", 0},        {"Daubechies2", 1}, {"Daubechies3", 2}, {"Daubechies4", 3}, {"Daubechies5", 4},
    {"Daubechies6", 5}, {"Daubechies7", 6}, {"Daubechies8", 7}, {"Daubechies9", 8}, {"Daubechies10", 9}};
inline constexpr EnumValueRow kMaskSize[] = {{"NONE", 0}, {"SMALL", 1}, {"MEDIUM", 2}, {"LARGE", 3}};
// UNSCREEN is 1 here but 10 in kStackingMethod.
inline constexpr EnumValueRow kStarSeparationMethod[] = {{"SUBTRACT", 0}, {"UNSCREEN", 1}};
inline constexpr EnumValueRow kEdgeFilterType[] = {{"LAPLACIAN1", 0}, {"LAPLACIAN2", 1}, {"LAPLACIAN3", 2}};
inline constexpr EnumValueRow kMetcalfTimeUnit[] = {{"DAY", 0}, {"HOUR", 1}, {"MIN", 2}, {"SEC", 3}};
// Here 0 is NORMAL, while 0 in kFlipMethod is already a flip (UPDOWN), so the two lists cannot
// stand in for each other.
inline constexpr EnumValueRow kMetcalfFlip[] = {{"NORMAL", 0}, {"HORIZON", 1}, {"VERTICAL", 2}};
inline constexpr EnumValueRow kToneCurvePreset[] = {{"LINEAR", 0},
                                                    {"SQRT", 1},
                                                    {"LOG", 2},
                                                    {"HIGH_CONTRAST", 3},
                                                    {"LOW_CONTRAST", 4}};
inline constexpr EnumValueRow kResolutionUnit[] = {{"PIXEL", 0}, {"PERCENT", 1}};
// These are the Windows font weights (FW_NORMAL is 400, FW_BOLD is 700), not positions in the
// list.
inline constexpr EnumValueRow kFontWeight[] = {{"DONTCARE", 0},    {"THIN", 100},   {"EXTRALIGHT", 200}, {"LIGHT", 300},
                                               {"NORMAL", 400},    {"MEDIUM", 500}, {"SEMIBOLD", 600},   {"BOLD", 700},
                                               {"EXTRABOLD", 800}, {"HEAVY", 900}};
inline constexpr EnumValueRow kFontHeightUnit[] = {{"CELL", 0}, {"EM", 1}};
inline constexpr EnumValueRow kDrawPointsType[] = {{"COLOR", 0}, {"MEAN", 1}, {"MEDIAN", 2}};
inline constexpr EnumValueRow kEasyStackingImageType[] = {{"LIGHT", 0},
                                                          {"DARK", 1},
                                                          {"FLAT", 2},
                                                          {"FLAT_DARK", 3},
                                                          {"PIXEL_MAPPING", 4}};
}  // namespace enum_values

// The rows in registration order.
inline constexpr EnumTypeRow kEnumTypes[] = {
    enum_row<ImageDataType>(EnumGroup::Image, "DataType", enum_values::kDataType),
    enum_row<ImageSourceType>(EnumGroup::Image, "SourceType", enum_values::kSourceType),
    enum_row<RawReadType>(EnumGroup::Image, "RawReadType", enum_values::kRawReadType),
    enum_row<SelectionType>(EnumGroup::Image, "SelectionType", enum_values::kSelectionType),
    enum_row<FITS_ONEPLANEIMAGETYPE_METHOD>(EnumGroup::FitsPlane, "FitsPlaneMethod", enum_values::kFitsPlaneMethod),
    enum_row<CImgAutoLevel::Method>(EnumGroup::Processing, "AutoLevelMethod", enum_values::kAutoLevelMethod),
    enum_row<CImgAutoLevel::LevelColor>(EnumGroup::Processing, "AutoLevelColor", enum_values::kAutoLevelColor),
    enum_row<AutoWhiteBalance>(EnumGroup::Processing, "AutoWhiteBalance", enum_values::kAutoWhiteBalance),
    enum_row<CFAPattern>(EnumGroup::Processing, "CFAPattern", enum_values::kCFAPattern),
    enum_row<eBAYER_DISPOSEMETHOD>(EnumGroup::Processing, "BayerDisposeMethod", enum_values::kBayerDisposeMethod),
    enum_row<eBAYER_ROUNDUPGMETHOD>(EnumGroup::Processing, "BayerRoundUpGMethod", enum_values::kBayerRoundUpGMethod),
    enum_row<eHONEYCOMB_DIRECT>(EnumGroup::Processing, "HoneycombDirection", enum_values::kHoneycombDirection),
    enum_row<CImgCalculation::Operator>(EnumGroup::Processing, "ArithmeticOperator", enum_values::kArithmeticOperator),
    enum_row<CInterp::Method>(EnumGroup::Processing, "InterpolationMethod", enum_values::kInterpolationMethod),
    enum_row<CImgComposit::Method>(EnumGroup::Processing, "StackingMethod", enum_values::kStackingMethod),
    enum_row<ToneOffset>(EnumGroup::Processing, "ToneMode", enum_values::kToneMode),
    enum_row<CImgFlip::Method>(EnumGroup::Processing, "FlipMethod", enum_values::kFlipMethod),
    enum_row<CImgMosaic::METHOD>(EnumGroup::Processing, "MosaicMethod", enum_values::kMosaicMethod),
    enum_row<CImgResize::Align>(EnumGroup::Processing, "ResizeAlign", enum_values::kResizeAlign),
    enum_row<CImgSeparation::SelectChannel>(EnumGroup::Processing, "SelectChannel", enum_values::kSelectChannel),
    enum_row<CImgFalseColor::Palette>(EnumGroup::Processing, "PseudoColorPalette", enum_values::kPseudoColorPalette),
    enum_row<MaskSize>(EnumGroup::Processing, "MaskSize", enum_values::kMaskSize),
    enum_row<CImgStarRemoval::StarSeparationMethod>(EnumGroup::Processing, "StarSeparationMethod",
                                                    enum_values::kStarSeparationMethod),
    enum_row<CImgWavelet::WaveletType>(EnumGroup::Processing, "WaveletType", enum_values::kWaveletType),
    enum_row<MetcalfUnitTime>(EnumGroup::Processing, "MetcalfTimeUnit", enum_values::kMetcalfTimeUnit),
    enum_row<MetcalfFlip>(EnumGroup::Processing, "MetcalfFlip", enum_values::kMetcalfFlip),
    enum_row<EdgeFilterType>(EnumGroup::Processing, "EdgeFilterType", enum_values::kEdgeFilterType),
    enum_row<ToneCurvePreset>(EnumGroup::Processing, "ToneCurvePreset", enum_values::kToneCurvePreset),
    enum_row<ResolutionUnit>(EnumGroup::Processing, "ResolutionUnit", enum_values::kResolutionUnit),
    enum_row<CImgDrawText::FontWeight>(EnumGroup::Processing, "FontWeight", enum_values::kFontWeight),
    enum_row<CImgDrawText::FontHeightUnit>(EnumGroup::Processing, "FontHeightUnit", enum_values::kFontHeightUnit),
    enum_row<DrawPointsType>(EnumGroup::Processing, "DrawPointsType", enum_values::kDrawPointsType),
    enum_row<EasyStackingImageType>(EnumGroup::EasyStacking, "EasyStackingImageType",
                                    enum_values::kEasyStackingImageType),
};

// The row registered under a name; null when there is none.
constexpr const EnumTypeRow* find_enum_row(std::string_view name) {
    // A linear, case-sensitive search by registered name, not by C++ type name: "DataType" finds
    // its row, "ImageDataType" and "datatype" do not. Names in the table are distinct; if one were
    // repeated, the later row could not be reached. The pointer refers to the constant table, so
    // it stays valid and must not be freed.
    for (const auto& row : kEnumTypes)
        if (row.name == name) return &row;
    return nullptr;
}

}  // namespace lumivex::spi
