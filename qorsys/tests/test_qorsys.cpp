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

#include <cstring>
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

// The program starts again in place with a short busy wait for its OpenMP
// threads unless its environment names a policy; libgomp, which reads the
// policy once when it loads, runs with it after the new start (its own
// report of the settings, OMP_DISPLAY_ENV, shows it).
TEST(ThreadWaits, TheProgramStartsAgainWithAShortSpinUnlessThePolicyIsGiven) {
    struct Case {
        const char* given;     // the environment's policy, or nothing
        const char* spin;      // GOMP_SPINCOUNT after the start
        const char* reported;  // libgomp's last report of its spin count
        std::size_t reports;   // starts of the program
    };
    const Case cases[] = {{"", "10000", "GOMP_SPINCOUNT = '10000'", 2},
                          {"OMP_WAIT_POLICY=passive", "-", "GOMP_SPINCOUNT = '0'", 1},
                          {"OMP_WAIT_POLICY=active", "-", "GOMP_SPINCOUNT = '30000000000'", 1},
                          {"GOMP_SPINCOUNT=777", "777", "GOMP_SPINCOUNT = '777'", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        std::vector<std::string> env{"OMP_DISPLAY_ENV=VERBOSE", "PATH=/usr/bin:/bin"};
        if (*c.given) env.push_back(c.given);
        // libgomp reports on stderr; both streams are read.
        const auto r = lumivex::test::RunChild({"/bin/sh", "-c", std::string(QORSYS_PROBE) + " waits 2>&1"}, env);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        std::size_t reports = 0;
        for (std::size_t at = r.out.find("GOMP_SPINCOUNT = "); at != std::string::npos;
             at = r.out.find("GOMP_SPINCOUNT = ", at + 1))
            ++reports;
        EXPECT_EQ(reports, c.reports) << r.out;
        const std::size_t last = r.out.rfind("GOMP_SPINCOUNT = ");
        ASSERT_NE(last, std::string::npos) << r.out;
        EXPECT_EQ(r.out.compare(last, std::strlen(c.reported), c.reported), 0) << r.out;
        const std::size_t line = r.out.rfind('\n', r.out.size() - 2);
        const std::string printed = r.out.substr(line == std::string::npos ? 0 : line + 1);
        EXPECT_EQ(printed.substr(0, printed.find(' ')), c.spin) << r.out;
    }
}
