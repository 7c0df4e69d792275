/*
 * Remembers the minimum and maximum level of each plane per group and puts them back on an image.
 * Save and Restore move levels between an image and the working arrays, while Backup and
 * RestoreBackup copy those arrays to and from a second set. RestoreBackup therefore returns what
 * the last Backup or Reset left there. The document methods at the end choose which image takes
 * part.
 */
#include "lumivex/PaletteLevelMemory.h"

#include "lumivex/LumivexDoc.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cstddef>

namespace lumivex {

namespace {

// The smallest of the four counts keeps every plane index inside both the image's level lists and
// the arrays here.
int LevelPlanes(const CZylImage& image) {
    return std::min({image.GetPlanes(), PaletteLevelMemory::kPlanes, static_cast<int>(image.GetLevelMin().size()),
                     static_cast<int>(image.GetLevelMax().size())});
}

}  // namespace

void PaletteLevelMemory::Reset() {
    for (int g = 0; g < kGroups; ++g) {
        set_[g] = backupSet_[g] = false;
        for (int p = 0; p < kPlanes; ++p) {
            min_[g][p] = backupMin_[g][p] = 0.0;
            max_[g][p] = backupMax_[g][p] = 1.0;
        }
    }
}

void PaletteLevelMemory::Save(int group, const CZylImage* source) {
    if (!Valid(group) || !source || source->IsEmpty()) return;
    for (int p = 0; p < LevelPlanes(*source); ++p) {
        min_[group][p] = source->GetLevelMin(p);
        max_[group][p] = source->GetLevelMax(p);
    }
}

void PaletteLevelMemory::Restore(int group, CZylImage* image) const {
    if (!Valid(group) || !image || image->IsEmpty()) return;
    // Planes that were not saved since a Reset get the range 0 to 1.
    for (int p = 0; p < LevelPlanes(*image); ++p) (void)image->SetLevel(p, min_[group][p], max_[group][p]);
}

void PaletteLevelMemory::Backup() {
    std::copy(std::begin(set_), std::end(set_), std::begin(backupSet_));
    // The rows of the array lie next to each other, so one copy covers all groups and planes.
    std::copy(&min_[0][0], &min_[0][0] + kGroups * kPlanes, &backupMin_[0][0]);
    std::copy(&max_[0][0], &max_[0][0] + kGroups * kPlanes, &backupMax_[0][0]);
}

void PaletteLevelMemory::RestoreBackup() {
    std::copy(std::begin(backupSet_), std::end(backupSet_), std::begin(set_));
    std::copy(&backupMin_[0][0], &backupMin_[0][0] + kGroups * kPlanes, &min_[0][0]);
    std::copy(&backupMax_[0][0], &backupMax_[0][0] + kGroups * kPlanes, &max_[0][0]);
}

}  // namespace lumivex

void CLumivexDoc::SaveLevelMemory(int group, bool preview) {
    ImagePtr undo;
    const ImagePtr shown = GetDisplayImages(undo);
    // Group 0 in a preview is read from the undo image. If that is null or empty, the shown image
    // is used.
    const bool fromPreview = group == 0 && preview && undo && !undo->IsEmpty();
    m_LevelMemory.Save(group, fromPreview ? undo.get() : shown.get());
}

void CLumivexDoc::RestoreLevelMemory(int group, bool preview) {
    ImagePtr undo;
    const ImagePtr shown = GetDisplayImages(undo);
    m_LevelMemory.Restore(group, shown.get());
    // The undo image gets the same levels, because SaveLevelMemory reads group 0 from it during a
    // preview.
    if (group == 0 && preview && undo && !undo->IsEmpty()) m_LevelMemory.Restore(0, undo.get());
}
