#include "qorctl/DoCmd.h"

#include "qorreg/Registry.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumivex::ctl {

namespace {

constexpr std::string_view kTrim = " ;";

bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// A connected socket closed when it goes.
class Connection {
public:
    ~Connection() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd_ = -1;
};

bool SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One answer line ("1\n"); false when the endpoint hung up first or sent
// something else.
bool ReadAnswer(int fd, int* answer) {
    std::string line;
    char c = 0;
    while (line.size() < 16) {
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (c == '\n') break;
        line += c;
    }
    if (line.empty() || line.size() >= 16) return false;
    int value = 0;
    for (const char d : line) {
        if (d < '0' || d > '9') return false;
        value = value * 10 + (d - '0');
    }
    *answer = value;
    return true;
}

}  // namespace

bool DoCmdResult::AllAnswered1() const {
    if (status != Done) return false;
    for (const int a : answers)
        if (a != 1) return false;
    return true;
}

std::vector<std::string> SplitCommands(std::string_view text) {
    std::vector<std::string> out;
    const std::size_t first = text.find_first_not_of(kTrim);
    if (first == std::string_view::npos) return out;
    const std::size_t last = text.find_last_not_of(kTrim);
    std::string_view rest = text.substr(first, last - first + 1);
    while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        out.emplace_back(rest.substr(0, semi));
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi);
        const std::size_t next = rest.find_first_not_of(kTrim);
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
    }
    return out;
}

std::string RecordedEndpoint() {
    std::string path;
    CRegistry::Read("Exchange", "hWnd", std::string(), path);
    return path;
}

DoCmdResult DoCmd(std::string_view commands, const std::string& endpoint) { return DoCmd(commands, endpoint, {}); }

DoCmdResult DoCmd(std::string_view commands, const std::string& endpoint, const std::function<void(int)>& onAnswer) {
    DoCmdResult r;
    const std::vector<std::string> list = SplitCommands(commands);
    for (const std::string& c : list) {
        if (c.size() > kMaxCommandLength || c.find_first_of("\r\n", 0) != std::string::npos ||
            c.find('\0') != std::string::npos || !ValidUtf8(c)) {
            r.status = DoCmdResult::BadCommand;
            r.message =
                "the command is not one valid UTF-8 line of at most " + std::to_string(kMaxCommandLength) + " bytes";
            return r;
        }
    }
    if (list.empty()) return r;

    const std::string path = endpoint.empty() ? RecordedEndpoint() : endpoint;
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        r.status = DoCmdResult::NotRunning;
        r.message = path.empty() ? "the program is not running" : "the endpoint's path is too long";
        return r;
    }
    Connection connection;
    connection.fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection.fd_ < 0) {
        r.status = DoCmdResult::NotRunning;
        r.message = std::string("no socket: ") + std::strerror(errno);
        return r;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // Connecting never creates the file: a missing path simply fails.
    if (::connect(connection.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        r.status = DoCmdResult::NotRunning;
        r.message = "the program is not running (" + path + ": " + std::strerror(errno) + ")";
        return r;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(connection.fd_, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
        r.status = DoCmdResult::Refused;
        r.message = "the endpoint " + path + " does not belong to this user";
        return r;
    }
    for (const std::string& c : list) {
        int answer = 0;
        if (!SendAll(connection.fd_, c + '\n') || !ReadAnswer(connection.fd_, &answer)) {
            r.status = DoCmdResult::Refused;
            r.message = "the program did not answer \"" + c + "\"";
            return r;
        }
        r.answers.push_back(answer);
        if (onAnswer) onAnswer(answer);
    }
    return r;
}

}  // namespace lumivex::ctl
