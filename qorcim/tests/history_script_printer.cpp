// Writes a corpus of history scripts for the Python check beside it
// (check_history_script.py), one JSON object per line.
//
//   history_script_printer statements [seed]
//     {"case": ..., "hex": <statement bytes>, "model": {...}} for every line
//     of every history; the model is built from the node graph (kinds,
//     sources, the parameters as they were given, contexts, stack entries),
//     not from the statement text.
//   history_script_printer cards [seed]
//     {"case": ..., "id": ..., "cards": [<hex>...], "raw": [<hex>...]}: the
//     block of every history as HISTORY cards and as raw lines.
//   history_script_printer recorded
//     the same objects for the histories that the image class records
//     itself (a new image, copies, every pixel-type conversion with every
//     level mapping), with the enumerations the library registers as it
//     loads and nothing else.
//
// The corpus covers every node kind, both stacking styles, contexts, steps
// with several results, saved files, payload lines, RC-Astro comments, and
// random parameter values and paths (seeded, so a failure can be repeated).
#include "qorcim/AutoNamingContext.h"
#include "qorcim/Image.h"
#include "qorcim/VmManager.h"
#include "platform/CLocaleText.h"
#include "qorcim/EnumManager.h"
#include "qorcim/FITSHistoryGenerator.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcim/ImageProcessingContext.h"
#include "platform/Utf16Text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using lumivex::AutoNamingContext;
using lumivex::ImageHistoryNode;
using lumivex::ImageParameters;
using lumivex::ImageParameterValue;
using lumivex::ImageProcessingContext;
using lumivex::SelectionType;
using lumivex::StackEntry;
using lumivex::StackProcessingNode;
using Ptr = ImageHistoryNode::Ptr;
using Type = ImageParameterValue::Type;
using Style = StackProcessingNode::RepresentStyle;

enum class PrinterShape : std::int32_t { Round = 0, Flat = 1, Wide = 2 };
const char* const kShapeType = "PrinterShape";
const char* const kShapeNames[] = {"Round", "Flat", "Wide"};

// ---- JSON -------------------------------------------------------------------

std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u > 0x7E) {
            out += lumivex::text::format_c("\\u%04x", u);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hex_bytes(const std::string& s) {
    std::string out;
    for (const char c : s) out += lumivex::text::format_c("%02x", static_cast<unsigned char>(c));
    return json_text(out);
}

std::string json_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
}

std::string value_model(const char* type, const std::string& json_value) {
    return std::string("{\"t\": \"") + type + "\", \"v\": " + json_value + "}";
}

std::string name_model(const std::string& name) { return value_model("name", json_text(name)); }

std::string units_model(const std::u16string& units) {
    std::vector<std::string> items;
    for (const char16_t u : units) items.push_back(std::to_string(static_cast<unsigned>(u)));
    return value_model("str", json_list(items));
}

std::string float_model(double v) { return value_model("float", json_text(lumivex::text::format_c("%.17g", v))); }

template <class I>
std::string int_model(I v) {
    return value_model("int", json_text(std::to_string(v)));
}

// ---- the corpus's record of what each node was given -----------------------

using Kwargs = std::vector<std::pair<std::string, ImageParameterValue>>;

ImageParameters params_of(const Kwargs& kw) {
    ImageParameters p;
    for (const auto& [name, value] : kw) p.set(name, value);
    return p;
}

struct Given {
    Kwargs kwargs;
    std::vector<Kwargs> entry_kwargs;  // stacking entries, in entry order
};
std::map<std::string, Given> g_given;  // by node id

template <class N>
std::shared_ptr<N> remember(std::shared_ptr<N> node, Kwargs kw, std::vector<Kwargs> entries = {}) {
    g_given[node->uuid()] = Given{std::move(kw), std::move(entries)};
    return node;
}

const Given& given(const ImageHistoryNode& node) {
    static const Given none;
    const auto found = g_given.find(node.uuid());
    return found == g_given.end() ? none : found->second;
}

// ---- model of a statement --------------------------------------------------

