// The automatic levels that the self-contained open (CZylImageIO::ReadFile
// returning an image) runs as the operation "auto_level_adjustment", for the
// front's tests, which run without the operation catalogue that registers
// the program's: each plane's display levels become the plane's physical
// minimum and maximum, and the registry records the step in the image's
// history.
#pragma once

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

#include <new>

namespace qoriostest {

// Registers the stand-in when no operation of that name exists yet; true
// when it registered it.
inline bool RegisterAutoLevelStandIn() {
    auto& registry = lumivex::ImageProcSpecificationManager::Instance();
    if (registry.is_defined("auto_level_adjustment")) return false;
    registry.add_unary("auto_level_adjustment", lumivex::ImageProcParameterSet{},
                       lumivex::InplaceFunction(
                           [](CZylImage* image, const lumivex::ImageParameters&, lumivex::ImageProcExecuteContext*) {
                               if (!image || image->IsEmpty()) return lumivex::ImageProcExecResult::UnexpectedImage;
                               try {
                                   for (int p = 0; p < image->GetPlanes(); ++p) {
                                       const auto [lo, hi] = image->GetMinMax(p);
                                       image->SetLevel(p, lo, hi);
                                   }
                               } catch (const std::bad_alloc&) {
                                   return lumivex::ImageProcExecResult::MemoryError;
                               }
                               return lumivex::ImageProcExecResult::Success;
                           }),
                       lumivex::ImageProcSpecificationManager::EditMode::Instant);
    return true;
}

}  // namespace qoriostest
