/*
 * Buffers bytes from a replaceable transport and parses HTTP reply heads out of them. ReceiveMore
 * puts new bytes behind the count_ unread ones in buffer_; Read and ReadLine take from the front
 * and move the rest down. SkipHeader and GetHeader start with the status line through ReadStatus
 * and stop after the blank line, so one of them must run before the body is taken with Read or
 * ReadAll.
 */
#include "qorcst/CommonNetwork.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace lumivex {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Also strips the line ending, which is how the header loops recognise the blank line "\r\n" as
// empty.
std::string TrimRight(std::string s) {
    while (!s.empty() && IsBlank(s.back())) s.pop_back();
    return s;
}

std::string TrimLeft(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.substr(i);
}

// An empty prefix matches every line, so GetHeader tests for an empty name before calling this.
bool StartsNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && ::strncasecmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// _wtoi: leading blanks, a sign, decimal digits.
int LeadingInt(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Pinning v just past the int range keeps a long digit string from overflowing it.
        // "99999999999" ends as 2147483647, and with a minus sign as -2147483648. Text without
        // digits gives 0.
        if (v > 0x7fffffffLL) v = 0x80000000LL;
    }
    return static_cast<int>(negative ? -v : std::min(v, 0x7fffffffLL));
}

// Expects a code point that is not a surrogate; Utf16ToUtf8 replaces those first. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Little-endian UTF-16 units as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::uint8_t* bytes, int units) {
    std::string out;
    for (int i = 0; i < units; ++i) {
        char32_t u = bytes[2 * i] | (bytes[2 * i + 1] << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const char32_t lo = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                // The extra step of i then passes over the low half.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

}  // namespace

CHttpTransport::~CHttpTransport() = default;

CHttpSocket::CHttpSocket() = default;
CHttpSocket::CHttpSocket(std::unique_ptr<CHttpTransport> transport) : transport_(std::move(transport)) {}
CHttpSocket::~CHttpSocket() = default;

void CHttpSocket::Attach(std::unique_ptr<CHttpTransport> transport) {
    transport_ = std::move(transport);
    count_ = 0;
}

// Unread bytes in the buffer are dropped, not handed over with the transport, so detach only when
// nothing buffered is still needed.
std::unique_ptr<CHttpTransport> CHttpSocket::Detach() {
    count_ = 0;
    return std::move(transport_);
}

void CHttpSocket::Close() {
    transport_.reset();
    count_ = 0;
}

bool CHttpSocket::Send(const std::string& bytes) { return transport_ && transport_->Send(bytes.data(), bytes.size()); }

// Receives into the free rest of the buffer: the count received, 0 at the end
// of the connection (or with a full buffer), -1 on an error.
int CHttpSocket::ReceiveMore() {
    const int room = kBufferSize - count_;
    // A full buffer looks like the end of the stream, which makes ReadLine hand out an overlong
    // line in pieces instead of waiting forever for room.
    if (room <= 0) return 0;
    if (!transport_) return -1;
    // count_ is left alone here; the callers add the result themselves.
    const int got = transport_->Receive(buffer_ + count_, room);
    if (got < 0) return -1;
    return std::min(got, room);
}

// Returns n bytes, fewer if the connection ends first, or -1 on an error. With 4 bytes buffered
// and n = 10 it takes the 4, receives perhaps 8, takes 6 of them and keeps 2 for the next call.
int CHttpSocket::Read(int n, std::vector<std::uint8_t>& out) {
    out.clear();
    if (n < 0) n = 0;
    int total = 0;
    // The test is strict so that a request the buffer can already meet never waits on the
    // transport.
    while (n > count_) {
        out.insert(out.end(), buffer_, buffer_ + count_);
        total += count_;
        n -= count_;
        count_ = 0;
        const int got = ReceiveMore();
        if (got < 0) {
            count_ = 0;
            return -1;
        }
        if (got == 0) return total;
        count_ = got;
    }
    out.insert(out.end(), buffer_, buffer_ + n);
    // The two ranges can overlap, which memmove allows and memcpy does not.
    std::memmove(buffer_, buffer_ + n, static_cast<std::size_t>(count_ - n));
    count_ -= n;
    return total + n;
}

int CHttpSocket::ReadAll(std::vector<std::uint8_t>& out) {
    out.clear();
    std::vector<std::uint8_t> part;
    int total = 0;
    for (;;) {
        const int got = Read(10240, part);
        if (got <= 0) break;
        out.insert(out.end(), part.begin(), part.end());
        total += got;
    }
    return total;
}

// The result counts the bytes consumed, line feed included. In wide mode these are UTF-16 bytes,
// so it can differ from line.size().
int CHttpSocket::ReadLine(std::string& line, int wide) {
    line.clear();
    for (;;) {
        if (!wide) {
            const std::uint8_t* begin = buffer_;
            const std::uint8_t* end = buffer_ + count_;
            const std::uint8_t* lf = std::find(begin, end, std::uint8_t{10});
            if (lf != end) {
                const int n = static_cast<int>(lf - buffer_) + 1;
                line.assign(reinterpret_cast<const char*>(buffer_), static_cast<std::size_t>(n));
                std::memmove(buffer_, buffer_ + n, static_cast<std::size_t>(count_ - n));
                count_ -= n;
                return n;
            }
        } else {
            // Steps by whole units, so a byte 10 that is only half of another character, as in
            // U+010A, does not end the line. An odd last byte waits for its partner.
            for (int u = 0; 2 * u + 1 < count_; ++u) {
                if (buffer_[2 * u] == 10 && buffer_[2 * u + 1] == 0) {
                    const int n = 2 * (u + 1);
                    line = Utf16ToUtf8(buffer_, u + 1);
                    std::memmove(buffer_, buffer_ + n, static_cast<std::size_t>(count_ - n));
                    count_ -= n;
                    return n;
                }
            }
        }
        const int got = ReceiveMore();
        if (got < 0) {
            count_ = 0;
            return -1;
        }
        if (got == 0) {
            // What is left without a line feed still counts as a line; 0 is returned only when
            // nothing remains.
            if (count_ == 0) return 0;
            int n = count_;
            if (!wide) {
                line.assign(reinterpret_cast<const char*>(buffer_), static_cast<std::size_t>(n));
            } else {
                line = Utf16ToUtf8(buffer_, n / 2);
            }
            count_ = 0;
            return n;
        }
        count_ += got;
    }
}

// Reads on until the connection ends or fails, not merely to the end of what is already buffered.
void CHttpSocket::FlushBuffer() {
    std::string line;
    for (;;) {
        const int r = ReadLine(line);
        if (r == 0 || r == -1) return;
    }
}

// The status line: 1 when it is not an HTTP reply, else 3 with the status.
int CHttpSocket::ReadStatus(std::string& status) {
    std::string line;
    const int r = ReadLine(line);
    if (r == 0 || r == -1) return 1;
    if (line.compare(0, 4, "HTTP") != 0) return 1;
    std::size_t i = line.find(' ');
    if (i == std::string::npos) return 1;
    while (i < line.size() && line[i] == ' ') ++i;
    // For "HTTP/1.1 200 OK" the first blank is at 8, so the three characters from 9 give "200". A
    // line that stops after the blanks gives an empty status.
    status = line.substr(i, 3);
    return 3;
}

// Returns 0 for status 200, 3 for another status, 2 for a redirect and 1 when the head is broken
// or cut off. contentLength is written only if that header is met, so the caller sets its starting
// value.
int CHttpSocket::SkipHeader(std::string& location, int* contentLength) {
    std::string status;
    if (ReadStatus(status) == 1) return 1;
    std::string line;
    for (;;) {
        const int r = ReadLine(line);
        if (r == 0 || r == -1) return 1;
        line = TrimRight(line);
        // A Location line decides the result whatever the status is. The rest of the reply is then
        // read away, so no body remains to be taken.
        if (StartsNoCase(line, "Location:")) {
            location = TrimRight(TrimLeft(line.substr(9)));
            FlushBuffer();
            return 2;
        }
        if (contentLength && StartsNoCase(line, "Content-Length:")) *contentLength = LeadingInt(line.substr(15));
        if (line.empty()) return status == "200" ? 0 : 3;
    }
}

int CHttpSocket::GetHeader(const std::string& name, std::string& value, std::string& location) {
    std::string status;
    if (ReadStatus(status) == 1) return 1;
    std::string line;
    for (;;) {
        const int r = ReadLine(line);
        if (r == 0 || r == -1) return 1;
        line = TrimRight(line);
        if (StartsNoCase(line, "Location:")) {
            location = TrimRight(TrimLeft(line.substr(9)));
            FlushBuffer();
            return 2;
        }
        // The name is matched as a prefix, so pass it in full. The colon is optional: "ETag" and
        // "ETag:" give the same value. If the header repeats, the last one wins; if it is absent,
        // value keeps what it held.
        if (!name.empty() && StartsNoCase(line, name)) {
            std::string v = TrimLeft(line.substr(name.size()));
            if (!v.empty() && v[0] == ':') v = TrimLeft(v.substr(1));
            value = TrimRight(v);
        }
        if (line.empty()) return status == "200" ? 0 : 3;
    }
}

}  // namespace lumivex