std::string model_of_value(const ImageParameterValue& v, const AutoNamingContext& naming) {
    const auto list = [](auto&& items, auto&& element) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(element(item));
        return value_model("list", json_list(out));
    };
    const auto enum_name = [](const std::string& value_name) {
        return value_model("attr", json_text(std::string("lumivex.") + kShapeType + "." + value_name));
    };
    switch (v.type()) {
        case Type::Null: return value_model("none", "null");
        case Type::Bool: return value_model("bool", v.get_bool() ? "true" : "false");
        case Type::Int32: return int_model(v.get_int32());
        case Type::Int64: return int_model(v.get_int64());
        case Type::UInt32: return int_model(v.get_uint32());
        case Type::UInt64: return int_model(v.get_uint64());
        case Type::Float32: return float_model(v.get_float32());
        case Type::Float64: return float_model(v.get_float64());
        case Type::String: return units_model(v.get_string());
        case Type::Node: return name_model(naming.get_name(v.get_node()));
        case Type::Enum: return enum_name(v.get_enum_value_name());
        case Type::BoolArray:
            return list(v.get_bool_array(), [](bool b) { return value_model("bool", b ? "true" : "false"); });
        case Type::Int32Array: return list(v.get_int32_array(), [](auto x) { return int_model(x); });
        case Type::Int64Array: return list(v.get_int64_array(), [](auto x) { return int_model(x); });
        case Type::UInt32Array: return list(v.get_uint32_array(), [](auto x) { return int_model(x); });
        case Type::UInt64Array: return list(v.get_uint64_array(), [](auto x) { return int_model(x); });
        case Type::Float32Array: return list(v.get_float32_array(), [](float x) { return float_model(x); });
        case Type::Float64Array: return list(v.get_float64_array(), [](double x) { return float_model(x); });
        case Type::StringArray: return list(v.get_string_array(), units_model);
        case Type::NodeArray:
            return list(v.get_node_array(), [&naming](const Ptr& n) { return name_model(naming.get_name(n)); });
        case Type::EnumArray: return list(v.get_enum_value_names(), enum_name);
    }
    return value_model("none", "null");
}

std::string kw_model(const std::string& name, const std::string& value) { return json_list({json_text(name), value}); }

std::vector<std::string> kwargs_model(const Kwargs& kw, const AutoNamingContext& naming) {
    std::vector<std::string> out;
    for (const auto& [name, value] : kw) out.push_back(kw_model(name, model_of_value(value, naming)));
    return out;
}

std::vector<std::string> context_model(const ImageHistoryNode& node, const AutoNamingContext& naming) {
    std::vector<std::string> out;
    const auto c = node.context();
    if (!c) return out;
    const auto yes = value_model("bool", "true");
    if (c->mask()) {
        out.push_back(kw_model("mask", name_model(naming.get_name(c->mask()))));
        if (c->is_mask_reversed()) out.push_back(kw_model("mask_reversed", yes));
    }
    if (c->selection_type() != SelectionType::NONE) {
        const char* shape = c->selection_type() == SelectionType::BOX ? "BOX" : "ELLIPSE";
        const std::string qualified = std::string("lumivex.SelectionType.") + shape;
        out.push_back(kw_model("selection", value_model("attr", json_text(qualified))));
        const auto r = c->selection_rect();
        const auto corners = json_list({int_model(r.left), int_model(r.top), int_model(r.right), int_model(r.bottom)});
        out.push_back(kw_model("selection_rect", value_model("list", corners)));
        if (c->is_selection_reversed()) out.push_back(kw_model("selection_reversed", yes));
        if (c->selection_blur() > 0) out.push_back(kw_model("selection_blur", float_model(c->selection_blur())));
    }
    return out;
}

std::string path_model(const std::filesystem::path& path) {
    return units_model(lumivex::text::utf8_to_utf16(path.native()));
}

std::string source_model(const Ptr& source, const AutoNamingContext& naming) {
    if (const auto open = source->asOpenImageNode()) return path_model(open->input_file());
    return name_model(naming.get_name(source));
}

