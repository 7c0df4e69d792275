// Test main of every GoogleTest program.
//
// It adopts the environment's locale, as the application does, so that a run
// under a comma-decimal locale shows any number text that depends on it. It
// points the settings hives, the cache and the configuration folders at a
// private folder of the run, so that no test touches the user's real files.
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <locale>
#include <system_error>
#include <unistd.h>

namespace lumivex::test {

std::filesystem::path MakeTempDir(const std::string& stem) {
    static std::atomic<int> counter{0};
    for (;;) {
        auto p = TempRoot() / (stem + "-" + std::to_string(counter++));
        std::error_code ec;
        if (std::filesystem::create_directories(p, ec)) return p;
        if (ec) throw std::filesystem::filesystem_error("MakeTempDir", p, ec);
    }
}

}  // namespace lumivex::test

#if defined(__SANITIZE_THREAD__) && defined(LUMIVEX_TSAN_SUPPRESSIONS)
// The runtimes ThreadSanitizer cannot see into (tools/tsan-suppressions.txt);
// TSAN_OPTIONS still overrides it.
extern "C" const char* __tsan_default_options() { return "suppressions=" LUMIVEX_TSAN_SUPPRESSIONS; }
#endif

#if defined(__SANITIZE_ADDRESS__) && defined(LUMIVEX_LSAN_SUPPRESSIONS)
// The third-party leaks LeakSanitizer reports at exit
// (tools/lsan-suppressions.txt); LSAN_OPTIONS still overrides it.
extern "C" const char* __lsan_default_options() { return "suppressions=" LUMIVEX_LSAN_SUPPRESSIONS; }
#endif

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    try {
        std::locale::global(std::locale(""));
    } catch (const std::exception&) {
        // an unknown locale name: stay in "C"
    }

    std::string base = std::filesystem::temp_directory_path();
    if (const char* t = std::getenv("LUMIVEX_TEST_TMP")) {
        std::error_code ec;
        std::filesystem::create_directories(t, ec);
        if (!ec) base = t;
    }
    std::string tmpl = base + "/run-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        perror("mkdtemp");
        return 2;
    }
    const std::filesystem::path run = tmpl;
    setenv("LUMIVEX_TEST_RUN_DIR", run.c_str(), 1);
    setenv("LUMIVEX_SETTINGS_USER", (run / "settings" / "user.reg").c_str(), 0);
    setenv("LUMIVEX_SETTINGS_MACHINE", (run / "settings" / "machine.reg").c_str(), 0);
    // numpy picks its float32 power, exp and log loops by the CPU, and its
    // AVX-512 ones round differently from the C library's functions, which
    // the bit-exact oracles reproduce; the oracles run the same loops on
    // every machine when those are off. Only features the CPU has are named
    // (numpy warns about the others).
    std::string avx512;
    const auto feature = [&avx512](bool has, const char* name) {
        if (has) avx512 += avx512.empty() ? name : std::string(" ") + name;
    };
    __builtin_cpu_init();
    feature(__builtin_cpu_supports("avx512f"), "AVX512F");
    feature(__builtin_cpu_supports("avx512cd"), "AVX512CD");
    feature(
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"),
        "AVX512_SKX");
    feature(__builtin_cpu_supports("avx512vnni"), "AVX512_CLX");
    feature(__builtin_cpu_supports("avx512ifma") && __builtin_cpu_supports("avx512vbmi"), "AVX512_CNL");
    feature(__builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512bitalg") &&
                __builtin_cpu_supports("avx512vpopcntdq"),
            "AVX512_ICL");
    if (!avx512.empty()) setenv("NPY_DISABLE_CPU_FEATURES", avx512.c_str(), 0);
    setenv("XDG_CONFIG_HOME", (run / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (run / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (run / "runtime").c_str(), 1);
    std::filesystem::create_directories(run / "runtime");
    std::filesystem::permissions(run / "runtime", std::filesystem::perms::owner_all);

    ::testing::InitGoogleMock(&argc, argv);
    const int rc = RUN_ALL_TESTS();

    std::error_code ec;
    std::filesystem::remove_all(run, ec);
    return rc;
}
