// The search for a name nothing has yet: numbered candidates ("M42-1",
// "M42-2", ...) tried in turn, a bounded number of them, each looked at as
// the file system finds it.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <string>

namespace lumivex::platform {

// What a look at a name finds.
enum class NameLook {
    Free,      // nothing is there, not even a link
    Taken,     // a file, a folder or a link (even one that leads nowhere)
    Unusable,  // no file can be made under the name, or it cannot be looked at
};

// The look of the file system at a name. A name longer than a file name or
// a path can be is no name a file can take, whatever the file system says
// when asked; so is a name whose folder cannot be searched (no permission,
// an I/O error, a mount that went stale) or whose leading part is no
// folder: nothing can be said of what is there, and the write would fail.
inline NameLook LookAtName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos || name.size() >= PATH_MAX) return NameLook::Unusable;
    const std::size_t slash = name.rfind('/');
    if (name.size() - (slash == std::string::npos ? 0 : slash + 1) > NAME_MAX) return NameLook::Unusable;
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0) return NameLook::Taken;
    return errno == ENOENT ? NameLook::Free : NameLook::Unusable;
}

// How many candidates a search tries before it gives up: far more than the
// numbered frames of a night beside one file, few enough that a search that
// cannot succeed answers at once.
inline constexpr unsigned kFreeNameTries = 10000;

// The first of candidate(first), candidate(first + 1), ... that `look`
// finds free; empty when there is none. The search ends at the first
// candidate that is unusable (a longer number only makes a longer name, and
// a folder that cannot be searched answers every candidate alike), and
// after `tries` candidates at most.
inline std::string FirstFreeName(const std::function<std::string(unsigned)>& candidate, unsigned first,
                                 const std::function<NameLook(const std::string&)>& look,
                                 unsigned tries = kFreeNameTries) {
    for (unsigned i = 0; i < tries; ++i) {
        std::string name = candidate(first + i);
        switch (look(name)) {
            case NameLook::Free: return name;
            case NameLook::Taken: break;
            case NameLook::Unusable: return std::string();
        }
    }
    return std::string();
}

// A title numbered from `counter` on (the "New3.fts" of new images), the
// first that `isFree` takes (none: the first); `counter` is left past the
// number given. Titles are compared with the open documents' only, never
// with the disk. Where no free one is found within the tries, the number at
// `counter` is given all the same: two windows of one title are better
// than a program that searches on.
inline std::string NumberedFreeTitle(int& counter, const std::function<std::string(int)>& title,
                                     const std::function<bool(const std::string&)>& isFree,
                                     unsigned tries = kFreeNameTries) {
    const int from = counter;
    int given = from;
    std::string found = FirstFreeName(
        [&](unsigned n) {
            given = from + static_cast<int>(n);
            return title(given);
        },
        0, [&](const std::string& t) { return !isFree || isFree(t) ? NameLook::Free : NameLook::Taken; }, tries);
    if (found.empty()) {
        given = from;
        found = title(given);
    }
    counter = given + 1;
    return found;
}

}  // namespace lumivex::platform
