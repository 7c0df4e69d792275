// The selection settings' clipboard record on any bytes, as a paste takes
// them from another process: a record is taken only when it is well formed,
// and a taken record writes back to the very bytes it came from.
#include "lumivex/SelectionEx.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto record = lumivex::DecodeSelectionRecord({data, size});
    if (!record) return 0;
    const lumivex::Rect& r = record->rect;
    if (size != lumivex::SelectionRecord::kSize || r.left >= r.right || r.top >= r.bottom ||
        (record->shape != 0 && record->shape != 1) || (record->reversed != 0 && record->reversed != 1) ||
        !std::isfinite(record->blur))
        std::abort();
    const auto bytes = lumivex::EncodeSelectionRecord(*record);
    if (std::memcmp(bytes.data(), data, size) != 0) std::abort();
    return 0;
}