std::string call_model(const std::string& method, const std::vector<std::string>& args,
                       const std::vector<std::string>& kwargs) {
    return "{\"method\": " + json_text(method) + ", \"args\": " + json_list(args) +
           ", \"kwargs\": " + json_list(kwargs) + "}";
}

std::string rc_astro_comment_bytes(const ImageHistoryNode& node) {
    std::string out = "RC-Astro ";
    for (const char16_t u : node.get_param("rc_astro_version").get_string()) {
        const auto b = static_cast<unsigned char>(u & 0xFF);
        out += (b == '\r' || b == '\n') ? ' ' : static_cast<char>(b);
    }
    return out;
}

// The statement's expected structure, or "" for a node that writes none.
std::string model_of(const Ptr& node, AutoNamingContext& naming) {
    std::vector<std::string> targets;
    for (const auto& t : naming.get_response_names(node)) targets.push_back(json_text(t));
    std::string scope;
    std::vector<std::string> args;
    std::vector<std::string> kwargs = kwargs_model(given(*node).kwargs, naming);
    std::vector<std::string> chain;
    std::string comment = "null";
    bool with_context = true;

    switch (node->type()) {
        case ImageHistoryNode::Type::OpenImage: {
            scope = "lumivex.io.";
            const auto open = node->asOpenImageNode();
            args.push_back(path_model(open->input_file()));
            if (!open->digest().empty()) comment = hex_bytes(open->digest());
            break;
        }
        case ImageHistoryNode::Type::GenerateImage:
        case ImageHistoryNode::Type::OnMemoryData: scope = "lumivex."; break;
        case ImageHistoryNode::Type::InplaceProcessing: {
            scope = "lumivex.processing.";
            const std::string root = naming.get_name(node->asInplaceProcessingNode()->inplace_root());
            targets = {json_text(root)};
            args.push_back(name_model(root));
            break;
        }
        case ImageHistoryNode::Type::UnaryProcessing:
        case ImageHistoryNode::Type::BinaryProcessing:
        case ImageHistoryNode::Type::TernaryProcessing:
            scope = "lumivex.processing.";
            for (const auto& s : node->depends()) args.push_back(name_model(naming.get_name(s)));
            if (node->isUnaryProcessingNode() && node->has_param("rc_astro_version") &&
                (node->name() == "rc_astro_bxt" || node->name() == "rc_astro_nxt" || node->name() == "rc_astro_sxt"))
                comment = hex_bytes(rc_astro_comment_bytes(*node));
            break;
        case ImageHistoryNode::Type::StackProcessing: {
            scope = "lumivex.stacking.";
            with_context = false;
            const auto stack = node->asStackProcessingNode();
            const auto& entries = stack->entries();
            const auto& entry_kw = given(*node).entry_kwargs;
            const auto entry_kwargs = [&](std::size_t i) {
                return i < entry_kw.size() ? kwargs_model(entry_kw[i], naming) : std::vector<std::string>();
            };
            if (stack->style() == Style::SourceList) {
                kwargs.clear();
                std::vector<std::string> list;
                for (const auto& e : entries) {
                    if (e.source) list.push_back(source_model(e.source, naming));
                }
                args.push_back(value_model("list", json_list(list)));
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    if (!entries[i].source) chain.push_back(call_model(entries[i].text, {}, entry_kwargs(i)));
                }
            } else {
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    std::vector<std::string> entry_args;
                    if (entries[i].source) entry_args.push_back(source_model(entries[i].source, naming));
                    chain.push_back(call_model(entries[i].text, entry_args, entry_kwargs(i)));
                }
            }
            break;
        }
        case ImageHistoryNode::Type::TupleSelection: return {};
    }
    if (with_context) {
        const auto cx = context_model(*node, naming);
        kwargs.insert(kwargs.end(), cx.begin(), cx.end());
    }
    return "{\"targets\": " + json_list(targets) + ", \"func\": " + json_text(scope + node->name()) +
           ", \"args\": " + json_list(args) + ", \"kwargs\": " + json_list(kwargs) +
           ", \"chain\": " + json_list(chain) + ", \"comment\": " + comment + "}";
}

