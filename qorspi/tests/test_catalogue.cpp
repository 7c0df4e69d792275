// The registry after SetupSpec against a table written from the
// catalogue's definitions; the set-up's failures and the registry's answers
// around the executors (unknown operations, parameters, images, memory,
// history nodes).
#include "SpiTestSupport.h"

#include "catalogue/Registrars.h"

#include "qorimg/ImageProcExecutor.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ZylImage.h"

#include "qorreg/Config.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace spitest {
namespace {

using lumivex::ImageParameters;
using lumivex::ImageParameterValue;
using lumivex::ImageProcExecResult;
using lumivex::ImageProcExecutor;
using lumivex::ImageProcParameterSet;
using lumivex::ImageProcSpecificationManager;
using T = ImageParameterValue::Type;
using R = ImageProcExecResult;

// The definitions of a plain set in declaration order.
struct SetAccess : ImageProcParameterSet {
    // Copies the caller's set into the base part, so the inherited ordered_requires and
    // ordered_optionals can be called from in_order without touching the registered set. The
    // constructor is explicit, so a set turns into a SetAccess just where ExpectSet spells it out.
    explicit SetAccess(const ImageProcParameterSet& set) : ImageProcParameterSet(set) {}
    // Rebuilds the order in which the definitions were declared. The base hands them out as two
    // lists, required and optional, and joining them loses how they were interleaved. The sequence
    // number that each definition carries restores it.
    std::vector<DefPtr> in_order() const {
        auto defs = ordered_requires();
        const auto optional = ordered_optionals();
        defs.insert(defs.end(), optional.begin(), optional.end());
        // Without this sort the optional definitions would stand behind the required ones. In
        // bayer_to_rgb, cut_exterior is optional and belongs at index 2, between bits and
        // color_bits; after plain joining it would come behind cfa_gain and the other required
        // ones, and the index-by-index comparison in ExpectSet would fail. std::sort is not
        // stable, so the result is fixed as long as sequence numbers within a set differ.
        std::sort(defs.begin(), defs.end(), [](const DefPtr& a, const DefPtr& b) { return a->sequence < b->sequence; });
        return defs;
    }
};

// The three states a definition can be in, as ExpectSet tells them apart. Required means the name
// is in required_names and nullable is false. Nullable means nullable is true and the name is not
// in required_names. Optional means neither holds, and then a typed default must be present as
// well.
enum class Need { Required, Optional, Nullable };

// One expected parameter definition. Its place in the Overload vector counts too, because
// ExpectSet pairs it with the definition at the same index in declaration order.
struct Def {
    std::string name;
    T type;
    // The value member is compared for Optional definitions alone, so for the other two states it
    // can stay default-made.
    Need need = Need::Required;
    // Optional ones: the default (an enum default by its qualified name).
    ImageParameterValue value{};
};

// Short builders that keep the table readable. Req and Null leave the value empty, since no
// default is compared for them.
Def Req(std::string name, T type) { return {std::move(name), type, Need::Required, {}}; }
// The literal passed in converts implicitly to an ImageParameterValue, so its C++ type matters:
// write 0.0 for a Float64 default and 0 for an Int32 one, as with flattening and skip in the
// table. An int for a Float64 parameter is a different type to the registry, as the "int32 for
// float64" row further down shows.
Def Opt(std::string name, T type, ImageParameterValue value) { return {std::move(name), type, Need::Optional, value}; }
Def Null(std::string name, T type) { return {std::move(name), type, Need::Nullable, {}}; }
// Looks the enum default up by its qualified name when the table is built. The resulting value
// carries the enum's id besides the value, and ExpectSet compares both, so a default taken from a
// different enum is noticed.
Def OptEnum(std::string name, const std::string& qualified) {
    return {std::move(name), T::Enum, Need::Optional, ImageParameterValue::from_enum_name(qualified)};
}

using Overload = std::vector<Def>;

// Decides which registry question the main test asks about the entry. Save is the exception: it is
// read from the executor's own kind instead of an is_ query on the registry.
enum class Kind { Open, Generate, Save, Unary, Binary, Ternary };
// Which call forms a unary operation offers. InPlace and Both expect has_inplace, OutOfPlace and
// Both expect has_out_of_place, and the form that is not named must be absent. The form is
// compared in the Unary branch alone; on Binary and Ternary rows it is not checked against the
// executor.
enum class Form { None, InPlace, OutOfPlace, Both };
// The two modes exclude each other: the test asks the registry both questions and expects exactly
// one of them to be true.
enum class Mode { Instant, Editable };

// One row of the expected catalogue, filled by position, so a new field has to go at the end or be
// added to every row. The planes list has one element per source image: one for Unary, two for
// Binary, three for Ternary and none for Open, Generate and Save. Response and planes are compared
// as plain integers after a cast.
struct Entry {
    std::string name;
    Kind kind;
    Form form;
    int response;
    std::vector<int> planes;
    Mode mode;
    // One plain set, or the overloads in order.
    std::vector<Overload> sets;
};

// Wraps a single parameter list as the one plain set of an entry, which sends the main test into
// its branch for sets without overloads.
std::vector<Overload> One(Overload defs) { return {std::move(defs)}; }
// One empty set, not an empty vector. With size 1 the test goes to ExpectSet, which then demands
// zero definitions; with size 0 it would go to the overload branch and no definition would be
// looked at.
const std::vector<Overload> kNone = {Overload{}};

// The definitions shared by the camera formats. The result is returned by value, so a caller may
// extend its own copy, as Expected does for open_fujifilm, without changing the other rows.
std::vector<Overload> CameraRaw() {
    return One({Opt("color_info", T::Bool, false), OptEnum("raw_type", "lumivex.RawReadType.COLOR"),
                Null("dark_image", T::Node)});
}

// The two forms of the blurs: scalars with nullable guards, or lists.
std::vector<Overload> Blur(bool weight) {
    // Both forms start with radius and grow side by side, so weight lands at index 1 in each. With
    // weight there are 6 scalar and 8 list definitions, without it 5 and 7.
    Overload scalars = {Req("radius", T::Float64)}, lists = {Req("radius", T::Float64Array)};
    // The comma operator joins the two push_back calls into one statement, so both depend on the
    // condition. The mean filters pass true, the median and gaussian filters false.
    if (weight) scalars.push_back(Req("weight", T::Float64)), lists.push_back(Req("weight", T::Float64Array));
    for (const char* name :
         {"dark_threshold", "dark_threshold_buffer", "highlight_threshold", "highlight_threshold_buffer"})
        scalars.push_back(Null(name, T::Float64));
    // The list form has no nullable guards. It switches each limit with a required BoolArray and
    // adds the limit and its buffer as required arrays. The order inside the loop is switch,
    // limit, buffer, and it must match the declarations, since they are compared by index.
    for (const char* name : {"dark_threshold", "highlight_threshold"}) {
        const std::string n = name;
        // Takes the part before the first underscore to form the switch's name: "dark_threshold"
        // gives "dark", and so "use_dark_threshold", followed by "dark_threshold" and
        // "dark_threshold_buffer".
        lists.push_back(Req("use_" + n.substr(0, n.find('_')) + "_threshold", T::BoolArray));
        lists.push_back(Req(n, T::Float64Array));
        lists.push_back(Req(n + "_buffer", T::Float64Array));
    }
    return {scalars, lists};
}

// Two required scalars followed by five nullable guards, 7 definitions in all. The buffers are
// called dark_buffer and highlight_buffer here, while the blurs use dark_threshold_buffer and
// highlight_threshold_buffer, so the two groups cannot share one list of names.
Overload SharpScalars() {
    Overload o = {Req("radius", T::Float64), Req("weight", T::Float64)};
    for (const char* name : {"dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        o.push_back(Null(name, T::Float64));
    return o;
}

// The leading definitions with the sharpening filters' nullable guards.
Overload Guarded(Overload o) {
    // The argument is taken by value and extended, so the caller can pass a braced list. Five
    // guards come after whatever leads: rotational_gradient gets 5 + 5 = 10 definitions,
    // rotational_unsharp_masking 7 + 5 = 12.
    for (const char* name : {"dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        o.push_back(Null(name, T::Float64));
    return o;
}

// Six numbered bands, then the guards: 6 * 2 + 5 = 17 definitions. Every band is optional with a
// default of 0.0, so this overload has no required parameter.
Overload MultibandScalars() {
    Overload o;
    // Radius and weight alternate, giving radius1, weight1, radius2, weight2 and so on to weight6.
    // Two separate loops would yield the same names at other indices and fail the comparison.
    for (int k = 1; k <= 6; ++k) {
        o.push_back(Opt("radius" + std::to_string(k), T::Float64, 0.0));
        o.push_back(Opt("weight" + std::to_string(k), T::Float64, 0.0));
    }
    for (const char* name : {"dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        o.push_back(Null(name, T::Float64));
    return o;
}

// The list counterpart of MultibandScalars, in which every definition is nullable: 12 for the
// bands, 3 each for dark and highlight, and 2 for brighter make 20. The bands have no default
// here, unlike the 0.0 of the scalar form.
Overload MultibandLists() {
    Overload o;
    for (int k = 1; k <= 6; ++k) {
        o.push_back(Null("radius" + std::to_string(k), T::Float64Array));
        o.push_back(Null("weight" + std::to_string(k), T::Float64Array));
    }
    // For "dark" this adds use_dark_threshold, dark_threshold and dark_buffer. The buffer name
    // leaves out "threshold", as in the sharpening filters and unlike the blurs.
    for (const char* g : {"dark", "highlight"}) {
        const std::string n = g;
        o.push_back(Null("use_" + n + "_threshold", T::BoolArray));
        o.push_back(Null(n + "_threshold", T::Float64Array));
        o.push_back(Null(n + "_buffer", T::Float64Array));
    }
    o.push_back(Null("use_brighter", T::BoolArray));
    o.push_back(Null("brighter", T::Float64Array));
    return o;
}

// The scalar sharpening set with a required detail at index 2, ahead of the five guards, so 8
// definitions.
Overload SmartScalars() {
    Overload o = {Req("radius", T::Float64), Req("weight", T::Float64), Req("detail", T::Float64)};
    for (const char* name : {"dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        o.push_back(Null(name, T::Float64));
    return o;
}

Overload SmartLists() {
    // Not simply SharpLists with detail added: use_brighter is nullable here but required there,
    // while brighter itself is required in both. Keep the two lists apart when one of them
    // changes.
    return {Req("radius", T::Float64Array),
            Req("weight", T::Float64Array),
            Req("detail", T::Float64Array),
            Req("use_dark_threshold", T::BoolArray),
            Req("dark_threshold", T::Float64Array),
            Req("dark_buffer", T::Float64Array),
            Req("use_highlight_threshold", T::BoolArray),
            Req("highlight_threshold", T::Float64Array),
            Req("highlight_buffer", T::Float64Array),
            Null("use_brighter", T::BoolArray),
            Req("brighter", T::Float64Array)};
}

// The one-kernel form: an Int32 radius with a Float64Array filter, then six nullable scalars.
// Scale comes first among them, ahead of the usual five guards.
Overload CustomScalar() {
    Overload o = {Req("radius", T::Int32), Req("filter", T::Float64Array)};
    for (const char* name :
         {"scale", "dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        o.push_back(Null(name, T::Float64));
    return o;
}

// The per-channel form of the custom filter: three definitions for each of r, g and b, then eight
// required lists, 17 in all.
Overload CustomChannels() {
    Overload o;
    // The loop variable is a std::string although the list holds C strings, because "radius_" + p
    // needs a string on one side; two C strings cannot be added. The order is grouped by channel:
    // radius_r, filter_r, scale_r, then the same for g and b.
    for (const std::string p : {"r", "g", "b"}) {
        o.push_back(Req("radius_" + p, T::Int32));
        o.push_back(Req("filter_" + p, T::Float64Array));
        o.push_back(Null("scale_" + p, T::Float64));
    }
    // The type follows from the name: the three names that begin with use_ are BoolArray switches,
    // the other five Float64Array.
    for (const char* name : {"use_dark_threshold", "dark_threshold", "dark_buffer", "use_highlight_threshold",
                             "highlight_threshold", "highlight_buffer", "use_brighter", "brighter"})
        o.push_back(Req(name, std::string(name).starts_with("use_") ? T::BoolArray : T::Float64Array));
    return o;
}

// The list form of the sharpening set. Its 10 definitions are all required, whereas the guards in
// SharpScalars are nullable. In unsharp_masking the two Sharp sets come third and fourth, after
// two sets of that filter's own, so their order in the row matters.
Overload SharpLists() {
    return {Req("radius", T::Float64Array),
            Req("weight", T::Float64Array),
            Req("use_dark_threshold", T::BoolArray),
            Req("dark_threshold", T::Float64Array),
            Req("dark_buffer", T::Float64Array),
            Req("use_highlight_threshold", T::BoolArray),
            Req("highlight_threshold", T::Float64Array),
            Req("highlight_buffer", T::Float64Array),
            Req("use_brighter", T::BoolArray),
            Req("brighter", T::Float64Array)};
}

// Written from the opening, level, small, calibration, development and
// filter operations' definitions.
std::vector<Entry> Expected() {
    // The default of cut_exterior, shared by bayer_to_rgb and honeycomb_to_rgb. The elements are
    // spelled as std::int32_t so that the value becomes an Int32Array like the parameter's type.
    const ImageParameterValue zero_cut(std::vector<std::int32_t>{0, 0, 0, 0});
    auto fuji = CameraRaw();
    // Only open_fujifilm takes a fourth parameter. It is appended to this copy of the camera set,
    // so it must be declared last in the registration too.
    fuji[0].push_back(OptEnum("options", "lumivex.HoneycombDirection.DEFAULT"));
    // The rows are looked up by name, so their order is free, but the test walks this table and
    // not the registry: a newly registered operation is checked once it has a row here. An entry
    // with several sets lists them in overload order, and an empty first pair of braces, as in
    // auto_level_adjustment and pixel_mapping, is an overload without parameters.
    return {
        {"clone", Kind::Unary, Form::OutOfPlace, 1, {0}, Mode::Editable, kNone},
        {"open", Kind::Open, Form::None, 0, {}, Mode::Instant, kNone},
        {"open_fits",
         Kind::Open,
         Form::None,
         0,
         {},
         Mode::Instant,
         One({Opt("signed", T::Bool, true), Opt("bottom_up", T::Bool, false),
              OptEnum("plane_method", "lumivex.FitsPlaneMethod.AUTO")})},
        {"open_mutoh", Kind::Open, Form::None, 0, {}, Mode::Instant, kNone},
        {"open_sbig", Kind::Open, Form::None, 0, {}, Mode::Instant, kNone},
        {"open_canon", Kind::Open, Form::None, 0, {}, Mode::Instant, CameraRaw()},
        {"open_tiff", Kind::Open, Form::None, 0, {}, Mode::Instant, kNone},
        {"open_jpeg", Kind::Open, Form::None, 0, {}, Mode::Instant, kNone},
        {"open_bmp", Kind::Open, Form::None, 0, {}, Mode::Instant, kNone},
        {"open_png", Kind::Open, Form::None, 0, {}, Mode::Instant, kNone},
        {"open_nikon", Kind::Open, Form::None, 0, {}, Mode::Instant, CameraRaw()},
        {"open_fujifilm", Kind::Open, Form::None, 0, {}, Mode::Instant, fuji},
        {"open_olympus", Kind::Open, Form::None, 0, {}, Mode::Instant, CameraRaw()},
        {"open_pentax", Kind::Open, Form::None, 0, {}, Mode::Instant, CameraRaw()},
        {"open_minolta", Kind::Open, Form::None, 0, {}, Mode::Instant, CameraRaw()},
        {"open_sony", Kind::Open, Form::None, 0, {}, Mode::Instant, CameraRaw()},
        {"open_dng", Kind::Open, Form::None, 0, {}, Mode::Instant, CameraRaw()},
        {"open_gif", Kind::Open, Form::None, 0, {}, Mode::Instant, kNone},
        {"open_photocd", Kind::Open, Form::None, 0, {}, Mode::Instant, One({Req("resolution", T::Int32)})},
        {"open_raw",
         Kind::Open,
         Form::None,
         0,
         {},
         Mode::Instant,
         One({Req("width", T::Int32), Req("height", T::Int32), Req("planes", T::Int32), Req("type", T::Enum),
              Opt("signed", T::Bool, true), Opt("big_endian", T::Bool, false), Opt("skip", T::Int32, 0)})},
        {"open_bitran", Kind::Open, Form::None, 0, {}, Mode::Instant, kNone},
        {"from_twain", Kind::Generate, Form::None, 0, {}, Mode::Instant, kNone},
        {"from_clipboard", Kind::Generate, Form::None, 0, {}, Mode::Instant, kNone},
        {"open_preview", Kind::Open, Form::None, 0, {}, Mode::Instant, kNone},
        {"movie_frame",
         Kind::Open,
         Form::None,
         0,
         {},
         Mode::Instant,
         One({Req("frame", T::Int32), Null("crop", T::Int32Array)})},
        {"save_fits", Kind::Save, Form::None, 0, {}, Mode::Instant, kNone},
        {"set_level",
         Kind::Unary,
         Form::InPlace,
         1,
         {0},
         Mode::Editable,
         {{Req("min", T::Float64), Req("max", T::Float64), Req("gamma", T::Float64)},
          {Req("min", T::Float64Array), Req("max", T::Float64Array), Req("gamma", T::Float64Array)}}},
        {"auto_color", Kind::Unary, Form::InPlace, 3, {2}, Mode::Editable, One({Opt("progress", T::Bool, false)})},
        {"auto_level_adjustment",
         Kind::Unary,
         Form::InPlace,
         1,
         {0},
         Mode::Instant,
         {{},
          {Req("min", T::Float64), Req("max", T::Float64), Req("plane", T::Bool), Req("method", T::Enum),
           OptEnum("level_color", "lumivex.AutoLevelColor.NON")}}},
        {"auto_stretch",
         Kind::Unary,
         Form::OutOfPlace,
         3,
         {2},
         Mode::Editable,
         {{Req("neutral_gray", T::Bool), Req("filter", T::Float64Array), Req("bg_mean", T::Float64Array),
           Req("sigma", T::Float64Array), Req("offset", T::Float64Array)},
          {Req("filter_r", T::Float64), Req("filter_g", T::Float64), Req("filter_b", T::Float64),
           Req("background", T::Int32Array), Req("crop", T::Int32), Req("offset", T::Float64Array)}}},
        {"rotate180", Kind::Unary, Form::OutOfPlace, 1, {0}, Mode::Instant, kNone},
        {"invert", Kind::Unary, Form::OutOfPlace, 1, {0}, Mode::Editable, kNone},
        {"level_cut", Kind::Unary, Form::InPlace, 1, {0}, Mode::Editable, kNone},
        {"level_zero_cut", Kind::Unary, Form::InPlace, 1, {0}, Mode::Editable, kNone},
        {"to_color", Kind::Unary, Form::OutOfPlace, 3, {1}, Mode::Instant, kNone},
        {"to_gray", Kind::Unary, Form::OutOfPlace, 2, {2}, Mode::Instant, kNone},
        {"change_type",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Instant,
         One({Req("type", T::Enum), Req("signed", T::Bool), Req("match", T::Enum)})},
        {"dark_calibration",
         Kind::Binary,
         Form::InPlace,
         1,
         {0, 0},
         Mode::Editable,
         One({Req("protected_minus_count", T::Bool)})},
        {"flat_calibration",
         Kind::Binary,
         Form::InPlace,
         1,
         {0, 0},
         Mode::Editable,
         One({Req("offset", T::Float64), Req("gamma", T::Float64)})},
        {"dark_flat_calibration",
         Kind::Ternary,
         Form::OutOfPlace,
         1,
         {0, 0, 0},
         Mode::Editable,
         One({Req("protected_minus_count", T::Bool), Req("offset", T::Float64), Req("gamma", T::Float64)})},
        {"exposure_interpolation",
         Kind::Binary,
         Form::OutOfPlace,
         1,
         {0, 0},
         Mode::Editable,
         One({Req("target", T::Float64), Req("under", T::Float64), Req("over", T::Float64)})},
        {"pixel_mapping", Kind::Binary, Form::OutOfPlace, 1, {0, 0}, Mode::Editable, {{}, {Req("cfa", T::Enum)}}},
        {"bayer_to_rgb",
         Kind::Unary,
         Form::OutOfPlace,
         3,
         {1},
         Mode::Editable,
         One({Req("cfa", T::Enum), Req("bits", T::Enum), Opt("cut_exterior", T::Int32Array, zero_cut),
              Req("color_bits", T::Enum), Opt("brightness", T::Bool, false), Opt("dynamic_range", T::Bool, false),
              Opt("gain_correction", T::Bool, false), Opt("manufacturer_curve", T::Bool, false),
              Opt("correction_curve", T::Bool, false), Null("pre_gamma", T::Float64), Req("cfa_gain", T::Float64Array),
              Null("post_gamma", T::Float64), Req("level_cut", T::Bool), Req("subtract_min", T::Bool),
              Req("cfa_min", T::Float64Array), Req("dispose_method", T::Enum), Req("roundup_g_method", T::Enum),
              Null("thumbnail_adjust", T::Bool)})},
        {"honeycomb_to_rgb",
         Kind::Unary,
         Form::OutOfPlace,
         3,
         {1},
         Mode::Editable,
         One({Req("cfa", T::Enum), OptEnum("bits", "lumivex.SourceType.REAL32"),
              Opt("cut_exterior", T::Int32Array, zero_cut), OptEnum("color_bits", "lumivex.SourceType.REAL32"),
              Opt("brightness", T::Bool, false), Opt("dynamic_range", T::Bool, false),
              Opt("gain_correction", T::Bool, false), Opt("manufacturer_curve", T::Bool, false),
              Opt("correction_curve", T::Bool, false), Null("pre_gamma", T::Float64), Req("cfa_gain", T::Float64Array),
              Null("post_gamma", T::Float64), Opt("level_cut", T::Bool, false), Opt("subtract_min", T::Bool, false),
              Opt("cfa_min", T::Float64Array, std::vector<double>{}), Req("direction", T::Enum)})},
        {"mean_filter", Kind::Unary, Form::OutOfPlace, 1, {0}, Mode::Editable, Blur(true)},
        {"mean_without_edge_filter", Kind::Unary, Form::OutOfPlace, 1, {0}, Mode::Editable, Blur(true)},
        {"median_filter", Kind::Unary, Form::OutOfPlace, 1, {0}, Mode::Editable, Blur(false)},
        {"gaussian_filter", Kind::Unary, Form::OutOfPlace, 1, {0}, Mode::Editable, Blur(false)},
        {"sharp_filter", Kind::Unary, Form::OutOfPlace, 1, {0}, Mode::Editable, {SharpScalars(), SharpLists()}},
        {"sharp_edge_filter", Kind::Unary, Form::OutOfPlace, 1, {0}, Mode::Editable, {SharpScalars(), SharpLists()}},
        {"unsharp_masking",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         {{Req("radius", T::Float64), Req("weight", T::Float64), Null("threshold", T::Float64)},
          {Req("radius", T::Float64Array), Req("weight", T::Float64Array), Req("threshold", T::Float64Array)},
          SharpScalars(),
          SharpLists()}},
        {"multiband_sharp",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         {MultibandScalars(), MultibandLists()}},
        {"multiband_wavelet",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("type", T::Enum), Req("depth1", T::Int32), Req("depth2", T::Int32), Req("depth3", T::Int32),
              Req("depth4", T::Int32), Req("depth5", T::Int32), Req("delete_lowest", T::Bool)})},
        {"smart_multiband_sharp",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         {SmartScalars(), SmartLists()}},
        {"deconvolution_wiener",
         Kind::Unary,
         Form::InPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("radius", T::Float64), Req("gamma", T::Float64), Opt("auto_level", T::Bool, false)})},
        {"deconvolution_mem",
         Kind::Unary,
         Form::InPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("radius", T::Float64), Req("noise", T::Float64), Req("iteration", T::Int32),
              Opt("auto_level", T::Bool, false)})},
        {"deconvolution_lucy",
         Kind::Unary,
         Form::InPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("radius", T::Float64), Req("adu", T::Float64), Req("noise", T::Float64), Req("iteration", T::Int32),
              Opt("auto_level", T::Bool, false)})},
        {"custom_filter", Kind::Unary, Form::OutOfPlace, 1, {0}, Mode::Editable, {CustomScalar(), CustomChannels()}},
        {"rank_filter",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         {{Req("radius", T::Float64), Req("index", T::Int32)},
          {Req("radius", T::Float64Array), Req("index", T::Int32Array)}}},
        {"false_color_correction",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("r", T::Int32), Req("g", T::Int32), Req("b", T::Int32), Req("threshold", T::Float64),
              Req("weight", T::Float64)})},
        {"guide_error_correction",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("radius", T::Float64), Req("angle", T::Float64), Req("brighter", T::Float64),
              Req("strength", T::Float64)})},
        {"defective_pixel_correction",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         {{Opt("radius", T::Float64, 1.0), Null("cool_threshold", T::Float64), Null("hot_threshold", T::Float64)},
          {Req("cfa", T::Enum), Null("cool_threshold", T::Float64), Null("hot_threshold", T::Float64)}}},
        {"contour",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("step", T::Int32), Req("proc_outside_of_level", T::Bool)})},
        {"digital_development_misc",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         {{Req("level_min", T::Float64), Req("level_max", T::Float64), Req("channel_mask", T::Int32Array),
           Null("highlight", T::Float64), Null("edge", T::Float64), Null("gamma", T::Float64),
           Null("post_gamma", T::Bool)},
          {Req("level_min", T::Float64Array), Req("level_max", T::Float64Array), Req("channel_mask", T::Int32Array),
           Null("highlight", T::Float64), Null("edge", T::Float64Array), Null("gamma", T::Float64Array),
           Null("post_gamma", T::Bool)},
          {Req("level_min", T::Float64Array), Req("level_max", T::Float64Array), Req("channel_mask", T::Int32Array),
           Null("highlight", T::Float64Array), Null("edge", T::Float64Array), Null("gamma", T::Float64Array),
           Null("post_gamma", T::Bool)}}},
        {"starry_mask",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("radius", T::Float64), Req("multiplier", T::Float64), Req("threshold", T::Float64)})},
        {"denoise",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("radius", T::Float64), Req("weight", T::Float64), Req("laplacian_radius", T::Int32)})},
        {"lab_denoise",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("l_blur_radius", T::Float64), Req("ab_blur_radius", T::Float64), Req("l_min_trimmed", T::Float64),
              Req("l_max_trimmed", T::Float64)})},
        {"nl_means_denoise",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("strength", T::Float64), Req("threshold", T::Float64), Req("radius", T::Float64)})},
        {"background_smoothing",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         {{Req("max", T::Float64), Req("buffer", T::Float64), Req("strength", T::Float64)},
          {Req("max", T::Float64Array), Req("buffer", T::Float64Array), Req("strength", T::Float64Array)}}},
        {"nebula_smoothing",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         {{Req("radius", T::Float64), Req("mask_size", T::Enum), Req("threshold", T::Float64)},
          {Req("radius", T::Float64Array), Req("mask_size", T::EnumArray), Req("threshold", T::Float64Array)}}},
        {"star_sharp",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         {{Req("radius", T::Float64), Req("size", T::Float64), Req("threshold", T::Float64),
           Req("leave_center", T::Bool)},
          {Req("radius", T::Float64Array), Req("size", T::Float64Array), Req("threshold", T::Float64Array),
           Req("leave_center", T::Bool)}}},
        {"star_enhance",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         {{Req("radius", T::Float64), Req("weight", T::Float64), Req("threshold", T::Float64)},
          {Req("radius", T::Float64Array), Req("weight", T::Float64Array), Req("threshold", T::Float64Array)}}},
        {"star_removal",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("edge_detection", T::Int32), Req("brightness_threshold", T::Int32), Req("mask_size", T::Int32),
              Req("mask_threshold", T::Int32), Req("inpaint_radius", T::Float64)})},
        {"inpaint",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("radius", T::Float64), Req("blur_radius", T::Float64), Req("blur_weight", T::Float64)})},
        {"star_separation", Kind::Binary, Form::OutOfPlace, 1, {0, 0}, Mode::Editable, One({Req("method", T::Enum)})},
        {"planetary_projection",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("width", T::Int32), Req("height", T::Int32), Req("center_x", T::Float64), Req("center_y", T::Float64),
              Req("radius", T::Float64), Req("center_latitude", T::Float64), Req("roll", T::Float64),
              Opt("flattening", T::Float64, 0.0), Opt("grid", T::Bool, false)})},
        {"halpha_adjustment",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("threshold", T::Float64), Req("brightness", T::Float64), Null("max_mag", T::Float64)})},
        {"self_flat",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("radius", T::Float64), Req("level_max", T::Float64)})},
        {"color_shift",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One({Req("up_angle", T::Float64), Req("red", T::Float64), Req("blue", T::Float64)})},
        {"rotational_gradient",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One(Guarded({Req("angle", T::Float64), Req("strength", T::Float64), Req("center_x", T::Float64),
                      Req("center_y", T::Float64), Req("radius", T::Float64)}))},
        {"rotational_unsharp_masking",
         Kind::Unary,
         Form::OutOfPlace,
         1,
         {0},
         Mode::Editable,
         One(Guarded({Req("angle", T::Float64), Req("strength", T::Float64), Req("step", T::Int32),
                      Req("lrgb", T::Bool), Req("center_x", T::Float64), Req("center_y", T::Float64),
                      Req("radius", T::Float64)}))},
        {"edge_detection", Kind::Unary, Form::OutOfPlace, 1, {0}, Mode::Editable, One({Req("type", T::Enum)})},
    };
}

