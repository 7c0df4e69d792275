// Shared pieces of the fuzz targets: a private folder for the run (settings
// hives, cache and configuration point into it, as in the test main, so that
// no run touches the user's files), the fuzzer's bytes as a file of a chosen
// name, and a small block-memory manager.
#pragma once

#include "qorcim/VmManager.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace lumivex::fuzz {

// The run's own folder, made on the first call and removed at exit.
inline const std::filesystem::path& RunDir() {
    static const std::filesystem::path dir = [] {
        const char* base = std::getenv("LUMIVEX_FUZZ_TMP");
        // Memory-backed when the system has it: every input is written once.
        std::string root = base ? base : (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp");
        std::string tmpl = root + "/lumivex-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        const std::filesystem::path run = tmpl;
        std::filesystem::create_directories(run / "settings");
        std::filesystem::create_directories(run / "runtime");
        std::filesystem::permissions(run / "runtime", std::filesystem::perms::owner_all);
        setenv("LUMIVEX_SETTINGS_USER", (run / "settings" / "user.reg").c_str(), 1);
        setenv("LUMIVEX_SETTINGS_MACHINE", (run / "settings" / "machine.reg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (run / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (run / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (run / "runtime").c_str(), 1);
        static std::string keep = run.string();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(keep, ec);
        });
        return run;
    }();
    return dir;
}

// Called from LLVMFuzzerInitialize: the folder exists and the environment
// points into it before the first input; numbers in the "C" locale.
inline void Initialize() {
    std::setlocale(LC_ALL, "C");
    (void)RunDir();
}

// Writes the bytes as the file `name` in the run's folder and gives its path.
inline std::filesystem::path WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = RunDir() / name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

// Small blocks, so that small images already span several blocks; both
// allocation policies are reached through `perPlane`.
inline std::shared_ptr<CVmManager> MakeManager(bool perPlane) {
    static std::shared_ptr<CVmManager> managers[2];
    std::shared_ptr<CVmManager>& m = managers[perPlane ? 1 : 0];
    if (!m) {
        auto config = CVmManagerConfiguration::DefaultConfiguration();
        config->block_size = 4096;
        m = CVmManager::Create(std::move(config));
        m->SetAllocationPolicy(perPlane ? CVmManager::AllocationPolicy::PerPlane
                                        : CVmManager::AllocationPolicy::FixedSize);
    }
    return m;
}

}  // namespace lumivex::fuzz
