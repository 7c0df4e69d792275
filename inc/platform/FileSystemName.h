// The file a name leads to, found as the file system finds it.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace lumivex::platform {

// The full name of the file that a name leads to: relative to the working
// folder of the moment, with each link followed where it stands. A ".."
// after a link leads to the parent of the link's target, where simplifying
// the name as text would lead back to the link's own folder, another file.
// The part of the name that does not exist (yet) is simplified as text. A
// name that cannot be resolved (no working folder, a loop of links) is made
// absolute and simplified as text; the empty name stays empty.
inline std::string FileSystemName(const std::string& name) {
    if (name.empty()) return name;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(name, ec);
    if (ec) return name;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(full, ec);
    return ec ? full.lexically_normal().string() : resolved.string();
}

// Whether anything is at a name: a file, a folder, or a link, even one that
// leads nowhere (a write would follow it and land on its target). A name
// that cannot be looked at counts as taken, so that nothing is written
// there unasked.
inline bool NameTaken(const std::string& name) {
    std::error_code ec;
    return std::filesystem::symlink_status(name, ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace lumivex::platform