// Compares one plain set with its expected list, index by index. An ASSERT in here leaves this
// helper but not the test that called it, so the remaining overloads and entries are still
// compared after a mismatch. The helper has to return void for ASSERT to compile.
void ExpectSet(const std::string& what, const ImageProcParameterSet& set, const Overload& expected) {
    // The set must be a leaf. One that still has overloads would have to be taken apart with
    // get_overload first.
    ASSERT_FALSE(set.has_overload()) << what;
    const auto defs = SetAccess(set).in_order();
    // Has to be fatal: the loop runs over defs and indexes expected with the same i, so a longer
    // registered set would read past the end of the expected list.
    ASSERT_EQ(defs.size(), expected.size()) << what;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const auto& d = *defs[i];
        const auto& e = expected[i];
        // Goes into every message of the loop, for example "set_level overload 1 definition 2
        // gamma", because an index alone does not tell which row of the table to look at.
        const std::string at = what + " definition " + std::to_string(i) + " " + e.name;
        EXPECT_EQ(d.name, e.name) << at;
        EXPECT_EQ(d.type, e.type) << at;
        // Whether a parameter is required is read from the set's name list and nullability from
        // the definition itself. Both are compared for each definition, so one that is wrongly
        // required and nullable at once fails as well.
        const bool required = set.required_names().count(d.name) != 0;
        EXPECT_EQ(required, e.need == Need::Required) << at;
        EXPECT_EQ(d.nullable, e.need == Need::Nullable) << at;
        // Defaults are looked at for Optional alone. A nullable definition is accepted here
        // whatever default_value it holds.
        if (e.need == Need::Optional) {
            EXPECT_TRUE(d.has_typed_default()) << at;
            EXPECT_EQ(d.default_value, e.value) << at;
            // The type T::Enum does not say which enum is meant, so three more facts are compared:
            // the default still knows its value's name, it carries the expected enum id, and the
            // definition's own enum_type is that same id. A definition restricted to one enum with
            // a default from another fails here.
            if (e.type == T::Enum) {
                EXPECT_FALSE(d.default_value.get_enum_value_name().empty()) << at;
                EXPECT_EQ(d.default_value.get_enum_id(), e.value.get_enum_id()) << at;
                EXPECT_EQ(d.enum_type, e.value.get_enum_id()) << at;
            }
        }
    }
}

