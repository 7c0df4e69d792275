// The private folder a test program runs the real application object in:
// its own settings hives, XDG folders and runtime folder, the offscreen
// platform, and a copy of the sample to open. One per run, under
// LUMIVEX_TEST_TMP (else the system's temporary folder).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace lumivex::test {

struct PrivateProgramRun {
    std::filesystem::path folder;  // the run's own folder
    std::filesystem::path file;    // the sample's copy, "m42.fits"
};

// Sets the process's environment to a new private folder named after
// <name>; nothing when the folder cannot be made.
inline std::optional<PrivateProgramRun> StartPrivateProgramRun(const std::string& name,
                                                               const std::filesystem::path& sample) {
    namespace fs = std::filesystem;
    fs::path base = fs::temp_directory_path();
    if (const char* t = std::getenv("LUMIVEX_TEST_TMP")) base = t;
    fs::create_directories(base);
    std::string tmpl = (base / (name + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) return std::nullopt;
    const fs::path run = tmpl;
    setenv("LUMIVEX_SETTINGS_USER", (run / "user.reg").c_str(), 1);
    setenv("LUMIVEX_SETTINGS_MACHINE", (run / "machine.reg").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (run / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (run / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (run / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (run / "runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::create_directories(run / "runtime");
    fs::permissions(run / "runtime", fs::perms::owner_all);
    const fs::path file = run / "m42.fits";
    fs::copy_file(sample, file);
    return PrivateProgramRun{run, file};
}

}  // namespace lumivex::test
