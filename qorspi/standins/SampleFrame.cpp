/*
 * Ignores its arguments and returns null on every call, so callers must handle null.
 */
#include "standins/SampleFrame.h"

namespace lumivex::spi {

std::shared_ptr<CZylImage> SampleFrame(const std::shared_ptr<CVmManager>&, const std::filesystem::path&, int,
                                       const lumivex::Rect&) {
    return nullptr;
}

}  // namespace lumivex::spi
