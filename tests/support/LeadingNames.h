// Names of a file that stop leading to it once it is read, for the tests of
// code that must go back to the file an image was read from.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace lumivex::test {

// Reads `dir`/deep/own<ext> by names that no longer lead there once the read
// is done: a relative name read from deep/ (the working folder then moves to
// `dir`, which may hold another own<ext>), `lnk/../own<ext>` through a link
// to deep/inner (the link then removed) and a link to the file (removed, the
// folder moving to deep/). `read` reads the name it is given; `check` runs
// afterwards, each case in a trace of its own. The working folder is
// restored at the end.
inline void ForEachNameThatLeadsElsewhere(const std::filesystem::path& dir, const std::string& ext,
                                          const std::function<void(const std::string& name)>& read,
                                          const std::function<void()>& check) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        fs::path from;  // the working folder of the read
        std::string name;
        fs::path later;  // the working folder afterwards
    };
    const Case cases[] = {
        {"a relative name", dir / "deep", "own" + ext, dir},
        {"a name through a link", dir, "lnk/../own" + ext, dir},
        {"a link to the file", dir, "to" + ext, dir / "deep"},
    };
    const fs::path here = fs::current_path();
    fs::create_directories(dir / "deep" / "inner");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory_symlink("deep/inner", dir / "lnk");
        fs::create_symlink("deep/own" + ext, dir / ("to" + ext));
        fs::current_path(c.from);
        read(c.name);
        fs::current_path(c.later);
        fs::remove(dir / "lnk");
        fs::remove(dir / ("to" + ext));
        check();
    }
    fs::current_path(here);
}

}  // namespace lumivex::test