// ---- corpus -----------------------------------------------------------------

Ptr gen(const std::string& name, Kwargs kw = {}, ImageHistoryNode::ContextPtr cx = nullptr) {
    auto p = params_of(kw);
    return remember(std::make_shared<lumivex::GenerateImageNode>(name, p, std::move(cx)), std::move(kw));
}
std::shared_ptr<lumivex::OpenImageNode> opened(const std::string& path, const std::string& digest = {},
                                               const std::string& name = "open", Kwargs kw = {},
                                               ImageHistoryNode::ContextPtr cx = nullptr) {
    auto p = params_of(kw);
    auto node = remember(std::make_shared<lumivex::OpenImageNode>(name, path, p, std::move(cx)), std::move(kw));
    node->set_digest(digest);
    return node;
}
Ptr unary(const std::string& name, const Ptr& s, Kwargs kw = {}, ImageHistoryNode::ContextPtr cx = nullptr) {
    auto p = params_of(kw);
    return remember(std::make_shared<lumivex::UnaryProcessingNode>(name, s, p, std::move(cx)), std::move(kw));
}
Ptr binary(const std::string& name, const Ptr& a, const Ptr& b, Kwargs kw = {},
           ImageHistoryNode::ContextPtr cx = nullptr) {
    auto p = params_of(kw);
    return remember(std::make_shared<lumivex::BinaryProcessingNode>(name, a, b, p, std::move(cx)), std::move(kw));
}
Ptr ternary(const std::string& name, const Ptr& a, const Ptr& b, const Ptr& c, Kwargs kw = {},
            ImageHistoryNode::ContextPtr cx = nullptr) {
    auto p = params_of(kw);
    return remember(std::make_shared<lumivex::TernaryProcessingNode>(name, a, b, c, p, std::move(cx)), std::move(kw));
}
Ptr inplace(const std::string& name, const Ptr& s, Kwargs kw = {}, ImageHistoryNode::ContextPtr cx = nullptr) {
    auto p = params_of(kw);
    return remember(std::make_shared<lumivex::InplaceProcessingNode>(name, s, p, std::move(cx)), std::move(kw));
}
Ptr on_memory(const std::string& name, Kwargs kw = {}, ImageHistoryNode::ContextPtr cx = nullptr) {
    auto p = params_of(kw);
    return remember(std::make_shared<lumivex::OnMemoryDataNode>(name, p, std::move(cx)), std::move(kw));
}
struct Entry {
    Kwargs kw;
    Ptr source;
    std::string text;
};
Ptr stack(const std::string& name, const std::vector<Entry>& entries, Kwargs kw, Style style) {
    std::vector<StackEntry> stack_entries;
    std::vector<Kwargs> entry_kw;
    for (const auto& e : entries) {
        stack_entries.push_back(StackEntry{params_of(e.kw), e.source, e.text});
        entry_kw.push_back(e.kw);
    }
    auto p = params_of(kw);
    return remember(std::make_shared<StackProcessingNode>(name, std::move(stack_entries), p, nullptr, style),
                    std::move(kw), std::move(entry_kw));
}
ImageHistoryNode::ContextPtr mask(const Ptr& m, bool reversed = false) {
    return std::make_shared<ImageProcessingContext>(m, reversed);
}
ImageHistoryNode::ContextPtr box(SelectionType t, lumivex::Rect r, bool reversed = false, double blur = 0) {
    return std::make_shared<ImageProcessingContext>(t, r, reversed, blur);
}

ImageParameterValue shape(PrinterShape s) {
    return ImageParameterValue::from_enum_name(std::string("lumivex.") + kShapeType + "." +
                                               kShapeNames[static_cast<int>(s)]);
}