TEST(Catalogue, RegistrationsEqualTheirDefinitions) {
    // Has to come before the lookups, since they read the shared registry instance. The tests go
    // through EnsureCatalogue instead of calling SetupSpec themselves, because SetupSpec throws on
    // a registry that is already filled.
    EnsureCatalogue();
    auto& registry = ImageProcSpecificationManager::Instance();
    for (const auto& e : Expected()) {
        SCOPED_TRACE(e.name);
        const auto executor = registry.get(e.name);
        // Fatal, because the executor is dereferenced on the next line. The ASSERT stands in the
        // test body itself, so the first missing name also ends the check of the rows after it.
        ASSERT_TRUE(executor) << e.name << " is not registered";
        const auto& record = executor->record();
        EXPECT_EQ(record.name(), e.name);
        EXPECT_EQ(static_cast<int>(record.response()), e.response);
        // Brings the record's planes to plain integers so the whole vectors can be compared, which
        // covers the number of source images, their order and the plane requirement of each.
        std::vector<int> planes;
        for (auto p : record.planes()) planes.push_back(static_cast<int>(p));
        EXPECT_EQ(planes, e.planes);
        switch (e.kind) {
            case Kind::Open: EXPECT_TRUE(registry.is_open_image(e.name)); break;
            case Kind::Generate: EXPECT_TRUE(registry.is_generate_image(e.name)); break;
            case Kind::Save: EXPECT_EQ(executor->kind(), ImageProcExecutor::Kind::SaveImage); break;
            case Kind::Unary: EXPECT_TRUE(registry.is_unary(e.name)); break;
            case Kind::Binary: EXPECT_TRUE(registry.is_binary(e.name)); break;
            case Kind::Ternary: EXPECT_TRUE(registry.is_ternary(e.name)); break;
        }
        // The forms are known to the unary executor alone, so it has to be fetched first. Both
        // flags are compared with the row: set_level must have the in-place form and lack the
        // other, invert the reverse.
        if (e.kind == Kind::Unary) {
            const auto unary = executor->as_unary();
            ASSERT_TRUE(unary);
            EXPECT_EQ(unary->has_inplace(), e.form == Form::InPlace || e.form == Form::Both);
            EXPECT_EQ(unary->has_out_of_place(), e.form == Form::OutOfPlace || e.form == Form::Both);
        }
        // Both questions are asked, so an operation that is neither instant nor editable, or both
        // at once, fails.
        EXPECT_EQ(registry.is_instant_processing(e.name), e.mode == Mode::Instant);
        EXPECT_EQ(registry.is_editable_processing(e.name), e.mode == Mode::Editable);
        // True for clone and false for every other row. HistoryNodesOfRuns shows the effect: a
        // cloned image keeps its source's history node and gets none of its own.
        EXPECT_EQ(registry.is_discard_history_commit(e.name), e.name == "clone");
        const auto& set = record.parameters();
        // A plain set is compared directly. If the row has one set but the record has overloads,
        // or the row has several, control goes to the other branch, where the count is compared
        // first.
        if (e.sets.size() == 1 && !set.has_overload()) {
            ExpectSet(e.name, set, e.sets[0]);
        } else {
            // Has to hold before get_overload(i) is called for each expected set. For
            // unsharp_masking it demands 4, and overload 0 is then compared with the set of
            // radius, weight and threshold.
            ASSERT_EQ(set.overload_count(), e.sets.size());
            for (std::size_t i = 0; i < e.sets.size(); ++i)
                ExpectSet(e.name + " overload " + std::to_string(i), set.get_overload(i), e.sets[i]);
        }
    }
}

