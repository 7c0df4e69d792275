// The channel palette's level memory of a document: for the image (group
// 0) and the mask (group 1) the display levels of planes 0 to 2 from before
// the first level button pressed, with a backup copy that a preview dialog
// saves and puts back around its work. It lives in the document and dies
// with it.
#pragma once

#include "lumivex_document_core/Export.h"

class CZylImage;

namespace lumivex {

class LUMIVEX_DOCUMENT_CORE_EXPORT PaletteLevelMemory {
public:
    static constexpr int kGroups = 2;
    static constexpr int kPlanes = 3;

    PaletteLevelMemory() { Reset(); }

    // Both groups and their backups empty: minima 0, maxima 1.
    void Reset();
    // The display levels of the source's planes (up to three); the flag is
    // not touched. A group out of range or a null source does nothing.
    void Save(int group, const CZylImage* source);
    bool Has(int group) const noexcept { return Valid(group) && set_[group]; }
    void SetHas(int group, bool on) noexcept {
        if (Valid(group)) set_[group] = on;
    }
    // Puts the group's levels on each plane of the image (up to three).
    void Restore(int group, CZylImage* image) const;
    void Backup();
    void RestoreBackup();

    double Min(int group, int plane) const noexcept { return min_[group][plane]; }
    double Max(int group, int plane) const noexcept { return max_[group][plane]; }

private:
    static bool Valid(int group) noexcept { return group >= 0 && group < kGroups; }
    bool set_[kGroups] = {};
    double min_[kGroups][kPlanes] = {};
    double max_[kGroups][kPlanes] = {};
    bool backupSet_[kGroups] = {};
    double backupMin_[kGroups][kPlanes] = {};
    double backupMax_[kGroups][kPlanes] = {};
};

}  // namespace lumivex
