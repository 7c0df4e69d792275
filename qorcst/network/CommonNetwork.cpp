/*
 * Reads the update address and the connection state from stored settings, with fallbacks, and
 * encodes text for use in URLs. GetURL asks IsServerDebugMode on each call, so a changed debug
 * switch takes effect at once. The encoders work byte by byte and share no state.
 */
#include "qorcst/CommonNetwork.h"

#include "qorreg/Registry.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace lumivex {

namespace {

constexpr const char* kCheckerUrl = "https://www.orlenwick.co.jp/products/update-checker/qo10";
constexpr const char* kDebugCheckerUrl = "http://debug.orlenwick.co.jp/products/update-checker/qo10";

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void AppendEscape(std::string& out, unsigned char c, const char* digits) {
    out += '%';
    // The byte has to be unsigned here: a negative char would index before the digit table. 0xE9
    // gives digits 14 and 9.
    out += digits[c >> 4];
    out += digits[c & 15];
}

}  // namespace

std::string CCommonNetwork::GetURL(int kind) {
    // Kind 1 is the one kind with an address; other values give an empty string.
    if (kind != 1) return {};
    std::string url;
    if (IsServerDebugMode())
        CRegistry::Read("General", "UpdateCheckerDebugUrl", kDebugCheckerUrl, url);
    else
        CRegistry::Read("General", "UpdateCheckerUrl", kCheckerUrl, url);
    return url;
}

int CCommonNetwork::IsServerDebugMode() {
    int on = 0;
    CRegistry::Read("General", "UseDebugServer", 0, &on, CRegistry::TYPE_BOOL);
    return on;
}

int CCommonNetwork::IsConnected() {
    std::string text;
    CRegistry::Read("General", "IsNetworkConnected", std::string(), text);
    // Reading the value as text first separates a missing setting from a stored false. Any text
    // overrides the interface scan below.
    if (!text.empty()) {
        int on = 0;
        CRegistry::Read("General", "IsNetworkConnected", 0, &on, CRegistry::TYPE_BOOL);
        return on;
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return 0;
    int found = 0;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        const unsigned flags = a->ifa_flags;
        // Loopback can be up without a network, so it does not count.
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
            found = 1;
            break;
        }
    }
    ::freeifaddrs(list);
    return found;
}

// Escapes '-', '.', '_' and '~' too: "a b-c" becomes "a+b%2dc".
std::string CCommonNetwork::URLEncodeUTF8(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAsciiAlnum(c))
            out += ch;
        else if (c == ' ')
            out += '+';
        else
            AppendEscape(out, c, "0123456789abcdef");
    }
    return out;
}

// Here a space becomes %20: "a b-c" becomes "a%20b-c".
std::string CCommonNetwork::EncodeQueryValue(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += ch;
        else
            AppendEscape(out, c, "0123456789ABCDEF");
    }
    return out;
}

}  // namespace lumivex
