/*
 * Defines the unary process "auto_level_adjustment", which sets each plane's level to that plane's
 * own minimum and maximum, so that the path-based ReadFile can run it by name through
 * execute_unary.
 */
#include "qorios/AutoLevelStandIn.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

namespace lumivex {

bool RegisterAutoLevelStandIn() {
    auto& registry = ImageProcSpecificationManager::Instance();
    // An existing definition wins: a second call returns false and leaves the registry as it was.
    if (registry.is_defined("auto_level_adjustment")) return false;
    registry.add_unary(
        "auto_level_adjustment", ImageProcParameterSet{},
        [](CZylImage* image, const ImageParameters&, ImageProcExecuteContext*) {
            if (!image || image->IsEmpty()) return ImageProcExecResult::UnexpectedImage;
            try {
                for (int p = 0; p < image->GetPlanes(); ++p) {
                    const auto [lo, hi] = image->GetMinMax(p);
                    image->SetLevel(p, lo, hi);
                }
            } catch (const std::bad_alloc&) {
                return ImageProcExecResult::MemoryError;
            }
            return ImageProcExecResult::Success;
        },
        ImageProcSpecificationManager::EditMode::Instant);
    return true;
}

}  // namespace lumivex