// The processing list holds every processing identifier once, in the one
// registration order, and names the registrars built so far.
TEST(Catalogue, ProcessingListKeepsTheRegistrationOrder) {
    // The whole vector is compared, so both membership and position count: a processing operation
    // added in the middle of the registration order has to be added at the same place here. The
    // strings are the identifiers exactly as registered, lab_composit included. Clone and the open
    // and save operations are not part of this list.
    const std::vector<std::string> order = {"set_level",
                                            "auto_color",
                                            "auto_level_adjustment",
                                            "auto_stretch",
                                            "dark_calibration",
                                            "flat_calibration",
                                            "dark_flat_calibration",
                                            "exposure_interpolation",
                                            "pixel_mapping",
                                            "bayer_to_rgb",
                                            "honeycomb_to_rgb",
                                            "brightness_adjustment",
                                            "arithmetic_calculation",
                                            "cmy_composite",
                                            "color_balance",
                                            "color_level_balance",
                                            "color_adjustment",
                                            "stack",
                                            "crop",
                                            "cutoff",
                                            "pinpoint_tone_curve_adjustment",
                                            "histogram_equalization",
                                            "change_resolution",
                                            "rgb_composite",
                                            "select_channel",
                                            "rotate",
                                            "rotate90",
                                            "rotate180",
                                            "pseudo_color",
                                            "flip",
                                            "hue_adjustment",
                                            "invert",
                                            "lab_color_adjustment",
                                            "lrgb_composite",
                                            "lab_composit",
                                            "lrgb_composite_preview",
                                            "mosaic",
                                            "posterize",
                                            "resize",
                                            "soft_binning",
                                            "tone_curve_adjustment",
                                            "level_cut",
                                            "level_zero_cut",
                                            "roll",
                                            "to_color",
                                            "to_gray",
                                            "change_type",
                                            "digital_development_misc",
                                            "starry_mask",
                                            "mean_filter",
                                            "mean_without_edge_filter",
                                            "median_filter",
                                            "gaussian_filter",
                                            "denoise",
                                            "lab_denoise",
                                            "nl_means_denoise",
                                            "background_smoothing",
                                            "nebula_smoothing",
                                            "sharp_filter",
                                            "sharp_edge_filter",
                                            "unsharp_masking",
                                            "star_sharp",
                                            "star_enhance",
                                            "star_removal",
                                            "inpaint",
                                            "star_separation",
                                            "multiband_sharp",
                                            "multiband_wavelet",
                                            "smart_multiband_sharp",
                                            "custom_filter",
                                            "false_color_correction",
                                            "guide_error_correction",
                                            "rank_filter",
                                            "defective_pixel_correction",
                                            "deconvolution_wiener",
                                            "deconvolution_mem",
                                            "deconvolution_lucy",
                                            "contour",
                                            "edge_detection",
                                            "color_shift",
                                            "planetary_projection",
                                            "halpha_adjustment",
                                            "rotational_gradient",
                                            "rotational_unsharp_masking",
                                            "self_flat",
                                            "parabolic_flattening",
                                            "planar_flattening",
                                            "cubic_flattening",
                                            "quartic_flattening",
                                            "simple_parabolic_flattening",
                                            "simple_planar_flattening",
                                            "easy_adjustment",
                                            "apply_mask",
                                            "draw_line",
                                            "draw_text",
                                            "draw_ellipse",
                                            "draw_rectangle",
                                            "draw_points"};
    std::vector<std::string> listed;
    // Builds std::string objects from the entries' names, so that the result can be compared with
    // the expected vector directly and gtest can print both on a mismatch.
    for (const auto& entry : lumivex::spi::processing_spec_list()) listed.emplace_back(entry.name);
    EXPECT_EQ(listed, order);
    // These names must have a registrar behind them. For names that stand in the order above but
    // not here, such as brightness_adjustment or crop, the test asks for their place in the list
    // and says nothing about a registrar. An operation that gains one is added here.
    for (const char* built : {"set_level",
                              "auto_color",
                              "auto_level_adjustment",
                              "auto_stretch",
                              "rotate180",
                              "invert",
                              "level_cut",
                              "level_zero_cut",
                              "to_color",
                              "to_gray",
                              "change_type",
                              "dark_calibration",
                              "flat_calibration",
                              "dark_flat_calibration",
                              "exposure_interpolation",
                              "pixel_mapping",
                              "bayer_to_rgb",
                              "honeycomb_to_rgb",
                              "mean_filter",
                              "mean_without_edge_filter",
                              "median_filter",
                              "gaussian_filter",
                              "sharp_filter",
                              "sharp_edge_filter",
                              "unsharp_masking",
                              "multiband_sharp",
                              "multiband_wavelet",
                              "smart_multiband_sharp",
                              "custom_filter",
                              "rank_filter",
                              "false_color_correction",
                              "guide_error_correction",
                              "defective_pixel_correction",
                              "deconvolution_wiener",
                              "deconvolution_mem",
                              "deconvolution_lucy",
                              "contour",
                              "edge_detection",
                              "rotational_gradient",
                              "rotational_unsharp_masking",
                              "denoise",
                              "lab_denoise",
                              "nl_means_denoise",
                              "background_smoothing",
                              "nebula_smoothing",
                              "star_sharp",
                              "star_enhance",
                              "star_removal",
                              "inpaint",
                              "star_separation",
                              "planetary_projection",
                              "halpha_adjustment",
                              "self_flat",
                              "color_shift",
                              "starry_mask",
                              "digital_development_misc"}) {
        // The list is held in a local so that begin, end and the found iterator belong to one
        // container that lives until the last check. Calling the function separately for begin and
        // end could mix iterators of two objects.
        const auto list = lumivex::spi::processing_spec_list();
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.name == built; });
        // Guards the dereference in the next line. The registrar check after it is not fatal, so
        // several names without a registrar are reported in one run.
        ASSERT_NE(it, list.end());
        EXPECT_TRUE(it->registrar) << built;
    }
}

