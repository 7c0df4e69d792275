// Reads history script lines (one per input line, as hexadecimal bytes) and
// prints, one JSON object per line, how the statement reader takes each
// apart, for the Python check beside it (check_history_reader.py).
//
//   {"accepted": false}
//   {"accepted": true, "variable": ..., "function": <scope + function>,
//    "positional": [...], "keywords": [[name, value text, typed], ...],
//    "methods": [[name, [arg, ...]], ...], "comment": ...}
//
// Texts are printed as hexadecimal bytes. "typed" describes the value the
// keyword is read as: ["int32", "7"], ["int64", ...], ["uint64", ...],
// ["float64", <"%a" of the double>], ["bool", "True"], ["string", <UTF-16
// units as hex>], arrays as ["array:" kind, [element, ...]], ["null"] for
// None, ["dropped"], or ["error"] for a text that no value holds.
#include "qorcim/ImageHistoryScriptStatementReader.h"

#include "platform/CLocaleText.h"
#include "qorcim/ImageParameterValue.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using lumivex::ImageHistoryScriptStatementReader;
using lumivex::ImageParameterValue;
using Type = ImageParameterValue::Type;

std::string hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unhex(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

std::string quoted(const std::string& s) {
    std::string out(1, '"');
    out.append(hex(s)).push_back('"');
    return out;
}

std::string units(const std::u16string& s) {
    std::string out;
    for (const char16_t u : s) out += lumivex::text::format_c("%04x", static_cast<unsigned>(u));
    return out;
}

std::string real(double v) { return lumivex::text::format_c("%a", v); }

template <class T, class F>
std::string array(const char* kind, const std::vector<T>& v, F element) {
    std::string out = std::string("[\"array:") + kind + "\", [";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", \"" : "\"") + element(v[i]) + "\"";
    return out + "]]";
}

std::string typed(const ImageParameterValue& v) {
    switch (v.type()) {
        case Type::Int32: return "[\"int32\", \"" + std::to_string(v.get_int32()) + "\"]";
        case Type::Int64: return "[\"int64\", \"" + std::to_string(v.get_int64()) + "\"]";
        case Type::UInt64: return "[\"uint64\", \"" + std::to_string(v.get_uint64()) + "\"]";
        case Type::Float64: return "[\"float64\", \"" + real(v.get_float64()) + "\"]";
        case Type::Bool: return std::string("[\"bool\", \"") + (v.get_bool() ? "True" : "False") + "\"]";
        case Type::String: return "[\"string\", \"" + units(v.get_string()) + "\"]";
        case Type::Int32Array: return array("int32", v.get_int32_array(), [](auto x) { return std::to_string(x); });
        case Type::Int64Array: return array("int64", v.get_int64_array(), [](auto x) { return std::to_string(x); });
        case Type::UInt64Array: return array("uint64", v.get_uint64_array(), [](auto x) { return std::to_string(x); });
        case Type::Float64Array: return array("float64", v.get_float64_array(), real);
        case Type::BoolArray:
            return array("bool", v.get_bool_array(), [](bool b) { return std::string(b ? "True" : "False"); });
        case Type::StringArray: return array("string", v.get_string_array(), units);
        case Type::Null: return "[\"null\"]";
        default: return "[\"other\"]";
    }
}

}  // namespace

int main() {
    const ImageHistoryScriptStatementReader reader;
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto st = reader.parse_statement(unhex(line));
        if (!st) {
            std::cout << "{\"accepted\": false}\n";
            continue;
        }
        std::string out = "{\"accepted\": true, \"variable\": " + quoted(st->variable) +
                          ", \"function\": " + quoted(st->scope + st->function) + ", \"positional\": [";
        const std::string* positional[] = {&st->first_arg, &st->second_arg, &st->third_arg};
        bool first = true;
        for (const auto* p : positional) {
            if (p->empty()) continue;
            out += (first ? "" : ", ") + quoted(*p);
            first = false;
        }
        out += "], \"keywords\": [";
        for (std::size_t i = 0; i < st->keywords.size(); ++i) {
            const std::string& kw = st->keywords[i];
            const auto eq = kw.find('=');
            std::string name = kw.substr(0, eq), value = kw.substr(eq + 1);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            std::string type;
            try {
                const auto params = reader.parse_keyword_arguments({kw}, {});
                type = params.contains(name) ? typed(params.get(name)) : "[\"dropped\"]";
            } catch (const lumivex::ImageHistoryScriptTextError&) {
                type = "[\"error\"]";
            }
            out += (i ? ", [" : "[") + quoted(name) + ", " + quoted(value) + ", " + type + "]";
        }
        out += "], \"methods\": [";
        for (std::size_t i = 0; i < st->methods.size(); ++i) {
            out += (i ? ", [" : "[") + quoted(st->methods[i].name) + ", [";
            for (std::size_t k = 0; k < st->methods[i].args.size(); ++k) {
                out += (k ? ", " : "") + quoted(st->methods[i].args[k]);
            }
            out += "]]";
        }
        out += "], \"comment\": " + quoted(st->comment) + "}\n";
        std::cout << out;
    }
    return 0;
}