// Random texts: UTF-16 units drawn from the ranges where the escapes change
// form, with quotes, backslashes and escape look-alikes mixed in.
std::u16string random_units(std::mt19937_64& rng, std::size_t max_length, bool with_zero) {
    static const std::u16string specials = u"\\\"'x0123456789abcdefABCDEFuU #=,()[]";
    std::uniform_int_distribution<std::size_t> length(0, max_length);
    std::uniform_int_distribution<int> pick(0, 9);
    std::u16string out;
    const std::size_t n = length(rng);
    for (std::size_t i = 0; i < n; ++i) {
        char16_t u = 0;
        switch (pick(rng)) {
            case 0: u = static_cast<char16_t>(rng() % 0x20); break;
            case 1: u = static_cast<char16_t>(0x7F + rng() % 0x81); break;  // 0x7F..0xFF
            case 2: u = static_cast<char16_t>(0x100 + rng() % 0xFF00); break;
            case 3:  // a surrogate pair, or a lone surrogate
                out.push_back(static_cast<char16_t>(0xD800 + rng() % 0x400));
                u = rng() % 4 ? static_cast<char16_t>(0xDC00 + rng() % 0x400) : u'a';
                break;
            case 4:
            case 5:
            case 6: u = specials[rng() % specials.size()]; break;
            default: u = static_cast<char16_t>(0x20 + rng() % 0x5F); break;
        }
        if (u == 0 && !with_zero) u = u'0';
        out.push_back(u);
    }
    return out;
}

// A path made of random code points (UTF-8), with separators of both kinds.
std::string random_path(std::mt19937_64& rng) {
    std::u16string units = random_units(rng, 24, false);
    for (auto& u : units) {
        if (u >= 0xD800 && u <= 0xDFFF) u = u'_';  // paths are UTF-8: no lone surrogates
        if (rng() % 5 == 0) u = rng() % 2 ? u'\\' : u'/';
    }
    if (rng() % 3 == 0) units += u"\U0001F30C";
    return lumivex::text::utf16_to_utf8(units);
}

double random_double(std::mt19937_64& rng) {
    switch (rng() % 8) {
        case 0: return std::numeric_limits<double>::infinity();
        case 1: return -std::numeric_limits<double>::infinity();
        case 2: return std::numeric_limits<double>::quiet_NaN();
        case 3: return std::numeric_limits<double>::denorm_min() * static_cast<double>(rng() % 1000);
        case 4: return -0.0;
        case 5: return static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000);
        default: {
            double d;
            const std::uint64_t bits = rng();
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
    }
}