// A name registered twice stops the set-up with the registry's text; a
// fresh registry takes the whole catalogue.
TEST(Catalogue, ADuplicateThrowsItsName) {
    EnsureCatalogue();
    // Empties the shared registry, so the rest of the test has to fill it again before it ends.
    // The SetupSpec call below does that for the tests that run afterwards in the same process.
    lumivex::ImageProcSpecificationManagerTestAccess::Reset();
    // The first registration stands outside the try block: it has to succeed, and an exception
    // here fails the test as an unexpected one instead of being taken for the duplicate.
    lumivex::spi::register_clone_spec();
    try {
        lumivex::spi::register_clone_spec();
        // Reached when the second registration goes through. Without this line the test would pass
        // although nothing was thrown.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "clone is already implemented.");
    }
    // Clone is still registered from the first part, so without a second reset this SetupSpec
    // would throw as well.
    lumivex::ImageProcSpecificationManagerTestAccess::Reset();
    EXPECT_NO_THROW(SetupSpec(Manager()));
    try {
        // The second set-up meets a full registry, in which every name it brings is taken. That
        // the text names clone therefore also fixes clone as the first name SetupSpec registers.
        // The catalogue of the first set-up is in place when the test ends.
        SetupSpec(Manager());
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "clone is already implemented.");
    }
}

