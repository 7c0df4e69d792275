#include "lumivex/CleanReset.h"

#include "qorreg/Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace fs = std::filesystem;

namespace lumivex {

namespace {

// Removes every entry of the open folder `dir`, working through descriptors
// relative to it so that nothing below can be swapped for a link on the way.
bool RemoveEntriesAt(int dir) {
    DIR* d = ::fdopendir(dir);
    if (!d) {
        ::close(dir);
        return false;
    }
    bool ok = true;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // A read-only folder cannot lose its entries until it is writable.
            if ((st.st_mode & S_IRWXU) != S_IRWXU) (void)::fchmodat(::dirfd(d), name.c_str(), st.st_mode | S_IRWXU, 0);
            const int sub = ::openat(::dirfd(d), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || !RemoveEntriesAt(sub)) ok = false;
            if (::unlinkat(::dirfd(d), name.c_str(), AT_REMOVEDIR) != 0) ok = false;
        } else if (::unlinkat(::dirfd(d), name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    ::closedir(d);
    return ok;
}

}  // namespace

bool ForceRemoveTree(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
    if ((st.st_mode & S_IRWXU) != S_IRWXU) (void)::chmod(path.c_str(), st.st_mode | S_IRWXU);
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    (void)RemoveEntriesAt(dir);  // what is left shows in the folder's own removal
    return ::rmdir(path.c_str()) == 0;
}

fs::path ResetUserFolder(const fs::path& localData) { return localData / "Orlenwick" / "lumivex10"; }

bool ResetUserSettings(const fs::path& localData) {
    if (localData.empty()) return false;
    const fs::path u = ResetUserFolder(localData);
    const fs::path moving = u.string() + ".$$$";
    const fs::path bak = u.string() + ".bak";
    std::error_code ec;
    const bool exists = fs::symlink_status(u, ec).type() != fs::file_type::not_found;
    if (exists) {
        (void)ForceRemoveTree(moving);  // a leftover of an earlier reset; the rename below decides
        if (std::rename(u.c_str(), moving.c_str()) != 0) return false;
    }
    (void)ForceRemoveTree(bak);
    // Only the previous generation is kept; when the rename fails the user
    // folder is already out of the way and the reset has still succeeded.
    if (exists) (void)std::rename(moving.c_str(), bak.c_str());
    (void)CRegistry::RemoveProductRegKey("Lumivex", "10.0.bak");          // absent on the first reset
    (void)CRegistry::RenameProductRegKey("Lumivex", "10.0", "10.0.bak");  // absent when nothing was stored
    return true;
}

std::string ResetQuestionText() {
    return "ルミベクスの設定をリセットします。\r\n\r\n"
           "すべてのユーザ設定および更新されたデータを削除します。削除した設定や更新データは復元できません。"
           "よろしいですか？";
}
std::string ResetFailedText() {
    return "ルミベクスのユーザ設定を削除できません。\r\nWindowsを再起動してから再度お試しください。";
}
std::string ResetDoneText() { return "すべてのユーザ設定・更新データを削除しました。\r\n\r\n"; }
std::string ResetSkippedText() { return "ユーザ設定・更新データは削除されていません。\r\n\r\n"; }
std::string ResetStartText() { return "ルミベクスを起動します。"; }

std::string DamagedSettingsText(const std::string& file, const std::string& keptAs) {
    if (keptAs.empty())
        return "設定ファイルが壊れているため、既定の設定で起動しました。\n"
               "このファイルを移動できないため、この間の設定は保存されません。\n\n" +
               file;
    return "設定ファイルが壊れていたため、既定の設定で起動しました。\n"
           "壊れたファイルは次の名前で残してあります。\n\n" +
           keptAs;
}

std::string RefusedSettingsText(const std::vector<std::string>& values) {
    std::string text = "設定ファイルの次の値は使えない値のため、既定の値に戻しました。\n";
    for (const std::string& v : values) text += "\n" + v;
    return text;
}

}  // namespace lumivex
