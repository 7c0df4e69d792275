/*
 * Converts a workflow to text and back, and reads, writes and lists the files that hold it. The
 * text has a header line with the version, an optional description line starting with "#", and
 * then one script per line, each ended by CR LF. WorkflowFileText and ParseWorkflowText work on
 * strings alone, while ReadWorkflowBytes and WriteFileReplacing handle the disk, so a caller pairs
 * them. Line breaks in a description are folded on writing, and DescriptionFromFile unfolds them.
 */
#include "qorflw/WorkflowFile.h"

#include "qordcm/Script.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex::wf {
namespace {

std::string HeaderText() { return std::string("# ") + kScriptName; }

std::string VersionText(double version) {
    // "%.1f" in the "C" locale, whatever the process's locale is.
    char buf[32];
    // Rounds to whole tenths first, so 1.25 becomes 13 and prints as "1.3". labs keeps a minus
    // sign out of the digit after the point.
    const long tenths = std::lround(version * 10.0);
    std::snprintf(buf, sizeof buf, "%ld.%ld", tenths / 10, std::labs(tenths % 10));
    return buf;
}

void AppendLine(std::string& out, const std::string& line) {
    out += line;
    out += "\r\n";
}

// Splits at LF; one CR before each LF (and at the very end) is dropped.
std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // A last line without LF is still kept, while text that ends in LF gives no extra empty
        // line: "a\nb" gives two lines and "a\n" gives one.
        const bool last = end == std::string::npos;
        if (last) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (last) break;
        start = end + 1;
    }
    return lines;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the data, so each turn goes on from the count done so far. A
        // call interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string WorkflowFileText(const std::string& description, const std::vector<std::string>& scripts) {
    std::string out;
    AppendLine(out, HeaderText() + " " + VersionText(kScriptVersion));
    if (!description.empty()) {
        std::string one;
        for (std::size_t i = 0; i < description.size(); ++i) {
            // Each CR LF pair is folded to a backslash and an "n", because the description has to
            // fit on one line of the file.
            if (description[i] == '\r' && i + 1 < description.size() && description[i + 1] == '\n') {
                one += "\\n";
                ++i;
            } else {
                one += description[i];
            }
        }
        AppendLine(out, "# " + one);
    }
    for (const auto& s : scripts) AppendLine(out, s);
    return out;
}

ParsedWorkflow ParseWorkflowText(const std::string& bytes) {
    ParsedWorkflow parsed;
    if (bytes.empty()) return parsed;
    const std::vector<std::string> lines = SplitLines(bytes);
    const std::string& first = lines.front();
    if (first.find(HeaderText()) == std::string::npos) {
        parsed.check = FileCheck::BadHeader;
        return parsed;
    }
    // The version is whatever follows the last blank of the first line. A blank is sure to be
    // there, since the header text just found contains one. Older versions are accepted and newer
    // ones refused.
    const std::size_t blank = first.find_last_of(' ');
    const double version = LeadingReal(first.substr(blank + 1));
    if (version > kScriptVersion) {
        parsed.check = FileCheck::BadHeader;
        return parsed;
    }
    parsed.check = FileCheck::Ok;
    bool descriptionSeen = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line[0] == '#') {
            // Only the second line of the file can be the description. Other lines starting with
            // "#", the header among them, are skipped. The text stays folded here.
            if (i == 1 && !descriptionSeen) {
                descriptionSeen = true;
                parsed.description = line.size() > 2 && line[1] == ' ' ? line.substr(2) : line.substr(1);
            }
            continue;
        }
        parsed.steps.push_back(line);
    }
    return parsed;
}

// Reverses the folding done by WorkflowFileText: a backslash followed by "n" becomes CR LF, and a
// backslash before anything else is copied as it is.
std::string DescriptionFromFile(const std::string& written) {
    std::string out;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '\\' && i + 1 < written.size() && written[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += written[i];
        }
    }
    return out;
}

std::string TrimName(const std::string& name) {
    const std::size_t b = name.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const std::size_t e = name.find_last_not_of(" \t");
    return name.substr(b, e - b + 1);
}

bool IsValidWorkflowName(const std::string& name) {
    const std::string t = TrimName(name);
    if (t.empty()) return false;
    // Characters, not bytes: count the UTF-8 lead bytes.
    std::size_t chars = 0;
    // Continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter such as
    // C3 A9 adds one. The limit applies to the trimmed name.
    for (unsigned char c : t) chars += (c & 0xC0) != 0x80;
    if (chars > kMaxNameLength) return false;
    return t.find_first_of(kNameForbidden) == std::string::npos;
}

// The contents of bytes may be used only when the result is true, as a failed read can leave a
// part behind.
bool ReadWorkflowBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Checking the open descriptor rather than the path ensures that the file tested is the one
    // being read. Folders and devices are refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // Tested before appending, so the buffer never grows past the limit. A file of exactly
        // kMaxFileBytes is still accepted.
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
            ::close(fd);
            bytes.clear();
            return false;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// Writes a temporary file and renames it over the target, so a failure part of the way leaves the
// old file as it was.
bool WriteFileReplacing(const std::string& path, const std::string& bytes) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    struct stat old {};
    const bool hadOld = ::stat(path.c_str(), &old) == 0;
    if (hadOld && !S_ISREG(old.st_mode)) return false;
    // An unwritable target is refused even when its folder is writable.
    if (hadOld && ::access(path.c_str(), W_OK) != 0) return false;
    // The temporary file goes in the target's own folder because rename can't move a file to
    // another file system.
    std::string temp = folder + "/.lvs-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp creates the file for its owner alone, so the mode is set explicitly: the old file's
    // mode, or the usual default for a new one. umask can be read only by setting it, hence the
    // second call that puts it back. A mask of 022 gives 0644.
    const mode_t mode = hadOld ? (old.st_mode & 07777) : [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    // fsync comes before the rename so that the final name doesn't point to data not yet on disk.
    const bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // The order matters: the descriptor is closed in every case, and the rename is tried only if
    // writing and closing both succeeded.
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::vector<std::string> ListWorkflowNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that can't be opened gives an empty list, and an error on the way ends the loop
    // with the names found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string file = it->path().filename().string();
        const std::string ext = kWorkflowExtension;
        // A file named just like the extension has no name in front of it and is skipped.
        if (file.size() <= ext.size() || file.compare(file.size() - ext.size(), ext.size(), ext) != 0) continue;
        names.push_back(file.substr(0, file.find_last_of('.')));
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

bool ReadWorkflowDescription(const std::string& path, std::string& description) {
    std::string bytes;
    if (!ReadWorkflowBytes(path, bytes)) return false;
    const std::vector<std::string> lines = SplitLines(bytes);
    description.clear();
    // A file without a description still returns true, with an empty text. The first two
    // characters, "# ", are cut off before unfolding.
    if (lines.size() >= 2 && !lines[1].empty() && lines[1][0] == '#')
        description = DescriptionFromFile(lines[1].size() > 2 ? lines[1].substr(2) : std::string());
    return true;
}

// Replaces the first %s only. The inserted text is not scanned again, so percent signs in a file
// name stay as they are, and a pattern without %s comes back unchanged.
std::string FormatText(const char* pattern, const std::string& text) {
    const std::string p = pattern;
    const std::size_t at = p.find("%s");
    return at == std::string::npos ? p : p.substr(0, at) + text + p.substr(at + 2);
}

}  // namespace lumivex::wf