// Opens a fixture through the registry's own open_fits, so the image arrives with an open_fits
// node in its history, on which the history tests build. The empty parameter set is enough because
// all three parameters of open_fits are optional.
std::unique_ptr<CZylImage> Opened(const std::string& fixture) {
    auto image = std::make_unique<CZylImage>();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns an
    // image. After a failed open the failure is recorded and the caller still gets a non-null
    // pointer.
    EXPECT_EQ(lumivex::execute_open_image("open_fits", image.get(), Fixture(fixture), {}, nullptr), R::Success);
    return image;
}

// One run and the answer it must give. The parameters are held as a function, so each row can
// build its set with several statements in place and a fresh set is made when the row runs.
struct Call {
    std::string what;
    std::string op;
    std::string fixture;
    bool in_place;
    std::function<ImageParameters()> params;
    R expected;
};

// The registry's answers before and around the executors.
TEST(Catalogue, AnswersOnTheRegistrysPaths) {
    EnsureCatalogue();
    const auto none = [] { return ImageParameters{}; };
    // Each row isolates one cause. An operation that exists but is not unary answers
    // NotImplemented, just like an unknown name. The to_gray row in place expects UnexpectedImage
    // on a one-plane image, although the table above gives to_gray no in-place form, so a change
    // to the order of these checks shows up here.
    const std::vector<Call> calls = {
        {"unknown identifier", "no_such_operation", "gray.fits", false, none, R::NotImplemented},
        {"an open run as unary", "open_fits", "gray.fits", false, none, R::NotImplemented},
        {"a parameter where none is taken", "rotate180", "gray.fits", false,
         [] {
             // Rotate180 is registered with an empty set, so a name it does not know is refused
             // instead of being ignored.
             ImageParameters p;
             p.set("angle", 1.0);
             return p;
         },
         R::InvalidParameters},
        {"int32 for float64", "set_level", "gray.fits", true,
         [] {
             ImageParameters p;
             // The value 1 would fit a double exactly, but the types must be equal: nothing is
             // widened. The next row passes the same numbers with min as 1.0 and succeeds, so the
             // type is the sole difference.
             p.set("min", std::int32_t{1}).set("max", 2.0).set("gamma", 1.0);
             return p;
         },
         R::InvalidParameters},
        {"float64 accepted", "set_level", "gray.fits", true,
         [] {
             ImageParameters p;
             p.set("min", 1.0).set("max", 2.0).set("gamma", 1.0);
             return p;
         },
         R::Success},
        {"set_level arrays of unequal length", "set_level", "color.fits", true,
         [] {
             ImageParameters p;
             // The three names and types fit the list overload of set_level, so the lengths remain
             // as the reason for the refusal: 3, 3 and 4.
             p.set("min", std::vector<double>{1, 2, 3})
                 .set("max", std::vector<double>{4, 5, 6})
                 .set("gamma", std::vector<double>{1, 1, 1, 1});
             return p;
         },
         R::InvalidParameters},
        {"set_level four elements of no range", "set_level", "color.fits", true,
         [] {
             ImageParameters p;
             // All lengths are 4 here, but the second element runs from 5 to 5 and so has no
             // range. The others, 1 to 9, 3 to 6 and 4 to 7, are in order, which shows that one
             // bad element is enough to refuse the run.
             p.set("min", std::vector<double>{1, 5, 3, 4})
                 .set("max", std::vector<double>{9, 5, 6, 7})
                 .set("gamma", std::vector<double>{1, 1, 1, 1});
             return p;
         },
         R::InvalidParameters},
        {"to_gray in place on one plane", "to_gray", "gray.fits", true, none, R::UnexpectedImage},
        {"to_gray out of place on one plane", "to_gray", "gray.fits", false, none, R::UnexpectedImage},
        {"auto_stretch on one plane", "auto_stretch", "gray.fits", false,
         [] {
             ImageParameters p;
             // Names and types match the first overload of auto_stretch completely, so the answer
             // comes from the image and not from the parameters.
             p.set("neutral_gray", true)
                 .set("filter", std::vector<double>{1, 1, 1})
                 .set("bg_mean", std::vector<double>{1, 1, 1})
                 .set("sigma", std::vector<double>{1, 1, 1})
                 .set("offset", std::vector<double>{0, 0, 0});
             return p;
         },
         R::UnexpectedImage},
        {"auto_color finds no sky", "auto_color", "color.fits", true, none, R::Failed},
        {"auto_level_adjustment histogram without colour", "auto_level_adjustment", "gray.fits", true,
         [] {
             ImageParameters p;
             p.set("min", 1.0).set("max", 2.0).set("plane", true).set("method", CImgAutoLevel::HISTOGRAM);
             // The level_color value comes from FlipMethod, while the definition's default is from
             // AutoLevelColor. The answer expected here is MissingParameter, not the
             // InvalidParameters that a wrong value type gets in the rows above.
             p.set("level_color", ImageParameterValue::from_enum_name("lumivex.FlipMethod.MIRROR"));
             return p;
         },
         R::MissingParameter},
    };
    for (const auto& c : calls) {
        // A fresh image for each row: set_level changes its source in place when it succeeds, and
        // the next row must not start from that result.
        const auto source = Opened(c.fixture);
        const auto before = source->HistoryNode();
        CZylImage destination;
        const auto params = c.params();
        // The two overloads of execute_unary differ by the destination, which comes ahead of the
        // source. For in-place rows the destination is never handed over and stays as it was made.
        const R r = c.in_place ? lumivex::execute_unary(c.op, source.get(), params, nullptr)
                               : lumivex::execute_unary(c.op, &destination, source.get(), params, nullptr);
        EXPECT_EQ(r, c.expected) << c.what;
        // The successful row is left out, since a successful run is expected to add a node. For a
        // refused one the source must still have the node it had after opening.
        if (r != R::Success) {
            EXPECT_EQ(source->HistoryNode(), before) << c.what << ": a refused run recorded a step";
            // Accepts an empty destination, one without a node, or one whose node has another
            // name. The order matters: the node is tested for null before its name is read.
            EXPECT_TRUE(destination.IsEmpty() || !destination.HistoryNode() ||
                        destination.HistoryNode()->name() != c.op)
                << c.what;
        }
    }
}

