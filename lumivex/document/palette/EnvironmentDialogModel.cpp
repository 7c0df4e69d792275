/*
 * Turns a mount table into a list of mounts, finds the mount that holds a path, and checks the
 * disk size and core count entered in a dialog. CheckEnvironment measures free space through
 * FreeSpaceMiB, which asks the caller's query or, without one, statvfs. AvailableDiskMiB then
 * reduces the figure before the entry is compared with it. A refusal comes back as the message to
 * show, and an empty string means the entry is accepted.
 */
#include "lumivex/EnvironmentDialogModel.h"

#include "platform/CLocaleText.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace lumivex {

bool IsPseudoFileSystem(const std::string& type) {
    static const std::set<std::string> kPseudo = {
        "proc",   "sysfs",     "devtmpfs",        "devpts",      "cgroup",     "cgroup2", "securityfs",
        "pstore", "debugfs",   "tracefs",         "configfs",    "fusectl",    "mqueue",  "hugetlbfs",
        "bpf",    "autofs",    "binfmt_misc",     "efivarfs",    "rpc_pipefs", "nsfs",    "squashfs",
        "ramfs",  "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "nfsd"};
    return kPseudo.count(type) != 0;
}

namespace {

// "\040" and the other octal escapes of the table.
std::string Unescape(const std::string& field) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The bound on i makes sure three digits follow the backslash, so a cut-off escape is
        // copied as it stands. "\040" becomes 0 * 64 + 4 * 8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

}  // namespace

std::vector<MountEntry> ParseMountTable(const std::string& text) {
    std::vector<MountEntry> out;
    std::set<std::string> seen;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        MountEntry e;
        if (!(fields >> e.device >> e.mountPoint >> e.type)) continue;
        if (IsPseudoFileSystem(e.type)) continue;
        e.mountPoint = Unescape(e.mountPoint);
        // Tested after unescaping, so that duplicates are compared as real paths. The first line
        // for a mount point wins.
        if (e.mountPoint.empty() || e.mountPoint[0] != '/' || !seen.insert(e.mountPoint).second) continue;
        out.push_back(std::move(e));
    }
    return out;
}

std::string MountPointOf(const std::string& path, const std::vector<MountEntry>& mounts) {
    std::string best;
    for (const MountEntry& m : mounts) {
        const std::string& p = m.mountPoint;
        // A prefix counts only where a path component ends: "/home" holds "/home/a" but not
        // "/home2".
        const bool holds = p == "/" || (path.compare(0, p.size(), p) == 0 &&
                                        (path.size() == p.size() || path[p.size()] == '/' || p.back() == '/'));
        // The longest match wins, so "/home" beats "/" for "/home/a". A relative or empty path
        // matches nothing and gives an empty string.
        if (holds && !path.empty() && path[0] == '/' && p.size() > best.size()) best = p;
    }
    return best;
}

FreeSpaceQuery StatvfsFreeSpace(const std::string& path) {
    struct statvfs s {};
    if (::statvfs(path.c_str(), &s) != 0) return {};
    // Both factors are widened before multiplying, so the byte count does not overflow where the
    // fields are 32 bits wide.
    return {true, static_cast<std::uint64_t>(s.f_bavail) * static_cast<std::uint64_t>(s.f_frsize)};
}

std::uint64_t FreeSpaceMiB(const std::string& path, const FreeSpaceFunction& query) {
    const FreeSpaceQuery q = query ? query(path) : StatvfsFreeSpace(path);
    // A failed query counts as no space at all.
    return q.ok ? q.availableBytes / 1048576u : 0;
}

// Dividing before multiplying keeps large sizes from overflowing. 1234 gives 123 * 8 + (32 + 5) /
// 10 = 987.
std::uint64_t AvailableDiskMiB(std::uint64_t freeMiB, bool swapPlace, std::uint64_t swapUseMiB) {
    // 8/10, rounded to the nearest as MulDiv does.
    return freeMiB / 10 * 8 + (freeMiB % 10 * 8 + 5) / 10 + (swapPlace ? swapUseMiB : 0);
}

// The slider runs against the ratio: 1.0 gives 9 and 10.0 gives 0. Fractions are cut, so 2.5 gives
// 8, which CullRatioOfSlider turns back into 2.0.
int CullRatioSliderPosition(double ratio) { return std::clamp(9 - static_cast<int>(ratio - 1.0), 0, 9); }

double CullRatioOfSlider(int position) { return 10.0 - std::clamp(position, 0, 9); }

std::uint64_t SpinDiskSize(std::uint64_t size, int delta, std::uint64_t limit) {
    if (delta <= 0) return std::min(size + 1, limit);
    // Zero stays zero, because the unsigned subtraction would wrap around.
    return size == 0 ? 0 : std::min(size - 1, limit);
}

int SpinCores(int cores, int delta, int processors) {
    // The upper bound is raised to at least 1, since std::clamp needs bounds in order.
    return std::clamp(cores + (delta <= 0 ? 1 : -1), 1, std::max(processors, 1));
}

std::string CheckEnvironment(const EnvironmentEntry& e, const FreeSpaceFunction& query) {
    if (e.placeChecked && e.place.empty())
        return "仮想記憶ディスクドライブの指定チェックボックスをクリアするか、またはドライブを選択してください。";
    // Without a chosen drive the swap place is measured, and the space in use there is then added
    // to what is available.
    const std::string measured = e.placeChecked ? e.place : e.swapPlace;
    const std::uint64_t available =
        AvailableDiskMiB(FreeSpaceMiB(measured, query), measured == e.swapPlace, e.swapUseMiB);
    if (e.diskMiB > available)
        return text::format_c("指定された仮想記憶ディスクサイズが大きすぎます。%llu以下の数値を入力してください。",
                              static_cast<unsigned long long>(available));
    if (e.diskMiB > e.diskLimitMiB)
        return text::format_c("仮想記憶ディスクには0以上%llu以下の値を入力してください。",
                              static_cast<unsigned long long>(e.diskLimitMiB));
    if (e.cores < 1 || e.cores > e.processors)
        return text::format_c("割当てコア数には1以上%d以下の値を入力してください。", e.processors);
    return std::string();
}

}  // namespace lumivex
