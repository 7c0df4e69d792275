// The memory limit computed from the machine's figures and the settings, and
// the figures themselves read from /proc and the control-group files.
#include "VmTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using lumivex::platform::MemoryStatus;

namespace {

// Sixty-four bits wide so that the products below fit: a virt of 1 << 20 MB is 2^40 bytes.
constexpr std::uint64_t MB = std::uint64_t{1} << 20;

// The rows of kLimits fill this by position, so a field added or moved here shifts the figures in
// each row. A reserved_mb of 0 or less selects the automatic reserve.
struct LimitCase {
    const char* what;
    std::uint64_t total, avail, virt, kernel, cache;  // MB
    std::int32_t ratio, min_mb, reserved_mb;
    bool avail_mode, wow64;
    // Exact bytes, fractions dropped. For the first row, (8192 - 1024) MB * 70 / 100 is 5017.6 MB,
    // or 5261334937 bytes. On the starved machine the reserve is min(6000, max(100, 8192 - 8000))
    // = 192 MB; the share, 5600 MB, exceeds the 100 MB available, so the limit falls to 70 MB.
    std::int64_t reserved, limit;  // bytes
};

// Expected values from /usr/bin/python3 with integer arithmetic:
//   res = reserved_mb*MB if reserved_mb > 0 else
//         min(kernel, max(avail, total - cache)) * MB   (each in whole MB)
//   e   = max(total - res, 0) * ratio // 100
//   wow64: f = 90 * virt // 100; limit = min(e, f); res = 0 if f < e
//   else: limit = total if e > total else
//         avail * ratio // 100 if e > avail and avail_mode else e
//   limit = max(limit, min_mb * MB)
const LimitCase kLimits[] = {
    {"configured reserve", 8192, 6000, 1 << 20, 300, 2000, 70, 32, 1024, true, false, 1073741824, 5261334937},
    {"automatic reserve is the kernel's", 8192, 6000, 1 << 20, 300, 2000, 70, 32, -1, true, false, 314572800,
     5792753254},
    {"short of memory: share of what is available", 8192, 4000, 1 << 20, 300, 2000, 70, 32, -1, true, false, 314572800,
     2936012800},
    {"reserve 0 is automatic", 8192, 4000, 1 << 20, 300, 2000, 70, 32, 0, true, false, 314572800, 2936012800},
    {"available mode off", 8192, 4000, 1 << 20, 300, 2000, 70, 32, -1, false, false, 314572800, 5792753254},
    {"reserve 0 with available mode off", 8192, 4000, 1 << 20, 300, 2000, 70, 32, 0, false, false, 314572800,
     5792753254},
    {"automatic reserve on a starved machine", 8192, 100, 1 << 20, 6000, 8000, 70, 32, -1, true, false, 201326592,
     73400320},
    {"minimum over the share", 8192, 6000, 1 << 20, 300, 2000, 0, 32, -1, true, false, 314572800, 33554432},
    {"minimum over the whole machine", 8192, 6000, 1 << 20, 300, 2000, 70, 100000, -1, true, false, 314572800,
     104857600000},
    {"share above the machine", 1000, 1000, 1 << 20, 0, 0, 150, 32, 1, true, false, 1048576, 1048576000},
    {"reserve above the machine leaves the minimum", 8192, 6000, 1 << 20, 300, 2000, 70, 32, 10000, true, false,
     10485760000, 33554432},
    {"negative ratio counts as 0", 8192, 6000, 1 << 20, 300, 2000, -5, 32, 1024, true, false, 1073741824, 33554432},
    {"32-bit address space is smaller", 8192, 6000, 2048, 300, 2000, 70, 32, 1024, true, true, 0, 1932735283},
    {"32-bit process, address space ample", 8192, 1000, 1 << 20, 300, 2000, 70, 32, 1024, true, true, 1073741824,
     5261334937},
};

// Figures and settings are both passed in, so the result doesn't depend on the machine running the
// test. The checks don't abort, so one wrong row still lets the later ones run, and the trace
// names the row.
TEST(VmMemoryLimit, FromFiguresAndSettings) {
    for (const LimitCase& c : kLimits) {
        SCOPED_TRACE(c.what);
        MemoryStatus s;
        s.total_physical = c.total * MB;
        s.available_physical = c.avail * MB;
        s.available_virtual = c.virt * MB;
        s.kernel_total = c.kernel * MB;
        s.system_cache = c.cache * MB;
        // Starts from the defaults and overrides just the four settings that the table varies.
        auto config = CVmManagerConfiguration::DefaultConfiguration();
        config->memory_ratio = c.ratio;
        config->min_memory_size = c.min_mb;
        config->reserved_memory = c.reserved_mb;
        config->avail_phys_memory = c.avail_mode;
        // With wow64 set, the share of available memory isn't applied: the last row has 1000 MB
        // available yet keeps the full 5017.6 MB. The reserve is reported as 0 only when the
        // address space is the tighter bound, as with 90% of 2048 MB = 1843.2 MB.
        const CVmManager::MemoryLimit got = ComputeMemoryLimit(s, *config, c.wow64);
        EXPECT_EQ(got.reserved, c.reserved);
        EXPECT_EQ(got.limit, c.limit);
    }
}

// A fake root with /proc and /sys files.
class FakeRoot {
public:
    // Initialized before the constructor body runs, which already writes below it.
    fs::path root = lumivex::test::MakeTempDir("vm-root");

