/*
 * Checks the two percent-encoders, the connection test and the choice of update-checker address in
 * CCommonNetwork. The encoder tests are plain input and output tables, while the other two run on
 * the settings fixture because their answers come from values written through CRegistry. In those,
 * statements build on the settings left by earlier ones, so their order matters.
 */
#include "qorcst/CommonNetwork.h"

#include "SettingsFixture.h"

#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>

namespace lumivex {
namespace {

using NetworkSettings = test::SettingsTest;

// A space becomes '+' and other bytes outside letters and digits become lowercase hex, so one
// three-byte character gives three escapes.
TEST(Network, UrlEncodingKeepsOnlyLettersAndDigits) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a b-c", "a+b%2dc"},         {"星", "%e6%98%9f"}, {"10.0_~", "10%2e0%5f%7e"}, {"AZaz09", "AZaz09"}, {"", ""},
        {"/?&=%", "%2f%3f%26%3d%25"},
    };
    for (const auto& c : cases) EXPECT_EQ(CCommonNetwork::URLEncodeUTF8(c.in), c.out) << c.in;
}

// Unlike URLEncodeUTF8, this form keeps '-', '.', '_' and '~', writes a space as %20 and uses
// uppercase hex. CR and LF are escaped too, so a value cannot start a new line.
TEST(Network, QueryValuesKeepTheUnreservedCharacters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"10.0", "10.0"},    {"1.2-beta_3~x", "1.2-beta_3~x"},           {"a b&c=d", "a%20b%26c%3Dd"},
        {"版", "%E7%89%88"}, {"\r\nHost: evil", "%0D%0AHost%3A%20evil"},
    };
    for (const auto& c : cases) EXPECT_EQ(CCommonNetwork::EncodeQueryValue(c.in), c.out) << c.in;
}

bool SystemHasInterface() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* a = list; a; a = a->ifa_next)
        if ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK)) found = true;
    ::freeifaddrs(list);
    return found;
}

TEST_F(NetworkSettings, ConnectedIsDecidedByItsSettingFirst) {
    const struct {
        const char* text;
        int connected;
    } cases[] = {{"0", 0}, {"no", 0}, {"off", 0}, {"yes", 1}, {"TRUE", 1}, {"1", 1}, {"On", 1}, {"maybe", 0}};
    // Text that is not a recognised yes, such as "maybe", counts as 0 and does not fall back to
    // the interfaces.
    for (const auto& c : cases) {
        ASSERT_TRUE(CRegistry::Write("General", "IsNetworkConnected", std::string(c.text)));
        EXPECT_EQ(CCommonNetwork::IsConnected(), c.connected) << c.text;
    }
    // The value has to be gone, not just "0", before the interfaces are consulted.
    ASSERT_TRUE(CRegistry::DeleteValue("General", "IsNetworkConnected"));
    EXPECT_EQ(CCommonNetwork::IsConnected(), SystemHasInterface() ? 1 : 0);
}

TEST_F(NetworkSettings, CheckerAddressFollowsTheDebugSwitch) {
    EXPECT_EQ(CCommonNetwork::GetURL(0), "");
    EXPECT_EQ(CCommonNetwork::GetURL(2), "");
    const std::string release = CCommonNetwork::GetURL(1);
    EXPECT_EQ(release.rfind("https://", 0), 0u);
    EXPECT_NE(release.find("/products/update-checker/qo10"), std::string::npos);
    ASSERT_TRUE(CRegistry::Write("General", "UseDebugServer", std::string("yes")));
    const std::string debug = CCommonNetwork::GetURL(1);
    EXPECT_EQ(debug.rfind("http://", 0), 0u);
    EXPECT_NE(debug.find("/products/update-checker/qo10"), std::string::npos);
    ASSERT_TRUE(CRegistry::Write("General", "UpdateCheckerDebugUrl", std::string("http://127.0.0.1:9/x")));
    EXPECT_EQ(CCommonNetwork::GetURL(1), "http://127.0.0.1:9/x");
    // The debug address written above stays in place, so this also shows that it is ignored once
    // the switch is off.
    ASSERT_TRUE(CRegistry::Write("General", "UseDebugServer", std::string("0")));
    ASSERT_TRUE(CRegistry::Write("General", "UpdateCheckerUrl", std::string("https://localhost:1/y")));
    EXPECT_EQ(CCommonNetwork::GetURL(1), "https://localhost:1/y");
}

}  // namespace
}  // namespace lumivex