// One node per successful run under the registered name, none for clone,
// none inside another committer of the same image.
TEST(Catalogue, HistoryNodesOfRuns) {
    EnsureCatalogue();
    const auto source = Opened("color.fits");
    CZylImage inverted;
    ASSERT_EQ(lumivex::execute_unary("invert", &inverted, source.get(), {}, nullptr), R::Success);
    const auto node = inverted.HistoryNode();
    // Fatal, since the node is dereferenced below. The node of an out-of-place result carries the
    // operation's name and points back to the source's node as its one dependency, so the history
    // can be followed from the result to its origin.
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name(), "invert");
    ASSERT_EQ(node->depend_count(), 1u);
    EXPECT_TRUE(node->get_depend(0)->is_same(source->HistoryNode()));

    CZylImage cloned;
    // The clone carries the very step of its source, open_fits, in place of a new one on top. This
    // is the behaviour behind is_discard_history_commit in the first test.
    ASSERT_EQ(lumivex::execute_unary("clone", &cloned, source.get(), {}, nullptr), R::Success);
    ASSERT_TRUE(cloned.HistoryNode());
    EXPECT_TRUE(cloned.HistoryNode()->is_same(source->HistoryNode())) << "clone recorded a step";

    auto image = Opened("gray.fits");
    // Taken before the scope opens, so it is the open_fits node that the image must still show
    // inside the scope.
    const auto opened = image->HistoryNode();
    {
        // The scope has to be a named variable. As a temporary it would end with this statement,
        // and set_level would then run outside any scope and record its own node.
        auto outer = image->InplaceProcessingScope("outer_step", {});
        ImageParameters p;
        p.set("min", 1.0).set("max", 2.0).set("gamma", 1.0);
        ASSERT_EQ(lumivex::execute_unary("set_level", image.get(), p, nullptr), R::Success);
        // Checked while the outer scope is still alive. The claim is about the nested run alone,
        // not about what the image shows once outer has been destroyed.
        EXPECT_TRUE(image->HistoryNode()->is_same(opened)) << "a nested run recorded a step";
    }
}

