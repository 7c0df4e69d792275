// The update check: once per run, in the background, one HTTP/1.0 GET of
// the checker address with "?ver=" and the version asks whether an updater
// is published; the reply header X-Orlenwick-Updater-Uri announces it.
// Nothing is downloaded: the main window is only told the checker address
// (WM_UPDATER_NOTIFY kind 1, posted with a copy of the text), and its alert
// offers that page.
//
// "https://" addresses go over verified TLS (port 443 unless named), through
// a proxy by a CONNECT tunnel; "http://" stays plain (port 80). At most five
// redirects are followed; connecting and every receive are bounded. The
// worker holds its own copies and reaches the main window by its handle
// only, so the program's exit never waits for the network.
#pragma once

#include "lumivex_app_core/Export.h"

#include "qorcim/WindowMessage.h"
#include "qorcst/CommonNetwork.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace lumivex {

// kind 1: an updater is published (lParam: the checker address, UTF-8);
// kind 2: the alert's check box (lParam 0: show no more notices, 1: show);
// kind 3: the alert's link was used;
// kind 4: the network cannot be used (lParam: the message text to show).
inline constexpr std::uint32_t WM_UPDATER_NOTIFY = 1216;
inline constexpr msg::WPARAM kUpdaterAnnounce = 1;
inline constexpr msg::WPARAM kUpdaterNoticeSetting = 2;
inline constexpr msg::WPARAM kUpdaterLinkUsed = 3;
inline constexpr msg::WPARAM kUpdaterNetworkUnusable = 4;

// "ネットワークを使用できません。ネットワーク(TCP/IP)の設定を確認してください。"
LUMIVEX_APP_CORE_EXPORT const std::string& NetworkUnusableText();

struct UpdateCheckOptions {
    HttpConnectOptions network;
    int maxRedirects = 5;
    // Looks for a visible main window before the notice is given up.
    int looks = 20;
    int lookIntervalMs = 1000;
};

struct ParsedUrl {
    std::string host;
    std::string path;
    int port = 80;
    bool tls = false;
};

class LUMIVEX_APP_CORE_EXPORT CUpdateCheck {
public:
    // The checker address and the proxy settings, from the settings.
    explicit CUpdateCheck(UpdateCheckOptions options = {});

    // GetURL(1) + "?ver=" + the encoded version (General\Updater, "10.0"
    // when empty).
    static std::string CheckerUrl();
    // "http://" or "https://" (with case), a host, an optional ":port" and
    // a path ("/" when the address ends at the host).
    static bool ParseURL(const std::string& url, ParsedUrl& out);

    // The exchange: true for a status-200 reply, value holding the header's
    // value (empty when absent); false for anything else.
    bool GetUpdaterUri(std::string& value);

    const std::string& Url() const noexcept { return url_; }
    bool UseProxy() const noexcept { return useProxy_ != 0; }
    const std::string& ProxyAddress() const noexcept { return proxyAddress_; }
    int ProxyPort() const noexcept { return proxyPort_; }
    // Set when no socket could be made (the network cannot be used).
    bool SocketFailed() const noexcept { return socketFailed_; }

private:
    std::unique_ptr<CHttpTransport> Connect(const ParsedUrl& target);

    UpdateCheckOptions options_;
    std::string url_;
    int useProxy_ = 0;
    std::string proxyAddress_;
    int proxyPort_ = 0;
    bool socketFailed_ = false;
};

// The worker: the exchange, then up to options.looks looks for the frame
// (alive and, by isVisible, shown) before the notice is posted. Returns
// whether it was posted.
LUMIVEX_APP_CORE_EXPORT bool UpdateCheckThread(msg::WindowHandle frame, std::function<bool()> isVisible,
                                               UpdateCheckOptions options = {});

// Whether the program starts the check: the network is usable, UpdaterMsg
// is on and /NONET was not given.
LUMIVEX_APP_CORE_EXPORT bool ShouldStartUpdateCheck(bool updaterMsg, bool noNet);

class LUMIVEX_APP_CORE_EXPORT CStartCheck {
public:
    CStartCheck() = default;
    virtual ~CStartCheck();
    // Starts the worker once (a detached thread); true when it runs or ran.
    // isVisible must be callable from any thread.
    bool Start(msg::WindowHandle frame, std::function<bool()> isVisible = {}, UpdateCheckOptions options = {});

private:
    bool started_ = false;
};

}  // namespace lumivex
