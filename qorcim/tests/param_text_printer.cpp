// Writes the script text of parameter values read from standard input, for the
// Python check beside it. One request per line, one answer line per request:
//   f64 <16 hex digits>   a Float64 with these IEEE bits
//   f32 <8 hex digits>    a Float32 with these IEEE bits
//   s16 <hex units>       a String of these UTF-16 units (4 hex digits each)
//   s8 <hex bytes>        a String made from these UTF-8 bytes (no NUL)
// It runs in the environment's locale, as the program does, so a comma-decimal
// locale shows any locale dependence of the number texts.
#include "qorcim/AutoNamingContext.h"
#include "qorcim/ImageParameterValue.h"

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

std::uint64_t hex_number(const std::string& s) { return std::strtoull(s.c_str(), nullptr, 16); }

}  // namespace

int main() {
    std::setlocale(LC_ALL, "");
    lumivex::AutoNamingContext naming;
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto space = line.find(' ');
        const std::string kind = line.substr(0, space);
        const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
        lumivex::ImageParameterValue value;
        if (kind == "f64") {
            value = lumivex::ImageParameterValue(std::bit_cast<double>(hex_number(arg)));
        } else if (kind == "f32") {
            value = lumivex::ImageParameterValue(std::bit_cast<float>(static_cast<std::uint32_t>(hex_number(arg))));
        } else if (kind == "s16") {
            std::u16string units;
            for (std::size_t i = 0; i + 4 <= arg.size(); i += 4)
                units.push_back(static_cast<char16_t>(hex_number(arg.substr(i, 4))));
            value = lumivex::ImageParameterValue(units);
        } else if (kind == "s8") {
            std::string bytes;
            for (std::size_t i = 0; i + 2 <= arg.size(); i += 2)
                bytes.push_back(static_cast<char>(hex_number(arg.substr(i, 2))));
            value = lumivex::ImageParameterValue(bytes.c_str());
        } else {
            std::cerr << "unknown request: " << line << '\n';
            return 2;
        }
        std::cout << value.to_string(naming) << '\n';
    }
    return 0;
}
