// Texts and small helpers that the engine's sources share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CImgRawDevCompositImgInfo;

namespace lumivex::rawdev {

// Log texts name images by the low 32 bits of their address.
inline unsigned LowBits(const void* p) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFFFFFu);
}

// The display text of a composite method ("不明" outside 0 to 7).
std::string MethodText(std::int32_t method);

// A composite output record after its Init.
std::shared_ptr<CImgRawDevCompositImgInfo> NewCompositOut();

// The log line of an output left unwritten because the user kept its
// values (`loss`, the question's words) from being clipped into its type.
inline std::string RefusedOutputText(const std::string& caption, const std::string& loss, const std::string& path) {
    return caption + "：" + loss + "があるため保存しませんでした(" + path + ")";
}

}  // namespace lumivex::rawdev
