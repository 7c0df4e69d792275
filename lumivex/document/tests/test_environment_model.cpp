// The environment dialog's rules: the mounted real file systems of a mount
// table, free space from a fake statvfs in 64 bits, the cull-ratio slider,
// the spins and undo radios, and the OK checks with their messages.
#include "lumivex/EnvironmentDialogModel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace lumivex;

TEST(EnvironmentModel, RealFileSystemsOfAMountTable) {
    const std::string table =
        "proc /proc proc rw,nosuid 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
        "/dev/sdb1 /media/My\\040Disk vfat rw 0 0\n"
        "/dev/sda1 / ext4 rw 0 0\n"  // mounted twice
        "broken line\n"
        "/dev/loop3 /snap/core/1 squashfs ro 0 0\n";
    const std::vector<MountEntry> m = ParseMountTable(table);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].mountPoint, "/");
    EXPECT_EQ(m[1].mountPoint, "/run");  // a RAM disk counts
    EXPECT_EQ(m[2].mountPoint, "/media/My Disk");
    EXPECT_EQ(m[2].type, "vfat");
    EXPECT_TRUE(ParseMountTable("").empty());
    EXPECT_TRUE(IsPseudoFileSystem("devpts"));
    EXPECT_FALSE(IsPseudoFileSystem("xfs"));
    // The mount holding a folder: the longest whole-component prefix.
    const std::vector<MountEntry> places = {{"a", "/", "ext4"}, {"b", "/home", "ext4"}, {"c", "/home/u/ssd", "xfs"}};
    const std::pair<const char*, const char*> holders[] = {
        {"/var/tmp", "/"},         {"/home", "/home"}, {"/home/u/ssd/swap", "/home/u/ssd"},
        {"/home/u/ssdx", "/home"}, {"/homes/x", "/"},  {"relative/x", ""}};
    for (const auto& [path, mount] : holders) EXPECT_EQ(MountPointOf(path, places), mount) << path;
    EXPECT_EQ(MountPointOf("/x", {}), "");
}

TEST(EnvironmentModel, FreeSpaceSlidersAndSpins) {
    EXPECT_TRUE(StatvfsFreeSpace("/").ok);
    EXPECT_EQ(FreeSpaceMiB("/no/such/place", nullptr), 0u);
    const FreeSpaceFunction huge = [](const std::string&) {
        return FreeSpaceQuery{true, std::uint64_t(6) << 40};  // 6 TiB: more than 32 bits of MiB * 1024
    };
    EXPECT_EQ(FreeSpaceMiB("/x", huge), std::uint64_t(6) << 20);
    EXPECT_EQ(AvailableDiskMiB(1000, false, 300), 800u);
    EXPECT_EQ(AvailableDiskMiB(1000, true, 300), 1100u);
    EXPECT_EQ(AvailableDiskMiB(7, false, 0), 6u);  // 5.6 to the nearest

    EXPECT_EQ(CullRatioSliderPosition(4.0), 6);
    EXPECT_EQ(CullRatioSliderPosition(4.7), 6);
    EXPECT_EQ(CullRatioOfSlider(9), 1.0);
    EXPECT_EQ(CullRatioOfSlider(0), 10.0);
    EXPECT_EQ(SpinDiskSize(10, 0, 10), 10u);
    EXPECT_EQ(SpinDiskSize(10, 1, 100), 9u);
    EXPECT_EQ(SpinDiskSize(0, 1, 100), 0u);
    EXPECT_EQ(SpinCores(8, -1, 8), 8);
    EXPECT_EQ(SpinCores(1, 1, 8), 1);
    EXPECT_EQ(SpinCores(3, 0, 8), 4);
    EXPECT_EQ(UndoTimingRadio(2), 1);
    EXPECT_EQ(UndoTimingRadio(1), 1);
    EXPECT_EQ(UndoTimingRadio(0), 0);
    EXPECT_EQ(UndoTimingValue(1), 2);
    EXPECT_EQ(UndoTimingValue(0), 0);
}

TEST(EnvironmentModel, OkChecksInTheirOrder) {
    const std::map<std::string, std::uint64_t> freeBytes = {{"/", 1000ull << 20}, {"/big", 6ull << 40}};
    const FreeSpaceFunction query = [&](const std::string& p) {
        const auto it = freeBytes.find(p);
        return it == freeBytes.end() ? FreeSpaceQuery{} : FreeSpaceQuery{true, it->second};
    };
    EnvironmentEntry e;
    e.swapPlace = "/";
    e.swapUseMiB = 100;
    e.diskLimitMiB = 1u << 30;
    e.processors = 8;
    e.cores = 8;
    e.diskMiB = 900;  // 800 free + 100 in use: exactly what is available
    EXPECT_EQ(CheckEnvironment(e, query), "");
    e.diskMiB = 901;
    EXPECT_EQ(CheckEnvironment(e, query),
              "指定された仮想記憶ディスクサイズが大きすぎます。900以下の数値を入力してください。");
    // A place that is no longer there: ticked with nothing chosen.
    e.placeChecked = true;
    EXPECT_EQ(CheckEnvironment(e, query),
              "仮想記憶ディスクドライブの指定チェックボックスをクリアするか、またはドライブを選択してください。");
    // A size beyond 32 bits is compared whole, never wrapped.
    e.placeChecked = false;
    e.diskMiB = (std::uint64_t(1) << 32) + 5;
    EXPECT_EQ(CheckEnvironment(e, query),
              "指定された仮想記憶ディスクサイズが大きすぎます。900以下の数値を入力してください。");
    // Another place: no swap use added.
    e.placeChecked = true;
    e.place = "/big";
    e.diskMiB = 5033166;  // 8/10 of 6 TiB is 5033165 MiB
    EXPECT_EQ(CheckEnvironment(e, query),
              "指定された仮想記憶ディスクサイズが大きすぎます。5033165以下の数値を入力してください。");
    e.diskMiB = 5033165;
    e.diskLimitMiB = 1000;
    EXPECT_EQ(CheckEnvironment(e, query), "仮想記憶ディスクには0以上1000以下の値を入力してください。");
    e.diskMiB = 10;
    for (const int cores : {0, 9}) {
        e.cores = cores;
        EXPECT_EQ(CheckEnvironment(e, query), "割当てコア数には1以上8以下の値を入力してください。") << cores;
    }
    e.cores = 1;
    EXPECT_EQ(CheckEnvironment(e, query), "");
}
