// The enumerations after SetupSpec against the table of registered names,
// program types and values written out here; the catalogue's own table;
// the enum readers and defaults; the migration of "10.0" history steps.
#include "SpiTestSupport.h"

#include "catalogue/MigrationRule.h"
#include "catalogue/Registrars.h"

#include "qorspi/EnumParameters.h"
#include "qorspi/EnumTable.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageHistoryScriptMigrationRule.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace spitest {
namespace {

using lumivex::ImageParameterValue;

// One expected enumeration as this test writes it out by hand, kept apart from the catalogue's own
// table so that the two can be compared.
struct Row {
    // The bare name, without "lumivex."; the tests add the prefix, or leave it out, to try both
    // spellings.
    std::string name;
    // Held by pointer because std::type_info cannot be copied. The object behind typeid lives
    // until the program ends, so the pointer stays good.
    const std::type_info* type;
    // Names with their numbers, in a fixed order: TheCatalogueTableIsTheRegisteredOne compares
    // them position by position, so sorting a list here would break that test.
    std::vector<std::pair<std::string, int>> values;
};

// E appears in no argument, so it cannot be deduced and each row spells it out. That ties the name
// and numbers to a C++ type the tests can check with typeid.
template <class E>
Row R(std::string name, std::vector<std::pair<std::string, int>> values) {
    return {std::move(name), &typeid(E), std::move(values)};
}

// The registered enumerations, in registration order.
const std::vector<Row>& Expected() {
    // Built once on the first call and returned by reference, so the addresses of the rows stay
    // valid between calls; the catalogue test keeps pointers to them. A new row must go in at its
    // place in the registration order and also needs a line in NumbersBothWays.
    static const std::vector<Row> rows = {
        R<ImageDataType>("DataType", {{"INT8", 8}, {"INT16", 16}, {"INT32", 32}, {"REAL32", -32}, {"REAL64", -64}}),
        R<ImageSourceType>("SourceType", {{"BINARY", 1},
                                          {"INT2", 2},
                                          {"INT4", 4},
                                          {"INT8", 8},
                                          {"INT12", 12},
                                          {"INT14", 14},
                                          {"INT16", 16},
                                          {"INT24", 24},
                                          {"INT32", 32},
                                          {"INT64", 64},
                                          {"REAL32", -32},
                                          {"REAL64", -64}}),
        R<RawReadType>("RawReadType", {{"COLOR", 0}, {"GRAY", 1}, {"RAW", 2}}),
        R<lumivex::SelectionType>("SelectionType", {{"NONE", 0}, {"BOX", 1}, {"ELLIPSE", 2}}),
        R<FITS_ONEPLANEIMAGETYPE_METHOD>("FitsPlaneMethod", {{"AUTO", 0}, {"FORCE_MONO", 1}, {"FORCE_RAW", 2}}),
        R<CImgAutoLevel::Method>("AutoLevelMethod",
                                 {{"NORMAL", 0}, {"MEAN", 1}, {"MEDIAN", 2}, {"HISTOGRAM", 3}, {"ALL", 4}}),
        R<CImgAutoLevel::LevelColor>("AutoLevelColor", {{"LEVEL_COLOR", 0}, {"LEVEL", 1}, {"COLOR", 2}, {"NON", 3}}),
        R<AutoWhiteBalance>("AutoWhiteBalance", {{"NONE", 0}, {"MODE", 1}, {"MEAN", 2}}),
        R<CFAPattern>("CFAPattern", {{"NONE", 0},
                                     {"RGGB", 1},
                                     {"GRBG", 2},
                                     {"BGGR", 3},
                                     {"GBRG", 4},
                                     {"GMYC", 5},
                                     {"HC_BGRG", 11},
                                     {"HC_RGBG", 12},
                                     {"HC_GBGR", 13},
                                     {"HC_GRGB", 14}}),
        R<eBAYER_DISPOSEMETHOD>("BayerDisposeMethod", {{"NORMAL", 0}, {"ROUNDUP", 1}}),
        R<eBAYER_ROUNDUPGMETHOD>("BayerRoundUpGMethod", {{"G1", 0}, {"G2", 1}, {"AVERAGE", 2}, {"MIN", 3}, {"MAX", 4}}),
        R<eHONEYCOMB_DIRECT>("HoneycombDirection", {{"DEFAULT", 0}, {"VERTICAL", 1}, {"HORIZONTAL", 2}, {"BOTH", 3}}),
        R<CImgCalculation::Operator>("ArithmeticOperator", {{"ADD", 0}, {"SUB", 1}, {"MUL", 2}, {"DIV", 3}}),
        R<CInterp::Method>(
            "InterpolationMethod",
            {{"NONE", -1}, {"BILINEAR", 0}, {"BICUBIC", 1}, {"LANCZOS2", 2}, {"LANCZOS3", 3}, {"NEAREST", 4}}),
        // SCREEN 9 and UNSCREEN 10 are the composites' own.
        R<CImgComposit::Method>("StackingMethod", {{"MEAN", 0},
                                                   {"ADD", 1},
                                                   {"WEIGHTED_MEAN", 2},
                                                   {"SUB", 3},
                                                   {"MUL", 4},
                                                   {"DIV", 5},
                                                   {"ABS_DIFF", 6},
                                                   {"BRIGHTER", 7},
                                                   {"DARKER", 8},
                                                   {"NBR", 11},
                                                   {"SCREEN", 9},
                                                   {"UNSCREEN", 10}}),
        R<ToneOffset>("ToneMode", {{"NONE", 0}, {"MIN", 1}, {"VALUE", 2}}),
        R<CImgFlip::Method>("FlipMethod", {{"UPDOWN", 0}, {"MIRROR", 1}}),
        R<CImgMosaic::METHOD>("MosaicMethod", {{"OVERLAP", 0}, {"TRANSPARENT", 1}, {"BRIGHT", 2}, {"DARK", 3}}),
        R<CImgResize::Align>("ResizeAlign", {{"LEFT_TOP", 0},
                                             {"CENTER_TOP", 1},
                                             {"RIGHT_TOP", 2},
                                             {"LEFT_CENTER", 3},
                                             {"CENTER_CENTER", 4},
                                             {"RIGHT_CENTER", 5},
                                             {"LEFT_BOTTOM", 6},
                                             {"CENTER_BOTTOM", 7},
                                             {"RIGHT_BOTTOM", 8}}),
        R<CImgSeparation::SelectChannel>(
            "SelectChannel", {{"RED", 0}, {"GREEN", 1}, {"BLUE", 2}, {"CYAN", 3}, {"MAGENTA", 4}, {"YELLOW", 5}}),
        R<CImgFalseColor::Palette>(
            "PseudoColorPalette",
            {{"RAINBOW1", 0}, {"RAINBOW2", 1}, {"BLUE", 2}, {"CYAN", 3}, {"CINNABAR", 4}, {"BLACK_BODY", 5}}),
        R<MaskSize>("MaskSize", {{"NONE", 0}, {"SMALL", 1}, {"MEDIUM", 2}, {"LARGE", 3}}),
        R<CImgStarRemoval::StarSeparationMethod>("StarSeparationMethod", {{"SUBTRACT", 0}, {"UNSCREEN", 1}}),
        R<CImgWavelet::WaveletType>("WaveletType", {{"Haar", 0},
                                                    {"Daubechies2", 1},
                                                    {"Daubechies3", 2},
                                                    {"Daubechies4", 3},
                                                    {"Daubechies5", 4},
                                                    {"Daubechies6", 5},
                                                    {"Daubechies7", 6},
                                                    {"Daubechies8", 7},
                                                    {"Daubechies9", 8},
                                                    {"Daubechies10", 9}}),
        R<MetcalfUnitTime>("MetcalfTimeUnit", {{"DAY", 0}, {"HOUR", 1}, {"MIN", 2}, {"SEC", 3}}),
        R<MetcalfFlip>("MetcalfFlip", {{"NORMAL", 0}, {"HORIZON", 1}, {"VERTICAL", 2}}),
        R<EdgeFilterType>("EdgeFilterType", {{"LAPLACIAN1", 0}, {"LAPLACIAN2", 1}, {"LAPLACIAN3", 2}}),
        R<ToneCurvePreset>("ToneCurvePreset",
                           {{"LINEAR", 0}, {"SQRT", 1}, {"LOG", 2}, {"HIGH_CONTRAST", 3}, {"LOW_CONTRAST", 4}}),
        R<ResolutionUnit>("ResolutionUnit", {{"PIXEL", 0}, {"PERCENT", 1}}),
        R<CImgDrawText::FontWeight>("FontWeight", {{"DONTCARE", 0},
                                                   {"THIN", 100},
                                                   {"EXTRALIGHT", 200},
                                                   {"LIGHT", 300},
                                                   {"NORMAL", 400},
                                                   {"MEDIUM", 500},
                                                   {"SEMIBOLD", 600},
                                                   {"BOLD", 700},
                                                   {"EXTRABOLD", 800},
                                                   {"HEAVY", 900}}),
        R<CImgDrawText::FontHeightUnit>("FontHeightUnit", {{"CELL", 0}, {"EM", 1}}),
        R<lumivex::DrawPointsType>("DrawPointsType", {{"COLOR", 0}, {"MEAN", 1}, {"MEDIAN", 2}}),
        R<EasyStackingImageType>("EasyStackingImageType",
                                 {{"LIGHT", 0}, {"DARK", 1}, {"FLAT", 2}, {"FLAT_DARK", 3}, {"PIXEL_MAPPING", 4}}),
    };
    return rows;
}

// Registered by the image class library for its own conversions.
const std::set<std::string> kKeptAdditions = {"ImageChangeBitsLevel"};

// Checks both directions. The loop proves that each expected row is registered under the right
// type with its value names, and the set comparison at the end proves that nothing else is. The
// numbers are left to NumbersBothWays.
TEST(Enumerations, RegisteredAfterSetUpAsTheTableGivesThem) {
    EnsureCatalogue();
    const auto& byName = lumivex::EnumManagerTestAccess::ByName();
    // Starts from the names that are allowed without a row of their own, so ImageChangeBitsLevel
    // passes the final comparison although its type and values are not looked at.
    std::set<std::string> expected = kKeptAdditions;
    for (const auto& row : Expected()) {
        SCOPED_TRACE(row.name);
        expected.insert(row.name);
        const auto it = byName.find(row.name);
        // Has to be an ASSERT: the lines below dereference the iterator, so a missing name must
        // end the test here.
        ASSERT_NE(it, byName.end()) << row.name << " is not registered";
        EXPECT_EQ(it->second->type_info(), *row.type) << row.name << " names another type";
        // The second map is keyed by the hash code of the type, so the same definition has to be
        // reachable by type as well as by name.
        const auto byId = lumivex::EnumManagerTestAccess::ById().find(row.type->hash_code());
        ASSERT_NE(byId, lumivex::EnumManagerTestAccess::ById().end());
        // Registering one C++ type under two names would leave the type's entry pointing at a
        // definition other than the one found by name, and shows up here.
        EXPECT_EQ(byId->second, it->second) << row.name << ": a second definition holds the type";
        for (const auto& [value, number] : row.values) {
            EXPECT_TRUE(it->second->contains(value)) << value;
            // The full name splits into a definition and a value name: "lumivex.FlipMethod.MIRROR"
            // must give the FlipMethod definition and "MIRROR".
            const auto parsed = lumivex::EnumManager::by_name("lumivex." + row.name + "." + value);
            EXPECT_EQ(parsed.first, it->second) << value;
            EXPECT_EQ(parsed.second, value);
        }
    }
    std::set<std::string> registered;
    for (const auto& [name, def] : byName) registered.insert(name);
    // Comparing whole sets catches an enumeration that was registered but never added to
    // Expected(), which the loop above cannot see.
    EXPECT_EQ(registered, expected);
}

// Numbers by name through the reader, names by number through the writer.
template <class E>
void ExpectValues(const Row& row) {
    // Reads by the short name, without "lumivex.". For the InterpolationMethod row,
    // "InterpolationMethod.NONE" must read as -1, and -1 must be written back as "NONE".
    for (const auto& [value, number] : row.values) {
        const auto read = lumivex::get_enum_parameter<E>(ImageParameterValue::from_enum_name(row.name + "." + value));
        // An ASSERT returns from this function only: the remaining values of the row are skipped,
        // while the caller goes on to the next row.
        ASSERT_TRUE(read) << row.name << "." << value;
        EXPECT_EQ(static_cast<int>(*read), number) << row.name << "." << value;
        // Since a number is written back as a single name, two names sharing a number in one row
        // could not both pass.
        EXPECT_EQ(lumivex::EnumManager::to_string(static_cast<E>(number)), value) << row.name << " " << number;
    }
}

TEST(Enumerations, NumbersBothWays) {
    EnsureCatalogue();
    for (const auto& row : Expected()) {
        // The row knows its type only at run time, while ExpectValues needs it as a template
        // argument. The chain of comparisons below bridges the two.
        const auto& t = *row.type;
// Expands to one comparison and, on a match, one call. A type without a line below matches nothing
// and its row runs no check, so each type added to Expected() must be added here too.
#define SPI_VALUES(E) \
    if (t == typeid(E)) ExpectValues<E>(row);
        // The order of these lines does not matter: the types differ, so at most one line matches
        // a given row.
        SPI_VALUES(ImageDataType)
        SPI_VALUES(ImageSourceType)
        SPI_VALUES(RawReadType)
        SPI_VALUES(lumivex::SelectionType)
        SPI_VALUES(FITS_ONEPLANEIMAGETYPE_METHOD)
        SPI_VALUES(CImgAutoLevel::Method)
        SPI_VALUES(CImgAutoLevel::LevelColor)
        SPI_VALUES(AutoWhiteBalance)
        SPI_VALUES(CFAPattern)
        SPI_VALUES(eBAYER_DISPOSEMETHOD)
        SPI_VALUES(eBAYER_ROUNDUPGMETHOD)
        SPI_VALUES(eHONEYCOMB_DIRECT)
        SPI_VALUES(CImgCalculation::Operator)
        SPI_VALUES(CInterp::Method)
        SPI_VALUES(CImgComposit::Method)
        SPI_VALUES(ToneOffset)
        SPI_VALUES(CImgFlip::Method)
        SPI_VALUES(CImgMosaic::METHOD)
        SPI_VALUES(CImgResize::Align)
        SPI_VALUES(CImgSeparation::SelectChannel)
        SPI_VALUES(CImgFalseColor::Palette)
        SPI_VALUES(MaskSize)
        SPI_VALUES(CImgWavelet::WaveletType)
        SPI_VALUES(MetcalfUnitTime)
        SPI_VALUES(MetcalfFlip)
        SPI_VALUES(CImgStarRemoval::StarSeparationMethod)
        SPI_VALUES(EdgeFilterType)
        SPI_VALUES(ToneCurvePreset)
        SPI_VALUES(ResolutionUnit)
        SPI_VALUES(CImgDrawText::FontWeight)
        SPI_VALUES(CImgDrawText::FontHeightUnit)
        SPI_VALUES(lumivex::DrawPointsType)
        SPI_VALUES(EasyStackingImageType)
#undef SPI_VALUES
    }
    // Numbers the table leaves out have no name.
    EXPECT_EQ(lumivex::EnumManager::to_string(static_cast<CFAPattern>(7)), "");
    // 5 is one past NEAREST (4), the highest interpolation number, while the 7 tried before it
    // falls in the gap between GMYC (5) and HC_BGRG (11).
    EXPECT_EQ(lumivex::EnumManager::to_string(static_cast<CInterp::Method>(5)), "");
}

// The scripting module reads the catalogue's table: it must be the same.
TEST(Enumerations, TheCatalogueTableIsTheRegisteredOne) {
    // Pointers into the static vector give indexed access without copying the rows.
    std::vector<const Row*> expected;
    for (const auto& row : Expected()) expected.push_back(&row);
    std::size_t i = 0;
    for (const auto& row : lumivex::spi::kEnumTypes) {
        // Stops before the index runs past the end when the catalogue's table has more rows than
        // expected.
        ASSERT_LT(i, expected.size()) << row.name;
        // The increment happens here, so after the loop i is the number of catalogue rows that
        // were compared.
        const Row& e = *expected[i++];
        EXPECT_EQ(row.name, e.name);
        EXPECT_EQ(*row.type, *e.type) << e.name;
        // The inner loop indexes both lists with the same v, so unequal sizes must end the test
        // before it starts.
        ASSERT_EQ(row.values.size(), e.values.size()) << e.name;
        for (std::size_t v = 0; v < e.values.size(); ++v) {
            // Order counts as well as content: in StackingMethod, NBR (11) has to come before
            // SCREEN (9) and UNSCREEN (10).
            EXPECT_EQ(row.values[v].name, e.values[v].first) << e.name;
            EXPECT_EQ(row.values[v].number, e.values[v].second) << e.name;
        }
    }
    // Catches a catalogue table that is too short, which would otherwise leave the loop early with
    // no failure.
    EXPECT_EQ(i, expected.size());
}

// Registering a step again changes nothing.
TEST(Enumerations, StepsTwiceChangeNothing) {
    EnsureCatalogue();
    // Plain auto makes a copy. With a reference, the comparison at the end would set the live map
    // against itself and could not fail.
    const auto before = lumivex::EnumManagerTestAccess::ByName();
    lumivex::spi::register_image_enum_types();
    lumivex::spi::register_fits_plane_method_enum();
    lumivex::spi::register_enum_types();
    lumivex::spi::register_easy_stacking_image_type_enum();
    EXPECT_EQ(lumivex::EnumManagerTestAccess::ByName(), before);
}

// One input for the InterpolationMethod reader, with the number it must give.
struct ReaderCase {
    std::string what;
    ImageParameterValue value;
    // Empty means that the reader must refuse the value. This is distinct from -1, which is the
    // valid number of NONE.
    std::optional<int> expected;
};

TEST(Enumerations, ReadersDecideByTypeAndName) {
    // Must come before the table below, whose values are built from enum names while the vector is
    // being filled.
    EnsureCatalogue();
    using V = ImageParameterValue;
    // The integer 1 is refused although it is BICUBIC's number: only a value that carries the enum
    // type is read. Names are matched with their case, so "bicubic" is no value either.
    const std::vector<ReaderCase> interpolation = {
        {"NONE is -1", V::from_enum_name("lumivex.InterpolationMethod.NONE"), -1},
        {"without the prefix", V::from_enum_name("InterpolationMethod.BICUBIC"), 1},
        {"an integer", V(std::int32_t{1}), std::nullopt},
        {"absent", V(), std::nullopt},
        {"another type", V::from_enum_name("lumivex.FlipMethod.UPDOWN"), std::nullopt},
        {"lower case", V::from_enum_name("lumivex.InterpolationMethod.bicubic"), std::nullopt},
        {"an enum array", V::from_enum_names("[lumivex.InterpolationMethod.BICUBIC]"), std::nullopt},
        {"the default of change_resolution", lumivex::make_interpolation_method_default(1), 1},
        {"the default of rgb_composite", lumivex::make_interpolation_method_default(0), 0},
    };
    for (const auto& c : interpolation) {
        const auto r = lumivex::get_enum_parameter<CInterp::Method>(c.value);
        // Turns the result into an optional int, so that a refusal and a number are checked by the
        // same comparison.
        EXPECT_EQ(r ? std::optional<int>(*r) : std::nullopt, c.expected) << c.what;
    }
    // A name of another type is refused even where this type has it.
    EXPECT_FALSE(lumivex::get_enum_parameter<CImgComposit::Method>(V::from_enum_name("lumivex.AutoLevelMethod.MEAN")));
    // UPDOWN is 0, which would be LEFT_TOP in ResizeAlign; the refusal shows that the number is
    // not carried over from one type to another.
    EXPECT_FALSE(lumivex::get_enum_parameter<CImgResize::Align>(V::from_enum_name("lumivex.FlipMethod.UPDOWN")));
    // The type part of the name decides which MEAN is meant: 1 here, 2 for AutoWhiteBalance and 0
    // for StackingMethod.
    EXPECT_EQ(*lumivex::get_enum_parameter<CImgAutoLevel::Method>(V::from_enum_name("AutoLevelMethod.MEAN")), 1);
    EXPECT_EQ(*lumivex::get_enum_parameter<AutoWhiteBalance>(V::from_enum_name("AutoWhiteBalance.MEAN")),
              AutoWhiteBalance::MEAN);
    // A value name that the type does not have gives a value that is not an enum.
    EXPECT_FALSE(V::from_enum_name("lumivex.AutoLevelColor.NONE").is_enum()) << "NON, not NONE";
    // The wavelet is registered as "Haar", so the upper-case spelling does not match.
    EXPECT_FALSE(V::from_enum_name("lumivex.WaveletType.HAAR").is_enum());

    // The list is written in brackets, with a blank allowed after the comma and the short names
    // accepted. The result keeps the order of the text.
    const auto masks =
        lumivex::get_enum_array_parameter<MaskSize>(V::from_enum_names("[MaskSize.SMALL, MaskSize.LARGE]"));
    ASSERT_TRUE(masks);
    EXPECT_EQ(*masks, (std::vector<MaskSize>{MaskSize::SMALL, MaskSize::LARGE}));
    // Single values and arrays are kept apart: the array reader refuses a lone value, and the
    // single reader refuses an array even when it has one element.
    EXPECT_FALSE(lumivex::get_enum_array_parameter<MaskSize>(V::from_enum_name("MaskSize.SMALL")));
    EXPECT_FALSE(lumivex::get_enum_parameter<MaskSize>(V::from_enum_names("[MaskSize.SMALL]")));
}

// Each default must equal the value parsed from its written name, in both type and value name. Not
// all are the first entry of their type: FontHeightUnit gives EM (1), FontWeight NORMAL (400) and
// AutoLevelColor NON (3).
TEST(Enumerations, DefaultsNameTheirNumbers) {
    EnsureCatalogue();
    const std::vector<std::pair<ImageParameterValue, std::string>> cases = {
        {lumivex::make_fits_plane_method_default(), "lumivex.FitsPlaneMethod.AUTO"},
        {lumivex::make_raw_read_type_default(), "lumivex.RawReadType.COLOR"},
        {lumivex::make_honeycomb_direction_default(), "lumivex.HoneycombDirection.DEFAULT"},
        {lumivex::make_auto_level_color_default(), "lumivex.AutoLevelColor.NON"},
        {lumivex::make_source_type_default(), "lumivex.SourceType.REAL32"},
        {lumivex::make_interpolation_method_default(1), "lumivex.InterpolationMethod.BICUBIC"},
        {lumivex::make_interpolation_method_default(0), "lumivex.InterpolationMethod.BILINEAR"},
        {lumivex::make_tone_curve_preset_default(), "lumivex.ToneCurvePreset.LINEAR"},
        {lumivex::make_auto_white_balance_default(), "lumivex.AutoWhiteBalance.NONE"},
        {lumivex::make_font_height_unit_default(), "lumivex.FontHeightUnit.EM"},
        {lumivex::make_font_weight_default(), "lumivex.FontWeight.NORMAL"},
    };
    for (const auto& [value, text] : cases) {
        const auto expected = ImageParameterValue::from_enum_name(text);
        // Guards the test's own text: a misspelt name would not parse to an enum, and comparing
        // against it would prove nothing.
        ASSERT_TRUE(expected.is_enum()) << text;
        EXPECT_EQ(value.get_enum_id(), expected.get_enum_id()) << text;
        EXPECT_EQ(value.get_enum_value_name(), expected.get_enum_value_name()) << text;
    }
    // A number without a name gives the empty name.
    EXPECT_EQ(lumivex::make_interpolation_method_default(7).get_enum_value_name(), "");
}

// One history step before and after the rule, with the answer is_target must give for it.
struct MigrationCase {
    std::string what;
    std::string version;
    std::string operation;
    std::map<std::string, ImageParameterValue> params;
    // When false, migrate is not called and the parameters must come through as they went in.
    bool target;
    // The complete set of parameters expected afterwards, not just the changed ones, since the
    // test also compares the count.
    std::map<std::string, ImageParameterValue> after;
};

TEST(Enumerations, MigrationOfTenPointZeroSteps) {
    using V = ImageParameterValue;
    // The three arrays differ so that the result shows its source: in "mask replaces" channel_mask
    // must end as {1, 0, 1} from mask, not as its earlier {2}.
    const V mask(std::vector<std::int32_t>{1, 0, 1});
    // What a targeted step gains when it has neither mask nor channel_mask.
    const V channels(std::vector<std::int32_t>{0, 1, 2});
    const V other(std::vector<std::int32_t>{2});
    // A step is a target only with the version "10.0" exactly and the operation
    // digital_development_misc; "10", "10.0.1" and "10.1" are all refused, so neither numeric
    // equality nor a common prefix is enough.
    const std::vector<MigrationCase> cases = {
        {"mask moves", "10.0", "digital_development_misc", {{"mask", mask}}, true, {{"channel_mask", mask}}},
        {"mask replaces",
         "10.0",
         "digital_development_misc",
         {{"mask", mask}, {"channel_mask", other}},
         true,
         {{"channel_mask", mask}}},
        {"neither gains all", "10.0", "digital_development_misc", {}, true, {{"channel_mask", channels}}},
        {"channel_mask stays",
         "10.0",
         "digital_development_misc",
         {{"channel_mask", other}},
         true,
         {{"channel_mask", other}}},
        {"10.1", "10.1", "digital_development_misc", {{"mask", mask}}, false, {{"mask", mask}}},
        {"10.0.1", "10.0.1", "digital_development_misc", {{"mask", mask}}, false, {{"mask", mask}}},
        {"10", "10", "digital_development_misc", {{"mask", mask}}, false, {{"mask", mask}}},
        {"another operation", "10.0", "invert", {{"mask", mask}}, false, {{"mask", mask}}},
    };
    lumivex::spi::MigrationRule_QO100 rule;
    for (const auto& c : cases) {
        auto node = std::make_shared<lumivex::GenerateImageNode>(c.operation, lumivex::ImageParameters{}, nullptr);
        // The node is created without parameters; the version and the parameters of the case are
        // put in before the rule sees it.
        node->set_serialized_version(c.version);
        for (const auto& [k, v] : c.params) node->params().set(k, v);
        // The rule works on the base pointer type. Both pointers share one node, so changes made
        // through base are read back through node below.
        const lumivex::ImageHistoryScriptMigrationRule::NodePtr base = node;
        EXPECT_EQ(rule.is_target(base), c.target) << c.what;
        // Asks the rule again rather than trusting c.target, so migrate runs only on a step that
        // the rule itself accepts.
        if (rule.is_target(base)) rule.migrate(base);
        // The count together with the values below proves that the old key is gone: after "mask
        // moves" one key may remain, and it has to be channel_mask.
        EXPECT_EQ(node->params().keys().size(), c.after.size()) << c.what;
        for (const auto& [k, v] : c.after) EXPECT_EQ(node->params().get(k), v) << c.what << ": " << k;
    }
}

}  // namespace
}  // namespace spitest
