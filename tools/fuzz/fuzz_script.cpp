// The command-script reader on any text: each line is split into its command
// and parameters, and the parameters are read under the keys the dialogs use
// and under keys taken from the line itself, in every form (text, integer,
// boolean, real, list).
#include "FuzzSupport.h"

#include "qordcm/Script.h"

#include <array>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

namespace {

constexpr std::array<const char*, 8> kKeys{"Mode", "Radius", "File", "List", "a", "", "=", " "};

void ReadAll(const std::string& params, const std::string& key) {
    (void)CScript::Read(params, key);
    (void)CScript::Read(params, key, std::string("def"));
    (void)CScript::Read(params, key, 7, 0);
    (void)CScript::Read(params, key, 7, 1);
    (void)CScript::Read(params, key, 1.5);
    std::vector<std::string> items;
    (void)CScript::Read(params, key, items);
    (void)CScript::Read(params, key, items, 3);
    (void)CScript::find(params, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;

        std::string cmd, params;
        if (!CScript::SplitCmd(line, cmd, params)) continue;
        for (const char* key : kKeys) ReadAll(params, key);
        // Keys as the line spells them: every word before an "=".
        for (std::size_t eq = params.find('='); eq != std::string::npos; eq = params.find('=', eq + 1)) {
            std::size_t word = params.find_last_of(" \t", eq == 0 ? 0 : eq - 1);
            word = word == std::string::npos ? 0 : word + 1;
            if (word < eq) ReadAll(params, params.substr(word, eq - word));
        }
        (void)lumivex::LeadingInt(params);
        (void)lumivex::LeadingReal(params);
    }
    return 0;
}
