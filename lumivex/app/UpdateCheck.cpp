/*
 * Asks the checker's address for one HTTP header on a background thread and, when the header comes
 * back with a value, posts the checker's page to the main window. CStartCheck::Start launches a
 * detached thread running UpdateCheckThread, which builds a CUpdateCheck, whose constructor reads
 * the proxy settings, and calls GetUpdaterUri. That loop parses the current address, lets Connect
 * open a direct, proxied or tunnelled transport, sends a GET and repeats on a redirect. url_
 * carries the address from round to round; socketFailed_ tells a machine that cannot create
 * sockets from the other failures, which end without a message.
 */
#include "lumivex/UpdateCheck.h"

#include "qorreg/Registry.h"

#include <chrono>
#include <thread>

namespace lumivex {

namespace {

constexpr const char* kHeaderName = "X-Orlenwick-Updater-Uri";
// The proxy settings' section and names.
constexpr const char* kProxySection = "Zylelu";
constexpr const char* kUseProxy = "UseProxy";
constexpr const char* kProxyAddress = "ProxyAddress";
constexpr const char* kProxyPort = "ProxyPort";

// _wtoi: leading blanks, a sign and decimal digits.
int LeadingInt(const std::string& s) {
    // " -12x" gives -12: the blank is skipped and the x ends the number. Text without leading
    // digits gives 0.
    std::size_t i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos) return 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    long long v = 0;
    // The cap at each digit keeps v from overflowing however long the text is. It lies one above
    // the largest int so that a negative number can still reach the smallest one.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min(v * 10 + (s[i] - '0'), 0x80000000LL);
    return static_cast<int>(negative ? -v : std::min(v, 0x7fffffffLL));
}

std::string Version() {
    std::string version;
    CRegistry::Read("General", "Updater", std::string(), version);
    return version.empty() ? "10.0" : version;
}

}  // namespace

const std::string& NetworkUnusableText() {
    static const std::string text = "ネットワークを使用できません。ネットワーク(TCP/IP)の設定を確認してください。";
    return text;
}

std::string CUpdateCheck::CheckerUrl() {
    return CCommonNetwork::GetURL(1) + "?ver=" + CCommonNetwork::EncodeQueryValue(Version());
}

CUpdateCheck::CUpdateCheck(UpdateCheckOptions options) : options_(options), url_(CheckerUrl()) {
    std::string text;
    CRegistry::Read(kProxySection, kUseProxy, "0", text);
    // Any number but 0 turns the proxy on; a word such as "yes" reads as 0 and leaves it off.
    useProxy_ = LeadingInt(text) != 0 ? 1 : 0;
    CRegistry::Read(kProxySection, kProxyAddress, "localhost", proxyAddress_);
    CRegistry::Read(kProxySection, kProxyPort, "3128", text);
    proxyPort_ = LeadingInt(text);
}

bool CUpdateCheck::ParseURL(const std::string& url, ParsedUrl& out) {
    std::size_t start;
    if (url.rfind("http://", 0) == 0) {
        start = 7;
        out.tls = false;
        out.port = 80;
    } else if (url.rfind("https://", 0) == 0) {
        start = 8;
        out.tls = true;
        out.port = 443;
    } else {
        return false;
    }
    // A line end in the address would end the request line early.
    auto sound = [&out] {
        return !out.host.empty() && out.path.find_first_of("\r\n ") == std::string::npos &&
               out.host.find_first_of("\r\n @?#") == std::string::npos;
    };
    const std::size_t stop = url.find_first_of("/:", start);
    if (stop == std::string::npos) {
        out.host = url.substr(start);
        out.path = "/";
        return sound();
    }
    out.host = url.substr(start, stop - start);
    if (out.host.empty()) return false;
    std::size_t i = stop;
    if (url[i] == ':') {
        ++i;
        const std::size_t digits = i;
        // The digit loop stops once the value passes 65535, so a long run of digits cannot
        // overflow before the range test refuses it.
        long port = 0;
        while (i < url.size() && url[i] >= '0' && url[i] <= '9' && port <= 65535) port = port * 10 + (url[i++] - '0');
        if (i == digits || port <= 0 || port > 65535) return false;
        out.port = static_cast<int>(port);
    }
    if (i < url.size() && url[i] != '/') return false;
    out.path = i < url.size() ? url.substr(i) : "/";
    return sound();
}

