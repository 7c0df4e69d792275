// The composite folder: the temporary folder of one running instance where
// composites and stacks keep their intermediate images.
//
// Folders live under <base>/Composit and are named by the four-digit year and
// seven digits of (month x 100 + day) x 1000 + i (local time), i from 1 to
// 99999. A folder is published with its lock held: it is made under a
// temporary name, its ".lock" file is locked with flock, and only then is it
// renamed to its composite name, so that another instance's clean-up never
// sees a live folder without a held lock. The lock lasts as long as the
// CompositFolder object that holds its descriptor.
//
// The clean-up touches only names of the composite pattern, removes a folder
// whose ".lock" is missing or free, keeps one whose lock is held, and never
// follows symbolic links. Removals and copies report nothing on failure.
#pragma once

#include "lumivex_frame_core/Export.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace lumivex {

// The folder name of candidate i on the given local date (month 1-12).
LUMIVEX_FRAME_CORE_EXPORT std::string CompositFolderName(int year, int month, int day, int i);
// Whether a file name has the composite pattern: exactly eleven digits.
LUMIVEX_FRAME_CORE_EXPORT bool IsCompositFolderName(const std::string& name);

class LUMIVEX_FRAME_CORE_EXPORT CompositFolder {
public:
    static constexpr int kMaxIndex = 99999;

    CompositFolder() = default;
    CompositFolder(CompositFolder&& other) noexcept;
    CompositFolder& operator=(CompositFolder&& other) noexcept;
    CompositFolder(const CompositFolder&) = delete;
    CompositFolder& operator=(const CompositFolder&) = delete;
    // Releases the lock; the folder stays.
    ~CompositFolder();

    // Makes the first free candidate of the day under base/Composit (created
    // with its parents) and locks it; nothing when the parent cannot be made
    // or no name of the day is free. maxIndex lowers the last candidate
    // tried, for callers that must not wait for 99999 tries.
    static std::optional<CompositFolder> Create(const std::filesystem::path& base, const std::tm& localDate,
                                                int maxIndex = kMaxIndex);
    // Create under the base, and under the fallback base when that fails.
    static std::optional<CompositFolder> CreateWithFallback(const std::filesystem::path& base,
                                                            const std::filesystem::path& fallbackBase,
                                                            const std::tm& localDate, int maxIndex = kMaxIndex);

    const std::filesystem::path& Path() const noexcept { return path_; }
    const std::filesystem::path& Base() const noexcept { return base_; }
    bool IsLocked() const noexcept { return lockFd_ >= 0; }
    // Closes the lock file; the folder stays.
    void Unlock() noexcept;
    // Removes the folder with its contents, then releases the lock.
    void Remove() noexcept;

private:
    std::filesystem::path base_;
    std::filesystem::path path_;
    int lockFd_ = -1;
};

// True when the folder holds nothing but ".lock" files, searched through its
// subfolders (empty subfolders allowed); a symbolic link counts as content.
LUMIVEX_FRAME_CORE_EXPORT bool HoldsOnlyLockFiles(const std::filesystem::path& folder);
// The same, with the files named in ignored counting as absent.
LUMIVEX_FRAME_CORE_EXPORT bool HoldsOnlyLockFiles(const std::filesystem::path& folder,
                                                  const std::set<std::filesystem::path>& ignored);

// Removes every folder of the composite pattern under base/Composit whose
// ".lock" is missing or not held by a running instance; the number removed.
LUMIVEX_FRAME_CORE_EXPORT int CleanupCompositFolders(const std::filesystem::path& base);

// Removes a tree without following symbolic links (a link is removed as a
// link); false when something could not be removed.
LUMIVEX_FRAME_CORE_EXPORT bool RemoveTreeNoFollow(const std::filesystem::path& path) noexcept;
// Copies a folder's contents into target (made when missing), overwriting
// files and skipping symbolic links; false on any failure.
LUMIVEX_FRAME_CORE_EXPORT bool CopyTreeNoFollow(const std::filesystem::path& from,
                                                const std::filesystem::path& target) noexcept;

}  // namespace lumivex
