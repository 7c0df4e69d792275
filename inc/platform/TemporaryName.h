// The name of a temporary file written beside the file it stands for, before
// a rename puts it in that file's place. It carries as much of that file's
// name as the folder allows, so that a user who finds one left over knows
// whose it is; but it is never longer than the folder takes, whatever the
// length of the name, since a temporary that cannot be made is a save that
// cannot be made, even of a name that is itself legal.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>

namespace lumivex::platform {

// The most bytes a name in `folder` may hold: the file system's own answer,
// or the system's limit where it gives none (a folder not there yet).
inline std::size_t NameLimitIn(const std::string& folder) {
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : static_cast<std::size_t>(NAME_MAX);
}

// `prefix`, then `name` cut to what leaves room for `suffix` within `limit`
// bytes, then `suffix`. The cut falls before a whole character of UTF-8, so
// that the name shown for the temporary is still text.
inline std::string TemporaryNameFor(const std::string& name, const std::string& prefix, const std::string& suffix,
                                    std::size_t limit) {
    const std::size_t fixed = prefix.size() + suffix.size();
    std::size_t keep = limit > fixed ? std::min(name.size(), limit - fixed) : 0;
    if (keep < name.size())
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return prefix + name.substr(0, keep) + suffix;
}

}  // namespace lumivex::platform
