/*
 * Loads and stores a fixed set of colours in the registry, one value per colour, named by a letter
 * from kLetters.
 */
#include "qordcm/CustomColours.h"

#include "qorreg/Registry.h"

namespace lumivex {

std::string CustomColours::ValueName(int index) { return std::string("CustomColor") + kLetters[index]; }

std::array<Colour, CustomColours::kCount> CustomColours::Read() {
    std::array<Colour, kCount> out{};
    for (int i = 0; i < kCount; ++i) CRegistry::Read(kSection, ValueName(i), kDefault, &out[i]);
    return out;
}

bool CustomColours::Write(const std::array<Colour, kCount>& colours) {
    bool ok = true;
    // The write stands before the && so that a failure does not skip later colours.
    for (int i = 0; i < kCount; ++i) ok = CRegistry::Write(kSection, ValueName(i), colours[i]) != 0 && ok;
    return ok;
}

}  // namespace lumivex