// A float32 value: random doubles out of the float range are the infinities
// they would round to (the conversion itself is undefined there).
float random_float(std::mt19937_64& rng) {
    const double d = random_double(rng);
    if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

ImageParameterValue random_value(std::mt19937_64& rng, const std::vector<Ptr>& nodes) {
    const auto n = [&rng](std::size_t k) { return static_cast<std::size_t>(rng() % (k + 1)); };
    switch (rng() % 21) {
        case 0: return ImageParameterValue();
        case 1: return ImageParameterValue(rng() % 2 == 0);
        case 2: return ImageParameterValue(static_cast<std::int32_t>(rng()));
        case 3: return ImageParameterValue(static_cast<std::int64_t>(rng()));
        case 4: return ImageParameterValue(static_cast<std::uint32_t>(rng()));
        case 5: return ImageParameterValue(static_cast<std::uint64_t>(rng()));
        case 6: return ImageParameterValue(random_float(rng));
        case 7: return ImageParameterValue(random_double(rng));
        case 8: return ImageParameterValue(random_units(rng, 12, true));
        case 9: return ImageParameterValue(nodes[rng() % nodes.size()]);
        case 10: return shape(static_cast<PrinterShape>(rng() % 3));
        case 11: {
            std::vector<bool> v(n(4));
            for (std::size_t i = 0; i < v.size(); ++i) v[i] = rng() % 2;
            return ImageParameterValue(v);
        }
        case 12: {
            std::vector<std::int32_t> v(n(4));
            for (auto& x : v) x = static_cast<std::int32_t>(rng());
            return ImageParameterValue(v);
        }
        case 13: {
            std::vector<std::int64_t> v(n(4));
            for (auto& x : v) x = static_cast<std::int64_t>(rng());
            return ImageParameterValue(v);
        }
        case 14: {
            std::vector<std::uint32_t> v(n(4));
            for (auto& x : v) x = static_cast<std::uint32_t>(rng());
            return ImageParameterValue(v);
        }
        case 15: {
            std::vector<std::uint64_t> v(n(4));
            for (auto& x : v) x = rng();
            return ImageParameterValue(v);
        }
        case 16: {
            std::vector<float> v(n(4));
            for (auto& x : v) x = random_float(rng);
            return ImageParameterValue(v);
        }
        case 17: {
            std::vector<double> v(n(4));
            for (auto& x : v) x = random_double(rng);
            return ImageParameterValue(v);
        }
        case 18: {
            std::vector<std::u16string> v(n(3));
            for (auto& x : v) x = random_units(rng, 6, true);
            return ImageParameterValue(v);
        }
        case 19: {
            ImageParameterValue::NodeVector v(n(3));
            for (auto& x : v) x = nodes[rng() % nodes.size()];
            return ImageParameterValue(v);
        }
        default: {
            std::string names = "[";
            const std::size_t k = 1 + rng() % 3;
            for (std::size_t i = 0; i < k; ++i)
                names += std::string(i ? ", " : "") + "lumivex." + kShapeType + "." + kShapeNames[rng() % 3];
            return ImageParameterValue::from_enum_names(names + "]");
        }
    }
}

struct Case {
    std::string name;
    Ptr head;
};

std::vector<Case> corpus(std::uint64_t seed) {
    std::vector<Case> cases;
    const auto add = [&cases](std::string name, Ptr head) { cases.push_back({std::move(name), std::move(head)}); };
    const std::string sha1 = "sha1:a9993e364706816aba3e25717850c26c9cd0d89d";

    add("open", opened("/data/m31.fit", sha1));
    add("open_named_with_context",
        opened("C:\\raw\\a \"b\" \xC3\xA9\t.cr2", {}, "import_raw", {{"iso", 800}, {"debayer", true}},
               box(SelectionType::BOX, {-1, 2, 3, 4}, true, 2)));
    add("open_escape_lookalikes", opened("D:\\x64\\u00ff\\U0001f600\\xg1\\u12\\"));
    add("generate_plain", gen("Image"));
    add("generate_context_only", gen("Image", {}, box(SelectionType::ELLIPSE, {0, 0, 100, 50})));
    add("on_memory", on_memory("clipboard", {{"format", "dib"}}, mask(gen("Mask"), true)));
    {
        const Ptr stretched = unary("stretch", gen("Image", {{"width", 640}, {"height", 480}, {"planes", 3}}));
        const Ptr cropped = inplace("crop", stretched, {{"left", 5}}, box(SelectionType::BOX, {0, 0, 9, 9}));
        add("inplace_chain", unary("blur", inplace("flip", cropped), {{"sigma", 1.5}}));
    }
    {
        const Ptr file = opened("/d/a.fit");
        add("binary_two_branches", binary("subtract", unary("dark", file), unary("flat", file), {{"offset", 100}}));
    }
    add("ternary", ternary("compose", gen("R"), gen("G"), gen("B"),
                           {{"weights", ImageParameterValue(std::vector<double>{0.5, 1.0, 2.0})}}, mask(gen("M"))));
    add("stack_method_chain", stack("stack",
                                    {{{}, opened("/s/1.fit"), "add"},
                                     {{{"weight", 0.5}}, opened("C:\\s\\2.fit"), "add"},
                                     {{}, unary("calibrate", gen("Image")), "add"},
                                     {{{"sigma", 3.0}, {"iterations", 2}}, nullptr, "reject"},
                                     {{}, nullptr, "finish"}},
                                    {{"method", "median"}}, Style::MethodChain));
    add("stack_source_list", stack("integrate",
                                   {{{}, opened("/s/A.fit"), "add"},
                                    {{{"w", 2}}, gen("B"), "add"},
                                    {{{"k", 1}}, nullptr, "c"},
                                    {{}, nullptr, "d"}},
                                   {{"ignored", 1}}, Style::SourceList));
    add("stack_empty_chain", stack("stack", {}, {}, Style::MethodChain));
    add("stack_empty_list", stack("stack", {}, {}, Style::SourceList));
    {
        const Ptr split = unary("split", gen("Image"));
        split->as_tupled(3);
        add("tuple", binary("combine", std::make_shared<lumivex::TupleSelectionNode>(split, 0),
                            std::make_shared<lumivex::TupleSelectionNode>(split, 2)));
    }
    add("rc_astro", unary("rc_astro_nxt", gen("Image"), {{"rc_astro_version", u"2.1\r\nAI4 \u00e9\u0101"}}));
    add("external_edit", unary("stretch", opened("/d/e.fit"))->content_changed(nullptr));
    {
        const Ptr stretched = unary("stretch", opened("/d/missing.fit"));
        stretched->set_snapshot(opened("/d/saved.fit", "sha256:" + std::string(64, 'b')));
        const Ptr image = gen("Image");
        image->set_payload_digest(sha1);
        add("saved_file_and_payloads", binary("blend", unary("blur", stretched), image));
    }

    // Random steps: one-source steps with random parameters and contexts,
    // random paths, and RC-Astro versions of random units.
    std::mt19937_64 rng(seed);
    for (int k = 0; k < 40; ++k) {
        const std::string path = random_path(rng);
        const std::string digest = rng() % 2 ? sha1 : std::string();
        std::vector<Ptr> pool{gen("Dark"), opened(path, digest)};
        Ptr head = pool[rng() % pool.size()];
        for (int step = 0; step < 3; ++step) {
            Kwargs kw;
            const std::size_t count = rng() % 6;
            for (std::size_t i = 0; i < count; ++i) {
                std::string name = "p";
                name += std::to_string(i);
                kw.emplace_back(std::move(name), random_value(rng, pool));
            }
            ImageHistoryNode::ContextPtr cx;
            if (rng() % 3 == 0) {
                const Ptr& m = pool[rng() % pool.size()];
                cx = mask(m, rng() % 2);
            }
            if (rng() % 3 == 0) {
                const auto t = rng() % 2 ? SelectionType::BOX : SelectionType::ELLIPSE;
                const lumivex::Rect r{static_cast<int>(rng()), static_cast<int>(rng()), static_cast<int>(rng()),
                                      static_cast<int>(rng())};
                const double blur = rng() % 2 ? 0 : random_double(rng);
                if (cx)
                    cx->set_selection(t, r, rng() % 2, blur);
                else
                    cx = box(t, r, rng() % 2, blur);
            }
            if (rng() % 4 == 0) {
                // The comment keeps each unit's low byte; a zero byte would
                // not be Python source.
                std::u16string version = random_units(rng, 10, false);
                for (auto& u : version) {
                    if ((u & 0xFF) == 0) u = static_cast<char16_t>(u | 1);
                }
                kw.emplace_back("rc_astro_version", ImageParameterValue(version));
            }
            const char* names[] = {"rc_astro_bxt", "rc_astro_nxt", "rc_astro_sxt", "stretch"};
            head = rng() % 5 == 0 ? inplace("crop", head, std::move(kw), cx)
                                  : unary(names[rng() % 4], head, std::move(kw), cx);
            pool.push_back(head);
        }
        add("random_" + std::to_string(k), head);
    }
    return cases;
}

int print_statements(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        auto nodes = c.head->serialize(ImageHistoryNode::SerializeMode::Script);
        if (nodes.size() >= 2 && nodes.back().get() == nodes[nodes.size() - 2]->snapshot().get()) nodes.pop_back();
        AutoNamingContext naming;
        std::vector<std::string> lines;
        for (const auto& n : nodes) {
            const std::string statement = n->as_script(naming);
            lines.push_back(statement);
            std::cout << "{\"case\": " << json_text(c.name) << ", \"hex\": " << hex_bytes(statement)
                      << ", \"model\": " << model_of(n, naming) << "}\n";
            if (!n->payload_digest().empty()) {
                const std::string payload = "# payload:" + n->payload_digest();
                lines.push_back(payload);
                std::cout << "{\"case\": " << json_text(c.name) << ", \"hex\": " << hex_bytes(payload)
                          << ", \"model\": {\"payload\": " << hex_bytes(n->payload_digest()) << "}}\n";
            }
        }
        // The corpus is what the script writer itself produces.
        if (lines != lumivex::history_script_lines(c.head)) {
            std::cerr << "case " << c.name << ": lines differ from history_script_lines\n";
            return 1;
        }
    }
    return 0;
}