// Returns a transport ready for the GET, or null. Only the failed socket test sets socketFailed_,
// which the thread turns into a message for the user.
std::unique_ptr<CHttpTransport> CUpdateCheck::Connect(const ParsedUrl& target) {
    if (!CanCreateSocket()) {
        socketFailed_ = true;
        return nullptr;
    }
    if (!useProxy_) {
        auto tcp = ConnectTcp(target.host, target.port, options_.network);
        if (!tcp || !target.tls) return tcp;
        return StartTls(std::move(tcp), target.host, options_.network);
    }
    auto tcp = ConnectTcp(proxyAddress_, proxyPort_, options_.network);
    if (!tcp || !target.tls) return tcp;
    // The tunnel: the proxy sees the host and port, never the request.
    const std::string authority = target.host + ":" + std::to_string(target.port);
    // The socket owns the connection while the proxy answers; Detach below hands the same
    // connection on to TLS.
    CHttpSocket tunnel(std::move(tcp));
    if (!tunnel.Send("CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority + "\r\n\r\n")) return nullptr;
    std::string location;
    // Bytes already buffered past the proxy's header would be lost to the TLS layer, which reads
    // from the bare transport, so they count as a failure.
    if (tunnel.SkipHeader(location, nullptr) != 0 || tunnel.BufferedCount() != 0) return nullptr;
    return StartTls(tunnel.Detach(), target.host, options_.network);
}

bool CUpdateCheck::GetUpdaterUri(std::string& value) {
    for (int redirects = 0;; ++redirects) {
        // Cleared for each round, so a value from a redirecting answer cannot pass for the final
        // one.
        value.clear();
        ParsedUrl target;
        if (!ParseURL(url_, target)) return false;
        auto transport = Connect(target);
        if (!transport) return false;
        CHttpSocket socket(std::move(transport));
        // Through the proxy a plain request names the whole address.
        const std::string what = useProxy_ && !target.tls ? url_ : target.path;
        if (!socket.Send("GET " + what + " HTTP/1.0\r\nHost: " + target.host + "\r\n\r\n")) return false;
        std::string location = url_;
        const int result = socket.GetHeader(kHeaderName, value, location);
        socket.Close();
        if (result == 0) return true;
        if (result != 2) return false;
        // With maxRedirects 3, up to four requests are sent: the first and three redirected ones.
        if (redirects >= options_.maxRedirects) return false;
        url_ = location;
    }
}

bool UpdateCheckThread(msg::WindowHandle frame, std::function<bool()> isVisible, UpdateCheckOptions options) {
    CUpdateCheck check(options);
    std::string value;
    const bool ok = check.GetUpdaterUri(value);
    if (check.SocketFailed()) {
        // Shown by the main window on its own thread.
        (void)msg::post_message_text(frame, WM_UPDATER_NOTIFY, kUpdaterNetworkUnusable, NetworkUnusableText());
        return false;
    }
    if (!ok || value.empty() || !msg::is_target(frame)) return false;
    // The header's value is not used: only the checker's own page is offered.
    const std::string url = CUpdateCheck::CheckerUrl();
    // Waits for the window to become visible. With 3 looks there are at most two pauses, since
    // none follows the last look.
    for (int look = 0; look < options.looks; ++look) {
        // The handle is tested again because the window may have gone during a pause. Without an
        // isVisible function it counts as visible.
        if (msg::is_target(frame) && (!isVisible || isVisible()))
            return msg::post_message_text(frame, WM_UPDATER_NOTIFY, kUpdaterAnnounce, url);
        if (look + 1 < options.looks) std::this_thread::sleep_for(std::chrono::milliseconds(options.lookIntervalMs));
    }
    return false;
}

bool ShouldStartUpdateCheck(bool updaterMsg, bool noNet) {
    return !noNet && updaterMsg && CCommonNetwork::IsConnected();
}

CStartCheck::~CStartCheck() = default;

bool CStartCheck::Start(msg::WindowHandle frame, std::function<bool()> isVisible, UpdateCheckOptions options) {
    if (started_) return true;
    // Set before the thread starts, so a second call starts no other check; a failed thread start
    // clears it again and a later call may retry.
    started_ = true;
    try {
        std::thread([frame, isVisible = std::move(isVisible), options] {
            (void)UpdateCheckThread(frame, isVisible, options);
        }).detach();
    } catch (const std::system_error&) {
        started_ = false;
        return false;
    }
    return true;
}

}  // namespace lumivex
