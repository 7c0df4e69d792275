// The 16 custom colours of the colour picker, kept in the settings section
// "Color" as "CustomColor" followed by letter i of "ABCDEFGHIJKLNMOP" for
// colour i: colours 12 and 13 (from 0) use N and M in that order, as the
// program has always stored them. Each is in the store's "%06lX" colour
// form, white when missing. Colours are 0x00BBGGRR.
#pragma once

#include "qordcm_core/Export.h"

#include "platform/WinTypes.h"

#include <array>
#include <string>

namespace lumivex {

class QORDCM_CORE_EXPORT CustomColours {
public:
    static constexpr int kCount = 16;
    static constexpr const char* kSection = "Color";
    static constexpr const char* kLetters = "ABCDEFGHIJKLNMOP";
    static constexpr Colour kDefault = 0xFFFFFF;

    // "CustomColor" and the letter of colour i (0 to 15).
    static std::string ValueName(int index);
    static std::array<Colour, kCount> Read();
    // False when the section cannot be written.
    [[nodiscard]] static bool Write(const std::array<Colour, kCount>& colours);
};

}  // namespace lumivex
