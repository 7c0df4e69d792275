// The parameter (profile) files on any bytes: keys of the dialogs' "General"
// section and keys spelt by the file itself are read, and a change is
// written and read back, so that a rewrite of any file is exercised too.
#include "FuzzSupport.h"

#include "qordcm/ProfileFile.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = lumivex::fuzz::WriteInput("param.ini", data, size).string();
    namespace profile = lumivex::profile;
    (void)profile::ReadString(path, "General", "FileId", "");
    (void)profile::ReadString(path, "General", "FileVersion", "");
    (void)profile::HasKey(path, "general", "FileOwner");

    // A section and a key as the file spells them: the text of its first
    // "[...]" and the word before the "=" that follows it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string section, key;
    if (const auto open = text.find('['); open != std::string::npos) {
        if (const auto close = text.find(']', open); close != std::string::npos) {
            section = text.substr(open + 1, close - open - 1);
            const auto lineEnd = text.find('\n', close);
            const auto eq = text.find('=', close);
            if (lineEnd != std::string::npos && eq != std::string::npos && eq > lineEnd)
                key = text.substr(lineEnd + 1, eq - lineEnd - 1);
        }
    }
    const std::string value = profile::ReadString(path, section, key, "none");

    if (profile::WriteString(path, section.empty() ? "General" : section, key.empty() ? "FileId" : key, value + "x")) {
        (void)profile::ReadString(path, section, key, "none");
    }
    (void)profile::RemoveSection(path, "General");
    return 0;
}