// A conversion in the history, as the file front records one after every
// read, is made again by a replay from the file: same pixel type, signed
// flag and pixels, and one step for it.
TEST(Catalogue, AConversionInTheHistoryReplays) {
    EnsureCatalogue();
    // The target type, signed flag and level matching of one conversion. The cases cover a float
    // type and two integer types, both signs, and a different matching in each, so a replay that
    // loses one of the three arguments shows in at least one case.
    struct Case {
        ImageDataType type;
        bool sign;
        ImageChangeBitsLevel match;
    };
    for (const Case& c :
         {Case{DataTypeReal64, true, ImageChangeBitsLevel::Auto}, Case{DataTypeInt16, true, ImageChangeBitsLevel::Raw},
          Case{DataTypeInt8, false, ImageChangeBitsLevel::MinMax}}) {
        SCOPED_TRACE(int(c.type));
        const auto image = Opened("gray.fits");
        // Calls the image's method directly and not the registry, yet the head node must be called
        // change_type, the name of the registered operation. That name is what allows the replay
        // to find an executor for the step.
        ASSERT_TRUE(image->ChangeBits(c.type, c.sign, c.match, nullptr));
        ASSERT_EQ(image->HistoryNode()->name(), "change_type");
        // Takes the recorded flow out of the image's history and runs it from the start: the
        // fixture is read again and then converted. Nothing of the pixels in the first image is
        // handed over, so equal results come from the recorded steps.
        const auto replayed = lumivex::generate(*image->History()->flow(), nullptr);
        ASSERT_TRUE(replayed);
        EXPECT_EQ(replayed->GetBitsPixel(), c.type);
        EXPECT_EQ(replayed->IsSigned(), c.sign);
        // Width and height are fatal checks, because the row loop below uses the first image's
        // size to address both.
        ASSERT_EQ(replayed->GetWidth(), image->GetWidth());
        ASSERT_EQ(replayed->GetHeight(), image->GetHeight());
        // Row by row in the stored type: the float accessors read only
        // float images.
        auto* want = image->GetVmImage();
        auto* got = replayed->GetVmImage();
        // Makes one row length valid for both images. If the pixel sizes differed, memcmp would
        // read a wrong number of bytes from one of them.
        ASSERT_EQ(got->GetBytesPixel(), want->GetBytesPixel());
        // Both factors are widened before they are multiplied, so the product is not formed in
        // int. With 8-byte pixels and a width of 100, for example, a row is 800 bytes.
        const auto rowBytes = std::size_t(want->GetBytesPixel()) * std::size_t(image->GetWidth());
        // The address of each row is asked for anew, so the test does not assume that rows follow
        // one another in memory, and bytes beyond the last pixel of a row are left out. The first
        // row that differs ends the test and is named in the message.
        for (int y = 0; y < image->GetHeight(); ++y)
            ASSERT_EQ(std::memcmp(got->GetImageAdr(0, y, 0, true, false, nullptr),
                                  want->GetImageAdr(0, y, 0, true, false, nullptr), rowBytes),
                      0)
                << "row " << y;
        // The replayed history must be exactly change_type on top of open_fits. If the replay
        // recorded the conversion twice, the dependency of the head would be another change_type.
        const auto head = replayed->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->name(), "change_type");
        ASSERT_EQ(head->depend_count(), 1u);
        EXPECT_EQ(head->get_depend(0)->name(), "open_fits");
    }
}

// A memory manager that runs out (1 MB in memory, 1 MB of swap, as the
// user's settings give them) answers 1 and records nothing.
TEST(Catalogue, ExhaustedMemoryIsAnError) {
    EnsureCatalogue();
    // These settings are shared by the whole process, so the changes have to be undone before the
    // test can end. No ASSERT may be placed between the first set and the remove loop, since it
    // would return early and leave the tiny limits for managers created later.
    const auto store = lumivex::Config::DefaultConfig();
    store->set("VMManager", "BlockSize", std::int32_t{64});
    store->set("VMManager", "MemoryRatio", std::int32_t{0});
    store->set("VMManager", "MinMemorySize", std::int32_t{1});
    store->set("VMManager", "MaxDiskSize", std::int32_t{1});
    // Create has to come after the four settings and before their removal, because the limits must
    // be in the store at the moment the manager is made. The manager is declared outside the inner
    // block, so it outlives the images that use it.
    auto small = CVmManager::Create();
    // Takes the keys out again rather than writing former values back. AcquiredMemory is removed
    // along with them although it is not set above.
    for (const char* name : {"BlockSize", "MemoryRatio", "MinMemorySize", "MaxDiskSize", "AcquiredMemory"})
        store->remove("VMManager", name);
    {
        // The source is 600 * 400 * 4 = 960,000 bytes and fits into the first megabyte. The
        // three-plane result of to_color would need 2,880,000 bytes more, 3,840,000 together,
        // against about 2,097,000 for memory and swap. When changing the size, keep one plane
        // within the limits and four planes above them.
        CZylImage source(small, DataTypeReal32, 600, 400, 1, 1.0, 0.0, 1, CZylImage::ProgressTarget{}, nullptr);
        // Makes sure the source itself got its memory. Otherwise the error below could come from
        // an empty source and would say nothing about the result's allocation.
        ASSERT_FALSE(source.IsEmpty());
        (void)source.SetLevel(0, 0.0, 1.0);
        const auto before = source.HistoryNode();
        CZylImage destination;
        // Three planes of the source's size do not fit beside it.
        EXPECT_EQ(lumivex::execute_unary("to_color", &destination, &source, {}, nullptr), R::MemoryError);
        // The destination may have no node at all or one of another name; a to_color node is what
        // must not appear after a failed run.
        EXPECT_FALSE(destination.HistoryNode() && destination.HistoryNode()->name() == "to_color");
        // The failed run must leave the source's history alone as well, just like the refused runs
        // in AnswersOnTheRegistrysPaths.
        EXPECT_EQ(source.HistoryNode(), before);
    }
}

}  // namespace
}  // namespace spitest
