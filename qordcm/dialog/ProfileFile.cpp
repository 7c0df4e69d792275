#include "qordcm/ProfileFile.h"

#include "platform/TemporaryName.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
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
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        first = false;
        lines.push_back(line);
    }
    return lines;
}

// "[name]" gives the name; anything else no section.
bool SectionName(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    name = Trim(t.substr(1, t.size() - 2));
    return true;
}

bool IsComment(const std::string& line) {
    const std::string t = Trim(line);
    return t.empty() || t[0] == ';' || t[0] == '#';
}

// The key of a "key=value" line (configparser also accepts ":").
bool KeyOf(const std::string& line, std::string& key, std::string& value) {
    if (IsComment(line)) return false;
    const std::size_t eq = line.find_first_of("=:");
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    const std::filesystem::path target(path);
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    // The temporary's name fits the folder whatever the target's length.
    std::string tmpl = (dir / platform::TemporaryNameFor(target.filename().string(), "", ".XXXXXX",
                                                         platform::NameLimitIn(dir.string())))
                           .string();
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) return false;
    // A replaced file keeps its permissions; a new one gets the usual 0644
    // rather than the temporary file's private 0600.
    struct stat st {};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    (void)::fchmod(fd, mode);  // the file stays usable with 0600 when this fails
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    const char* p = text.data();
    std::size_t left = text.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = std::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(tmpl.c_str());
    return ok;
}

}  // namespace

std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& def) {
    bool inSection = false;
    for (const auto& line : ReadLines(path)) {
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

bool HasKey(const std::string& path, const std::string& section, const std::string& key) {
    const std::string marker("\x01");
    return ReadString(path, section, key, marker) != marker;
}

bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
    // A line break would end the entry early and turn the rest into lines
    // of their own; such names and values cannot be stored.
    const auto breaks = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    if (breaks(section) || breaks(key) || breaks(value) || key.find_first_of("=:") != std::string::npos ||
        section.find(']') != std::string::npos || Trim(key).empty() || Oversized(path))
        return false;
    std::vector<std::string> lines = ReadLines(path);
    const std::string entry = key + "=" + value;
    bool inSection = false;
    std::ptrdiff_t lastOfSection = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string name, k, v;
        if (SectionName(lines[i], name)) {
            inSection = SameName(name, section);
            if (inSection) lastOfSection = static_cast<std::ptrdiff_t>(i);
            continue;
        }
        if (!inSection) continue;
        if (KeyOf(lines[i], k, v) && SameName(k, key)) {
            // The key keeps the spelling it was first written with.
            lines[i] = k + "=" + value;
            return WriteLines(path, lines);
        }
        if (!IsComment(lines[i])) lastOfSection = static_cast<std::ptrdiff_t>(i);
    }
    if (lastOfSection >= 0) {
        lines.insert(lines.begin() + lastOfSection + 1, entry);
    } else {
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
    return WriteLines(path, lines);
}

bool RemoveSection(const std::string& path, const std::string& section) {
    if (Oversized(path)) return false;
    std::vector<std::string> lines = ReadLines(path);
    std::vector<std::string> kept;
    bool inSection = false, removed = false;
    for (const auto& line : lines) {
        std::string name;
        if (SectionName(line, name)) inSection = SameName(name, section);
        if (inSection) {
            removed = true;
            continue;
        }
        kept.push_back(line);
    }
    return removed ? WriteLines(path, kept) : true;
}

}  // namespace lumivex::profile
