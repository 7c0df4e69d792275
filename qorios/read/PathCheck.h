// The file front's refusal of a name it does not open, with the text its
// message gives.
#pragma once

#include "platform/FileNameCheck.h"

#include <string_view>

namespace lumivex::qorios {

inline constexpr const char* kNulInName = "ファイル名にNUL文字が含まれています";
inline constexpr const char* kNotRegularFile = "通常のファイルではありません";

// Why the name is not opened, or null when it may be.
inline const char* PathRefusal(std::string_view path) {
    switch (lumivex::platform::RefusedFileName(path)) {
        case lumivex::platform::FileNameRefusal::EmbeddedNul: return kNulInName;
        case lumivex::platform::FileNameRefusal::NotRegularFile: return kNotRegularFile;
        case lumivex::platform::FileNameRefusal::None: break;
    }
    return nullptr;
}

}  // namespace lumivex::qorios
