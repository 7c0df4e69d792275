// Snapshots of images in a work folder: the current pixels saved as
// "<head node id>.fits" through the registered operation "save_fits" and
// attached to the history head as its snapshot, so that replays can start
// from the file instead of recomputing the steps before it.
//
// Node ids come from histories read from files and scripts, so an id names
// a file only when it is a canonical lower-case UUID (8-4-4-4-12 hex
// digits); any other id registers, writes and deletes nothing. Files are
// deleted one by one (a regular file, or a link itself), never a folder and
// never through a link. The folder must exist; it is not created. No locks.
#pragma once

#include "qorimg/Export.h"

#include <filesystem>
#include <map>
#include <string>

class CZylImage;

namespace lumivex {

class QORIMG_EXPORT ImageSnapshotRegistry {
public:
    explicit ImageSnapshotRegistry(std::filesystem::path folder);
    ImageSnapshotRegistry(const ImageSnapshotRegistry&) = default;
    ImageSnapshotRegistry& operator=(const ImageSnapshotRegistry&) = default;
    // Deletes no file.
    virtual ~ImageSnapshotRegistry();

    virtual void RegisterImage(CZylImage* image);
    virtual void UnregisterImage(CZylImage* image);
    // Deletes every snapshot file that is there and forgets every entry.
    void Cleanup();

    const std::filesystem::path& folder() const noexcept { return folder_; }
    const std::map<std::string, std::filesystem::path>& snapshots() const noexcept { return snapshots_; }

    // A canonical lower-case UUID text.
    static bool IsSnapshotKey(const std::string& id);

private:
    std::filesystem::path folder_;
    std::map<std::string, std::filesystem::path> snapshots_;
};

}  // namespace lumivex
