/*
 * Splits and compares paths, edits short texts and tests whether a file can be read. The path
 * functions work on the characters alone and do not touch the file system. CanOpenForReading does,
 * and asks NameRefusal first, so a refused name is never opened.
 */
#include "DocText.h"
#include "lumivex/DocFileFront.h"

#include "qorios/ZylImageIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex::doc {

std::vector<std::string> PathElements(std::string_view path) {
    std::vector<std::string> out;
    std::string part;
    for (const char c : path) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) out.push_back(std::move(part));
            // The string was moved from, so its content is unspecified until this clear.
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) out.push_back(std::move(part));
    return out;
}

// A path that ends in a separator gives an empty name.
std::string LastElement(std::string_view path) {
    const std::size_t at = path.find_last_of("/\\");
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

// "a//b" gives "a", "/b" gives "/", and a bare "b" gives an empty text.
std::string FolderOf(std::string_view path) {
    std::size_t at = path.find_last_of("/\\");
    if (at == std::string_view::npos) return {};
    while (at > 0 && (path[at - 1] == '/' || path[at - 1] == '\\')) --at;
    // The root keeps its separator.
    return std::string(path.substr(0, at == 0 ? 1 : at));
}

bool SameFolder(std::string_view a, std::string_view b) {
    // PathElements drops the leading separator, so rootedness is compared apart: "/a/b" and "a/b"
    // differ, while "/a//b/" and "\a\b" are the same. Letter case counts.
    const bool rootA = !a.empty() && (a.front() == '/' || a.front() == '\\');
    const bool rootB = !b.empty() && (b.front() == '/' || b.front() == '\\');
    return rootA == rootB && PathElements(a) == PathElements(b);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The inserted value is not searched again, so a token inside it stays.
std::string ReplaceFirst(std::string_view text, std::string_view token, std::string_view value) {
    const std::size_t at = text.find(token);
    if (at == std::string_view::npos) return std::string(text);
    std::string out(text.substr(0, at));
    out += value;
    out += text.substr(at + token.size());
    return out;
}

bool CanOpenForReading(const std::string& path) {
    if (path.empty() || NameRefusal(path)) return false;
    // Without O_NONBLOCK a named pipe put there since the look would hold
    // the open until a writer comes; the descriptor's own type decides.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // The open descriptor is examined, not the path, so the answer holds for the very file that
    // was opened.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Only the opening is asked; a close error loses nothing.
    (void)::close(fd);
    return regular;
}

const char* NameRefusal(const std::string& path) { return CZylImageIO::PathRefusal(path); }

std::string RefusedName(const std::string& path, const char* why) { return why ? path + "\n(" + why + ")" : path; }

}  // namespace lumivex::doc
