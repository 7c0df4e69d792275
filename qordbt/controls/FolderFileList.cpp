/*
 * Lists the regular files of one folder, filtered by extension and optionally by whether they are
 * readable images. Ext sets the filter and can rerun Dir on the remembered folder; Dir rebuilds
 * the sorted names, whose indices GetFileName turns back into full paths.
 */
#include "qordbt/FolderFileList.h"

#include "qorios/ZylImageIO.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace lumivex::bt {

namespace {

// The size test keeps std::equal from reading past b, and the casts are needed because tolower is
// undefined for negative char values.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void FolderFileList::Ext(const std::string& extension, bool imageCheck, bool relist) {
    extension_ = extension;
    imageCheck_ = imageCheck;
    if (relist) (void)Dir(folder_);
}

// The result counts files that pass the extension filter, before the image check: five matches of
// which two fail it return 5 but list 3.
int FolderFileList::Dir(const std::string& folder) {
    names_.clear();
    if (folder.empty()) return 0;
    folder_ = folder.back() == '/' ? folder : folder + "/";
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder_), ec);
    if (ec) return 0;
    int count = 0;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code kind;
        if (it->is_directory(kind) || !it->is_regular_file(kind)) continue;
        const std::string name = it->path().filename().string();
        if (extension_ != "*") {
            const std::string ext = it->path().extension().string();
            // extension_ is compared without its dot and ignoring case, so "fit" accepts "A.FIT"
            // but not "a.fits".
            if (ext.empty() || !SameText(ext.substr(1), extension_)) continue;
        }
        ++count;
        const std::string path = folder_ + name;
        if (imageCheck_ && (CZylImageIO::GetFileType(path) == 0 || !CZylImageIO::IsQOSupportedImage(path) ||
                            !CZylImageIO::IsFileExist(path) || !CZylImageIO::IsReadable(path)))
            continue;
        names_.push_back(name);
    }
    std::sort(names_.begin(), names_.end());
    return count;
}

std::string FolderFileList::GetFileName(int index) const {
    if (index < 0 || index >= int(names_.size())) return {};
    std::string path = folder_;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + names_[std::size_t(index)];
}

}  // namespace lumivex::bt
