// Helpers shared by the sources of qordib.
#pragma once

#include "qordib/DibTypes.h"

#include <cstdint>

namespace lumivex::dib::detail {

// A new zero-filled uncompressed 24-bit bitmap of width x |height| rows whose
// header carries `height` as it is (its sign gives the row order); null when
// the memory cannot be had or the size cannot be stated in biSizeImage.
HDIB NewDib24(std::int64_t width, std::int32_t height) noexcept;

}  // namespace lumivex::dib::detail
