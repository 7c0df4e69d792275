/*
 * Reads and writes text files through a binary stdio stream, handing callers UTF-8 strings. The
 * encoding flags steer both directions: a read-only open replaces them with what the byte order
 * mark says, while an open for writing takes them as set beforehand and writes a UTF-16 mark if
 * they ask for one. Reading goes from raw line bytes in ReadLine to UTF-8 in ReadString; writing
 * goes through UTF-16, where line ends become CR LF, to the file's form. Read calls return 0 on
 * failure, whereas write calls throw.
 */
#include "qorios/ZylFile.h"

#include "platform/Utf16Text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

// Must stay even: ReadLine steps in two-byte units for UTF-16, and an odd chunk would split a unit
// between two reads.
constexpr std::size_t kChunk = 128;

bool ValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte fixes the length: 0xE3 >> 4 is 0xE, so three bytes. Continuation bytes
        // (0x80 to 0xBF) and 0xF8 upward give 0 and are rejected.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        // Keeps the lead byte's payload bits; each later byte adds six. C3 A9 gives 3, then (3 <<
        // 6) | 0x29 = 0xE9.
        char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 0x2) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

// Leaves `out` untouched on failure, so the caller can go on to another conversion.
bool Cp932ToUtf8(const std::string& in, std::string& out) {
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // One input byte grows to three at most (a half-width katakana), so 10 bytes get a buffer of
    // 34.
    std::string result(in.size() * 3 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = result.data();
    std::size_t dstLeft = result.size();
    const std::size_t rc = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    ::iconv_close(cd);
    // iconv stops at an invalid or cut-off sequence; a partial conversion counts as failure.
    if (rc == static_cast<std::size_t>(-1) || srcLeft != 0) return false;
    result.resize(result.size() - dstLeft);
    out = std::move(result);
    return true;
}

}  // namespace

// The base class is initialised first, so the message has copied the name before the last member
// moves it away.
CZylFileException::CZylFileException(Cause cause, int osError, std::string fileName)
    : std::runtime_error("file error " + std::to_string(cause) + " (" + std::strerror(osError) + "): " + fileName),
      m_cause(cause),
      m_lOsError(osError),
      m_strFileName(std::move(fileName)) {}

CZylFile::CZylFile(const std::string& path, unsigned flags, int unicode, int littleEndian) {
    // Must precede Open, which writes the byte order mark from these flags when the file is opened
    // for writing.
    SetUnicode(unicode, littleEndian);
    CZylFileException error(CZylFileException::none, 0, path);
    if (!Open(path, flags, &error)) throw error;
}

CZylFile::~CZylFile() = default;

// Copies the encoding flags alone; the open stream and the path stay with their own objects.
CZylFile& CZylFile::operator=(const CZylFile& other) {
    unicode_ = other.unicode_;
    little_endian_ = other.little_endian_;
    utf8_ = other.utf8_;
    return *this;
}

void CZylFile::SetFilePath(const char* path) {
    if (!path) throw std::invalid_argument("CZylFile::SetFilePath: null path");
    path_ = path;
}

void CZylFile::Close() { file_.reset(); }

int CZylFile::Open(const std::string& path, unsigned flags, CZylFileException* error) {
    Close();
    SetFilePath(path.c_str());
    // Always binary: line ends and encodings are this class's business.
    flags = (flags & ~typeText) | typeBinary;
    const unsigned access = flags & 0x3;
    const char* mode = "rb";
    if (access == modeWrite) {
        // Create without no-truncate empties the file; any other write access appends to what is
        // there.
        mode = (flags & modeCreate) && !(flags & modeNoTruncate) ? "wb" : "ab";
    } else if (access == modeReadWrite) {
        mode = (flags & modeCreate) && !(flags & modeNoTruncate) ? "w+b" : "r+b";
    }
    file_.reset(std::fopen(path.c_str(), mode));
    // "r+b" keeps existing content but cannot create a missing file, so create with no-truncate
    // needs this second try.
    if (!file_ && access != modeRead && (flags & modeCreate) && (flags & modeNoTruncate)) {
        file_.reset(std::fopen(path.c_str(), access == modeWrite ? "wb" : "w+b"));
    }
    if (!file_) {
        if (error) {
            // Taken before anything else runs, since later library calls may change errno.
            const int e = errno;
            const auto cause = e == ENOENT                   ? CZylFileException::fileNotFound
                               : (e == EACCES || e == EPERM) ? CZylFileException::accessDenied
                                                             : CZylFileException::generic;
            *error = CZylFileException(cause, e, path);
        }
        return 0;
    }
    if (access != modeRead) {
        // A failure to write the mark leaves as an exception from WriteBOM, not as a return of 0.
        if (unicode_) WriteBOM(little_endian_);
        return 1;
    }
    if (!GetUTFCode()) {
        Close();
        return 0;
    }
    // GetUTFCode puts the stream back where it was, so the two mark bytes must be skipped here or
    // they would begin the first line.
    if (unicode_ && std::fseek(file_.get(), 2, SEEK_SET) != 0) {
        Close();
        return 0;
    }
    return 1;
}