    // Replaces a file that exists, so a test can swap out one of the constructor's files by
    // writing the same relative path again.
    void Write(const std::string& relative, const std::string& text) const {
        const fs::path p = root / relative;
        // An output stream creates the file but not its folders.
        fs::create_directories(p.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a reader opens the file.
        std::ofstream(p) << text;
    }

    // The common starting point: a machine with 8 GB, 6 GB of it available, and a version 2
    // control-group mount. It writes no proc/self/cgroup; each test that reads memory figures adds
    // its own to place the process in a group.
    FakeRoot() {
        Write("proc/meminfo",
              "MemTotal:        8388608 kB\n"
              "MemFree:         1000000 kB\n"
              "MemAvailable:    6291456 kB\n"
              "Buffers:          102400 kB\n"
              "Cached:          1048576 kB\n"
              "SwapCached:            0 kB\n"
              "Slab:             204800 kB\n"
              "KernelStack:       10240 kB\n"
              "PageTables:        20480 kB\n");
        Write("proc/self/status", "Name:\tx\nVmSize:\t  102400 kB\n");
        Write("proc/self/mountinfo",
              "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
              "30 22 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n");
    }
};

// The word "max" means no limit. With it at both levels there is no group result at all, and the
// figures come from meminfo alone.
TEST(VmMemoryFigures, WithoutControlGroupLimitTheMachineFigures) {
    FakeRoot r;
    r.Write("proc/self/cgroup", "0::/user.slice/app\n");
    r.Write("sys/fs/cgroup/user.slice/app/memory.max", "max\n");
    r.Write("sys/fs/cgroup/user.slice/memory.max", "max\n");
    EXPECT_FALSE(lumivex::platform::ReadCgroupMemory(r.root));
    const MemoryStatus s = lumivex::platform::ReadMemoryStatus(r.root);
    EXPECT_EQ(s.total_physical, 8388608 * 1024ULL);
    EXPECT_EQ(s.available_physical, 6291456 * 1024ULL);
    // Slab, KernelStack and PageTables added up: 235520 kB, or 230 MB.
    EXPECT_EQ(s.kernel_total, (204800 + 10240 + 20480) * 1024ULL);
    EXPECT_EQ(s.system_cache, (102400 + 1048576) * 1024ULL);
    // The 47-bit user address space less the VmSize that the process already occupies.
    EXPECT_EQ(s.available_virtual, (std::uint64_t{1} << 47) - 102400 * 1024ULL);
}

TEST(VmMemoryFigures, OlderKernelsWithoutMemAvailable) {
    FakeRoot r;
    // Replaces the whole meminfo, so MemAvailable is really absent and the estimate becomes
    // MemFree + Buffers + Cached = 100 + 20 + 30 kB.
    r.Write("proc/meminfo", "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 30 kB\n");
    r.Write("proc/self/cgroup", "0::/\n");
    EXPECT_EQ(lumivex::platform::ReadMemoryStatus(r.root).available_physical, 150 * 1024ULL);
}

// The group's 1 GB is below the machine's 8 GB and so becomes the total. Of the 512 MB in use, 100
// MB is inactive file cache that can be reclaimed, which leaves 1024 - 412 = 612 MB available.
TEST(VmMemoryFigures, ControlGroupV2LimitCapsTheFigures) {
    FakeRoot r;
    r.Write("proc/self/cgroup", "0::/user.slice/app\n");
    r.Write("sys/fs/cgroup/user.slice/app/memory.max", "1073741824\n");
    r.Write("sys/fs/cgroup/user.slice/app/memory.current", "536870912\n");
    // The larger "file" entry is there to be passed over: only inactive_file is subtracted from
    // the usage.
    r.Write("sys/fs/cgroup/user.slice/app/memory.stat", "anon 4096\nfile 200000000\ninactive_file 104857600\n");
    r.Write("sys/fs/cgroup/user.slice/memory.max", "max\n");
    const MemoryStatus s = lumivex::platform::ReadMemoryStatus(r.root);
    EXPECT_EQ(s.total_physical, 1073741824u);
    // limit - (current - inactive file cache)
    EXPECT_EQ(s.available_physical, 1073741824u - (536870912u - 104857600u));
    // Buffers and Cached come to 1124 MB, more than the group's 1024 MB, so the figure is cut to
    // the total.
    EXPECT_EQ(s.system_cache, 1073741824u);  // never above the total
    EXPECT_EQ(s.kernel_total, (204800 + 10240 + 20480) * 1024ULL);
}

// The process's own group allows 1 GB and has 924 MB left, but its parent allows 512 MB with 256
// MB left. Limits apply along the whole path, so the parent's tighter values must win. Neither
// group has a memory.stat, and the usage then counts in full.
TEST(VmMemoryFigures, ParentGroupLimitCountsToo) {
    FakeRoot r;
    r.Write("proc/self/cgroup", "0::/user.slice/app\n");
    r.Write("sys/fs/cgroup/user.slice/app/memory.max", "1073741824\n");
    r.Write("sys/fs/cgroup/user.slice/app/memory.current", "104857600\n");
    r.Write("sys/fs/cgroup/user.slice/memory.max", "536870912\n");
    r.Write("sys/fs/cgroup/user.slice/memory.current", "268435456\n");
    const auto g = lumivex::platform::ReadCgroupMemory(r.root);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->limit, 536870912u);
    EXPECT_EQ(g->available, 268435456u);
}

TEST(VmMemoryFigures, ControlGroupV1Limit) {
    FakeRoot r;
    r.Write("proc/self/mountinfo",
            "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
            "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
            "37 32 0:34 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n");
    // Each hierarchy has its own group path here, so the path must come from the line that lists
    // the memory controller.
    r.Write("proc/self/cgroup", "5:cpu:/other\n4:memory:/docker/abc\n0::/\n");
    r.Write("sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "2147483648\n");
    r.Write("sys/fs/cgroup/memory/docker/abc/memory.usage_in_bytes", "1073741824\n");
    // In version 1 the reclaimable part is read from total_inactive_file. Usage less that part is
    // 1000000000 bytes.
    r.Write("sys/fs/cgroup/memory/docker/abc/memory.stat", "cache 5\ntotal_inactive_file 73741824\n");
    // A version 1 group without a limit shows a huge number instead of a word. Being far above the
    // 2 GB of the inner group, it must not loosen that limit.
    r.Write("sys/fs/cgroup/memory/docker/memory.limit_in_bytes", "9223372036854771712\n");
    r.Write("sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n");
    // If this file were consulted, the total would drop to 1 byte.
    r.Write("sys/fs/cgroup/cpu/other/memory.limit_in_bytes", "1\n");  // not the memory hierarchy
    const MemoryStatus s = lumivex::platform::ReadMemoryStatus(r.root);
    EXPECT_EQ(s.total_physical, 2147483648u);
    EXPECT_EQ(s.available_physical, 2147483648u - (1073741824u - 73741824u));
}

// The mount's root field is already /docker/abc, so that prefix has to be taken off the group
// path. The files then lie directly in the mount point; appending the full path would look for a
// folder that doesn't exist and miss the limit.
TEST(VmMemoryFigures, ContainerSeesItsGroupAsTheMountRoot) {
    FakeRoot r;
    r.Write("proc/self/mountinfo",
            "36 32 0:33 /docker/abc /sys/fs/cgroup/memory ro,relatime - cgroup cgroup rw,memory\n");
    r.Write("proc/self/cgroup", "4:memory:/docker/abc\n");
    r.Write("sys/fs/cgroup/memory/memory.limit_in_bytes", "536870912\n");
    r.Write("sys/fs/cgroup/memory/memory.usage_in_bytes", "0\n");
    EXPECT_EQ(lumivex::platform::ReadMemoryStatus(r.root).total_physical, 536870912u);
}

// A failed query must throw instead of returning 0, which would look like a full disk. The
// exception carries the queried path and a text that mentions the operation.
TEST(VmMemoryFigures, DiskSpaceQueryFailureNamesTheOperation) {
    try {
        lumivex::platform::DiskFreeBytes("/nonexistent/lumivex");
        FAIL() << "no error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.path1(), "/nonexistent/lumivex");
        EXPECT_NE(std::string(e.what()).find("space"), std::string::npos);
    }
    // The counterpart on a folder that exists, where the query returns a real figure.
    EXPECT_GT(lumivex::platform::DiskFreeBytes(lumivex::test::TempRoot()), 0u);
}

}  // namespace
