// Path, folder and documents-folder helpers of the file front.
#include "qorios/ZylImageIO.h"

#include "qorcst/CommonFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Folder part (with its trailing "/") and file-name component.
std::pair<std::string_view, std::string_view> SplitPath(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {std::string_view{}, path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Position of the extension's full stop in the file-name component, or npos.
// A name that is only a full stop and an extension (".fits") keeps it as the
// extension, as every name does: the last full stop starts it.
std::size_t ExtensionDot(std::string_view file) { return file.rfind('.'); }

std::string StripTrailingSlashes(std::string_view path) {
    std::string copy(path);
    while (copy.size() > 1 && copy.back() == '/') copy.pop_back();
    return copy;
}

bool IsRealDirectory(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct DirCloser {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The entries of a folder except "." and ".."; false when it cannot be
// listed. O_NOFOLLOW: a folder reached through a link is never listed.
bool ListFolder(const std::string& path, std::vector<std::string>& names) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DirPtr dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

int CZylImageIO::IsFileExist(std::string_view name) {
    if (name.empty()) return 0;
    // A named pipe without a writer would hold a plain open for ever.
    const int fd = ::open(std::string(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat st {};
    const bool isFile = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return isFile ? 1 : 0;
}

int CZylImageIO::IsDirectoryExist(std::string_view name) {
    if (name.empty()) return 0;
    DirPtr dir(::opendir(StripTrailingSlashes(name).c_str()));
    return dir ? 1 : 0;
}

std::string CZylImageIO::GetPathName(std::string_view path) {
    if (path.empty()) return {};
    auto [folder, file] = SplitPath(path);
    (void)file;
    std::string result(folder);
    if (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

std::string CZylImageIO::GetBaseFileName(std::string_view path) {
    const std::string_view file = SplitPath(path).second;
    const auto dot = ExtensionDot(file);
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

std::string CZylImageIO::GetFileName(std::string_view path) { return std::string(SplitPath(path).second); }

std::string CZylImageIO::GetExtension(std::string_view path) {
    const std::string_view file = SplitPath(path).second;
    const auto dot = ExtensionDot(file);
    return dot == std::string_view::npos ? std::string() : std::string(file.substr(dot));
}

std::string CZylImageIO::GetParentDirectroy(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(0, slash));
}

void CZylImageIO::SetExtension(std::string& path, std::string_view extension) {
    auto [folder, file] = SplitPath(path);
    const auto dot = ExtensionDot(file);
    std::string result(folder);
    result += dot == std::string_view::npos ? file : file.substr(0, dot);
    if (!extension.empty() && extension.front() != '.') result += '.';
    result += extension;
    path = std::move(result);
}

int CZylImageIO::CreateDirectoryW(std::string_view path) {
    const std::string folder = StripTrailingSlashes(path);
    if (folder.empty()) return 0;
    const std::string parent = GetParentDirectroy(folder);
    if (parent == folder) {
        // A name without a folder: relative to the current folder.
        return ::mkdir(folder.c_str(), 0777) == 0 ? 1 : 0;
    }
    // An empty parent is the root ("/name").
    if (!parent.empty() && !IsDirectoryExist(parent) && !CreateDirectoryW(parent) && !IsDirectoryExist(parent)) {
        return 0;
    }
    return ::mkdir(folder.c_str(), 0777) == 0 ? 1 : 0;
}

int CZylImageIO::DeleteDirectory(std::string_view path) {
    if (path.empty()) return 0;
    const std::string folder = StripTrailingSlashes(path);
    std::vector<std::string> names;
    if (!IsRealDirectory(folder) || !ListFolder(folder, names)) return 0;
    for (const auto& name : names) {
        const std::string entry = JoinPath(folder, name);
        if (IsRealDirectory(entry)) {
            (void)DeleteDirectory(entry);  // errors on single entries do not stop the rest
        } else {
            (void)::unlink(entry.c_str());  // a link goes as a link
        }
    }
    return ::rmdir(folder.c_str()) == 0 ? 1 : 0;
}

int CZylImageIO::CopyDirectory(std::string_view source, std::string_view target, int overwrite) {
    const std::string from = StripTrailingSlashes(source);
    const std::string to = StripTrailingSlashes(target);
    std::vector<std::string> names;
    if (!ListFolder(from, names)) return 0;
    for (const auto& name : names) {
        const std::string src = JoinPath(from, name);
        const std::string dst = JoinPath(to, name);
        struct stat st {};
        if (::lstat(src.c_str(), &st) != 0) return 0;
        if (S_ISDIR(st.st_mode)) {
            if (IsRealDirectory(dst)) {
                if (!overwrite) return 0;
            } else if (::mkdir(dst.c_str(), 0777) != 0) {
                return 0;
            }
            if (!CopyDirectory(src, dst, overwrite)) return 0;
            continue;
        }
        std::error_code ec;
        const bool exists = fs::exists(fs::symlink_status(dst, ec));
        if (exists && !overwrite) continue;  // the target's file stays
        // A file or link in the way is replaced, never written through.
        if (exists && !IsRealDirectory(dst)) fs::remove(dst, ec);
        if (S_ISLNK(st.st_mode)) {
            fs::copy_symlink(src, dst, ec);
        } else {
            fs::copy_file(src, dst, ec);
        }
        if (ec) return 0;
    }
    return 1;
}

int CZylImageIO::IsValidFileName(std::string_view name) {
    for (const char c : name) {
        if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) return 0;
    }
    return 1;
}

// One rule for every library that asks for the documents folder.
std::string CZylImageIO::GetMyDocumentPath() { return lumivex::CCommonFile::GetMyDocumentPath(); }