// Returns 1 even when no mark is found, with the flags cleared; 0 means the stream could not be
// positioned.
int CZylFile::GetUTFCode() {
    std::FILE* f = file_.get();
    const long position = std::ftell(f);
    if (position < 0 || std::fseek(f, 0, SEEK_SET) != 0) return 0;
    unsigned char head[4] = {0, 0, 0, 0};
    const std::size_t n = std::fread(head, 1, 4, f);
    unicode_ = 0, little_endian_ = 0, utf8_ = false;
    if (n >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        unicode_ = 1, little_endian_ = 1;
    } else if (n >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
        unicode_ = 1;
    } else if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        utf8_ = true;
    }
    std::clearerr(f);
    return std::fseek(f, position, SEEK_SET) == 0 ? 1 : 0;
}

// Gives the line's raw bytes without its line end. An empty line inside the file returns 1 with no
// bytes; 0 means the end, an error or no open file.
int CZylFile::ReadLine(std::string& bytes) {
    bytes.clear();
    std::FILE* f = file_.get();
    if (!f) return 0;
    const std::size_t unit = unicode_ ? 2 : 1;
    char chunk[kChunk];
    for (;;) {
        const long start = std::ftell(f);
        const std::size_t got = std::fread(chunk, 1, kChunk, f);
        if (got == 0) {
            if (std::ferror(f)) return 0;
            break;  // the end: what was gathered is the last line
        }
        for (std::size_t i = 0; i + unit <= got; i += unit) {
            const bool lf = unicode_ ? (little_endian_ ? chunk[i] == '\n' && chunk[i + 1] == 0
                                                       : chunk[i] == 0 && chunk[i + 1] == '\n')
                                     : chunk[i] == '\n';
            if (!lf) continue;
            bytes.append(chunk, i);
            // The chunk usually runs past the line, so the stream goes back to just after the LF.
            // For "ab\r\ncd" read from 0, the LF is at 3 and the next read starts at 4.
            if (std::fseek(f, start + static_cast<long>(i + unit), SEEK_SET) != 0) return 0;
            // The CR before the LF (one byte or one unit) and, for UTF-16,
            // any CR units left at the end of the gathered text.
            std::size_t length = bytes.size();
            auto endsInCr = [&] {
                if (length < unit) return false;
                const char* u = bytes.data() + length - unit;
                return unicode_ ? (little_endian_ ? u[0] == '\r' && u[1] == 0 : u[0] == 0 && u[1] == '\r')
                                : u[0] == '\r';
            };
            // Works on the gathered text, not the chunk, because the CR may have arrived at the
            // end of the chunk before.
            if (endsInCr()) length -= unit;
            while (unicode_ && endsInCr()) length -= unit;
            bytes.erase(length);
            return 1;
        }
        bytes.append(chunk, got);
        if (got < kChunk) break;
    }
    // A last line without an LF is still returned, with any CR at its end kept.
    return bytes.empty() ? 0 : 1;
}

int CZylFile::ReadString(std::string& line) {
    std::string bytes;
    if (!ReadLine(bytes)) return 0;
    if (!unicode_) {
        line = MBCStoUTF8(bytes);
        return 1;
    }
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
        // The bytes 42 30 give 0x3042 in little-endian order and 0x4230 in big-endian order.
        units[i] = static_cast<char16_t>(little_endian_ ? a | (b << 8) : (a << 8) | b);
    }
    line = lumivex::text::utf16_to_utf8(units);
    return 1;
}

std::string CZylFile::MBCStoUTF8(const std::string& bytes) {
    // UTF-8 is tried first because its strict form seldom fits CP932 text by chance, while many
    // UTF-8 bytes would also pass as CP932.
    if (ValidUtf8(bytes)) return bytes;
    std::string converted;
    if (Cp932ToUtf8(bytes, converted)) return converted;
    return lumivex::text::utf16_to_utf8(lumivex::text::utf8_to_utf16(bytes));
}

std::u16string CZylFile::InsertCRLF(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a bare LF gains a CR, so "a\nb\r\n" becomes "a\r\nb\r\n" and existing pairs are not
        // doubled.
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out.push_back(u'\r');
        out.push_back(text[i]);
    }
    return out;
}

// Adds no line end of its own; the caller includes it in `text`.
void CZylFile::WriteString(const std::string& text) {
    const std::u16string units = InsertCRLF(lumivex::text::utf8_to_utf16(text));
    std::string bytes;
    if (unicode_) {
        bytes.resize(units.size() * 2);
        for (std::size_t i = 0; i < units.size(); ++i) {
            const auto u = static_cast<unsigned>(units[i]);
            bytes[2 * i + (little_endian_ ? 0 : 1)] = static_cast<char>(u & 0xFF);
            bytes[2 * i + (little_endian_ ? 1 : 0)] = static_cast<char>(u >> 8);
        }
    } else {
        bytes = lumivex::text::utf16_to_utf8(units);
    }
    // Flushing on every call makes a write error surface here rather than at a later call or at
    // close.
    if (!file_ || std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size() ||
        std::fflush(file_.get()) != 0) {
        throw CZylFileException(CZylFileException::diskFull, file_ ? errno : EBADF, path_);
    }
}

void CZylFile::WriteBOM(int littleEndian) {
    const unsigned char mark[2] = {static_cast<unsigned char>(littleEndian ? 0xFF : 0xFE),
                                   static_cast<unsigned char>(littleEndian ? 0xFE : 0xFF)};
    if (!file_ || std::fwrite(mark, 1, 2, file_.get()) != 2) {
        throw CZylFileException(CZylFileException::diskFull, file_ ? errno : EBADF, path_);
    }
}
