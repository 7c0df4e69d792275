/*
 * Gives each file-open type its route and asks the registry whether the thumbnail dialog is wanted
 * for it.
 */
#include "qorthm/FileOpenRoute.h"

#include "qorreg/Registry.h"

namespace lumivex::thm {

FileOpenRoute GetFileOpenRoute(int type) {
    switch (type) {
        case FileOpenType::kReference: return {"ThumbnailDialog_Ref", 0, 0, 0};
        case FileOpenType::kOpenAsType: return {"ThumbnailDialog_Open", 1, 1, 0};
        case FileOpenType::kPhotoCd: return {nullptr, 0, 0, 13};
        case FileOpenType::kUnsignedFits: return {nullptr, 0, 0, 12};
        case FileOpenType::kByteImage: return {nullptr, 0, 0, 14};
        default: return {"ThumbnailDialog_Open", 0, 0, 0};
    }
}

int WantsThumbnailDialog(int type) {
    const FileOpenRoute route = GetFileOpenRoute(type);
    // A route without a setting name gives 0 without asking the registry.
    if (!route.setting) return 0;
    // Wanted unless the registry holds something else.
    int wanted = 1;
    CRegistry::Read("General", route.setting, 1, &wanted, CRegistry::TYPE_BOOL);
    return wanted ? 1 : 0;
}

}  // namespace lumivex::thm
