#include "qorcst/CommonFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace lumivex {

namespace {

std::string DropOneSlash(std::string s) {
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool LStat(const std::string& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

bool IsRealDirectory(const std::string& path) {
    struct stat st {};
    return LStat(path, st) && S_ISDIR(st.st_mode);
}

struct DirCloser {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
};

// The names of a folder (not reached through a link); "." and ".." only
// with dots. False when it cannot be listed.
bool ListFolder(const std::string& path, std::vector<std::string>& names, bool dots) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view n = e->d_name;
        if (!dots && (n == "." || n == "..")) continue;
        names.emplace_back(n);
    }
    std::sort(names.begin(), names.end());
    return true;
}

bool WriteTime(const std::string& path, timespec& t) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    t = st.st_mtim;
    return true;
}

std::string XdgDocumentsDir(const std::string& home) {
    std::string configHome;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        configHome = x;
    } else if (!home.empty()) {
        configHome = home + "/.config";
    } else {
        return {};
    }
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    std::string value;
    while (std::getline(in, line)) {
        const std::string_view key = "XDG_DOCUMENTS_DIR=";
        auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string v = line.substr(start + key.size());
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.pop_back();
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) {
            if (home.empty()) continue;
            v = home + v.substr(5);
        }
        // Only absolute folders count; user-dirs.dirs allows nothing else.
        if (!v.empty() && v.front() == '/') value = v;
    }
    return value;
}

std::string HomeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

int DeleteTree(const std::string& path, int removeSelf, bool force) {
    const std::string folder = DropOneSlash(path);
    if (folder.empty()) return 0;
    if (force) {
        struct stat st {};
        // Entries of a folder without write permission cannot be removed.
        if (LStat(folder, st) && S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR))
            ::chmod(folder.c_str(), st.st_mode | S_IWUSR | S_IXUSR | S_IRUSR);
    }
    std::vector<std::string> names;
    if (!ListFolder(folder, names, false)) return 0;
    int ok = 1;
    for (const auto& name : names) {
        const std::string entry = Join(folder, name);
        struct stat st {};
        if (!LStat(entry, st)) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!DeleteTree(entry, 1, force)) ok = 0;
            continue;
        }
        // A read-only file stays unless forced, as the user marked it so.
        if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) {
            if (!force) {
                ok = 0;
                continue;
            }
            ::chmod(entry.c_str(), st.st_mode | S_IWUSR);
        }
        if (::unlink(entry.c_str()) != 0) ok = 0;
    }
    if (removeSelf && ::rmdir(folder.c_str()) != 0) ok = 0;
    return ok;
}

// Copies one file or link; a link is copied as a link.
bool CopyEntry(const std::string& src, const std::string& dst, const struct stat& st, bool replace) {
    std::error_code ec;
    if (replace) {
        struct stat old {};
        if (LStat(dst, old) && !S_ISDIR(old.st_mode)) fs::remove(dst, ec);
    }
    if (S_ISLNK(st.st_mode))
        fs::copy_symlink(src, dst, ec);
    else
        fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

std::mutex& RandomLock() {
    static std::mutex m;
    return m;
}

std::function<int()>& RandomSource() {
    static std::function<int()> source;
    return source;
}

}  // namespace

int CCommonFile::DoesFileExist(const std::string& path) {
    if (path.empty()) return 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    const bool file = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return file ? 1 : 0;
}

std::uint32_t CCommonFile::GetFileSizeByName(const std::string& path) {
    if (!DoesFileExist(path)) return 0;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(st.st_size) & 0xffffffffu);
}

