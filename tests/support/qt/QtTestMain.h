// The main of a Qt Test program: the run gets private settings hives and
// folders, as every test program of the tree does, and removes them after.
#pragma once

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace lumivex::test {

// Every class of Tests runs in turn in the one application; the result is
// non-zero when any of them failed.
template <class... Tests>
int RunQtTests(int argc, char** argv, const char* folderPrefix) {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (const char* t = std::getenv("LUMIVEX_TEST_TMP")) base = t;
    std::filesystem::create_directories(base);
    std::string tmpl = (base / (std::string(folderPrefix) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) return 2;
    const std::filesystem::path run = tmpl;
    setenv("LUMIVEX_SETTINGS_USER", (run / "user.reg").c_str(), 1);
    setenv("LUMIVEX_SETTINGS_MACHINE", (run / "machine.reg").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (run / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (run / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (run / "runtime").c_str(), 1);
    // The run's own folder for the tests' files: the plain run and its
    // locale rerun go side by side.
    setenv("LUMIVEX_TEST_RUN_DIR", run.c_str(), 1);
    std::filesystem::create_directories(run / "runtime");
    std::filesystem::permissions(run / "runtime", std::filesystem::perms::owner_all);
    int rc = 0;
    {
        QApplication app(argc, argv);
        const auto execute = [&](auto&& tests) {
            if (QTest::qExec(&tests, argc, argv) != 0) rc = 1;
        };
        (execute(Tests{}), ...);
    }
    std::error_code ec;
    std::filesystem::remove_all(run, ec);
    return rc;
}

}  // namespace lumivex::test
