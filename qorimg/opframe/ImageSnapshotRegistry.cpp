// Snapshot files of images in a work folder.
#include "qorimg/ImageSnapshotRegistry.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageHistoryNodes.h"

#include <system_error>

namespace lumivex {

namespace {

namespace fs = std::filesystem;

// The snapshot file of a key, when the key may name one: a UUID text joined
// to the folder names an entry directly inside it.
bool SnapshotPath(const fs::path& folder, const std::string& key, fs::path* path) {
    if (!ImageSnapshotRegistry::IsSnapshotKey(key)) return false;
    const fs::path joined = folder / (key + ".fits");
    if (joined.parent_path().lexically_normal() != (folder / "").parent_path().lexically_normal()) return false;
    *path = joined;
    return true;
}

// Deletes a regular file or a link itself; anything else stays.
void RemoveFile(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error) return;
    if (fs::is_regular_file(status) || fs::is_symlink(status)) fs::remove(path, error);
}

}  // namespace

ImageSnapshotRegistry::ImageSnapshotRegistry(std::filesystem::path folder) : folder_(std::move(folder)) {}

ImageSnapshotRegistry::~ImageSnapshotRegistry() = default;

bool ImageSnapshotRegistry::IsSnapshotKey(const std::string& id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

void ImageSnapshotRegistry::RegisterImage(CZylImage* image) {
    if (!image || !image->History()) return;
    const auto head = image->HistoryNode();
    if (!head) return;
    const std::string key = head->uuid();
    fs::path path;
    if (!SnapshotPath(folder_, key, &path)) return;
    // Never write through a link planted under the snapshot's name.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (!error && fs::exists(status) && !fs::is_regular_file(status)) return;
    if (execute_save_image("save_fits", image, path) != ImageProcExecResult::Success) return;
    snapshots_[key] = path;
    auto snapshot = std::make_shared<OpenImageNode>("open_fits", path, ImageParameters(), nullptr);
    (void)snapshot->compute_digest();
    snapshot->set_volatile(true);
    head->set_snapshot(snapshot);
}

void ImageSnapshotRegistry::UnregisterImage(CZylImage* image) {
    if (!image) return;
    const auto head = image->HistoryNode();
    if (!head) return;
    const auto it = snapshots_.find(head->uuid());
    if (it == snapshots_.end()) return;
    fs::path path;
    if (SnapshotPath(folder_, it->first, &path)) RemoveFile(path);
    snapshots_.erase(it);
}

void ImageSnapshotRegistry::Cleanup() {
    for (const auto& [key, stored] : snapshots_) {
        fs::path path;
        if (SnapshotPath(folder_, key, &path)) RemoveFile(path);
    }
    snapshots_.clear();
}

}  // namespace lumivex