int CCommonFile::DoesDirectoryExist(const std::string& path) {
    if (path.empty()) return 0;
    struct stat st {};
    return ::stat(DropOneSlash(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int CCommonFile::IsFileNewerThan(const std::string& a, const std::string& b) {
    timespec ta{}, tb{};
    if (!DoesFileExist(a) || !WriteTime(a, ta)) return 0;
    if (!DoesFileExist(b)) return 1;
    if (!WriteTime(b, tb)) return 0;
    if (ta.tv_sec != tb.tv_sec) return ta.tv_sec > tb.tv_sec ? 1 : 0;
    return ta.tv_nsec >= tb.tv_nsec ? 1 : 0;
}

std::string CCommonFile::GetPathName(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string CCommonFile::GetFileName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CCommonFile::GetBaseFileName(const std::string& path) {
    const std::string file = GetFileName(path);
    const auto dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

std::string CCommonFile::GetExtension(const std::string& path) {
    const std::string file = GetFileName(path);
    const auto dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot);
}

void CCommonFile::SetExtension(std::string& path, const std::string& extension) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string result = folder + GetBaseFileName(path);
    if (!extension.empty() && extension.front() != '.') result += '.';
    path = result + extension;
}

std::string CCommonFile::GetParentDirectory(const std::string& path) {
    std::string s = path;
    if (!s.empty() && s.back() == '/') s.pop_back();
    const auto slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(0, slash);
}

std::string CCommonFile::GetModulePath() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string CCommonFile::GetAppDataPath() {
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') {
        base = x;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) return {};
        base = home + "/.local/share";
    }
    return DropOneSlash(base) + "/Orlenwick/skyrell12";
}

std::string CCommonFile::GetMyDocumentPath() {
    const std::string home = HomeFolder();
    std::string documents = XdgDocumentsDir(home);
    return documents.empty() ? home : documents;
}

int CCommonFile::CreateDirectory(const std::string& path) {
    const std::string folder = DropOneSlash(path);
    if (folder.empty()) return 0;
    const std::string parent = GetParentDirectory(folder);
    if (parent != folder && !parent.empty() && !DoesDirectoryExist(parent) && !CreateDirectory(parent) &&
        !DoesDirectoryExist(parent))
        return 0;
    return ::mkdir(folder.c_str(), 0777) == 0 ? 1 : 0;
}

int CCommonFile::DeleteDirectory(const std::string& path, int removeSelf) {
    return DeleteTree(path, removeSelf, false);
}

int CCommonFile::DeleteDirectoryForce(const std::string& path, int removeSelf) {
    return DeleteTree(path, removeSelf, true);
}

int CCommonFile::IsValidFileName(const std::string& name) {
    return name.find_first_of("\"*/:<>?\\|") == std::string::npos ? 1 : 0;
}

DirectoryList CCommonFile::GetFileNames(const std::string& folder, const std::string& pattern) {
    return GetDirectoryEntries(folder + pattern);
}

DirectoryList CCommonFile::GetDirectoryEntries(const std::string& pattern) {
    const auto slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash));
    const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::vector<std::string> names;
    DirectoryList list;
    if (mask.empty() || !ListFolder(folder, names, true)) return list;
    for (auto& n : names)
        if (::fnmatch(mask.c_str(), n.c_str(), FNM_PERIOD) == 0 || ((n == "." || n == "..") && mask == "*"))
            list.push_back({std::move(n), false});
    return list;
}

void CCommonFile::SetRandomSource(std::function<int()> source) {
    std::lock_guard lock(RandomLock());
    RandomSource() = std::move(source);
}

void CCommonFile::GetDirectoryEntry(DirectoryList& list, std::string& name) {
    name.clear();
    if (list.empty()) return;
    if (std::all_of(list.begin(), list.end(), [](const DirectoryRecord& r) { return r.taken; }))
        for (auto& r : list) r.taken = false;
    int draw;
    {
        std::lock_guard lock(RandomLock());
        draw = RandomSource() ? RandomSource()() : std::rand();
    }
    const std::size_t n = list.size();
    std::size_t r = static_cast<std::size_t>(draw < 0 ? -(draw + 1) : draw) % n;
    // The first free record, then r steps over the free ones only: every
    // record comes out once before any repeats.
    std::size_t i = 0;
    while (list[i].taken) ++i;
    while (r-- > 0) {
        do i = (i + 1) % n;
        while (list[i].taken);
    }
    name = list[i].name;
    list[i].taken = true;
}

int CCommonFile::CopyDirectory(const std::string& source, const std::string& target, int overwrite) {
    std::vector<std::string> names;
    if (!ListFolder(DropOneSlash(source), names, false)) return 0;
    for (const auto& n : names) {
        const std::string src = Join(source, n);
        const std::string dst = Join(target, n);
        struct stat st {};
        if (!LStat(src, st)) return 0;
        if (S_ISDIR(st.st_mode)) {
            if (IsRealDirectory(dst)) {
                if (!overwrite) return 0;
            } else if (::mkdir(dst.c_str(), 0777) != 0) {
                return 0;
            }
            if (!CopyDirectory(src, dst, overwrite)) return 0;
            continue;
        }
        struct stat old {};
        const bool exists = LStat(dst, old);
        if (exists && !overwrite) continue;
        if (exists && S_ISDIR(old.st_mode)) return 0;
        if (!CopyEntry(src, dst, st, exists)) return 0;
    }
    return 1;
}

int CCommonFile::UpdateDirectory(const std::string& source, const std::string& target) {
    std::vector<std::string> names;
    if (!ListFolder(DropOneSlash(source), names, false)) return 0;
    if (!IsRealDirectory(DropOneSlash(target)) && !CreateDirectory(target)) return 0;
    for (const auto& n : names) {
        const std::string src = Join(source, n);
        const std::string dst = Join(target, n);
        struct stat st {};
        if (!LStat(src, st)) return 0;
        if (S_ISDIR(st.st_mode)) {
            if (!UpdateDirectory(src, dst)) return 0;
            continue;
        }
        struct stat old {};
        const bool exists = LStat(dst, old);
        if (exists && S_ISDIR(old.st_mode)) return 0;
        if (S_ISLNK(st.st_mode)) {
            if (!exists && !CopyEntry(src, dst, st, false)) return 0;
            continue;
        }
        if (IsFileNewerThan(src, dst) && !CopyEntry(src, dst, st, exists)) return 0;
    }
    return 1;
}

}  // namespace lumivex
