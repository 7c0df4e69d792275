// Processor counts, the SIMD flags and the machine test of qorsys.
//
// The SIMD flags are computed once per process, so their cases run in fresh
// probe processes (qorsys_probe) on settings files of their own; the
// expected detected flags come from the kernel's /proc/cpuinfo.
#include "qorsys/QorSys.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The flags that /proc/cpuinfo lists for the first processor ("pni" is SSE3).
std::set<std::string> CpuInfoFlags() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("flags", 0) != 0) continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    }
    return {};
}

unsigned OracleBaseFlags() {
    const auto flags = CpuInfoFlags();
    return (flags.count("mmx") ? 0x01u : 0u) | (flags.count("sse") ? 0x02u : 0u) | (flags.count("sse2") ? 0x04u : 0u) |
           (flags.count("pni") ? 0x08u : 0u);
}

unsigned OracleAvx2Bit() { return CpuInfoFlags().count("avx2") ? 0x20u : 0u; }

class SimdFlags : public ::testing::Test {
protected:
    std::vector<std::string> Env(const fs::path& user, const fs::path& machine) const {
        return {"LUMIVEX_SETTINGS_USER=" + user.string(), "LUMIVEX_SETTINGS_MACHINE=" + machine.string(),
                "XDG_CONFIG_HOME=" + (dir_ / "config").string(), "HOME=" + dir_.string()};
    }
    // Stores General\SIMD as text in a hive file, written as a user hive.
    void Store(const fs::path& hive, const std::string& text) const {
        const auto r = lumivex::test::RunChild({QORSYS_PROBE, "write", "SIMD", text}, Env(hive, dir_ / "unused"));
        ASSERT_EQ(r.exit_code, 0) << "storing " << text;
    }
    std::string Run(const std::vector<std::string>& args, const fs::path& user, const fs::path& machine) const {
        std::vector<std::string> argv{QORSYS_PROBE};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = lumivex::test::RunChild(argv, Env(user, machine));
        EXPECT_EQ(r.exit_code, 0);
        return r.out;
    }

    const fs::path dir_ = lumivex::test::MakeTempDir("simd");
};

TEST_F(SimdFlags, SettingOrDetection) {
    const unsigned base = OracleBaseFlags();
    const unsigned all = base | OracleAvx2Bit();
    struct Case {
        const char* name;
        std::optional<std::string> user, machine;
        bool shift;
        unsigned qorsys, system;
    };
    const Case cases[] = {
        {"missing", {}, {}, false, base, all},
        {"zero switches everything off", "0", {}, false, 0, 0},
        {"minus one stored as text detects", "-1", {}, false, base, all},
        {"a stored value is used as it is", "47", {}, false, 47, 47},
        {"bits beyond the known ones are kept", "255", {}, false, 255, 255},
        {"machine hive is read by CQorSys only", {}, "3", false, 3, all},
        {"user hive before machine hive", "5", "3", false, 5, 5},
        {"SHIFT makes CQorSys detect", "0", {}, true, base, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path user = dir_ / ("user" + std::to_string(n));
        const fs::path machine = dir_ / ("machine" + std::to_string(n++));
        if (c.user) Store(user, *c.user);
        if (c.machine) Store(machine, *c.machine);
        std::vector<std::string> args{"simd"};
        if (c.shift) args.push_back("shift");
        EXPECT_EQ(Run(args, user, machine), std::to_string(c.qorsys) + " " + std::to_string(c.system) + "\n");
    }
}

TEST_F(SimdFlags, ComputedOnceUnderConcurrentFirstCalls) {
    for (const char* stored : {"", "12"}) {
        SCOPED_TRACE(stored);
        const fs::path user = dir_ / (std::string("user-") + stored);
        if (*stored) Store(user, stored);
        // One distinct value of each kind, one computation.
        EXPECT_EQ(Run({"concurrent", "32"}, user, dir_ / "none"), "1 1 1\n");
    }
}

std::vector<int> AllowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    std::vector<int> cpus;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set)) cpus.push_back(i);
    return cpus;
}

// GetNumProcs in a child restricted to `cpus`; its exit code is the count.
int NumProcsUnder(const std::vector<int>& cpus) {
    const pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c : cpus) CPU_SET(c, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(255);
        _exit(CParallel::GetNumProcs() & 0xFF);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Parallel, ProcessorCountFollowsTheAffinityMask) {
    const std::vector<int> allowed = AllowedCpus();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(CParallel::GetNumProcs(), static_cast<int>(allowed.size()));
    for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}, allowed.size()}) {
        if (n > allowed.size() || n > 200) continue;
        // The highest processors, so that a count taken from processor
        // numbers rather than the mask shows.
        const std::vector<int> mask(allowed.end() - static_cast<std::ptrdiff_t>(n), allowed.end());
        EXPECT_EQ(NumProcsUnder(mask), static_cast<int>(n)) << n << " processors";
    }
}

TEST(Parallel, TeamSizeAndThreadNumbersAreOpenMPs) {
    const int before = CParallel::GetMaxThreads();
    omp_set_dynamic(0);  // a team of exactly the size asked for
    CParallel::SetMaxThreads(3);
    EXPECT_EQ(CParallel::GetMaxThreads(), 3);
    EXPECT_EQ(CParallel::GetThreadNum(), 0);
    std::vector<int> numbers(3, -1);
#pragma omp parallel
    {
        const int t = omp_get_thread_num();
        if (t < 3) numbers[static_cast<std::size_t>(t)] = CParallel::GetThreadNum();
    }
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
    CParallel::SetMaxThreads(before);
}

TEST(QorSys, MachineArchitectureFromUname) {
    const auto r = lumivex::test::RunChild({"/usr/bin/uname", "-m"});
    ASSERT_EQ(r.exit_code, 0);
    const std::string machine = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(CQorSys::Isx64Architecture(), machine == "x86_64" || machine == "ia64" ? 1 : 0) << machine;
    EXPECT_EQ(CQorSys::IsWow64(), 0);
}

}  // namespace
