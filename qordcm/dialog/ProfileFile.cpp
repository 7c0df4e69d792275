/*
 * Reads and edits INI-style parameter files as a list of text lines. Building a Contents loads the
 * file once; Read, Has, Write and RemoveSection then work on the lines in memory, and only Save
 * puts them on disk, through FileReplace. Lines that no edit touches, comments included, keep
 * their text and order, but each one is written with a bare line feed. The free functions at the
 * end load the file afresh on each call, so a group of edits belongs on one Contents with a single
 * Save.
 */
#include "qordcm/ProfileFile.h"

#include "qorcim/FileReplace.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lumivex::profile {

namespace {

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Parameter files are a few kilobytes; anything beyond this is not one and
// reads as empty rather than being loaded whole.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// A size that cannot be determined, as for a missing file, counts as not oversized; ReadLines then
// fails to open the file and gives no lines. A file of exactly kMaxFileBytes is still loaded.
bool Oversized(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return !ec && size > kMaxFileBytes;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    if (Oversized(path)) return lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // The stream is binary and getline splits at the line feed, so a file with CR LF ends
        // would otherwise keep a carriage return on each line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A UTF-8 byte order mark in front of the first "[name]" would keep SectionName from
        // seeing the bracket, and the whole first section would be lost.
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        first = false;
        lines.push_back(line);
    }
    return lines;
}

// "[name]" gives the name; anything else no section.
bool SectionName(const std::string& line, std::string& name) {
    // Blanks are dropped both around and inside the brackets: "  [ IO ] " gives "IO", and "[]"
    // gives an empty name. On false, `name` is left as it was.
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    name = Trim(t.substr(1, t.size() - 2));
    return true;
}

// Blank lines count as comments too, which Write uses to place a new entry above the blank lines
// that end a section.
bool IsComment(const std::string& line) {
    const std::string t = Trim(line);
    return t.empty() || t[0] == ';' || t[0] == '#';
}

// The key of a "key=value" line (configparser also accepts ":").
bool KeyOf(const std::string& line, std::string& key, std::string& value) {
    if (IsComment(line)) return false;
    // The split is at the first of the two separators, so "a=b:c" gives key "a" and value "b:c".
    const std::size_t eq = line.find_first_of("=:");
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

// Writes all of `text` to the descriptor; 0 or the errno of the write that
// failed.
int WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        // A signal can interrupt the write before anything is transferred; the same bytes are then
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno, so ENOSPC stands in for it; going on could loop
        // forever.
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

// path_ must be declared before oversized_ in the class, because members are initialised in
// declaration order and oversized_ is computed from path_.
Contents::Contents(std::string path) : path_(std::move(path)), oversized_(Oversized(path_)) {
    if (!oversized_) lines_ = ReadLines(path_);
}

// The first match wins, and a section that occurs several times is searched in all its places.
// Section and key names compare without regard to case. An overlong value is cut in the returned
// copy only; the stored line keeps its full length.
std::string Contents::Read(const std::string& section, const std::string& key, const std::string& def) const {
    bool inSection = false;
    for (const auto& line : lines_) {
        std::string name, k, v;
        if (SectionName(line, name)) {
            inSection = SameName(name, section);
            continue;
        }
        if (inSection && KeyOf(line, k, v) && SameName(k, key)) {
            if (v.size() > kProfileValueLimit) v.resize(kProfileValueLimit);
            return v;
        }
    }
    return def;
}

// Absence is told by getting the marker back as the default, so a key with an empty value still
// counts as present.
bool Contents::Has(const std::string& section, const std::string& key) const {
    const std::string marker("\x01");
    return Read(section, key, marker) != marker;
}

bool Contents::Write(const std::string& section, const std::string& key, const std::string& value) {
    // A line break would end the entry early and turn the rest into lines
    // of their own; such names and values cannot be stored.
    const auto breaks = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    // A separator inside the key would make KeyOf split the stored line too early: key "a:b" would
    // be read back as "a". Refusing here happens before lines_ is touched.
    if (breaks(section) || breaks(key) || breaks(value) || key.find_first_of("=:") != std::string::npos ||
        section.find(']') != std::string::npos || Trim(key).empty())
        return false;
    const std::string entry = key + "=" + value;
    bool inSection = false;
    // Index of the header or of the last line in the section that is not blank or a comment; -1
    // means that the section does not exist. For "[A]", "x=1", "", "[B]" it ends at 1 for section
    // A, so a new entry goes in at 2, above the blank line. When the section occurs twice, the
    // later one receives the entry.
    std::ptrdiff_t lastOfSection = -1;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string name, k, v;
        if (SectionName(lines_[i], name)) {
            inSection = SameName(name, section);
            if (inSection) lastOfSection = static_cast<std::ptrdiff_t>(i);
            continue;
        }
        if (!inSection) continue;
        if (KeyOf(lines_[i], k, v) && SameName(k, key)) {
            // The key keeps the spelling it was first written with.
            lines_[i] = k + "=" + value;
            return true;
        }
        if (!IsComment(lines_[i])) lastOfSection = static_cast<std::ptrdiff_t>(i);
    }
    if (lastOfSection >= 0) {
        lines_.insert(lines_.begin() + lastOfSection + 1, entry);
    } else {
        lines_.push_back("[" + section + "]");
        lines_.push_back(entry);
    }
    return true;
}

// Removes each occurrence of the section from its header up to the next header of another name, so
// comments standing just before that next header go too. Returns false when no line was dropped.
bool Contents::RemoveSection(const std::string& section) {
    std::vector<std::string> kept;
    bool inSection = false, removed = false;
    for (const auto& line : lines_) {
        std::string name;
        if (SectionName(line, name)) inSection = SameName(name, section);
        if (inSection) {
            removed = true;
            continue;
        }
        kept.push_back(line);
    }
    lines_ = std::move(kept);
    return removed;
}

WriteResult Contents::Save() const {
    // lines_ is empty for an oversized file, so saving would replace its whole content with only
    // the new edits.
    if (oversized_) return {FileReplace::kWriteError, EFBIG};
    FileReplace replace(path_);
    if (replace.status() != FileReplace::kOk) return {replace.status(), replace.error()};
    std::string text;
    for (const auto& l : lines_) text += l + "\n";
    // There is no O_CREAT: the temporary file must already have been made by `replace`, and it is
    // only truncated and filled here.
    const int fd = ::open(replace.temporary().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return {FileReplace::kWriteError, errno};
    const int written = WriteAll(fd, text);
    // close can report a write error that was held back until then, so its result counts as well.
    // It runs even after a failed write, to release the descriptor, and the write's error takes
    // precedence.
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (written || closed) return {FileReplace::kWriteError, written ? written : closed};
    // The commit comes only once the temporary file is completely written and closed, so a failure
    // up to here returns without it.
    const int code = replace.Commit();
    return {code, code ? replace.error() : 0};
}

std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& def) {
    return Contents(path).Read(section, key, def);
}

bool HasKey(const std::string& path, const std::string& section, const std::string& key) {
    return Contents(path).Has(section, key);
}

bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
    Contents contents(path);
    return contents.Write(section, key, value) && contents.Save();
}

bool RemoveSection(const std::string& path, const std::string& section) {
    Contents contents(path);
    // Having nothing to remove is a success and leaves the file unwritten. An oversized file is
    // the exception: its lines were never loaded, so nothing can be said about the section.
    if (!contents.RemoveSection(section)) return !Oversized(path);
    return bool(contents.Save());
}

}  // namespace lumivex::profile