int print_cards(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        lumivex::FITSHistoryGenerator cards(lumivex::FITSHistoryGenerator::FITS_CARD);
        lumivex::FITSHistoryGenerator raw(lumivex::FITSHistoryGenerator::RAW);
        if (!cards.build(c.head) || !raw.build(c.head)) {
            std::cerr << "case " << c.name << ": build failed\n";
            return 1;
        }
        std::vector<std::string> card_hex, raw_hex;
        for (const auto& line : cards.histories()) card_hex.push_back(hex_bytes(line));
        for (const auto& line : raw.histories()) raw_hex.push_back(hex_bytes(line));
        std::cout << "{\"case\": " << json_text(c.name) << ", \"id\": " << json_text(c.head->uuid())
                  << ", \"cards\": " << json_list(card_hex) << ", \"raw\": " << json_list(raw_hex) << "}\n";
    }
    return 0;
}

// Histories recorded by CImage: construction, a copy and a chain of
// conversions through every type and level; each written as its block.
int print_recorded() {
    const auto manager = CVmManager::Create();
    const ImageDataType types[] = {DataTypeInt8, DataTypeInt16, DataTypeInt32, DataTypeReal32, DataTypeReal64};
    const ImageChangeBitsLevel levels[] = {ImageChangeBitsLevel::Raw,    ImageChangeBitsLevel::Auto,
                                           ImageChangeBitsLevel::Cooked, ImageChangeBitsLevel::CookedGmm,
                                           ImageChangeBitsLevel::MinMax, static_cast<ImageChangeBitsLevel>(7)};
    int failures = 0;
    std::vector<Case> cases;
    for (const int planes : {1, 3}) {
        for (const ImageDataType from : types) {
            CImage image(manager, from, 5, 4, planes, 1.0, 0.0, true);
            image.SetDefaultLevel();
            cases.push_back({"new_" + std::to_string(int(from)) + "_" + std::to_string(planes), image.HistoryNode()});
            for (const ImageDataType to : types) {
                for (const ImageChangeBitsLevel level : levels) {
                    for (const bool is_signed : {true, false}) {
                        CImage copy(image);
                        const std::string name = "change_" + std::to_string(int(from)) + "_" + std::to_string(int(to)) +
                                                 "_" + std::to_string(int(level)) + (is_signed ? "s" : "u") + "_" +
                                                 std::to_string(planes);
                        if (!copy.ChangeBits(to, is_signed, level)) {
                            std::cerr << name << ": conversion failed\n";
                            ++failures;
                            continue;
                        }
                        CImage converted;
                        if (!converted.ChangeBits(&copy, from, true, level)) {
                            std::cerr << name << ": conversion back failed\n";
                            ++failures;
                            continue;
                        }
                        cases.push_back({name, converted.HistoryNode()});
                    }
                }
            }
        }
    }
    return print_cards(cases) + failures;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "statements";
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20240611u;

    if (mode == "recorded") return print_recorded();

    auto def = lumivex::EnumManager::define<PrinterShape>(kShapeType);
    for (int i = 0; i < 3; ++i) def->add(kShapeNames[i], static_cast<PrinterShape>(i));

    const auto cases = corpus(seed);
    if (mode == "statements") return print_statements(cases);
    if (mode == "cards") return print_cards(cases);
    std::cerr << "usage: history_script_printer statements|cards [seed] | recorded\n";
    return 2;
}
