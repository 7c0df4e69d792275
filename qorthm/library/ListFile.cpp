/*
 * Reads and writes the line-based text lists of the libraries and converts between a line and its
 * fields. Reading strips line ends and the byte-order mark; writing builds the whole text in
 * memory, puts it in a temporary file and commits that over the list as the last step. The format
 * has no quoting, so writers have to turn away texts that BreaksListLine reports. The character
 * helpers count UTF-8 code points to keep shown columns in step.
 */
#include "ListFile.h"

#include "platform/CLocaleText.h"
#include "qorcim/FileReplace.h"
#include "qorios/FileIoUi.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace lumivex::thm {

using text::strtod_c;
using text::strtoll_c;

bool ReadListLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Cleared only once the file is open, so a failed open leaves the caller's lines as they were.
    lines.clear();
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return true;
}

bool WriteListLinesAtomically(const std::string& path, const std::vector<std::string>& lines, int* error) {
    int cause = 0;
    const auto failed = [&](int why) {
        if (error) *error = why;
        return false;
    };
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    FileReplace replace(path);
    if (replace.status() != FileReplace::kOk) return failed(replace.error());
    int fd;
    do {
        // There is no O_CREAT: the temporary file must already exist when status() is kOk.
        fd = ::open(replace.temporary().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return failed(errno);
    const char* p = text.data();
    std::size_t left = text.size();
    while (cause == 0 && left > 0) {
        // write may take only part of the data, so the pointer and the count advance by what it
        // accepted; an interrupted call is repeated.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            cause = errno;
        } else {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // Some file systems report a failed write only at close, so its result counts too, without
    // hiding an earlier cause.
    if (::close(fd) != 0 && cause == 0) cause = errno;
    if (cause != 0) return failed(cause);
    if (replace.Commit() != FileReplace::kOk) return failed(replace.error());
    if (error) *error = 0;
    return true;
}

std::string ListNotWrittenText(const std::string& path, int error) {
    return lumivex::FailedFileName(path, error) + "\n\n" + kListNotWritten;
}

// Empty fields are kept so that later ones hold their position: "a, ,b" gives "a", "" and "b", and
// an empty line gives one empty field.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t b = field.find_first_not_of(" \t\r\n\v\f");
        const std::size_t e = field.find_last_not_of(" \t\r\n\v\f");
        fields.push_back(b == std::string::npos ? std::string() : field.substr(b, e - b + 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

std::string JoinFields(std::initializer_list<std::string_view> fields) {
    std::string line;
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first) line += ", ";
        line += field;
        first = false;
    }
    return line;
}

// Values outside int are held at its limits instead of wrapping: "3000000000" gives 2147483647,
// "12abc" gives 12.
int LeadingInt(const std::string& field) {
    const long long v = strtoll_c(field.c_str(), nullptr, 10);
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL - 1) return -2147483647 - 1;
    return static_cast<int>(v);
}

double LeadingDouble(const std::string& field) { return strtod_c(field.c_str(), nullptr); }

bool BreaksListLine(const std::string& text) { return text.find_first_of(",\r\n") != std::string::npos; }

// Bytes of the form 10xxxxxx continue a character and are not counted. The cut falls on the first
// byte of character n + 1, so none is split: three 3-byte characters cut to 2 leave 6 bytes.
std::string CutChars(const std::string& text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == n) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

// Text already at or over the width is returned whole; cutting is left to CutChars.
std::string PadChars(const std::string& text, std::size_t width) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count >= width ? text : text + std::string(width - count, ' ');
}

}  // namespace lumivex::thm
